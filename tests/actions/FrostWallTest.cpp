// The frost wall: how many blocks a side has, where they stand, whom they shove, how a
// narrow spot ends a side, and how a block stands, sinks and goes.
#include "ProjectileFixture.h"
#include "actions/ActionRegistration.h"
#include "actions/attacks/LeapSlam.h"
#include "actions/lasting/FrostWall.h"
#include "data/TableWriter.h"
#include "objects/Animated.h"
#include "objects/AnimatedObjectType.h"
#include "objects/Positioned.h"
#include "stats/StatSet.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ProjectileTests;
using Actions::FrostWall;

// Row 7 of the misc objects names an ice block of size 3 whose animations emerge in 0.2
// s, stand and sink in 0.3 s; loaded once per process.
void RegisterIceBlock(TestObjects::WorldFixture& fixture)
{
    // The manager first: the handles must go before it when the process ends.
    static Resource::ResourceManager& types = Actions::MiscObjectTypeManager();
    static std::vector<Resource::ResourceHandle> keep;
    if (!keep.empty()) return;
    fixture.Write("FrostWallTest/block.amd",
                  L"version 1 3\r\n\"ice_emerge\" once 200 0\r\n\"ice_wall\" loop 1000 0\r\n\"ice_gounder\" once 300 0\r\n");
    fixture.Write("FrostWallTest/block.ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = "
                                            L"\"FrostWallTest/block.amd\" }\r\n");
    fixture.Write("FrostWallTest/IceBlock.ot", L"version 2\r\nextends \"nothing\"\r\nPositioned { object_size = 4 "
                                               L"blocking = true }\r\nAnimated { animated_object = "
                                               L"\"FrostWallTest/block.ao\" }\r\n");
    Data::TableWriter rows(8);
    for (int i = 1; i <= 7; ++i) {
        const uint32_t row = rows.AddRow();
        rows.String(row, 0, L"row" + std::to_wstring(i));
        rows.String(row, 4, i == 7 ? L"FrostWallTest/IceBlock" : L"Metadata/Nothing");
    }
    keep.push_back(Data::GetTableFromBytes<Data::MiscObjects_Row>(Resource::GetDefaultResourceManager(), rows.Bytes()));
    // The block's animated object is loaded with its type, through the "ao" registry.
    const Game::AnimatedObjectTypeRegistration animatedTypes;
    keep.push_back(Game::GetGameObjectType(L"FrostWallTest/IceBlock", types, fixture.reg_));
}

Game::Positioned& Placed(Game::GameObject& object) { return static_cast<Game::Positioned&>(object.GetPositioned()); }

class FrostWalls : public SkilledWorld {
protected:
    FrostWalls()
    {
        RegisterIceBlock(*this);
        SetStat(Actions::FrostWallConstants::StandingTimeStat, 5000);
        SetStat(Actions::FrostWallConstants::BlockDelayStat, 100);
        SetStat(Actions::FrostWallConstants::LengthStat, 27);
    }
    ~FrostWalls() override { actor_->ResetActions(); }

    std::vector<FrostWall*> Segments() const { return Children<FrostWall>(); }
    // Casts at the point and runs the actor until no segment starts another block.
    FrostWall& CastAt(Point at, bool run = true)
    {
        wall_ = std::make_unique<FrostWall>(*actor_, skill_.get());
        wall_->sequenceId = 4;
        wall_->targetPoint = at;
        wall_->OnCast(Game::AnimationEvent{});
        for (int frame = 0; run && frame < 200; ++frame) {
            const auto segments = Segments();
            if (std::none_of(segments.begin(), segments.end(), [](FrostWall* s) { return s->SpawnPending(); })) break;
            actor_->Tick(0.05f);
        }
        return *wall_;
    }
    // (child index, block position) of each segment, in the order they were made.
    std::vector<std::pair<int, Point>> PlacedBlocks() const
    {
        std::vector<std::pair<int, Point>> blocks;
        for (FrostWall* segment : Segments())
            if (segment->wallObject != nullptr)
                blocks.emplace_back(segment->childIndex, Placed(*segment->wallObject).Position());
        return blocks;
    }

    std::unique_ptr<FrostWall> wall_;
};

TEST_F(FrostWalls, ASideHasTheLengthOverFourteenPlusOneBlocks)
{
    using Blocks = std::vector<std::pair<int, Point>>;
    // Cast along +x: the blocks stand across it, 7 apart, the first two 3 to each side.
    CastAt({200, 100});
    EXPECT_EQ(PlacedBlocks(), (Blocks{{1, {200, 103}}, {2, {200, 97}}, {3, {200, 110}}, {4, {200, 90}}}));
    EXPECT_EQ(wall_->childIndex, 0);
    // Every block finished its strike when it started its neighbour, the last ones too;
    // a neighbour is a copy of its block after that strike.
    for (FrostWall* segment : Segments()) EXPECT_EQ(segment->strikeIndex, (segment->childIndex + 1) / 2);

    actor_->ResetActions();
    SetStat(Actions::FrostWallConstants::LengthStat, 28);
    CastAt({100, 200});
    EXPECT_EQ(PlacedBlocks(), (Blocks{{1, {97, 200}},
                                {2, {103, 200}},
                                {3, {90, 200}},
                                {4, {110, 200}},
                                {5, {83, 200}},
                                {6, {117, 200}}}));
}

TEST_F(FrostWalls, AnEmergingBlockShovesOnlyHostileActorsSevenUnitsAlongTheCast)
{
    Game::GameObject& hostile = Place(L"", {200, 103});
    Game::GameObject& ally = Place(L"", {200, 97}, 1);
    CastAt({200, 100});
    ASSERT_TRUE(Placed(hostile).Walking());
    EXPECT_EQ(Placed(hostile).Walk().EndX(), 207);
    EXPECT_EQ(Placed(hostile).Walk().EndY(), 103);
    EXPECT_FALSE(Placed(ally).Walking());
}

TEST_F(FrostWalls, ANarrowSpotPullsTheBlockBackAndEndsItsSide)
{
    SetStat(Actions::FrostWallConstants::LengthStat, 28);
    // Side one's second block would stand at (200, 110), too narrow for a block of size
    // 3; walked back from (200, 103) it stops before (200, 108), too narrow for the wall.
    // That side ends there; the other side runs its three blocks.
    map_.SetGridLayerValue(200, 110, 0, 3);
    map_.SetGridLayerValue(200, 108, 0, 4);
    CastAt({200, 100});
    using Blocks = std::vector<std::pair<int, Point>>;
    EXPECT_EQ(PlacedBlocks(), (Blocks{{1, {200, 103}}, {2, {200, 97}}, {3, {200, 107}}, {4, {200, 90}}, {6, {200, 83}}}));
}

TEST_F(FrostWalls, AimedAtTheCasterTheWallStandsOneUnitAlongX)
{
    // No division by the zero distance: the start check looks only at the aimed point.
    map_.SetGridLayerValue(100, 100, 0, 2);
    FrostWall wall(*actor_, skill_.get());
    wall.targetPoint = {100, 100};
    EXPECT_FALSE(wall.DoCanStart());
    // Three units back towards the caster the ground is wide enough.
    wall.targetPoint = {103, 100};
    map_.SetGridLayerValue(103, 100, 0, 2);
    EXPECT_TRUE(wall.DoCanStart());

    map_.SetGridLayerValue(100, 100, 0, 15);
    CastAt({100, 100});
    EXPECT_EQ(wall_->targetPoint, (Point{101, 100}));
    const auto segments = Segments();
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments[0]->along, (Point{7, 0}));
}

TEST_F(FrostWalls, ABlockStandsSinksAndGoesWithItsSegment)
{
    SetStat(Actions::FrostWallConstants::StandingTimeStat, 500);
    SetStat(Actions::FrostWallConstants::BlockDelayStat, 800);
    CastAt({200, 100}, false);
    const auto segments = Segments();
    ASSERT_EQ(segments.size(), 2u);
    std::vector<uint32_t> ids;
    for (FrostWall* segment : segments) {
        ASSERT_NE(segment->wallObject, nullptr);
        ids.push_back(segment->wallObject->Id());
        world_.GetObjectManager().Wake(ids.back());
    }
    Game::GameObject& block = *segments[0]->wallObject;
    Game::AnimationController* controller = Game::GetShownAnimationController(block);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->CurrentIndex(), controller->FindAnimation("ice_emerge"));
    world_.Update(0.25f);
    EXPECT_EQ(controller->CurrentIndex(), controller->FindAnimation("ice_wall"));
    EXPECT_TRUE(Placed(block).Flags() & Game::Positioned::BlockingFlag);

    // The delay is longer than the standing time: the block sinks first, and neither
    // finishes its strike nor starts a neighbour.
    for (int frame = 0; frame < 10; ++frame) actor_->Tick(0.1f);
    EXPECT_EQ(controller->CurrentIndex(), controller->FindAnimation("ice_gounder"));
    EXPECT_FALSE(Placed(block).Flags() & Game::Positioned::BlockingFlag);
    ASSERT_EQ(Segments().size(), 2u);
    for (FrostWall* segment : Segments()) EXPECT_EQ(segment->strikeIndex, 0);

    world_.Update(0.35f);
    EXPECT_TRUE(Segments().empty());
    for (const uint32_t id : ids) EXPECT_EQ(world_.GetObjectManager().Find(id), nullptr);
}

TEST_F(FrostWalls, HasASharedFactory)
{
    const auto rows = Actions::ActionRegistrations();
    const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return std::string_view(r.name) == "FrostWall"; });
    ASSERT_NE(row, rows.end());
    EXPECT_NE(dynamic_cast<FrostWall*>(row->factory(*actor_, skill_.get()).get()), nullptr);
    EXPECT_EQ(Actions::FrostWallBlocksPerSide(-1), 0xffffffffu / 14u + 1u);
}

}  // namespace
