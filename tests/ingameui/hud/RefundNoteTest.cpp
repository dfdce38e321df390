// The passive refund note: the in-game UI bound to a session whose world holds a local
// player, shown once and only to a character above level 7 with no passive allocated.
#include "HudFixture.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "ui/ControlInterfaces.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RefundNote : public HudTest::LocalPlayerHud {
protected:
    UI::ConfirmationWindow& Confirmation()
    {
        return static_cast<UI::ConfirmationWindow&>(*hud_->Window(UI::HudWindow::Confirmation));
    }
};

TEST_F(RefundNote, OnlyACharacterAboveLevelSevenSeesItAndOnlyOnce)
{
    // Level 7 is not above it.
    Local().SetExperience(6500);
    ASSERT_EQ(Local().Level(), 7);
    Bind();
    EXPECT_FALSE(Confirmation().IsVisible());

    Local().SetExperience(7500);
    ASSERT_EQ(Local().Level(), 8);
    Bind();
    ASSERT_TRUE(Confirmation().IsVisible());
    EXPECT_EQ(Confirmation().TitleText()->GetTextInterface()->GetText(), L"Passive Skill Refund Note");
    EXPECT_EQ(Confirmation().MessageText()->GetTextInterface()->GetText(),
              L"You've logged into a character that has had its passive skills wiped by a recent patch.\n"
              L"Please take care reallocating your passive skills!");

    // Dismissed, it does not come back on the next bind.
    Confirmation().SetVisible(false);
    Bind();
    EXPECT_FALSE(Confirmation().IsVisible());
}

}  // namespace
