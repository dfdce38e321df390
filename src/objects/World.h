// What game objects see of the world that owns them: its object manager and its
// current area. The in-game world derives from it and adds the rest (tile map,
// sessions, rendering).
#pragma once

#include "data/WorldAreas.h"
#include "objects/ClientObjectManager.h"

#include <cstdint>
#include <optional>
#include <string>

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

// A destination the server announced for a portal object.
struct PortalDestination {
    uint32_t objectId;
    uint32_t areaIndex;  // row index into Data/WorldAreas.dat
    std::wstring areaName;
};

class World {
public:
    World() = default;
    virtual ~World() = default;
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
    // and removals), then the world's own per-frame work, then the sweep of the
    // client-made objects whose removal was asked for meanwhile.
    void Update(float seconds)
    {
        objects_.Tick(seconds);
        UpdateAfterObjects(seconds);
        SweepRemovedClientObjects(objects_);
    }

    // The client world's area row and the portal destinations it was told about; a
    // plain world has neither.
    virtual Data::RowRef<Data::WorldAreas_Row> AreaRow() const { return {}; }
    virtual const PortalDestination* FindPortalDestination(uint32_t objectId) const
    {
        (void)objectId;
        return nullptr;
    }

    // Whether the local actor's actions begin here before the server confirms them.
    // When they do not, the actions carry bit 15 in their sequence numbers and the
    // session leaves them unreported.
    bool PredictsActions() const { return predictsActions_; }
    void SetPredictsActions(bool predicts) { predictsActions_ = predicts; }

protected:
    // Timed effects and the active window's move to the local player.
    virtual void UpdateAfterObjects(float seconds) { (void)seconds; }

private:
    std::optional<CurrentArea> area_;
    Terrain::TileMap* tileMap_ = nullptr;
    bool predictsActions_ = true;
    // Last: objects are destroyed while the rest of the world still exists.
    ClientObjectManager objects_;
};

}  // namespace Game
