// Received chat as log lines: the text, its colour runs, whispers, the cap and the fade.
#include "ingameui/social/ChatChannels.h"
#include "ingameui/social/ChatCommands.h"
#include "ingameui/social/ChatLog.h"
#include "ItemTypeFixture.h"
#include "items/ChatRecords.h"
#include "items/Item.h"
#include "support/ui/StubPanels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>

namespace {

using UI::ChatRun;

// Feeds messages and notices to a ChatContext and checks the lines its log makes of them: text,
// colour runs, digests, report targets, the cap and the fade. Received bundles a recording
// session, a clock that tests can set and a list of queued sounds. Added lines wait until the
// log's Update, so tests call it before they read Lines(). Time enters twice: the clock counts
// when a line arrives, Update's argument when it fades. EveryLineFade is a plain model of the fade
// that one random test runs beside the log.
struct Received {
    Received()
    {
        chat.SetSession(&session.Session());
        chat.queueSound = [this](const std::wstring& path) { sounds.push_back(path); };
    }
    const UI::ChatLine& Last()
    {
        // Updates as an open chat at full alpha, so the fade does not alter the line; a message
        // must have been added before.
        chat.log.Update(now, false, 255);
        return chat.log.Lines().back();
    }
    HudTest::RecordingSession session;
    // With the 13 s delay, a line that arrives at 5000 starts to fade at 18000.
    uint64_t now = 5000;
    // The clock reads `now` at each call, so changing it moves the arrival time of later lines. It
    // is declared before the context, so it already has its value when the context is built.
    UI::ChatContext chat{[this] { return now; }};
    std::vector<std::wstring> sounds;
};

TEST(ChatLog, ReceivedLinesReadAndColourAsTheirFlagsSay)
{
    struct Case {
        const char* name;
        std::wstring sender;
        uint8_t flags;
        std::wstring text;
        uint32_t channel;
        std::vector<ChatRun> runs;
        size_t sounds;
        std::wstring whisperTarget;
    };
    // Runs are start, length and colour. The colon belongs to the sender's run and the space to
    // the body's: "#Anna:" is 6 characters and " hi" 3, while "#Anna (Mod):" is 12. Flags combine
    // as bits, so 0x09 carries both the developer's 0x01 and the moderator's 0x08.
    const std::vector<Case> cases = {
        {"global: red sender, white body", L"#Anna", 0, L"#Anna: hi", 1,
         {{0, 6, 0xFFFF0000}, {6, 3, 0xFFFFFFFF}}, 0, L""},
        {"moderator tag and body colour", L"#Anna", 0x08, L"#Anna (Mod): hi", 1,
         {{0, 12, 0xFFFF0000}, {12, 3, 0xFF5EAFF2}}, 0, L""},
        {"developer wins over moderator", L"#Anna", 0x09, L"#Anna (Dev): hi", 1,
         {{0, 12, 0xFFFF0000}, {12, 3, 0xFFF7C540}}, 0, L""},
        {"incoming whisper: arrow in, a sound, the partner", L"@Anna", 0, L"@<\u2014Anna: hi", 3,
         {{0, 8, 0xFF965AB4}, {8, 3, 0xFFFFFFFF}}, 1, L"Anna"},
        {"own whisper echoed: arrow out, no sound", L"@Anna", 0x04, L"@\u2014>Anna: hi", 3,
         {{0, 8, 0xFF965AB4}, {8, 3, 0xFFFFFFFF}}, 0, L"Anna"},
        {"system message all green", L"*Server", 0x10, L"*Server: hi", 4, {{0, 8, 0xFF4AE63A}, {8, 3, 0xFF4AE63A}},
         0, L""},
        {"no sender: the bare text", L"", 0, L"hi", 0, {{0, 2, 0xFFFFFFFF}}, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, since sounds and the whisper target would carry over.
        Received r;
        r.chat.OnChatMessage(c.sender, L"hi", {}, c.flags);
        const UI::ChatLine& line = r.Last();
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.channel, c.channel);
        EXPECT_EQ(line.Runs(), c.runs);
        EXPECT_EQ(r.sounds.size(), c.sounds);
        EXPECT_EQ(r.chat.whisperTarget, c.whisperTarget);
    }
}

TEST(ChatLog, ServerTextIsNeverReadAsMarkup)
{
    const std::wstring text = L"{<b>red}</b> ^1x $(x)";
    const auto runs = UI::ColourChatLine(text, 0xFFFFFFFF, 0xFFFF0000, {});
    EXPECT_EQ(runs, (std::vector<ChatRun>{{0, text.size(), 0xFFFFFFFF}}));
    // Ranges past the text or behind each other are cut, never read past the end.
    const auto cut = UI::ColourChatLine(L"a: bcdef", 1, 2, {{4, 2, 3}, {5, 10, 4}, {40, 2, 5}});
    // "a:" takes the sender's colour 2 and " b" the body's 1. The range at 5 overlaps the one
    // ending at 6, so it starts at 6 and is cut at the text's 8 characters; the one at 40 is
    // dropped.
    EXPECT_EQ(cut, (std::vector<ChatRun>{{0, 2, 2}, {2, 2, 1}, {4, 2, 3}, {6, 2, 4}}));
}

TEST(ChatLog, LinksInReceivedLinesTakeTheirNamesAndStopOutsideTheText)
{
    const UI::ChatMessageLine line = UI::BuildChatMessageLine(
        L"#Anna", L"see _ and _", 0, {{4, {L"    Ring", 0xFF8888FF}}, {10, {L"    Axe", 0xFFAF6025}}, {99, {L"x", 1}}});
    EXPECT_EQ(line.text, L"#Anna: see     Ring and     Axe");
    // Keys count in the message, ranges in the shown line. "#Anna: " adds 7, so key 4 lands on 11.
    // "    Ring" is 7 longer than its placeholder, so key 10 lands on 10 + 7 + 7 = 24. Key 99 lies
    // past the text and gives no range.
    EXPECT_EQ(line.linkRanges, (std::vector<ChatRun>{{11, 8, 0xFF8888FF}, {24, 7, 0xFFAF6025}}));
}

TEST(ChatLog, LinesAddedDuringDispatchWaitForTheUpdateAndThe501stDropsTheOldest)
{
    Received r;
    for (int i = 0; i < 501; ++i) r.chat.AddMessage(L"line " + std::to_wstring(i), UI::kLocalChannel);
    // Lines() does not change while messages are being added, only in Update.
    EXPECT_TRUE(r.chat.log.Lines().empty());
    r.chat.log.Update(r.now, false, 255);
    ASSERT_EQ(r.chat.log.Lines().size(), 500u);
    EXPECT_EQ(r.chat.log.Lines().front().text, L"line 1");
    EXPECT_EQ(r.chat.log.Lines().back().text, L"line 500");
}

TEST(ChatLog, TheLogKeepsTheNewest500InOrderThroughTrimsAndClears)
{
    // Each step adds `count` lines (after a clear when asked) in batches of `batch`, one
    // update after each batch; the log then holds the newest lines since the last clear.
    struct Step {
        const char* name;
        bool clear;
        int count;
        int batch;
    };
    const std::vector<Step> steps = {
        {"filling past the cap in one update", false, 700, 700},
        {"trimming one at a time", false, 321, 1},
        {"trimming in batches across the ring's end", false, 750, 250},
        {"a clear, then a few", true, 10, 3},
        {"refilling past the cap after the clear", true, 1234, 7},
        {"a clear and nothing else", true, 0, 1},
    };
    Received r;
    // `next` numbers the lines over the whole test and is not reset by a clear, so a line left
    // over from before one would show a wrong number; sinceClear gives the expected count.
    int next = 0, sinceClear = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.clear) {
            r.chat.log.Clear();
            sinceClear = 0;
        }
        int added = 0;
        // Runs at least once, so that a step with a clear and no lines still gets its update.
        do {
            // The last batch may be short: 10 lines in batches of 3 arrive as 3, 3, 3 and 1.
            for (int k = 0; k < step.batch && added < step.count; ++k, ++added, ++sinceClear)
                r.chat.AddMessage(L"line " + std::to_wstring(next++), UI::kLocalChannel);
            r.chat.log.Update(r.now, false, 255);
        } while (added < step.count);
        const auto& lines = r.chat.log.Lines();
        const int kept = std::min(sinceClear, static_cast<int>(UI::ChatLog::kMaxLines));
        ASSERT_EQ(lines.size(), static_cast<size_t>(kept));
        int expected = next - kept;
        for (const UI::ChatLine& line : lines) EXPECT_EQ(line.text, L"line " + std::to_wstring(expected++));
        if (kept > 0) {
            EXPECT_EQ(lines.front().text, L"line " + std::to_wstring(next - kept));
            EXPECT_EQ(lines.back().text, L"line " + std::to_wstring(next - 1));
            EXPECT_EQ(lines[static_cast<size_t>(kept / 2)].text, L"line " + std::to_wstring(next - kept + kept / 2));
        }
        // Serials count up along the log whatever slot a line sits in.
        for (size_t i = 1; i < lines.size(); ++i) ASSERT_LT(lines[i - 1].serial, lines[i].serial);
    }
}

TEST(ChatLog, AClosedChatShowsALine13SecondsThenFadesOver1500Ms)
{
    Received r;
    r.chat.AddMessage(L"hello", UI::kLocalChannel);
    struct Step {
        uint64_t at;
        bool faded;
        uint8_t alpha;
        float opacity;
        bool visible;
    };
    // The fade runs from 18000 to 19500, so 18750 is half way. Opening the chat at 19600 brings
    // the line back in full. Closed again at 19700 it vanishes at once, because its fade is
    // already spent.
    const std::vector<Step> steps = {
        {5000, true, 0, 1.0f, true},    {17999, true, 0, 1.0f, true}, {18000, true, 0, 1.0f, true},
        {18750, true, 0, 0.5f, true},   {19500, true, 0, 0.0f, false}, {19600, false, 255, 1.0f, true},
        {19700, true, 0, 0.0f, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        // Only the time passed here matters for the fade; the clock stays at 5000.
        r.chat.log.Update(step.at, step.faded, step.alpha);
        const UI::ChatLine& line = r.chat.log.Lines().front();
        EXPECT_NEAR(line.opacity, step.opacity, 0.002f);
        EXPECT_EQ(line.visible, step.visible);
    }
}

// A log whose update walks every line, as the chat's fade is defined: the oracle for the
// log, which walks only the lines whose fade can change.
struct EveryLineFade {
    struct Line {
        // When the fade starts; 0 means that it is spent and the line follows the window's alpha.
        uint64_t expiry;
        uint32_t channel;
        std::wstring text;
        float opacity = 1.0f;
        bool visible = true;
    };
    void Update(uint64_t now, bool faded, uint8_t alpha)
    {
        const float window = static_cast<float>(alpha) / 255.0f;
        for (Line& line : lines) {
            // A hidden channel's line is skipped whole: expiry and opacity stand still, and the
            // first update after the channel is shown catches up.
            if (hidden.contains(line.channel)) {
                line.visible = false;
                continue;
            }
            if (faded) {
                if (line.expiry != 0 && now >= line.expiry) {
                    if (now - line.expiry < duration)
                        line.opacity = 1.0f - static_cast<float>(now - line.expiry) / static_cast<float>(duration);
                    else
                        line.expiry = 0;
                }
                // Compared in steps of 1/255, so an opacity that already rounds down to the
                // window's alpha keeps its exact value. The log has to do the same, since the
                // random test compares floats for equality.
                if (line.expiry == 0 && static_cast<int>(line.opacity * 255.0f) != alpha) line.opacity = window;
            } else {
                // An open window only raises a line's opacity: one half faded under a fainter
                // window stays at 0.5.
                line.opacity = std::max(line.opacity, window);
            }
            // A closed chat hides a line below one step of 255. The two conditions exclude each
            // other, so a line cannot switch back and forth while nothing changes.
            if (line.visible && faded && static_cast<int>(line.opacity * 255.0f) == 0) line.visible = false;
            else if (!line.visible && (!faded || static_cast<int>(line.opacity * 255.0f) != 0)) line.visible = true;
        }
    }
    std::deque<Line> lines;
    std::set<uint32_t> hidden;
    // Delay and duration start at the log's defaults and must be changed together with its
    // SetFade.
    uint32_t delay = UI::ChatLog::kFadeDelayMs;
    uint32_t duration = UI::ChatLog::kFadeDurationMs;
};

TEST(ChatLog, OlderLinesStillFadeWhenAShorterDelayLetsNewerOnesExpireFirst)
{
    // A line of 13 s, then a delay of 1 s: the newer line fades first, the older later.
    struct Step {
        uint64_t at;
        float older, newer;
    };
    const std::vector<Step> steps = {
        {100, 1.0f, 1.0f}, {1350, 1.0f, 0.5f}, {1600, 1.0f, 0.0f}, {13000, 1.0f, 0.0f}, {13250, 0.5f, 0.0f},
        {14000, 0.0f, 0.0f},
    };
    Received r;
    r.now = 0;
    r.chat.AddMessage(L"older", UI::kLocalChannel);
    r.chat.log.Update(0, true, 0);
    // A line keeps the expiry it got on arrival, but the duration is the current one. The older
    // line still starts at 13000 and is at 0.5 after 250 of the new 500 ms; the newer starts at
    // 1100 and is at 0.5 at 1350.
    r.chat.log.SetFade(1000, 500);
    r.now = 100;
    r.chat.AddMessage(L"newer", UI::kLocalChannel);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        r.chat.log.Update(step.at, true, 0);
        ASSERT_EQ(r.chat.log.Lines().size(), 2u);
        EXPECT_NEAR(r.chat.log.Lines()[0].opacity, step.older, 0.002f);
        EXPECT_NEAR(r.chat.log.Lines()[1].opacity, step.newer, 0.002f);
    }
}

TEST(ChatLog, FadingOnlyTheLinesThatCanChangeMatchesFadingEveryLine)
{
    // Lines arrive in bursts past the 500-line cap while the window opens and closes,
    // its alpha changes, channels hide and show and the fade settings change.
    Received r;
    EveryLineFade oracle;
    uint64_t now = 1;
    // A fixed seed repeats the same run each time, so the step named in a failure can be reached
    // again.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        // Unsigned arithmetic wraps by definition. The result is taken from the upper 16 bits
        // because the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    bool faded = true;
    uint8_t alpha = 0;
    for (int step = 0; step < 4000; ++step) {
        // Between 1 and 400 ms, so time rises at each step.
        now += 1 + next(400);
        // The clock must equal the time given to Update, or the log's expiries would differ from
        // the model's now + delay.
        r.now = now;
        // Of 100 rolls 3 open or close the window, 2 change the alpha, 2 a channel, 2 the fade
        // settings and 1 clears the log; the other 90 add up to three lines.
        const uint32_t roll = next(100);
        if (roll < 3) {
            faded = !faded;
        } else if (roll < 5) {
            // Gives 0, 120 or 240.
            alpha = static_cast<uint8_t>(next(3) * 120);
        } else if (roll < 7) {
            const uint32_t channel = next(3);
            // erase returns 1 if the channel was hidden, which shows it again; otherwise it is
            // hidden now.
            if (oracle.hidden.erase(channel) != 0) r.chat.log.ShowChannel(channel);
            else {
                oracle.hidden.insert(channel);
                r.chat.log.HideChannel(channel);
            }
        } else if (roll < 9) {
            const bool quick = next(2) == 0;
            // Only lines added from here on get the new delay, while the duration also changes
            // fades already under way.
            oracle.delay = quick ? 700 : UI::ChatLog::kFadeDelayMs;
            oracle.duration = quick ? 300 : UI::ChatLog::kFadeDurationMs;
            r.chat.log.SetFade(oracle.delay, oracle.duration);
        } else if (roll < 10) {
            r.chat.log.Clear();
            oracle.lines.clear();
        } else {
            for (uint32_t n = next(4); n > 0; --n) {
                const uint32_t channel = next(3);
                const std::wstring text = L"line " + std::to_wstring(step) + L"." + std::to_wstring(n);
                r.chat.AddMessage(text, channel);
                oracle.lines.push_back({now + oracle.delay, channel, text});
                // The model trims at once and the log by its next Update, so the two are compared
                // only after both have updated.
                if (oracle.lines.size() > UI::ChatLog::kMaxLines) oracle.lines.pop_front();
            }
        }
        r.chat.log.Update(now, faded, alpha);
        oracle.Update(now, faded, alpha);
        const auto& lines = r.chat.log.Lines();
        // Equal sizes come first, as the loop uses one index for both.
        ASSERT_EQ(lines.size(), oracle.lines.size()) << "step " << step;
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].text, oracle.lines[i].text) << "step " << step << " line " << i;
            ASSERT_EQ(lines[i].opacity, oracle.lines[i].opacity) << "step " << step << " line " << i;
            ASSERT_EQ(lines[i].visible, oracle.lines[i].visible) << "step " << step << " line " << i;
        }
    }
}

TEST(ChatLog, ALineThatFadedToBelowOneStepStaysHiddenFrameAfterFrame)
{
    // One millisecond before its fade ends the line is all but clear and hidden; it must
    // not come back on the frames after (it did every other frame).
    Received r;
    r.chat.AddMessage(L"hello", UI::kLocalChannel);
    // At 18000 + 1499 the opacity is 1 - 1499 / 1500, about 0.0007, or 0.17 of a step, which
    // truncates to 0. The next frame ends the fade and the rest follow 16 ms apart.
    const std::vector<uint64_t> frames = {18000 + 1499, 18000 + 1500, 18000 + 1516, 18000 + 1532, 18000 + 1548};
    for (const uint64_t at : frames) {
        SCOPED_TRACE(at);
        r.chat.log.Update(at, true, 0);
        EXPECT_FALSE(r.chat.log.Lines().front().visible);
    }
    r.chat.log.Update(20000, false, 255);
    EXPECT_TRUE(r.chat.log.Lines().front().visible);
}

TEST(ChatLog, HiddenChannelsHideTheirLinesUnlessAlwaysShown)
{
    Received r;
    r.chat.log.HideChannel(UI::kGlobalChannel);
    r.chat.AddMessage(L"notice", UI::kGlobalChannel);
    // Flag 0x02 keeps this line shown although its channel, the same as the notice's, is hidden.
    r.chat.OnChatMessage(L"#Anna", L"always", {}, 0x02);
    // Updated as an open chat, so that only the hidden channel can make a line invisible.
    r.chat.log.Update(r.now, false, 255);
    ASSERT_EQ(r.chat.log.Lines().size(), 2u);
    EXPECT_FALSE(r.chat.log.Lines()[0].visible);
    EXPECT_TRUE(r.chat.log.Lines()[1].visible);
}

TEST(ChatLog, TheDigestIsOfTheMessageAsReceivedWhateverItsChannelMark)
{
    // The digest keeps '%' but drops '#', '$' and '@'; the shown line's mark and ": " are
    // not part of it.
    struct Case {
        const char* name;
        std::wstring sender;
        std::wstring text;
        std::wstring digestSender;
    };
    const std::vector<Case> cases = {
        {"global", L"#Anna", L"hi", L"Anna"},        {"trade", L"$Tom", L"wts", L"Tom"},
        {"whisper", L"@Cara", L"psst", L"Cara"},     {"party keeps its mark", L"%Bert", L"go", L"%Bert"},
        {"unmarked sender", L"Dana", L"yo", L"Dana"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Received r;
        r.chat.OnChatMessage(c.sender, c.text, {}, 0);
        const UI::ChatLine& line = r.Last();
        Items::ChatMessageWithItems body;
        body.sender = c.digestSender;
        body.text = c.text;
        EXPECT_EQ(r.chat.log.DigestOf(line), Items::ChatMessageDigest(body));
    }
}

TEST(ChatLog, ALinkedLinesDigestIsOfItsTextAsReceivedNotAsShown)
{
    // Links rename their placeholders in the shown line; the digest (what a report
    // names) stays the message's own text, placeholders and all.
    Items::Testing::ItemTypes types;
    auto type = types.Add(L"Metadata/Items/Chat/DigestRing", {Items::ItemComponentKind::Base}, L"Ring");
    struct Case {
        const char* name;
        std::wstring text;
        uint32_t key;
        std::wstring shown;
        size_t items;
    };
    // Key 4 is the '_' in the message. Key 40 is past its 9 characters, so the shown text keeps
    // the '_' and the item is not stored.
    const std::vector<Case> cases = {
        {"a link renames its placeholder", L"see _ now", 4, L"#Anna: see     Ring now", 1},
        {"a link past the text renames nothing", L"see _ now", 40, L"#Anna: see _ now", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Received r;
        Items::ChatLink link;
        link.key = c.key;
        link.item.item = std::make_shared<Items::Item>(type);
        r.chat.OnChatMessage(L"#Anna", c.text, {link}, 0);
        const UI::ChatLine& line = r.Last();
        EXPECT_EQ(line.text, c.shown);
        // A line without links may have no link record at all, which counts as 0 items.
        EXPECT_EQ(line.links ? line.links->items.size() : 0u, c.items);
        Items::ChatMessageWithItems body;
        body.sender = L"Anna";
        body.text = c.text;
        EXPECT_EQ(r.chat.log.DigestOf(line), Items::ChatMessageDigest(body));
    }
}

TEST(ChatLog, APlayerLineKeepsItsSenderAndTheDigestOfItsOwnMessage)
{
    Received r;
    // Set before the messages arrive, so that the second one counts as the player's own.
    r.chat.ownName = L"Me";
    r.chat.OnChatMessage(L"#Anna", L"hi", {}, 0);
    r.chat.OnChatMessage(L"#Me", L"mine", {}, 0);
    r.chat.OnChatMessage(L"*Server", L"sys", {}, 0x10);
    r.chat.log.Update(r.now, false, 255);
    const auto& lines = r.chat.log.Lines();
    Items::ChatMessageWithItems anna;
    // The '#' makes no difference here: the digest drops it, so this equals the digest for plain
    // "Anna".
    anna.sender = L"#Anna";
    anna.text = L"hi";
    EXPECT_EQ(r.chat.log.SenderOf(lines[0]), L"Anna");
    EXPECT_EQ(r.chat.log.DigestOf(lines[0]), Items::ChatMessageDigest(anna));
    EXPECT_EQ(r.chat.log.SenderOf(lines[1]), L"");   // own lines name no one to click
    EXPECT_EQ(lines[2].senderIndex, UI::ChatLine::kNoSender);
    EXPECT_EQ(r.chat.log.DigestOf(lines[2]), Utility::Sha256Digest{});
}

}  // namespace

namespace {

TEST(ChatLog, ARightClickReportsOnlyThatLinesMessage)
{
    Received r;
    Network::KnownPlayerRecord anna;
    anna.playerName = L"AnnaAccount";
    anna.online = 1;
    anna.characterName = L"Anna";
    // Links the character Anna to an account, which is where the click target's account name comes
    // from.
    r.session.Session().UpsertKnownPlayer(anna);
    r.chat.OnChatMessage(L"#Anna", L"first", {}, 0);
    // Same sender as the line before, so the report has to be built from the clicked line and not
    // from the player's first or latest message.
    r.chat.OnChatMessage(L"#Anna", L"second", {}, 0);
    r.chat.OnChatMessage(L"#Anna", L"staff", {}, 0x08);
    r.chat.OnChatMessage(L"%Anna", L"party", {}, 0);
    r.chat.AddMessage(L"notice", UI::kGlobalChannel);
    r.chat.log.Update(r.now, false, 255);
    const auto& lines = r.chat.log.Lines();

    const UI::ChatLineTarget second = UI::ChatLineClickTarget(r.chat, lines[1]);
    Items::ChatMessageWithItems body;
    body.sender = L"#Anna";
    body.text = L"second";
    EXPECT_TRUE(second.forMessage);
    EXPECT_EQ(second.accountName, L"AnnaAccount");
    EXPECT_EQ(second.reportText, L"#Anna: second");
    EXPECT_EQ(second.reportDigest, Items::ChatMessageDigest(body));
    // Empties the record, so that the next TakeHex returns the report alone.
    r.session.TakeHex();
    r.session.Session().ReportPlayer(second.reportText, second.reportDigest, 1);
    const std::string sent = r.session.TakeHex();
    const auto hex = [](const Utility::Sha256Digest& digest) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        // Writes a space before each byte, as the recorded text separates them: 0x6c becomes "
        // 6c". A match therefore starts at a whole byte.
        for (const uint8_t byte : digest) text += std::string(" ") + kDigits[byte >> 4] + kDigits[byte & 15];
        return text;
    };
    Items::ChatMessageWithItems first;
    first.sender = L"#Anna";
    first.text = L"first";
    EXPECT_EQ(sent.substr(0, 2), "6c");   // 108
    EXPECT_NE(sent.find(hex(Items::ChatMessageDigest(body))), std::string::npos);
    // The other message by the same sender must not be sent along.
    EXPECT_EQ(sent.find(hex(Items::ChatMessageDigest(first))), std::string::npos);

    // The staff line and the party line still give a target to click, but no message to report.
    for (size_t index : {size_t{2}, size_t{3}}) {
        const UI::ChatLineTarget plain = UI::ChatLineClickTarget(r.chat, lines[index]);
        EXPECT_TRUE(plain.any);
        EXPECT_FALSE(plain.forMessage);
        EXPECT_TRUE(plain.reportText.empty());
    }
    // A notice has no sender, so there is nobody to act on.
    EXPECT_FALSE(UI::ChatLineClickTarget(r.chat, lines[4]).any);
}

}  // namespace
