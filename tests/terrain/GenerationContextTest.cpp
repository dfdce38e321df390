// The generation context's defaults and its reset between attempts, the size scale and
// the doodad hash.
#include "terrain/GenerationContext.h"

#include <gtest/gtest.h>

#include "terrain/DoodadPlacement.h"

using namespace Terrain;

TEST(GenerationContext, StartsAtItsDefaultsAndResetsWhatAnAttemptLeft)
{
    TileMap map(2, 2);
    map.BuildPassabilityGrids();
    ASSERT_NE(map.GetGridLayerValue(10, 10, 0), 0);
    GenerationParameters parameters;
    parameters.seed = 77;
    parameters.attemptSeed = 5;
    GenerationContext context(map, parameters);
    EXPECT_EQ(context.sizePercent, 100u);
    EXPECT_EQ(context.doodadHash, 0u);
    EXPECT_EQ(&context.tileMap, &map);

    context.doodadHash = 123;
    context.subGraphs.push_back({3, 4, L"Metadata/g.dgr", MasterFileHandle()});
    parameters.subGraphPlacements.push_back({1, 1, 1});
    parameters.roomLists.push_back(std::make_shared<RoomList>());
    context.ResetAttempt();
    EXPECT_EQ(context.doodadHash, 0u);
    EXPECT_TRUE(context.subGraphs.empty());
    EXPECT_TRUE(parameters.subGraphPlacements.empty());
    EXPECT_TRUE(parameters.roomLists.empty());
    EXPECT_EQ(map.GetGridLayerValue(10, 10, 0), 0);
    // The map keeps its size and the parameters their seeds.
    EXPECT_EQ(map.Width(), 2);
    EXPECT_EQ(parameters.seed, 77u);
    EXPECT_EQ(parameters.attemptSeed, 5u);
}

TEST(GenerationContext, SizeScaleAndDoodadHash)
{
    const std::pair<uint32_t, uint32_t> scales[] = {{0, 100}, {44, 120}, {21, 110}, {300, 200}, {0xffffffff, 65535}};
    for (const auto& [increase, percent] : scales) EXPECT_EQ(SizePercentForIncrease(increase), percent) << increase;

    EXPECT_EQ(FoldNameHash(L"ab"), 160u);
    EXPECT_EQ(AddToDoodadHash(0, L"ab", 100, 200), 6553960u);
    // Negative and far positions wrap in 32 bits.
    EXPECT_EQ(AddToDoodadHash(10, L"", -1, 0), 10u - 65536u);
    EXPECT_EQ(AddToDoodadHash(0, L"", 65536, 3), 3u);
}
