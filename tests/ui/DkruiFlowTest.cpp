// dkrui flow: layout frames built in code, run as people run the command.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the flow command of dkrui and compares what it prints, so the layout rules are tested
// through the command line alone. Flow puts the command's name before the arguments and starts the
// program; one test checks the exact child lines, the other the failures. Status 1 answers a value
// that cannot be used, status 2 a command line of the wrong shape.
TestSupport::ProgramRun Flow(std::vector<std::string> args)
{
    args.insert(args.begin(), "flow");
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrui" / "dkrui", args, {});
}

TEST(DkruiFlow, PrintsWhereEachVisibleChildGoes)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string out;
    };
    // A child is width, height, then margins, left and top first. In the first case the last child
    // stands at 5 + 2 = 7 and 10 + 20 + 30 + 3 = 63: the hidden one takes no room but keeps its
    // index. In the margins case child 0 steps 1 + 30 + 1 from 2 to 34, and the next row starts at
    // 4 + 25 = 29.
    const Case cases[] = {
        {"vertical padding, a hidden child and a margin",
         {"vertical", "100", "200", "5", "10", "5", "10", "40,20,0,0,0,0", "40,30,0,0,0,0", "40,30,0,0,0,0,hidden",
          "10,10,2,3,0,0"},
         "child 0 5 10\nchild 1 5 30\nchild 3 7 63\n"},
        {"horizontal rows break after the child that crosses the edge",
         {"horizontal", "100", "100", "0", "0", "0", "0", "40,20,0,0,0,0", "40,20,0,0,0,0", "40,20,0,0,0,0",
          "40,20,0,0,0,0"},
         "child 0 0 0\nchild 1 40 0\nchild 2 80 0\nchild 3 0 20\n"},
        {"auto width never breaks",
         {"horizontal", "100", "100", "0", "0", "0", "0", "--autosize", "40,20,0,0,0,0", "40,20,0,0,0,0",
          "40,20,0,0,0,0", "40,20,0,0,0,0"},
         "child 0 0 0\nchild 1 40 0\nchild 2 80 0\nchild 3 120 0\n"},
        {"margins widen the step and the row advance is the last child's",
         {"horizontal", "100", "100", "2", "4", "0", "0", "30,10,1,1,1,1", "80,25,0,0,0,0", "10,10,0,0,0,0"},
         "child 0 3 5\nchild 1 34 4\nchild 2 2 29\n"},
        {"no children", {"vertical", "10", "10", "0", "0", "0", "0"}, ""},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = Flow(c.args);
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.what;
    }
}

TEST(DkruiFlow, BadValuesFailAndBadUsageIsRefused)
{
    const TestSupport::ProgramRun bad = Flow({"vertical", "10", "10", "0", "0", "0", "0", "4,x,0,0,0,0"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "error: child 0: bad number \"x\"\n");
    EXPECT_EQ(Flow({"vertical", "10", "10", "0", "0", "0", "0", "4,4,0,0,0"}).status, 1) << "five values";
    EXPECT_EQ(Flow({"vertical", "10", "10", "0", "0", "0", "0", "4,4,0,0,0,0,gone"}).status, 1);
    // 1e40 is well formed but beyond the largest float, about 3.4e38.
    EXPECT_EQ(Flow({"vertical", "1e40", "10", "0", "0", "0", "0"}).status, 1);
    // The first entry spells out its type so the list's element type can be deduced; the last one
    // runs flow with no arguments at all.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"diagonal", "1", "1", "0", "0", "0", "0"}, {"vertical", "1", "1", "0"},
          {"vertical", "1", "1", "0", "0", "0", "0", "--fast"}, {}}) {
        const TestSupport::ProgramRun run = Flow(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }
}

}  // namespace
