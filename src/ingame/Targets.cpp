// Hovering: the target tests, the ground point under the cursor and the hover search.
#include "ingame/Targets.h"

#include "Mesh/RayBox.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Life.h"
#include "objects/NPC.h"
#include "objects/Player.h"
#include "objects/components/StatelessComponents.h"
#include "objects/components/WorldItem.h"
#include "items/ItemDescription.h"
#include "platform/Window.h"
#include "settings/GameConfig.h"
#include "scripting/Render.h"
#include "scripting/Targetable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace InGame {

using Platform::D3DXVECTOR2;
using Platform::D3DXVECTOR3;

// Works out what the cursor points at. FactsOf flattens an object's components into plain values,
// and the tests after it read only those facts, the settings and the local team. HoverSearch
// applies the tests to each object offered and keeps one best candidate, so its result builds up
// over the Offer calls. PickGroundPoint and ForEachHoverTile supply the other half: the ground
// position under the cursor and the tiles around such a position.
TargetFacts FactsOf(const Game::GameObject& object)
{
    TargetFacts facts;
    // A missing component leaves its facts at their defaults, so life means something only
    // together with hasLife.
    if (Game::Life* life = Game::GetLifeComponent(object)) {
        facts.hasLife = true;
        facts.life = life->LifeOf().Current();
        facts.corpseUsable = life->CorpseUsable();
    }
    facts.player = object.GetComponent(Game::PlayerComponentType::ComponentName) != nullptr;
    facts.portal = object.GetComponent(Game::ComponentNames::Portal) != nullptr;
    if (const auto* ground = dynamic_cast<const Game::WorldItem*>(object.GetComponent(Game::ComponentNames::WorldItem))) {
        facts.worldItem = true;
        facts.whiteItem = ground->Item() != nullptr && Items::ItemRarity(*ground->Item()) == 0;
    }
    facts.hasActor = object.GetComponent(Game::ActorType::ComponentName) != nullptr;
    facts.actorTeam = object.Team();
    if (const auto* npc = dynamic_cast<const Game::NPC*>(object.GetComponent(Game::NpcComponentType::ComponentName)))
        facts.interactiveNpc = npc->Talkable();
    if (const Game::Targetable* targetable = Game::GetTargetableComponent(object)) facts.targetable = targetable->targetable;
    if (const Game::Render* render = Game::GetRenderComponent(object)) {
        facts.hasBox = true;
        facts.box.centre = render->SelectionCentre();
        facts.box.half = {render->SelectionHalfX(), render->SelectionHalfY(), render->SelectionHeight()};
    }
    return facts;
}

bool IsFilteredWhiteItem(const TargetFacts& e, const HoverSettings& settings)
{
    // The filter needs a bound key, since without one the player could not bring the hidden items
    // back.
    return e.worldItem && e.whiteItem && settings.alwaysHighlight && settings.filterWhiteItems &&
           settings.highlightKeyBound && !settings.highlightKeyHeld;
}

bool ActionKeyHeld(int32_t action, bool* bound)
{
    int32_t code = 0;
    bool isBound = false;
    try {
        // A key code of 0 counts as not bound, even when the lookup succeeds.
        isBound = Settings::GameConfig::Instance().GetActionKey(action, code) && code != 0;
    } catch (const std::exception&) {
        isBound = false;
    }
    if (bound != nullptr) *bound = isBound;
    // GetKeyState sets the high bit of its result while the key is down, which makes the value
    // negative.
    return isBound && Platform::GetKeyState(static_cast<Platform::WPARAM>(code)) < 0;
}

HoverSettings CurrentHoverSettings()
{
    HoverSettings settings;
    try {
        const Settings::GameConfig& config = Settings::GameConfig::Instance();
        settings.keyPickup = config.GetKeyPickup();
        settings.alwaysHighlight = config.GetAlwaysHighlight();
        settings.filterWhiteItems = config.GetFilterWhiteItems();
    } catch (const std::exception&) {
        // Without settings the defaults (all off) hold.
    }
    settings.highlightKeyHeld = ActionKeyHeld(kHighlightAction, &settings.highlightKeyBound);
    return settings;
}

// True means that the filter hides the item, so callers leave out the objects for which this
// answers true.
bool WorldItemPassesFilter(const Game::GameObject& object)
{
    return WorldItemPassesFilter(object, CurrentHoverSettings());
}

bool WorldItemPassesFilter(const Game::GameObject& object, const HoverSettings& settings)
{
    TargetFacts facts;
    // Stands in for a white ground item, so that the test below depends on the settings alone.
    facts.worldItem = facts.whiteItem = true;
    // The settings first: with the filter off no item's rarity is looked at.
    if (!IsFilteredWhiteItem(facts, settings)) return false;
    const auto* ground = dynamic_cast<const Game::WorldItem*>(object.GetComponent(Game::ComponentNames::WorldItem));
    return ground != nullptr && ground->Item() != nullptr && Items::ItemRarity(*ground->Item()) == 0;
}

bool IsCorpseTarget(const TargetFacts& e)
{
    return e.hasLife && e.life <= 0 && e.corpseUsable;
}

bool IsEnemy(const TargetFacts& e, uint8_t localTeam)
{
    if (e.interactiveNpc || !e.hasActor) return false;
    // The top bit is masked off on both sides: teams 0x81 and 0x01 are the same team.
    return (e.actorTeam & 0x7F) != (localTeam & 0x7F);
}

// An NPC to talk to is friendly whatever its team if it has an Actor, because IsEnemy rules it out
// first. An object without an Actor is neither enemy nor friendly.
bool IsFriendlyActor(const TargetFacts& e, uint8_t localTeam)
{
    return e.hasActor && !IsEnemy(e, localTeam);
}

bool IsValidHoverTarget(const TargetFacts* e, bool isLocalPlayer, bool corpseFlag, bool keyNotHeld,
                        const HoverSettings& settings)
{
    if (e == nullptr || isLocalPlayer) return false;
    if (!e->targetable) return false;
    if (e->worldItem && (keyNotHeld || IsFilteredWhiteItem(*e, settings))) return false;
    // Objects without life, such as doors or items, pass here as the living do; what remains is
    // dead and must be a usable corpse in a search that wants corpses.
    if (!e->hasLife || e->life > 0) return true;
    return IsCorpseTarget(*e) && corpseFlag;
}

float SquaredDistanceToRay(const CursorRay& ray, const D3DXVECTOR3& point)
{
    const D3DXVECTOR3 toPoint = point - ray.origin;
    // Dividing by the squared length makes up for the unnormalised direction. With origin 0,
    // direction (0, 0, 2) and point (3, 0, 4), t is 8 / 4 = 2, the remainder is (3, 0, 0) and the
    // result 9. A zero direction gives the distance to the origin.
    const float along = Platform::D3DXVec3Dot(&ray.direction, &ray.direction);
    const float t = along != 0 ? Platform::D3DXVec3Dot(&toPoint, &ray.direction) / along : 0.0f;
    const D3DXVECTOR3 off = toPoint - ray.direction * t;
    return Platform::D3DXVec3Dot(&off, &off);
}

HoverSearch::HoverSearch(const CursorRay& ray, bool town, bool corpseFlag, bool keyNotHeld, bool keyHeld,
                         const HoverSettings& settings)
    : ray_(ray), town_(town), corpseFlag_(corpseFlag), keyNotHeld_(keyNotHeld), keyHeld_(keyHeld),
      settings_(settings), bestDistance_(std::numeric_limits<float>::infinity())
{
}

void HoverSearch::Offer(Game::GameObject* object, const TargetFacts& e, bool isLocalPlayer)
{
    if (object == nullptr || !IsValidHoverTarget(&e, isLocalPlayer, corpseFlag_, keyNotHeld_, settings_)) return;
    if (!e.hasBox) return;
    // Objects are easier to point at across than their bounds.
    const D3DXVECTOR3 half{e.box.half.x + 25, e.box.half.y + 25, e.box.half.z};
    if (!Mesh::RayHitsBox(e.box.centre, half, ray_.direction, ray_.origin)) return;
    // The widened box only decides whether the object is hit at all; candidates are ranked by how
    // near the ray passes to their centres.
    const float d2 = SquaredDistanceToRay(ray_, e.box.centre);
    const bool closer = d2 < bestDistance_;
    bool accept;
    // The first object hit is taken whatever it is, so even a player in town or a plain object can
    // be the result when nothing better follows.
    if (best_ == nullptr) {
        accept = true;
    } else if (town_) {
        // In towns other players yield to anything else.
        accept = e.player ? false : (bestPlayer_ || closer);
    } else {
        // An object with life replaces a best one that has neither life nor a portal, and
        // otherwise has to be closer.
        bool p = e.hasLife && ((!bestLife_ && !bestPortal_) || closer);
        // While the key is held this rule replaces the one for life: a ground item also beats a
        // living object at any distance, but not a closer portal.
        if (keyHeld_ && e.worldItem) p = (!bestWorldItem_ && !bestPortal_) || closer;
        // A portal replaces anything but another portal even from farther away. An object that is
        // neither portal, living nor a ground item under the held key never replaces a best one.
        accept = e.portal ? (!bestPortal_ || closer) : p;
    }
    if (!accept) return;
    // These fields describe the same object and must change together, as the next Offer is weighed
    // against them.
    best_ = object;
    bestLife_ = e.hasLife;
    bestPlayer_ = e.player;
    bestPortal_ = e.portal;
    bestWorldItem_ = e.worldItem;
    bestDistance_ = d2;
}

D3DXVECTOR2 PickGroundPoint(const CursorRay& ray, float planeHeight, const std::function<float(float, float)>& heightAt)
{
    const D3DXVECTOR3& o = ray.origin;
    const D3DXVECTOR3& d = ray.direction;
    // A ray along the ground never meets its plane: the point under the origin stands in.
    const float t = d.z != 0 ? (-planeHeight - o.z) / d.z : 0.0f;
    // With height 10, origin (0, 0, -100) and direction (1, 0, 2), t is (-10 + 100) / 2 = 45 and
    // the guess is (45, 0).
    const D3DXVECTOR2 guess{o.x + t * d.x, o.y + t * d.y};
    // Heights count upwards while z points down, hence the minus sign.
    const auto corner = [&](float x, float y) { return D3DXVECTOR3{x, y, -heightAt(x, y)}; };
    for (int ring = 0; ring <= 2; ++ring)
        for (int k = -ring; k <= ring; ++k)
            for (int i = -ring; i <= ring; ++i) {
                // The inner cells were tested by the smaller rings, so the rings add 1, 8 and 16
                // cells.
                if (std::abs(i) != ring && std::abs(k) != ring) continue;   // only the ring's border
                const float cx = guess.x + 200.0f * static_cast<float>(i);
                const float cy = guess.y + 200.0f * static_cast<float>(k);
                const D3DXVECTOR3 mm = corner(cx - 100, cy - 100), pm = corner(cx + 100, cy - 100);
                const D3DXVECTOR3 pp = corner(cx + 100, cy + 100), mp = corner(cx - 100, cy + 100);
                const D3DXVECTOR3* triangles[2][3] = {{&mm, &pm, &pp}, {&mm, &pp, &mp}};
                for (const auto& tri : triangles) {
                    float u = 0, v = 0, distance = 0;
                    if (!Platform::D3DXIntersectTri(tri[0], tri[1], tri[2], &o, &d, &u, &v, &distance)) continue;
                    // u and v are the weights of the second and third corner, which gives the hit
                    // point without using the distance.
                    const D3DXVECTOR3 hit = *tri[0] + (*tri[1] - *tri[0]) * u + (*tri[2] - *tri[0]) * v;
                    return {hit.x, hit.y};
                }
            }
    return guess;
}

void ForEachHoverTile(float groundX, float groundY, int32_t width, int32_t height,
                      const std::function<void(int32_t, int32_t)>& visit)
{
    // Render units to world units (truncated), then 23 world units a tile.
    const float wx = std::trunc(groundX * 0.092f), wy = std::trunc(groundY * 0.092f);
    // Written as a negated test so that NaN is turned away too, before the casts to int32_t that
    // could not hold such values.
    if (!(std::abs(wx) < 1e9f && std::abs(wy) < 1e9f)) return;
    // A groundX of 5100 is 469 world units and so tile 20; columns 19 to 21 are visited. On tile 0
    // only columns 0 and 1 are.
    const int32_t u = static_cast<int32_t>(wx) / 23, v = static_cast<int32_t>(wy) / 23;
    if (u < 0 || v < 0 || u >= width || v >= height) return;
    for (int32_t y = std::max(v - 1, 0); y <= std::min(v + 1, height - 1); ++y)
        for (int32_t x = std::max(u - 1, 0); x <= std::min(u + 1, width - 1); ++x) visit(x, y);
}

}  // namespace InGame
