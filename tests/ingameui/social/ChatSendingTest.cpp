// Typed lines through the local commands and the session: the exact bytes written.
#include "ingameui/social/ChatCommands.h"
#include "ingameui/social/ChatChannels.h"
#include "support/ui/StubPanels.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The UTF-16LE units of an ASCII text as hex.
std::string Units(const std::string& ascii)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : ascii) {
        // The leading blank lets the result follow a header directly: "h" gives " 68 00", low byte
        // first.
        hex += ' ';
        hex += kDigits[static_cast<uint8_t>(c) >> 4];
        hex += kDigits[static_cast<uint8_t>(c) & 15];
        hex += " 00";
    }
    return hex;
}

// A chat context bound to a recording session that knows Anna. The context is declared last, so it
// is destroyed before the session it points to and the clock value it reads.
struct Chat {
    Chat()
    {
        context.SetSession(&session.Session());
        Network::KnownPlayerRecord anna;
        anna.playerName = L"AnnaAccount";
        anna.online = 1;
        anna.characterName = L"Anna";
        session.Session().UpsertKnownPlayer(anna);
        // Discards whatever the setup wrote, so a test's next TakeHex holds only its own bytes.
        session.TakeHex();
    }
    std::vector<std::wstring> LogTexts()
    {
        context.log.Update(now, false, 255);
        std::vector<std::wstring> texts;
        for (const UI::ChatLine& line : context.log.Lines()) texts.push_back(line.text);
        return texts;
    }
    HudTest::RecordingSession session;
    uint64_t now = 1000;
    UI::ChatContext context{[this] { return now; }};
};

struct SendCase {
    const char* name;
    std::wstring line;
    std::vector<UI::ItemLink> links;
    std::string sent;
    std::wstring whisperTarget;
};

TEST(ChatSending, LinesAreDroppedSentOrCollapsedAsTyped)
{
    // In the two-link row the second link starts at 3 + 20 + 7 = 30 in the typed line.
    const std::wstring link20(20, L'L'), link12(12, L'M');
    // After "04 00" comes the character count, the text, then the link count and positions. The
    // two-link row shrinks from 45 characters to 3 + 1 + 7 + 1 + 3 = 15 (0f), with its '_' at 3
    // and 11 (0b). The positions are four bytes each, high byte first, unlike the text units.
    const std::vector<SendCase> cases = {
        {"a lone party prefix is dropped", L"%", {}, "", L""},
        {"a lone server prefix is sent", L"*", {}, "04 00 01 2a 00 00", L""},
        {"a whisper without text is dropped", L"@Anna", {}, "", L""},
        {"a whisper with one trailing blank is dropped", L"@Anna ", {}, "", L"Anna"},
        {"a whisper names the player as the session spells it", L"@anna hi", {},
         "04 00 08" + Units("@anna hi") + " 00", L"Anna"},
        {"an unknown whisper partner keeps the typed name", L"@Zed yo", {}, "04 00 07" + Units("@Zed yo") + " 00",
         L"Zed"},
        {"1025 characters are dropped", std::wstring(1025, L'a'), {}, "", L""},
        {"two links collapse to one '_' each", L"abc" + link20 + L"defghij" + link12 + L"xyz",
         {{3, 20, true, 5, 6}, {30, 12, false, 7, 8}},
         "04 00 0f" + Units("abc_defghij_xyz") + " 02 00 00 00 03 00 00 00 0b", L""},
        {"/ItemLevel is not the local command", L"/ItemLevel", {}, "04 00 0a" + Units("/ItemLevel") + " 00", L""},
        {"/HideChat is not the local command", L"/HideChat", {}, "04 00 09" + Units("/HideChat") + " 00", L""},
        {"/hidechat with a word after it is local", L"/hidechat foo", {}, "", L""},
        {"/itemlevel with nothing held goes to the server", L"/itemlevel", {}, "04 00 0a" + Units("/itemlevel") + " 00",
         L""},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new context for each row, since the whisper target outlives a Submit and would leak
        // into the next row.
        Chat chat;
        chat.context.Submit({c.line, c.links});
        EXPECT_EQ(chat.session.TakeHex(), c.sent);
        // Checked for dropped lines too: "@Anna " sends nothing yet still sets the target, while
        // "@Anna" without the blank does not.
        EXPECT_EQ(chat.context.whisperTarget, c.whisperTarget);
    }
}

TEST(ChatSending, LocalCommandsActOnTheLogAndSendNothing)
{
    Chat chat;
    chat.context.AddMessage(L"one", UI::kLocalChannel);
    chat.context.Submit({L"/CLS", {}});
    EXPECT_TRUE(chat.LogTexts().empty());

    // Hiding works by setting both fade times to zero, and /showchat puts back 13000 and 1500.
    chat.context.Submit({L"/hidechat foo", {}});
    EXPECT_EQ(chat.context.log.FadeDelay(), 0u);
    EXPECT_EQ(chat.context.log.FadeDuration(), 0u);
    chat.context.Submit({L"/showchat", {}});
    EXPECT_EQ(chat.context.log.FadeDelay(), 13000u);
    EXPECT_EQ(chat.context.log.FadeDuration(), 1500u);

    // Turning suppression on still shows its notice; then received chat is dropped
    // until it is turned off.
    chat.context.Submit({L"/NoChat", {}});
    EXPECT_TRUE(chat.context.suppression);
    chat.context.OnChatMessage(L"#Anna", L"hidden", {}, 0);
    chat.context.Submit({L"/togglenochat", {}});
    EXPECT_FALSE(chat.context.suppression);
    chat.context.OnChatMessage(L"#Anna", L"shown", {}, 0);
    // A line received under suppression is lost, not held back: "hidden" does not turn up once
    // suppression is off. The exact list also shows that /hidechat and /showchat leave no notice
    // of their own.
    EXPECT_EQ(chat.LogTexts(), (std::vector<std::wstring>{L"Chat suppression ON", L"Chat suppression OFF",
                                                          L"#Anna: shown"}));
    // Nothing has taken the bytes since the constructor, so this one check covers all the commands
    // above.
    EXPECT_EQ(chat.session.TakeHex(), "");
}

TEST(ChatSending, TheSenderStillRefusesMoreThan255Links)
{
    // The input admits ten links, so only a caller of its own can reach this guard.
    Chat chat;
    // The link count travels in one byte, so 256 is the first size that cannot be written.
    EXPECT_THROW(chat.session.Session().ServerChatCommand(L"x", std::vector<uint32_t>(256, 0)), std::runtime_error);
    // The refusal comes before any byte is written, so no partial message is left behind.
    EXPECT_EQ(chat.session.TakeHex(), "");
}

TEST(ChatSending, SubmittedTextIsTrimmedOnlyWithoutLinks)
{
    EXPECT_EQ(UI::SubmittedText(L"  hi \t", false), L"hi");
    // Links are stored as character positions, so cutting the two leading blanks would leave each
    // one pointing two characters too far right.
    EXPECT_EQ(UI::SubmittedText(L"  hi ", true), L"  hi ");
}

}  // namespace
