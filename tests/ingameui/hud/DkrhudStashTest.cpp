// `dkrhud stash`, run as a person runs it over the sample content: the bar's names, the
// moves a drag sends, the rename and colour an edit sends, and its refusals.
#include "WalkOutput.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct StashCase {
    const char* what;
    std::string script;
    int status;
    std::string out, err;
};

TEST(DkrhudStash, PrintsTheBarAndWhatEachDragAndEditSent)
{
    const std::string tabs = "default\tFF202020\n"
                             "tab\tCurrency\t1\t0\t0\t1\tFF590000\n"
                             "tab\tGuild\t0\t0\t1\t0\t00000000\n"
                             "tab\tSecret\t2\t1\t0\t1\t00000000\n"
                             "tab\tMaps\t3\t0\t0\t1\t00000000\n";
    const std::string bar = "tabs Guild (Remove-only)|Currency|Maps\n";
    const StashCase cases[] = {
        {"no steps: only the bar", tabs, 0, bar, ""},
        {"a drag from 2 to 0 swaps two tabs; an edit of a fixed tab; the default swatch",
         tabs + "move\t2\t0\napply\t2\tAnything\t5\napply\t0\tMaps\t0\n", 0,
         bar + "move 5a 00 03 00 00 | 5a 00 01 00 02\napply -\n"
               "apply 5b 00 03 00 04 4d 00 61 00 70 00 73 00 | 5c 00 03 00 00 00 00\n",
         ""},
        {"a picked colour and a name typed past 31 characters",
         tabs + "apply\t1\tOrbs\t13\napply\t1\tabcdefghijklmnopqrstuvwxyz0123456\tkeep\n", 0,
         bar + "apply 5b 00 00 00 04 4f 00 72 00 62 00 73 00 | 5c 00 00 ff 00 00 ff\n"
               "apply 5b 00 00 00 1f 61 00 62 00 63 00 64 00 65 00 66 00 67 00 68 00 69 00 6a 00 6b 00 6c 00 6d 00 6e "
               "00 6f 00 70 00 71 00 72 00 73 00 74 00 75 00 76 00 77 00 78 00 79 00 7a 00 30 00 31 00 32 00 33 00 34 "
               "00 | 5c 00 00 ff 00 00 ff\n",
         ""},
        {"a drag onto itself renumbers only the tab behind the hidden one", tabs + "move\t1\t1\n", 0,
         bar + "move 5a 00 03 00 02\n", ""},
        {"no tabs", "move\t0\t0\n", 1, "tabs \n", "error: line 1: no tab at 0\n"},
        {"a step past the tabs", tabs + "apply\t3\tX\tkeep\n", 1, bar, "error: line 6: no tab at 3\n"},
        {"a swatch past the palette", tabs + "apply\t0\tX\t27\n", 1, "", "error: line 6: apply\t0\tX\t27\n"},
        {"a tab after the steps", tabs + "move\t0\t1\ntab\tLate\t4\t0\t0\t0\t00000000\n", 1, "",
         "error: line 7: tab\tLate\t4\t0\t0\t0\t00000000\n"},
        {"a colour of seven digits", "tab\tA\t0\t0\t0\t0\tFF00000\n", 1, "",
         "error: line 1: tab\tA\t0\t0\t0\t0\tFF00000\n"},
        {"a flag of 2", "tab\tA\t0\t2\t0\t0\tFF000000\n", 1, "", "error: line 1: tab\tA\t0\t2\t0\t0\tFF000000\n"},
        {"an unknown verb", "swap\t0\t1\n", 1, "", "error: line 1: swap\t0\t1\n"},
    };
    TestSupport::TempDir dir;
    const auto content = TestSupport::SourceDir() / "content/files";
    const auto program = TestSupport::BuildDir() / "tools/dkrhud/dkrhud";
    for (const StashCase& c : cases) {
        const auto file = dir / "stash.txt";
        TestSupport::WriteFileBytes(file, std::vector<uint8_t>(c.script.begin(), c.script.end()));
        const TestSupport::ProgramRun run = TestSupport::RunProgram(program, {"stash", file.string()}, content);
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(run.err, c.err) << c.what;
    }
    EXPECT_EQ(TestSupport::RunProgram(program, {"stash"}, content).status, 2);
    EXPECT_EQ(TestSupport::RunProgram(program, {"stash", "a", "b"}, content).status, 2);
    const TestSupport::ProgramRun missing =
        TestSupport::RunProgram(program, {"stash", (dir / "none.txt").string()}, content);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "error: " + (dir / "none.txt").string() + "\n");
}

// The walk's stash steps in the real client: in the sample town the server opens the
// stash with two tabs, whose contents it has not sent; the client asks for the first
// tab's, a click on the second (in the client's 1024 x 768 window) asks for its, and
// dragging the second tab over the first sends both tabs' new places.
TEST(DkrhudStash, TheWalkOpensTheStashAsksForTheClickedTabAndMovesADraggedOne)
{
    TestSupport::TempDir dir;
    const std::filesystem::path script = dir.Path() / "stash-walk.txt";
    TestSupport::WriteFileText(script, "stash Ore,Maps\nshown StashPanel\nclick 257 169\nawait 85 2\nawait 85 2\n"
                                       "drag 257 169 212 169\nawait 90 2,2\nawait 90 2,2\n");
    const std::string pack = (TestSupport::BuildDir() / "Content.dskp").string();
    const TestSupport::ProgramRun run = TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkrhud/dkrhud",
                                                                {"walk", "--pack", pack, "--script", script.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> shown = WalkOutput::ShownLists(run.out);
    for (const std::string& list : shown) EXPECT_TRUE(WalkOutput::Shows(list, "StashPanel")) << list;
    EXPECT_EQ(shown.size(), 3u) << run.out;
    const size_t first = run.out.find("server request 85 0\n");
    ASSERT_NE(first, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("server request 85 1\n", first), std::string::npos) << run.out;
    // Maps (tab 1) to place 0, Ore (tab 0) to place 1.
    EXPECT_NE(run.out.find("server request 90 1 0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("server request 90 0 1\n"), std::string::npos) << run.out;
}

}  // namespace
