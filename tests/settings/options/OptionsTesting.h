// What the options tests share: a documents folder whose settings file the settings
// object reads, a loopback audio device, the UI harness with the sample skin, and a
// made-up display capability record for the Graphics page.
#pragma once

#include "audio/AudioDevice.h"
#include "settings/GameConfig.h"
#include "settings/options/GraphicsSource.h"
#include "settings/options/OptionsPanel.h"
#include "settings/options/OptionsUi.h"
#include "support/TestSupport.h"
#include "support/ui/UiHarness.h"
#include "ui/ControlTypes.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/layout/UiConstants.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace OptionsTesting {

inline int SourcePlaying(uint32_t source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING ? 1 : 0;
}

// The settings object of a fresh documents folder while it lives.
class DocumentsScope {
public:
    DocumentsScope()
    {
        const char* previous = std::getenv("DUSKREACH_DOCUMENTS");
        if (previous) previous_ = previous;
        ::setenv("DUSKREACH_DOCUMENTS", dir_.Path().c_str(), 1);
        Settings::GameConfig::DropInstance();
    }
    ~DocumentsScope()
    {
        Settings::GameConfig::DropInstance();
        if (previous_.empty())
            ::unsetenv("DUSKREACH_DOCUMENTS");
        else
            ::setenv("DUSKREACH_DOCUMENTS", previous_.c_str(), 1);
    }
    std::filesystem::path ConfigPath() const { return dir_ / "My Games" / "Duskreach" / "production_Config.ini"; }

private:
    TestSupport::TempDir dir_;
    std::string previous_;
};

// A device that can do 1024 x 768 and 1280 x 720, antialiasing levels 0 and 1,
// anisotropy up to `anisotropy`, and antialiasing together with post processing when
// `combinable`.
inline Renderer::DeviceCapabilities FakeCapabilities(uint32_t anisotropy = 16, bool combinable = true)
{
    Renderer::DeviceCapabilities caps;
    caps.maxAnisotropy = anisotropy;
    caps.backBufferFormatUsable = combinable;
    caps.displayModes = {{1024, 768}, {1280, 720}};
    caps.multisamples = {{0, 0}, {1, 0}, {1, 1}};
    return caps;
}

// The graphics source of a test: settings in effect and a capability record it owns.
struct FakeGraphics {
    Settings::DisplaySettings applied;
    Renderer::DeviceCapabilities caps = FakeCapabilities();
    bool hasDevice = true;

    Settings::GraphicsSource Source()
    {
        Settings::GraphicsSource source;
        source.applied = [this] { return applied; };
        source.capabilities = [this]() -> const Renderer::DeviceCapabilities* { return hasDevice ? &caps : nullptr; };
        source.adapters = [] {
            return std::vector<Settings::AdapterChoice>{{1, L"Second Adapter", L"second"},
                                                        {0, L"First Adapter", L"first"}};
        };
        return source;
    }
};

// The sample skin, the settings of a fresh documents folder, a loopback device and the
// harness; the panel is added hidden under the root frame and shown.
class OptionsFixture : public ::testing::Test {
protected:
    OptionsFixture()
    {
        UI::DiscardUnheldButtonSounds();
        UI::ClearUiConstants();
        UI::Frame constants;
        constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
    }
    ~OptionsFixture() override
    {
        ui.RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true);
        UI::DiscardUnheldButtonSounds();
        UI::ClearUiConstants();
    }

    Settings::GameConfig& Config() { return Settings::GameConfig::Instance(); }

    Settings::OptionsPanel& MakePanel()
    {
        auto panel = std::make_unique<Settings::OptionsPanel>(graphics.Source());
        panel_ = panel.get();
        panel->SetVisible(false);
        ui.RootFrame().Children().Append(panel.release());
        panel_->SetVisible(true);
        ui.Root().Update(16);
        return *panel_;
    }

    // A left click on the control's centre through the window's messages.
    void Click(const UI::Control& control)
    {
        const Platform::Point at = input.CentreOf(control);
        input.ClickAt(at.x, at.y);
        ui.Pump();
    }

    std::wstring Stored(const std::wstring& category, const std::wstring& key)
    {
        std::wstring value;
        if (Config().GetConfigFile().GetString(category, key, value) != File::SettingsFile::kFound)
            return L"<missing>";
        return value;
    }

    DocumentsScope docs;
    FakeGraphics graphics;
    Audio::AudioDevice device_{Audio::AudioDeviceOptions{.loopback = true}};
    Audio::ScopedAudioDevice use_{device_};
    UiTest::UiHarness ui;
    UiTest::UiDriver input{ui};
    Settings::OptionsPanel* panel_ = nullptr;
};

}  // namespace OptionsTesting
