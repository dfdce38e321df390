// `dkritem request` and `split`, run as a person runs them (split in the content, for
// its art): each request's bytes, the split window's labels key by key and what Enter
// sends, and bad usage.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs dkritem as a child process with the content directory as its working directory and compares
// what it prints with fixed text. RequestsInContent passes its arguments on unchanged, so each
// test puts the subcommand, request or split, in front itself. The first two tests pin the bytes
// of successful runs, and the last pins exit status 2 with nothing on stdout for bad usage.
TestSupport::ProgramRun RequestsInContent(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkritem" / "dkritem";
    return TestSupport::RunProgram(program, args, TestSupport::SourceDir() / "content/files");
}

TEST(DkritemRequest, PrintsEachRequestsBytesInItsFieldOrder)
{
    // Each line is a one-byte message id, then the fields big-endian. The arguments follow the
    // order of the fields, which differs by request: pickup takes the item before the inventory,
    // the later ones mostly the inventory first. Narrow fields keep the low bits: 511 goes out as
    // ff, 259 as 03, and the tab 65538 in two bytes as 00 02.
    const struct {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"pickup", "40", "1"}, "11 00 00 00 28 00 00 00 01\n"},
        {{"place", "1", "11", "4"}, "13 00 00 00 01 00 00 00 0b 00 00 00 04\n"},
        {{"unsocket", "1", "40", "5"}, "14 00 00 00 01 00 00 00 28 00 00 00 05\n"},
        {{"socket", "1", "40", "2"}, "15 00 00 00 01 00 00 00 28 00 00 00 02\n"},
        {{"merge", "1", "4294967295"}, "1c 00 00 00 01 ff ff ff ff\n"},
        {{"apply", "1", "30", "2", "50"}, "25 00 00 00 01 00 00 00 1e 00 00 00 02 00 00 00 32\n"},
        {{"take", "90", "1", "3", "2", "511"}, "30 00 00 00 5a 00 00 00 01 00 00 00 03 00 00 00 02 ff\n"},
        {{"socketref", "91", "1", "40", "1", "258"}, "31 00 00 00 5b 00 00 00 01 00 00 00 28 00 00 00 01 02\n"},
        {{"quickmove", "1", "40", "255", "255"}, "47 00 00 00 01 00 00 00 28 ff ff\n"},
        {{"quickmove", "1", "40", "259", "0"}, "47 00 00 00 01 00 00 00 28 03 00\n"},
        {{"withdraw", "42"}, "48 00 00 00 2a\n"},
        {{"tostash", "65538", "40"}, "62 00 02 00 00 00 28\n"},
        {{"fromstash", "3", "40"}, "63 00 03 00 00 00 28\n"},
        {{"reclaim", "1", "40"}, "6d 00 00 00 01 00 00 00 28\n"},
        {{"split", "1", "40", "19"}, "27 00 00 00 01 00 00 00 28 00 00 00 13\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"request"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = RequestsInContent(args);
        EXPECT_EQ(run.status, 0) << c.args[0] << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[0];
    }
}

TEST(DkritemSplit, PrintsTheLabelsKeyByKeyAndWhatEnterSends)
{
    // The last argument is a comma-separated list of key codes: 13 is Enter and 48 to 57 are the
    // digits. The window opens with one item on the right. A typed amount is capped at the stack,
    // so 7 on a stack of 5 gives left 0 and right 5, and that 5 is what Enter sends.
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {"a stack of 20, then Enter", {"1", "40", "20", "13"}, "open left 19 right 1\nenter sent 27 00 00 00 01 00 00 00 28 00 00 00 01\n"},
        {"7 on a stack of 5", {"1", "40", "5", "55,13"},
         "open left 4 right 1\nkey 55 left 0 right 5\nenter sent 27 00 00 00 01 00 00 00 28 00 00 00 05\n"},
        {"0 then Enter sends nothing", {"2", "41", "20", "48,13"}, "open left 19 right 1\nkey 48 left 20 right 0\nenter sent -\n"},
        {"a keypad digit passes on", {"2", "41", "20", "97"}, "open left 19 right 1\nkey 97 unhandled left 19 right 1\n"},
        {"keys after Enter are not pressed", {"2", "41", "20", "50,13,51"},
         "open left 19 right 1\nkey 50 left 18 right 2\nenter sent 27 00 00 00 02 00 00 00 29 00 00 00 02\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"split"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = RequestsInContent(args);
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.what;
    }
}

TEST(DkritemRequest, BadUsageExitsTwo)
{
    // 4294967296 is one more than 32 bits can hold, and the trailing comma in "13," leaves an
    // empty key at the end. Each case must hold at least one argument, because the failure text
    // below calls args.back().
    const std::vector<std::vector<std::string>> cases = {
        {"request"},
        {"request", "drop", "1"},
        {"request", "pickup", "1"},
        {"request", "pickup", "1", "2", "3"},
        {"request", "withdraw", "-1"},
        {"request", "withdraw", "4294967296"},
        {"request", "withdraw", "0x10"},
        {"split", "1", "2", "3"},
        {"split", "1", "2", "3", "13,"},
        {"split", "1", "2", "x", "13"},
    };
    for (const auto& args : cases) {
        const auto run = RequestsInContent(args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_EQ(run.out, "") << args.back();
    }
}

}  // namespace
