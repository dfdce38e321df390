// LeapSlam.
#include "actions/attacks/LeapSlam.h"

#include "actions/NameIds.h"
#include "actions/SkillAction.h"
#include "actions/TargetSearch.h"
#include "actions/attacks/Flight.h"
#include "actions/attacks/StrikeAction.h"
#include "data/ObjectRules.h"
#include "data/Tables.h"
#include "objects/Actor.h"
#include "objects/AnimationMetadata.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/pathing/Occupancy.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <cmath>
#include <list>

namespace Actions {

namespace {
// A leap is checked, aimed, flown and landed in separate steps. CanStart tests the target point,
// Begin then moves that point to a place the owner may land on, "leave_ground" starts the flight
// towards it and "hit_ground" lands. Landing first rolls hits on the targets around the owner and
// then shoves overlapping hostile actors outwards, which is why MayLandAt lets the owner come down
// on them.
constexpr uint32_t LeapSlamKind = 12;
constexpr uint32_t FirstLeapReach = 70;
constexpr float LeapShoveSpeed = 30.0f;

// Shoves an object that overlaps the owner landing at the centre out to the sum of
// both sizes + 2 from it, when it stands within `reach`.
void ShoveOffCentre(Game::Positioned& placed, Utility::Point centre, int32_t centreSize, uint32_t reach)
{
    const Utility::Point p = placed.Position();
    const uint32_t ux = static_cast<uint32_t>(p.x) - static_cast<uint32_t>(centre.x);
    const uint32_t uy = static_cast<uint32_t>(p.y) - static_cast<uint32_t>(centre.y);
    // Compares squares to save the root. The unsigned differences still square correctly when
    // negative: -3 gives 9.
    if (ux * ux + uy * uy > reach * reach) return;
    const float dx = static_cast<float>(int64_t{p.x} - centre.x);
    const float dy = static_cast<float>(int64_t{p.y} - centre.y);
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float wanted = static_cast<float>(int64_t{centreSize} + placed.SizeLessOne() + 2);
    // Objects already far enough out are left alone. With sizes 3 and 2 the wanted distance is 7,
    // so an object 4 units away is pushed out to 7 in the same direction.
    if (!(distance < wanted)) return;
    // Objects on the very centre are shoved along +x.
    const float ex = distance == 0.0f ? 1.0f : dx / distance;
    const float ey = distance == 0.0f ? 0.0f : dy / distance;
    // Adding 0.5 before floor rounds to the nearest unit, also for negative coordinates.
    const Utility::Point to{Utility::CheckedFloatToInt<int32_t>(std::floor(static_cast<float>(centre.x) + ex * wanted + 0.5f)),
                            Utility::CheckedFloatToInt<int32_t>(std::floor(static_cast<float>(centre.y) + ey * wanted + 0.5f))};
    placed.PushTo(to, LeapShoveSpeed);
}

}  // namespace

// Created at the first call and shared by all callers from then on.
Resource::ResourceManager& MiscObjectTypeManager()
{
    static Resource::ResourceManager manager;
    return manager;
}

Game::GameObjectTypeHandle GetMiscObjectType(uint32_t rowNumber)
{
    const auto table = Data::GetMiscObjectsTable(Resource::GetDefaultResourceManager());
    const auto row = Data::RowByNumber(*table, rowNumber);
    // An unknown row number gives an empty handle, which callers must expect.
    if (!row) return {};
    return Game::GetGameObjectType(std::wstring(row->ObjectType), MiscObjectTypeManager());
}

LeapSlam::LeapSlam(Game::Actor& actor_, Skill* skill_) : AttackAction(actor_, skill_, NameId16("LeapSlam")) {}

uint32_t LeapSlam::GetMaximumDistance() const
{
    // The two counts are equal only until the first repeat is used up, so the fixed reach holds
    // for the first leap and the stat for the later ones.
    return repeatsLeft == repeatCount ? FirstLeapReach : static_cast<uint32_t>(Stat(SkillStat::Reach));
}

// An increase of 50 gives 150 * 15 / 100 = 22, the fraction dropped.
uint32_t LeapSlam::LandingRadius() const
{
    return (static_cast<uint32_t>(Stat(SkillStat::AreaOfEffect)) + 100u) * 15u / 100u;
}

bool LeapSlam::MayLandAt(Utility::Point p, bool chestsBlock) const
{
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return false;
    const Game::PathOccupant* own = &static_cast<Game::Positioned&>(OwnerObject().GetPositioned());
    const uint8_t team = OwnerTeam();
    // The filter answers whether an occupant blocks the landing. The owner and hostile actors do
    // not, occupants that are not Positioned do, and chests do only when `chestsBlock` is set.
    return !Game::IsCellBlocked(*map, Game::ClearanceOf(OwnerSize()), 0, false, p, [&](const Game::PathOccupant& o) {
        if (&o == own) return false;
        const auto* placed = dynamic_cast<const Game::Positioned*>(&o);
        if (placed == nullptr) return true;
        const TargetFacts facts = ReadTargetFacts(placed->Object());
        if (IsHostileActor(facts, team)) return false;
        return chestsBlock || !facts.hasChest;
    });
}

void LeapSlam::Begin()
{
    const uint32_t castMs = skill ? skill->castTimeMs : 0u;
    PlayStrike(true, LeapSlamKind, static_cast<float>(castMs) * 0.001f);
    // Chests block here but not in CanStart, so a leap aimed at a chest may start and is then
    // given another landing point. The jump flies to the point stored here.
    targetPoint = PlaceWithinReach(OwnerPosition(), targetPoint, GetMaximumDistance(),
                                   [this](Utility::Point p) { return MayLandAt(p, true); });
}

bool LeapSlam::CanStart()
{
    if (!AttackAction::CanStart()) return false;
    const Terrain::TileMap* map = Map();
    if (map == nullptr || !map->Contains(targetPoint.x, targetPoint.y)) return false;
    // The cut to 255 keeps the cast below from wrapping: 256 would become 0 and ask for no
    // clearance at all.
    const int32_t clearance = std::min(Game::ClearanceOf(OwnerSize()), 255);
    if (!map->PassesLine(1, static_cast<uint8_t>(clearance), OwnerPosition(), targetPoint)) return false;
    return MayLandAt(targetPoint, false);
}

void LeapSlam::OnAnimationEvent(const Game::AnimationEventBase& event)
{
    const uint16_t id = EventIdOf(event);
    if (id == EventId::LeaveGround) {
        const FlightTimes times = ReadFlightTimes(event, "No hit event in leap slam");
        const float castSeconds = static_cast<float>(skill ? skill->castTimeMs : 0u) * 0.001f;
        // Scales the airborne part of the animation to the skill's real speed. A cast time of 0.8
        // s, an animation of 1.6 s with 0.4 s in the air and a factor of 1 give a jump of 0.2 s.
        jumpDuration = GetAttackDurationFactor() * (castSeconds / times.length) * times.airborne;
        StartJump();
    } else if (id == EventId::HitGround) {
        Land();
    } else if (id == EventId::Contact) {
        OnContact(event);
    }
}

void LeapSlam::StartJump()
{
    inAir = true;
    FlyOwnerTo(*actor, targetPoint, jumpDuration);
}

void LeapSlam::Land()
{
    const Terrain::TileMap* map = Map();
    // Taken once, so that the hits and the shoves share the same centre.
    const Utility::Point centre = OwnerPosition();
    const uint8_t team = OwnerTeam();
    if (map != nullptr)
        GatherTargetsInRadius(*map, centre, LandingRadius(), team, HostileVariant::Curse,
                              [&](Game::GameObject& object) {
                                  // Rolled before anything is shoved, so targets are judged where
                                  // they stood at the landing.
                                  if (RollAttackHit(*this, object, 1)) OnLandingHit(object);
                              });
    inAir = false;
    if (map != nullptr) {
        const Game::PathOccupant* own = &static_cast<Game::Positioned&>(OwnerObject().GetPositioned());
        // The same value as LandingRadius: without an increase both are 15.
        const uint32_t reach = (static_cast<uint32_t>(Stat(SkillStat::AreaOfEffect)) * 15u + 1500u) / 100u;
        // Objects are filed by cell, so the owner's cell and its eight neighbours are searched;
        // cells off the map are skipped.
        const int32_t cellX = centre.x / Terrain::TileUnits, cellY = centre.y / Terrain::TileUnits;
        for (int32_t cy = cellY - 1; cy <= cellY + 1; ++cy)
            for (int32_t cx = cellX - 1; cx <= cellX + 1; ++cx) {
                if (!map->ContainsCell(cx, cy)) continue;
                // A copy: shoving moves objects between the cells' lists.
                const std::list<Terrain::TileObject*> filed = map->Bucket(cx, cy, Terrain::BucketKind::Blocking);
                for (Terrain::TileObject* tile : filed) {
                    auto* placed = dynamic_cast<Game::Positioned*>(tile);
                    if (placed == nullptr || placed == own) continue;
                    if (!IsHostileActor(ReadTargetFacts(placed->Object()), team)) continue;
                    ShoveOffCentre(*placed, centre, OwnerSize(), reach);
                }
            }
    }
    // Runs even without a map, when there were no hits or shoves.
    FinishStrike();
}

void LeapSlam::OnActionComplete()
{
    // Clears the flag also when the action ends without a "hit_ground" event, before the base
    // class decides how to go on.
    inAir = false;
    RepeatingAction::OnActionComplete();
}

}  // namespace Actions
