// ShieldCharge on a striker that can run: its pace, how far it runs, the bystanders it
// shoves out of its corridor and what stops it.
#include "StrikeFixture.h"
#include "actions/attacks/ShieldCharge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace StrikeTests;

// The owner gets a base speed of 46, without which it could not run. Tests either call single
// steps of the charge directly or play it through with Run.
class ShieldCharges : public Strikes {
protected:
    ShieldCharges() : Strikes(L"Pathfinding { base_speed = 46 }\r\n")
    {
        positioned_ = L"Positioned { blocking = true }";
        stats_.Set(Actions::SkillStat::Reach, 10);
    }
    // Stats are read through the fixture's stats_, and sequence 2 is the one under which a test
    // must add its hits.
    std::unique_ptr<Actions::ShieldCharge> Charge(Point aim)
    {
        auto charge = std::make_unique<Actions::ShieldCharge>(*actor_, nullptr);
        charge->statsOverride = &stats_;
        charge->sequenceId = 2;
        charge->targetPoint = aim;
        return charge;
    }
    // Runs the owner's walk and the charge for `seconds` in frames of 1/60 s.
    void Run(Actions::ShieldCharge& charge, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) {
            charge.Update(1.0f / 60.0f);
            Placed(*owner_).Tick(1.0f / 60.0f);
        }
    }
};

TEST_F(ShieldCharges, TheChargeAnimationKeepsPaceWithTheStrideOfTheAnimationFile)
{
    struct Case {
        const wchar_t* file;
        float seconds;
        float stride;
    };
    // The third row shows that another file in the Dex folder does not get the stride of Dex.act.
    const Case cases[] = {
        {L"Metadata/Characters/Str/Str.act", 0.53f, 819.7f},
        {L"Metadata/Characters/Dex/Dex.act", 0.53f, 525.8f},
        {L"Metadata/Characters/Dex/Other.act", 0.53f, 603.2f},
        {L"Metadata/Monsters/Thrask/Thrask.act", 0.75f, 600.0f},
    };
    for (const Case& c : cases) {
        const Actions::ChargeStride stride = Actions::ChargeStrideOf(c.file);
        EXPECT_EQ(stride.seconds, c.seconds);
        EXPECT_EQ(stride.stride, c.stride);
    }
    type_->actorFile = L"Metadata/Characters/Str/Str.act";
    stats_.Set(Actions::SkillStat::AttackSpeedMain, 25);
    auto charge = Charge({160, 100});
    // 46 x 250 / 23 is 500, and 819.7 / 500 x 0.53 s gives about 0.869 s. The time uses the plain
    // 46, while the charge speed includes the 25 percent and comes to 57.5.
    EXPECT_NEAR(charge->ComputeChargeAnimationTime(), 0.53f / (46.0f * (250.0f / 23.0f) / 819.7f), 1e-5f);
    EXPECT_NEAR(charge->chargeSpeed, 46.0f * 1.25f, 1e-4f);
}

TEST_F(ShieldCharges, AnOwnerWithoutSpeedEndsAtOnce)
{
    // This value brings the speed down to exactly 0, so Begin starts neither an animation nor a
    // walk.
    stats_.Set(355, 150);
    auto charge = Charge({160, 100});
    charge->Begin();
    EXPECT_EQ(charge->chargeSpeed, 0.0f);
    EXPECT_FALSE(charge->charging);
    EXPECT_TRUE(actor_->kinds.empty());
    EXPECT_FALSE(Placed(*owner_).Walking());
}

TEST_F(ShieldCharges, TheRunGoesTheExtraDistanceBeyondThePoint)
{
    // The extra 20 extends the line from the owner through the aim, moving the end from x = 140 to
    // 160. targetPoint itself is changed.
    stats_.Set(471, 20);
    auto charge = Charge({140, 100});
    charge->Begin();
    EXPECT_EQ(actor_->kinds, std::vector<uint32_t>{9});
    EXPECT_EQ(charge->targetPoint, (Point{160, 100}));
    ASSERT_TRUE(Placed(*owner_).Walking());
    EXPECT_EQ(Placed(*owner_).Walk().EndX(), 160);
    EXPECT_EQ(charge->GetMaximumDistance(), 120u);
    // A repeat may go only 10 units, against 120 for the first run.
    charge->repeatCount = 1;
    EXPECT_EQ(charge->GetMaximumDistance(), 10u);
}

TEST_F(ShieldCharges, ABystanderIsShovedOutOfTheCorridorOnItsOwnSide)
{
    Placed(*owner_).SetSize(3);
    Game::GameObject& north = Place(L"", {130, 97});
    Game::GameObject& south = Place(L"", {130, 103});
    for (Game::GameObject* o : {&north, &south}) Placed(*o).SetSize(3);
    auto charge = Charge({160, 100});
    // Begin is not called, so the start of the line has to be set by hand; PushAside measures the
    // distance from the line between it and the target point.
    charge->chargeStart = {100, 100};
    // 3 units from the line, reach 2 + 6 + 2: 7 units further out.
    charge->PushAside(Placed(south));
    charge->PushAside(Placed(north));
    // The shove is a walk, so its end is checked and not the current position. It goes straight
    // away from the line: y moves from 103 to 110 on one side and from 97 to 90 on the other,
    // while x stays at 130.
    EXPECT_EQ(Placed(south).Walk().EndY(), 110);
    EXPECT_EQ(Placed(north).Walk().EndY(), 90);
    EXPECT_EQ(Placed(south).Walk().EndX(), 130);
}

TEST_F(ShieldCharges, TheTargetStopsTheRunUnlessTheChargePassesThrough)
{
    for (const bool through : {false, true}) {
        SCOPED_TRACE(through);
        stats_.Set(638, through ? 1 : 0);
        // The first round leaves the owner at 129, so it is put back for the second.
        ASSERT_TRUE(Placed(*owner_).Teleport({100, 100}));
        Game::GameObject& enemy = Place(L"", {130, 100});
        AddHit(*actor_, 2, 0, enemy);
        actor_->applied.clear();
        auto charge = Charge({160, 100});
        charge->SetTargetObject(&enemy);
        charge->Begin();
        // 60 units at 46 a second take about 1.3 s, so two seconds cover the whole run and its
        // end.
        Run(*charge, 2.0f);
        // Stopped, the owner stands one unit short of the enemy at 130. Passing through, it
        // reaches the aim and the enemy's hit is applied on the way.
        EXPECT_EQ(Placed(*owner_).Position().x, through ? 160 : 129);
        EXPECT_EQ(actor_->applied, through ? std::vector<uint32_t>{enemy.Id()} : std::vector<uint32_t>{});
        EXPECT_EQ(actor_->kinds.back(), 10u);
        // The hit that a stopped run leaves waiting is cleared, and the enemy is moved out of the
        // corridor so that it cannot block the next round.
        actor_->ResolvePendingHit({2, 0, 0, enemy.Id()}, false);
        ASSERT_TRUE(Placed(enemy).Teleport({300, 300 + types_}));
    }
}

TEST_F(ShieldCharges, TheStartCheckLooksOnlyAtTheFirstStepsAndForbidsTheShieldKind)
{
    Placed(*owner_).SetSize(3);
    // This cell is closed completely but lies 30 units ahead, beyond the part of the way that the
    // check looks at.
    map_.SetGridLayerValue(130, 100, 0, 0);
    EXPECT_TRUE(Charge({160, 100})->CanStart());
    // Below the owner's size (2), not its clearance, blocks.
    map_.SetGridLayerValue(102, 100, 0, 2);
    EXPECT_TRUE(Charge({160, 100})->CanStart());
    map_.SetGridLayerValue(102, 100, 0, 1);
    EXPECT_FALSE(Charge({160, 100})->CanStart());
    // The way is opened again, so the refusal that follows can come only from the held kind.
    map_.SetGridLayerValue(102, 100, 0, 5);
    body_.heldMain = 9;
    EXPECT_FALSE(Charge({160, 100})->CanStart());
}

}  // namespace
