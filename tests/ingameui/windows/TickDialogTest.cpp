// The split stack window over a recording session: the amounts it opens with, the keys
// its slider passes it, the request it sends (or not), where its box goes and the
// clicks that close it.
#include "ingameui/windows/TickDialog.h"

#include "WindowsFixture.h"
#include "support/ui/StubPanels.h"
#include "ui/UIManager.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Slider.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Opens a stack-splitting window over a recorded session and checks the amounts it shows, the
// bytes it sends and when it closes. The fixture builds one hidden window per test. Tests then
// open it, press keys straight on its slider or click through the input queue, and read the labels
// and the recorded bytes back. Taking the recorded bytes also empties them, so each check covers
// only what was sent since the one before.
constexpr int32_t kEnd = 35;        // the slider's own key: the whole stack
constexpr int32_t kNumpadOne = 97;  // a digit of the numeric keypad

// The window goes into the UI tree hidden, so a test must call Open before its checks mean
// anything. The fixture holds it by a raw pointer and does not delete it.
class SplitWindow : public WindowsTest::Fixture {
protected:
    SplitWindow()
    {
        window_ = new UI::TickDialog();
        ui.RootFrame().Children().Append(window_);
        window_->SetVisible(false);
        window_->SetSession(&recording_.Session());
        // Discards anything recorded during set-up, so a test's first check sees its own requests
        // only.
        recording_.TakeHex();
    }

    // The key as the focused slider gets it; whether someone handled it.
    bool Press(int32_t key)
    {
        UI::KeyEvent event;
        event.key = key;
        // Calls the slider directly instead of going through the input queue, so the result does
        // not depend on which control has the focus.
        window_->AmountSlider().OnKeyDown(event);
        return event.handled;
    }
    std::wstring Left() const { return window_->RemainderLabel().GetText(); }
    std::wstring Right() const { return window_->AmountLabel().GetText(); }
    // Message 39 as hex.
    static std::string Split(uint32_t inventory, uint32_t item, uint32_t amount)
    {
        std::string hex = "27";
        char text[4];
        // Each value goes out as four bytes, highest first: 0x01020304 becomes " 01 02 03 04". A
        // whole message is therefore 13 bytes, the id and three values.
        for (uint32_t value : {inventory, item, amount})
            for (int shift = 24; shift >= 0; shift -= 8) {
                std::snprintf(text, sizeof text, " %02x", (value >> shift) & 0xFF);
                hex += text;
            }
        return hex;
    }

    HudTest::RecordingSession recording_;
    UI::TickDialog* window_ = nullptr;
};

TEST_F(SplitWindow, OpensWithOneTakenOffAndTheSliderFocused)
{
    window_->Open(7, 40, 20);
    ui.Root().Update(16);
    EXPECT_TRUE(window_->IsVisible());
    EXPECT_EQ(Right(), L"1");
    EXPECT_EQ(Left(), L"19");
    EXPECT_EQ(window_->AmountSlider().maximum, 20);
    EXPECT_EQ(ui.Root().GetFocus(), &window_->AmountSlider());
    // The open window must be the last of the root frame's children.
    EXPECT_EQ(ui.RootFrame().Children().Count() - 1, ui.RootFrame().Children().IndexOf(window_));

    window_->Open(7, 41, 0);   // an empty stack opens at 0
    EXPECT_EQ(Right(), L"0");
    EXPECT_EQ(Left(), L"0");
}

TEST_F(SplitWindow, KeysSetTheAmountAndEnterSendsOnlyANonZeroOne)
{
    struct Case {
        const char* what;
        uint32_t stack;
        std::vector<int32_t> keys;
        std::vector<bool> handled;
        std::wstring left, right;
        std::string sent;   // at Enter
    };
    // In every row the two labels add up to the stack. Keys replace the amount instead of
    // extending it: '1' then '2' on a stack of 20 gives 2, not 12, leaving 18. Keys that pass on
    // leave the opening amount of 1.
    const Case cases[] = {
        {"a digit above the stack gives the stack", 5, {'7'}, {true}, L"0", L"5", Split(3, 9, 5)},
        {"a digit replaces the amount", 20, {'1', '2'}, {true, true}, L"18", L"2", Split(3, 9, 2)},
        {"the same digit again is still handled", 20, {'1'}, {true}, L"19", L"1", Split(3, 9, 1)},
        {"zero confirms as a cancel", 20, {'0'}, {true}, L"20", L"0", ""},
        {"keypad digits pass on", 20, {kNumpadOne}, {false}, L"19", L"1", Split(3, 9, 1)},
        {"letters pass on", 20, {'A'}, {false}, L"19", L"1", Split(3, 9, 1)},
        {"the slider's end key takes the whole stack", 20, {kEnd}, {true}, L"0", L"20", Split(3, 9, 20)},
    };
    for (const Case& c : cases) {
        // Opening again must reset the amount to 1, because the rows share one window and the last
        // Enter left it hidden with the previous amount.
        window_->Open(3, 9, c.stack);
        ui.Root().Update(16);
        std::vector<bool> handled;
        for (int32_t key : c.keys) handled.push_back(Press(key));
        EXPECT_EQ(handled, c.handled) << c.what;
        EXPECT_EQ(Left(), c.left) << c.what;
        EXPECT_EQ(Right(), c.right) << c.what;
        // Changing the amount sends nothing by itself; the request waits for the confirmation.
        EXPECT_EQ(recording_.TakeHex(), "") << c.what;
        // Enter counts as handled and closes the window even at amount 0, where no request
        // follows.
        EXPECT_TRUE(Press(UI::TickDialog::kEnterKey)) << c.what;
        EXPECT_EQ(recording_.TakeHex(), c.sent) << c.what;
        EXPECT_FALSE(window_->IsVisible()) << c.what;
    }
}

TEST_F(SplitWindow, TheTickButtonSendsAndWithoutASessionOnlyCloses)
{
    // The ids have a different value in every byte, so swapped fields or a wrong byte order would
    // show up in the hex.
    window_->Open(0x01020304, 0xA0B0C0D0, 12);
    Press('4');
    Click(window_->TickButton());
    EXPECT_EQ(recording_.TakeHex(), Split(0x01020304, 0xA0B0C0D0, 4));
    EXPECT_FALSE(window_->IsVisible());

    window_->SetSession(nullptr);
    // The amount opens at 1, so the missing request below comes from the null session and not from
    // a zero amount.
    window_->Open(1, 2, 12);
    Click(window_->TickButton());
    EXPECT_EQ(recording_.TakeHex(), "");
    EXPECT_FALSE(window_->IsVisible());
}

TEST_F(SplitWindow, TheBoxOpensAboveThePointAndStaysOnTheScreen)
{
    const UI::UIManager& manager = UI::GetUIManager();
    const float screenW = static_cast<float>(manager.ScreenWidth()), screenH = static_cast<float>(manager.ScreenHeight());
    // Positions are given in units of the base height and rectangles come back in pixels; this one
    // factor converts both axes.
    const float scale = screenH / static_cast<float>(manager.BaseHeight());
    const float w = UI::TickDialog::kBoxWidth * scale, h = UI::TickDialog::kBoxHeight * scale;
    struct Case {
        const char* what;
        float x, y;                  // units
        float left, top;             // pixels
    };
    // The box is centred on x with its bottom edge at y, then held within the screen. At x = 10
    // half the box would lie past the left edge, so left becomes 0; at y = 20 the top would be
    // negative, so it becomes 0 too.
    const Case cases[] = {
        {"centred above", 900.0f, 600.0f, 900.0f * scale - w / 2, 600.0f * scale - h},
        {"at the top: pushed down", 900.0f, 20.0f, 900.0f * scale - w / 2, 0.0f},
        {"at the right edge: pushed left", 1910.0f, 600.0f, screenW - w, 600.0f * scale - h},
        {"at the left edge", 10.0f, 600.0f, 0.0f, 600.0f * scale - h},
        {"past the bottom", 900.0f, 1400.0f, 900.0f * scale - w / 2, screenH - h},
    };
    window_->Open(1, 2, 5);
    for (const Case& c : cases) {
        window_->PlaceAt(c.x, c.y);
        ui.Root().Update(16);
        const UI::RectF box = window_->Box().GetScreenRect();
        EXPECT_NEAR(box.left, c.left, 0.5f) << c.what;
        EXPECT_NEAR(box.top, c.top, 0.5f) << c.what;
        // Holding the box on the screen must move it, not shrink it.
        EXPECT_NEAR(box.right - box.left, w, 0.5f) << c.what;
    }
}

TEST_F(SplitWindow, AClickOutsideTheBoxClosesItWithoutARequest)
{
    window_->Open(1, 2, 5);
    // A point well inside the screen leaves room to click beside the box.
    window_->PlaceAt(900.0f, 600.0f);
    ui.Root().Update(16);
    // Both clicks are worked out from this one rectangle, which holds because the first click must
    // leave the box open where it is.
    const UI::RectF box = window_->Box().GetScreenRect();
    // Inside the box, away from its controls: nothing happens.
    input.ClickAt(static_cast<int>(box.left) + 6, static_cast<int>(box.bottom) - 6);
    ui.Pump();
    EXPECT_TRUE(window_->IsVisible());
    // Just past its right edge: closed, the focus gone from the slider, nothing sent.
    input.ClickAt(static_cast<int>(box.right) + 1, static_cast<int>(box.top) + 6);
    ui.Pump();
    EXPECT_FALSE(window_->IsVisible());
    EXPECT_NE(ui.Root().GetFocus(), &window_->AmountSlider());
    EXPECT_EQ(recording_.TakeHex(), "");
}

}  // namespace
