/*
 * Drives an actor through its queue, interruptions, death, stances, animations and pending hits,
 * and checks actions and actor types on their own. A scripted body supplies the outside answers
 * (path results, stats, clip lengths, held items) and records what the actor does to it, while
 * scripted actions and a listener write lines to one shared journal. A test sets the body's
 * answers, calls Make, feeds actions in and advances time with Tick, then compares journal, flags
 * and recorded plays. Make has to come before Action, which looks its skill up in the current
 * actor's table.
 */
#include "objects/Actor.h"
#include "objects/ActorStances.h"
#include "objects/BaseEvents.h"
#include "objects/Positioned.h"
#include "network/SocketStream.h"
#include "stats/HitChance.h"
#include "ActorTestSupport.h"

#include <gtest/gtest.h>

using namespace TestActors;
using Lines = std::vector<std::string>;

namespace {

// Keys into the skill table that Make fills. Action finds them with at(), which throws for a
// missing key, so a new constant needs its own AddSkill there.
constexpr uint16_t Strike = 10;
constexpr uint16_t Spell = 11;
constexpr uint16_t MeleeSkill = 12;
constexpr uint16_t MoveSkill = 13;

// Stances "default" 0, "OneHandSwordShield" 1, "BowTown" 2, "Town" 3. Clips: Idle
// {0, 1}, Run {2}, TakeHit {3}, Death {4, 5, 6}, Revive {7, 8}, Melee {9} (0.5 s),
// GroundSlam {11} (0.5 s).
std::shared_ptr<FixedStances> MakeStances()
{
    auto stances = std::make_shared<FixedStances>();
    // The position in this list is the stance index that the stance tests compare, so a new name
    // belongs at the end.
    for (const wchar_t* name : {L"default", L"OneHandSwordShield", L"BowTown", L"Town"}) {
        FixedStances::Stance stance;
        stance.name = name;
        // Each pair is an animation kind and its clips, so position 2 of kind 5 is clip 6. Kind 51
        // has one clip fewer than kind 5, which the death test relies on. Kinds 4 and 33 share
        // clip 3, so seeing clip 3 played does not tell which of the two was asked for.
        stance.clips = {{0, {0, 1}}, {3, {2}}, {4, {3}}, {5, {4, 5, 6}}, {51, {7, 8}}, {1, {9}}, {11, {11}}, {33, {3}}};
        stance.movementSpeed = 40.0f;
        stances->stances.push_back(stance);
    }
    return stances;
}

// The constructor prepares the world, the body and the type but no actor, so a test can change
// type_ or body_ first and then call Make.
class Actors : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    Actors()
    {
        ot_.Emplace<Game::SimpleComponentFactory<Game::BaseEventsType>>();
        reg_.SetPrimary(L"ot", &ot_);
        reg_.Add(L"Metadata/Plain", L"");
        owner_ = &Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(L"Metadata/Plain", resources_, reg_));
        target_ = &Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(L"Metadata/Plain", resources_, reg_));
        // Target id 77 resolves to target_, and its position is the point that actions aimed at it
        // are expected to carry.
        body_.objects[77] = target_;
        body_.positions[target_] = {120, 130};
        // Lengths in seconds, from which playback speeds follow as length over wanted duration:
        // clip 3 stretched to 0.8 s runs at 0.4 / 0.8 = 0.5.
        body_.clipLengths = {{9, 0.5f}, {11, 0.5f}, {3, 0.4f}};
        type_ = std::make_unique<TestType>(owner_->Type());
        type_->stances = MakeStances();
    }
    ~Actors() override
    {
        // Members are destroyed from the last declared to the first, so recorder_ would go before
        // the actor that was given its address. Resetting here ends the actor while its listener,
        // body, type and owner object all still exist. Only then may the object manager drop the
        // objects.
        actor_.reset();
        world_.GetObjectManager().Clear();
    }

    struct TestType : Game::ActorType {
        using ActorType::ActorType;
        // Make builds the actor directly, so the type has no instance to create.
        std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance&) override { return nullptr; }
    };

    // Replaces the fixture's actor, which ends the previous one and leaves references to it
    // dangling. The body is shared by all actors of a test and only its plays are cleared, so
    // other settings and counters carry over from one Make to the next. The flag decides whether
    // the actor checks costs, which is how the tests tell the local player from other actors.
    TestActor& Make(bool localPlayer = true)
    {
        actor_ = std::make_unique<TestActor>(*owner_, *type_, body_);
        body_.actor = actor_.get();
        actor_->Components().checksCosts = localPlayer;
        actor_->AddListener(&recorder_);
        ScriptedTable& table = actor_->table;
        table.AddSkill(Strike, "Strike", "Strike", {1});
        table.AddSkill(Spell, "Spell", "Spell", {2});
        table.AddSkill(MeleeSkill, "Melee", "Melee", {1});
        table.AddSkill(MoveSkill, "Move", "Move");
        // Cleared last, so that neither the setup nor the end of a previous actor leaves lines or
        // plays for the test to count.
        Journal().clear();
        body_.plays.clear();
        return *actor_;
    }

    // Builds an action as the actor would receive it, with its type id taken from the skill. The
    // caller may still change its fields before handing over ownership.
    std::unique_ptr<ScriptedAction> Action(const std::string& name, uint16_t sequence, uint16_t skill = Strike)
    {
        auto action = std::make_unique<ScriptedAction>(name);
        action->sequenceId = sequence;
        action->skill = actor_->table.skills.at(skill).skill;
        action->typeId = action->skill->actionType;
        return action;
    }

    Resource::ResourceManager resources_;
    Game::ComponentRegistry ot_;
    Game::TypeRegister reg_;
    Game::World world_;
    Game::GameObject* owner_ = nullptr;
    Game::GameObject* target_ = nullptr;
    ScriptedBody body_;
    std::unique_ptr<TestType> type_;
    std::unique_ptr<TestActor> actor_;
    Recorder recorder_;
};

TEST_F(Actors, QueuedActionReplacesWalkingActionAfterStartDelay)
{
    TestActor& actor = Make();
    body_.pathAnswer = PathAnswer::Walk;
    // With nothing current, A starts inside the call and is already walking when it returns. B
    // then has to wait in the queue.
    EXPECT_TRUE(actor.QueueAction(Action("A", 1)));
    EXPECT_TRUE(actor.Flags() & Game::ActorFlag::Moving);
    EXPECT_TRUE(actor.QueueAction(Action("B", 2)));
    EXPECT_EQ(static_cast<ScriptedAction*>(actor.QueuedAction())->name, "B");
    Journal().clear();
    actor.Tick(0.02f);  // start delay still running: B waits
    ASSERT_NE(actor.QueuedAction(), nullptr);
    // Brings the total to 0.05 s, the point at which the start delay lets B replace A.
    actor.Tick(0.03f);
    ASSERT_NE(actor.CurrentAction(), nullptr);
    EXPECT_EQ(static_cast<ScriptedAction*>(actor.CurrentAction())->name, "B");
    // The walking action goes without OnActionEnding.
    const Lines expected{"A:Update", "A:Destroy", "Listener:Starting:B", "B:Update"};
    // The list covers both ticks. B was still queued after the first one, so its start and its
    // first update fall in the same tick.
    EXPECT_EQ(Journal(), expected);
}

// A walks as the current action and B waits behind it; each row then asks what a third action C
// does to B. A must stay current throughout, since queueing only ever touches the waiting place
// here.
TEST_F(Actors, QueueRefusalsAndReplacements)
{
    struct Case {
        const char* name;
        bool queuedUninterruptible;
        bool blocked;
        bool expectedResult;
        const char* expectedQueued;
    };
    const Case cases[] = {
        {"replaces an interruptible queued action", false, false, true, "C"},
        {"keeps an uninterruptible queued action", true, false, false, "B"},
        {"refuses everything while actions are blocked", false, true, false, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestActor& actor = Make();
        body_.pathAnswer = PathAnswer::Walk;
        // The body outlives the actor of the previous row, so a block left on would keep A and B
        // from being queued.
        body_.actionsBlocked = false;
        actor.QueueAction(Action("A", 1));
        auto b = Action("B", 2);
        b->uninterruptible = c.queuedUninterruptible;
        b->interruptible = !c.queuedUninterruptible;
        actor.QueueAction(std::move(b));
        // Set only after B is in the queue, so the blocked row shows C being turned away rather
        // than B.
        body_.actionsBlocked = c.blocked;
        Journal().clear();
        EXPECT_EQ(actor.QueueAction(Action("C", 3)), c.expectedResult);
        ASSERT_NE(actor.QueuedAction(), nullptr);
        EXPECT_EQ(static_cast<ScriptedAction*>(actor.QueuedAction())->name, c.expectedQueued);
        EXPECT_EQ(static_cast<ScriptedAction*>(actor.CurrentAction())->name, "A");
    }
}

// Both skills are made unable to start. Strike ends up as a Melee action, while Spell leaves no
// current action at all.
TEST_F(Actors, AttackThatCannotStartFallsBackToMeleeWithSameTargetAndSequence)
{
    struct Case {
        uint16_t skill;
        const char* expected;  // name of the resulting current action, "" for none
    };
    for (const Case c : {Case{Strike, "Melee"}, Case{Spell, ""}}) {
        TestActor& actor = Make();
        body_.pathAnswer = PathAnswer::Walk;
        actor.table.skills[c.skill].canStart = false;
        actor.table.skills[c.skill].skill->hasRow = true;  // only skills with data are attacks
        uint16_t sequence = 0;
        // The call reports success even for Spell, where nothing becomes current, so the result
        // alone does not say that an action is running. The sequence comes back through the last
        // argument and must match the one on the replacing action.
        EXPECT_TRUE(actor.StartActionOnTarget(c.skill, 77, false, sequence));
        if (*c.expected == 0) {
            EXPECT_EQ(actor.CurrentAction(), nullptr);
            continue;
        }
        ASSERT_NE(actor.CurrentAction(), nullptr);
        auto& current = static_cast<ScriptedAction&>(*actor.CurrentAction());
        EXPECT_EQ(current.name, c.expected);
        EXPECT_EQ(current.sequenceId, sequence);
        EXPECT_EQ(current.target, target_);
        EXPECT_EQ(current.targetPoint, (Utility::Point{120, 130}));
        // The fallback also walks to the target's place, not merely copies it into the action.
        EXPECT_EQ(body_.pathGoals.back(), (Utility::Point{120, 130}));
    }
}

// An action may finish itself from within its own update. The actor then only notes the wish and
// carries it out after Update returns; destroying the action at once would pull the object from
// under the code still running in it.
TEST_F(Actors, CompletionFromInsideUpdateWaitsForTheCallToReturn)
{
    TestActor& actor = Make();
    body_.pathAnswer = PathAnswer::Arrive;
    auto a = Action("A", 1);
    bool stillCurrentInside = false;
    a->onUpdate = [&](ScriptedAction& self) {
        actor.CompleteAction();
        // A completion is already waiting, so this must not cause a second ending: the journal
        // below holds a single Ending line and neither waiting flag survives the tick.
        actor.EndCurrentAction();  // absorbed by the completion
        stillCurrentInside = actor.CurrentAction() == &self;
        self.Note("AfterComplete");
    };
    actor.QueueAction(std::move(a));
    EXPECT_TRUE(actor.Flags() & Game::ActorFlag::Committed);
    // For the local player, arriving is enough: the action has begun before QueueAction returns.
    EXPECT_EQ(actor.BegunCount(), 1);
    Journal().clear();
    actor.Tick(0.01f);
    EXPECT_TRUE(stillCurrentInside);
    EXPECT_EQ(actor.CurrentAction(), nullptr);
    EXPECT_EQ(actor.Flags() & (Game::ActorFlag::Committed | Game::ActorFlag::CompleteWaiting | Game::ActorFlag::EndWaiting), 0u);
    const Lines expected{"A:Update", "A:AfterComplete", "Listener:Ending:A", "A:Destroy", "Listener:Idle"};
    EXPECT_EQ(Journal(), expected);
}

// Arriving does not commit an action of an actor that is not the local player. It stays
// uncommitted, with a retry due in 0.25 s, until GoAhead is set.
TEST_F(Actors, ArrivalBeginsOnlyWithTheServersGoAheadForOtherActors)
{
    TestActor& actor = Make(false);
    body_.pathAnswer = PathAnswer::Arrive;
    actor.QueueAction(Action("A", 5));
    EXPECT_FALSE(actor.Flags() & Game::ActorFlag::Committed);
    EXPECT_FLOAT_EQ(actor.RepathTimer(), 0.25f);
    actor.SetFlags(Game::ActorFlag::GoAhead, 0);
    Journal().clear();
    // Longer than the 0.25 s left on the timer, so the retry falls within this tick and finds
    // GoAhead set. Begin is the first line written.
    actor.Tick(0.3f);
    EXPECT_TRUE(actor.Flags() & Game::ActorFlag::Committed);
    EXPECT_EQ(Journal().front(), "A:Begin");
}

// The interruption roll is the last two digits of the generator's step from the action's sequence,
// and a roll below the chance avoids it. Sequence 1 gives 16807, a roll of 7: chance 7 is still
// interrupted, chance 8 is not. A chance of zero or less never avoids and 100 always does. Because
// no other randomness enters, the same sequence and chance give the same outcome each time.
TEST_F(Actors, InterruptionAvoidanceFollowsTheMinimalStandardStep)
{
    struct Case {
        uint16_t sequence;
        int32_t chance;
        bool interrupted;
    };
    // 16807 x s mod (2^31 - 1): s = 1 -> ...07, s = 2 -> ...14, s = 200000 -> 1213916353.
    const Case cases[] = {{1, 0, true},   {1, 7, true},     {1, 8, false},     {2, 14, true}, {2, 15, false},
                          {200, 100, false}, {30000, 100, false}, {3, -5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sequence " << c.sequence << " chance " << c.chance);
        TestActor& actor = Make();
        body_.pathAnswer = PathAnswer::Walk;
        body_.stats[444] = c.chance;
        actor.QueueAction(Action("A", c.sequence));
        EXPECT_EQ(actor.Interrupt(1.0f, Game::ActorKind::TakeHit), c.interrupted);
        EXPECT_EQ((actor.Flags() & Game::ActorFlag::Interrupted) != 0, c.interrupted);
        EXPECT_EQ(actor.CurrentAction() == nullptr, c.interrupted);
    }
    // A 16-bit sequence times 16807 stays below the modulus, so the wrap is checked directly:
    // 3361400000 - 2147483647 = 1213916353. The product needs unsigned or wider arithmetic, as it
    // does not fit a signed 32-bit integer.
    EXPECT_EQ(Stats::PMStep(200000), 1213916353u);
    // The largest seed whose product stays under the modulus, by 2836. One more would wrap round
    // to 13971.
    EXPECT_EQ(Stats::PMStep(127773), 2147480811u);
}

TEST_F(Actors, InterruptStopsTheWalkPlaysTheKindAndResumesWhenTheTimerRunsOut)
{
    TestActor& actor = Make();
    body_.pathAnswer = PathAnswer::Walk;
    actor.QueueAction(Action("A", 1));
    // Drops whatever the walk played, so the single play counted below belongs to the
    // interruption.
    body_.plays.clear();
    ASSERT_TRUE(actor.Interrupt(0.8f, Game::ActorKind::TakeHit));
    EXPECT_EQ(body_.stops, 1);
    ASSERT_EQ(body_.plays.size(), 1u);
    EXPECT_EQ(body_.plays[0].clip, 3);
    EXPECT_FLOAT_EQ(body_.plays[0].speed, 0.5f);  // 0.4 s stretched to 0.8 s
    // Nothing new starts while interrupted.
    actor.QueueAction(Action("B", 2));
    actor.Tick(0.1f);
    EXPECT_EQ(actor.CurrentAction(), nullptr);
    // The end of the clip lifts the interruption and starts the waiting B within this call,
    // without another Tick.
    actor.OnAnimationFinished();
    EXPECT_FALSE(actor.Flags() & Game::ActorFlag::Interrupted);
    ASSERT_NE(actor.CurrentAction(), nullptr);
    EXPECT_EQ(static_cast<ScriptedAction*>(actor.CurrentAction())->name, "B");
}

TEST_F(Actors, DeathEndsActionsDropsNewOnesAndRevivalReusesThePosition)
{
    TestActor& actor = Make();
    body_.pathAnswer = PathAnswer::Walk;
    actor.QueueAction(Action("A", 1));
    actor.OnDeath();
    EXPECT_EQ(actor.CurrentAction(), nullptr);
    EXPECT_TRUE(actor.Flags() & Game::ActorFlag::Dead);
    EXPECT_FALSE(body_.blocking);
    // No seed is given, so any of the three positions is accepted and the later checks build on
    // the one remembered. Position 1, for example, means clip 5 at death and clip 8 at revival.
    const uint32_t position = actor.RememberedDeathIndex();
    ASSERT_LT(position, 3u);
    EXPECT_EQ(body_.plays.back(), (Play{static_cast<int32_t>(4 + position), 1.0f, true}));
    // Started and dropped at once once the start delay is over.
    actor.QueueAction(Action("B", 2));
    actor.Tick(0.05f);
    EXPECT_EQ(actor.CurrentAction(), nullptr);
    EXPECT_EQ(actor.QueuedAction(), nullptr);
    // Whatever the seed, revival plays the death position of the revival list; a
    // revival list shorter than the death list plays nothing there.
    body_.plays.clear();
    actor.PlayAnimationKind(Game::ActorKind::Revive, 1.0f, 12345);
    // The revival list holds clips 7 and 8 only, so position 2 has no counterpart and must not
    // read past the end.
    if (position < 2) {
        ASSERT_EQ(body_.plays.size(), 1u);
        EXPECT_EQ(body_.plays[0].clip, static_cast<int32_t>(7 + position));
    } else {
        EXPECT_TRUE(body_.plays.empty());
    }
    actor.OnRevive();
    EXPECT_TRUE(body_.blocking);
    EXPECT_FALSE(actor.Flags() & Game::ActorFlag::Dead);
}

// Without such an event in the clip, death stops the blocking at once, as the death test shows.
// With it, the body goes on blocking until the event with this name's id arrives.
TEST_F(Actors, DeathClipWithRemoveCollidabilityEventKeepsBlockingUntilTheEvent)
{
    TestActor& actor = Make();
    body_.clipHasRemoveEvent = true;
    actor.OnDeath();
    EXPECT_TRUE(body_.blocking);
    Game::AnimationEvent event;
    event.id = Game::EventNameId16("remove_collidability");
    actor.OnAnimationEvent(event);
    EXPECT_FALSE(body_.blocking);
}

TEST_F(Actors, CreatedDeadShowsTheEndOfADeathClipAndDoesNotBlock)
{
    TestActor& actor = Make();
    body_.life = 0;
    // All three death clips get the same length, so the expected clip time holds whichever of them
    // is picked.
    body_.clipLengths[4] = body_.clipLengths[5] = body_.clipLengths[6] = 1.5f;
    actor.OnCreated();
    EXPECT_TRUE(actor.Flags() & Game::ActorFlag::Dead);
    EXPECT_FALSE(body_.blocking);
    ASSERT_EQ(body_.plays.size(), 1u);
    EXPECT_GE(body_.plays[0].clip, 4);
    EXPECT_LE(body_.plays[0].clip, 6);
    // An actor that is already dead when created is placed straight in the final pose: no blend,
    // and the clip time set to the full 1.5 s.
    EXPECT_FALSE(body_.plays[0].blend);
    EXPECT_FLOAT_EQ(body_.clipTime, 1.5f);
}

TEST_F(Actors, PendingHitsApplyInKeyOrderUpToTheStrikesLastHit)
{
    TestActor& actor = Make();
    body_.pathAnswer = PathAnswer::Arrive;
    actor.QueueAction(Action("A", 9));
    std::vector<std::string> applied;
    struct Sink {
        std::vector<std::string>* out;
        void On(const Game::HitRecord* r, const Stats::StatLookup*, const Game::HitImpact*)
        {
            out->push_back(std::to_string(r->sequence) + "/" + std::to_string(r->strikeIndex) + "/" + std::to_string(r->target));
        }
    } sink{&applied};
    actor.hitEvent.Add(&sink, &Sink::On);
    // Strike, target and ready flag, filed out of order on purpose: the order in which they are
    // applied has to come from the key, not from arrival.
    for (const auto& [hit, target, ready] : std::vector<std::tuple<uint8_t, uint32_t, uint8_t>>{
             {2, 5, 1}, {0, 9, 1}, {1, 3, 0}, {0, 4, 1}, {3, 1, 1}}) {
        Game::HitRecord record;
        record.sequence = 9;
        record.strikeIndex = hit;
        record.target = target;
        record.ready = ready;
        actor.AddPendingHit(record);
    }
    EXPECT_TRUE(applied.empty());  // the action has not come to any of them
    // Applies the ready hits of sequence 9, child 0, up to and including strike 2. Strike 0 comes
    // first with target 4 before 9, then strike 2. Strike 1 is skipped because it is not ready,
    // without holding back the later one.
    actor.ApplyPendingHits(2, 9, 0, nullptr);
    EXPECT_EQ(applied, (Lines{"9/0/4", "9/0/9", "9/2/5"}));
    EXPECT_EQ(actor.PendingHits().size(), 2u);  // not ready 1/3 and the later hit 3
    // A hit already passed: ready is applied at once, otherwise kept until resolved.
    actor.CurrentAction()->strikeIndex = 5;
    Game::HitRecord late;
    late.sequence = 9;
    late.strikeIndex = 4;
    late.ready = 1;
    actor.AddPendingHit(late);
    EXPECT_EQ(applied.back(), "9/4/0");
    // The key reads sequence, child, strike, target. Passing true applies the hit, as its strike
    // has gone by; passing false below removes a hit without applying it. That makes three hits
    // from the call above, one late and one resolved, five in all.
    actor.ResolvePendingHit({9, 0, 1, 3}, true);
    EXPECT_EQ(applied.back(), "9/1/3");
    actor.ResolvePendingHit({9, 0, 3, 1}, false);
    EXPECT_TRUE(actor.PendingHits().empty());
    EXPECT_EQ(applied.size(), 5u);
    // The sink is a local and the actor lives on until the fixture is destroyed, so it has to be
    // taken off before it goes out of scope.
    actor.hitEvent.Remove(&sink, &Sink::On);
}

// The first sequence is the object id modulo 65535, so 70000 gives 4465 and 65535 gives 0. Each
// later one is the previous plus one modulo 32768: 32767 is followed by 0, and 40000 by 40001 -
// 32768 = 7233. Only the first value can therefore have bit fifteen set.
TEST_F(Actors, SequenceIdsStartFromTheObjectIdAndCountModulo32768)
{
    struct Case {
        uint32_t objectId;
        uint16_t first;
        uint16_t second;
    };
    for (const Case c : {Case{70000, 4465, 4466}, Case{65535, 0, 1}, Case{32767, 32767, 0}, Case{40000, 40000, 7233}}) {
        TestActor& actor = Make();
        body_.objectId = c.objectId;
        actor.OnCreated();
        EXPECT_EQ(actor.AllocateSequence(), c.first);
        EXPECT_EQ(actor.AllocateSequence(), c.second);
    }
}

TEST_F(Actors, SequenceWithBitFifteenWaitsForTheServerEvenForTheLocalPlayer)
{
    TestActor& actor = Make();
    body_.pathAnswer = PathAnswer::Fail;
    // Bit fifteen makes the local player's own action behave like another actor's: a failed path
    // keeps it and sets the 0.25 s retry. B, without the bit, meets the same failure and is
    // completed.
    actor.QueueAction(Action("A", 0x8001));
    ASSERT_NE(actor.CurrentAction(), nullptr);  // kept, tried again later
    EXPECT_FLOAT_EQ(actor.RepathTimer(), 0.25f);
    actor.QueueAction(Action("B", 2));
    actor.Tick(0.05f);
    EXPECT_EQ(actor.CurrentAction(), nullptr);  // a confirmed local failure completes
}

TEST_F(Actors, MoveOrderRepathsAndRaisesIdleWhenTheTimerRunsOut)
{
    // The retry interval is shorter for the local player, 0.05 s against 0.25 s for others.
    for (const auto& [local, timer] : {std::pair{true, 0.05f}, std::pair{false, 0.25f}}) {
        TestActor& refused = Make(local);
        body_.pathAnswer = PathAnswer::Refuse;
        refused.QueueAction(Action("Move", 1, MoveSkill));
        EXPECT_EQ(Journal().back(), "Listener:Unreachable");
        // Ends the actor behind the reference refused, which must not be used from here on.
        TestActor& actor = Make(local);
        body_.pathAnswer = PathAnswer::Walk;
        actor.QueueAction(Action("Move", 1, MoveSkill));
        EXPECT_FLOAT_EQ(actor.RepathTimer(), timer);
        Journal().clear();
        actor.Tick(timer - 0.01f);
        EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Listener:Idle"), 0);
        // The two ticks add up to 0.001 s more than the timer, so it runs out just once and Idle
        // is raised a single time.
        actor.Tick(0.011f);
        EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Listener:Idle"), 1);
    }
}

// Counts the hits the actor applies while it lives.
class HitCounter {
public:
    explicit HitCounter(Game::Actor& actor) : actor_(actor) { actor_.hitEvent.Add(this, &HitCounter::On); }
    ~HitCounter() { actor_.hitEvent.Remove(this, &HitCounter::On); }
    // The event is given this object's address. A copy would never have been added, yet its
    // destructor would still try to remove it.
    HitCounter(const HitCounter&) = delete;
    HitCounter& operator=(const HitCounter&) = delete;
    void On(const Game::HitRecord*, const Stats::StatLookup*, const Game::HitImpact*) { ++count; }

    int count = 0;

private:
    Game::Actor& actor_;
};

TEST_F(Actors, ResettingDestroysBackgroundActionsLastFirstAfterApplyingTheirHits)
{
    TestActor& actor = Make();
    auto first = Action("First", 3);
    // The child index is part of a hit's key, so the record below, with sequence 3 and child 1,
    // belongs to First and not to Second.
    first->childIndex = 1;
    auto second = Action("Second", 4);
    second->childIndex = 2;
    actor.AddBackgroundAction(std::move(first));
    actor.AddBackgroundAction(std::move(second));
    HitCounter hits(actor);
    Game::HitRecord record;
    record.sequence = 3;
    record.childIndex = 1;
    record.ready = 1;
    actor.AddPendingHit(record);  // waits: the background action has applied none
    EXPECT_EQ(hits.count, 0);
    Journal().clear();
    actor.ResetActions();
    EXPECT_EQ(hits.count, 1);
    EXPECT_EQ(Journal(), (Lines{"Second:Destroy", "First:Destroy"}));
}

TEST_F(Actors, ChildActionAppliesItsHitsOfEveryStrikeWhenDestroyed)
{
    TestActor& actor = Make();
    body_.pathAnswer = PathAnswer::Walk;
    // The hits of child 2 of the current action wait, ready, for the child.
    actor.QueueAction(Action("Parent", 5));
    ASSERT_NE(actor.CurrentAction(), nullptr);
    HitCounter hits(actor);
    // The child round empties the pending hits, so the second round also starts from none and its
    // check for two counts only its own.
    for (const bool child : {true, false}) {
        hits.count = 0;
        // Strike 200 lies far beyond anything the child has reached, which shows that its end
        // applies hits without regard to the current strike.
        for (const uint8_t strike : {uint8_t{0}, uint8_t{200}}) {
            Game::HitRecord record;
            record.sequence = 5;
            record.childIndex = 2;
            record.strikeIndex = strike;
            record.target = 77;
            actor.AddPendingHit(record);
            actor.ResolvePendingHit(record.Key(), true);
        }
        ASSERT_EQ(actor.PendingHits().size(), 2u);
        auto action = Action("Child", 5);
        action->childIndex = 2;
        action->isChild = child ? 1 : 0;
        // Set by hand because this action never passes through the actor, and its destructor needs
        // the actor to reach the pending hits.
        action->actor = &actor;
        action.reset();
        // Only a child applies them; an action the actor runs itself leaves them for its end.
        EXPECT_EQ(hits.count, child ? 2 : 0);
        EXPECT_EQ(actor.PendingHits().size(), child ? 0u : 2u);
    }
    actor.ResetActions();
}

TEST_F(Actors, BackgroundActionThatRemovesItselfIsNotDestroyedUnderItsOwnCall)
{
    TestActor& actor = Make();
    auto a = Action("A", 3);
    a->onUpdate = [&](ScriptedAction& self) {
        // Removal during the update only marks A. It is destroyed after B has been updated too, so
        // both the running call and the walk over the list stay valid.
        actor.RemoveBackgroundAction(self);
        self.Note("StillAlive");
    };
    actor.AddBackgroundAction(std::move(a));
    actor.AddBackgroundAction(Action("B", 4));
    Journal().clear();
    actor.Tick(0.01f);
    EXPECT_EQ(actor.BackgroundActionCount(), 1u);
    const Lines expected{"A:Update", "A:StillAlive", "B:Update", "A:Destroy"};
    Lines seen;
    // Keeps the lines that do not begin with "Listener", as only the order of the two actions
    // matters here.
    for (const auto& line : Journal())
        if (line.rfind("Listener", 0) != 0) seen.push_back(line);
    EXPECT_EQ(seen, expected);
}

// The hands are given as item kinds, with -1 for an empty one, and the name is put together from
// the weapon's prefix, "Shield" and "Town". "default" needs both hands empty outside town. A kind
// without a prefix, such as 1, gives an empty name instead, so it is not mistaken for empty hands.
TEST_F(Actors, WeaponStanceNames)
{
    struct Case {
        int32_t main;
        int32_t off;
        bool town;
        const wchar_t* name;
    };
    const Case cases[] = {
        {10, 27, false, L"OneHandSwordShield"}, {14, -1, true, L"BowTown"}, {-1, -1, true, L"Town"},
        {-1, -1, false, L"default"},            {33, -1, false, L"OneHandSword"}, {12, -1, false, L"OneHandSword"},
        {18, -1, false, L"TwoHandMace"},        {-1, 27, false, L"Shield"},   {1, -1, false, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(Game::WeaponStanceName(c.main, c.off, c.town), c.name) << c.main << "/" << c.off;
    EXPECT_EQ(Game::StancePrefix(39), L"");
    EXPECT_EQ(Game::StancePrefix(-1), L"");
}

TEST_F(Actors, ItemChangesSwitchStanceAndUnknownStancesLeaveItUnchanged)
{
    TestActor& actor = Make();
    body_.heldMain = 10;
    body_.heldOff = 27;
    // Slot 0 is the main hand. The stance comes from what the body reports as held, so heldMain
    // and heldOff have to be set before the call; 55 is only stored as the hand's value.
    actor.OnItemPlaced(0, 55);
    EXPECT_EQ(actor.Stance(), 1u);
    EXPECT_TRUE(actor.IsInStance(L"OneHandSwordShield"));
    EXPECT_EQ(actor.MainHandValue(), 55u);
    EXPECT_EQ(actor.table.mainHandKind, 10u);
    EXPECT_TRUE(actor.Flags() & Game::ActorFlag::StanceChanged);
    body_.heldOff = -1;  // "OneHandSword" is not a stance of this file
    actor.OnItemRemoved(1);
    EXPECT_EQ(actor.Stance(), 1u);
    body_.heldMain = -1;
    body_.inTown = true;
    actor.OnItemRemoved(0);
    EXPECT_EQ(actor.Stance(), 3u);
    // With the hand empty, the value falls back to the type's own, and the skill table is told
    // kind 37.
    EXPECT_EQ(actor.MainHandValue(), type_->mainHandValue);
    EXPECT_EQ(actor.table.mainHandKind, 37u);
    // The change to an unknown stance in between tells the listeners nothing.
    EXPECT_EQ(Journal(), (Lines{"Listener:Stance1", "Listener:Stance3"}));
}

TEST_F(Actors, SwitchingToABowCancelsAnActionThatDiffersBetweenSides)
{
    TestActor& actor = Make();
    body_.pathAnswer = PathAnswer::Walk;
    actor.table.differentOnSides.insert(Actions::NameId16("Strike"));
    actor.QueueAction(Action("A", 1));
    body_.heldMain = 14;
    Journal().clear();
    actor.OnItemPlaced(0, 1);
    EXPECT_EQ(actor.CurrentAction(), nullptr);
    EXPECT_EQ(body_.stops, 1);
    // Kind 14 outside town has no stance in MakeStances, which knows only "BowTown". No stance
    // line appears, yet the action is still cancelled: the weapon decides that, not a successful
    // change of stance.
    EXPECT_EQ(Journal(), (Lines{"A:Destroy"}));
}

TEST_F(Actors, StretchingToADuration)
{
    struct Case {
        bool slowGoesIdle;
        uint32_t kind;
        float duration;
        float speed;
        float timer;
    };
    // Both kinds use clips of 0.5 s, so a duration of 2 s means speed 0.5 / 2 = 0.25, and 0.25 s
    // means speed 2. The timer is set only where the clip keeps its normal speed and ends before
    // the requested time.
    const Case cases[] = {
        {true, 1, 2.0f, 1.0f, 2.0f},    // slow: plays at normal speed and idles
        {false, 1, 2.0f, 0.25f, 0.0f},  // stretched to last 2 s
        {true, 1, 0.25f, 2.0f, 0.0f},   // faster is never idled
        {true, 11, 2.0f, 0.25f, 0.0f},  // GroundSlam keeps its speed
        {true, 1, 0.0f, 1.0f, 0.0f},    // no duration: its own pace, no division by zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " duration " << c.duration);
        type_->slowAnimationsGoToIdle = c.slowGoesIdle;
        TestActor& actor = Make();
        actor.StartAnimationKind(c.kind, c.duration, 0);
        ASSERT_EQ(body_.plays.size(), 1u);
        EXPECT_FLOAT_EQ(body_.plays[0].speed, c.speed);
        EXPECT_FLOAT_EQ(actor.AnimationTimer(), c.timer);
    }
}

TEST_F(Actors, IdledStretchCompletesTheActionWhenTheTimerRunsOutAtTheControllersRate)
{
    type_->slowAnimationsGoToIdle = true;
    TestActor& actor = Make();
    body_.pathAnswer = PathAnswer::Arrive;
    actor.QueueAction(Action("A", 1));
    actor.StartAnimationKind(1, 2.0f, 0);
    // The timer runs down by tick time multiplied by this rate, so the 2 s asked for take 4 s of
    // ticks. The action must hear of completion at the end of the timer, not when the clip ends.
    body_.rate = 0.5f;
    actor.OnAnimationFinished();  // the 0.5 s clip ends early: idle while the timer runs
    EXPECT_EQ(body_.plays.back().clip, 0);
    Journal().clear();
    actor.Tick(2.0f);  // 1 s at half rate
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "A:AnimationComplete"), 0);
    actor.Tick(2.0f);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "A:AnimationComplete"), 1);
}

TEST_F(Actors, IdleAndRunKeepAClipOfTheirKindRunning)
{
    TestActor& actor = Make();
    // Clip 1 is in the Idle list, so asking for Idle leaves it running. The first Run starts clip
    // 2 and the second finds it running already, while TakeHit starts afresh every time: three
    // plays in all.
    body_.currentClip = 1;
    actor.PlayAnimation(Game::ActorKind::Idle, 1.0f, 0);
    actor.PlayAnimation(Game::ActorKind::Run, 1.0f, 0);
    actor.PlayAnimation(Game::ActorKind::Run, 1.0f, 0);
    actor.PlayAnimation(Game::ActorKind::TakeHit, 1.0f, 0);
    actor.PlayAnimation(Game::ActorKind::TakeHit, 1.0f, 0);
    EXPECT_EQ(body_.plays, (std::vector<Play>{{2, 1.0f, true}, {3, 1.0f, false}, {3, 1.0f, false}}));
    actor.PlayAnimation(Game::ActorKind::Idle, 1.0f, 5);  // past the list: nothing
    actor.PlayAnimation(40, 1.0f, 0);                    // a kind without clips: nothing
    EXPECT_EQ(body_.plays.size(), 3u);
}

TEST_F(Actors, SeededPositionsComeFromTheFirstMersenneTwisterOutput)
{
    // The first output of MT19937 seeded with 5489 is 3499211612.
    EXPECT_EQ(Game::SeededPosition(5489, 3), 2u);
    // The output is scaled to the count, not reduced by remainder: 3499211612 / 2^32 x 1000 is
    // about 814.7, cut to 814, where the remainder would be 612. For a count of 3 the same gives
    // 2.44, hence 2.
    EXPECT_EQ(Game::SeededPosition(5489, 1000), 814u);
    EXPECT_EQ(Game::SeededPosition(5489, 1), 0u);
    // An empty list also yields 0, so a caller must check for emptiness before using the result as
    // an index.
    EXPECT_EQ(Game::SeededPosition(5489, 0), 0u);
    TestActor& actor = Make();
    actor.PlayAnimationKind(Game::ActorKind::Death, 1.0f, 5489);
    EXPECT_EQ(actor.RememberedDeathIndex(), 2u);
    EXPECT_EQ(body_.plays.back().clip, 6);
}

TEST_F(Actors, RunSpeedAndStatReactions)
{
    TestActor& actor = Make();
    body_.pathSpeed = 46.0f;
    body_.scale = 2.0f;
    // 46 x 250/23 / (1 x 2 x 40 x 1) = 6.25
    EXPECT_FLOAT_EQ(actor.GetRunAnimationSpeed(), 6.25f);
    body_.stats[355] = 150;  // capped at 100: the controller stops, and so does the run
    actor.OnStatChanged(355);
    EXPECT_FLOAT_EQ(body_.rate, 0.0f);
    EXPECT_FLOAT_EQ(actor.GetRunAnimationSpeed(), 0.0f);
    // Restored so that the zero expected next can come only from the stance's movement speed,
    // which is a divisor in the formula above.
    body_.rate = 1.0f;
    type_->stances = [] {
        auto s = MakeStances();
        s->stances[0].movementSpeed = 0.0f;
        return s;
    }();
    EXPECT_FLOAT_EQ(actor.GetRunAnimationSpeed(), 0.0f);
    // Scale follows as 1 + 50 / 100 = 1.5 and replaces the 2 set earlier instead of multiplying
    // it.
    body_.stats[734] = 50;
    actor.OnStatChanged(734);
    EXPECT_FLOAT_EQ(body_.scale, 1.5f);
}

TEST_F(Actors, KnockBackPushesAwayFromThePointKeepingTheFacing)
{
    TestActor& actor = Make();
    body_.rotation = 7.0f;
    actor.KnockBack({100, 100}, 10.0f);  // from its own place: towards increasing x
    // The offset from the point to the actor at (100, 100) is (3, 4), of length 5. Scaled to 10 it
    // becomes (6, 8), giving (106, 108). A push from the actor's own place has no direction to
    // normalise, so it needs the fixed one used above.
    actor.KnockBack({97, 96}, 10.0f);    // 3-4-5 triangle
    EXPECT_EQ(body_.pushes, (std::vector<Utility::Point>{{110, 100}, {106, 108}}));
    // The facing is kept as a direction, though the number is brought back within one turn.
    EXPECT_FLOAT_EQ(body_.rotation, 7.0f - Game::TwoPi);
}

TEST_F(Actors, BlockInterruptsWithTheBlockKindAndTellsListeners)
{
    TestActor& actor = Make();
    actor.Block(0.8f, 17);
    EXPECT_TRUE(actor.Flags() & Game::ActorFlag::Interrupted);
    EXPECT_EQ(body_.plays.back().clip, 3);
    EXPECT_EQ(Journal().back(), "Listener:Block17");
}

TEST_F(Actors, RefusingActorReportsToThePlayerButTakesUninterruptibleActions)
{
    TestActor& actor = Make();
    body_.pathAnswer = PathAnswer::Walk;
    actor.SetFlags(Game::ActorFlag::Refusing, 0);
    // A refused action still returns true; the refusal shows in the sequence passed to the body
    // and in the absence of a current action.
    EXPECT_TRUE(actor.QueueAction(Action("A", 21)));
    EXPECT_EQ(body_.refused, (std::vector<uint16_t>{21}));
    EXPECT_EQ(actor.CurrentAction(), nullptr);
    auto washed = Action("WashedUp", 21);
    washed->uninterruptible = true;
    EXPECT_TRUE(actor.QueueAction(std::move(washed)));
    ASSERT_NE(actor.CurrentAction(), nullptr);
}

// A setter returns true when it knows the key for that kind of value, even if the value itself is
// skipped. Unknown names are skipped for actor_size but raise for the unarmed types and the armour
// surface.
TEST(ActorType, KeysSetTheirFieldsAndBadNamesRaise)
{
    Game::ObjectType owner(L"Metadata/Test");
    struct TestType : Game::ActorType {
        using ActorType::ActorType;
        std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance&) override { return nullptr; }
    } type(owner);
    EXPECT_TRUE(type.SetString("actor_size", L"Epic"));
    EXPECT_EQ(type.actorSize, 3);
    EXPECT_TRUE(type.SetString("actor_size", L"epic"));  // logged and skipped
    EXPECT_EQ(type.actorSize, 3);
    EXPECT_TRUE(type.SetString("basic_action", L"Move"));
    EXPECT_TRUE(type.SetString("basic_action", L"Melee"));
    // Repeated basic_action keys add to the list in the order given instead of replacing each
    // other.
    EXPECT_EQ(type.basicActions, (std::vector<uint16_t>{Actions::NameId16("Move"), Actions::NameId16("Melee")}));
    EXPECT_TRUE(type.SetInt("team", 0x1234));
    // The team is kept as one byte, so only the low part of 0x1234 remains.
    EXPECT_EQ(type.team, 0x34);
    EXPECT_TRUE(type.SetString("main_hand_unarmed_type", L"Bow"));
    EXPECT_EQ(type.mainHandUnarmedType, 14u);
    EXPECT_THROW(type.SetString("off_hand_unarmed_type", L"Spoon"), Resource::Exception);
    EXPECT_THROW(type.SetString("armour_surface_type", L"flesh"), Resource::Exception);
    EXPECT_FALSE(type.SetFloat("team", 1.0f));
    EXPECT_FALSE(type.SetBool("team", true));
    type.Finalise();
    EXPECT_EQ(type.mainHandValue, 6u);
    EXPECT_EQ(type.armourSurfaceType, 1u);
    // FNV-1 folded: a change to the hash would move every action id the server sends.
    EXPECT_EQ(Actions::NameId16(""), 0u);
    // The hash starts from zero, so the first step leaves just the character code 0x61, and
    // folding in an upper half of zero changes nothing. Event ids differ from it by bit fifteen,
    // giving 0x8061.
    EXPECT_EQ(Actions::NameId16("a"), 0x61u);
    EXPECT_EQ(Game::EventNameId16("a"), 0x8061u);
}

// Records whether Start got as far as Begin, which is otherwise not visible from outside.
class Counting : public Actions::Action {
public:
    using Action::Action;
    void Begin() override { ++begun; }
    int begun = 0;
};

// The operations every action shares, on an actor whose costs are checked.
class ActionOperations : public Actors {
protected:
    ActionOperations()
    {
        Make();
        // Costs are charged only for a skill with this data, so the mana cost below would have no
        // effect without it.
        skill_->hasRow = true;
        skill_->manaCost = 10;
    }
    std::shared_ptr<Actions::Skill> skill_ = std::make_shared<Actions::Skill>();
};

TEST_F(ActionOperations, StartPaysAndBeginsOnlyWithLifeLeft)
{
    Counting action(actor_.get(), skill_.get(), 1);
    body_.life = 0;
    // Payment comes before the look at life: mana drops from 50 to 40 although the action never
    // begins.
    action.Start();
    EXPECT_EQ(body_.mana, 40);  // paid
    EXPECT_EQ(action.begun, 0);
    body_.life = 100;
    action.Start();
    EXPECT_EQ(body_.mana, 30);
    EXPECT_EQ(action.begun, 1);
}

TEST_F(ActionOperations, StartCheckOfReachAndCost)
{
    struct Case {
        bool player;
        int32_t x;
        int32_t mana;
        bool hasRow;
        bool canStart;
    };
    const Case cases[] = {
        {true, 119, 50, true, true},    // box distance 119 starts
        {true, 120, 50, true, false},   // 120 is out of reach
        {false, 500, 50, true, true},   // only players are held to the reach
        {false, 0, 9, true, false},     // cost 10 with 9 mana
        {false, 0, 9, false, true},     // no granted-effect data: no cost
    };
    for (const Case& c : cases) {
        // One actor serves all the rows, so everything a row depends on is set again here.
        body_.isPlayer = c.player;
        body_.position = {0, 0};
        body_.mana = c.mana;
        skill_->hasRow = c.hasRow;
        Counting action(actor_.get(), skill_.get(), 1);
        action.targetPoint = {c.x, 0};
        EXPECT_EQ(action.CanStart(), c.canStart) << c.x << ' ' << c.mana;
    }
}

TEST_F(ActionOperations, ReadTakesTheFieldsAndFindsTheTarget)
{
    // Big-endian fields: sequence 0x8005 in two bytes, then target 77, x = 3 and y = -2 in four
    // bytes each, and one byte of flags. Byte 5 is the low byte of the target id, which the
    // variants below change.
    const std::vector<uint8_t> record = {0x80, 0x05, 0, 0, 0, 77, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFE, 0x05};
    Counting action(actor_.get(), skill_.get(), 1);
    action.Read(*TestSupport::StreamOf(record));
    EXPECT_EQ(action.sequenceId, 0x8005);
    EXPECT_EQ(action.flags, 0x05);
    EXPECT_EQ(action.target, target_);
    EXPECT_EQ(action.targetPoint, (Utility::Point{120, 130}));  // the target's own position

    std::vector<uint8_t> noTarget = record;
    noTarget[5] = 0;  // id 0 keeps the target
    action.Read(*TestSupport::StreamOf(noTarget));
    EXPECT_EQ(action.target, target_);
    EXPECT_EQ(action.targetPoint, (Utility::Point{3, -2}));

    std::vector<uint8_t> unknown = record;
    unknown[5] = 78;
    action.Read(*TestSupport::StreamOf(unknown));
    EXPECT_EQ(action.target, nullptr);

    Counting cut(actor_.get(), skill_.get(), 1);
    // Ten bytes end just after x, so the fields already read are kept and y stays at 0.
    cut.Read(*TestSupport::StreamOf(std::vector<uint8_t>(record.begin(), record.begin() + 10)));
    EXPECT_EQ(cut.sequenceId, 0x8005);
    EXPECT_EQ(cut.targetPoint, (Utility::Point{3, 0}));
    EXPECT_EQ(cut.target, nullptr);  // a short read looks nothing up
}

TEST_F(ActionOperations, HitsAreAppliedByKeyAndStrike)
{
    int applied = 0;
    struct Sink {
        int* count;
        void On(const Game::HitRecord*, const Stats::StatLookup*, const Game::HitImpact*) { ++*count; }
    } sink{&applied};
    actor_->hitEvent.Add(&sink, &Sink::On);
    for (const uint8_t strike : {0, 1}) {
        Game::HitRecord record;
        record.sequence = 4;
        record.strikeIndex = strike;
        record.target = 9;
        actor_->AddPendingHit(record);  // not ready: filed
    }
    Counting action(actor_.get(), skill_.get(), 1);
    action.sequenceId = 4;
    EXPECT_FALSE(action.ApplyHit(8));
    // The hit is applied although it was never marked ready, and applying it takes it out of the
    // list, so asking again fails. The hit of strike 1 for the same target stays out of reach
    // until FinishStrike moves the index on.
    EXPECT_TRUE(action.ApplyHit(9));
    EXPECT_FALSE(action.ApplyHit(9));
    EXPECT_EQ(applied, 1);
    action.FinishStrike();
    EXPECT_EQ(action.strikeIndex, 1);
    EXPECT_TRUE(action.ApplyHit(9));  // the next strike's hit
    EXPECT_EQ(applied, 2);
    EXPECT_TRUE(actor_->PendingHits().empty());
}

}  // namespace
