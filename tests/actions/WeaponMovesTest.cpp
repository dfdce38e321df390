// Weapon attacks that move their owner: LeapSlam's clamp, flight time, landing hits
// and shoves; BladeFlurry's dash, its targets along the line and their hits as the
// owner passes them.
#include "StrikeFixture.h"
#include "actions/attacks/BladeFlurry.h"
#include "actions/attacks/Cleave.h"
#include "actions/attacks/FlickerStrike.h"
#include "actions/attacks/LeapSlam.h"
#include "objects/Chest.h"
#include "objects/types/ComponentRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <stdexcept>
#include <vector>

namespace {

using namespace StrikeTests;

// A leap that remembers what its landing hit.
class RecordingLeap : public Actions::LeapSlam {
public:
    using LeapSlam::LeapSlam;
    // Records the id without calling the base handler, so the list holds the landing's hits in the
    // order they were reported.
    void OnLandingHit(Game::GameObject& target) override { landed.push_back(target.Id()); }
    std::vector<uint32_t> landed;
};

// A chain of animation events ending with the animation's end entry (id 0).
struct EventChain {
    // Events point to their successors inside this same vector. Moving a chain keeps the buffer
    // and so the links; a copy's links would still lead into the source.
    std::vector<Game::AnimationEvent> events;
    EventChain(std::initializer_list<std::pair<const char*, float>> entries, float length)
    {
        for (const auto& [name, time] : entries) {
            Game::AnimationEvent e;
            e.id = Game::EventNameId16(name);
            e.time = time;
            events.push_back(e);
        }
        Game::AnimationEvent end;
        end.time = length;
        events.push_back(end);
        // Linked only once the vector has its final size, because growing it could move the events
        // and leave these pointers dangling.
        for (size_t i = 0; i + 1 < events.size(); ++i) events[i].next = &events[i + 1];
    }
    const Game::AnimationEvent& operator[](size_t i) const { return events[i]; }
};

// Shared ground for the tests of moving attacks. The helpers hand stats_ to the attacks they
// build, so a test changes an attack by setting stats there. The expected points follow from an
// owner standing at (100, 100).
class Leaps : public Strikes {
protected:
    Leaps()
    {
        ot_.Emplace<Game::SimpleComponentFactory<Game::ChestComponentType>>();
        positioned_ = L"Positioned { blocking = true }";
        skill_->castTimeMs = 1000;
        stats_.Set(701, 1);  // every roll hits
    }
    // Returned before Begin, so a test can check the start rules, begin it or send it single
    // events. Hits given to the actor must carry the same sequence number, 3, to belong to this
    // leap.
    std::unique_ptr<RecordingLeap> Leap(Point aim)
    {
        auto leap = std::make_unique<RecordingLeap>(*actor_, skill_.get());
        leap->statsOverride = &stats_;
        leap->sequenceId = 3;
        leap->targetPoint = aim;
        return leap;
    }
    std::shared_ptr<Actions::Skill> skill_ = std::make_shared<Actions::Skill>();
};

TEST_F(Leaps, TheFirstLeapReachesSeventyAndRepeatsTheWeaponsReach)
{
    auto leap = Leap({200, 100});
    EXPECT_EQ(leap->GetMaximumDistance(), 70u);
    // The aim is 100 units east of the owner, so Begin pulls it back along the line to 70 units.
    leap->Begin();
    EXPECT_EQ(leap->targetPoint, (Point{170, 100}));
    // With one of two repeats left this is no longer the first leap, and the limit drops from 70
    // to 20.
    leap->repeatCount = 2;
    leap->repeatsLeft = 1;
    EXPECT_EQ(leap->GetMaximumDistance(), 20u);
}

TEST_F(Leaps, TheWalkBackSkipsSpotsAnAllyOrAChestCrowdsButNotAnEnemy)
{
    struct Case {
        const wchar_t* blocks;
        uint8_t team;
        Point landing;
    };
    // The owner and the object at (170, 100) have size 0: a spot within 0 of it is taken.
    const Case cases[] = {
        {L"Stats { }\r\nLife { }\r\nActor { }\r\n", 2, {170, 100}},
        {L"Stats { }\r\nLife { }\r\nActor { }\r\n", 1, {169, 100}},
        {L"Chest { }\r\n", 0, {169, 100}},
    };
    for (const Case& c : cases) {
        Game::GameObject& other = PlaceWith(c.blocks, {170, 100}, c.team);
        // The aim is first cut to 70 units, which is exactly where the object stands. An ally or a
        // chest there moves the landing one unit back towards the owner, to x 169.
        auto leap = Leap({200, 100});
        leap->Begin();
        EXPECT_EQ(leap->targetPoint, c.landing) << c.team;
        // Takes the object off the landing spot, or it would still crowd it in the next case.
        ASSERT_TRUE(Placed(other).Teleport({300, 300 + types_}));
    }
}

TEST_F(Leaps, TheStartCheckIgnoresChestsAndNeedsAnOpenLineInsideTheMap)
{
    PlaceWith(L"Chest { }\r\n", {130, 100}, 0);
    // A chest on the aim does not stop the start, although Begin would then walk the landing back
    // from it.
    EXPECT_TRUE(Leap({130, 100})->CanStart());
    PlaceWith(L"Stats { }\r\nLife { }\r\nActor { }\r\n", {100, 130}, 1);
    EXPECT_FALSE(Leap({100, 130})->CanStart());
    EXPECT_FALSE(Leap({100, 460})->CanStart());
    // This tile lies on the straight line to (140, 100), so the start is refused although the aim
    // itself stays open.
    map_.SetGridLayerValue(115, 100, 1, 0);
    EXPECT_FALSE(Leap({140, 100})->CanStart());
}

TEST_F(Leaps, TheJumpLastsTheScaledTimeBetweenLeavingAndHittingTheGround)
{
    const EventChain chain({{"leave_ground", 0.2f}, {"hit_ground", 0.6f}}, 1.0f);
    // The events are 0.4 s apart, and 100 percent more attack speed halves that. The aim is 40 and
    // 30 units off, 50 in a straight line, so the push runs at 125 and then 250 units a second.
    for (const auto& [speed, seconds] : {std::pair{0, 0.4f}, std::pair{100, 0.2f}}) {
        stats_.Set(Actions::SkillStat::AttackSpeedMain, speed);
        // Emptied on each round because the check below compares the whole list of pushes.
        body_.pushes.clear();
        body_.pushSpeeds.clear();
        auto leap = Leap({140, 130});
        leap->OnAnimationEvent(chain[0]);
        EXPECT_NEAR(leap->jumpDuration, seconds, 1e-6f);
        EXPECT_TRUE(leap->inAir);
        EXPECT_FALSE(leap->IsInterruptible());
        ASSERT_EQ(body_.pushes, std::vector<Point>{(Point{140, 130})});
        EXPECT_NEAR(body_.pushSpeeds[0], 50.0f / seconds, 1e-3f);
    }
}

TEST_F(Leaps, AJumpOfNoTimePutsTheOwnerDownAtOnce)
{
    const EventChain chain({{"leave_ground", 0.6f}, {"hit_ground", 0.6f}}, 1.0f);
    auto leap = Leap({130, 100});
    // Both events fall at 0.6 s, so the flight time is zero and no speed can be had by dividing
    // the distance by it. The owner is placed on the aim instead of being pushed.
    leap->OnAnimationEvent(chain[0]);
    EXPECT_TRUE(body_.pushes.empty());
    EXPECT_EQ(Placed(*owner_).Position(), (Point{130, 100}));
}

TEST_F(Leaps, ALeapWithoutALandingEventRaisesAndTheActorEndsIt)
{
    const EventChain chain({{"leave_ground", 0.2f}}, 1.0f);
    // Called directly, the leap lets the error reach its caller.
    EXPECT_THROW(Leap({130, 100})->OnAnimationEvent(chain[0]), std::runtime_error);

    // Sent through the actor, the same event must not throw; the actor drops the leap and is left
    // without a current action.
    ASSERT_TRUE(actor_->QueueAction(Leap({130, 100})));
    ASSERT_NE(actor_->CurrentAction(), nullptr);
    actor_->OnAnimationEvent(chain[0]);
    EXPECT_EQ(actor_->CurrentAction(), nullptr);
}

TEST_F(Leaps, TheLandingHitsWithinItsRadiusAndEndsTheStrike)
{
    for (const auto& [increase, radius] : {std::pair{0, 15u}, std::pair{100, 30u}}) {
        stats_.Set(Actions::SkillStat::AreaOfEffect, increase);
        EXPECT_EQ(Leap({100, 100})->LandingRadius(), radius);
    }
    // Back to a radius of 15, which takes in the enemy 14 units away and leaves out the one at 17.
    // The ally at 12 units is near enough but on the owner's side.
    stats_.Set(Actions::SkillStat::AreaOfEffect, 0);
    Game::GameObject& near = Place(L"", {114, 100});
    Place(L"", {117, 100});
    Place(L"", {100, 112}, 1);
    auto leap = Leap({100, 100});
    // Sequence 3 and strike 0 match the leap before it lands. The landing applies this hit and
    // moves strikeIndex on to 1.
    AddHit(*actor_, 3, 0, near, true);
    const EventChain chain({{"hit_ground", 0.6f}}, 1.0f);
    leap->OnAnimationEvent(chain[0]);
    EXPECT_EQ(leap->landed, std::vector<uint32_t>{near.Id()});
    EXPECT_EQ(leap->strikeIndex, 1);
    EXPECT_EQ(actor_->applied, std::vector<uint32_t>{near.Id()});
    EXPECT_FALSE(leap->inAir);
}

TEST_F(Leaps, EnemiesOverlappingTheLandingAreShovedOutToBothSizesPlusTwo)
{
    Placed(*owner_).SetSize(5);
    Game::GameObject& east = Place(L"", {105, 100});
    Game::GameObject& north = Place(L"", {100, 94});
    Game::GameObject& ally = Place(L"", {100, 106}, 1);
    Game::GameObject& apart = Place(L"", {112, 112});
    // Sizes 5 and 6 touch at 11 units. The enemies 5 and 6 units away overlap the owner and end 11
    // units out, at (111, 100) and (100, 89); the one at (112, 112) is about 17 away and stays
    // put.
    for (Game::GameObject* o : {&east, &north, &ally, &apart}) Placed(*o).SetSize(6);
    // More than a full turn, so the check below shows that the shove keeps the facing but wraps
    // it: 7 - 6.283 is about 0.717.
    Placed(north).SetRotation(7.0f);
    const EventChain chain({{"hit_ground", 0.6f}}, 1.0f);
    Leap({100, 100})->OnAnimationEvent(chain[0]);
    ASSERT_TRUE(Placed(east).Walking());
    EXPECT_EQ(Placed(east).Walk().EndX(), 111);
    EXPECT_EQ(Placed(east).Walk().EndY(), 100);
    EXPECT_EQ(Placed(north).Walk().EndX(), 100);
    EXPECT_EQ(Placed(north).Walk().EndY(), 89);
    EXPECT_NEAR(Placed(north).Rotation(), 7.0f - 6.2831855f, 1e-5f);
    EXPECT_FALSE(Placed(ally).Walking());
    EXPECT_FALSE(Placed(apart).Walking());
}

class Flurries : public Leaps {
protected:
    std::unique_ptr<Actions::BladeFlurry> Flurry(Point aim)
    {
        auto flurry = std::make_unique<Actions::BladeFlurry>(*actor_, skill_.get());
        flurry->statsOverride = &stats_;
        flurry->sequenceId = 5;
        flurry->targetPoint = aim;
        return flurry;
    }
};

TEST_F(Flurries, TheDashRunsFortyToFiftyFiveUnitsAndTheWallShortensItAndItsTime)
{
    struct Case {
        Point aim;
        bool longDash;
        Point end;
    };
    // A dash under 40 units is stretched, one over 55 is cut and one between is left alone. The
    // aim (400, 500) lies 500 units off in direction (0.6, 0.8), so 55 units give (33, 44). An aim
    // on the owner itself has no direction; the dash then runs east, for 40 units or, with stat
    // 901 set, for 55.
    const Case cases[] = {
        {{100, 100}, false, {140, 100}}, {{100, 100}, true, {155, 100}}, {{300, 100}, false, {155, 100}},
        {{100, 110}, false, {100, 140}}, {{130, 140}, false, {130, 140}}, {{400, 500}, false, {133, 144}},
    };
    for (const Case& c : cases) {
        stats_.Set(901, c.longDash ? 1 : 0);
        auto flurry = Flurry(c.aim);
        flurry->Begin();
        EXPECT_EQ(flurry->targetPoint, c.end) << c.aim.x << " " << c.aim.y;
    }
    stats_.Set(901, 0);
    // The dash ends on the last open tile before this one, 19 units from the owner, and its time
    // shrinks with it.
    map_.SetGridLayerValue(120, 100, 0, 0);
    actor_->seconds.clear();
    auto flurry = Flurry({140, 100});
    flurry->Begin();
    EXPECT_EQ(flurry->targetPoint, (Point{119, 100}));
    // The cast time of one second is the time per 100 units.
    ASSERT_EQ(actor_->kinds.back(), 28u);
    EXPECT_NEAR(actor_->seconds.back(), 0.19f, 1e-5f);
}

TEST_F(Flurries, TargetsAlongTheLineAreListedOnceByDistanceAndHitAsTheOwnerPasses)
{
    // The farther enemy is placed first, so the expected list shows sorting by distance: 20^2 +
    // 2^2 = 404 comes before 30^2 + 3^2 = 909. The ally is left out for its side and (125, 112)
    // for lying 12 units off the line.
    Game::GameObject& far = Place(L"", {130, 103});
    Game::GameObject& near = Place(L"", {120, 98});
    Place(L"", {125, 100}, 1);
    Place(L"", {125, 112});
    for (const Game::GameObject* o : {&far, &near}) AddHit(*actor_, 5, 0, *o);
    auto flurry = Flurry({140, 100});
    flurry->Begin();
    ASSERT_EQ(flurry->entryCount, 2u);
    EXPECT_EQ(flurry->entries[0].objectId, near.Id());
    EXPECT_EQ(flurry->entries[0].distanceSquared, 404u);
    EXPECT_EQ(flurry->entries[1].objectId, far.Id());
    // An entry at distance squared 404 is passed once the owner is beyond sqrt(394).
    body_.position = {119, 100};
    // The owner has covered 19^2 = 361, still below 394; one unit further it is 400, and the near
    // enemy is hit.
    flurry->Update(0.01f);
    EXPECT_TRUE(actor_->applied.empty());
    body_.position = {120, 100};
    flurry->Update(0.01f);
    EXPECT_EQ(actor_->applied, std::vector<uint32_t>{near.Id()});
    // Landing applies the hits of entries the owner has not passed yet, here the far enemy's.
    SendEvent(*flurry, "hit_ground");
    EXPECT_EQ(actor_->applied, (std::vector<uint32_t>{near.Id(), far.Id()}));
}

TEST_F(Flurries, TheDashLastsItsShareOfTheAnimationScaledByItsLength)
{
    const EventChain chain({{"leave_ground", 0.2f}, {"hit_ground", 0.6f}}, 1.0f);
    auto flurry = Flurry({140, 100});
    // Begin must come first, as it settles the end point and so the length that leave_ground turns
    // into a push.
    flurry->Begin();
    flurry->OnAnimationEvent(chain[0]);
    EXPECT_TRUE(flurry->dashing);
    ASSERT_EQ(body_.pushes, std::vector<Point>{(Point{140, 100})});
    // 0.4 s of the animation x 40 units x 0.01: 0.16 s.
    EXPECT_NEAR(body_.pushSpeeds[0], 40.0f / 0.16f, 0.01f);

    // With no hit_ground to follow, the dash's share of the animation cannot be worked out, so the
    // event raises.
    const EventChain broken({{"leave_ground", 0.2f}}, 1.0f);
    EXPECT_THROW(flurry->OnAnimationEvent(broken[0]), std::runtime_error);
}

TEST_F(Flurries, TheStartCheckTestsTheGroundOnlyUpToTheReach)
{
    // The closed tile is 25 units from the owner: inside a reach of 40, so the start is refused,
    // but beyond a reach of 10.
    map_.SetGridLayerValue(125, 100, 0, 0);
    stats_.Set(Actions::SkillStat::Reach, 40);
    EXPECT_FALSE(Flurry({140, 100})->CanStart());
    stats_.Set(Actions::SkillStat::Reach, 10);
    EXPECT_TRUE(Flurry({140, 100})->CanStart());
}

class Flickers : public Leaps {
protected:
    // The sequence steers both the pick among candidates and the order in which landing spots are
    // tried, so tests of either pass their own number.
    std::unique_ptr<Actions::FlickerStrike> Flicker(uint16_t sequence = 5)
    {
        auto flicker = std::make_unique<Actions::FlickerStrike>(*actor_, skill_.get());
        flicker->statsOverride = &stats_;
        flicker->sequenceId = sequence;
        return flicker;
    }
};

TEST_F(Flickers, ThePickTakesTheCandidateIdAtTheIndexOfSequenceAndRepeats)
{
    std::vector<uint32_t> ids;
    for (const Point p : {Point{110, 100}, Point{100, 120}, Point{90, 90}}) ids.push_back(Place(L"", p).Id());
    // The pick indexes the candidates in ascending id order, not in the order they were placed.
    std::sort(ids.begin(), ids.end());
    struct Case {
        uint16_t sequence;
        int32_t repeatsLeft;
        size_t index;
    };
    // 5 x 1652 = 8260 leaves 1, and so does 8260 + 8364; 1652 leaves 2, 3 x 1652 none.
    for (const Case c : {Case{5, 0, 1}, Case{5, 1, 1}, Case{1, 0, 2}, Case{3, 0, 0}}) {
        // The index is (sequence x 1652 + repeatsLeft x 8364) modulo the number of candidates,
        // three here. Sequence 5 with one repeat left gives 16624, which leaves 1.
        auto flicker = Flicker(c.sequence);
        flicker->repeatsLeft = c.repeatsLeft;
        flicker->PickFlickerTarget();
        ASSERT_NE(flicker->target, nullptr);
        EXPECT_EQ(flicker->target->Id(), ids[c.index]);
        EXPECT_EQ(flicker->targetPoint, Placed(*flicker->target).Position());
    }
}

TEST_F(Flickers, ChestsMinesTrapsAndWalledEnemiesAreNeverCandidates)
{
    PlaceWith(L"Stats { }\r\nLife { }\r\nChest { }\r\n", {110, 100});
    Place(L"stat_339 = 1", {100, 110});
    Place(L"stat_903 = 1", {90, 100});
    Place(L"", {100, 80});
    // Closes the line between the owner and the enemy at (100, 80), the one object here that would
    // otherwise qualify.
    map_.SetGridLayerValue(100, 90, 1, 0);
    auto flicker = Flicker();
    EXPECT_FALSE(flicker->HasFlickerCandidate());
    flicker->PickFlickerTarget();
    EXPECT_EQ(flicker->target, nullptr);
    // A point 20 units away does not make up for the missing target. The distance limit is then
    // 255, not the 40 that applies once a target is set.
    flicker->targetPoint = {120, 100};
    EXPECT_FALSE(flicker->CanStart());
    EXPECT_EQ(flicker->GetMaximumDistance(), 255u);
}

TEST_F(Flickers, TheStartCheckWantsALivingHostileActor)
{
    // Has life but no Actor block, which is enough to refuse the start. The limit of 40 holds for
    // both objects, so it does not depend on the target being a valid one.
    Game::GameObject& prop = PlaceWith(L"Stats { }\r\nLife { }\r\n", {120, 100});
    Game::GameObject& enemy = Place(L"", {120, 110});
    for (const auto& [object, can] : {std::pair{&prop, false}, std::pair{&enemy, true}}) {
        auto flicker = Flicker();
        flicker->SetTargetObject(object);
        flicker->targetPoint = Placed(*object).Position();
        EXPECT_EQ(flicker->CanStart(), can);
        EXPECT_EQ(flicker->GetMaximumDistance(), 40u);
    }
}

TEST_F(Flickers, TheRingsAreWalkedInTheOrderTheSequenceGivesAndSkipClosedGround)
{
    Game::GameObject& enemy = Place(L"", {140, 140});
    struct Case {
        uint16_t sequence;
        Point spot;
    };
    // Bit 0 turns the x walk upwards, the low two bits above 1 turn the y walk downwards.
    for (const Case c : {Case{4, {141, 139}}, Case{5, {139, 139}}, Case{6, {141, 141}}}) {
        // Sequence 4 has both low bits clear, so x starts at 141 going down and y at 139 going up.
        // Sequence 5 starts x at 139 instead, and 6 starts y at 141.
        auto flicker = Flicker(c.sequence);
        flicker->SetTargetObject(&enemy);
        flicker->targetPoint = {140, 140};
        EXPECT_EQ(flicker->FindFlickerSpot(), c.spot) << c.sequence;
    }
    // With its first spot closed, sequence 5 goes on to (139, 140): y advances before x does.
    map_.SetGridLayerValue(139, 139, 0, 0);
    auto flicker = Flicker(5);
    flicker->SetTargetObject(&enemy);
    flicker->targetPoint = {140, 140};
    EXPECT_FALSE(flicker->IsFreeFlickerSpot({139, 139}));
    EXPECT_EQ(flicker->FindFlickerSpot(), (Point{139, 140}));
}

TEST_F(Flickers, ContactPutsTheOwnerBesideTheTargetFacingItAndStrikes)
{
    Game::GameObject& enemy = Place(L"", {140, 140});
    auto flicker = Flicker(4);
    flicker->SetTargetObject(&enemy);
    flicker->targetPoint = {140, 140};
    AddHit(*actor_, 4, 0, enemy);
    SendEvent(*flicker, "contact");
    EXPECT_EQ(Placed(*owner_).Position(), (Point{141, 139}));
    // From (141, 139) the target lies at (-1, +1). atan2(1, -1) is three quarters of pi, and
    // taking it from a full turn leaves five quarters.
    EXPECT_NEAR(Placed(*owner_).Rotation(), 6.2831855f - std::atan2(1.0f, -1.0f), 1e-5f);
    EXPECT_EQ(flicker->strikeIndex, 1);
    EXPECT_EQ(actor_->applied, std::vector<uint32_t>{enemy.Id()});

    // Without an open line to the target point the owner only turns.
    ASSERT_TRUE(Placed(*owner_).Teleport({100, 100}));
    map_.SetGridLayerValue(120, 120, 1, 0);
    auto blocked = Flicker(4);
    blocked->SetTargetObject(&enemy);
    blocked->targetPoint = {140, 140};
    // Finding no spot is reported as the owner's own position, so the teleport that follows leaves
    // it in place.
    EXPECT_EQ(blocked->FindFlickerSpot(), (Point{100, 100}));
    blocked->TeleportToTarget();
    EXPECT_EQ(Placed(*owner_).Position(), (Point{100, 100}));
}

// Plays an animation's events on an action frame by frame: each frame first sends the
// events whose time has come, then updates the action and calls `after` (frames from 1).
void PlayFrames(Actions::Action& action, const EventChain& chain, float frame,
                const std::function<void(int frameNumber, const char* sent)>& after)
{
    // Index of the next event to send. The end entry is never sent: the loop stops after the frame
    // that sent the last event before it, with that frame's update and callback still run. When
    // one frame sends several events, the callback gets only the last name.
    size_t next = 0;
    float t = 0.0f;
    for (int n = 1; next + 1 < chain.events.size(); ++n) {
        t += frame;
        const char* sent = nullptr;
        while (next + 1 < chain.events.size() && chain[next].time <= t) {
            action.OnAnimationEvent(chain[next]);
            sent = chain[next].name.c_str();
            ++next;
        }
        action.Update(frame);
        after(n, sent);
    }
}

EventChain Named(std::initializer_list<std::pair<const char*, float>> entries, float length)
{
    // The constructor keeps only the ids made from the names, while PlayFrames reports names, so
    // they are filled in here by position. The end entry stays unnamed.
    EventChain chain(entries, length);
    auto name = entries.begin();
    for (size_t i = 0; i < entries.size(); ++i, ++name) chain.events[i].name = name->first;
    return chain;
}

TEST_F(Leaps, ACleavePlayedFrameByFrameHitsInSwingOrderBetweenBeginAndEnd)
{
    Game::GameObject& north = Place(L"", {100, 90});
    Game::GameObject& ahead = Place(L"", {110, 100});
    Game::GameObject& south = Place(L"", {100, 110});
    Actions::Cleave cleave(*actor_, nullptr);
    cleave.statsOverride = &stats_;
    cleave.sequenceId = 6;
    cleave.targetPoint = {130, 100};
    for (const Game::GameObject* o : {&north, &ahead, &south}) AddHit(*actor_, 6, 0, *o);
    cleave.Begin();
    const EventChain chain = Named({{"begin", 0.1f}, {"end", 0.6f}}, 0.8f);
    std::vector<std::pair<uint32_t, int>> hits;
    int beginFrame = 0, endFrame = 0;
    // Newly applied ids are stored with the current frame number, so the list shows both the order
    // and the timing of the hits.
    PlayFrames(cleave, chain, 1.0f / 60.0f, [&](int n, const char* sent) {
        if (sent && std::string(sent) == "begin") beginFrame = n;
        if (sent && std::string(sent) == "end") endFrame = n;
        while (hits.size() < actor_->applied.size()) hits.emplace_back(actor_->applied[hits.size()], n);
    });
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].first, north.Id());
    EXPECT_EQ(hits[1].first, ahead.Id());
    EXPECT_EQ(hits[2].first, south.Id());
    // The swing of 0.3 s meets the side at about 18 %, the middle at half, the other
    // side at about 82 %: frames 3 or 4, 9 and 14 or 15 after the swing began.
    EXPECT_EQ(beginFrame, 6);
    // Counted from the begin event and with one frame of slack, so rounding in the frame times
    // does not matter.
    EXPECT_NEAR(hits[0].second - beginFrame, 3.5, 1.0);
    EXPECT_NEAR(hits[1].second - beginFrame, 9, 1.0);
    EXPECT_NEAR(hits[2].second - beginFrame, 14.5, 1.0);
    EXPECT_LT(hits[2].second, endFrame);
    // All three hits belong to one swing, so the strike is counted once.
    EXPECT_EQ(cleave.strikeIndex, 1);
}

TEST_F(Leaps, ALeapPlayedFrameByFrameLandsAtHitGround)
{
    // About 14.1 units from the landing point, inside the radius of 15, but more than 50 from
    // where the owner starts.
    Game::GameObject& there = Place(L"", {150, 110});
    auto leap = Leap({140, 100});
    leap->Begin();
    const EventChain chain = Named({{"leave_ground", 0.2f}, {"hit_ground", 0.6f}}, 1.0f);
    int leaveFrame = 0, landFrame = 0, landedFrame = 0;
    PlayFrames(*leap, chain, 1.0f / 60.0f, [&](int n, const char* sent) {
        if (sent && std::string(sent) == "leave_ground") leaveFrame = n;
        if (sent && std::string(sent) == "hit_ground") landFrame = n;
        if (landedFrame == 0 && !leap->landed.empty()) landedFrame = n;
        // The body flies as pushed: straight, at the pushed speed.
        if (!body_.pushes.empty() && body_.position != body_.pushes[0]) {
            const float dx = static_cast<float>(body_.pushes[0].x - body_.position.x);
            // 40 units in 0.4 s is 100 units a second, or 1.67 a frame, which rounds to 2. The
            // body arrives after 20 steps, within the 24 frames between the events, and the
            // minimum keeps it from overshooting.
            const float step = body_.pushSpeeds[0] / 60.0f;
            body_.position.x += static_cast<int32_t>(std::lround(std::min(step, dx)));
        }
        // Checked on every frame: the flag is set from the frame that sends leave_ground until the
        // one that sends hit_ground, which already clears it.
        EXPECT_EQ(leap->inAir, leaveFrame != 0 && landFrame == 0);
    });
    EXPECT_EQ(leaveFrame, 12);
    EXPECT_EQ(landFrame, 36);
    EXPECT_EQ(landedFrame, landFrame);
    EXPECT_EQ(leap->landed, std::vector<uint32_t>{there.Id()});
    EXPECT_EQ(body_.position, (Point{140, 100}));
    EXPECT_EQ(leap->strikeIndex, 1);
}

}  // namespace
