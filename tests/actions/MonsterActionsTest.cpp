// Monster animation actions, interaction, thrown objects, town portals and the ground
// slam, run on an actor over a painted world.
#include "ProjectileFixture.h"
#include "actions/monsters/GroundSlam.h"
#include "actions/monsters/MonsterAnimations.h"
#include "actions/monsters/ObjectActions.h"
#include "objects/Chest.h"
#include "support/MemoryStream.h"
#include "objects/types/ComponentRegistry.h"
#include "objects/types/ComponentLookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

using Utility::Point;

class MonsterActions : public ProjectileTests::ProjectileWorld {
protected:
    MonsterActions()
    {
        // Chests configured by their settings alone, without a Chests row.
        ot_.Emplace<Game::SimpleComponentFactory<Game::ChestComponentType>>();
        // The local player's actions start without waiting for the server.
        actor_->Components().checksCosts = true;
    }

    // An object of the given components after a Positioned one, at p, of the team.
    Game::GameObject& PlaceWith(const std::wstring& blocks, Point p, uint8_t team = 2)
    {
        const auto type = Type("Metadata/M" + std::to_string(types_++), L"Positioned { blocking = true }\r\n" + blocks);
        Game::GameObject& object = Make(type);
        EXPECT_TRUE(Placed(object).Teleport(p));
        object.SetTeam(team);
        return object;
    }
    static Game::Positioned& Placed(const Game::GameObject& object)
    {
        return static_cast<Game::Positioned&>(object.GetPositioned());
    }
    // Opens the chest as the server's state does.
    static void OpenChest(const Game::GameObject& object)
    {
        auto out = TestSupport::WriteStream();
        out->WriteU8(1);
        out->WriteU32(0);
        const auto opened = TestSupport::Written(*out);
        auto in = TestSupport::StreamOf(opened);
        Game::FindComponentAs<Game::Chest>(object, Game::ChestComponentType::ComponentName)->ReadDelta(*in);
    }
    // Queues the action to act where it stands; the actor begins it at once.
    template <class A> A& Run(std::unique_ptr<A> action)
    {
        A& running = *action;
        running.flags = Actions::ActionFlag::StandStill;
        // The pause between two actions has passed.
        actor_->SetStartDelay(0.0f);
        EXPECT_TRUE(actor_->QueueAction(std::move(action)));
        EXPECT_EQ(actor_->CurrentAction(), &running);
        return running;
    }
    void SetStances(std::vector<TestActors::FixedStances::Stance> stances)
    {
        auto fixed = std::make_shared<TestActors::FixedStances>();
        fixed->stances = std::move(stances);
        type_->stances = fixed;
    }
};

void SendEvent(Actions::Action& action, const char* name)
{
    Game::AnimationEvent event;
    event.id = Game::EventNameId16(name);
    action.OnAnimationEvent(event);
}

TEST_F(MonsterActions, TheNearestHostileSkipsWhatNoSearchMayChooseAndKeepsTheFirstOfEqualDistances)
{
    const Point centre{100, 100};
    auto nearest = [&] { return Actions::FindNearestHostile(map_, centre, 1); };
    EXPECT_EQ(nearest(), nullptr);
    Game::GameObject& far = Place(L"", {140, 100});
    EXPECT_EQ(nearest(), &far);
    Place(L"", {110, 100}, 129);                                 // the searcher's side
    Place(L"stat_889 = 1", {100, 110});                          // untargetable
    Game::GetLifeComponent(Place(L"", {90, 100}))->LifeOf().SetCurrent(0);  // dead
    Game::GameObject& destroyed = PlaceWith(L"Chest { opening_destroys = true }\r\n", {100, 90});
    OpenChest(destroyed);
    EXPECT_EQ(nearest(), &far);
    // An opened chest that stays is still a target.
    Game::GameObject& opened = PlaceWith(L"Chest { }\r\n", {100, 120});
    OpenChest(opened);
    EXPECT_EQ(nearest(), &opened);
    // At equal distance the one found first stays.
    Game::GameObject& upper = Place(L"", {108, 92});
    Place(L"", {108, 108});
    EXPECT_EQ(nearest(), &upper);
    // Beyond 60 plus its size nothing is seen.
    EXPECT_EQ(Actions::FindNearestHostile(map_, {300, 300}, 1), nullptr);
    // Only the cells up to (m + 60) / 23 are searched: from m.x = 100 the cell of x 160,
    // not the next one, whatever the size of what stands there.
    const struct {
        Point centre, at;
        int32_t size;
        bool found;
    } edges[] = {{{100, 300}, {160, 300}, 1, true}, {{100, 400}, {162, 400}, 10, false}};
    for (const auto& e : edges) {
        Game::GameObject& edge = Place(L"", e.at);
        static_cast<Game::Positioned&>(edge.GetPositioned()).SetSize(e.size);
        EXPECT_EQ(Actions::FindNearestHostile(map_, e.centre, 1), e.found ? &edge : nullptr) << e.at.x;
    }
}

TEST_F(MonsterActions, DoNothingTauntsTurnsOnlyTowardsAHostileAndEndsOnItsSecondUpdate)
{
    for (const bool hostile : {false, true}) {
        body_.rotation = 1.0f;
        if (hostile) Place(L"", {130, 100});
        auto& action = Run(std::make_unique<Actions::DoNothing>(*actor_, nullptr));
        EXPECT_TRUE(action.CanStart());
        // East of the actor is a quarter turn.
        EXPECT_NEAR(body_.rotation, hostile ? 1.5707964f : 1.0f, 1e-5f);
        EXPECT_EQ(actor_->kinds.back(), Actions::MonsterKind::Taunt);
        action.Update(0.1f);
        EXPECT_EQ(actor_->CurrentAction(), &action);
        action.Update(0.1f);
        EXPECT_EQ(actor_->CurrentAction(), nullptr);
    }
}

TEST_F(MonsterActions, MoveStartsOnlyFromThreeUnitsAwayAndEndsAtOnce)
{
    struct Case {
        Point target;
        bool starts;
    };
    const Case cases[] = {{{100, 100}, false}, {{102, 100}, false}, {{103, 100}, true}, {{102, 102}, false},
                          {{102, 103}, true}};
    for (const Case& c : cases) {
        Actions::Move move(*actor_, nullptr);
        move.targetPoint = c.target;
        EXPECT_EQ(move.CanStart(), c.starts) << c.target.x << ',' << c.target.y;
    }
    auto move = std::make_unique<Actions::Move>(*actor_, nullptr);
    move->targetPoint = {110, 100};
    move->flags = Actions::ActionFlag::StandStill;
    ASSERT_TRUE(actor_->QueueAction(std::move(move)));
    EXPECT_EQ(actor_->CurrentAction(), nullptr);
}

TEST_F(MonsterActions, EmergeAndReviveStartTheirKindFromTheFirstFrameAndCompleteWithIt)
{
    struct Case {
        std::unique_ptr<Actions::Action> action;
        uint32_t kind;
        uint32_t maximum;
    };
    auto emerge3 = std::make_unique<Actions::Emerge>(*actor_, nullptr);
    emerge3->animationKind = 37;
    Case cases[] = {
        {std::make_unique<Actions::Emerge>(*actor_, nullptr), 30, 255},
        {std::move(emerge3), 37, 255},
        {std::make_unique<Actions::Revive>(*actor_, nullptr), 51, 255},
        {std::make_unique<Actions::RaiseSpawnLegion>(*actor_, nullptr), 16, 255},
        {std::make_unique<Actions::Taunt>(*actor_, nullptr), 47, 2147483647},
        {std::make_unique<Actions::WashedUp>(*actor_, nullptr), 6, 4096},
    };
    for (Case& c : cases) {
        Actions::Action& action = Run(std::move(c.action));
        EXPECT_EQ(actor_->kinds.back(), c.kind);
        EXPECT_EQ(action.GetMaximumDistance(), c.maximum);
        EXPECT_EQ(action.IsInterruptible(), c.kind == 47);
        action.OnAnimationComplete();
        EXPECT_EQ(actor_->CurrentAction(), nullptr) << c.kind;
    }
    // Only the risings restart the clip that may be playing.
    EXPECT_EQ(body_.forgotten, 3);
}

TEST_F(MonsterActions, StanceChangesPlayTheirKindWhenTheStanceHasOneElseSwitchAtOnce)
{
    SetStances({{L"default", {{Actions::MonsterKind::ChangeToStance3, {4}}}, 30.0f},
                {L"stance3", {{Actions::MonsterKind::ChangeToStance1, {5}}}, 30.0f}});
    auto make = [&](size_t index) {
        return std::make_unique<Actions::ChangeToStance>(*actor_, nullptr, Actions::StanceChanges[index]);
    };
    // "stance2" is missing and the stance has no kind-49 clip: done, nothing changed.
    auto missing = make(1);
    missing->flags = Actions::ActionFlag::StandStill;
    ASSERT_TRUE(actor_->QueueAction(std::move(missing)));
    EXPECT_EQ(actor_->CurrentAction(), nullptr);
    EXPECT_EQ(actor_->Stance(), 0u);
    // The default stance has a clip for the change to stance 3: it plays first.
    auto& third = Run(make(2));
    EXPECT_EQ(actor_->kinds.back(), Actions::MonsterKind::ChangeToStance3);
    EXPECT_EQ(actor_->Stance(), 0u);
    EXPECT_TRUE(third.IsUninterruptible());
    third.OnAnimationComplete();
    EXPECT_EQ(actor_->Stance(), 1u);
    EXPECT_EQ(actor_->CurrentAction(), nullptr);
    // The first change goes to "default".
    auto& first = Run(make(0));
    first.OnAnimationComplete();
    EXPECT_EQ(actor_->Stance(), 0u);
}

TEST_F(MonsterActions, ArmPlaysNothingOnAnythingButARemoteMine)
{
    EXPECT_EQ(Actions::RemoteMineTypeKey(), Game::ObjectTypeKey(L"Metadata/MiscellaneousObjects/RemoteMine"));
    actor_->kinds.clear();
    auto& arm = Run(std::make_unique<Actions::Arm>(*actor_, nullptr));
    EXPECT_TRUE(actor_->kinds.empty());
    EXPECT_EQ(actor_->CurrentAction(), &arm);
    arm.OnAnimationComplete();
    EXPECT_EQ(actor_->CurrentAction(), nullptr);
}

class CountingInteraction : public Actions::Interaction {
public:
    using Interaction::Interaction;
    void OnInteract() override { ++interactions; }
    int interactions = 0;
};

TEST_F(MonsterActions, InteractionStompsAStompableChestAndTouchesAnythingElseAtOnce)
{
    Game::GameObject& plain = PlaceWith(L"Chest { }\r\n", {110, 100});
    Game::GameObject& stompable = PlaceWith(L"Chest { stompable = true }\r\n", {100, 110});
    body_.positions[&plain] = {110, 100};
    body_.positions[&stompable] = {100, 110};

    CountingInteraction idle(*actor_, nullptr);
    EXPECT_FALSE(idle.CanStart());
    EXPECT_EQ(idle.GetMaximumDistance(), 0u);

    auto action = std::make_unique<CountingInteraction>(*actor_, nullptr);
    action->SetTargetObject(&plain);
    EXPECT_TRUE(action->CanStart());
    EXPECT_EQ(action->GetMaximumDistance(), static_cast<uint32_t>(Placed(plain).SizeLessOne()));
    action->flags = Actions::ActionFlag::StandStill;
    ASSERT_TRUE(actor_->QueueAction(std::move(action)));
    EXPECT_EQ(actor_->CurrentAction(), nullptr);

    auto stomp = std::make_unique<CountingInteraction>(*actor_, nullptr);
    stomp->SetTargetObject(&stompable);
    auto& stomping = Run(std::move(stomp));
    EXPECT_EQ(actor_->kinds.back(), Actions::MonsterKind::Stomp);
    EXPECT_EQ(stomping.interactions, 0);
    SendEvent(stomping, "contact");
    SendEvent(stomping, "footstep");
    SendEvent(stomping, "contact");
    EXPECT_EQ(stomping.interactions, 2);
    EXPECT_EQ(actor_->CurrentAction(), &stomping);
    stomping.OnAnimationComplete();
    EXPECT_EQ(actor_->CurrentAction(), nullptr);

    OpenChest(plain);
    CountingInteraction again(*actor_, nullptr);
    again.SetTargetObject(&plain);
    EXPECT_FALSE(again.CanStart());
}

TEST_F(MonsterActions, AThrownObjectLandsAtItsHitGroundEvent)
{
    EXPECT_FLOAT_EQ(Actions::ThrownLandingSeconds(0.875f, 0.4f, 1000), 0.35f);
    EXPECT_FLOAT_EQ(Actions::ThrownLandingSeconds(0.875f, 0.8f, 2000), 0.35f);

    Game::AnimationInfo clip;
    clip.length = 1000;
    Game::AnimationEvent step, land;
    step.id = Game::EventNameId16("footstep");
    step.time = 0.1f;
    land.id = Game::EventNameId16("hit_ground");
    land.time = 0.4f;
    clip.events = {step, land};
    body_.clipInfo = &clip;

    // Already on its target point it plays without moving.
    auto standing = std::make_unique<Actions::BeThrown>(*actor_, nullptr);
    standing->targetPoint = {100, 100};
    Run(std::move(standing));
    EXPECT_EQ(actor_->kinds.back(), Actions::MonsterKind::LeapSlam);
    EXPECT_EQ(body_.forgotten, 1);
    EXPECT_EQ(Placed(*shooter_).Position(), (Point{100, 100}));
    actor_->EndCurrentAction();

    Game::WorldObjectManager& manager = world_.GetObjectManager();
    if (manager.IsAsleep(shooter_->Id())) manager.Wake(shooter_->Id());
    auto flight = std::make_unique<Actions::BeThrown>(*actor_, nullptr);
    flight->targetPoint = {135, 100};
    // 35 units in 0.35 s: under way after 0.3 s, landed by 0.4 s.
    auto& flying = Run(std::move(flight));
    for (int frame = 0; frame < 6; ++frame) world_.GetObjectManager().Tick(0.05f);
    const int32_t midway = Placed(*shooter_).Position().x;
    EXPECT_GT(midway, 120);
    EXPECT_LT(midway, 135);
    for (int frame = 0; frame < 2; ++frame) world_.GetObjectManager().Tick(0.05f);
    EXPECT_EQ(Placed(*shooter_).Position(), (Point{135, 100}));
    SendEvent(flying, "hit_ground");
    EXPECT_EQ(actor_->CurrentAction(), nullptr);

    clip.events = {step};
    Actions::BeThrown unlanded(*actor_, nullptr);
    try {
        unlanded.Begin();
        FAIL() << "no hit_ground event";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "No hit event in thrown");
    }
}

TEST_F(MonsterActions, ATownPortalWaitsForTheActorsSignalAndLeavesItsListWhenDestroyed)
{
    auto portal = std::make_unique<Actions::TownPortal>(*actor_, nullptr);
    portal->sequenceId = 12;
    auto& casting = Run(std::move(portal));
    EXPECT_EQ(casting.listened, actor_.get());
    EXPECT_EQ(actor_->kinds.back(), Actions::MonsterKind::SpellAreaOfEffect);
    EXPECT_EQ(actor_->signalEvent.Count(), 1u);
    actor_->signalEvent.Invoke();
    EXPECT_EQ(actor_->CurrentAction(), nullptr);
    // Destroyed with the completion: the callback has gone.
    EXPECT_TRUE(actor_->signalEvent.Empty());

    {
        Actions::TownPortal unsignalled(*actor_, nullptr);
        unsignalled.Begin();
        EXPECT_EQ(actor_->signalEvent.Count(), 1u);
    }
    EXPECT_TRUE(actor_->signalEvent.Empty());
}

TEST_F(MonsterActions, TheSlamConeAndRadius)
{
    EXPECT_EQ(Actions::SlamRadius(0), 35);
    EXPECT_EQ(Actions::SlamRadius(50), 52);
    EXPECT_EQ(Actions::SlamRadius(-100), 0);

    // Aimed at its own position the cone points along (0, -1), from one size behind.
    const Actions::SlamCone self({100, 100}, {100, 100}, 4);
    EXPECT_EQ(self.apex, (Point{100, 104}));
    EXPECT_EQ(self.axis, (Utility::PointF{0.0f, -1.0f}));
    struct Case {
        Point at;
        bool inside;
    };
    const Case cases[] = {
        {{100, 80}, true},   // ahead
        {{100, 114}, false},  // straight behind the apex
        {{110, 94}, true},   // exactly 45 degrees off the axis
        {{111, 94}, false},  // just beyond
        {{100, 104}, true},  // on the apex
        {{100, 69}, true},   // 35 units plus its size 0
        {{100, 68}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(self.Contains(c.at, 0, 35), c.inside) << c.at.x << ',' << c.at.y;
    EXPECT_TRUE(self.Contains({100, 67}, 2, 35));

    const Actions::SlamCone east({100, 100}, {130, 100}, 3);
    EXPECT_EQ(east.apex, (Point{97, 100}));
}

TEST_F(MonsterActions, TheSlamWaveAppliesTheNearestHitsFirstAndTheRestAtCompletion)
{
    // A row of hostiles north of the actor at squared distances from the apex (100, 100
    // + size).
    const int32_t size = Placed(*shooter_).SizeLessOne();
    std::vector<Game::GameObject*> row;
    for (const int32_t d : {30, 10, 17, 20})
        row.push_back(&Place(L"", {100, 100 + size - d}));
    Place(L"", {100, 100 + size - 18}, 129);  // a friend in the cone

    auto slam = std::make_unique<Actions::GroundSlam>(*actor_, nullptr);
    slam->statsOverride = &stats_;
    slam->sequenceId = 6;
    slam->targetPoint = {100, 60};
    auto& slamming = Run(std::move(slam));
    // The server's hits wait for the wave.
    for (Game::GameObject* object : row) {
        Game::HitRecord hit;
        hit.sequence = 6;
        hit.target = object->Id();
        hit.ready = 1;
        actor_->AddPendingHit(hit);
    }
    ASSERT_EQ(actor_->PendingHits().size(), 4u);
    EXPECT_EQ(actor_->kinds.back(), Actions::GroundSlamKind);
    EXPECT_EQ(slamming.GetMaximumDistance(), static_cast<uint32_t>(35 - size - 2));
    SendEvent(slamming, "contact");
    ASSERT_EQ(slamming.hitCount, 4u);
    EXPECT_EQ(slamming.hits[0].objectId, row[1]->Id());
    EXPECT_EQ(slamming.hits[0].key, 100.0f);
    EXPECT_EQ(slamming.hits[3].key, 900.0f);

    // 0.25 s at R = 35: reach 17.5, reach squared 306 (306.25 truncated): 100 and 289
    // are hit, 400 and 900 wait.
    slamming.Update(0.25f);
    EXPECT_EQ(slamming.nextHit, 2u);
    EXPECT_EQ(actor_->PendingHits().size(), 2u);
    slamming.OnAnimationComplete();
    EXPECT_TRUE(actor_->PendingHits().empty());
    EXPECT_EQ(actor_->CurrentAction(), nullptr);
}

TEST_F(MonsterActions, TheSlamHoldsTheFirstTwentyFoundThenSorts)
{
    // 25 hostiles in five rows: the upper rows are found first although they are
    // farther from the apex.
    const int32_t size = Placed(*shooter_).SizeLessOne();
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) Place(L"", {92 + 4 * x, 100 + size - 30 + 5 * y});
    Actions::GroundSlam slam(*actor_, nullptr);
    slam.statsOverride = &stats_;
    slam.targetPoint = {100, 60};
    slam.OnContact(Game::AnimationEvent{});
    ASSERT_EQ(slam.hitCount, 20u);
    for (uint32_t i = 1; i < 20; ++i) EXPECT_LE(slam.hits[i - 1].key, slam.hits[i].key);
    // The nearest row (10 units from the apex) was found last and is missing.
    EXPECT_GT(slam.hits[0].key, 100.0f);
}

}  // namespace
