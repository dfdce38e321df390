// Skill actions and trap, mine and totem delivery.
#include "actions/SkillAction.h"

#include "actions/NameIds.h"
#include "app/MathHelpers.h"
#include "objects/Actor.h"
#include "objects/pathing/LineWalk.h"
#include "objects/pathing/Occupancy.h"
#include "terrain/TileMap.h"

#include <cmath>

namespace Actions {

namespace {

// When several flags are set, trap wins over mine and mine over totem.
Delivery DeliveryOf(bool trap, bool mine, bool totem)
{
    if (trap) return Delivery::Trap;
    if (mine) return Delivery::Mine;
    return totem ? Delivery::Totem : Delivery::Direct;
}

}  // namespace

// A target within reach is returned as it is, without asking mayStand. A farther one is pulled in
// along the line to the user, and the points from there back to the user are tried; if none is
// accepted, the result is the user's own position. With the user at (0,0), target (30,40) and
// reach 25, the distance is 50, the scale 0.5 and the walk starts at (15,20).
Utility::Point PlaceWithinReach(Utility::Point user, Utility::Point target, uint32_t reach,
                                const std::function<bool(Utility::Point)>& mayStand)
{
    // Unsigned arithmetic keeps negative differences defined: a target 3 to the left gives 2^32 -
    // 3, whose square wraps to 9.
    const uint32_t dx = static_cast<uint32_t>(target.x) - static_cast<uint32_t>(user.x);
    const uint32_t dy = static_cast<uint32_t>(target.y) - static_cast<uint32_t>(user.y);
    const uint32_t distanceSquared = dx * dx + dy * dy;
    if (distanceSquared <= reach * reach) return target;
    const float scale = static_cast<float>(reach) / std::sqrt(static_cast<float>(distanceSquared));
    const Utility::Point clamped{
        user.x + Utility::CheckedFloatToInt<int32_t>(static_cast<float>(int64_t(target.x) - user.x) * scale),
        user.y + Utility::CheckedFloatToInt<int32_t>(static_cast<float>(int64_t(target.y) - user.y) * scale)};
    Utility::Point found = user;
    Game::StepLineWithSides(clamped, user, [&](Utility::Point p) {
        if (!mayStand(p)) return false;
        found = p;
        return true;
    });
    return found;
}

Utility::Point PlaceDeliveredSkill(const Terrain::TileMap& map, Utility::Point user, int32_t userSize,
                                   Utility::Point target, uint32_t reach)
{
    const int32_t clearance = Game::ClearanceOf(userSize);
    return PlaceWithinReach(user, target, reach, [&](Utility::Point p) {
        // The layer lookup comes first, so the grid search runs just for points with enough
        // clearance. The size is widened before 4 is added to keep the sum from overflowing.
        return map.GetGridLayerValue(p.x, p.y, 0) >= clearance &&
               !Game::FindInGridRect(map, Game::CellsAround(map, p, int64_t(userSize) + 4), p, clearance, false);
    });
}

SkillAction::SkillAction(Game::Actor& actor, Skill* skill_, uint16_t typeId_)
    : RepeatingAction(actor, skill_, typeId_, 0), user(&actor)
{
    // The base is built with 0 repeats because Stat can be read only once the base holds the skill
    // and its stats; both counters are then set together.
    repeatCount = repeatsLeft = Stat(SkillStat::AdditionalRepeats);
    deliveredAsTrap = Stat(SkillStat::IsTrap) != 0;
    deliveredAsMine = Stat(SkillStat::IsMine) != 0;
    deliveredAsTotem = Stat(SkillStat::IsTotem) != 0;
    delivery_ = DeliveryOf(deliveredAsTrap, deliveredAsMine, deliveredAsTotem);
}

// A delivered skill can be placed at the user's feet, so the skill's own minimum applies to direct
// use alone.
uint32_t SkillAction::GetMinimumDistance() const
{
    return delivery_ == Delivery::Direct ? DoGetMinimumDistance() : 0;
}

// For a delivered skill this is the reach of the placing, which Begin uses to pull the target
// point in; the skill's own distance does not count.
uint32_t SkillAction::GetMaximumDistance() const
{
    switch (delivery_) {
    case Delivery::Trap: return 255;
    case Delivery::Mine:
    case Delivery::Totem: return 70;
    case Delivery::Direct: break;
    }
    return DoGetMaximumDistance();
}

int32_t SkillAction::GetLineOfSightLevel() const
{
    switch (delivery_) {
    case Delivery::Trap:
    case Delivery::Totem: return 1;
    case Delivery::Mine: return 2;
    case Delivery::Direct: break;
    }
    return DoGetLineOfSightLevel();
}

bool SkillAction::IsInterruptible() const { return delivery_ != Delivery::Direct || DoIsInterruptible(); }

// A delivered skill skips the DoAnimationComplete hook and goes straight to OnActionComplete,
// which ends the action.
void SkillAction::OnAnimationComplete()
{
    if (delivery_ == Delivery::Direct) DoAnimationComplete();
    else OnActionComplete();
}

void SkillAction::OnActionComplete()
{
    // A delivered skill never repeats: it ends with its placing animation.
    if (delivery_ == Delivery::Direct) DoActionComplete();
    else user->CompleteAction();
}

void SkillAction::OnAnimationEvent(const Game::AnimationEventBase& event)
{
    // Just the contact event of a delivered skill is held back; its other events still reach the
    // hook.
    if (delivery_ == Delivery::Direct || EventIdOf(event) != EventId::Contact) {
        DoAnimationEvent(event);
        return;
    }
    // Placing the trap, mine or totem is the server's: it announces the object like any
    // other, so the client's actor does nothing here.
}

void SkillAction::Begin()
{
    if (delivery_ == Delivery::Direct) {
        DoBegin();
        return;
    }
    // The point is settled before the switch turns the actor and starts the animation. Without a
    // map it stays as it was.
    if (const Terrain::TileMap* map = Map())
        targetPoint = PlaceDeliveredSkill(*map, OwnerPosition(), OwnerSize(), targetPoint, GetMaximumDistance());
    switch (delivery_) {
    case Delivery::Trap:
        // Speed is in percent and shortens the animation: a placement speed of 25 gives 0.5 / 1.25
        // = 0.4 seconds.
        PlayKind(SkillKind::LayTrap, 0.5f / (1.0f + static_cast<float>(Stat(SkillStat::PlacementSpeed)) * 0.01f));
        break;
    case Delivery::Mine:
        FaceTarget();
        PlayKind(SkillKind::Throw, 0.5f / (1.0f + static_cast<float>(Stat(SkillStat::PlacementSpeed)) * 0.01f));
        break;
    default:
        FaceTarget();
        PlayKind(SkillKind::SpellAreaOfEffect, 1.0f / (1.0f + static_cast<float>(Stat(SkillStat::CastSpeed)) * 0.01f));
        break;
    }
}

bool SkillAction::CanStart()
{
    if (delivery_ == Delivery::Direct) return DoCanStart();
    if (!Action::CanStart()) return false;
    // A trap needs no clear line or free target, since Begin looks for a place itself.
    if (delivery_ == Delivery::Trap) return true;
    const Terrain::TileMap* map = Map();
    if (!map) return false;
    const Utility::Point from = OwnerPosition();
    if (delivery_ == Delivery::Mine) {
        const int32_t clearance = Game::ClearanceOf(OwnerSize());
        return map->Contains(targetPoint.x, targetPoint.y) &&
               map->PassesLine(1, static_cast<uint8_t>(std::min(clearance, 255)), from, targetPoint) &&
               map->GetGridLayerValue(targetPoint.x, targetPoint.y, 0) >= clearance;
    }
    // A totem asks for a clearance of 1 whatever the owner's size, unlike a mine.
    return map->GetGridLayerValue(targetPoint.x, targetPoint.y, 0) >= 1 && map->PassesLine(1, 1, from, targetPoint);
}

// The smallest of three limits. It reads DoGetMaximumDistance, the skill's own distance, rather
// than the placing reach of 255 or 70. For the third, area stats of 20 and 30 make 150 percent:
// 150 * 60 / 100 = 90 for a trap and 15 otherwise.
uint32_t SkillAction::GetPlacementRadius() const
{
    const uint32_t first = DoGetMaximumDistance() - 10u;
    const uint32_t second = delivery_ == Delivery::Totem ? static_cast<uint32_t>(GetTotemRange()) : GetRadius();
    const uint32_t area = static_cast<uint32_t>(Stat(SkillStat::AreaOfEffect)) +
                          static_cast<uint32_t>(Stat(SkillStat::PlacementArea)) + 100u;
    const uint32_t third = area * (delivery_ == Delivery::Trap ? 60u : 10u) / 100u;
    return std::min({first, second, third});
}

// The stat caps the range from above, so a totem without that stat has range 0. Without a skill
// the radius is used.
int32_t SkillAction::GetTotemRange() const
{
    const bool byDistance = skill != nullptr && skill->totemRangeFollowsDistance;
    return std::min(Stat(SkillStat::TotemRange),
                    static_cast<int32_t>(byDistance ? DoGetMaximumDistance() : GetRadius()));
}

}  // namespace Actions
