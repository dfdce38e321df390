// The in-game UI test harness.
#include "support/ui/HudHarness.h"

#include "ui/layout/UiConstants.h"
#include "ui/ImageReference.h"

namespace HudTest {

HudHarness::HudHarness(bool build)
{
    EXPECT_TRUE(harness.Root().LoadLayout(UI::InGameUI::LayoutPath));
    if (build) Build();
}

HudHarness::~HudHarness()
{
    ui.reset();
    // The layout's constants and the owner's art definitions go with it: later tests
    // define their own.
    UI::ClearImageDefinitions();
    UI::ClearUiConstants();
}

void HudHarness::Build()
{
    ui = std::make_unique<UI::InGameUI>(state, harness.Root(), parts);
    ui->BindPlayer(&session.Session(), nullptr);
    session.TakeRequests();
}

}  // namespace HudTest
