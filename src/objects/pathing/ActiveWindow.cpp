// The client's active window.
#include "objects/pathing/ActiveWindow.h"

#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/WorldObjectManager.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <vector>

namespace Game {

namespace {

// Decides which client-made objects are awake by the cell they are filed in. Update compares the
// old and new windows around the player and touches just the cells that differ, while OnAdded,
// OnMoved and OnRemoved handle objects that change cells between updates. Both paths end in
// SetAwake, which filters out other objects and skips needless changes. Reach is the number of
// cells kept on each side of the player's own: 7 + 1 + 7 gives 15.
constexpr int32_t Reach = 7;

const std::vector<Terrain::BucketKind>& AllKinds()
{
    static const std::vector<Terrain::BucketKind> kinds{Terrain::BucketKind::Blocking, Terrain::BucketKind::NotBlocking,
                                                        Terrain::BucketKind::Static};
    return kinds;
}

}  // namespace

CellWindow ActiveWindowAround(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const int32_t cx = x / Terrain::TileUnits;
    const int32_t cy = y / Terrain::TileUnits;
    CellWindow window;
    window.x0 = cx >= Reach ? cx - Reach : 0;
    // The end is exclusive, hence the extra 1. With 23 units to a cell, x = 100 lies in cell 4, so
    // the window runs from 0 to 12, or to the map's width if that is less.
    window.x1 = std::min(width, cx + Reach + 1);
    window.y0 = cy >= Reach ? cy - Reach : 0;
    window.y1 = std::min(height, cy + Reach + 1);
    return window;
}

void ActiveWindow::SetAwake(Terrain::TileObject& object, bool awake)
{
    auto* positioned = dynamic_cast<Positioned*>(&object);
    if (positioned == nullptr) return;
    const uint32_t id = positioned->Object().Id();
    if (!IsClientMade(id)) return;
    // An object already in the wanted state is left alone.
    if (awake && (objects_->IsAsleep(id) || objects_->HasPendingSleep(id))) objects_->Wake(id);
    // A pending sleep counts as asleep in both tests: such an object is woken when wanted awake
    // and is not sent to sleep a second time.
    if (!awake && objects_->IsAwake(id) && !objects_->HasPendingSleep(id)) objects_->Sleep(id);
}

void ActiveWindow::SetCellAwake(int32_t cellX, int32_t cellY, bool awake)
{
    // Collected first: waking or sleeping may refile objects.
    std::vector<Terrain::TileObject*> objects;
    map_->ForEachTileInRect(cellX, cellY, cellX, cellY, AllKinds(), [&](Terrain::TileObject& object) {
        objects.push_back(&object);
        return false;
    });
    for (Terrain::TileObject* object : objects) SetAwake(*object, awake);
}

void ActiveWindow::Update(int32_t playerX, int32_t playerY)
{
    const CellWindow next = ActiveWindowAround(playerX, playerY, map_->Width(), map_->Height());
    // Steps within one cell end here. The window is empty at first, so the first call has no cells
    // to put to sleep and wakes the whole new window.
    if (next == window_) return;
    const CellWindow previous = window_;
    // One cell to the right, from columns 3 to 17 to columns 4 to 18, puts column 3 to sleep here
    // and wakes column 18 below.
    for (int32_t y = previous.y0; y < previous.y1; ++y)
        for (int32_t x = previous.x0; x < previous.x1; ++x)
            if (!next.Contains(x, y)) SetCellAwake(x, y, false);
    for (int32_t y = next.y0; y < next.y1; ++y)
        for (int32_t x = next.x0; x < next.x1; ++x)
            if (!previous.Contains(x, y)) SetCellAwake(x, y, true);
    // Set last, so FiledInside answers for the old window while the loops run.
    window_ = next;
}

bool ActiveWindow::FiledInside(const Terrain::TileObject& object) const
{
    const Terrain::TileLink& link = object.Link();
    return link.Filed() && window_.Contains(link.cellX, link.cellY);
}

void ActiveWindow::OnAdded(Terrain::TileObject& object)
{
    if (FiledInside(object)) SetAwake(object, true);
}

// The caller must find wasInside before it refiles the object, as the link already holds the new
// cell here.
void ActiveWindow::OnMoved(Terrain::TileObject& object, bool wasInside)
{
    const bool inside = FiledInside(object);
    if (inside && !wasInside) SetAwake(object, true);
    if (!inside && wasInside) SetAwake(object, false);
}

void ActiveWindow::OnRemoved(Terrain::TileObject& object, bool wasInside)
{
    if (wasInside) SetAwake(object, false);
}

// Goes by the position and not by the tile link, so it also answers for an object that is not
// filed.
bool IsOutsideActiveWindow(const Positioned& positioned, const ActiveWindow& window)
{
    const Utility::Point at = positioned.Position();
    return !window.Window().Contains(at.x / Terrain::TileUnits, at.y / Terrain::TileUnits);
}

}  // namespace Game
