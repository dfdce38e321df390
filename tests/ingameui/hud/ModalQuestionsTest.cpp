// The confirmation and waiting-for-trade windows as the in-game UI's modal windows: a
// question asked while a trade is awaited cancels the wait once and keeps the backdrop,
// and answering it takes the backdrop away.
#include "OptionsTesting.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "support/ui/HudHarness.h"
#include "ui/controls/ClickableFrame.h"

#include <gtest/gtest.h>

namespace {

using UI::HudWindow;

TEST(ModalQuestions, AQuestionCancelsTheWaitOnceAndItsAnswerTakesTheBackdropAway)
{
    OptionsTesting::DocumentsScope docs;
    HudTest::HudHarness hud;
    auto* confirm = dynamic_cast<UI::ConfirmationWindow*>(hud.Window(HudWindow::Confirmation));
    auto* waiting = dynamic_cast<UI::WaitingForTradeWindow*>(hud.Window(HudWindow::WaitingForTrade));
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(confirm->IsVisible());
    EXPECT_FALSE(waiting->IsVisible());

    std::vector<std::string> ran;
    waiting->Show(L"Waiting for Ada to accept", L"Cancel", [&] { ran.push_back("wait cancelled"); });
    EXPECT_EQ(hud.ui->CurrentModalWindow(), waiting);
    confirm->Show(L"Destroy Item", L"Destroy the item?", L"Destroy", L"Keep", false, [&] {
        ran.push_back(hud.ui->DimBackdrop()->IsVisible() ? "destroyed over the backdrop" : "destroyed");
    });
    EXPECT_FALSE(waiting->IsVisible());
    EXPECT_EQ(ran, std::vector<std::string>{"wait cancelled"});
    EXPECT_EQ(hud.ui->CurrentModalWindow(), confirm);
    EXPECT_TRUE(hud.ui->DimBackdrop()->IsVisible());
    // Centred in the root, above the backdrop.
    EXPECT_NEAR(confirm->GetX() + confirm->GetWidth() / 2, hud.Root().GetWidth() / 2, 0.5f);
    EXPECT_GT(hud.Root().Children().IndexOf(confirm), hud.Root().Children().IndexOf(hud.ui->DimBackdrop()));

    confirm->ActionButton()->Clicked.Invoke(confirm->ActionButton());
    EXPECT_EQ(ran, (std::vector<std::string>{"wait cancelled", "destroyed over the backdrop"}));
    EXPECT_FALSE(confirm->IsVisible());
    EXPECT_FALSE(hud.ui->DimBackdrop()->IsVisible());
    EXPECT_EQ(hud.ui->CurrentModalWindow(), nullptr);
}

}  // namespace
