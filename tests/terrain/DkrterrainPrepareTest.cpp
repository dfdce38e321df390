/*
 * Runs the dkrterrain program's prepare verb on a terrain graph from a pack and compares the
 * printed graph as one exact text. The same sample graph and seed are printed after two stages, so
 * the two expected texts can be read side by side to see what the later stage changes. The
 * remaining cases separate a refused command line, which ends with status 2 and the usage text,
 * from a graph that cannot be read, which ends with status 1 and a message naming the file. The
 * sample runs need Content.dskp in the build directory.
 */
#include <gtest/gtest.h>

#include "file/PackFile.h"
#include "support/TestSupport.h"
#include "terrain/TerrainFixture.h"

namespace {

// The folder becomes the working directory of the run, which is why the tests can pass the pack as
// plain Content.dskp: the build directory holds the sample pack, a temporary directory the broken
// one.
TestSupport::ProgramRun Prepare(const std::vector<std::string>& args, const std::filesystem::path& folder)
{
    std::vector<std::string> all{"prepare"};
    all.insert(all.end(), args.begin(), args.end());
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain", all, folder);
}

// A path inside the pack, not on disk. The edge types in the expected output lie in the same pack
// folder.
const std::string SampleGraph = "Metadata/Terrain/SampleOutdoor/SampleOutdoor.tgr";

}  // namespace

TEST(DkrterrainPrepare, PrintsTheSampleGraphPreparedFromTheSeed)
{
    // Naming the stage matters, because without it the tool goes on to regions and prints moved
    // nodes. The scaled positions are cut, not rounded: 72 tenths give 72 * 2.3 = 165.6 and print
    // as 165, and 75 give 172.5 and print as 172. The resolution is 15 tiles * 23 = 345.
    const TestSupport::ProgramRun run =
        Prepare({"--pack", "Content.dskp", "--topology", SampleGraph, "--seed", "1", "--stage", "prepared"},
                TestSupport::BuildDir());
    // Streaming the tool's error text into the check shows why a run failed, since the status
    // alone does not tell.
    EXPECT_EQ(run.status, 0) << run.err;
    // Every node and edge exists; positions in tenths of a tile become world units
    // (23 a tile): the junction at (72, 75) is at (165, 172).
    EXPECT_EQ(run.out, "size 15 15 resolution 345 345\n"
                   "node 0 0 207 0 - - - 8 \"\"\n"
                   "node 1 64 207 0 1 2 - 8 \"\"\n"
                   "node 2 64 342 2 - - - 8 \"\"\n"
                   "node 3 165 0 3 - - - 8 \"\"\n"
                   "node 4 299 184 7 8 - - 8 \"\"\n"
                   "node 5 299 342 8 - - - 8 \"\"\n"
                   "node 6 165 172 4 5 6 - 8 \"\"\n"
                   "node 7 165 69 3 4 9 10 8 \"\"\n"
                   "node 8 218 149 6 7 11 12 8 \"\"\n"
                   "node 9 110 207 1 5 14 15 8 \"\"\n"
                   "node 10 110 69 9 15 - - 8 \"\"\n"
                   "node 11 218 69 10 11 - - 8 \"\"\n"
                   "node 12 218 299 12 13 - - 8 \"\"\n"
                   "node 13 110 299 13 14 - - 8 \"\"\n"
                   "edge 0 0 1 0 \"Metadata/Terrain/SampleOutdoor/road.et\"\n"
                   "edge 1 1 9 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 2 1 2 1 64 276 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 3 3 7 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 4 7 6 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 5 9 6 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 6 6 8 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 7 8 4 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 8 4 5 0 \"Metadata/Terrain/SampleOutdoor/cliff.et\"\n"
                   "edge 9 10 7 0 \"Metadata/Terrain/SampleOutdoor/fence.et\"\n"
                   "edge 10 7 11 0 \"Metadata/Terrain/SampleOutdoor/fence.et\"\n"
                   "edge 11 11 8 0 \"Metadata/Terrain/SampleOutdoor/fence.et\"\n"
                   "edge 12 8 12 0 \"Metadata/Terrain/SampleOutdoor/fence.et\"\n"
                   "edge 13 12 13 0 \"Metadata/Terrain/SampleOutdoor/fence.et\"\n"
                   "edge 14 13 9 0 \"Metadata/Terrain/SampleOutdoor/fence.et\"\n"
                   "edge 15 9 10 0 \"Metadata/Terrain/SampleOutdoor/fence.et\"\n"
                   "random 3040629214\n");
}

TEST(DkrterrainPrepare, TheRegionsStageIsTheDefaultAndMovesNodesAndPointsInsideTheirRegions)
{
    // Neither a stage nor anything else differs from the run above except that --stage is left
    // out, so this text also pins the default.
    const TestSupport::ProgramRun run =
        Prepare({"--pack", "Content.dskp", "--topology", SampleGraph, "--seed", "1"}, TestSupport::BuildDir());
    EXPECT_EQ(run.status, 0) << run.err;
    // Compared with the prepared stage, nodes 0, 2, 3 and 4 have moved, and those on the border
    // slide along it: node 0 goes from (0, 207) to (0, 225), node 2 from (64, 342) to (37, 342).
    // An edge line gives its two nodes, a point count and the points: edge 2 keeps its one point,
    // now (56, 281), while edges 12 and 15 go from no points to two. The closing random value
    // differs as well, so it belongs to the stage as much as to the seed.
    EXPECT_EQ(run.out, "size 15 15 resolution 345 345\n"
                   "node 0 0 225 0 - - - 8 \"\"\n"
                   "node 1 64 207 0 1 2 - 8 \"\"\n"
                   "node 2 37 342 2 - - - 8 \"\"\n"
                   "node 3 205 0 3 - - - 8 \"\"\n"
                   "node 4 299 204 7 8 - - 8 \"\"\n"
                   "node 5 299 342 8 - - - 8 \"\"\n"
                   "node 6 165 172 4 5 6 - 8 \"\"\n"
                   "node 7 165 69 3 4 9 10 8 \"\"\n"
                   "node 8 218 149 6 7 11 12 8 \"\"\n"
                   "node 9 110 207 1 5 14 15 8 \"\"\n"
                   "node 10 110 69 9 15 - - 8 \"\"\n"
                   "node 11 218 69 10 11 - - 8 \"\"\n"
                   "node 12 218 299 12 13 - - 8 \"\"\n"
                   "node 13 110 299 13 14 - - 8 \"\"\n"
                   "edge 0 0 1 0 \"Metadata/Terrain/SampleOutdoor/road.et\"\n"
                   "edge 1 1 9 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 2 1 2 1 56 281 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 3 3 7 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 4 7 6 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 5 9 6 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 6 6 8 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 7 8 4 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 8 4 5 0 \"Metadata/Terrain/SampleOutdoor/cliff.et\"\n"
                   "edge 9 10 7 0 \"Metadata/Terrain/SampleOutdoor/fence.et\"\n"
                   "edge 10 7 11 0 \"Metadata/Terrain/SampleOutdoor/fence.et\"\n"
                   "edge 11 11 8 0 \"Metadata/Terrain/SampleOutdoor/fence.et\"\n"
                   "edge 12 8 12 2 194 167 176 241 \"Metadata/Terrain/SampleOutdoor/fence.et\"\n"
                   "edge 13 12 13 0 \"Metadata/Terrain/SampleOutdoor/fence.et\"\n"
                   "edge 14 13 9 0 \"Metadata/Terrain/SampleOutdoor/fence.et\"\n"
                   "edge 15 9 10 2 107 143 107 136 \"Metadata/Terrain/SampleOutdoor/fence.et\"\n"
                   "random 1447624116\n");
}

TEST(DkrterrainPrepare, BadUsageAndUnreadableGraphs)
{
    const std::vector<std::string> sample{"--pack", "Content.dskp", "--topology", SampleGraph};
    // Appends to a copy of the valid pack and topology arguments, so a refusal can come from
    // nothing but the added part.
    const auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = sample;
        args.insert(args.end(), extra.begin(), extra.end());
        return Prepare(args, TestSupport::BuildDir());
    };
    // In order: no seed at all, a seed that is not a number, an unknown stage, the seed given
    // twice, and a seed option without its value. The first case shows that the seed is required
    // and has no default.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"--seed", "x"}, {"--seed", "1", "--stage", "tiles"}, {"--seed", "1", "--seed", "2"}, {"--seed"}}) {
        const TestSupport::ProgramRun run = with(args);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.err.find("usage: dkrterrain"), std::string::npos);
    }
    TestSupport::TempDir dir;
    {
        // The inner block ends the life of the pack handle before the tool, a separate process,
        // opens the same file.
        const auto pack = File::PackFile::Open((dir.Path() / "Content.dskp").wstring(), true);
        // The misspelt first word is the whole point of this file: the reader stops at the missing
        // version, before it looks for a size or nodes.
        pack->WriteFile(L"Metadata/bad.tgr", TerrainTest::TextFile(L"versio 16"));
    }
    const TestSupport::ProgramRun bad = Prepare(
        {"--pack", "Content.dskp", "--topology", "Metadata/bad.tgr", "--seed", "1", "--stage", "prepared"}, dir.Path());
    // The command line is valid here, so the status is 1 and the usage text is not printed.
    // Standard output stays empty, so a caller does not receive half a graph.
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "\"Metadata/bad.tgr\": Unversioned file\n");
    EXPECT_TRUE(bad.out.empty());
}
