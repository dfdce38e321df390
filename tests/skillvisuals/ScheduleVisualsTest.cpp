// The storms' falls and landings, and the boss's explosion, laser and travel.
#include "SpellVisualFixture.h"
#include "objects/Actor.h"
#include "objects/AnimationMetadata.h"
#include "skillvisuals/ScheduleVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "terrain/TestMap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using SkillVisualTests::ShownEffect;
using Utility::Point;

// Steps the storms' schedules by hand and calls the boss's explosion, laser and travel directly,
// then compares the effect objects that were added. A storm is cast, its child is taken from the
// caster's background actions and given a short known schedule, and Update moves it on: a strike
// falls at its time, lands after a fixed delay, and the child leaves one update after the last
// landing. NewEffects(before) lists what appeared since a snapshot, so each snapshot comes before
// the call under test. The laser tests run on a map of their own.
class ScheduleVisuals : public SkillVisualTests::SpellVisualFixture {
protected:
    // The child the cast put on the caster's list, its schedule replaced.
    template <class Client> Client& CastStorm(Client& storm, std::vector<Actions::StormStrike> schedule)
    {
        storm.statsOverride = &stats_;
        storm.OnCast(Game::AnimationEvent{});
        EXPECT_EQ(Caster().BackgroundActionCount(), 1u);
        // The newest child is the last in the list. The reference is good only while the child
        // stays there.
        auto& child = dynamic_cast<Client&>(*Caster().BackgroundActions().back());
        // Replaced before the first Update, so none of the strikes the cast chose has fallen yet.
        child.schedule = std::move(schedule);
        return child;
    }
};

TEST(RockRow, DependsOnlyOnTheSeedAndPicksEachRockAlike)
{
    std::array<int, 4> counts{};
    for (uint32_t seed = 0; seed < 4000; ++seed) {
        const uint32_t row = Skills::RockRow(seed);
        ASSERT_GE(row, 100u);
        ASSERT_LE(row, 103u);
        EXPECT_EQ(Skills::RockRow(seed), row);
        ++counts[row - 100];
    }
    // 4000 seeds over four rows make 1000 each on average; the limits allow 150 either way.
    for (const int count : counts) {
        EXPECT_GT(count, 850);
        EXPECT_LT(count, 1150);
    }
}

TEST_F(ScheduleVisuals, RocksFallAtTheirTimesLandLaterAndTheCopyGoesOnTheNextUpdate)
{
    Skills::ClientIncaBossRocks rocks(Caster(), nullptr);
    rocks.sequenceId = 7;
    auto& child = CastStorm(rocks, {{0.0f, {10, 10}}, {0.5f, {20, 10}}, {1.0f, {30, 10}}});
    std::vector<float> shownAt, landedAt;
    const auto before = Effects();
    size_t shown = 0;
    float time = 0.0f;
    uint32_t updates = 0;
    std::vector<uint32_t> rows;
    // 10 ms steps until the copy has left the caster's list.
    while (Caster().BackgroundActionCount() == 1 && ++updates < 1000) {
        // Read before Update because Update moves strikeIndex on, and the loop below needs the old
        // value to see how many strikes landed in this step.
        const uint8_t strikes = child.strikeIndex;
        const bool ended = child.ended;
        // All three rocks fall by 1.0 s, before the first landing at 1.29 s, so strikeIndex is
        // still 0 for each and the seed is the child's sequenceId alone.
        const uint32_t seed = uint32_t{child.strikeIndex} + child.sequenceId;
        // The first step has no length, so that the rock due at 0.0 is seen at time 0.
        child.Update(updates == 1 ? 0.0f : 0.01f);
        // A child that had already ended leaves the list in this update, so it must not be read
        // again.
        if (ended) break;
        time = child.elapsed;
        const auto now = NewEffects(before);
        for (; shown < now.size(); ++shown) {
            shownAt.push_back(time);
            EXPECT_EQ(now[shown].row, Skills::RockRow(seed));
            EXPECT_EQ(now[shown].scale, 1.0f);
        }
        for (uint8_t i = strikes; i != child.strikeIndex; ++i) landedAt.push_back(time);
    }
    EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
    ASSERT_EQ(shownAt.size(), 3u);
    ASSERT_EQ(landedAt.size(), 3u);
    const float expectedShown[] = {0.0f, 0.5f, 1.0f};
    // Each landing comes 1.29 s after its fall: 0.5 + 1.29 = 1.79.
    const float expectedLanded[] = {1.29f, 1.79f, 2.29f};
    for (size_t i = 0; i < 3; ++i) {
        // An event is noticed at the end of its step, up to 0.01 s late; the limit adds a little
        // for rounding.
        EXPECT_NEAR(shownAt[i], expectedShown[i], 0.011f);
        EXPECT_NEAR(landedAt[i], expectedLanded[i], 0.011f);
    }
    const auto all = NewEffects(before);
    EXPECT_EQ(all[0].at, (Point{10, 10}));
    EXPECT_EQ(all[2].at, (Point{30, 10}));
}

TEST_F(ScheduleVisuals, TheFireStormsFallsAndLandingsFollowItsLook)
{
    struct Case {
        int32_t look;
        std::vector<uint32_t> rows;  // in the order shown
    };
    for (const Case& c : {Case{0, {58, 58}}, Case{1, {134, 134}}, Case{2, {137, 137}}}) {
        SCOPED_TRACE(c.look);
        stats_.Set(Skills::LookVariantStat, c.look);
        Skills::ClientFireStorm storm(Caster(), nullptr);
        auto& child = CastStorm(storm, {{0.0f, {10, 10}}, {0.1f, {20, 10}}});
        const auto before = Effects();
        child.Update(0.2f);
        const auto falls = NewEffects(before);
        // By 0.2 s both bolts fell; none has landed (0.27 s after its time).
        EXPECT_EQ(child.strikeIndex, 0);
        // At 0.4 s both landings are due, the later one at 0.1 + 0.27 = 0.37 s.
        child.Update(0.2f);
        EXPECT_EQ(child.strikeIndex, 2);
        const auto all = NewEffects(before);
        std::vector<uint32_t> rows;
        for (const ShownEffect& effect : all) rows.push_back(effect.row);
        EXPECT_EQ(rows, c.rows);
        // Looks 0 and 1 show their effect at the fall and add none on landing. Look 2 shows
        // nothing until it lands, so its two effects appear only in the second update.
        EXPECT_EQ(falls.size(), c.look == 2 ? 0u : 2u);
        // The landings end the storm, but the child stays listed until one more update, even one
        // of no length.
        child.Update(0.0f);
        EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
    }
}

TEST_F(ScheduleVisuals, TheExplosionIsScaledByItsSize)
{
    Skills::ClientIncaBossExplosion explosion(Caster(), nullptr);
    EXPECT_EQ(explosion.GetMinimumDistance(), 10u);
    const auto before = Effects();
    explosion.ShowExplosion({12, 34}, 15);
    const auto shown = NewEffects(before);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].row, 26u);
    EXPECT_EQ(shown[0].animation, "animate");
    // The size counts in tenths: 15 gives 1.5.
    EXPECT_FLOAT_EQ(shown[0].scale, 1.5f);
    EXPECT_EQ(shown[0].at, (Point{12, 34}));
}

TEST(LaserReach, LiesTwoHundredAndFortyUnitsTowardsTheAim)
{
    struct Case {
        Point caster, aim, end;
    };
    // The 240 units are shared between the axes by |dx| + |dy|, not by straight distance: for (3,
    // 4) that is 240 x 3 / 7 = 102.9 and 240 x 4 / 7 = 137.1, rounded to 103 and 137. An aim at
    // the caster's own place has no direction and returns that place.
    for (const Case& c : {Case{{0, 0}, {3, 4}, {103, 137}}, Case{{0, 0}, {10, 0}, {240, 0}},
                          Case{{100, 100}, {97, 96}, {-3, -37}}, Case{{5, 5}, {5, 5}, {5, 5}}})
        EXPECT_EQ(Skills::LaserReach(c.caster, c.aim), c.end) << c.aim.x << ',' << c.aim.y;
}

class LaserVisuals : public ScheduleVisuals {
protected:
    LaserVisuals() : open_(Terrain::TestMapBuilder(20, 20).Wall({200, 0, 201, 460}).Build())
    {
        world_.SetTileMap(open_.get());
    }
    ~LaserVisuals() override
    {
        // Objects go while their map is still set, and the world gets the base fixture's map back
        // before open_ is destroyed, which happens after this body. Otherwise the world would keep
        // a pointer to a freed map.
        world_.GetObjectManager().Clear();
        world_.SetTileMap(&map_);
    }
    std::unique_ptr<Terrain::TileMap> open_;
};

TEST_F(LaserVisuals, TheBeamRunsFromTheFiringPointToWhereTheLaserEnds)
{
    Skills::ClientIncaBossLaser laser(Caster(), nullptr);
    struct Case {
        Point aim, end;
    };
    // From (40, 40): towards (43, 44) the reach is (143, 177); along x a wall at 200
    // stops the walk short of (280, 40).
    for (const Case& c : {Case{{43, 44}, {143, 177}}, Case{{50, 40}, {195, 40}}}) {
        laser.targetPoint = c.aim;
        EXPECT_EQ(laser.BeamEnd(), c.end);
        Game::AnimationEvent contact;
        // The first value moves the firing point forward and the third becomes the beam's Z, as
        // checked below.
        contact.values[0] = 10.0f;
        contact.values[2] = -20.0f;
        const auto before = Effects();
        laser.OnCast(contact);
        const auto shown = NewEffects(before);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].row, 75u);
        // Facing 0: the firing point lies 10 drawn units along +x of the caster.
        const Utility::PointF caster = Game::CentredDrawnPosition({40, 40});
        EXPECT_FLOAT_EQ(shown[0].drawn.x, caster.x + 10.0f);
        EXPECT_FLOAT_EQ(shown[0].drawn.y, caster.y);
        // Both aims expect the same quarter turn, so this value does not follow the aim.
        EXPECT_NEAR(shown[0].facing, Game::TwoPi * 0.25f, 1e-5f);
        const Utility::PointF end = Game::CentredDrawnPosition(c.end);
        // The beam is stretched along one axis only, by the drawn length from the firing point to
        // the end; factorX stays at 1.
        EXPECT_FLOAT_EQ(shown[0].factorY, std::hypot(end.x - caster.x - 10.0f, end.y - caster.y) * 0.0022988506f);
        EXPECT_EQ(shown[0].factorX, 1.0f);
        const Game::Positioned& place = Game::PlaceOf(*Effects().back());
        EXPECT_EQ(place.Z(), -20.0f);
        EXPECT_EQ(place.Height(), 2);
    }
    // Aimed at the caster itself: no beam.
    laser.targetPoint = {40, 40};
    const auto before = Effects();
    // With the aim on the caster the reach has no length, so the cast must add no effect.
    laser.OnCast(Game::AnimationEvent{});
    EXPECT_TRUE(NewEffects(before).empty());
}

TEST_F(ScheduleVisuals, ATravelCutShortBringsTheBossBack)
{
    stats_.Set(Actions::StanceBoundConstants::TravelTimeStat, 2000);
    const Game::Render& render = *Game::GetRenderComponent(*caster_);
    const auto before = Effects();
    {
        Skills::ClientIncaBossTravel travel(Caster(), nullptr);
        travel.statsOverride = &stats_;
        // The boss is hidden by setting both Render scales to 0, not by removing the object, so
        // something has to set them back.
        travel.OnCast(Game::AnimationEvent{});
        EXPECT_EQ(render.scaleX, 0.0f);
        EXPECT_EQ(render.scaleY, 0.0f);
        travel.Update(0.5f);
        // Still hidden, so the travel is unfinished when the block ends. Its destructor is then
        // the only thing left that can restore the scale.
        EXPECT_EQ(render.scaleX, 0.0f);
    }
    EXPECT_EQ(render.scaleX, 1.0f);
    EXPECT_EQ(render.scaleY, 1.0f);
    const auto shown = NewEffects(before);
    // Counts the whole travel: one effect in all, and being cut short adds no second one.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].row, 104u);
}

}  // namespace
