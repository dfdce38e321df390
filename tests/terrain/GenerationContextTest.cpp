// The generation context's defaults and its reset between attempts, the size scale and
// the doodad hash.
#include "terrain/GenerationContext.h"

#include <gtest/gtest.h>

#include "app/Hashes.h"
#include "app/Random.h"
#include "terrain/DoodadPlacement.h"
#include "terrain/Doodads.h"

using namespace Terrain;

TEST(GenerationContext, StartsAtItsDefaultsAndResetsWhatAnAttemptLeft)
{
    TileMap map(2, 2);
    map.BuildPassabilityGrids();
    // Read before the reset, so the zero found after it can only come from ResetAttempt and not
    // from grids that were empty all along.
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
    // These entries go into the caller's own parameters, not through the context, so finding them
    // gone later shows that the context refers to that object instead of a copy.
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
    // The second number is the side length in percent for an area grown by the first: 44 gives
    // sqrt(1.44) = 1.2, so 120, and 300 gives sqrt(4) = 2, so 200. The largest increase ends at
    // 65535 instead of wrapping to a small scale.
    const std::pair<uint32_t, uint32_t> scales[] = {{0, 100}, {44, 120}, {21, 110}, {300, 200}, {0xffffffff, 65535}};
    for (const auto& [increase, percent] : scales) EXPECT_EQ(SizePercentForIncrease(increase), percent) << increase;

    EXPECT_EQ(Utility::FoldHash(L"ab"), 160u);
    // x is weighted by 65536, then y and the folded name are added: 100 * 65536 + 200 + 160 =
    // 6553960.
    EXPECT_EQ(AddToDoodadHash(0, L"ab", 100, 200), 6553960u);
    // Negative and far positions wrap in 32 bits.
    EXPECT_EQ(AddToDoodadHash(10, L"", -1, 0), 10u - 65536u);
    // 65536 * 65536 is 2^32, which wraps to 0 and leaves just the y of 3.
    EXPECT_EQ(AddToDoodadHash(0, L"", 65536, 3), 3u);
}

TEST(GenerationContext, PlacingADoodadDrawsItsTurnAndMirrorAndHashesIt)
{
    struct Case {
        DoodadChoice choice;
        bool mirrorAllowed;
        uint32_t draws;
    };
    // A random turn costs one draw and an allowed mirror a second. With the fixed 0.25 turn
    // nothing is drawn, not even the mirror, and an empty filename draws nothing either.
    const Case cases[] = {
        {{L"ab", 0.0f, 1, 1}, true, 2},
        {{L"ab", 0.0f, 1, 1}, false, 1},
        {{L"ab", 0.25f, 0, 1}, true, 0},
        {{L"", 0.0f, 1, 1}, true, 0},
    };
    for (const Case& c : cases) {
        Utility::SetRandomState(99);
        uint32_t replay = 99;
        uint32_t turn = 0;
        uint32_t mirror = 0;
        {
            // The expected draws run on a separate state that also starts at 99, so the global
            // generator is untouched when PlaceDoodad runs and both must end at the same value.
            Utility::ScopedRandomState own(replay);
            if (c.draws >= 1) turn = Utility::RandomBelow(512);
            if (c.draws >= 2) mirror = Utility::RandomBelow(2);
        }
        std::vector<DoodadPlacement> spawned;
        uint32_t hash = 5;
        PlaceDoodad(c.choice, {100, 200}, true, c.mirrorAllowed, L"Metadata/Doodad",
                    [&](const DoodadPlacement& p, bool exact) {
                        EXPECT_TRUE(exact);
                        spawned.push_back(p);
                    },
                    hash);
        EXPECT_EQ(Utility::GetRandomState(), replay) << c.draws;
        if (c.choice.filename.empty()) {
            EXPECT_TRUE(spawned.empty());
            EXPECT_EQ(hash, 5u);
            continue;
        }
        ASSERT_EQ(spawned.size(), 1u);
        // A draw of 128 out of 512 is a fraction of 0.25, a quarter turn. The comparison below is
        // exact, so the order of the float operations matters.
        const float fraction = c.draws ? static_cast<float>(turn) / 512.0f : 0.25f;
        EXPECT_EQ(spawned[0].angle, fraction * 2.0f * 3.1415927f);
        EXPECT_EQ(spawned[0].flip, mirror);
        EXPECT_EQ(spawned[0].objectTypePath, L"Metadata/Doodad");
        // The hash is added to the 5 already there, so doodads placed one after another
        // accumulate.
        EXPECT_EQ(hash, 5u + 6553960u);
    }
}
