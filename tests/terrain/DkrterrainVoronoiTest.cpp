/*
 * Runs the built dkrterrain tool as a separate process on small site files and checks its exit
 * status and its exact output. RunVoronoi writes the sites into a temporary directory, and both
 * tests call it repeatedly on one directory, each call replacing sites.txt.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

TestSupport::ProgramRun RunVoronoi(const TestSupport::TempDir& dir, const std::string& sites,
                                   std::vector<std::string> args = {"sites.txt"})
{
    const std::vector<uint8_t> bytes(sites.begin(), sites.end());
    TestSupport::WriteFileBytes(dir / "sites.txt", bytes);
    // The subcommand goes in front of the caller's arguments, giving "voronoi sites.txt" by
    // default.
    args.insert(args.begin(), "voronoi");
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain", args, dir.Path());
}

}  // namespace

TEST(DkrterrainVoronoi, PrintsEdgesThenVertexPoints)
{
    TestSupport::TempDir dir;
    // The blank line is skipped. The border lies halfway, at x = (0.25 + 0.75) / 2 = 0.5, and is
    // expected twice.
    const auto two = RunVoronoi(dir, "0.25 0.5\n\n0.75 0.5\n");
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(two.out,
              "edge 0 1 0.500000 0.000000 0.500000 1.000000\n"
              "edge 0 1 0.500000 0.000000 0.500000 1.000000\n"
              "vertex 0.500000 0.000000\nvertex 0.500000 1.000000\n"
              "vertex 0.500000 0.000000\nvertex 0.500000 1.000000\n");
    const auto one = RunVoronoi(dir, "0.5 0.5\n");
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, "");
}

TEST(DkrterrainVoronoi, BadInputFailsAndBadUsageShowsTheUsage)
{
    TestSupport::TempDir dir;
    const auto bad = RunVoronoi(dir, "0.5 0.5\n0.5 x\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "line 2: expected X Y\n");
    EXPECT_EQ(RunVoronoi(dir, "1 2 3\n").status, 1);
    EXPECT_EQ(RunVoronoi(dir, "", {"missing.txt"}).status, 1);
    // Wrong usage exits with 2, bad input with 1.
    const auto usage = RunVoronoi(dir, "", {"a", "b"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("dkrterrain voronoi [FILE]"), std::string::npos);
}
