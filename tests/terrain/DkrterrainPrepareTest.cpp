#include <gtest/gtest.h>

#include "file/PackFile.h"
#include "support/TestSupport.h"
#include "terrain/TerrainFixture.h"

namespace {

TestSupport::ProgramRun Prepare(const std::vector<std::string>& args, const std::filesystem::path& folder)
{
    std::vector<std::string> all{"prepare"};
    all.insert(all.end(), args.begin(), args.end());
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain", all, folder);
}

const std::string SampleGraph = "Metadata/Terrain/SampleOutdoor/SampleOutdoor.tgr";

}  // namespace

TEST(DkrterrainPrepare, PrintsTheSampleGraphPreparedFromTheSeed)
{
    const TestSupport::ProgramRun run =
        Prepare({"--pack", "Content.dskp", "--topology", SampleGraph, "--seed", "1", "--stage", "prepared"},
                TestSupport::BuildDir());
    EXPECT_EQ(run.status, 0) << run.err;
    // Every node and edge exists; positions in tenths of a tile become world units
    // (23 a tile): the junction at (60, 35) is at (138, 80).
    EXPECT_EQ(run.out, "size 12 12 resolution 276 276\n"
                       "node 0 0 172 0 - - - 8 \"\"\n"
                       "node 1 69 172 0 1 2 - 8 \"\"\n"
                       "node 2 138 80 1 3 4 - 8 \"\"\n"
                       "node 3 138 0 3 - - - 8 \"\"\n"
                       "node 4 218 80 4 5 - - 8 \"\"\n"
                       "node 5 218 276 5 - - - 8 \"\"\n"
                       "node 6 69 276 2 - - - 8 \"\"\n"
                       "node 7 34 34 6 8 - - 8 \"\"\n"
                       "node 8 92 34 6 7 - - 8 \"\"\n"
                       "node 9 57 80 7 8 - - 8 \"\"\n"
                       "edge 0 0 1 0 \"Metadata/Terrain/SampleOutdoor/road.et\"\n"
                       "edge 1 1 2 1 103 126 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "edge 2 1 6 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "edge 3 2 3 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "edge 4 2 4 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "edge 5 4 5 1 218 184 \"Metadata/Terrain/SampleOutdoor/cliff.et\"\n"
                       "edge 6 7 8 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "edge 7 8 9 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "edge 8 9 7 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "random 3008955749\n");
}

TEST(DkrterrainPrepare, TheRegionsStageIsTheDefaultAndMovesNodesAndPointsInsideTheirRegions)
{
    const TestSupport::ProgramRun run =
        Prepare({"--pack", "Content.dskp", "--topology", SampleGraph, "--seed", "1"}, TestSupport::BuildDir());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "size 12 12 resolution 276 276\n"
                       "node 0 0 159 0 - - - 8 \"\"\n"
                       "node 1 83 170 0 1 2 - 8 \"\"\n"
                       "node 2 139 107 1 3 4 - 8 \"\"\n"
                       "node 3 153 0 3 - - - 8 \"\"\n"
                       "node 4 257 43 4 5 - - 8 \"\"\n"
                       "node 5 186 268 5 - - - 8 \"\"\n"
                       "node 6 110 243 2 - - - 8 \"\"\n"
                       "node 7 50 47 6 8 - - 8 \"\"\n"
                       "node 8 84 29 6 7 - - 8 \"\"\n"
                       "node 9 31 74 7 8 - - 8 \"\"\n"
                       "edge 0 0 1 0 \"Metadata/Terrain/SampleOutdoor/road.et\"\n"
                       "edge 1 1 2 1 106 140 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "edge 2 1 6 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "edge 3 2 3 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "edge 4 2 4 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "edge 5 4 5 1 247 144 \"Metadata/Terrain/SampleOutdoor/cliff.et\"\n"
                       "edge 6 7 8 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "edge 7 8 9 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "edge 8 9 7 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "random 2916751166\n");
}

TEST(DkrterrainPrepare, BadUsageAndUnreadableGraphs)
{
    const std::vector<std::string> sample{"--pack", "Content.dskp", "--topology", SampleGraph};
    const auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = sample;
        args.insert(args.end(), extra.begin(), extra.end());
        return Prepare(args, TestSupport::BuildDir());
    };
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"--seed", "x"}, {"--seed", "1", "--stage", "tiles"}, {"--seed", "1", "--seed", "2"}, {"--seed"}}) {
        const TestSupport::ProgramRun run = with(args);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.err.find("usage: dkrterrain"), std::string::npos);
    }
    TestSupport::TempDir dir;
    {
        const auto pack = File::PackFile::Open((dir.Path() / "Content.dskp").wstring(), true);
        pack->WriteFile(L"Metadata/bad.tgr", TerrainTest::TextFile(L"versio 16"));
    }
    const TestSupport::ProgramRun bad = Prepare(
        {"--pack", "Content.dskp", "--topology", "Metadata/bad.tgr", "--seed", "1", "--stage", "prepared"}, dir.Path());
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "\"Metadata/bad.tgr\": Unversioned file\n");
    EXPECT_TRUE(bad.out.empty());
}
