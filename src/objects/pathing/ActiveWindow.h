// The client's active window: the 15 x 15 cells around the player's cell (cut at the
// map's edges) inside which the objects the client made itself (ids with bit 31 set)
// are kept awake. Objects the server announced are never touched by it.
#pragma once

#include <cstdint>

namespace Terrain {
class TileMap;
class TileObject;
}

namespace Game {

class Positioned;
class WorldObjectManager;

// Cells [x0, x1) x [y0, y1); empty at first.
struct CellWindow {
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool Contains(int32_t x, int32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    friend bool operator==(const CellWindow&, const CellWindow&) = default;
};

// The window around world position (x, y) on a map of width x height cells.
CellWindow ActiveWindowAround(int32_t x, int32_t y, int32_t width, int32_t height);

// Whether an object id belongs to an object the client made for itself.
constexpr bool IsClientMade(uint32_t id) { return (id & 0x80000000u) != 0; }

class ActiveWindow {
public:
    // Both must outlive the window.
    ActiveWindow(Terrain::TileMap& map, WorldObjectManager& objects) : map_(&map), objects_(&objects) {}

    // Moves the window to the player: client-made objects in cells that leave it go to
    // sleep, those in cells that enter it wake.
    void Update(int32_t playerX, int32_t playerY);
    const CellWindow& Window() const { return window_; }

    // What the client tile map tells the window after filing an object: wake or sleep
    // a client-made object by whether its cell is inside now (and was before).
    void OnAdded(Terrain::TileObject& object);
    void OnMoved(Terrain::TileObject& object, bool wasInside);
    void OnRemoved(Terrain::TileObject& object, bool wasInside);
    // Whether the object is filed in a cell inside the window.
    bool FiledInside(const Terrain::TileObject& object) const;

private:
    // Wakes (or sleeps) every client-made object filed in that cell.
    void SetCellAwake(int32_t cellX, int32_t cellY, bool awake);
    void SetAwake(Terrain::TileObject& object, bool awake);

    Terrain::TileMap* map_;
    WorldObjectManager* objects_;
    CellWindow window_;
};

// Whether the object's cell (its position / 23) lies outside the window.
bool IsOutsideActiveWindow(const Positioned& positioned, const ActiveWindow& window);

}  // namespace Game
