// The search for objects a skill may affect around a point: the cells of the tile map
// within the radius, one hostility test in its curse, area-hit and attack variants, and
// a clear line from each object to the centre.
#pragma once

#include "app/MathHelpers.h"
#include "objects/pathing/Occupancy.h"
#include "terrain/TileMap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace Game {
class GameObject;
}

namespace Actions {

// Line is the strikes' search along a line: the attack test, except that an object
// without an Actor component (a breakable chest, a living prop) is accepted.
enum class HostileVariant : uint8_t { Curse, AreaHit, Attack, Line };

// What the hostility test reads of an object, gathered from its components.
struct TargetFacts {
    bool hasLife = false;
    int32_t life = 0;
    bool hasChest = false;
    bool chestOpened = false;
    bool openingDestroys = false;
    bool hasActor = false;
    uint8_t team = 0;
    // The NPC component's first state byte.
    bool npcFlag = false;
    // Stats 339 (mine), 903 (trap) and 889 (cannot be targeted); 0 without Stats.
    int32_t isMine = 0;
    int32_t isTrap = 0;
    int32_t untargetable = 0;
};

TargetFacts ReadTargetFacts(const Game::GameObject& object);

// Two team bytes are on one side when their low seven bits agree.
inline bool SameSide(uint8_t a, uint8_t b) { return ((a ^ b) & 0x7f) == 0; }

bool IsValidHostileTarget(const TargetFacts& facts, uint8_t team, HostileVariant variant);
bool IsValidHostileTarget(const Game::GameObject& object, uint8_t team, HostileVariant variant);

// Every point of the straight line from the object to the centre has a layer-1 value
// of at least 1.
bool HasClearLineTo(const Terrain::TileMap& map, Utility::Point from, Utility::Point centre);

// Calls `visit` for every filed object within radius + its size of the centre that
// passes the variant's hostility test and has a clear line to the centre, in the map's
// cell order. `factsOf` reads a filed object's facts; it gives false for objects that
// are no targets at all (not world objects).
template <class Facts, class Visit>
void GatherTargetsInRadius(const Terrain::TileMap& map, Utility::Point centre, uint32_t radius, uint8_t team,
                           HostileVariant variant, Facts&& factsOf, Visit&& visit)
{
    const Utility::IntRect cells = Game::CellsAround(map, centre, radius);
    for (int32_t cy = cells.top; cy < cells.bottom; ++cy)
        for (int32_t cx = cells.left; cx < cells.right; ++cx)
            for (int32_t kind = 0; kind < 3; ++kind)
                for (Terrain::TileObject* filed : map.Bucket(cx, cy, static_cast<Terrain::BucketKind>(kind))) {
                    auto& object = static_cast<Game::PathOccupant&>(*filed);
                    const Utility::Point p = object.OccupantPosition();
                    const uint32_t dx = static_cast<uint32_t>(p.x) - static_cast<uint32_t>(centre.x);
                    const uint32_t dy = static_cast<uint32_t>(p.y) - static_cast<uint32_t>(centre.y);
                    const uint32_t reach = radius + static_cast<uint32_t>(object.OccupantSize());
                    if (reach * reach < dx * dx + dy * dy) continue;
                    TargetFacts facts;
                    if (!factsOf(object, facts) || !IsValidHostileTarget(facts, team, variant)) continue;
                    if (!HasClearLineTo(map, p, centre)) continue;
                    visit(object);
                }
}

// The world-object form: filed objects that are Positioned components of game objects.
void GatherTargetsInRadius(const Terrain::TileMap& map, Utility::Point centre, uint32_t radius, uint8_t team,
                           HostileVariant variant, const std::function<void(Game::GameObject&)>& visit);

// The first 20 objects an area hit finds; later ones are dropped.
struct AreaHitTargets {
    static constexpr size_t Capacity = 20;
    std::array<Game::GameObject*, Capacity> objects{};
    size_t count = 0;
};
AreaHitTargets GatherAreaHitTargets(const Terrain::TileMap& map, Utility::Point centre, uint32_t radius,
                                    uint8_t team);

// Area-hit radii from stat 216 (area of effect increase in percent).
enum class AreaHitShape : uint8_t { Ground, Form };
int32_t AreaHitRadius(AreaHitShape shape, int32_t areaIncrease);

}  // namespace Actions
