// Cleave and Sweep.
#include "actions/attacks/Cleave.h"

#include "actions/NameIds.h"
#include "actions/TargetSearch.h"
#include "actions/attacks/AttackTiming.h"
#include "actions/attacks/StrikeAction.h"
#include "objects/Actor.h"
#include "objects/AnimationMetadata.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Actions {

namespace {
// Each swing searches the circle around the owner, gives every object it keeps a key for where the
// swing meets it, and sorts the list by key. Update then turns the elapsed time into a phase in
// the same scale and hits the entries the phase has passed. Begin only rolls and previews; the
// list itself is built later, at the "begin" event for Cleave and at contact for Sweep. The index
// nextHit is shared by all the steps that apply hits, so an entry is not hit twice. Completion
// hits the rest and empties the list before a repeat.
constexpr uint32_t CleaveKind = 8, SweepKind = 14;
// Works as a key because every comparison with it is false: no phase is ever greater than it.
constexpr float NotANumber = std::numeric_limits<float>::quiet_NaN();

bool AnyOffset(int64_t, int64_t) { return true; }
}  // namespace

// A plain a < b would treat a key that is not a number as equal to every other key, which breaks
// the ordering std::stable_sort requires. Here two such keys are equal to each other and come
// after all numbers.
bool SwingKeyBefore(float a, float b)
{
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
}

// The capacity is cut to MaxEntries because the hits array has exactly that many places and
// AddEntry checks only the capacity.
SwingAttack::SwingAttack(Game::Actor& actor_, Skill* skill_, uint16_t typeId_, uint32_t capacity)
    : AttackAction(actor_, skill_, typeId_), capacity_(std::min(capacity, MaxEntries))
{
}

// An increase of 50 gives 3000 / 100 = 30 units. The division drops the fraction: 33 gives 2660 /
// 100 = 26.
uint32_t SwingRadius(int32_t areaIncrease)
{
    const uint32_t scaled = 20u * static_cast<uint32_t>(areaIncrease) + 2000u;
    return static_cast<uint32_t>(static_cast<int32_t>(scaled) / 100);
}

uint32_t SwingAttack::Radius() const { return SwingRadius(Stat(SkillStat::AreaOfEffect)); }

// Turns the aim a quarter and scales it to length 1: an aim 10 units along +x gives (0, 1). When
// the aim is the owner's own spot, the result makes every CleaveKey not a number, so the whole
// list waits for the end of the swing.
Utility::PointF CleaveAcross(Utility::Point owner, Utility::Point aim)
{
    const float dx = static_cast<float>(int64_t{aim.x} - owner.x);
    const float dy = static_cast<float>(int64_t{aim.y} - owner.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    // An aim at the owner's own spot gives no direction.
    return length == 0.0f ? Utility::PointF{NotANumber, NotANumber} : Utility::PointF{-dy / length, dx / length};
}

// The sign of the dot product of the two offsets decides, so no angle or root is needed. With the
// aim on the owner's own spot the product is 0 and everything counts as in front.
bool InCleaveFront(Utility::Point owner, Utility::Point aim, Utility::Point p)
{
    return (int64_t{p.x} - owner.x) * (int64_t{aim.x} - owner.x) + (int64_t{p.y} - owner.y) * (int64_t{aim.y} - owner.y) >= 0;
}

// The part of the object's offset that lies along `across`, divided by the offset's length. With
// `across` (0, 1), an object at offset (3, 4) gets 4 / 5 = 0.8. Distance does not matter, only
// direction.
float CleaveKey(Utility::Point owner, Utility::Point p, Utility::PointF across)
{
    const float ox = static_cast<float>(int64_t{p.x} - owner.x);
    const float oy = static_cast<float>(int64_t{p.y} - owner.y);
    // An object on the owner's own spot has no direction.
    if (ox == 0.0f && oy == 0.0f) return NotANumber;
    return (ox * across.x + oy * across.y) / std::sqrt(ox * ox + oy * oy);
}

// The phase runs past the keys at both ends, since they only span -1 to 1. With factor 1, a key of
// -1 is passed after about 0.055 s, a key of 0 after 0.15 s and a key of 1 after about 0.245 s.
float CleavePhase(float seconds, float factor) { return seconds / (0.3f * factor) * 3.1415925f - 1.5707963f; }

float CleaveDurationFactor(bool dualWielding, int32_t mainIncrease, int32_t offIncrease)
{
    return dualWielding ? BothHandsDurationFactor(mainIncrease, offIncrease) : HandDurationFactor(mainIncrease);
}

// When the list is full, later objects are dropped without a sign. Sorting comes afterwards, so
// the order of the search, not the key, decides who gets a place.
void SwingAttack::AddEntry(uint32_t objectId, float key)
{
    if (hitCount < capacity_) hits[hitCount++] = {objectId, key};
}

// Must run before the first entry is hit, because nextHit is a position in the sorted order. Only
// the used part of the array is sorted.
void SwingAttack::SortEntries()
{
    // Equal keys keep the order the search met them in.
    std::stable_sort(hits.begin(), hits.begin() + hitCount,
              [](const SwingHit& a, const SwingHit& b) { return SwingKeyBefore(a.key, b.key); });
}

void SwingAttack::Update(float elapsed)
{
    // The clock stands still while nothing is waiting, so swingTime starts to count with the first
    // update after the list is built, not with the action.
    if (nextHit >= hitCount) return;
    swingTime += elapsed;
    // One long step may pass several keys, hence the loop below. A key that is not a number stops
    // it, and as those are sorted last, no reachable entry is left behind them.
    const float phase = SwingPhase();
    while (nextHit < hitCount && phase > hits[nextHit].key) OnHitTarget(hits[nextHit++]);
}

void SwingAttack::OnHitTarget(const SwingHit& entry) { ApplyHit(entry.objectId); }

void SwingAttack::OnActionComplete()
{
    while (nextHit < hitCount) OnHitTarget(hits[nextHit++]);
    // The next swing appends at hitCount, so the list must be empty before Begin runs again.
    hitCount = nextHit = 0;
    swingTime = 0.0f;
    // The value before the count goes down decides: starting from 2, the action begins twice more
    // and completes the third time, leaving -1. The subtraction is unsigned so that it cannot
    // overflow.
    const int32_t left = repeatsLeft;
    repeatsLeft = static_cast<int32_t>(static_cast<uint32_t>(left) - 1u);
    if (left > 0) {
        FinishStrike();
        Begin();
    } else {
        actor->CompleteAction();
    }
}

void SwingAttack::SearchSwingArea(const std::function<bool(int64_t, int64_t)>& keep,
                                  const std::function<void(Game::GameObject&)>& visit) const
{
    const Terrain::TileMap* map = Map();
    // Without a map nothing is visited, and the swing runs with an empty list.
    if (map == nullptr) return;
    const Utility::Point centre = OwnerPosition();
    GatherTargetsInRadius(
        *map, centre, Radius(), OwnerTeam(), HostileVariant::AreaHit,
        [&](Game::PathOccupant& filed, TargetFacts& facts) {
            // Occupants that are not Positioned are turned away here, which is what the
            // static_cast in the second callback relies on.
            const auto* placed = dynamic_cast<Game::Positioned*>(&filed);
            if (placed == nullptr) return false;
            const Utility::Point p = placed->Position();
            if (!keep(int64_t{p.x} - centre.x, int64_t{p.y} - centre.y)) return false;
            facts = ReadTargetFacts(placed->Object());
            return true;
        },
        [&](Game::PathOccupant& filed) { visit(static_cast<Game::Positioned&>(filed).Object()); });
}

Cleave::Cleave(Game::Actor& actor_, Skill* skill_) : SwingAttack(actor_, skill_, NameId16("Cleave"), 20) {}

bool Cleave::DualWielding() const { return Stat(SkillStat::DualWielding) != 0; }

// Turns the offset back into a map point, as InCleaveFront takes positions. The aim is read at
// each call, so preview and list each use targetPoint as it stands at that moment.
bool Cleave::InFront(int64_t dx, int64_t dy) const
{
    const Utility::Point owner = OwnerPosition();
    return InCleaveFront(owner, targetPoint, {static_cast<int32_t>(owner.x + dx), static_cast<int32_t>(owner.y + dy)});
}

// With a radius of 20 and an owner size of 2 this is 12.
uint32_t Cleave::GetMaximumDistance() const { return Radius() - static_cast<uint32_t>(OwnerSize()) - 6u; }

// SwingPhase uses this factor as well, so it sets the pace at which the list is worked off, not
// just the length of the attack.
float Cleave::GetAttackDurationFactor() const
{
    if (!DualWielding()) return AttackAction::GetAttackDurationFactor();
    return CleaveDurationFactor(true, Stat(SkillStat::AttackSpeedMain), Stat(SkillStat::AttackSpeedOff));
}

void Cleave::Begin()
{
    // The attack time stats are in milliseconds. With one weapon, only the main hand's time
    // counts.
    const float seconds = DualWielding()
                              ? BothHandsSeconds(Stat(SkillStat::AttackTimeMain), Stat(SkillStat::AttackTimeOff))
                              : static_cast<float>(Stat(SkillStat::AttackTimeMain)) * 0.001f;
    PlayStrike(true, CleaveKind, seconds);
    PreviewTargets();
}

void Cleave::PreviewTargets()
{
    const bool dual = DualWielding();
    SearchSwingArea([this](int64_t dx, int64_t dy) { return InFront(dx, dy); },
                    [&](Game::GameObject& object) {
                        const bool mainHandHit = RollAttackHit(*this, object, 1);
                        // The off hand is not rolled at all without dual wielding and is then
                        // reported as a miss. The preview is called even when both hands miss,
                        // unlike Sweep's.
                        const bool offHandHit = dual && RollAttackHit(*this, object, 0);
                        OnCleavePreview(object, mainHandHit, offHandHit);
                    });
}

// Adds to whatever the list holds, so it counts on OnActionComplete having emptied it after the
// previous swing.
void Cleave::CollectSwingTargets(Utility::PointF perpendicular)
{
    const Utility::Point owner = OwnerPosition();
    SearchSwingArea([this](int64_t dx, int64_t dy) { return InFront(dx, dy); },
                    [&](Game::GameObject& object) {
                        const Utility::Point p = static_cast<Game::Positioned&>(object.GetPositioned()).Position();
                        AddEntry(object.Id(), CleaveKey(owner, p, perpendicular));
                    });
    SortEntries();
}

void Cleave::OnAnimationEvent(const Game::AnimationEventBase& event)
{
    const uint16_t id = EventIdOf(event);
    if (id == EventId::Begin) {
        CollectSwingTargets(CleaveAcross(OwnerPosition(), targetPoint));
    } else if (id == EventId::End) {
        // Calls ApplyHit itself, so an override of OnHitTarget does not see these entries. Moving
        // nextHit to the end leaves nothing for OnActionComplete to hit again.
        for (; nextHit < hitCount; ++nextHit) ApplyHit(hits[nextHit].objectId);
        FinishStrike();
    } else if (id == EventId::Contact) {
        OnContact(event);
    }
}

float Cleave::SwingPhase() const { return CleavePhase(swingTime, GetAttackDurationFactor()); }

Sweep::Sweep(Game::Actor& actor_, Skill* skill_) : SwingAttack(actor_, skill_, NameId16("Sweep"), 30) {}

uint32_t Sweep::GetMaximumDistance() const { return target ? Radius() - 6u : 120u; }

void Sweep::Begin()
{
    const uint32_t castMs = skill ? skill->castTimeMs : 0u;
    PlayStrike(true, SweepKind, static_cast<float>(castMs) * 0.001f);
    PreviewTargets();
}

void Sweep::PreviewTargets()
{
    SearchSwingArea(AnyOffset, [&](Game::GameObject& object) {
        if (RollAttackHit(*this, object, 1)) OnSweepPreview(object);
    });
}

// A key says how far the swing must turn from `start` to reach the object. Angles are measured
// from +y towards +x, and keys grow as that angle falls.
void Sweep::CollectSweepTargets(float start)
{
    SearchSwingArea(AnyOffset, [&](Game::GameObject& object) {
        const Utility::Point p = static_cast<Game::Positioned&>(object.GetPositioned()).Position();
        const Utility::Point owner = OwnerPosition();
        // The difference may lie outside one turn, and the loops below bring it back. With start
        // 0, an object straight along +x has angle 1.57, so its key becomes -1.57 + 6.28 = 4.71.
        float key = start - std::atan2(static_cast<float>(int64_t{p.x} - owner.x),
                                       static_cast<float>(int64_t{p.y} - owner.y));
        while (key < 0.0f) key += 6.2831855f;
        while (key > 6.2831855f) key -= 6.2831855f;
        AddEntry(object.Id(), key);
    });
    SortEntries();
}

void Sweep::OnContact(const Game::AnimationEventBase& event)
{
    (void)event;
    const float facing = static_cast<Game::Positioned&>(OwnerObject().GetPositioned()).Rotation();
    // The swing starts 30 degrees (pi / 6) off the facing. With facing 0, an object along -x gets
    // key 1.05 and is hit after about 0.06 s, while one straight along +y gets 5.76 and is hit
    // after about 0.33 s.
    CollectSweepTargets(-facing - 0.5235988f);
}

// The phase is not capped at 300 degrees: while entries wait it runs on, and a key near a full
// turn is passed after about 0.36 s.
float Sweep::SwingPhase() const
{
    // 300 degrees per 0.3 s, whatever the attack speed.
    return swingTime * 3.3333333f * 5.2359877f;
}

}  // namespace Actions
