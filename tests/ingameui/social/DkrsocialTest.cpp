// The chat tool, run as a person runs it.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Starts the built dkrsocial tool as a program of its own for each case and compares its exit
// status and printed text. Chat verbs go through this helper, which leaves the working folder to
// RunProgram's default; the social panel's verbs go through InContent, which names the sample
// content. Runs share nothing, so a state such as a suppressed chat or a known player is passed as
// an option. Status 0 covers input that sends nothing, while bad usage gives 2 and an empty
// standard output.
TestSupport::ProgramRun Dkrsocial(const std::vector<std::string>& args)
{
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrsocial" / "dkrsocial", args);
}

// A sent line is the id 04, a two-byte length with the high byte first, the text as UTF-16 with
// the low byte first, and a count of links. "*" thus becomes 04, 00 01, 2a 00, 00. The length
// counts characters, not bytes.
TEST(Dkrsocial, ChatSendPrintsWhatTheLineBecame)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Each --link is start:length in the typed text and shrinks to one "_" in the sent text, so
    // later positions shift. In "aLLLbcMM" the link 1:3 stays at 1 and 6:2 moves to 6 - 2 = 4,
    // giving "a_bc_", the count 02 and the four-byte positions 1 and 4. The whisper prints the
    // known spelling Anna but sends "@anna" as typed.
    const std::vector<Case> cases = {
        {{"chat-send", "--", "*"}, "sent 04 00 01 2a 00 00\n"},
        {{"chat-send", "--", "%"}, "dropped\n"},
        {{"chat-send", "--known", "Anna", "--", "@anna hi"},
         "whisper-target Anna\nsent 04 00 08 40 00 61 00 6e 00 6e 00 61 00 20 00 68 00 69 00 00\n"},
        {{"chat-send", "--link", "1:3", "--link", "6:2", "--", "aLLLbcMM"},
         "sent 04 00 05 61 00 5f 00 62 00 63 00 5f 00 02 00 00 00 01 00 00 00 04\n"},
        {{"chat-send", "--", "/CLS"}, "local cls\n"},
        {{"chat-send", "--", "/hidechat foo"}, "local hidechat\n"},
        {{"chat-send", "--", "/showchat"}, "local showchat\n"},
        {{"chat-send", "--suppression", "on", "--", "/nochat"}, "local notice Chat suppression OFF\n"},
        {{"chat-send", "--", "/nochat"}, "local notice Chat suppression ON\n"},
        {{"chat-send", "--", std::string(1025, 'a')}, "dropped\n"},
    };
    for (const Case& c : cases) {
        // Twenty characters are enough to tell the cases apart and keep the line of 1025 letters
        // out of the failure message.
        SCOPED_TRACE(c.args.back().substr(0, 20));
        const auto run = Dkrsocial(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(Dkrsocial, ChatLinePrintsTheRunsAndKeepsMarkupLiteral)
{
    const auto run = Dkrsocial({"chat-line", "--sender", "#Anna", "--flags", "8", "--", "{b}<i>hi"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The second run's text begins with its own space, hence two spaces after the colour. The "#"
    // and the tags must come out exactly as they were given.
    EXPECT_EQ(run.out, "0 FFFF0000 #Anna (Mod):\n1 FF5EAFF2  {b}<i>hi\n");
}

TEST(Dkrsocial, BadUsageExitsWith2)
{
    // Link 2:5 would end at 7 in a text of three characters, and 256 is one more than a byte of
    // flags can hold. Such input is refused outright, not clipped.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"chat-send"},
        {"chat-send", "--link", "x:3", "--", "abc"},
        {"chat-send", "--link", "2:5", "--", "abc"},   // past the text
        {"chat-send", "--suppression", "maybe", "--", "x"},
        {"chat-line", "--sender", "a", "--", "x"},     // no flags
        {"chat-line", "--sender", "a", "--flags", "256", "--", "x"},
        {"frobnicate"},
    };
    // The first case has no arguments at all, so front() or back() must not be called on these
    // lists without a check.
    for (const auto& args : cases) {
        const auto run = Dkrsocial(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
    }
}

// The social panel's verbs run in the sample content, as the panel reads its art there.
TestSupport::ProgramRun InContent(const std::vector<std::string>& args)
{
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrsocial" / "dkrsocial", args,
                                   TestSupport::SourceDir() / "content/files");
}

TEST(Dkrsocial, InviteAndStatusPrintTheRequestsOfEnter)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The first byte is the message number in hex: 43 is 2b, 53 is 35, 65 is 41 and 88 is 58.
    // After the name Wren, message 43 ends in two zero bytes, friends and add. A box still holding
    // its hint text sends nothing, yet a status equal to the player's own is sent again.
    const std::vector<Case> cases = {
        // 43 {name, friends, add}, trimmed.
        {{"invite", "friends", "--", " Wren "}, "sent 2b 00 04 57 00 72 00 65 00 6e 00 00 00\n"},
        // 53 {name}.
        {{"invite", "party", "--", "Wren"}, "sent 35 00 04 57 00 72 00 65 00 6e 00\n"},
        // Public Parties asks for the list when chosen (65) and invites nobody.
        {{"invite", "public", "--", "Wren"}, "sent 41\n"},
        {{"invite", "friends", "--", "Enter a character name..."}, "none\n"},
        // 88 {text}, trimmed; spaces alone clear the status.
        {{"status", "--", "  gone  "}, "sent 58 00 04 67 00 6f 00 6e 00 65 00\n"},
        {{"status", "--", "   "}, "sent 58 00 00\n"},
        {{"status", "--own", "away", "--", "away"}, "sent 58 00 04 61 00 77 00 61 00 79 00\n"},
        {{"status", "--", "Type your status message here..."}, "none\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto run = InContent(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(Dkrsocial, CutKeepsWhatFitsAndInfoTellsLevelAndClass)
{
    const std::string status = "A fairly long status message for a narrow line";
    const auto whole = InContent({"cut", "100000", "--", status});
    EXPECT_EQ(whole.out, status + "\n");
    // With no room the dots are still printed, so the output can be wider than the width asked
    // for.
    EXPECT_EQ(InContent({"cut", "0", "--", status}).out, "...\n");
    const auto cut = InContent({"cut", "150", "--", status});
    ASSERT_EQ(cut.status, 0) << cut.err;
    // More than the dots and the newline means that at least one character was kept. This has to
    // stop the test on failure, since the subtraction below would wrap around for a shorter
    // output.
    ASSERT_GT(cut.out.size(), 4u);
    const std::string kept = cut.out.substr(0, cut.out.size() - 4);
    EXPECT_EQ(cut.out.substr(cut.out.size() - 4), "...\n");
    EXPECT_EQ(status.substr(0, kept.size()), kept);
    EXPECT_LT(kept.size(), status.size());
    // One unit wider never keeps less.
    const auto wider = InContent({"cut", "151", "--", status});
    EXPECT_GE(wider.out.size(), cut.out.size());

    const auto named = InContent({"info", "12", "1"});
    ASSERT_EQ(named.status, 0);
    // The class name comes from the content, so the test checks only the text before it and that
    // something follows.
    EXPECT_EQ(named.out.rfind("Level 12, ", 0), 0u) << named.out;
    EXPECT_GT(named.out.size(), std::string("Level 12, \n").size());
    const auto classOnly = InContent({"info", "0", "1"});
    // Dropping the ten characters of "Level 12, " leaves the class name with its newline, which
    // must reappear after "Class ". A level of 0 and a class without a name each drop their half,
    // and with both gone the line is hidden.
    EXPECT_EQ(classOnly.out, "Class " + named.out.substr(std::string("Level 12, ").size()));
    EXPECT_EQ(InContent({"info", "12", "7"}).out, "Level 12\n");
    EXPECT_EQ(InContent({"info", "0", "7"}).out, "hidden\n");
}

TEST(Dkrsocial, PartiesListsInOrderAndPartyDescriptionPrintsTheRequest)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Names sort with capitals first: Beta, alpha, beta. Keywords split at spaces, ignore case and
    // must all occur, so "maps  LAB" keeps "Maps and lab" and hides "maps only". With no parties
    // at all the text says so even when keywords are set; "No matches found." needs a party that
    // was filtered out.
    const std::vector<Case> cases = {
        {{"parties", "--party", "beta", "--party", "alpha", "--party", "Beta"},
         "shown Beta\nshown alpha\nshown beta\nempty-text none\n"},
        {{"parties", "--keywords", "maps  LAB", "--party", "maps only", "--party", "Maps and lab"},
         "shown Maps and lab\nhidden maps only\nempty-text none\n"},
        {{"parties", "--keywords", "trade", "--party", "maps"}, "hidden maps\nempty-text No matches found.\n"},
        {{"parties"}, "empty-text There are currently no public parties.\n"},
        {{"parties", "--keywords", "maps"}, "empty-text There are currently no public parties.\n"},
        // 58 {text}, trimmed; a cleared box sends an empty text; the hint nothing.
        {{"party-description", "--", "  Mapping "}, "3a 00 07 4d 00 61 00 70 00 70 00 69 00 6e 00 67 00\n"},
        {{"party-description", "--", "   "}, "3a 00 00\n"},
        {{"party-description", "--", "Type a description here to make a public party..."}, "none\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const auto run = InContent(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    // The first list spells out its type because the loop deduces the element type from it; the
    // bare braces after it then convert.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"parties", "--keywords"}, {"parties", "--frob", "x"},
          {"parties", "--keywords", "a", "--keywords", "b"}, {"party-description", "x"}, {"party-description"},
          {"party-description", "--", "a", "b"}}) {
        SCOPED_TRACE(args.front() + " " + args.back());
        const auto run = InContent(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
    }
}

TEST(Dkrsocial, SocialVerbsRefuseBadUsage)
{
    // The text must follow "--" and numbers must be plain and in range. A class of 256 is refused
    // here, while the unknown class 7 is accepted by info and merely left unnamed.
    const std::vector<std::vector<std::string>> cases = {
        {"invite", "guild", "--", "x"}, {"invite", "friends", "x"},     {"invite", "friends", "--"},
        {"status", "--mine", "a", "--", "x"}, {"status"},              {"cut", "wide", "--", "x"},
        {"cut", "-3", "--", "x"},       {"info", "12"},                 {"info", "x", "1"},
        {"info", "1", "256"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front() + " " + args.back());
        const auto run = InContent(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
