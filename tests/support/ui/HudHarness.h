// The in-game UI in a test: the UI harness's headless window and root with the sample
// in-game layout loaded, the owner built over StubPanels and a recording session bound.
//
//   HudTest::HudHarness hud;
//   hud.ui->OpenPanel(hud.Panel(UI::HudPanel::Stash), false);
//   EXPECT_EQ(hud.session.TakeRequests(), ...);
#pragma once

#include "StubPanels.h"
#include "audio/AudioDevice.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/windows/InGamePanel.h"
#include "support/ui/UiHarness.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace HudTest {

class HudHarness {
public:
    // `build` false loads the layout and leaves the owner to the test.
    explicit HudHarness(bool build = true);
    ~HudHarness();

    void Build();
    // The window at this size in the sample content's units (2844 x 1600): the UI manager
    // scales anew and the root hears of its new screen. The harness puts the base it
    // found back when it goes.
    void Screen(uint32_t width, uint32_t height);
    UI::InGamePanel* Panel(UI::HudPanel panel) const { return ui->Panel(panel); }
    UI::Control* Window(UI::HudWindow window) const { return ui->Window(window); }
    UI::Frame& Root() { return harness.RootFrame(); }

    // The owner's cursor and buttons load sounds: a loopback device of the harness's own,
    // whatever earlier tests left current, made first so it outlives them.
    Audio::AudioDevice audio{Audio::AudioDeviceOptions{.loopback = true}};
    Audio::ScopedAudioDevice useAudio{audio};
    UiTest::UiHarness harness;
    StubPanels parts;
    StubState state;
    RecordingSession session;
    std::unique_ptr<UI::InGameUI> ui;

private:
    std::optional<std::pair<uint32_t, uint32_t>> base_;
};

}  // namespace HudTest
