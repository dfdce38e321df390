// RainOfArrows: the volley's radius and delay, the objects it previews and those it
// hits when it comes down, its start check and a repeated shot's fresh target.
#include "StrikeFixture.h"
#include "actions/attacks/RainOfArrows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using namespace StrikeTests;

// A volley that remembers the objects it was told of.
class RecordingVolley : public Actions::RainOfArrows {
public:
    using RainOfArrows::RainOfArrows;
    // The volley is recorded without calling the base method, so whatever the base does with a
    // target plays no part in these tests.
    void OnVolleyTarget(Game::GameObject& target, bool late) override { told.emplace_back(target.Id(), late); }
    std::vector<std::pair<uint32_t, bool>> told;
};

class Volleys : public Strikes {
protected:
    Volleys() { stats_.Set(701, 1); }
    std::unique_ptr<RecordingVolley> Volley(Point aim)
    {
        auto volley = std::make_unique<RecordingVolley>(*actor_, nullptr);
        volley->statsOverride = &stats_;
        // The late-entrant test passes the same 8 to AddHit, so the two numbers must change
        // together.
        volley->sequenceId = 8;
        volley->targetPoint = aim;
        return volley;
    }
};

TEST_F(Volleys, TheRadiusGrowsWithTheAreaAndTheDelayShrinksWithTheSpeeds)
{
    // The increase scales a base of 18: 50 percent more gives 18 * 1.5 = 27.
    for (const auto& [increase, radius] : {std::pair{0, 18u}, std::pair{50, 27u}}) {
        stats_.Set(Actions::SkillStat::AreaOfEffect, increase);
        EXPECT_EQ(Volley({150, 100})->ImpactRadius(), radius);
    }
    // The two speeds are added before they divide the delay: 20 + 30 gives 0.8 / 1.5 = 0.533 s.
    // Multiplying them (1.2 * 1.3 = 1.56) would give 0.513 and fail.
    stats_.Set(Actions::SkillStat::AttackSpeedMain, 20);
    stats_.Set(305, 30);
    auto volley = Volley({150, 100});
    volley->PrepareVolley();
    EXPECT_NEAR(volley->volleyDelay, 0.8f / 1.5f, 1e-6f);
}

TEST_F(Volleys, ALateEntrantIsStillHitAndToldItCameLate)
{
    Game::GameObject& early = Place(L"", {150, 110});
    Game::GameObject& late = Place(L"", {200, 200});
    Place(L"", {150, 90}, 1);
    auto volley = Volley({150, 100});
    volley->PrepareVolley();
    EXPECT_EQ(volley->previewedTargets, std::vector<uint32_t>{early.Id()});
    // The move comes after PrepareVolley, from about 112 units off the aim to 10, so ApplyVolley
    // has to search the area again and can't rely on previewedTargets.
    ASSERT_TRUE(Placed(late).Teleport({160, 100}));
    for (const Game::GameObject* o : {&early, &late}) AddHit(*actor_, 8, 0, *o);
    volley->ApplyVolley();
    EXPECT_EQ(volley->told, (std::vector<std::pair<uint32_t, bool>>{{early.Id(), false}, {late.Id(), true}}));
    std::vector<uint32_t> applied = actor_->applied;
    std::sort(applied.begin(), applied.end());
    EXPECT_EQ(applied, (std::vector<uint32_t>{early.Id(), late.Id()}));
    // Two objects were hit, yet the volley counts as one strike.
    EXPECT_EQ(volley->strikeIndex, 1);
}

TEST_F(Volleys, TheGroundMattersOnlyWithoutATargetOrInPlace)
{
    Game::GameObject& enemy = Place(L"", {150, 100});
    // This cell lies on the row of the aim (150, 100). With a target and freedom to move the start
    // is allowed despite it; StandStill or a missing target makes it count. The aim (150, 130)
    // shows that a missing target alone is no bar.
    map_.SetGridLayerValue(125, 100, 1, 0);
    for (const bool inPlace : {false, true}) {
        auto volley = Volley({150, 100});
        volley->SetTargetObject(&enemy);
        volley->flags = inPlace ? Actions::ActionFlag::StandStill : 0;
        EXPECT_EQ(volley->CanStart(), !inPlace);
    }
    EXPECT_FALSE(Volley({150, 100})->CanStart());
    EXPECT_TRUE(Volley({150, 130})->CanStart());
}

TEST_F(Volleys, ARepeatedShotPrefersTheTargetShotFewerTimes)
{
    Game::GameObject& shot = Place(L"", {110, 100});
    Game::GameObject& fresh = Place(L"", {100, 112});
    auto volley = Volley({110, 100});
    volley->repeatCount = 2;
    volley->repeatsLeft = 1;
    volley->SetTargetObject(&shot);
    // Beginning with one repeat of two left notes the old target in struckTargets, then picks the
    // object with no shots yet.
    volley->DoBegin();
    EXPECT_EQ(volley->target, &fresh);
    EXPECT_EQ(volley->struckTargets, std::vector<Game::GameObject*>{&shot});
    ASSERT_EQ(actor_->kinds, std::vector<uint32_t>{40});
    EXPECT_NEAR(actor_->seconds[0], 0.8f, 1e-6f);
}

}  // namespace
