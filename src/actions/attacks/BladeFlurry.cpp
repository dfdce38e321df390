// BladeFlurry.
#include "actions/attacks/BladeFlurry.h"

#include "actions/NameIds.h"
#include "actions/TargetSearch.h"
#include "actions/WieldedWeapons.h"
#include "actions/attacks/Flight.h"
#include "actions/attacks/StrikeAction.h"
#include "app/Random.h"
#include "objects/Actor.h"
#include "objects/AnimationMetadata.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "objects/pathing/LineWalk.h"
#include "objects/pathing/Occupancy.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <cmath>

namespace Actions {

namespace {
// Dashes the owner along a line and hits what lies near it as the owner passes. Begin fixes the
// end point, starts the strike animation and gathers the entries once, sorted by distance from the
// start. The leave-ground event starts the flight, Update hits entries as the owner's distance
// catches up with theirs, and the hit-ground event hits the rest. These steps share startPoint,
// targetPoint and the entry list, so Begin has to come first.
constexpr uint32_t FlurryKind = 28;
constexpr int32_t LongestDash = 55;
// Stat 901 lengthens the dash and shortens the reach.
constexpr int32_t LongDashStat = 901;

uint32_t SquaredLength(Utility::Point from, Utility::Point to)
{
    // Unsigned wrapping does no harm to the square: a difference of -3 becomes 2^32 - 3, whose
    // square wraps to 9.
    const uint32_t dx = static_cast<uint32_t>(to.x) - static_cast<uint32_t>(from.x);
    const uint32_t dy = static_cast<uint32_t>(to.y) - static_cast<uint32_t>(from.y);
    return dx * dx + dy * dy;
}

// v scaled to the length, each component truncated.
Utility::Point ScaledTo(Utility::Point v, int32_t length)
{
    // The vector must not be zero, since its length is the divisor; Begin replaces a zero vector
    // beforehand. (3, 4) scaled to 55 has the factor 11 and gives (33, 44).
    const float f = static_cast<float>(length) / std::sqrt(static_cast<float>(SquaredLength({0, 0}, v)));
    return {Utility::CheckedFloatToInt<int32_t>(static_cast<float>(v.x) * f),
            Utility::CheckedFloatToInt<int32_t>(static_cast<float>(v.y) * f)};
}
}  // namespace

BladeFlurry::BladeFlurry(Game::Actor& actor_, Skill* skill_) : AttackAction(actor_, skill_, NameId16("BladeFlurry")) {}

bool BladeFlurry::LongDash() const { return Stat(LongDashStat) != 0; }

uint32_t BladeFlurry::GetMaximumDistance() const { return LongDash() ? 30u : 120u; }

void BladeFlurry::Begin()
{
    const Utility::Point s = OwnerPosition();
    startPoint = s;
    // A target 10 away is pushed out to 40 and one 200 away is pulled in to 55. With the long dash
    // both limits are 55, so the aimed distance no longer matters.
    const int32_t shortest = LongDash() ? 55 : 40;
    Utility::Point v{static_cast<int32_t>(static_cast<uint32_t>(targetPoint.x) - static_cast<uint32_t>(s.x)),
                     static_cast<int32_t>(static_cast<uint32_t>(targetPoint.y) - static_cast<uint32_t>(s.y))};
    // A target on the owner's own spot gives no direction, so the dash goes along positive x.
    if (v.x == 0 && v.y == 0) v = {shortest, 0};
    const uint32_t shortestSquared = static_cast<uint32_t>(shortest * shortest);
    if (SquaredLength({0, 0}, v) < shortestSquared) v = ScaledTo(v, shortest);
    if (SquaredLength({0, 0}, v) > static_cast<uint32_t>(LongestDash * LongestDash)) v = ScaledTo(v, LongestDash);
    targetPoint = {static_cast<int32_t>(static_cast<uint32_t>(s.x) + static_cast<uint32_t>(v.x)),
                   static_cast<int32_t>(static_cast<uint32_t>(s.y) + static_cast<uint32_t>(v.y))};

    // The dash ends before the first spot the owner cannot stand on.
    if (const Terrain::TileMap* map = Map()) {
        const int32_t clearance = Game::ClearanceOf(OwnerSize());
        // Starting from the owner's position makes a dash that is blocked at once end where it
        // began.
        Utility::Point last = s;
        Game::StepLineWithSides(s, targetPoint, [&](Utility::Point p) {
            if (map->GetGridLayerValue(p.x, p.y, 0) < clearance) return true;
            last = p;
            return false;
        });
        targetPoint = last;
    }

    const float castSeconds = static_cast<float>(skill ? skill->castTimeMs : 0u) * 0.001f;
    // The cast time stands for 100 units of dash: 800 ms over 50 units gives 0.8 * 50 * 0.01 = 0.4
    // seconds.
    PlayStrike(true, FlurryKind,
               castSeconds * std::sqrt(static_cast<float>(SquaredLength(startPoint, targetPoint))) * 0.01f);
    // Has to follow the shortening of targetPoint, because the entries are gathered along the
    // final line.
    CollectEntries();

    const auto kinds = GetWieldedWeaponKinds(skill.get(), Owner());
    const bool mainUsable = CanHandUseWeapon(skill.get(), kinds.first);
    const bool offUsable = CanHandUseWeapon(skill.get(), kinds.second);
    // True is the main hand. It is picked at random when both can strike, and is the main hand
    // when neither can.
    const bool hand = mainUsable && offUsable ? Utility::RandomBelow(2) != 0 : mainUsable || !offUsable;
    for (uint32_t i = 0; i < entryCount; ++i)
        if (Game::GameObject* object = OwnerObject().GetWorld().GetObjectManager().Find(entries[i].objectId))
            if (RollAttackHit(*this, *object, hand ? 1 : 0)) OnFlurryRoll(*object, hand);
}

void BladeFlurry::CollectEntries()
{
    entryCount = nextEntry = 0;
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return;
    const uint8_t team = OwnerTeam();
    const Utility::Point s = startPoint;
    Game::StepLineWithSides(s, targetPoint, [&](Utility::Point p) {
        // Low layer-1 ground ends the gathering, so objects near later points of the line are not
        // listed from there.
        if (map->GetGridLayerValue(p.x, p.y, 1) < 5) return true;
        VisitObjectsNear(*map, p, 8, 1, 5, [&](Game::GameObject& object) {
            const Utility::Point q = static_cast<Game::Positioned&>(object.GetPositioned()).Position();
            // The Curse variant lets mines and traps through, which the Attack variant would
            // refuse.
            if (!IsValidHostileTarget(object, team, HostileVariant::Curse) || !HasClearLineTo(*map, q, s)) return false;
            const uint32_t id = object.Id();
            const auto listed = entries.begin() + entryCount;
            // Neighbouring points of the line find the same object again, so its id is checked to
            // keep it from being hit twice. Once the list is full, further objects are dropped.
            if (entryCount < MaxEntries &&
                std::none_of(entries.begin(), listed, [id](const Entry& e) { return e.objectId == id; }))
                entries[entryCount++] = {id, SquaredLength(s, q)};
            return false;
        });
        return false;
    });
    // Equal distances keep their line order.
    std::stable_sort(entries.begin(), entries.begin() + entryCount,
                     [](const Entry& a, const Entry& b) { return a.distanceSquared < b.distanceSquared; });
}

void BladeFlurry::Update(float elapsed)
{
    (void)elapsed;
    if (nextEntry >= entryCount) return;
    // The margin of 10 lets an entry at squared distance 9 be hit while the owner is still at the
    // start. The list is sorted, so the loop may stop at the first entry too far away; those
    // beyond the dash's end wait for the hit-ground event.
    const uint32_t passed = SquaredLength(OwnerPosition(), startPoint) + 10u;
    while (nextEntry < entryCount && entries[nextEntry].distanceSquared < passed) HitEntry(entries[nextEntry++]);
}

void BladeFlurry::HitEntry(const Entry& entry) { ApplyHit(entry.objectId); }

void BladeFlurry::OnAnimationEvent(const Game::AnimationEventBase& event)
{
    const uint16_t id = EventIdOf(event);
    if (id == EventId::LeaveGround) {
        const FlightTimes times = ReadFlightTimes(event, "No hit event in blade flurry");
        const float castSeconds = static_cast<float>(skill ? skill->castTimeMs : 0u) * 0.001f;
        const float perUnit = GetAttackDurationFactor() * castSeconds / times.length;
        const float length = std::sqrt(static_cast<float>(SquaredLength(startPoint, targetPoint)));
        // A dash of no length starts no flight; its entries are still hit by Update or the
        // hit-ground event.
        if (OwnerPosition() == targetPoint) return;
        // The flight takes the airborne share of the dash time: 0.5 airborne of length 1, a 1
        // second cast, factor 1 and 40 units give 0.2 seconds.
        FlyOwnerTo(Owner(), targetPoint, times.airborne * perUnit * length * 0.01f);
        dashing = true;
    } else if (id == EventId::HitGround) {
        while (nextEntry < entryCount) HitEntry(entries[nextEntry++]);
        dashing = false;
    } else if (id == EventId::Contact) {
        OnContact(event);
    }
}

bool BladeFlurry::CanStart()
{
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return false;
    const Utility::Point from = OwnerPosition();
    const int32_t clearance = Game::ClearanceOf(OwnerSize());
    const uint32_t reach = static_cast<uint32_t>(Stat(SkillStat::Reach)) + static_cast<uint32_t>(OwnerSize());
    bool blocked = false;
    Game::StepLineWithSides(from, targetPoint, [&](Utility::Point p) {
        if (map->GetGridLayerValue(p.x, p.y, 0) < clearance) {
            blocked = true;
            return true;
        }
        // Walking past the reach ends the test without blocking. An obstacle farther out does not
        // refuse the start, since Begin shortens the dash before it.
        return SquaredLength(from, p) > reach * reach;
    });
    return !blocked && AttackAction::CanStart();
}

void BladeFlurry::OnActionComplete()
{
    // Emptying the list keeps a later Update from hitting entries of the finished dash.
    entryCount = nextEntry = 0;
    RepeatingAction::OnActionComplete();
}

}  // namespace Actions
