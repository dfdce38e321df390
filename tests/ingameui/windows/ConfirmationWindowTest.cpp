// The confirmation and waiting-for-trade windows over their sample layouts, clicked
// through the UI harness: widths from the texts, the button order and the empty texts,
// when the callbacks run and when they are dropped, and layouts that lack a control.
#include "ingameui/windows/ConfirmationWindow.h"

#include "support/TestSupport.h"
#include "WindowsFixture.h"
#include "ui/SizedControl.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

// The control must be non-null, and it must really be a UI::SizedControl: the cast is to a
// reference, so another kind of control throws std::bad_cast instead of quietly leaving the width
// as it was.
void SetMinWidth(UI::Control* control, float width)
{
    dynamic_cast<UI::SizedControl&>(*control).SetMinWidth(width);
}

// Comparable only between controls whose GetY counts from the same origin, such as the labels and
// buttons of one window frame.
float Bottom(const UI::Control& control)
{
    return control.GetY() + control.GetHeight();
}

// The constructor runs afresh for each test, so a minimum width or a callback left on a window
// does not reach the next test.
class ConfirmationTest : public WindowsTest::Fixture {
protected:
    ConfirmationTest()
    {
        window = Adopt(std::make_unique<UI::ConfirmationWindow>());
        waiting = Adopt(std::make_unique<UI::WaitingForTradeWindow>());
        ui.Root().Update(16);
    }
    template <class T>
    T* Adopt(std::unique_ptr<T> made)
    {
        // The raw pointer has to be taken first: release() empties the unique_ptr. From then on
        // the fixture's members only point at windows held by the root frame's child list.
        T* added = made.get();
        ui.RootFrame().Children().Append(made.release());
        added->SetPosition(300.0f, 300.0f);
        // Both windows start hidden, so a window found visible in a test was made so by that test.
        added->SetVisible(false);
        return added;
    }
    // ASSERT_TRUE returns from this helper alone: clicking a hidden button records a failure and
    // sends no click, but the calling test goes on. The base call must stay qualified, since this
    // Click hides the fixture's and would otherwise call itself without end.
    void Click(const UI::Control& control)
    {
        ASSERT_TRUE(control.IsShownOnScreen());
        Fixture::Click(control);
    }
    void Escape(UI::Control& target)
    {
        // Key 27 is Escape. The event goes straight to the target's OnKeyDown, so the result does
        // not depend on which control has the keyboard focus.
        UI::KeyEvent escape;
        escape.key = 27;
        target.OnKeyDown(escape);
    }
    // The const_cast lets callers pass the const controls that the tests compare. The text is only
    // read through it.
    std::wstring Text(const UI::Control* control) { return const_cast<UI::Control*>(control)->GetTextInterface()->GetText(); }

    UI::ConfirmationWindow* window = nullptr;
    UI::WaitingForTradeWindow* waiting = nullptr;
    // Callbacks append a name here when they run, so comparing the whole list checks which ones
    // ran, in what order and how often.
    std::vector<std::string> ran;
};

TEST_F(ConfirmationTest, TheWindowIsAtLeast700WideElseItsWidestLabelPlus84)
{
    // Short texts leave the width at the floor of 700. The null callback is accepted, as these
    // checks never press a button.
    window->Show(L"Destroy?", L"Really?", L"yes", L"no", false, nullptr);
    EXPECT_FLOAT_EQ(window->WindowFrame()->GetWidth(), 700.0f);
    EXPECT_FLOAT_EQ(window->GetWidth(), 700.0f) << "the window takes its content's size";
    // At its least width both buttons stand inside the box, in either order.
    for (const bool swap : {false, true}) {
        window->Show(L"Drop?", L"", L"drop", L"keep", swap, nullptr);
        for (const UI::Control* button : {window->ActionButton(), window->CancelButton()}) {
            EXPECT_GE(button->GetX(), 0.0f) << swap;
            EXPECT_LE(button->GetX() + button->GetWidth(), window->WindowFrame()->GetWidth()) << swap;
        }
    }

    // A message label 650 units wide (the fixture font would need a longer text).
    SetMinWidth(window->MessageText(), 650.0f);
    // Show is called again after the new minimum so that the frame is sized from it: 650 + 84 =
    // 734, which is past the floor of 700.
    window->Show(L"Destroy?", L"Really?", L"yes", L"no", false, nullptr);
    EXPECT_FLOAT_EQ(window->MessageText()->GetWidth(), 650.0f);
    EXPECT_FLOAT_EQ(window->WindowFrame()->GetWidth(), 734.0f);
    // Without this reset the message could stay the widest label. A title 630 wide would ask for
    // 714, but the message would still hold the frame at 734.
    SetMinWidth(window->MessageText(), 0.0f);

    const std::wstring longTitle = L"A title long enough to reach past seven hundred units of width in the fixture's font";
    window->Show(longTitle, L"Really?", L"yes", L"no", false, nullptr);
    // Guards the next check: if the title needed 700 or less in this font, the floor would decide
    // the width and the title rule would go untested. The 84 units are split evenly, which puts
    // the title's left edge at 42.
    ASSERT_GT(window->TitleText()->GetWidth() + 84.0f, 700.0f);
    EXPECT_FLOAT_EQ(window->WindowFrame()->GetWidth(), window->TitleText()->GetWidth() + 84.0f);
    // The labels stay centred in the widened frame.
    EXPECT_NEAR(window->TitleText()->GetX(), 42.0f, 1.0f);
}

TEST_F(ConfirmationTest, TheMessageAndTheButtonsStackUnderTheTitleAndTheButtonsSwap)
{
    // The message has two lines, so the button row has to follow the label's real bottom edge and
    // not a fixed one-line height.
    window->Show(L"Title", L"First line\nSecond line", L"Accept", L"Decline", false, nullptr);
    EXPECT_FLOAT_EQ(window->MessageText()->GetY(), Bottom(*window->TitleText()) + 4.0f);
    EXPECT_FLOAT_EQ(window->ActionButton()->GetY(), Bottom(*window->MessageText()) + 25.0f);
    EXPECT_FLOAT_EQ(window->CancelButton()->GetY(), window->ActionButton()->GetY());
    EXPECT_FLOAT_EQ(window->WindowFrame()->GetHeight(), Bottom(*window->CancelButton()) + 27.0f);
    // The captions read back in lower case: "Accept" given to Show returns as "accept". The title
    // is compared unchanged in other tests.
    EXPECT_EQ(Text(window->ActionButton()), L"accept");
    EXPECT_EQ(Text(window->CancelButton()), L"decline");
    // These two positions, taken from the unswapped layout, are the reference for the loop below.
    // They stay comparable because the later calls pass the same button captions.
    const float left = window->CancelButton()->GetX(), right = window->ActionButton()->GetX();
    ASSERT_LT(left, right) << "without a swap the action stands on the right";
    // True comes twice to show that the flag states an order and does not toggle the last one: a
    // toggle would put the buttons back on the second call. The closing false checks that the
    // first order returns.
    for (bool swap : {true, true, false}) {
        window->Show(L"Title", L"Message", L"Accept", L"Decline", swap, nullptr);
        EXPECT_FLOAT_EQ(window->ActionButton()->GetX(), swap ? left : right);
        EXPECT_FLOAT_EQ(window->CancelButton()->GetX(), swap ? right : left);
    }
}

TEST_F(ConfirmationTest, AButtonWithAnEmptyTextIsHidden)
{
    struct Case {
        const wchar_t* action;
        const wchar_t* cancel;
    };
    // The four cases cover each mix of empty and filled captions. The last one follows a window
    // with both buttons hidden, so it also checks that a hidden button comes back when its text
    // does.
    for (const Case& c : {Case{L"OK", L""}, Case{L"", L"Cancel"}, Case{L"", L""}, Case{L"OK", L"Cancel"}}) {
        window->Show(L"Notice", L"Something happened", c.action, c.cancel, false, [this] { ran.push_back("action"); });
        EXPECT_TRUE(window->IsVisible());
        // The first character of an empty string is the terminating zero, so *c.action != 0 means
        // "has a text".
        EXPECT_EQ(window->ActionButton()->IsVisible(), *c.action != 0);
        EXPECT_EQ(window->CancelButton()->IsVisible(), *c.cancel != 0);
    }
    // With no button Escape still leaves the window, without the action.
    window->Show(L"Notice", L"Something happened", L"", L"", false, [this] { ran.push_back("action"); });
    Escape(*window);
    EXPECT_FALSE(window->IsVisible());
    // The empty list also covers the loop above: its four callbacks were replaced by later Show
    // calls without running.
    EXPECT_TRUE(ran.empty());
}

TEST_F(ConfirmationTest, TheActionRunsWhileTheWindowIsShownThenItHides)
{
    // The callback records the window's visibility at the moment it runs. "shown" therefore proves
    // that the action comes before the hiding, which the state after the click could not tell.
    window->Show(L"Apply", L"Apply the orb?", L"Apply", L"Cancel", false,
                 [this] { ran.push_back(window->IsVisible() ? "shown" : "hidden"); });
    Click(*window->ActionButton());
    EXPECT_EQ(ran, std::vector<std::string>{"shown"});
    EXPECT_FALSE(window->IsVisible());
    EXPECT_FALSE(window->HasCallback());

    // Cancel, Escape and the owner hiding the window drop the action uncalled.
    for (int way = 0; way < 3; ++way) {
        // Each turn stores a new callback, because the way of closing tried before it has already
        // dropped the last one.
        window->Show(L"Apply", L"Apply the orb?", L"Apply", L"Cancel", false, [this] { ran.push_back("dropped"); });
        if (way == 0) Click(*window->CancelButton());
        if (way == 1) Escape(*window);
        if (way == 2) window->SetVisible(false);
        EXPECT_FALSE(window->IsVisible()) << way;
        EXPECT_FALSE(window->HasCallback()) << way;
    }
    // Still the single entry from the action button, so none of the three ways appended "dropped".
    EXPECT_EQ(ran, std::vector<std::string>{"shown"});
}

TEST_F(ConfirmationTest, ASecondShowDropsTheFirstCallbackAndAShowFromTheActionStays)
{
    window->Show(L"First", L"First question", L"Yes", L"No", false, [this] { ran.push_back("first"); });
    // The action calls Show on the window that is running it. That replaces the text and the
    // callback in mid-click, so the hiding that normally follows an action must not close the new
    // question or drop its callback.
    window->Show(L"Second", L"Second question", L"Yes", L"No", false, [this] {
        ran.push_back("second");
        window->Show(L"Third", L"Asked from the action", L"Sure", L"No", false, [this] { ran.push_back("third"); });
    });
    EXPECT_EQ(Text(window->TitleText()), L"Second");
    Click(*window->ActionButton());
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
    ASSERT_TRUE(window->IsVisible()) << "the question asked from the action stays";
    EXPECT_EQ(Text(window->TitleText()), L"Third");
    // A second click proves that the callback stored from inside the action survived the end of
    // the first click.
    Click(*window->ActionButton());
    // The extra parentheses are needed: the macro would otherwise split its arguments at the comma
    // inside the braces.
    EXPECT_EQ(ran, (std::vector<std::string>{"second", "third"}));
    EXPECT_FALSE(window->IsVisible());
}

TEST_F(ConfirmationTest, TheWaitingWindowSizesToItsMessage)
{
    waiting->Show(L"Waiting for the other player to accept", L"Cancel", nullptr);
    EXPECT_TRUE(waiting->IsVisible());
    EXPECT_EQ(Text(waiting->CancelButton()), L"cancel");
    EXPECT_FLOAT_EQ(waiting->CancelButton()->GetY(), Bottom(*waiting->MessageText()) + 20.0f);
    EXPECT_FLOAT_EQ(waiting->WindowFrame()->GetWidth(), 700.0f);
    EXPECT_FLOAT_EQ(waiting->WindowFrame()->GetHeight(), Bottom(*waiting->CancelButton()) + 20.0f);
    // The waiting window adds 40 to its message, not 84: 690 + 40 = 730. A label of 650 would ask
    // for 690 and be lost under the floor of 700.
    SetMinWidth(waiting->MessageText(), 690.0f);
    waiting->Show(L"Waiting", L"Cancel", nullptr);
    EXPECT_FLOAT_EQ(waiting->WindowFrame()->GetWidth(), 730.0f);
}

TEST_F(ConfirmationTest, EveryWayOfHidingTheWaitingWindowCancelsOnceUnlessCleared)
{
    enum Way { kButton, kEscape, kOwnerHides, kCallbackHides, kCleared };
    for (Way way : {kButton, kEscape, kOwnerHides, kCallbackHides, kCleared}) {
        int cancels = 0;
        // The callback refers to cancels and way, which end with the loop turn. Each way either
        // runs or clears it before then, so it is not called on dead variables.
        waiting->Show(L"Waiting", L"Cancel", [&] {
            ++cancels;
            // Hiding the window is itself a cancel, so this call re-enters the cancelling while
            // the callback runs. The count must still end at 1.
            if (way == kCallbackHides) waiting->SetVisible(false);
        });
        if (way == kButton || way == kCallbackHides) Click(*waiting->CancelButton());
        if (way == kEscape) Escape(*waiting);
        if (way == kOwnerHides) waiting->SetVisible(false);
        if (way == kCleared) {
            // The order matters: hiding first would run the callback, as the kOwnerHides case
            // shows.
            waiting->ClearCallback();
            waiting->SetVisible(false);
        }
        EXPECT_FALSE(waiting->IsVisible()) << way;
        // A later hide or cancel runs nothing again.
        waiting->SetVisible(true);
        waiting->SetVisible(false);
        waiting->Cancel();
        EXPECT_EQ(cancels, way == kCleared ? 0 : 1) << way;
    }
}

TEST_F(ConfirmationTest, ACancelCallbackThatWaitsAgainKeepsTheNewWait)
{
    int second = 0;
    // The inner callback refers to the test's own second, not to a copy inside the outer callback,
    // so it stays valid after the outer one is gone.
    waiting->Show(L"Waiting", L"Cancel", [&] { waiting->Show(L"Waiting again", L"Stop", [&] { ++second; }); });
    waiting->Cancel();
    EXPECT_TRUE(waiting->IsVisible());
    // Zero here shows that the end of the first cancel did not hide, and so cancel, the wait that
    // the callback had just begun.
    EXPECT_EQ(second, 0);
    EXPECT_EQ(Text(waiting->MessageText()), L"Waiting again");
    waiting->SetVisible(false);
    EXPECT_EQ(second, 1);
}

TEST_F(ConfirmationTest, ALayoutWithoutANamedControlFailsNamingIt)
{
    TestSupport::TempDir dir;
    const auto folder = dir.Path() / "Metadata/UI/InGameState";
    std::filesystem::create_directories(folder);
    // Writes the text as UTF-16 with the low byte first, after the byte order mark FF FE. For
    // example '<' (U+003C) becomes 3C 00, whatever the byte order of the machine.
    const auto write = [&](const char* name, const std::u16string& text) {
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        for (char16_t c : text) {
            bytes.push_back(uint8_t(c & 0xFF));
            bytes.push_back(uint8_t(c >> 8));
        }
        TestSupport::WriteFileBytes(folder / name, bytes);
    };
    // The title, the message and the cancel button are present, so the missing action_button is
    // the one name the error can give.
    write("ConfirmationWindow.ui", u"<DEFINITIONS>\r\nbegin Frame id = confirmation_window; size = 700, 200;\r\n"
                                   u"begin AdvancedLabel id = title_label; end\r\nbegin AdvancedLabel id = message_label; end\r\n"
                                   u"begin Button id = cancel_button; end\r\nend\r\n");
    // Here message_label exists but is a plain Frame. The lookup has to fail on the kind of
    // control, which is why the expected message speaks of a text control.
    write("WaitingForTradeWindow.ui", u"<DEFINITIONS>\r\nbegin Frame id = waiting_for_trade_window;\r\n"
                                      u"begin Frame id = message_label; end\r\nbegin Button id = cancel_button; end\r\nend\r\n");
    const auto previous = std::filesystem::current_path();
    // The layouts are found relative to the current directory, which belongs to the whole process.
    // It is put back below, before the checks and before the temporary folder goes away.
    std::filesystem::current_path(dir.Path());
    // Returns the error's text as a copy, since the exception ends with the catch block. A
    // constructor that does not throw gives "no error", which then shows up in the failed check's
    // output.
    const auto message = [](auto make) -> std::string {
        try {
            make();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "no error";
    };
    const std::string confirmation = message([] { UI::ConfirmationWindow made; });
    const std::string wait = message([] { UI::WaitingForTradeWindow made; });
    std::filesystem::current_path(previous);
    EXPECT_NE(confirmation.find("\"action_button\""), std::string::npos) << confirmation;
    EXPECT_NE(confirmation.find("ConfirmationWindow.ui"), std::string::npos) << confirmation;
    EXPECT_NE(wait.find("text control named \"message_label\""), std::string::npos) << wait;
}

}  // namespace
