// The action tool's weapon-attack verbs, run as people run them.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TestSupport::ProgramRun Dkraction(std::vector<std::string> args)
{
    const auto program = TestSupport::BuildDir() / "tools" / "dkraction" / "dkraction";
    return TestSupport::RunProgram(program, args);
}

TEST(DkractionTowards, PrintsThePointAndRefusesEqualPointsAndBadNumbers)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {{"towards", "0", "0", "30", "10", "20"}, 0, "15 5\n"},
        {{"towards", "100", "100", "97", "104", "10"}, 0, "96 106\n"},
        {{"towards", "5", "5", "5", "5", "10"}, 2, ""},
        {{"towards", "0", "0", "x", "10", "20"}, 2, ""},
        {{"towards", "0", "0", "30", "10"}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto run = Dkraction(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[3];
        EXPECT_EQ(run.out, c.out) << c.args[3];
    }
}

}  // namespace
