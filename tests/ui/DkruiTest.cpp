// The UI tree command, run as people run it.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Dkrui : public ::testing::Test {
protected:
    TestSupport::ProgramRun Tree(const std::string& script)
    {
        TestSupport::WriteFileText(dir_.Path() / "tree.txt", script);
        return Run({"tree", "tree.txt"});
    }
    TestSupport::ProgramRun Run(const std::vector<std::string>& args)
    {
        return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrui" / "dkrui", args, dir_.Path());
    }
    TestSupport::TempDir dir_;
};

TEST_F(Dkrui, BuildsATreeAndAnswersPathsPositionsAndHits)
{
    const TestSupport::ProgramRun run = Tree(
        "# a panel with a button-sized frame anchored to its right edge\n"
        "new - panel Frame 100 50 200 100\n"
        "mouse panel 1\n"
        "new panel ok Frame 0 7.8 50 20\r\n"
        "mouse panel.ok 1\n"
        "float panel.ok inside-right 10\n"
        "pos panel.ok\n"
        "resize panel 300 100\n"
        "pos panel.ok\n"
        "new panel \"\" Frame 1 2 3.25 4\n"
        "new panel.ok inner Frame 0 0 1 1\n"
        "find panel.ok.inner\n"
        "find panel.missing\n"
        "find panel.\n"
        "at 400 60\n"
        "at 340 57\n"
        "at 390 60\n"
        "hide panel\n"
        "at 150 60\n"
        "show panel\n"
        "float panel.ok 2 0\n"
        "pos panel.ok\n"
        "typeid Frame\n"
        "typeid frame\n"
        "typename 32\n"
        "typename 33\n"
        "const number $n 70000\n"
        "const colour $n 0xFF102030\n"
        "const text $t some words here\n"
        "int16 $n\n"
        "int16 $t\n"
        "pos panel.ok.inner\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "pos root.panel.ok 140 7 50 20\n"
              "pos root.panel.ok 240 7 50 20\n"
              "found root.panel.ok.inner\n"
              "none\n"
              "none\n"
              "at none\n"
              "at root.panel.ok\n"
              "at root.panel\n"
              "at none\n"
              "pos root.panel.ok -50 7 50 20\n"
              "typeid 5\n"
              "typeid 35\n"
              "typename PassiveSkillButton\n"
              "typename -\n"
              "int16 4464\n"
              "missing\n"
              "pos root.panel.ok.inner 0 0 1 1\n");
}

TEST_F(Dkrui, BadLinesNameTheirLineAndBadUsageExits2)
{
    struct Case {
        const char* script;
        const char* err;
    };
    const Case cases[] = {
        {"new - a Frame 0 0 1\n", "error: line 1: expected: new PARENT NAME TYPE X Y W H\n"},
        {"# comment\nnew - a Widget 0 0 1 1\n", "error: line 2: unknown control type \"Widget\"\n"},
        {"new - a ContextMenu 0 0 1 1\n", "error: line 1: Cannot instantiate ContextMenu using NewControl()\n"},
        {"new nowhere a Frame 0 0 1 1\n", "error: line 1: no control \"nowhere\"\n"},
        {"new - a Frame 0 0 nan 1\n", "error: line 1: bad number \"nan\"\n"},
        {"new - a Frame 0 0 1e999 1\n", "error: line 1: bad number \"1e999\"\n"},
        {"new - a Frame 0 0 1 1\nfloat a sideways 0\n", "error: line 2: bad anchor \"sideways\"\n"},
        {"mouse - 2\n", "error: line 1: bad number \"2\"\n"},
        {"typename 99999999999\n", "error: line 1: bad number \"99999999999\"\n"},
        {"const shade $a 1\n", "error: line 1: unknown constant kind \"shade\"\n"},
        {"const colour $a -1\n", "error: line 1: bad number \"-1\"\n"},
        {"jump\n", "error: line 1: unknown command \"jump\"\n"},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = Tree(c.script);
        EXPECT_EQ(run.status, 1) << c.script;
        EXPECT_EQ(run.err, c.err) << c.script;
    }
    EXPECT_EQ(Run({"tree"}).status, 2);
    EXPECT_EQ(Run({"grow", "tree.txt"}).status, 2);
    const TestSupport::ProgramRun missing = Run({"tree", "absent.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "error: cannot read absent.txt\n");
}

}  // namespace
