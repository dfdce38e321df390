// The lightning warp.
#include "actions/lasting/LightningWarp.h"

#include "actions/ActionRegistration.h"
#include "actions/ChildActions.h"
#include "actions/TargetSearch.h"
#include "actions/spells/CheckedSpells.h"
#include "objects/GameObject.h"
#include "objects/components/Pathfinding.h"
#include "objects/pathing/LineWalk.h"
#include "objects/types/ComponentLookup.h"

#include <algorithm>
#include <cmath>

namespace Actions {

namespace {

// Runs a warp in two stages. The casting action settles targetPoint in DoBegin and, at the cast
// event, spawns a child whose delay comes from the distance to that point, so the point has to be
// final before OnCast measures it. The child's Update then counts the delay down, with one strike
// shortly before the warp and one at it, and a second countdown leads to the burst around
// targetPoint. After the burst the child marks itself ended and leaves on its next update.
std::unique_ptr<Action> MakeLightningWarp(Game::Actor& actor, Skill* skill)
{
    return std::make_unique<LightningWarp>(actor, skill);
}

float Length(Utility::Point from, Utility::Point to)
{
    return std::sqrt(static_cast<float>(Utility::WideSquaredDistance(from, to)));
}

}  // namespace

void AppendLightningWarpRegistrations(std::vector<ActionRegistration>& rows)
{
    rows.push_back({"LightningWarp", 0, "LightningWarp", &MakeLightningWarp});
}

LightningWarp::LightningWarp(Game::Actor& actor_, Skill* skill_) : SpellAction(actor_, skill_, NameId16("LightningWarp"))
{
}

// Unlike a lasting spell's copy, this one takes over the whole timeline, so a clone of a running
// child would go on from the same moment.
LightningWarp::LightningWarp(const LightningWarp& other)
    : SpellAction(*other.actor, other.skill.get(), other.typeId),
      warpDelay(other.warpDelay),
      preWarpDone(other.preWarpDone),
      burstDelay(other.burstDelay),
      ended(other.ended)
{
    CopyRepeatingFrom(other);
    user = other.user;
}

std::unique_ptr<LightningWarp> LightningWarp::Clone() const
{
    return std::unique_ptr<LightningWarp>(new LightningWarp(*this));
}

int32_t LightningWarp::GetWarpRadius() const
{
    // With a stat of 25 this is 125 x 16 / 100 = 20; with 10 it is 17.6, truncated to 17. The
    // product is formed in 64 bits so that a large stat cannot overflow it.
    return static_cast<int32_t>((int64_t(Stat(SkillStat::AreaOfEffect)) + 100) * 16 / 100);
}

bool LightningWarp::DoCanStart()
{
    if (Stat(SkillStat::CannotCast) != 0 || !Action::CanStart()) return false;
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return false;
    const int32_t room = OwnerSize() + 1;
    if (map->GetGridLayerValue(targetPoint.x, targetPoint.y, 0) < room) return false;
    // The clamp keeps the narrowing to 8 bits from wrapping: a room of 300 would otherwise be
    // asked for as 44.
    if (!map->PassesLine(1, static_cast<uint8_t>(std::clamp(room, 0, 255)), OwnerPosition(), targetPoint)) return false;
    const auto& running = actor->BackgroundActions();
    return std::none_of(running.begin(), running.end(), [](const auto& child) {
        return child->typeId == NameId16("LightningWarp");
    });
}

void LightningWarp::DoBegin()
{
    BeginCast();
    const Utility::Point own = OwnerPosition();
    const float dx = static_cast<float>(int64_t(targetPoint.x) - own.x);
    const float dy = static_cast<float>(int64_t(targetPoint.y) - own.y);
    const int32_t least = WarpConstants::MinimumDistance;
    // A point on the owner gives no direction and would make the division below one by zero, so
    // the warp goes along positive x.
    if (targetPoint.x == own.x && targetPoint.y == own.y) {
        targetPoint = {own.x + least, own.y};
    } else if (Utility::WideSquaredDistance(own, targetPoint) < least * least) {
        // From (0, 0) to (6, 8) the length is 10, so the point moves out to (18, 24), which is 30
        // away.
        const float length = Length(own, targetPoint);
        targetPoint = {own.x + static_cast<int32_t>(dx * static_cast<float>(least) / length),
                       own.y + static_cast<int32_t>(dy * static_cast<float>(least) / length)};
    }
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return;
    const int32_t room = OwnerSize() + 1;
    Utility::Point fits = own;
    bool stopped = false;
    // Returning false ends the walk, with fits holding the last point that had room. If the first
    // point visited has none, fits is still the owner's position.
    Game::WalkBresenham(own, targetPoint, [&](Utility::Point p) {
        if (map->GetGridLayerValue(p.x, p.y, 1) < room) {
            stopped = true;
            return false;
        }
        fits = p;
        return true;
    });
    if (stopped) targetPoint = fits;
}

float LightningWarp::UserSpeed() const
{
    const Game::GameObject* object = &OwnerObject();
    if (skill != nullptr && skill->linkedObjectId != 0) object = Game::FindWorldObject(skill->linkedObjectId, *object);
    const Game::Pathfinding* pathfinding =
        object != nullptr ? Game::FindComponentAs<Game::Pathfinding>(*object, Game::PathfindingType::ComponentName)
                          : nullptr;
    const float speed = pathfinding != nullptr ? pathfinding->Speed() : 0.0f;
    // OnCast divides by this value, so a missing component or a speed near zero must not get
    // through.
    return speed > 0.0001f ? speed : WarpConstants::DefaultSpeed;
}

void LightningWarp::OnCast(const Game::AnimationEventBase&)
{
    const float distance = Length(OwnerPosition(), targetPoint);
    const float speed = UserSpeed();
    const float increase = static_cast<float>(Stat(WarpConstants::DelayIncreaseStat)) * 0.01f;
    // A distance of 48 at speed 24 with a stat of 50 gives 1.5 x 48 / 24 = 3 seconds.
    SpawnChild(*this).SetWarpDelay((1.0f + increase) * distance / speed);
}

// Update takes a delay of 0 to mean that no warp is pending, so even a warp over no distance needs
// a delay above it.
void LightningWarp::SetWarpDelay(float seconds) { warpDelay = std::max(seconds, WarpConstants::MinimumDelay); }

void LightningWarp::PreWarpStrike(Utility::Point) { FinishStrike(); }

void LightningWarp::Warp(Utility::Point) { FinishStrike(); }

void LightningWarp::Burst()
{
    std::vector<uint32_t> ids;
    if (const Terrain::TileMap* map = Map()) {
        GatherTargetsInRadius(*map, targetPoint, static_cast<uint32_t>(GetWarpRadius()), OwnerTeam(),
                              HostileVariant::AreaHit, [&](Game::GameObject& object) {
                                  if (ids.size() < WarpConstants::BurstCapacity) ids.push_back(object.Id());
                              });
    }
    // The hits come after the search has ended, so whatever they do to the objects cannot disturb
    // it. Targets beyond the capacity are left out.
    for (const uint32_t id : ids) ApplyHit(id);
}

void LightningWarp::Update(float elapsed)
{
    if (ended) {
        if (isChild) actor->RemoveBackgroundAction(*this);
        return;
    }
    if (warpDelay != 0.0f) {
        warpDelay -= elapsed;
        if (warpDelay < 0.0f) {
            warpDelay = 0.0f;
            Warp(OwnerPosition());
            // The burst's countdown begins with the next update, as only one of the two branches
            // runs in each.
            burstDelay = WarpConstants::LeadTime;
        } else if (warpDelay < WarpConstants::LeadTime && !preWarpDone) {
            PreWarpStrike(OwnerPosition());
            preWarpDone = 1;
        }
    } else if (burstDelay != 0.0f) {
        burstDelay -= elapsed;
        if (burstDelay <= 0.0f) {
            burstDelay = 0.0f;
            Burst();
            ended = 1;
        }
    }
}

}  // namespace Actions
