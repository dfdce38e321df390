/*
 * Runs the built dkrterrain program with its hash verb in a separate process and compares exit
 * status and standard output for the fold and combine forms.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace {

TestSupport::ProgramRun RunHash(std::vector<std::string> args)
{
    args.insert(args.begin(), "hash");
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain", args,
                                   std::filesystem::current_path());
}

}  // namespace

TEST(DkrterrainHash, FoldAndCombinePrintUnsignedValues)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // 4294967295 is the largest value 32 unsigned bits hold and is accepted; 4294967296 and -1
    // fall outside. They end like a missing operand or an unknown form: status 2 and empty
    // standard output.
    const Case cases[] = {
        {{"fold", "abc"}, 0, "291\n"},
        {{"fold", ""}, 0, "0\n"},
        {{"combine", "1", "2", "3"}, 0, "17\n"},
        {{"combine", "4294967295", "2147483648"}, 0, "4294967295\n"},
        {{"combine", "4294967296"}, 2, ""},
        {{"combine", "-1"}, 2, ""},
        {{"combine"}, 2, ""},
        {{"fold"}, 2, ""},
        {{"mix", "1"}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto run = RunHash(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0];
        EXPECT_EQ(run.out, c.out) << c.args[0];
    }
}
