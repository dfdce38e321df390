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
    // The bend node at (800, 500) and the south end lost their rolls: the two river
    // pieces are one edge through the bend, the south path is gone; one camp is left.
    EXPECT_EQ(run.out, "size 30 30 resolution 690 690\n"
                       "node 0 0 345 0 - - - 8 \"\"\n"
                       "node 1 345 345 0 1 2 - 8 \"\"\n"
                       "node 2 345 13 1 - - - 8 \"\"\n"
                       "node 3 676 345 2 - - - 8 \"\"\n"
                       "node 4 517 552 - - - - 8 \"\"\n"
                       "edge 0 0 1 1 172 310 \"Metadata/Terrain/SampleOutdoor/road.et\"\n"
                       "edge 1 1 2 1 358 172 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "edge 2 1 3 2 552 345 621 414 \"Metadata/Terrain/SampleOutdoor/river.et\"\n"
                       "random 3823029677\n");
}

TEST(DkrterrainPrepare, TheRegionsStageIsTheDefaultAndMovesNodesAndPointsInsideTheirRegions)
{
    const TestSupport::ProgramRun run =
        Prepare({"--pack", "Content.dskp", "--topology", SampleGraph, "--seed", "1"}, TestSupport::BuildDir());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "size 30 30 resolution 690 690\n"
                       "node 0 9 360 0 - - - 8 \"\"\n"
                       "node 1 304 357 0 1 2 - 8 \"\"\n"
                       "node 2 272 27 1 - - - 8 \"\"\n"
                       "node 3 683 155 2 - - - 8 \"\"\n"
                       "node 4 636 609 - - - - 8 \"\"\n"
                       "edge 0 0 1 1 174 254 \"Metadata/Terrain/SampleOutdoor/road.et\"\n"
                       "edge 1 1 2 1 487 135 \"Metadata/Terrain/SampleOutdoor/path.et\"\n"
                       "edge 2 1 3 2 570 298 571 418 \"Metadata/Terrain/SampleOutdoor/river.et\"\n"
                       "random 1228891816\n");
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
