// The in-game UI test harness.
#include "support/ui/HudHarness.h"

#include "ui/layout/UiConstants.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"

namespace HudTest {

HudHarness::HudHarness(bool build)
{
    EXPECT_TRUE(harness.Root().LoadLayout(UI::InGameUI::LayoutPath));
    if (build) Build();
}

HudHarness::~HudHarness()
{
    ui.reset();
    if (base_) UI::GetUIManager().SetBaseResolution(base_->first, base_->second);
    // The layout's constants and the owner's art definitions go with it: later tests
    // define their own.
    UI::ClearImageDefinitions();
    UI::ClearUiConstants();
}

void HudHarness::Screen(uint32_t width, uint32_t height)
{
    UI::UIManager& manager = UI::GetUIManager();
    if (!base_) base_ = {manager.BaseWidth(), manager.BaseHeight()};
    manager.SetBaseResolution(2844, 1600);
    manager.SetScreenSize(width, height);
    manager.UpdateScale();
    harness.Root().OnScreenResized(&harness.Device());
}

void HudHarness::Build()
{
    ui = std::make_unique<UI::InGameUI>(state, harness.Root(), parts);
    ui->BindPlayer(&session.Session(), nullptr);
    session.TakeRequests();
}

}  // namespace HudTest
