// The in-game UI test harness.
#include "support/ui/HudHarness.h"

namespace HudTest {

HudHarness::HudHarness(bool build)
{
    EXPECT_TRUE(harness.Root().LoadLayout(UI::InGameUI::LayoutPath));
    if (build) Build();
}

HudHarness::~HudHarness()
{
    ui.reset();
}

void HudHarness::Build()
{
    ui = std::make_unique<UI::InGameUI>(state, harness.Root(), parts);
    ui->BindPlayer(&session.Session(), nullptr);
    session.TakeRequests();
}

}  // namespace HudTest
