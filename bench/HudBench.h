// What the HUD benchmarks share: the in-game UI's owner built over the sample in-game
// layout on the full HD screen, with the stub parts and the in-game state link given.
#pragma once

#include "UiBench.h"

#include "ingameui/hud/InGameUI.h"
#include "platform/Device.h"
#include "support/ui/StubPanels.h"

#include <memory>
#include <stdexcept>

namespace Bench {

template <class State> struct InGameUiStage {
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root;
    HudTest::StubPanels parts;
    State state;
    std::unique_ptr<UI::InGameUI> ui;

    InGameUiStage()
    {
        root = StartUiScreen(device, DKR_SOURCE_DIR, 1920, 1080);
        if (!root || !root->LoadLayout(UI::InGameUI::LayoutPath)) throw std::runtime_error("no in-game layout");
        ui = std::make_unique<UI::InGameUI>(state, *root, parts);
    }
    ~InGameUiStage()
    {
        ui.reset();
        root.reset();
        StopUiDevice();
    }
    InGameUiStage(const InGameUiStage&) = delete;
    InGameUiStage& operator=(const InGameUiStage&) = delete;
};

}  // namespace Bench
