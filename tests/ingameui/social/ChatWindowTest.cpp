// The chat window over a recording session: the input line's prefix rules, whisper
// names and completion, the history, links in the typed line, the fades, the hide
// settings, and lines sent and received.
#include "ChatWindowFixture.h"
#include "ingameui/social/ChatChannels.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/ControlListBox.h"
#include "ui/controls/TextEditing.h"

#include "ui/SpriteBatch.h"
#include "ui/UIManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ChatTest::kBackspace;
using ChatTest::kDown;
using ChatTest::kReturn;
using ChatTest::kSpace;
using ChatTest::kTab;
using ChatTest::kUp;
using ChatTest::WindowChat;

}  // namespace

// A typed prefix takes the place of the one already at the head of the line, while the same
// character further in is plain text. Each case runs on its own WindowChat, so no text or channel
// carries over from the case before.
TEST(ChatWindow, TypedPrefixesReplaceTheOldOneAndTheChannelListFollows)
{
    struct Case {
        const char* name;
        std::wstring before;   // typed first
        int32_t caretBefore;   // where the caret goes before the second part (-1: stays)
        std::wstring typed;
        std::wstring text;
        int32_t caret;
        std::wstring channel;
    };
    // The caret column tells a replacement from an insertion. '#' typed behind a lone "%" must
    // leave "#" with the caret at 1, where plain insertion would give "%#" and 2. '%' typed behind
    // the four characters of "#hi " is kept as text, so the caret ends at 5 and the channel stays
    // Global.
    const std::vector<Case> cases = {
        {"a global prefix on a lone party prefix replaces it", L"%", -1, L"#", L"#", 1, L"Global"},
        {"a party prefix in front of a global line replaces it", L"#hello", 0, L"%", L"%hello", 1, L"Party"},
        {"a trade prefix after a slash replaces it", L"/", -1, L"$", L"$", 1, L"Trade"},
        {"the server prefix switches nothing", L"", -1, L"*hi", L"*hi", 3, L"Local"},
        {"a prefix typed inside the text is text", L"#hi ", -1, L"%", L"#hi %", 5, L"Global"},
        {"plain text is local", L"", -1, L"hello", L"hello", 5, L"Local"},
        {"a whisper prefix replaces a party one", L"%", -1, L"@", L"@", 1, L"Whisper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowChat chat;
        chat.Start(c.before);
        // With caretBefore at 0, the '%' lands in front of "#hello". The old '#' must go even
        // though the caret never stood behind it, giving "%hello" with the caret at 1.
        if (c.caretBefore >= 0) chat.window.Input().SetSelection(c.caretBefore, c.caretBefore);
        chat.Type(c.typed);
        EXPECT_EQ(chat.Text(), c.text);
        EXPECT_EQ(chat.Caret(), c.caret);
        EXPECT_EQ(chat.Channel(), c.channel);
    }
}

// Enter sends the line, closes the input and leaves behind what the next line to the same channel
// or partner needs: a party prefix, or a whisper name with its blank. Local, server and slash
// lines leave an empty text.
TEST(ChatWindow, SendingLeavesThePrefixAloneForTheNextLine)
{
    struct Case {
        const char* name;
        std::wstring typed;
        std::wstring left;
        std::string sentStart;   // the first bytes written ("" for nothing)
    };
    // In the cases with bytes, the third byte matches the count of characters typed, prefix
    // included: 06 for "%hello", 08 for "@Anna hi", 0a for "@Nobody hi". A line sent without its
    // prefix would therefore not match.
    const std::vector<Case> cases = {
        {"a party line leaves '%'", L"%hello", L"%", "04 00 06"},
        {"a whisper to a known player keeps the name and a blank", L"@Anna hi", L"@Anna ", "04 00 08"},
        {"a slash line leaves nothing", L"/cls", L"", ""},
        {"a local line leaves nothing", L"hello", L"", "04 00 05"},
        {"an unknown partner becomes the whisper target and stays", L"@Nobody hi", L"@Nobody ", "04 00 0a"},
        {"a server line leaves nothing", L"*hi", L"", "04 00 03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowChat chat;
        chat.Start(c.typed);
        chat.Key(kReturn, L'\r');
        EXPECT_FALSE(chat.window.IsInputOpen());
        EXPECT_EQ(chat.Text(), c.left);
        // The caret has to stand behind the kept text, or the next characters typed would land in
        // front of the prefix or inside the name.
        EXPECT_EQ(chat.Caret(), int32_t(c.left.size()));
        EXPECT_EQ(chat.session.TakeHex().substr(0, c.sentStart.size()), c.sentStart);
    }
}

// A name after '@' that matches a known player in full, whatever its case, is respelled and
// pinned. One that matches only the start of names stays as typed, is coloured red and opens the
// completion list.
TEST(ChatWindow, WhisperNamesAreSpelledAsKnownPinnedOrCompleted)
{
    struct Case {
        const char* name;
        std::wstring typed;
        std::wstring text;
        int32_t pinned;
        std::vector<std::wstring> candidates;
        uint32_t nameColour;
    };
    const uint32_t red = UI::ChatWindow::kUnknownNameColour, plain = 0xFFFFFFFFu;
    // The pinned count covers '@' and the name, so "@Anna" gives 5, and it stays 5 for "@Anna hi"
    // because the blank and the text behind it are not pinned. Anna is offered for a bare "@"
    // although this test adds only Zedd and zeta: she comes with the test's session.
    const std::vector<Case> cases = {
        {"a known online player's spelling", L"@anna", L"@Anna", 5, {}, plain},
        {"an unknown prefix lists the one nearby match", L"@zed", L"@zed", 0, {L"Zedd"}, red},
        {"matches in case-insensitive order", L"@ze", L"@ze", 0, {L"Zedd", L"zeta"}, red},
        {"a nearby name typed whole is spelled as it stands", L"@zedd", L"@Zedd", 5, {}, plain},
        {"'@' alone lists every candidate", L"@", L"@", 0, {L"Anna", L"Zedd", L"zeta"}, red},
        {"the name ends at the blank", L"@anna hi", L"@Anna hi", 5, {}, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowChat chat;
        // The nearby names go in before the line is typed, so they are there to be matched while
        // it is entered.
        chat.window.NearbyPlayerEntered(L"Zedd");
        chat.window.NearbyPlayerEntered(L"zeta");
        chat.Start(c.typed);
        EXPECT_EQ(chat.Text(), c.text);
        EXPECT_EQ(chat.window.Input().PinnedPrefix(), c.pinned);
        EXPECT_EQ(chat.window.CompletionCandidates(), c.candidates);
        // The list is expected on screen exactly when there is something to offer. A pinned name
        // has no candidates, so its list is hidden.
        EXPECT_EQ(chat.window.CompletionList().IsVisible(), !c.candidates.empty());
        const std::vector<UI::ChatRun> runs = chat.window.InputColouring(chat.Text());
        // This must be an ASSERT: the next check reads the first run, which does not exist in an
        // empty list.
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs[0].colour, c.nameColour);
    }
}

// While the completion list is open it takes these keys itself. Enter picks a row here, where it
// would otherwise send the line and close the input.
TEST(ChatWindow, TheCompletionListTakesTabEnterSpaceAndEscape)
{
    struct Case {
        const char* name;
        std::vector<int32_t> keys;
        std::wstring text;
        bool listShown;
    };
    // The list opens with no row chosen, so the first Down reaches Zedd and the second zeta. Tab
    // needs no choice and takes the first row. A completed name gets a blank behind it, but the
    // Space that merely closes the list adds none, leaving "@ze".
    const std::vector<Case> cases = {
        {"Tab completes the first row", {kTab}, L"@Zedd ", false},
        {"Space with no row chosen closes the list", {kSpace}, L"@ze", false},
        {"Down then Enter completes the chosen row", {kDown, kDown, kReturn}, L"@zeta ", false},
        {"Escape closes the list", {0x1B}, L"@ze", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowChat chat;
        chat.window.NearbyPlayerEntered(L"Zedd");
        chat.window.NearbyPlayerEntered(L"zeta");
        chat.Start(L"@ze");
        // Space and Enter are passed with their character as well as their key code; the other
        // keys carry 0 because they type nothing.
        for (const int32_t key : c.keys) chat.Key(key, key == kSpace ? L' ' : key == kReturn ? L'\r' : 0);
        EXPECT_EQ(chat.Text(), c.text);
        EXPECT_EQ(chat.window.CompletionList().IsVisible(), c.listShown);
        EXPECT_TRUE(chat.window.IsInputOpen());
    }
}

// Walks the history through the window first, then checks its size limit on a bare
// SentLineHistory, which spares sending 205 lines through the input.
TEST(ChatWindow, TheHistoryKeepsTwoHundredLinesOnceEachAndAClosedLine)
{
    WindowChat chat;
    // Up on an empty history does nothing.
    chat.Start(L"draft");
    chat.Key(kUp);
    EXPECT_EQ(chat.Text(), L"draft");
    // Closing with text behind the prefix keeps the line: Up recalls it.
    chat.window.CloseInput();
    // "draft" has no prefix to keep, so closing empties the line completely.
    EXPECT_EQ(chat.Text(), L"");
    chat.window.OpenInput();
    chat.Key(kUp);
    EXPECT_EQ(chat.Text(), L"draft");
    chat.window.CloseInput();
    // The same line twice in a row is kept once; a bare prefix is not kept.
    for (const std::wstring line : {L"%one", L"%one", L"%two"}) {
        chat.window.OpenInput();
        // The line before left its "%" in the input. Clearing it makes every round type its text
        // into an empty line.
        chat.window.Input().SetText(L"");
        chat.Type(line);
        chat.Key(kReturn, L'\r');
    }
    // The input reopens holding just the "%" left by the last send. Closing it now must add
    // nothing to the history.
    chat.window.OpenInput();
    chat.window.CloseInput();
    // The three entries are "draft", "%one" and "%two". "draft" was in the input at two closings
    // and "%one" was sent twice, yet both count once.
    ASSERT_EQ(chat.window.History().Entries().size(), 3u);
    chat.window.OpenInput();
    chat.Key(kUp);
    EXPECT_EQ(chat.Text(), L"%two");
    chat.Key(kUp);
    EXPECT_EQ(chat.Text(), L"%one");
    chat.Key(kDown);
    EXPECT_EQ(chat.Text(), L"%two");
    // Down after the newest entry does nothing.
    chat.Key(kDown);
    EXPECT_EQ(chat.Text(), L"%two");

    UI::SentLineHistory history;
    for (int i = 0; i < 205; ++i) history.Add({L"line " + std::to_wstring(i), {}});
    ASSERT_EQ(history.Entries().size(), UI::SentLineHistory::kLimit);
    EXPECT_EQ(history.Entries().front().text, L"line 5");
    EXPECT_EQ(history.Previous().text, L"line 204");
}

// A link in the typed line behaves as one unit: an edit touching its inside removes all of it,
// edits around it shift or keep it, and the arrow keys jump across it.
TEST(ChatWindow, EditsInsideALinkTakeTheWholeLinkAndTheCaretStepsOverIt)
{
    struct Case {
        const char* name;
        int32_t caret;
        int32_t key;
        wchar_t character;
        std::wstring text;
        int32_t caretAfter;
        size_t linksLeft;
    };
    // "ab" + a link of four characters at 2 + "cd".
    const std::vector<Case> cases = {
        {"typing inside the link replaces it", 4, 0, L'X', L"abXcd", 3, 0},
        {"deleting its last character takes it whole", 6, kBackspace, 0, L"abcd", 2, 0},
        {"typing after it keeps it", 6, 0, L'X', L"ab[lk]Xcd", 7, 1},
        {"typing before it moves it", 1, 0, L'X', L"aXb[lk]cd", 2, 1},
        {"Left from its end goes to its start", 6, UI::TextEditing::kLeftKey, 0, L"ab[lk]cd", 2, 1},
        {"Right from its start goes to its end", 2, UI::TextEditing::kRightKey, 0, L"ab[lk]cd", 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowChat chat;
        chat.Start(L"ab[lk]cd");
        // The text "[lk]" alone is ordinary characters; this entry, with start 2 and length 4, is
        // what makes it a link. If it were not accepted, the cases below would test plain editing.
        ASSERT_EQ(chat.window.Chat().links.Insert({2, 4, true, 5, 6}), 0);
        // Empties the record of what was sent so far, so the bytes read after the key come from
        // the edit alone.
        chat.session.TakeHex();
        chat.window.Input().SetSelection(c.caret, c.caret);
        chat.Key(c.key, c.character);
        EXPECT_EQ(chat.Text(), c.text);
        EXPECT_EQ(chat.Caret(), c.caretAfter);
        EXPECT_EQ(chat.window.Chat().links.Links().size(), c.linksLeft);
        // Losing the link must also send a message, and exactly this one. The cases that keep the
        // link make no claim about what is sent.
        if (c.linksLeft == 0) {
            EXPECT_EQ(chat.session.TakeHex(), "03 00 00 00 00 00 00 00 00 00 00 00 00 00");
        }
    }
}

// Follows the alpha through opening, closing and hovering. The order of the frames matters, as
// each check builds on the alpha the last one left.
TEST(ChatWindow, TheBackgroundFadesAndTakesClicksOnlyFullyOpen)
{
    WindowChat chat;
    int fadeIns = 0, fadeOuts = 0, opened = 0;
    chat.window.FadeInStarted.AddFixed([&] { ++fadeIns; });
    chat.window.FadeOutStarted.AddFixed([&] { ++fadeOuts; });
    chat.window.InputOpened.AddFixed([&] { ++opened; });
    // 300 is longer than the 200 a fade takes, so the window has settled as faded before the
    // handlers' counts are looked at.
    chat.Frame(300);
    EXPECT_TRUE(chat.window.IsFaded());
    EXPECT_EQ(chat.window.CurrentAlpha(), 0);
    EXPECT_FALSE(chat.window.IsMouseEnabled());

    chat.window.OpenInput();
    EXPECT_EQ(fadeIns, 1);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(chat.window.Options().IsVisible());
    EXPECT_TRUE(chat.window.ChannelList().IsVisible());
    chat.Frame(100);   // halfway: 140 x 100 / 200
    EXPECT_EQ(chat.window.CurrentAlpha(), 70);
    EXPECT_EQ(chat.window.GetBackgroundColour() >> 24, 70u);
    EXPECT_FALSE(chat.window.IsMouseEnabled());
    chat.Frame(100);   // the fade ends at the target
    EXPECT_EQ(chat.window.CurrentAlpha(), 140);
    // From here the two values part: CurrentAlpha jumps to 255, which goes with taking the mouse,
    // while the background colour keeps its own 140. The jump needs a frame after the one that
    // ends the fade.
    chat.Frame(16);   // then the open window counts as fully shown
    EXPECT_EQ(chat.window.CurrentAlpha(), 255);
    EXPECT_TRUE(chat.window.IsMouseEnabled());
    EXPECT_EQ(chat.window.GetBackgroundColour() >> 24, 140u);

    chat.window.CloseInput();
    EXPECT_EQ(fadeOuts, 1);
    EXPECT_FALSE(chat.window.Options().IsVisible());
    // A quarter of the fade has passed: 140 - 140 x 50 / 200 = 105. The fade out starts from the
    // background's 140, not from the 255 reported while fully open.
    chat.Frame(50);   // from 140 toward 0
    EXPECT_EQ(chat.window.CurrentAlpha(), 105);
    chat.Frame(200);
    chat.Frame(16);
    EXPECT_EQ(chat.window.CurrentAlpha(), 0);
    EXPECT_FALSE(chat.window.IsMouseEnabled());

    // Peeking at the log while closed, and back.
    chat.window.OnLogHover(true);
    // No frame runs between the two hovers, so it is the target that is checked here, not the
    // current alpha.
    EXPECT_EQ(chat.window.TargetAlpha(), UI::ChatWindow::kPeekAlpha);
    EXPECT_FALSE(chat.window.IsInputOpen());
    chat.window.OnLogHover(false);
    EXPECT_EQ(chat.window.TargetAlpha(), 0);
    EXPECT_TRUE(chat.window.IsFaded());
}

// The closed chat draws neither its background nor its outline (only its lines show over
// the world); open, both: the background and the outline's four edges, five fills.
TEST(ChatWindow, OnlyTheOpenWindowDrawsItsBackgroundAndOutline)
{
    WindowChat chat;
    // With a colour of 0 the outline might be missing for that reason alone, and the counts below
    // would say nothing about open and closed.
    ASSERT_NE(chat.window.GetPixelBorderColour(), 0u);
    // Draws the background and the outline in a scene of their own and counts the draw calls the
    // device recorded. The record is cleared first, so the calls of an earlier count are not added
    // in, and the batch ends before the scene does, so its drawing falls inside it.
    const auto fills = [&] {
        Platform::Device& device = chat.ui.Device();
        UI::SpriteBatch& batch = UI::GetUIManager().GetSpriteBatch();
        device.ClearStream();
        EXPECT_EQ(device.BeginScene(), Platform::S_OK);
        EXPECT_EQ(batch.Begin(), Platform::S_OK);
        const UI::DrawContext context = chat.window.GetDrawContext();
        chat.window.DrawBackground(context);
        chat.window.DrawBorder(context);
        batch.End();
        EXPECT_EQ(device.EndScene(), Platform::S_OK);
        return std::count_if(device.Stream().begin(), device.Stream().end(), [](const Platform::Record& r) {
            return r.command == Platform::Command::DrawPrimitiveUP;
        });
    };
    chat.Frame(300);
    ASSERT_TRUE(chat.window.IsFaded());
    EXPECT_EQ(fills(), 0);

    chat.window.OpenInput();
    chat.Frame(300);
    // The fade needs one more frame after it ends before the window counts as fully shown, as in
    // the fade test.
    chat.Frame(16);
    EXPECT_EQ(fills(), 5);

    chat.window.CloseInput();
    chat.Frame(300);
    EXPECT_EQ(fills(), 0);
}

// Ticking a hide box turns the channel off in the log. If that channel was selected, its prefix
// leaves the line and Local takes over; typing the prefix later selects the channel and turns it
// back on.
TEST(ChatWindow, HidingTheSelectedGlobalChannelFallsBackToLocalAndTypingShowsItAgain)
{
    WindowChat chat;
    chat.window.SelectChannel(UI::ChatWindow::Global);
    EXPECT_EQ(chat.Text(), L"#");
    EXPECT_TRUE(chat.window.IsInputOpen());
    std::vector<std::pair<uint32_t, bool>> changes;
    chat.window.ChannelShownChanged.AddFixed([&](const uint32_t& channel, const bool& shown) {
        changes.emplace_back(channel, shown);
    });
    chat.window.HideGlobalBox().SetChecked(true, true);
    EXPECT_EQ(chat.Channel(), L"Local");
    EXPECT_EQ(chat.Text(), L"");
    EXPECT_FALSE(chat.window.Chat().log.ChannelShown(UI::kGlobalChannel));
    chat.Type(L"#");
    EXPECT_EQ(chat.Channel(), L"Global");
    EXPECT_TRUE(chat.window.Chat().log.ChannelShown(UI::kGlobalChannel));
    // Comparing the whole list also catches repeated reports: hiding and showing must each be
    // announced once. This stands before the trade box is ticked, which could add a change of its
    // own.
    EXPECT_EQ(changes, (std::vector<std::pair<uint32_t, bool>>{{1, false}, {1, true}}));

    // Hiding trade while Global is selected keeps the line as it is.
    chat.window.HideTradeBox().SetChecked(true, true);
    EXPECT_EQ(chat.Text(), L"#");
    EXPECT_FALSE(chat.window.Chat().log.ChannelShown(UI::kTradeChannel));
}

// Choosing a channel opens the input and writes that channel's prefix with the caret behind it. A
// whisper also fills in the last partner, so "@Anna " puts the caret at 6. Server opens the line
// but leaves text and caret as they were.
TEST(ChatWindow, TheChannelKeysOpenTheLineOnTheirChannel)
{
    struct Case {
        const char* name;
        int32_t channel;
        std::wstring whisperTarget;
        std::wstring text;
        int32_t caret;
    };
    const std::vector<Case> cases = {
        {"party", UI::ChatWindow::Party, L"", L"%", 1},
        {"global", UI::ChatWindow::Global, L"", L"#", 1},
        {"whisper to the last partner", UI::ChatWindow::Whisper, L"Anna", L"@Anna ", 6},
        {"whisper to nobody yet", UI::ChatWindow::Whisper, L"", L"@", 1},
        {"the server channel keeps the selection", UI::ChatWindow::Server, L"", L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowChat chat;
        // The partner has to be set before the channel is chosen, since that is when the name goes
        // into the line.
        chat.window.Chat().whisperTarget = c.whisperTarget;
        chat.window.SelectChannel(c.channel);
        EXPECT_TRUE(chat.window.IsInputOpen());
        EXPECT_EQ(chat.Text(), c.text);
        EXPECT_EQ(chat.Caret(), c.caret);
    }
}

TEST(ChatWindow, ReceivedLinesShowAndWhispersSoundOncePerFrame)
{
    WindowChat chat;
    // Raising the session's event directly stands in for a message from the server. The sender
    // carries the channel prefix, and a whisper's '@' is shown with an arrow behind it.
    chat.session.Session().ChatReceived.Invoke(L"#Anna", L"hi", {}, 0);
    chat.session.Session().ChatReceived.Invoke(L"@Anna", L"psst", {}, 0);
    chat.session.Session().ChatReceived.Invoke(L"@Anna", L"again", {}, 0);
    EXPECT_EQ(chat.LogTexts(), (std::vector<std::wstring>{L"#Anna: hi", L"@<\u2014Anna: psst", L"@<\u2014Anna: again"}));
    // Two whispers arrived before a frame ran, yet one sound is expected. The frame that follows
    // must not play the second one late.
    EXPECT_EQ(chat.sounds, std::vector<std::wstring>{UI::kWhisperSoundPath});
    chat.Frame(16);
    EXPECT_EQ(chat.sounds.size(), 1u);
    // The rows drawn are the shown lines, newest at the bottom.
    const std::vector<const UI::ChatLine*> rows = chat.window.ShownRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back()->text, L"@<\u2014Anna: again");
    // Without a session nothing arrives.
    chat.window.SetSession(nullptr);
    // The old session still raises its event, so the count would reach 4 if the window had kept
    // listening to it.
    chat.session.Session().ChatReceived.Invoke(L"#Anna", L"gone", {}, 0);
    EXPECT_EQ(chat.LogTexts().size(), 3u);
}

// Right clicks are matched to rows by height, and only a row with a sender raises LineClicked,
// carrying what the player menu needs.
TEST(ChatWindow, ARightClickOnAPlayersRowAsksForThePlayerMenu)
{
    WindowChat chat;
    chat.session.Session().ChatReceived.Invoke(L"#Anna", L"hi", {}, 0);
    chat.window.AddMessage(L"Screenshot saved.", UI::kLocalChannel, L"");
    chat.Frame(0);
    std::vector<UI::ChatLineTarget> asked;
    chat.window.LineClicked.AddFixed([&](const UI::ChatLineTarget& target) { asked.push_back(target); });
    // The rows end 50 above the window's lower edge, newest lowest. Half a row up is the middle of
    // the screenshot line, one and a half rows up the middle of Anna's.
    const float bottom = chat.window.GetHeight() - 50.0f, row = chat.window.RowHeight();
    struct Case {
        const char* name;
        int32_t button;
        float y;
        size_t asked;
    };
    const std::vector<Case> cases = {
        {"a left click asks nothing", UI::kMouseLeft, bottom - 1.5f * row, 0},
        {"a line without a sender asks nothing", UI::kMouseRight, bottom - 0.5f * row, 0},
        {"below the rows asks nothing", UI::kMouseRight, bottom + 10.0f, 0},
        {"the player's line asks for its sender", UI::kMouseRight, bottom - 1.5f * row, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for every case so the counts do not add up. The case that asks must stay last,
        // because the checks after the loop read the target it leaves.
        asked.clear();
        UI::MouseEvent event;
        event.button = c.button;
        event.local = {20.0f, c.y};
        chat.window.OnMouseDown(event);
        ASSERT_EQ(asked.size(), c.asked);
    }
    EXPECT_EQ(asked[0].characterName, L"Anna");
    // The received line named only "#Anna", so the account name has to be looked up rather than
    // taken from the message.
    EXPECT_EQ(asked[0].accountName, L"AnnaAccount");
    EXPECT_TRUE(asked[0].forMessage);
    EXPECT_EQ(asked[0].reportText, L"#Anna: hi");
}

// When the item cannot be found, InsertItemLink returns false and has no side effects: the typed
// text, the link list and the sent bytes stay as they were.
TEST(ChatWindow, ALinkToAnItemThatIsNotThereIsRefused)
{
    WindowChat chat;
    chat.Start(L"look ");
    EXPECT_FALSE(chat.window.InsertItemLink(true, 1, 2));
    EXPECT_EQ(chat.Text(), L"look ");
    EXPECT_TRUE(chat.window.Chat().links.Empty());
    EXPECT_EQ(chat.session.TakeHex(), "");
    // Without a session nothing is found either.
    chat.window.SetSession(nullptr);
    EXPECT_FALSE(chat.window.InsertItemLink(false, 1, 2));
}
