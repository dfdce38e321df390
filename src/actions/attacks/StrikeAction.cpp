// Melee strikes.
#include "actions/attacks/StrikeAction.h"

#include "actions/TargetSearch.h"
#include "actions/attacks/AttackTiming.h"
#include "objects/GameObject.h"
#include "objects/HitRolls.h"
#include "objects/Positioned.h"
#include "objects/pathing/LineWalk.h"
#include "objects/pathing/Occupancy.h"
#include "stats/SortedStatList.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <cstdlib>

namespace Actions {

namespace {

// The first object near the line point that the line test accepts; objects met later
// at the same point do not replace it.
Game::GameObject* FindNearLinePoint(const Terrain::TileMap& map, Utility::Point p, uint8_t team)
{
    Game::GameObject* found = nullptr;
    // The visitor returns true as soon as something is found, which ends the search and keeps a
    // later object from replacing it. An object qualifies when its edge is less than 2 units from
    // the point.
    VisitObjectsNear(map, p, 5, 3, 2, [&](Game::GameObject& object) {
        if (IsValidHostileTarget(object, team, HostileVariant::Line)) found = &object;
        return found != nullptr;
    });
    return found;
}

}  // namespace

// The slack is added to the maximum distance both at the start and on contact. With a reach of 6,
// a target up to 16 away is still struck, or up to 7 when the owner stands still.
uint32_t StrikeAction::Slack() const { return (flags & ActionFlag::StandStill) != 0 ? 1u : 10u; }

// Callers must have checked target, which is dereferenced here. The sizes of both bodies are taken
// into account.
uint32_t StrikeAction::DistanceToTarget() const
{
    const Game::Positioned& own = Game::PlaceOf(OwnerObject());
    const Game::Positioned& other = Game::PlaceOf(*target);
    return Utility::BoxDistance(own.Position(), other.Position(), own.SizeLessOne(), other.SizeLessOne());
}

void StrikeAction::StartStrike(uint32_t kind, float seconds, bool hand)
{
    PlayStrike(hand, kind, seconds);
    strikeLanded = false;
    if (target) {
        const uint32_t d = DistanceToTarget();
        if (d <= GetMaximumDistance() + Slack() && d >= GetMinimumDistance()) {
            // A target in range is kept even when the roll misses; the strike does not look for
            // another one.
            if (RollStrikeHit(*target)) OnStrikeStarted(*target);
            return;
        }
    }
    // Reached without a target or with one out of range: the strike then takes whatever hostile
    // object lies on the way to the target point.
    FindStrikeTargetOnLine(targetPoint);
}

void StrikeAction::FindStrikeTargetOnLine(Utility::Point point)
{
    const uint8_t team = OwnerTeam() & 0x7f;
    // With no target to measure, a size of 2 is assumed. A reach of 6 and an owner of size 2 then
    // give a search length of 6 + 2 x 4 = 14.
    const int32_t targetSize = target ? Game::PlaceOf(*target).SizeLessOne() : 2;
    const uint32_t reach = GetMaximumDistance() + 2u * static_cast<uint32_t>(targetSize + OwnerSize());
    Game::GameObject* found = nullptr;
    const Utility::Point start = OwnerPosition();
    const Terrain::TileMap* map = Map();
    // If start and end are the same point there is no direction to search, and found stays null.
    if (map && (start.x != point.x || start.y != point.y)) {
        const Utility::Point end = Utility::PointTowardsByManhattanLength(start, point, static_cast<int32_t>(reach));
        Game::StepLineWithSides(start, end, [&](Utility::Point p) {
            // Ground below 2 in this layer ends the search, so nothing behind such a barrier is
            // struck.
            if (map->GetGridLayerValue(p.x, p.y, 1) < 2) return true;
            if (!found) found = FindNearLinePoint(*map, p, team);
            return false;
        });
    }
    // Set even when nothing was found: this drops the old target, so that OnContact does not hit
    // one that was out of range at the start.
    SetTargetObject(found);
    if (found && RollStrikeHit(*found)) OnStrikeStarted(*found);
}

void StrikeAction::OnContact(const Game::AnimationEventBase& event)
{
    // The distance is measured again because the target may have moved since the strike began; the
    // minimum distance no longer counts. FinishStrike runs whether or not anything was hit.
    if (target && DistanceToTarget() <= GetMaximumDistance() + Slack()) OnHitTarget(*target, event);
    FinishStrike();
}

void StrikeAction::OnHitTarget(Game::GameObject& object, const Game::AnimationEventBase& event)
{
    (void)event;
    strikeLanded = ApplyHit(object.Id());
}

bool RollAttackHit(const Action& action, Game::GameObject& target, uint8_t hand)
{
    // An empty list stands in for an action without stats, so the roll can take a reference in
    // either case.
    static const Stats::SortedStatList noStats;
    const Game::HitRollInputs inputs{hand, action.sequenceId, action.childIndex, action.strikeIndex, false};
    return Game::RollHitChance(target, inputs, action.GetStats() ? *action.GetStats() : noStats);
}

// Walks the cells around p and returns true as soon as `visit` does, false if it never did. The
// gap is the larger of the two axis distances less the object's size: with p at (10, 10), an
// object of size 3 at (14, 12) has a gap of 4 - 3 = 1 and passes a gapBelow of 2.
bool VisitObjectsNear(const Terrain::TileMap& map, Utility::Point p, int32_t cellReach, int32_t lists, int64_t gapBelow,
                      const std::function<bool(Game::GameObject&)>& visit)
{
    const Utility::IntRect cells = Game::CellsAround(map, p, cellReach);
    for (int32_t cy = cells.top; cy < cells.bottom; ++cy)
        for (int32_t cx = cells.left; cx < cells.right; ++cx)
            for (int32_t kind = 0; kind < lists; ++kind)
                for (Terrain::TileObject* filed : map.Bucket(cx, cy, static_cast<Terrain::BucketKind>(kind))) {
                    // The buckets can hold objects of other kinds, which have no Game::Positioned
                    // and are skipped.
                    const auto* placed = dynamic_cast<Game::Positioned*>(filed);
                    if (placed == nullptr) continue;
                    const Utility::Point q = placed->Position();
                    const int64_t gap = std::max(std::llabs(int64_t{q.x} - p.x), std::llabs(int64_t{q.y} - p.y));
                    if (gap - placed->SizeLessOne() >= gapBelow) continue;
                    if (visit(placed->Object())) return true;
                }
    return false;
}

bool IsHostileActor(const TargetFacts& facts, uint8_t team)
{
    return facts.hasActor && !SameSide(facts.team, team) && !facts.npcFlag;
}

bool StrikeAction::RollStrikeHit(Game::GameObject& object) { return RollAttackHit(*this, object, mainHand ? 1 : 0); }

// The style is kept by address, not copied, so it has to outlive the strike.
MeleeStrike::MeleeStrike(Game::Actor& actor_, Skill* skill_, uint16_t typeId_, const StrikeStyle& style)
    : StrikeAction(actor_, skill_, typeId_), style_(&style)
{
}

void MeleeStrike::Begin()
{
    switch (style_->timing) {
    case StrikeTiming::ByHand: {
        // The hand is chosen once, then decides both the attack time and the animation kind, so
        // the two cannot disagree.
        const bool hand = ChooseHand();
        const int32_t ms = Stat(hand ? SkillStat::AttackTimeMain : SkillStat::AttackTimeOff);
        StartStrike(hand ? style_->mainKind : style_->offKind, static_cast<float>(ms) * 0.001f, hand);
        return;
    }
    case StrikeTiming::MainHand:
        StartStrike(style_->mainKind, static_cast<float>(Stat(SkillStat::AttackTimeMain)) * 0.001f, true);
        return;
    case StrikeTiming::BothHands:
        StartStrike(style_->mainKind,
                    BothHandsSeconds(Stat(SkillStat::AttackTimeMain), Stat(SkillStat::AttackTimeOff)), true);
        return;
    }
}

// Has to follow the same timing as Begin: a strike whose time is combined from both hands also
// needs its speed combined from both.
float MeleeStrike::GetAttackDurationFactor() const
{
    if (style_->timing != StrikeTiming::BothHands) return StrikeAction::GetAttackDurationFactor();
    return BothHandsDurationFactor(Stat(SkillStat::AttackSpeedMain), Stat(SkillStat::AttackSpeedOff));
}

bool MeleeStrike::RollStrikeHit(Game::GameObject& object)
{
    if (style_->timing != StrikeTiming::BothHands) return StrikeAction::RollStrikeHit(object);
    // Both rolls are made and stored before they are combined. Joined directly with ||, a main
    // hand hit would skip the second roll and leave offHandHit at its value from an earlier
    // strike.
    mainHandHit = RollAttackHit(*this, object, 1);
    offHandHit = RollAttackHit(*this, object, 0);
    return mainHandHit || offHandHit;
}

}  // namespace Actions
