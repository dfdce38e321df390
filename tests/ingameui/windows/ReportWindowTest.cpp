// The report window over a recording session: a fresh form on every showing, "Submit"
// only for a real abuse type, the bytes of the report, and the ways out that send nothing.
#include "ingameui/windows/ReportWindow.h"

#include "WindowsFixture.h"
#include "ingameui/windows/InvitationNotice.h"
#include "support/ui/StubPanels.h"
#include "ui/controls/AdvancedTextBox.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/Label.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Drives a form that sends one message about another player. Show fills the labels and resets the
// inputs, Choose picks a reason and so switches the accept button, and Submit sends the bytes,
// hides the window and raises Sent, which sent_ counts. TakeHex empties the recording as it reads
// it, so each check covers only what was sent since the one before.
class Reports : public WindowsTest::Fixture {
protected:
    Reports()
    {
        window_ = new UI::ReportWindow();
        ui.RootFrame().Children().Append(window_);
        window_->SetVisible(false);
        window_->BindSession(&recording_.Session());
        window_->Sent.AddFixed([this] { ++sent_; });
        // Rising values from a0 on make each byte of the target distinct, so a swapped or dropped
        // one shows up in the hex.
        for (size_t i = 0; i < target_.size(); ++i) target_[i] = static_cast<uint8_t>(0xA0 + i);
        // Drops anything recorded while the window was set up and bound.
        recording_.TakeHex();
    }
    // Members of this class are destroyed before the base class. The controls are deleted here,
    // while the session the window is bound to and the counter its callback writes are still
    // alive.
    ~Reports() override { ui.RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true); }

    void Choose(int32_t index)
    {
        // A failing ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(window_->ReasonBox().SetSelectedIndex(index));
        // Raised by hand so that the window's reaction to a new selection is sure to run after the
        // index is set.
        window_->ReasonBox().OnSelectionChanged();
    }
    bool SubmitEnabled() const { return window_->ButtonBar().AcceptButton().IsEnabled(); }
    // Message 108 as hex: the target, the code and the explanation.
    std::string Expected(uint8_t code, const std::u16string& text) const
    {
        // 0x6c is 108.
        std::string hex = "6c";
        // Room for a space, two hex digits and the terminating zero.
        char byte[4];
        const auto add = [&](uint8_t b) {
            std::snprintf(byte, sizeof byte, " %02x", b);
            hex += byte;
        };
        for (uint8_t b : target_) add(b);
        add(code);
        // The length counts UTF-16 units and goes high byte first, while the units themselves go
        // low byte first: "Hi" becomes 00 02 48 00 69 00.
        add(static_cast<uint8_t>(text.size() >> 8));
        add(static_cast<uint8_t>(text.size()));
        for (char16_t unit : text) add(static_cast<uint8_t>(unit)), add(static_cast<uint8_t>(unit >> 8));
        return hex;
    }

    HudTest::RecordingSession recording_;
    UI::ReportWindow* window_ = nullptr;
    UI::ReportWindow::Target target_{};
    int sent_ = 0;
};

}  // namespace

TEST_F(Reports, TheReasonsAreTheFixedListInOrder)
{
    const auto& items = window_->ReasonBox().items;
    ASSERT_EQ(items.size(), 5u);
    // Entry 0 is only a prompt. The other values equal their index, and the code sent is one less,
    // so "Spam" with value 4 goes as 3.
    const wchar_t* names[] = {L"Choose a type...", L"Hate Speech", L"Offensive Character Name", L"Harassment", L"Spam"};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].text, names[i]);
        EXPECT_EQ(items[i].value, int32_t(i));
    }
}

TEST_F(Reports, EachShowingStartsAFreshForm)
{
    window_->Show(target_, L"Grim", L"buy gold");
    EXPECT_EQ(window_->CharacterLabel().GetText(), L"Grim");
    EXPECT_EQ(window_->MessageLabel().GetText(), L"buy gold");
    EXPECT_FALSE(SubmitEnabled());
    Choose(3);
    EXPECT_TRUE(SubmitEnabled());
    window_->InfoBox().SetText(L"again and again");

    // Shown again while open, and after a close: both start over.
    for (bool hideFirst : {false, true}) {
        if (hideFirst) {
            // The first pass reset the reason, so another one is chosen to give the second pass
            // something to clear.
            Choose(2);
            window_->SetVisible(false);
        }
        window_->Show(target_, L"Other", L"hello");
        EXPECT_EQ(window_->ReasonBox().GetSelectedIndex(), 0) << hideFirst;
        EXPECT_EQ(window_->ReasonBox().GetText(), L"Choose a type...") << hideFirst;
        EXPECT_EQ(window_->InfoBox().GetText(), L"") << hideFirst;
        EXPECT_FALSE(SubmitEnabled()) << hideFirst;
        EXPECT_EQ(window_->CharacterLabel().GetText(), L"Other");
    }
}

TEST_F(Reports, SubmitNeedsARealType)
{
    window_->Show(target_, L"Grim", L"x");
    Choose(4);
    EXPECT_TRUE(SubmitEnabled());
    Choose(0);
    EXPECT_FALSE(SubmitEnabled());
    // Called directly, past the disabled button: Submit has to refuse the prompt entry itself, and
    // it keeps the window open.
    window_->Submit();
    EXPECT_EQ(recording_.TakeHex(), "");
    EXPECT_TRUE(window_->IsVisible());
}

TEST_F(Reports, SubmittingSendsTheCodeAndTheTrimmedExplanation)
{
    // The code is the reason less 1, and blanks are cut only at the two ends: " <red>{x} </a> "
    // keeps the blank inside.
    struct Case {
        int32_t reason;
        std::wstring typed;
        uint8_t code;
        std::u16string text;
    } const cases[] = {
        {4, L"  selling gold  ", 3, u"selling gold"},
        {1, L"", 0, u""},
        {2, L"     ", 1, u""},                               // blanks alone: an empty text
        {3, L" <red>{x} </a> ", 2, u"<red>{x} </a>"},         // markup goes as typed
    };
    for (const Case& c : cases) {
        window_->Show(target_, L"Grim", L"x");
        Choose(c.reason);
        window_->InfoBox().SetText(c.typed);
        // Typed text is shown literally: no markup is read from it.
        EXPECT_EQ(window_->InfoBox().GetPlainText(), c.typed);
        // The click needs the button enabled, so each row also shows that choosing its reason
        // enabled it.
        Click(window_->ButtonBar().AcceptButton());
        EXPECT_EQ(recording_.TakeHex(), Expected(c.code, c.text)) << c.reason;
        EXPECT_FALSE(window_->IsVisible());
    }
    // One event for each of the four rows.
    EXPECT_EQ(sent_, 4);
}

TEST_F(Reports, CancelCloseAndEscapeSendNothing)
{
    for (int how = 0; how < 3; ++how) {
        window_->Show(target_, L"Grim", L"x");
        // A real type is chosen so that the form could be submitted; sending nothing is then down
        // to the way out and not to a disabled button.
        Choose(1);
        if (how == 0) {
            Click(window_->ButtonBar().DeclineButton());
        } else if (how == 1) {
            Click(*window_->CloseButton());
        } else {
            UI::KeyEvent escape;
            escape.key = 27;
            window_->OnKeyDown(escape);
        }
        EXPECT_FALSE(window_->IsVisible()) << how;
        EXPECT_EQ(recording_.TakeHex(), "") << how;
    }
    EXPECT_EQ(sent_, 0);
}

TEST_F(Reports, NothingLeavesWithoutASession)
{
    window_->BindSession(nullptr);
    window_->Show(target_, L"Grim", L"x");
    Choose(4);
    // The form is complete, so the missing session is the one thing that stops it. The window
    // stays open and Sent is not raised.
    window_->Submit();
    EXPECT_TRUE(window_->IsVisible());
    EXPECT_EQ(sent_, 0);
}

TEST_F(Reports, TheExplanationTakesAtMost500Units)
{
    window_->Show(target_, L"Grim", L"x");
    // 500 units at position 0 fill the box exactly. One more at position 500 is refused, and the
    // length stays at 500.
    EXPECT_TRUE(window_->InfoBox().InsertText(500, 0, std::wstring(500, L'a')));
    EXPECT_FALSE(window_->InfoBox().InsertText(1, 500, L"b"));
    EXPECT_EQ(window_->InfoBox().PlainLength(), 500);
}
