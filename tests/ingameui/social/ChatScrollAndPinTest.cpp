// The chat log's scroll bar (rows of shown lines, following the newest unless scrolled
// back; the closed chat peeks under it and opens on a press) and the pinned whisper name
// of the input line (kept at the left while the rest of a long line scrolls, and taking
// presses on itself).
#include "ChatWindowFixture.h"
#include "platform/gfx/D3DXFont.h"
#include "ui/SpriteBatch.h"
#include "ui/UIManager.h"
#include "ui/controls/Scrollbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ChatTest::kHome;
using ChatTest::WindowChat;

UI::MouseEvent WheelAt(UI::PointF window, int32_t lines)
{
    UI::MouseEvent event;
    event.window = window;
    event.wheelLines = lines;
    return event;
}

UI::PointF Centre(const UI::RectF& rect) { return {(rect.left + rect.right) / 2.0f, (rect.top + rect.bottom) / 2.0f}; }

TEST(ChatLogScrollbar, TheBarCountsShownRowsAndFollowsTheNewestUnlessScrolledBack)
{
    WindowChat chat;
    chat.window.OpenInput();
    chat.Frame(400);
    chat.Frame(0);
    UI::Scrollbar& bar = chat.window.LogScrollbar();
    EXPECT_EQ(bar.style, UI::kScrollbarCompact);
    EXPECT_EQ(bar.maximum, 0);
    for (int i = 0; i < 60; ++i) chat.window.AddMessage(L"line " + std::to_wstring(i), UI::kLocalChannel, L"");
    chat.Frame(0);
    const int32_t page = bar.page;
    ASSERT_GT(page, 1);
    ASSERT_LT(page, 60);
    EXPECT_EQ(bar.maximum, 60);
    EXPECT_EQ(bar.position, 60 - page);
    ASSERT_EQ(chat.window.ShownRows().size(), size_t(page));
    EXPECT_EQ(chat.window.ShownRows().back()->text, L"line 59");

    // The wheel over the log moves back by its lines and the log stops following.
    UI::MouseEvent wheel = WheelAt(Centre(chat.window.GetScreenRect()), -3);
    chat.window.OnMouseWheel(wheel);
    EXPECT_TRUE(wheel.handled);
    EXPECT_EQ(bar.position, 60 - page - 3);
    EXPECT_FALSE(chat.window.SticksToBottom());
    const std::wstring top = chat.window.ShownRows().front()->text;
    chat.window.AddMessage(L"newer", UI::kLocalChannel, L"");
    chat.Frame(0);
    EXPECT_EQ(bar.maximum, 61);
    EXPECT_EQ(chat.window.ShownRows().front()->text, top);

    // Over the bar itself the wheel is the bar's.
    UI::MouseEvent onBar = WheelAt(Centre(bar.GetScreenRect()), -3);
    chat.window.OnMouseWheel(onBar);
    EXPECT_FALSE(onBar.handled);
    EXPECT_EQ(bar.position, 60 - page - 3);

    // Back at the end it follows again.
    chat.window.ScrollBy(-1000);
    EXPECT_TRUE(chat.window.SticksToBottom());
    chat.window.AddMessage(L"newest", UI::kLocalChannel, L"");
    chat.Frame(0);
    EXPECT_EQ(chat.window.ShownRows().back()->text, L"newest");

    // Closing after scrolling back shows the newest lines again.
    chat.window.ScrollBy(10);
    EXPECT_FALSE(chat.window.SticksToBottom());
    chat.window.CloseInput();
    chat.window.AddMessage(L"after closing", UI::kLocalChannel, L"");
    chat.Frame(0);
    EXPECT_EQ(chat.window.ShownRows().back()->text, L"after closing");
}

TEST(ChatLogScrollbar, HoveringTheBarWhileClosedPeeksAndAPressOnItOpensTheInput)
{
    WindowChat chat;
    chat.Frame(300);
    ASSERT_TRUE(chat.window.IsFaded());
    UiTest::UiDriver input(chat.ui);
    const UI::PointF bar = Centre(chat.window.LogScrollbar().GetScreenRect());
    struct Step {
        const char* name;
        UI::PointF mouse;
        bool press;
        uint8_t target;
        bool open;
    };
    const std::vector<Step> steps = {
        {"on the bar the closed chat peeks", bar, false, UI::ChatWindow::kPeekAlpha, false},
        {"away from it it fades out again", {5.0f, 5.0f}, false, 0, false},
        {"a press on the bar opens the input", bar, true, UI::ChatWindow::kOpenAlpha, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        input.MoveTo(int(step.mouse.x), int(step.mouse.y));
        chat.Frame(16);
        if (step.press) input.PressAt(int(step.mouse.x), int(step.mouse.y));
        EXPECT_EQ(chat.window.TargetAlpha(), step.target);
        EXPECT_EQ(chat.window.IsInputOpen(), step.open);
    }
}

// The texts a control's border step draws in its own font, with the left edge of each.
std::vector<std::pair<std::wstring, float>> DrawnTexts(UI::Control& control)
{
    Platform::ID3DXFont* font = control.GetFont().LoadedFont();
    EXPECT_NE(font, nullptr);
    if (font == nullptr) return {};
    const size_t before = font->TextCalls().size();
    UI::SpriteBatch& batch = UI::GetUIManager().GetSpriteBatch();
    EXPECT_EQ(batch.Begin(), Platform::S_OK);
    control.DrawBorder(control.GetDrawContext());
    batch.End();
    std::vector<std::pair<std::wstring, float>> texts;
    const auto& calls = font->TextCalls();
    for (size_t k = std::min(before, calls.size()); k < calls.size(); ++k)
        texts.emplace_back(calls[k].text, float(calls[k].rect.left));
    return texts;
}

TEST(ChatInputPin, AScrolledWhisperKeepsItsNameAtTheLeft)
{
    const std::wstring tail(150, L'x');
    struct Case {
        const char* name;
        std::wstring typed;
        int32_t key;   // pressed after typing (0: none)
        int32_t pinned;
        bool apart;    // the line scrolled behind the pinned name
    };
    const std::vector<Case> cases = {
        {"a long whisper scrolled to its end", L"@anna " + tail, 0, 5, true},
        {"Home brings the whole line back", L"@anna " + tail, kHome, 5, false},
        {"a short whisper does not scroll", L"@anna hi", 0, 5, false},
        {"a long line without a whisper has no pin", L"#" + tail, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowChat chat;
        chat.Start(c.typed);
        if (c.key != 0) chat.Key(c.key);
        UI::ChatInputBox& box = chat.window.Input();
        EXPECT_EQ(box.PinnedPrefix(), c.pinned);
        if (!c.apart) {
            EXPECT_EQ(box.GetTextInset(), box.BaseInset());
            continue;
        }
        ASSERT_GE(box.FirstVisible(), c.pinned);
        EXPECT_GT(box.GetTextInset(), box.BaseInset());
        // The scrolled text begins right of the name and its divider; the caret stays in
        // the box.
        const UI::RectF pinned = box.PinnedRect();
        float first = 0, caret = 0;
        ASSERT_TRUE(box.GetCharacterX(box.FirstVisible(), false, first, true));
        ASSERT_TRUE(box.GetCharacterX(box.Caret(), false, caret, true));
        EXPECT_GE(first, pinned.right);
        EXPECT_LE(caret, box.GetBorderRect(true, false).right);
        // The name is drawn in the pinned part, left of the scrolled text.
        const std::vector<std::pair<std::wstring, float>> texts = DrawnTexts(box);
        const auto name = std::find_if(texts.begin(), texts.end(), [](const auto& drawn) { return drawn.first == L"@Anna"; });
        ASSERT_NE(name, texts.end());
        for (const auto& [text, left] : texts) {
            if (text != name->first) {
                EXPECT_GT(left, name->second);
            }
        }
    }
}

TEST(ChatInputPin, APressOnThePinnedNameSetsTheCaretThereNotInTheScrolledText)
{
    struct Case {
        const char* name;
        float fromLeft;   // units right of the pinned part's left edge (< 0: from its right edge)
        int32_t caret;
    };
    const std::vector<Case> cases = {
        {"at the name's start", 0.5f, 0},
        {"just before the divider", -2.5f, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowChat chat;
        chat.Start(L"@anna " + std::wstring(150, L'x'));
        UI::ChatInputBox& box = chat.window.Input();
        ASSERT_GE(box.FirstVisible(), 5);
        int pressed = 0;
        box.MouseDown.AddFixed([&](UI::Control*, UI::MouseEvent*) { ++pressed; });
        const UI::RectF pinned = box.PinnedRect();
        UI::MouseEvent press;
        press.button = UI::kMouseLeft;
        press.local = {c.fromLeft >= 0 ? pinned.left + c.fromLeft : pinned.right + c.fromLeft,
                       (pinned.top + pinned.bottom) / 2.0f};
        box.OnMouseDown(press);
        EXPECT_TRUE(press.handled);
        EXPECT_EQ(box.Caret(), c.caret);
        EXPECT_EQ(box.Anchor(), c.caret);
        EXPECT_EQ(pressed, 1);
        EXPECT_EQ(chat.ui.Root().GetFocus(), &box);
        EXPECT_EQ(chat.ui.Root().GetCapture(), &box);
        // With the caret in the name the whole line shows from its start.
        EXPECT_EQ(box.FirstVisible(), 0);
        EXPECT_EQ(box.GetTextInset(), box.BaseInset());
        UI::MouseEvent release = press;
        release.handled = false;
        box.OnMouseUp(release);
        EXPECT_EQ(chat.ui.Root().GetCapture(), nullptr);
        EXPECT_EQ(box.Caret(), c.caret);
    }
}

}  // namespace
