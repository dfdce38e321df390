// What the cursor can point at: the facts of a world object that hovering and the
// actions of presses read, the tests made of them, the ground point under the cursor and
// the search for the hovered object among the objects near it.
#pragma once

#include "platform/gfx/D3DXMath.h"

#include <cstdint>
#include <functional>

namespace Game {
class GameObject;
}
namespace Terrain {
class TileMap;
}

namespace InGame {

// A box by its centre and half extents (render units).
struct TargetBox {
    Platform::D3DXVECTOR3 centre{0, 0, 0};
    Platform::D3DXVECTOR3 half{0, 0, 0};
};

// What hovering and deciding read of one object. The object's Targetable component
// gives `targetable` and its Render component the box; the rest comes from its Life,
// Player, Portal, WorldItem, Actor and NPC components.
struct TargetFacts {
    bool targetable = false;        // a Targetable component whose targetable byte is set
    bool hasBox = false;
    TargetBox box;                  // the Render component's bounds
    bool hasLife = false;
    int32_t life = 0;               // current life when it has a Life component
    bool corpseUsable = false;      // its life type lets skills use the corpse
    bool player = false;
    bool portal = false;
    bool worldItem = false;
    bool whiteItem = false;         // a world item of rarity 0
    bool hasActor = false;
    uint8_t actorTeam = 0;          // team byte of the owner of its Actor
    bool interactiveNpc = false;    // an NPC component whose interaction byte is set
};

// The facts of an object from its components (and the lookup above).
TargetFacts FactsOf(const Game::GameObject& object);

// The action key that shows ground items while held.
inline constexpr int32_t kHighlightAction = 13;

// The settings and keys hovering depends on.
struct HoverSettings {
    bool keyPickup = false;         // "UI" "key_pickup"
    bool alwaysHighlight = false;
    bool filterWhiteItems = false;
    bool highlightKeyBound = false; // the action "highlight" has a key
    bool highlightKeyHeld = false;
};

// A white item on the ground hidden while both filters are on and the highlight key is up.
bool IsFilteredWhiteItem(const TargetFacts& e, const HoverSettings& settings);
// The settings and key state now (all off without settings).
HoverSettings CurrentHoverSettings();
// Whether the action key has a key (into `bound`) and that key is held.
bool ActionKeyHeld(int32_t action, bool* bound = nullptr);
// The white-item filter on one object now: true for a ground item of normal rarity that
// the filter hides (IsFilteredWhiteItem with the current settings).
bool WorldItemPassesFilter(const Game::GameObject& object);
// The same under settings read once for many objects.
bool WorldItemPassesFilter(const Game::GameObject& object, const HoverSettings& settings);
// Dead with a usable corpse.
bool IsCorpseTarget(const TargetFacts& e);
// Not an NPC to talk to, has an Actor, and its team differs from the local player's (low
// 7 bits).
bool IsEnemy(const TargetFacts& e, uint8_t localTeam);
bool IsFriendlyActor(const TargetFacts& e, uint8_t localTeam);
// `isLocalPlayer` answers for e itself; a null object is never valid (callers pass null
// facts as `e == nullptr`).
bool IsValidHoverTarget(const TargetFacts* e, bool isLocalPlayer, bool corpseFlag, bool keyNotHeld,
                        const HoverSettings& settings);

// A ray in render units: origin and an unnormalised direction.
struct CursorRay {
    Platform::D3DXVECTOR3 origin{0, 0, 0};
    Platform::D3DXVECTOR3 direction{0, 0, 1};
};

// The squared distance from a point to the ray's line.
float SquaredDistanceToRay(const CursorRay& ray, const Platform::D3DXVECTOR3& point);

// The running state of one search for the hovered object: offer each object near the
// cursor; the best one so far is `Best()`.
class HoverSearch {
public:
    HoverSearch(const CursorRay& ray, bool town, bool corpseFlag, bool keyNotHeld, bool keyHeld,
                const HoverSettings& settings);
    // `isLocalPlayer` answers for the object offered.
    void Offer(Game::GameObject* object, const TargetFacts& facts, bool isLocalPlayer);
    Game::GameObject* Best() const { return best_; }

private:
    CursorRay ray_;
    bool town_, corpseFlag_, keyNotHeld_, keyHeld_;
    HoverSettings settings_;
    Game::GameObject* best_ = nullptr;
    float bestDistance_;
    bool bestLife_ = false, bestPlayer_ = false, bestPortal_ = false, bestWorldItem_ = false;
};

// Where the ray meets the ground. First the plane at the ground height `planeHeight`
// (positive up; the plane lies at z = -height), then, around that point, square rings 0
// to 2 of cells 200 units wide, only each ring's border, y outer and x inner from the
// lowest: each cell's two triangles against the ground heights `heightAt(x, y)` at its
// corners; the first hit wins, else the plane point stays.
Platform::D3DXVECTOR2 PickGroundPoint(const CursorRay& ray, float planeHeight,
                                      const std::function<float(float x, float y)>& heightAt);

// The tiles (23 world units, 250 render units) searched for the hovered object: 3 x 3
// around the tile under the ground point, clipped to a width x height map; empty when the
// point is off the map. Visits in rows of ascending y, columns of ascending x.
void ForEachHoverTile(float groundX, float groundY, int32_t width, int32_t height,
                      const std::function<void(int32_t x, int32_t y)>& visit);

}  // namespace InGame
