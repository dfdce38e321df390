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
#include "platform/Clipboard.h"
#include "platform/Window.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The clipboard's text, set and read as the text boxes see it.
inline void PutOnClipboard(const std::wstring& text)
{
    ASSERT_TRUE(Platform::OpenClipboard(nullptr));
    Platform::EmptyClipboard();
    Platform::SetClipboardText(std::u16string(text.begin(), text.end()));
    Platform::CloseClipboard();
}
inline std::wstring Clipboard()
{
    if (!Platform::OpenClipboard(nullptr)) return L"<closed>";
    const auto units = Platform::GetClipboardText();
    Platform::CloseClipboard();
    return units ? std::wstring(units->begin(), units->end()) : L"<empty>";
}

// One step of a key table: typed text, or a key with its modifiers.
struct Step {
    std::wstring text;
    Platform::WPARAM key = 0;
    bool shift = false;
    bool ctrl = false;
};
inline Step Typed(const std::wstring& text)
{
    return {text};
}
inline Step Press(Platform::WPARAM key, bool shift = false, bool ctrl = false)
{
    return {L"", key, shift, ctrl};
}
inline void RunSteps(UiTest::UiDriver& input, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        if (!step.text.empty()) {
            input.Type(step.text);
            continue;
        }
        if (step.ctrl) input.KeyDown(Platform::VK_CONTROL);
        if (step.shift) input.KeyDown(Platform::VK_SHIFT);
        input.Key(step.key);
        if (step.shift) input.KeyUp(Platform::VK_SHIFT);
        if (step.ctrl) input.KeyUp(Platform::VK_CONTROL);
    }
}

// A box of type Box at (100, 100), 200 x 24, in DejaVu Sans 14 with the focus, over an
// emptied clipboard, and the key table steps run through the window.
template <class Box> class TextEntryFixture : public ControlsFixture {
protected:
    TextEntryFixture()
    {
        box.SetFont(UI::FontDescription(kFace, false, false, 14, 1.0f, false));
        ui.Root().SetFocus(&box);
        PutOnClipboard(L"");
    }
    void Run(const std::vector<Step>& steps) { RunSteps(input, steps); }

    Box& box = Add<Box>(L"box", 100, 100, 200, 24);
};

}  // namespace ControlsTest
