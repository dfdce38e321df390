// FlickerStrike.
#include "actions/attacks/FlickerStrike.h"

#include "actions/TargetSearch.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Life.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "objects/pathing/Occupancy.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Actions {

namespace {
// On contact the owner is set down beside its target, turned towards the target point, and only
// then does the ordinary strike run. CanStart first makes sure that the target is a fitting one,
// that the line to the target point is open and, without a target, that a candidate is near. The
// pick and the search for a spot draw no random numbers: both are computed from sequenceId and
// repeatsLeft, so equal inputs give equal results and each repeat can turn out differently.
constexpr float TwoPi = 6.2831855f;

}  // namespace

// `count` must not be 0; PickFlickerTarget returns before that case. With sequence id 1 and 7
// candidates, 2 repeats left give 18380 % 7 = 5 and 1 repeat left gives 10016 % 7 = 6.
uint32_t FlickerPickIndex(uint16_t sequenceId, int32_t repeatsLeft, uint32_t count)
{
    return (uint32_t{sequenceId} * 1652u + static_cast<uint32_t>(repeatsLeft) * 8364u) % count;
}

std::optional<Utility::Point> WalkFlickerRings(Utility::Point centre, int64_t first, int64_t end, uint32_t v,
                                               const std::function<bool(Utility::Point)>& isFree)
{
    // The two directions set the corner where each ring starts: v = 0 starts at high x and low y,
    // 1 at low x and low y, 2 at high x and high y, 3 at low x and high y. After that the pattern
    // repeats.
    const bool firstUp = (v & 1u) != 0;
    const bool secondUp = (v & 3u) <= 1u;
    for (int64_t r = first; r < end; ++r) {
        const int64_t side = 2 * r;
        for (int64_t a = 0; a <= side; ++a) {
            const int64_t i = firstUp ? a : side - a;
            for (int64_t b = 0; b <= side; ++b) {
                const int64_t j = secondUp ? b : side - b;
                // Skips the inside of the square, which smaller rings cover. For r = 1 this leaves
                // 8 of 9 points; for r = 0 the centre itself is the only point.
                if (i != 0 && i < side && j != 0 && j < side) continue;
                const Utility::Point p{static_cast<int32_t>(centre.x + i - r), static_cast<int32_t>(centre.y + j - r)};
                if (isFree(p)) return p;
            }
        }
    }
    return std::nullopt;
}

bool IsOpenFlickerSpot(const Terrain::TileMap& map, Utility::Point p, int32_t size, const Game::PathOccupant* self)
{
    // Points outside the map are refused before the occupancy test looks at them.
    if (!map.Contains(p.x, p.y)) return false;
    // The owner is left out of the test, or it would block the spots close to where it stands now.
    return !Game::IsCellBlocked(map, Game::ClearanceOf(size), 0, false, p,
                                [self](const Game::PathOccupant& other) { return &other != self; });
}

Utility::Point FindFlickerSpot(const Terrain::TileMap& map, const FlickerSpotQuery& q)
{
    if (!map.PassesLine(1, 1, q.owner, q.aim)) return q.owner;
    // Counting from both sizes keeps the two bodies apart. Sizes 3 and 2 with distances 0 and 40
    // give the rings 5 to 44. The sums are 64 bit so that they cannot overflow.
    const int64_t sizes = int64_t{q.targetSize} + q.ownerSize;
    return WalkFlickerRings(q.target, sizes + q.minimum, sizes + q.maximum, q.order,
                            [&](Utility::Point p) { return IsOpenFlickerSpot(map, p, q.ownerSize, q.self); })
        .value_or(q.owner);
}

FlickerStrike::FlickerStrike(Game::Actor& actor_, Skill* skill_)
    : MeleeStrike(actor_, skill_, NameId16("FlickerStrike"))
{
}

uint32_t FlickerStrike::GetMaximumDistance() const { return target ? 40u : 255u; }

bool FlickerStrike::HasOpenLineToTargetPoint() const
{
    const Terrain::TileMap* map = Map();
    return map != nullptr && map->PassesLine(1, 1, OwnerPosition(), targetPoint);
}

bool FlickerStrike::CanStart()
{
    if (target) {
        // A given target is refused unless it has life, is an actor and stands on another side
        // than the owner.
        if (Game::GetLifeComponent(*target) == nullptr || target->Type().FindComponentByText("Actor") < 0 ||
            SameSide(target->Team(), OwnerTeam()))
            return false;
    }
    if (!HasOpenLineToTargetPoint()) return false;
    if (!target && !HasFlickerCandidate()) return false;
    return AttackAction::CanStart();
}

// Searches with the same radius and variant as PickFlickerTarget, so the two agree on who is a
// candidate.
bool FlickerStrike::HasFlickerCandidate() const
{
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return false;
    bool found = false;
    GatherTargetsInRadius(*map, OwnerPosition(), CandidateRadius, OwnerTeam(), HostileVariant::Attack,
                          [&](Game::GameObject&) { found = true; });
    return found;
}

void FlickerStrike::PickFlickerTarget()
{
    // A target that is already set is kept.
    if (target) return;
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return;
    std::array<uint32_t, MaxCandidates> ids{};
    uint32_t count = 0;
    GatherTargetsInRadius(*map, OwnerPosition(), CandidateRadius, OwnerTeam(), HostileVariant::Attack,
                          [&](Game::GameObject& object) {
                              if (count < MaxCandidates) ids[count++] = object.Id();
                          });
    if (count == 0) return;
    // The index must mean the same object wherever the action runs, so it is applied to ids in
    // ascending order and not in the order of the search.
    std::sort(ids.begin(), ids.begin() + count);
    const uint32_t index = FlickerPickIndex(sequenceId, repeatsLeft, count);
    Game::GameObject* picked = OwnerObject().GetWorld().GetObjectManager().Find(ids[index]);
    SetTargetObject(picked);
    // If the object is no longer found, the target is cleared and the target point stays as it
    // was.
    if (picked) targetPoint = Game::PlaceOf(*picked).Position();
}

bool FlickerStrike::IsOpenSpot(Utility::Point p) const
{
    const Terrain::TileMap* map = Map();
    return map != nullptr && IsOpenFlickerSpot(*map, p, OwnerSize(), &Game::PlaceOf(OwnerObject()));
}

bool FlickerStrike::IsFreeFlickerSpot(Utility::Point p) const { return IsOpenSpot(p) && HasOpenLineToTargetPoint(); }

Utility::Point FlickerStrike::FindFlickerSpot() const
{
    const Terrain::TileMap* map = Map();
    if (!target || map == nullptr) return OwnerPosition();
    FlickerSpotQuery query;
    query.owner = OwnerPosition();
    query.ownerSize = OwnerSize();
    query.self = &Game::PlaceOf(OwnerObject());
    query.target = Game::PlaceOf(*target).Position();
    query.targetSize = Game::PlaceOf(*target).SizeLessOne();
    query.minimum = GetMinimumDistance();
    query.maximum = GetMaximumDistance();
    query.aim = targetPoint;
    // Each repeat lowers the sum by one, so successive repeats start their rings at different
    // corners.
    query.order = static_cast<uint32_t>(sequenceId) + static_cast<uint32_t>(repeatsLeft);
    return Actions::FindFlickerSpot(*map, query);
}

void FlickerStrike::TeleportToTarget()
{
    const Utility::Point spot = FindFlickerSpot();
    // The angle is taken from the new spot, not from where the owner stood. A spot 10 units along
    // +x from the target point gives 6.28 - 1.57 = 4.71; one along -x gives 7.85, which the loop
    // below brings down to 1.57.
    float facing = TwoPi - std::atan2(static_cast<float>(int64_t{spot.x} - targetPoint.x),
                                      static_cast<float>(int64_t{spot.y} - targetPoint.y));
    while (facing >= TwoPi) facing -= TwoPi;
    Game::Positioned& place = Game::PlaceOf(OwnerObject());
    place.SetRotation(facing);
    place.SetPosition(spot, 0, Game::CentredDrawnPosition(spot));
}

void FlickerStrike::OnContact(const Game::AnimationEventBase& event)
{
    // The move has to come first so that the strike runs from the new place. Without a target the
    // owner strikes from where it stands.
    if (target) TeleportToTarget();
    StrikeAction::OnContact(event);
}

}  // namespace Actions
