// What game objects see of the world that owns them: its object manager and its
// current area. The in-game world derives from it and adds the rest (tile map,
// sessions, rendering).
#pragma once

#include "app/CallbackList.h"
#include "data/WorldAreas.h"
#include "objects/ClientObjectManager.h"
#include "objects/Player.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Terrain {
class TileMap;
}

namespace Game {

// The names of the world's current area that object path templates use, taken from
// its world area row and that row's difficulty row.
struct CurrentArea {
    std::wstring id;             // the area row's Id
    std::wstring name;           // the area row's Name
    uint32_t difficultyIndex;    // 1-based row number of the area's difficulty
    std::wstring difficultyId;   // the difficulty row's Id
    bool isTown = false;         // the area row's IsTown: players pass through one another
};

// An open portal as the server reports it: the object, the value its portal opens with
// (a WorldAreas row index) and a name. Records order by object id, value, then name.
struct PortalRecord {
    uint32_t objectId = 0;
    uint32_t value = 0;
    std::wstring name;
    auto operator<=>(const PortalRecord&) const = default;
};

// A timed area effect: when its time runs out the object turns to the rotation and moves
// to the free spot nearest the target; the client also switches to the environment (an
// Environments row index, -1 none) and fades the screen when asked.
struct TimedEffect {
    uint32_t objectId = 0;
    float remaining = 0;   // seconds, counts down
    float rotation = 0;    // radians
    float duration = 0;    // the remaining time at creation
    int32_t targetX = 0;   // world units
    int32_t targetY = 0;
    int32_t environmentIndex = -1;
    bool fade = false;
};

// A sound's place and velocity, in world units (the height as the object's z).
struct AudioPoints {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
};

class World : private PlayerListener {
public:
    World() = default;
    ~World() override = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    ClientObjectManager& GetObjectManager() { return objects_; }
    const ClientObjectManager& GetObjectManager() const { return objects_; }
    // Null while the world has no area.
    const CurrentArea* GetCurrentArea() const { return area_ ? &*area_ : nullptr; }
    void SetCurrentArea(std::optional<CurrentArea> area) { area_ = std::move(area); }
    // The area's tile map, in which placed objects are filed; null while none is
    // loaded. Not owned: the map must outlive the objects filed in it.
    Terrain::TileMap* GetTileMap() const { return tileMap_; }
    void SetTileMap(Terrain::TileMap* map) { tileMap_ = map; }

    // One frame of the world: the objects' component ticks (with their deferred sleeps
    // and removals), the timed effects whose time ran out (in order of arrival), then
    // the world's own per-frame work, then the sweep of the client-made objects whose
    // removal was asked for meanwhile.
    void Update(float seconds)
    {
        objects_.Tick(seconds);
        UpdateTimedEffects(seconds);
        UpdateAfterObjects(seconds);
        SweepRemovedClientObjects(objects_);
    }

    // The client world's area row; a plain world has none.
    virtual Data::RowRef<Data::WorldAreas_Row> AreaRow() const { return {}; }

    // The local player: its Player component tells this world of experience changes
    // (event localPlayerExperienceChanged) from now on.
    void SetLocalPlayer(GameObject* player);
    GameObject* LocalPlayer() const { return localPlayer_; }
    // The local player's Player component; null without a local player.
    Player* LocalPlayerComponent() const;

    // Appends a timed effect (no de-duplication); duration is its remaining time.
    virtual void AddTimedEffect(uint32_t objectId, float duration, int32_t targetX, int32_t targetY, float rotation,
                                int32_t environmentIndex, bool fade);
    const std::vector<TimedEffect>& TimedEffects() const { return timedEffects_; }

    // The complete list of open portals, sorted as PortalRecord orders (it is sorted
    // here when it is not). Portals no longer listed close, new ones open and fire
    // portalOpened; objects absent or without a Portal component are skipped.
    void UpdatePortals(std::vector<PortalRecord> portals);
    const std::vector<PortalRecord>& Portals() const { return portals_; }
    // The first record of the object, or null.
    const PortalRecord* FindPortal(uint32_t objectId) const;

    // The world's events.
    Utility::CallbackList<uint32_t> localPlayerExperienceChanged;
    Utility::CallbackList<std::wstring> tutorialTextShown;
    // A line a character says: speaker, text, delay in milliseconds.
    Utility::CallbackList<std::wstring, std::wstring, uint32_t> speechLineEvent;
    // A sound file or folder, where it plays (none: everywhere), delay in ms, volume.
    Utility::CallbackList<std::wstring, std::optional<AudioPoints>, uint32_t, float> audioRequested;
    // An NPCTextAudio line: speaker, id, where, delay in ms, volume.
    Utility::CallbackList<std::wstring, std::wstring, std::optional<AudioPoints>, uint32_t, float> textAudioRequested;
    Utility::CallbackList<TimedEffect> timedEffectExpired;
    Utility::CallbackList<bool> corruptionChanged;
    // The server's choice of environment (an Environments row index; all bits set: none).
    Utility::CallbackList<uint32_t> environmentEvent;
    Utility::CallbackList<GameObject*> portalOpened;

    // Set while a skill moves its user in jumps: the in-game camera then glides towards
    // the player with a speed limit instead of snapping to it.
    bool cameraGlide = false;

    // Whether the local actor's actions begin here before the server confirms them.
    // When they do not, the actions carry bit 15 in their sequence numbers and the
    // session leaves them unreported.
    bool PredictsActions() const { return predictsActions_; }
    void SetPredictsActions(bool predicts) { predictsActions_ = predicts; }

protected:
    // The active window's move to the local player.
    virtual void UpdateAfterObjects(float seconds) { (void)seconds; }

private:
    void OnExperienceChanged(uint32_t experience) override { localPlayerExperienceChanged.Invoke(experience); }
    void UpdateTimedEffects(float seconds);

    std::optional<CurrentArea> area_;
    GameObject* localPlayer_ = nullptr;
    std::vector<PortalRecord> portals_;
    std::vector<TimedEffect> timedEffects_;
    Terrain::TileMap* tileMap_ = nullptr;
    bool predictsActions_ = true;
    // Last: objects are destroyed while the rest of the world still exists.
    ClientObjectManager objects_;
};

}  // namespace Game
