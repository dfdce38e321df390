// What the item benchmarks share: the UI started on the full HD screen of the source
// tree's sample content, with the common constants loaded and a set of item types, and
// let go of in the order its parts need.
#pragma once

#include "UiBench.h"

#include "items/ItemRegistration.h"
#include "ui/ControlTypes.h"
#include "ui/layout/UiConstants.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace Bench {

struct ItemUiStage {
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root;
    std::unique_ptr<Items::ItemObjectTypes> types;
    UI::Frame constants;

    ItemUiStage()
    {
        root = StartUiScreen(device, DKR_SOURCE_DIR, 1920, 1080);
        if (!root) throw std::runtime_error("no UI settings");
        constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
        types = std::make_unique<Items::ItemObjectTypes>();
    }
    // The controls and the root go first; then `release` lets go of what they listened to
    // (a stage's session or inventories); then the item types, the constants and the
    // device parts. A stage with parts of its own calls it from its destructor; only the
    // first call does anything.
    void Stop(const std::function<void()>& release = {})
    {
        if (!root) return;
        root->GetRootFrame()->Children().DeleteAllOfType(UI::kAnyControlType, true);
        root.reset();
        if (release) release();
        types.reset();
        UI::ClearUiConstants();
        StopUiDevice();
    }
    ~ItemUiStage() { Stop(); }
    ItemUiStage(const ItemUiStage&) = delete;
    ItemUiStage& operator=(const ItemUiStage&) = delete;
};

}  // namespace Bench
