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
    // (23 a tile): the junction at (50, 35) is at (115, 80).
    EXPECT_EQ(run.out, "size 12 12 resolution 276 276\n"
                   "node 0 0 172 0 - - - 8 \"\"\n"
                   "node 1 69 172 0 1 2 - 8 \"\"\n"
                   "node 2 115 80 1 3 4 - 8 \"\"\n"
                   "node 3 115 0 3 - - - 8 \"\"\n"
                   "node 4 184 80 4 5 - - 8 \"\"\n"
                   "node 5 273 92 5 - - - 8 \"\"\n"
                   "node 6 69 273 2 - - - 8 \"\"\n"
                   "node 7 161 161 6 9 - - 8 \"\"\n"
                   "node 8 241 161 6 7 - - 8 \"\"\n"
                   "node 9 241 241 7 8 - - 8 \"\"\n"
                   "node 10 161 241 8 9 - - 8 \"\"\n"
                   "edge 0 0 1 0 \"Metadata/Terrain/SampleOutdoor/road.et\"\n"
                   "edge 1 1 2 1 92 126 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 2 1 6 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 3 2 3 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 4 2 4 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 5 4 5 0 \"Metadata/Terrain/SampleOutdoor/cliff.et\"\n"
                   "edge 6 7 8 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 7 8 9 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 8 9 10 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 9 10 7 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "random 3834121963\n");
}

TEST(DkrterrainPrepare, TheRegionsStageIsTheDefaultAndMovesNodesAndPointsInsideTheirRegions)
{
    const TestSupport::ProgramRun run =
        Prepare({"--pack", "Content.dskp", "--topology", SampleGraph, "--seed", "1"}, TestSupport::BuildDir());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "size 12 12 resolution 276 276\n"
                   "node 0 0 164 0 - - - 8 \"\"\n"
                   "node 1 60 206 0 1 2 - 8 \"\"\n"
                   "node 2 83 53 1 3 4 - 8 \"\"\n"
                   "node 3 107 0 3 - - - 8 \"\"\n"
                   "node 4 200 46 4 5 - - 8 \"\"\n"
                   "node 5 273 51 5 - - - 8 \"\"\n"
                   "node 6 98 273 2 - - - 8 \"\"\n"
                   "node 7 161 174 6 9 - - 8 \"\"\n"
                   "node 8 244 192 6 7 - - 8 \"\"\n"
                   "node 9 261 209 7 8 - - 8 \"\"\n"
                   "node 10 189 224 8 9 - - 8 \"\"\n"
                   "edge 0 0 1 0 \"Metadata/Terrain/SampleOutdoor/road.et\"\n"
                   "edge 1 1 2 1 47 122 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 2 1 6 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 3 2 3 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 4 2 4 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 5 4 5 0 \"Metadata/Terrain/SampleOutdoor/cliff.et\"\n"
                   "edge 6 7 8 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 7 8 9 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 8 9 10 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "edge 9 10 7 0 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                   "random 344858293\n");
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
