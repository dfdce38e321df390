// The boss's stance-bound abilities.
#include "actions/monsters/StanceBound.h"

#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"
#include "actions/TargetSearch.h"
#include "actions/attacks/StrikeAction.h"
#include "app/Wrapping.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/pathing/LineWalk.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <cmath>

namespace Actions {

using namespace StanceBoundConstants;

// Only the travel can be created through the registration table. The three abilities run
// differently: the explosion finishes its strike inside OnCast, the laser does all its work when
// StrikeLine is called, and the travel lasts over many updates, from OnCast through Update to
// Arrive.
void AppendStanceBoundRegistrations(std::vector<ActionRegistration>& rows)
{
    rows.push_back({"IncaBossTravel", 0, "IncaBossTravel", &MakeAction<IncaBossTravel>});
}

IncaBossExplosion::IncaBossExplosion(Game::Actor& actor_, Skill* skill_)
    : CheckedSpell(actor_, skill_, NameId16("IncaBossExplosion"))
{
}

void IncaBossExplosion::OnCast(const Game::AnimationEventBase&)
{
    const Utility::Point own = OwnerPosition();
    // Widened before subtracting, since the difference of two 32-bit coordinates may not fit in 32
    // bits.
    const int64_t dx = int64_t{targetPoint.x} - own.x, dy = int64_t{targetPoint.y} - own.y;
    // With no distance to the aim the scaling below would divide by zero, so a fixed direction
    // stands in.
    if (dx == 0 && dy == 0) {
        direction = {100, 0};
    } else {
        // An aim 30 and 40 units away has length 50, so k is 2 and the direction (60, 80). The
        // explosion then stands at offset (15, 20), as 15.6 and 20.8 are truncated.
        const float k = 100.0f / std::sqrt(static_cast<float>(dx * dx + dy * dy));
        direction = {static_cast<int32_t>(static_cast<float>(dx) * k), static_cast<int32_t>(static_cast<float>(dy) * k)};
    }
    ShowExplosion({Utility::WrappingAdd(own.x, static_cast<int32_t>(static_cast<float>(direction.x) * ExplosionReach)),
                   Utility::WrappingAdd(own.y, static_cast<int32_t>(static_cast<float>(direction.y) * ExplosionReach))},
                  ExplosionLook);
    FinishStrike();
    explosionCount = Utility::WrappingAdd(explosionCount, 1);
}

IncaBossLaser::IncaBossLaser(Game::Actor& actor_, Skill* skill_) : CheckedSpell(actor_, skill_, NameId16("IncaBossLaser"))
{
}

std::vector<uint32_t> IncaBossLaser::StrikeLine()
{
    std::vector<Game::GameObject*> struck;
    const Utility::Point own = OwnerPosition();
    const Terrain::TileMap* map = Map();
    // Without a map or a direction nothing is searched, but the strike is still finished below.
    if (map != nullptr && own != targetPoint) {
        const uint8_t team = OwnerTeam();
        const Utility::Point end = Utility::PointTowardsByManhattanLength(own, targetPoint, LaserLength);
        // The pass with threshold 5 runs first, so its finds take the limited places before those
        // of threshold 1. An object found by both passes is kept once.
        for (const int32_t threshold : LaserThresholds)
            Game::StepLineWithSides(own, end, [&](Utility::Point p) {
                if (map->GetGridLayerValue(p.x, p.y, 1) < threshold) return true;
                VisitObjectsNear(*map, p, threshold + 3, 3, threshold, [&](Game::GameObject& object) {
                    if (struck.size() < LaserCapacity && IsValidHostileTarget(object, team, HostileVariant::AreaHit) &&
                        HasClearLineTo(*map, Game::PlaceOf(object).Position(), p) &&
                        std::find(struck.begin(), struck.end(), &object) == struck.end())
                        struck.push_back(&object);
                    return false;
                });
                return false;
            });
    }
    // Ids are gathered before the first hit, so no object pointer is used once hits begin to
    // change the world.
    std::vector<uint32_t> ids;
    for (Game::GameObject* object : struck) ids.push_back(object->Id());
    for (const uint32_t id : ids) ApplyHit(id);
    FinishStrike();
    return ids;
}

IncaBossTravel::IncaBossTravel(Game::Actor& actor_, Skill* skill_)
    : CheckedSpell(actor_, skill_, NameId16("IncaBossTravel"))
{
}

void IncaBossTravel::OnCast(const Game::AnimationEventBase&)
{
    travelTime = static_cast<float>(Stat(TravelTimeStat)) * 0.001f;
    travelling_ = true;
    Game::ActorBody& body = actor->Body();
    // Read before the speed is set to 0; Arrive gives this value back.
    heldSpeed_ = body.Speed();
    body.ChangeSpeed(0.0f);
    Game::PlaceOf(OwnerObject()).ClearBlocking();
}

void IncaBossTravel::Update(float elapsed)
{
    if (!travelling_) return;
    // A travel of no time arrives at the next update rather than never.
    travelTime -= elapsed;
    if (travelTime <= 0.0f) Arrive();
}

void IncaBossTravel::Arrive()
{
    // Cleared first, so that later updates return early and the boss arrives once per cast.
    travelling_ = false;
    Game::GameObject& own = OwnerObject();
    // Sequence id 7 with object id 4 gives 11, odd: "stance3" and no move. With object id 5 it
    // gives 12: "stance2" at the target, or at the aimed point without one.
    const bool odd = ((uint32_t{sequenceId} + own.Id()) & 1u) != 0;
    actor->SetStanceByName(odd ? L"stance3" : L"stance2");
    actor->PlayAnimationKind(EmergeKind, 1.0f, 0);
    Game::Positioned& placed = Game::PlaceOf(own);
    // An odd travel stays where the boss stood.
    const Utility::Point destination =
        odd ? placed.Position() : target != nullptr ? Game::PlaceOf(*target).Position() : targetPoint;
    // Placed before it blocks again, by the test of occupied space: the boss's own spot
    // does not count against it.
    placed.PlaceNear(destination, 1);
    if (!(placed.Flags() & Game::Positioned::BlockingFlag)) placed.SetBlocking();
    // Needs the position PlaceNear has just chosen, which may differ from the destination.
    placed.SetRotation(Game::ReduceRotation(Game::FacingAngle(placed.Position(), destination)));
    actor->Body().ChangeSpeed(heldSpeed_);
    travelTime = 0.0f;
}

}  // namespace Actions
