// The confirmation and waiting-for-trade windows as the in-game UI's modal windows: a
// question asked while a trade is awaited cancels the wait once and keeps the backdrop,
// and answering it takes the backdrop away; their texts stay inside them when the window
// size changes while they are shown.
#include "OptionsTesting.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "support/ui/HudHarness.h"
#include "ui/controls/ClickableFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using UI::HudWindow;

// The in-game UI with its two question windows.
class ModalQuestions : public ::testing::Test {
protected:
    void SetUp() override
    {
        confirm = dynamic_cast<UI::ConfirmationWindow*>(hud.Window(HudWindow::Confirmation));
        waiting = dynamic_cast<UI::WaitingForTradeWindow*>(hud.Window(HudWindow::WaitingForTrade));
        ASSERT_NE(confirm, nullptr);
        ASSERT_NE(waiting, nullptr);
    }

    OptionsTesting::DocumentsScope docs;
    HudTest::HudHarness hud;
    UI::ConfirmationWindow* confirm = nullptr;
    UI::WaitingForTradeWindow* waiting = nullptr;
};

TEST_F(ModalQuestions, AQuestionCancelsTheWaitOnceAndItsAnswerTakesTheBackdropAway)
{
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

bool Inside(const UI::Control& inner, const UI::Control& outer)
{
    const UI::RectF a = inner.GetScreenRect(), b = outer.GetScreenRect();
    return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

// Shown at one window size and kept on through another, each text and button lies inside
// the window's frame, the buttons below the texts, and the question stays centred: the
// small fonts of a small window (they keep a least pixel size) take more units than the
// same texts at a larger size, and the screen's width in units follows its shape.
TEST_F(ModalQuestions, TheTextsStayInsideTheirWindowsWhenTheScreenChanges)
{
    // The labels measure their texts anew at the next updates.
    const auto screen = [&](uint32_t width, uint32_t height) {
        hud.Screen(width, height);
        for (int frame = 0; frame < 3; ++frame) hud.harness.Root().Update(16);
    };
    struct Case {
        uint32_t shownWidth, shownHeight, width, height;
    };
    const std::vector<Case> cases = {
        {1920, 1080, 960, 540}, {1024, 768, 800, 600}, {960, 540, 960, 540}, {800, 600, 1920, 1080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shownWidth) + "x" + std::to_string(c.shownHeight) + " to " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        screen(c.shownWidth, c.shownHeight);
        confirm->Show(L"Passive Skill Refund Note",
                      L"You've logged into a character that has had its passive skills wiped by a recent patch.\n"
                      L"Please take care reallocating your passive skills!",
                      L"Ok", L"", false, nullptr);
        screen(c.width, c.height);
        const UI::Control& frame = *confirm->WindowFrame();
        EXPECT_TRUE(Inside(*confirm->TitleText(), frame));
        EXPECT_TRUE(Inside(*confirm->MessageText(), frame));
        EXPECT_TRUE(Inside(*confirm->ActionButton(), frame));
        EXPECT_GE(confirm->ActionButton()->GetScreenRect().top, confirm->MessageText()->GetScreenRect().bottom);
        // Still centred on the screen.
        const UI::RectF shown = confirm->GetScreenRect(), screenRect = hud.Root().GetScreenRect();
        EXPECT_NEAR(shown.left + shown.right, screenRect.left + screenRect.right, 2.0f);
        EXPECT_NEAR(shown.top + shown.bottom, screenRect.top + screenRect.bottom, 2.0f);
        confirm->SetVisible(false);

        screen(c.shownWidth, c.shownHeight);
        waiting->Show(L"Waiting for a player with a rather long name to accept the trade", L"Cancel", nullptr);
        screen(c.width, c.height);
        EXPECT_TRUE(Inside(*waiting->MessageText(), *waiting->WindowFrame()));
        EXPECT_TRUE(Inside(*waiting->CancelButton(), *waiting->WindowFrame()));
        EXPECT_GE(waiting->CancelButton()->GetScreenRect().top, waiting->MessageText()->GetScreenRect().bottom);
        waiting->ClearCallback();
        waiting->SetVisible(false);
    }
}

}  // namespace
