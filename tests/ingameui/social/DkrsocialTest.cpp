// The chat tool, run as a person runs it.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TestSupport::ProgramRun Dkrsocial(const std::vector<std::string>& args)
{
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrsocial" / "dkrsocial", args);
}

TEST(Dkrsocial, ChatSendPrintsWhatTheLineBecame)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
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
    EXPECT_EQ(run.out, "0 FFFF0000 #Anna (Mod):\n1 FF5EAFF2  {b}<i>hi\n");
}

TEST(Dkrsocial, BadUsageExitsWith2)
{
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
    for (const auto& args : cases) {
        const auto run = Dkrsocial(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
