// Room grid operations.
#include "terrain/dungeon/RoomGrid.h"

#include "terrain/GenerationErrors.h"

namespace Terrain::Generation::Dungeon {

namespace {

// Cells are stored row by row. There is no range check, so callers must make sure that x and y lie
// inside the grid.
size_t CellIndex(const RoomList& grid, uint32_t x, uint32_t y)
{
    return size_t(y) * grid.gridWidth + x;
}

// Relies on the order of cell values: free, then reserved, then instances. An area of zero width
// or height passes, and the whole area must lie inside the grid.
bool AreaHoldsAtMost(const RoomList& grid, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t most)
{
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i)
            if (grid.cells[CellIndex(grid, x + i, y + j)] > most) return false;
    return true;
}

// Walks `length` cells from `start` by `step`, skipping past each instance found.
void VisitLine(const RoomList& grid, Utility::Point start, Utility::Point step, int32_t length,
               const std::function<void(Utility::Point, uint32_t)>& visit)
{
    int32_t offset = 0;
    while (offset < length) {
        const Utility::Point at{start.x + step.x * offset, start.y + step.y * offset};
        visit(at, GridCell(grid, at.x, at.y));
        // Read again, because the visitor may have changed the cell, for instance by placing a
        // room there.
        const uint32_t value = GridCell(grid, at.x, at.y);
        if (value < FirstInstanceCell) {
            ++offset;
            continue;
        }
        const RoomInstance& other = grid.rooms[value - FirstInstanceCell];
        // Measures the far end of the instance from the start of the line. From start x 4, an
        // instance at x 6 with width 3 gives 6 + 3 - 4 = 5, so the walk goes on at cell 9 and the
        // instance is reported once on this line.
        const int64_t end = step.x != 0 ? int64_t(other.x) + other.widthUnits - start.x
                                        : int64_t(other.y) + other.heightUnits - start.y;
        // An instance always reaches past the cell just read; guard against bad records.
        offset = end > offset ? static_cast<int32_t>(end) : offset + 1;
    }
}

}  // namespace

RoomList MakeRoomGrid(std::wstring name, uint32_t columns, uint32_t rows, uint32_t unitSize, uint32_t overlap)
{
    RoomList grid(std::move(name), columns, rows, unitSize, overlap);
    grid.cells.assign(size_t(columns) * rows, FreeCell);
    return grid;
}

// Cells outside the grid read as free, so neighbours can be probed without a range test. Code that
// must tell the outside from a free cell has to check the bounds itself.
uint32_t GridCell(const RoomList& grid, int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || uint32_t(x) >= grid.gridWidth || uint32_t(y) >= grid.gridHeight) return FreeCell;
    return grid.cells[CellIndex(grid, uint32_t(x), uint32_t(y))];
}

// Returns true only if this call changed the cell. Positions outside the grid and cells already
// reserved or occupied are left alone.
bool Reserve(RoomList& grid, int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || uint32_t(x) >= grid.gridWidth || uint32_t(y) >= grid.gridHeight) return false;
    uint32_t& cell = grid.cells[CellIndex(grid, uint32_t(x), uint32_t(y))];
    if (cell != FreeCell) return false;
    cell = ReservedCell;
    return true;
}

void ClearReservations(RoomList& grid)
{
    for (uint32_t& cell : grid.cells)
        if (cell == ReservedCell) cell = FreeCell;
}

// Does not test the bounds; the caller must have checked that the rectangle fits the grid.
bool IsAreaFree(const RoomList& grid, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    return AreaHoldsAtMost(grid, x, y, w, h, FreeCell);
}

bool IsAreaFreeOrReserved(const RoomList& grid, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    return AreaHoldsAtMost(grid, x, y, w, h, ReservedCell);
}

// Either furnishes the empty instance that already holds the cell at x, y, or appends a new
// instance and marks its whole rectangle. Only that one cell is examined, so the caller must know
// that the rest of the rectangle is available.
void PlaceRoom(RoomList& grid, const RoomPlacement& placement, uint32_t x, uint32_t y,
               const RoomInstanceSettings& settings)
{
    uint32_t n = grid.cells[CellIndex(grid, x, y)];
    if (n < FirstInstanceCell) {
        // Taken before the append, so the number refers to the instance added on the next line.
        n = static_cast<uint32_t>(grid.rooms.size()) + FirstInstanceCell;
        grid.rooms.emplace_back();
        for (uint32_t j = 0; j < placement.rows; ++j)
            for (uint32_t i = 0; i < placement.columns; ++i) grid.cells[CellIndex(grid, x + i, y + j)] = n;
    }
    RoomInstance& instance = grid.rooms[n - FirstInstanceCell];
    if (instance.room) throw CriticalTerrainGenerationError() << L"Overlapping dungeon rooms!?";
    // Set here because PlaceRoomInGrid fills in the room and its settings but not the position or
    // size.
    instance.x = x;
    instance.y = y;
    instance.widthUnits = placement.columns;
    instance.heightUnits = placement.rows;
    PlaceRoomInGrid(grid, placement, n, settings);
}

// Writes room, orientation and settings to an existing instance and rebuilds its slots; the cells
// stay untouched. The parameter cell is a cell value, not an index, and an instance that already
// has a room causes a throw.
void PlaceRoomInGrid(RoomList& grid, const RoomPlacement& placement, uint32_t cell,
                     const RoomInstanceSettings& settings)
{
    RoomInstance& instance = grid.rooms.at(cell - FirstInstanceCell);
    if (instance.room) throw CriticalTerrainGenerationError() << L"Overlapping dungeon rooms!?";
    instance.room = placement.room;
    instance.orientation = placement.orientation;
    instance.heightOffset = settings.height;
    instance.names = settings.descriptions;
    instance.edgeType = settings.edgeType;
    instance.accessible = settings.accessible;
    instance.impenetrable = settings.impenetrable;
    // Starts with empty slots for the placement's size, so an instance given no room still has a
    // perimeter for edges to be entered on and for FitRoom to match later.
    instance.doors = RoomEdges::Empty(placement.columns, placement.rows);
    if (!placement.room) return;
    const Room& room = placement.room->data;
    // Room and grid must agree on the size of a unit, or the room's tiles would not line up with
    // the cells it is given.
    if (int64_t(room.referenceSizeX) != int64_t(grid.roomUnitSize) ||
        int64_t(room.referenceSizeY) != int64_t(grid.roomUnitSize))
        throw CriticalTerrainGenerationError()
            << L"Cannot place room '" << placement.room->Name() << L"': it has the wrong unit size";
    // The slots are stored as the room lies in the grid, so later code can index them by grid side
    // without regard to the orientation.
    RoomEdges oriented = room.exits.Orient(placement.orientation);
    // A room whose perimeter does not match the placement keeps the empty slots.
    if (oriented.slots.size() == instance.doors.slots.size()) instance.doors.slots = std::move(oriented.slots);
}

// Goes above, below, left and right in that order, leaving out sides on the grid's edge. An
// instance that touches more than one side is visited once for each of them.
void VisitRectangleSides(const RoomList& grid, int32_t x, int32_t y, int32_t w, int32_t h,
                         const std::function<void(Utility::Point, uint32_t)>& visit)
{
    if (y > 0) VisitLine(grid, {x, y - 1}, {1, 0}, w, visit);
    if (uint32_t(y + h) < grid.gridHeight) VisitLine(grid, {x, y + h}, {1, 0}, w, visit);
    if (x > 0) VisitLine(grid, {x - 1, y}, {0, 1}, h, visit);
    if (uint32_t(x + w) < grid.gridWidth) VisitLine(grid, {x + w, y}, {0, 1}, h, visit);
}

void VisitSides(const RoomList& grid, uint32_t n, const std::function<void(Utility::Point, uint32_t)>& visit)
{
    // Here n is the value found in a cell, so the instance's index is n less FirstInstanceCell.
    const RoomInstance& r = grid.rooms.at(n - FirstInstanceCell);
    VisitRectangleSides(grid, int32_t(r.x), int32_t(r.y), int32_t(r.widthUnits), int32_t(r.heightUnits), visit);
}

void VisitSidesAndCorners(const RoomList& grid, uint32_t n, const std::function<void(Utility::Point, uint32_t)>& visit)
{
    VisitSides(grid, n, visit);
    // Looked up afresh after the sides, since a visitor that adds rooms could move the list.
    const RoomInstance& r = grid.rooms.at(n - FirstInstanceCell);
    const int32_t x = int32_t(r.x), y = int32_t(r.y), w = int32_t(r.widthUnits), h = int32_t(r.heightUnits);
    // Each corner with the cell beside it along x and along y, next to the instance.
    const Utility::Point corners[4][3] = {{{x - 1, y - 1}, {x, y - 1}, {x - 1, y}},
                                          {{x + w, y - 1}, {x + w - 1, y - 1}, {x + w, y}},
                                          {{x + w, y + h}, {x + w - 1, y + h}, {x + w, y + h - 1}},
                                          {{x - 1, y + h}, {x, y + h}, {x - 1, y + h - 1}}};
    for (const auto& c : corners) {
        // GridCell would report a corner outside the grid as free, so such corners are dropped
        // before it is asked.
        if (c[0].x < 0 || c[0].y < 0 || uint32_t(c[0].x) >= grid.gridWidth || uint32_t(c[0].y) >= grid.gridHeight)
            continue;
        const uint32_t value = GridCell(grid, c[0].x, c[0].y);
        // A corner holding the same value as one of the cells beside it was already reached
        // through a side, so only a corner that differs from both is visited. An instance touching
        // just diagonally is found this way.
        if (value != GridCell(grid, c[1].x, c[1].y) && value != GridCell(grid, c[2].x, c[2].y)) visit(c[0], value);
    }
}

// Goes into the separate fillInstances list: no cell is marked, and neither size nor slots are
// set, so the grid walks above do not meet these instances.
void AddFillInstance(RoomList& grid, const RoomHandle& room, int32_t x, int32_t y, int32_t height, uint32_t orientation,
                     uint8_t accessible)
{
    RoomInstance instance;
    instance.room = room;
    instance.x = static_cast<uint32_t>(x);
    instance.y = static_cast<uint32_t>(y);
    instance.heightOffset = height;
    instance.orientation = orientation;
    instance.accessible = accessible;
    grid.fillInstances.push_back(std::move(instance));
}

}  // namespace Terrain::Generation::Dungeon
