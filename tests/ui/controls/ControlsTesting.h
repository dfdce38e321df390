// What the standard control tests share: the UI harness with the skin constants the
// controls read (fonts, colours, the item height), and a loopback audio device for the
// click sounds.
#pragma once

#include "audio/AudioDevice.h"
#include "audio/SoundResources.h"
#include "support/ui/UiHarness.h"
#include "ui/ControlTypes.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/layout/UiConstants.h"

#include <AL/al.h>
#include <gtest/gtest.h>

namespace ControlsTest {

inline constexpr const wchar_t* kFace = L"DejaVu Sans";

// The skin the controls read: the sample content's constants, as screens include them.
inline void DefineSkin()
{
    UI::ClearUiConstants();
    UI::Frame constants;
    constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
}

// The harness with the skin defined and a loopback audio device in force: the button
// sounds are loaded for it and let go with it.
class ControlsFixture : public ::testing::Test {
protected:
    ControlsFixture()
    {
        UI::DiscardUnheldButtonSounds();
        DefineSkin();
    }
    ~ControlsFixture() override
    {
        ui.RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true);
        UI::DiscardUnheldButtonSounds();
        UI::ClearUiConstants();
    }

    // A control added under the root frame at scale 1 (units are pixels).
    template <class T, class... Args> T& Add(const std::wstring& name, float x, float y, float w, float h, Args&&... args)
    {
        T& control = ui.Add<T>(L"", name, x, y, w, h, std::forward<Args>(args)...);
        control.SetScaleMode(UI::kScaleNone);
        return control;
    }

    Audio::AudioDevice device_{Audio::AudioDeviceOptions{.loopback = true}};
    Audio::ScopedAudioDevice use_{device_};
    UiTest::UiHarness ui;
    UiTest::UiDriver input{ui};

    // The pool sources now playing the sound's buffer.
    int PlayingWith(const Resource::Handle<Audio::SoundResource>& sound)
    {
        if (!sound) return 0;
        int count = 0;
        for (uint32_t i = 0; i < device_.SourceCount(); ++i) {
            ALint buffer = 0, state = 0;
            alGetSourcei(device_.SourceAt(i), AL_BUFFER, &buffer);
            alGetSourcei(device_.SourceAt(i), AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING && static_cast<uint32_t>(buffer) == sound->Buffer().BufferName()) ++count;
        }
        return count;
    }
    int PlayingAny()
    {
        int count = 0;
        for (uint32_t i = 0; i < device_.SourceCount(); ++i) {
            ALint state = 0;
            alGetSourcei(device_.SourceAt(i), AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING) ++count;
        }
        return count;
    }
};

}  // namespace ControlsTest
