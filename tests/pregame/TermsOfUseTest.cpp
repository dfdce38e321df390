// The terms-of-use window: the buttons enable only once a non-empty text has been read to
// its end, a new text starts unread at the top, "I Disagree" and the close button fire
// the disagreed event alone, and input stops at the window.
#include "pregame/TermsOfUse.h"

#include "ingameui/hud/InvitationNotice.h"
#include "support/ui/UiHarness.h"
#include "ui/ImageReference.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/ScrollableFrame.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Repeats the word 900 times, each with its index, so "clause" gives "clause 0 clause 1" and so on
// up to "clause 899". The length is there to overflow the panel, which the reading test asserts
// before it relies on it.
std::wstring LongText(const wchar_t* word)
{
    std::wstring text;
    for (int i = 0; i < 900; ++i) text += std::wstring(word) + L" " + std::to_wstring(i) + L" ";
    return text;
}

// Each test starts with the window already in the harness's tree, drawn once, and both events
// wired to counters that only grow, so expected counts add up over a test's clicks.
class Terms : public ::testing::Test {
protected:
    Terms()
    {
        // Earlier tests of this program may have left the sample constants and art defined.
        UI::ClearImageDefinitions();
        UI::ClearUiConstants();
        UI::RegisterImageDefinition(UI::InvitationNotice::PlateArt, L"Art/2DArt/UIImages/SampleAtlas.dds", 0, 0, 584,
                                    47);
        UI::DefineTextConstant(L"$fontName", L"DejaVu Sans");
        UI::DefineNumberConstant(L"$globalFontSizeNormal", 20);
        UI::DefineNumberConstant(L"$globalFontSizeMediumNormal", 22);
        // The first test expects this same value as the notice's colour, so the two must change
        // together.
        UI::DefineColourConstant(L"$globalLabelTextColour", 0xFFC8B496u);
        auto made = std::make_unique<States::TermsOfUseWindow>();
        window = made.get();
        window->SetName(L"terms");
        // The buttons at the bottom come onto the 1080-unit screen.
        window->SetY(-150.0f);
        // The root frame's child list takes the window over here; the member pointer only observes
        // it.
        ui.RootFrame().Children().Append(made.release());
        window->Agreed.AddFixed([this] { ++agreed; });
        window->Disagreed.AddFixed([this] { ++disagreed; });
        ui.DrawFrame();
    }
    ~Terms() override
    {
        // This body runs before the members are destroyed, so the harness and window still exist
        // while the definitions are cleared.
        UI::ClearImageDefinitions();
        UI::ClearUiConstants();
    }

    States::TermsOfUsePanel& Panel() { return window->Panel(); }
    UI::Scrollbar& Bar() { return *Panel().TextFrame().VerticalBar(); }
    // Both buttons must agree; a mismatch is recorded as a failure but the test carries on with
    // the accept button's state.
    bool Enabled()
    {
        const bool accept = Panel().Buttons().AcceptButton().IsEnabled();
        EXPECT_EQ(accept, Panel().Buttons().DeclineButton().IsEnabled());
        return accept;
    }
    void ScrollTo(int32_t position)
    {
        // Moving the bar and applying its offset are separate steps here, and the frame drawn
        // after them comes before any check of the buttons.
        Bar().SetPosition(position);
        Panel().TextFrame().ApplyScrollOffset();
        ui.DrawFrame();
    }
    // A real click on the control's centre, which must be what the mouse is over there.
    void Click(const UI::Control& control)
    {
        const Platform::Point at = input.CentreOf(control);
        input.MoveTo(at.x, at.y);
        const UI::Control* hover = ui.Root().GetHover();
        // A child of the control under the mouse counts too. A failure returns from this helper
        // alone, without clicking, so the caller still runs its count checks.
        ASSERT_TRUE(hover == &control || (hover && hover->IsDescendantOf(&control)));
        input.ClickAt(at.x, at.y);
    }

    // Must stay declared before the driver, which is built from it.
    UiTest::UiHarness ui;
    UiTest::UiDriver input{ui};
    States::TermsOfUseWindow* window = nullptr;
    int agreed = 0;
    int disagreed = 0;
};

TEST_F(Terms, TheWindowHoldsTheNoticeAboveThePanelAndFitsAroundIt)
{
    EXPECT_EQ(window->NoticeLabel().GetText(), States::TermsOfUseWindow::Notice);
    EXPECT_EQ(window->NoticeLabel().GetForegroundColour(), 0xFFC8B496u);
    EXPECT_FLOAT_EQ(window->NoticeLabel().GetY(), window->ContentTop() + 21.0f);
    EXPECT_GT(window->NoticeLabel().GetHeight(), 0.0f);
    // A notice at 50 that is 40 high puts the panel at 100.
    EXPECT_FLOAT_EQ(Panel().GetY(), window->NoticeLabel().GetY() + window->NoticeLabel().GetHeight() + 10.0f);
    EXPECT_EQ(window->Children().At(0), &Panel());
    EXPECT_GE(Panel().GetWidth(), States::TermsOfUsePanel::kTextWidth);
    EXPECT_FLOAT_EQ(window->GetWidth(), Panel().GetX() + Panel().GetWidth() + 10.0f);
    EXPECT_FLOAT_EQ(window->GetHeight(), Panel().GetY() + Panel().GetHeight() + 10.0f);
    EXPECT_EQ(window->TitleLabel()->GetText(), L"Terms of use");
    EXPECT_EQ(Panel().Buttons().AcceptButton().GetText(), L"i agree");
}

TEST_F(Terms, AnEmptyTextNeverEnablesTheButtonsHoweverItIsScrolled)
{
    for (int32_t position : {0, 100000}) {
        ScrollTo(position);
        EXPECT_FALSE(Enabled());
    }
    for (const UI::Control* button : {&Panel().Buttons().DeclineButton(), &Panel().Buttons().AcceptButton()}) {
        const Platform::Point at = input.CentreOf(*button);
        input.ClickAt(at.x, at.y);
    }
    EXPECT_EQ(agreed + disagreed, 0);
}

TEST_F(Terms, ReadingToTheEndEnablesAndANewTextStartsUnreadAtTheTop)
{
    Panel().SetText(LongText(L"clause"));
    ui.DrawFrame();
    ui.DrawFrame();
    ASSERT_GT(Bar().maximum, 0);
    EXPECT_FALSE(Enabled());
    // With a maximum of 1000 and an end_page of 200 this is 799.
    ScrollTo(Bar().maximum - Bar().end_page - 1);  // one short of the end
    EXPECT_FALSE(Enabled());
    ScrollTo(Bar().maximum);
    EXPECT_TRUE(Enabled());
    EXPECT_TRUE(Panel().IsReadToEnd());
    ScrollTo(0);  // scrolling back changes nothing
    EXPECT_TRUE(Enabled());

    // Leaves the top first, since the position is already 0 and the reset checked below would
    // otherwise prove nothing.
    ScrollTo(Bar().maximum);
    Panel().SetText(LongText(L"article"));
    // Checked before a frame is drawn, so setting the text must itself withdraw the earlier
    // reading; the later check covers the state after layout.
    EXPECT_FALSE(Enabled());
    EXPECT_FALSE(Panel().IsReadToEnd());
    EXPECT_EQ(Bar().position, 0);
    ui.DrawFrame();
    ui.DrawFrame();
    EXPECT_FALSE(Enabled());

    // A text that fits needs no scrolling to be read.
    Panel().SetText(L"Be kind.");
    ui.DrawFrame();
    ui.DrawFrame();
    EXPECT_TRUE(Enabled());
}

TEST_F(Terms, DisagreeingAndClosingFireDisagreedAloneAgreeingFiresAgreed)
{
    Panel().SetText(L"Be kind.");
    ui.DrawFrame();
    ui.DrawFrame();
    ASSERT_TRUE(Enabled());

    Click(Panel().Buttons().DeclineButton());
    EXPECT_EQ(disagreed, 1);
    EXPECT_EQ(agreed, 0);

    // At -150 the top of the window lies above the screen, so it comes down for the close button
    // and goes back up for the accept button.
    window->SetY(0.0f);
    ui.DrawFrame();
    ASSERT_NE(window->CloseButton(), nullptr);
    Click(*window->CloseButton());
    EXPECT_EQ(disagreed, 2);
    EXPECT_EQ(agreed, 0);

    window->SetY(-150.0f);
    ui.DrawFrame();
    Click(Panel().Buttons().AcceptButton());
    EXPECT_EQ(disagreed, 2);
    EXPECT_EQ(agreed, 1);
}

TEST_F(Terms, InputStopsAtTheWindow)
{
    auto& below = ui.Add<UI::Frame>(L"", L"below", 0, 0, 1920, 1080);
    below.SetMouseEnabled(true);
    // The front of the child list lies beneath: the hover check below expects the window, not this
    // full-screen frame.
    ui.RootFrame().Children().MoveToFront(&below);
    int reached = 0, own = 0;
    below.MouseDown.AddFixed([&](UI::Control*, const void*) { ++reached; });
    window->MouseDown.AddFixed([&](UI::Control*, const void*) { ++own; });
    ui.DrawFrame();
    // The blank strip left of the notice belongs to the window alone.
    const UI::RectF rect = window->NoticeLabel().GetScreenRect();
    // A left edge at 120.6 is cut to 120, giving 117.
    input.ClickAt(static_cast<int>(rect.left) - 3, static_cast<int>(rect.top) + 5);
    // Shows that the click landed on the window; without this, a click that missed everything
    // would also leave both counts at zero.
    EXPECT_EQ(ui.Root().GetHover(), window);
    EXPECT_EQ(reached, 0);
    EXPECT_EQ(own, 0);
}

}  // namespace
