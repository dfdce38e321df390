// The in-game window base: the decorations each flag adds and their order, the centre
// piece above the top edge and centred on a resize, the title shrunk to fit, Escape.
#include "ingameui/windows/InGameWindow.h"

#include "WindowsFixture.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

namespace {

// Builds windows from different titles, images and flags and checks what the accessors then
// report. Where layout or clicks matter, the window is added to the fixture's UI and the root is
// updated before positions are read; the flag and title tests make do with a local window. Keys go
// straight into OnKeyDown, so those checks do not depend on how the UI routes input.
class WindowBaseTest : public WindowsTest::Fixture {};

TEST_F(WindowBaseTest, EachFlagAddsItsPartInTheFixedOrder)
{
    struct Case {
        bool titleBar, closeButton, border, background;
    };
    for (const Case& c : {Case{true, true, true, true}, Case{true, true, false, false},
                          Case{false, false, true, true}, Case{false, true, false, true}}) {
        UI::InGameWindow window(L"Trade", L"", c.titleBar, c.closeButton, c.border, c.background);
        EXPECT_EQ(window.TitleBar() != nullptr, c.titleBar);
        EXPECT_EQ(window.Centerpiece() != nullptr, c.titleBar);
        EXPECT_EQ(window.TitleLabel() != nullptr, c.titleBar);
        EXPECT_EQ(window.CloseButton() != nullptr, c.closeButton);
        EXPECT_EQ(window.GetBorder() != nullptr, c.border);
        if (c.border) EXPECT_EQ(window.GetBorderPosition(), UI::kBorderOutside);
        EXPECT_EQ(bool(window.GetBackgroundImage().Texture()), c.background);
        // Border and background are not children, so a window with just those two must have an
        // empty list. Comparing the whole list also fixes the order, and leaves the close button
        // alone in it when there is no title bar.
        std::vector<UI::Control*> expected;
        if (c.titleBar) expected = {window.TitleBar(), window.Centerpiece()};
        if (c.closeButton) expected.push_back(window.CloseButton());
        EXPECT_EQ(window.Children().List(), expected);
        EXPECT_TRUE(window.IsMouseEnabled());
    }
}

TEST_F(WindowBaseTest, TheCentrePieceRisesAboveTheTopAndStaysCentredAndTheBarSpans)
{
    UI::InGameWindow& window = ui.Add<UI::InGameWindow>(L"", L"window", 100, 200, 600, 400, L"Map Receptacle",
                                                        L"Art/2DArt/UIImages/IconMapDeviceWindow", true, true, false,
                                                        false);
    // The second width differs from the one the window was made with, so the parts must be placed
    // anew on a resize and not just once at construction.
    for (float width : {600.0f, 900.0f}) {
        window.SetWidth(width);
        ui.Root().Update(16);
        const UI::Picture& centre = *window.Centerpiece();
        EXPECT_FLOAT_EQ(centre.GetY(), -64.0f);
        // Rounded down to a whole pixel: a piece 301 wide in a window of 600 would sit at 149, not
        // 149.5.
        EXPECT_FLOAT_EQ(centre.GetX(), std::floor((width - centre.GetWidth()) * 0.5f)) << width;
        EXPECT_FLOAT_EQ(window.TitleBar()->GetWidth(), width);
        const UI::ButtonBase& close = *window.CloseButton();
        // The button keeps its distance from the right edge, so its own right side lies at 585 for
        // width 600 and at 885 for 900.
        EXPECT_FLOAT_EQ(close.GetX() + close.GetWidth(), width - 15.0f);
        EXPECT_FLOAT_EQ(close.GetY(), 11.0f);
    }
    // The bar's height follows its pieces; the icon and the title sit in the centre piece.
    EXPECT_FLOAT_EQ(window.TitleBar()->GetHeight(),
                    UI::GetImageReference(L"Art/2DArt/UIImages/WindowTitlebarLeft").Height());
    ASSERT_EQ(window.Centerpiece()->Children().Count(), 2);
    EXPECT_EQ(window.Centerpiece()->Children().At(1), window.TitleLabel());
    EXPECT_FLOAT_EQ(window.TitleLabel()->GetX(), 29.0f);
    EXPECT_FLOAT_EQ(window.TitleLabel()->GetY(), 74.0f);
    EXPECT_EQ(window.TitleLabel()->GetText(), L"Map Receptacle");
    EXPECT_EQ(window.TitleLabel()->GetForegroundColour(), 0xFF000000u);
}

TEST_F(WindowBaseTest, ALongTitleShrinksToFitTheLabelWhichKeepsItsSize)
{
    UI::InGameWindow window(L"Sell", L"", true, true, true, true);
    const uint16_t full = window.TitleLabel()->GetFont().PointSize();
    window.SetTitle(L"A title a good deal wider than the label");
    const UI::FontDescription& font = window.TitleLabel()->GetFont();
    EXPECT_LT(font.PointSize(), full);
    // A smaller font is not enough by itself: the text measured in it must also fit the label's
    // width of 243.
    EXPECT_LE(UI::MeasureText(0, font, 0.0f, window.TitleLabel()->GetText()).x, 243.0f);
    window.SetTitle(std::wstring(60, L'W'));
    EXPECT_EQ(window.TitleLabel()->GetFont().PointSize(), 10);
    EXPECT_FLOAT_EQ(window.TitleLabel()->GetWidth(), 243.0f);
    EXPECT_FLOAT_EQ(window.TitleLabel()->GetHeight(), 42.0f);
    // The fit has to start from the full size for each title; shrinking on from the current size
    // would leave this short one at 10 points.
    window.SetTitle(L"Sell");
    EXPECT_EQ(window.TitleLabel()->GetFont().PointSize(), full);
}

// Notes the key and leaves the event alone, so a handled flag seen after OnKeyDown was not set by
// this listener.
struct KeyLog {
    std::vector<int32_t> keys;
    void OnKey(UI::Control*, UI::KeyEvent* event) { keys.push_back(event->key); }
};

TEST_F(WindowBaseTest, EscapeHidesTheWindowAndIsHandledOtherKeysOnlyReachTheListeners)
{
    UI::InGameWindow& window = ui.Add<UI::InGameWindow>(L"", L"window", 100, 100, 400, 200, L"", L"", false, false,
                                                        true, true);
    KeyLog log;
    window.KeyDown.Add(&log, &KeyLog::OnKey);
    UI::KeyEvent other;
    other.key = 'A';
    window.OnKeyDown(other);
    EXPECT_FALSE(other.handled);
    EXPECT_TRUE(window.IsVisible());
    UI::KeyEvent escape;
    escape.key = 27;
    window.OnKeyDown(escape);
    EXPECT_TRUE(escape.handled);
    EXPECT_FALSE(window.IsVisible());
    EXPECT_EQ(log.keys, (std::vector<int32_t>{'A', 27}));
    // The log is a local of this test, so the window must drop its pointer to it before the test
    // returns.
    window.KeyDown.Remove(&log, &KeyLog::OnKey);
}

TEST_F(WindowBaseTest, TheCloseButtonOfABareWindowDoesNothing)
{
    UI::InGameWindow& window = ui.Add<UI::InGameWindow>(L"", L"window", 100, 100, 400, 200, L"Report", L"", true,
                                                        true, true, true);
    ui.Root().Update(16);
    // Asserted, because a click that hit nothing would also leave the window visible and the check
    // below would prove nothing.
    ASSERT_TRUE(input.Click(L"window.close_button"));
    EXPECT_TRUE(window.IsVisible());
}

}  // namespace
