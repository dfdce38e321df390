// Room fitting for unfurnished instances and the neighbour fill around furnished rooms.
#include "terrain/dungeon/RoomFitting.h"

#include "app/Random.h"
#include "app/Wrap32.h"
#include "terrain/GenerationErrors.h"
#include "terrain/RoomSet.h"
#include "terrain/dungeon/NodeAreas.h"
#include "terrain/dungeon/RoomGrid.h"
#include "terrain/dungeon/TypedNodeRooms.h"

namespace Terrain::Generation::Dungeon {

namespace {

// The weighted fill sizes of a ground type; a shared empty list when there are none.
const WeightedRoomSizes& FillSizesForGround(const RoomSet& set, const GroundTypeHandle& ground)
{
    // Static so that a reference to it can be returned when the ground has no sizes of its own.
    static const WeightedRoomSizes empty;
    const auto found = set.fillerSizesByGround.find(ResourcePath(ground));
    return found == set.fillerSizesByGround.end() ? empty : found->second;
}

// Walks the furnished rooms and, on each side whose two corners have the same ground, tries to
// cover the free cells next to it with filler rooms at the height of the adjoining slot. It shares
// the grid with the layout, so each room placed changes what later cells find free.
class NeighbourFiller {
public:
    explicit NeighbourFiller(DungeonLayoutState& layout) : layout_(layout), grid_(*layout.grid) {}

    void Run()
    {
        // Rooms placed by the pass are visited too: the loop reads the count each time.
        for (size_t i = 0; i < grid_.rooms.size(); ++i) {
            if (!grid_.rooms[i].room || grid_.rooms[i].orientation >= 8) continue;
            // A copy: filling appends instances and may move the list.
            const RoomInstance r = grid_.rooms[i];
            const TileKey& key = r.room->data.key;
            const uint32_t* row = PlacedCornerTable[OrientationRow(r.orientation)];
            // The table row maps stored corners to placed ones, so c runs clockwise from the top
            // left as the room lies in the grid, and c[1] and c[2] are the ends of its right side.
            const GroundTypeHandle c[4] = {key.groundTypes[row[0]], key.groundTypes[row[1]], key.groundTypes[row[2]],
                                           key.groundTypes[row[3]]};
            const int32_t x = int32_t(r.x), y = int32_t(r.y);
            const int32_t w = int32_t(r.widthUnits), h = int32_t(r.heightUnits);
            const auto& slots = r.doors.slots;
            const size_t count = slots.size();
            auto at = [&](size_t slot) {
                // Slot heights are relative to the room, so its height offset is added. An index
                // past the end counts as height 0, which also covers an empty slot list, where
                // count - j - 1 wraps to a huge value.
                const int64_t offset = slot < count ? slots[slot].height : 0;
                return Utility::Wrap32(offset + r.heightOffset);
            };
            // Slots run clockwise from the top left. For a room 2 wide and 3 high, the top has
            // slots 0 to 1, the right side 2 to 4, the bottom 5 to 6 from right to left, and the
            // left side 7 to 9 from the bottom up. The cell below the left column therefore uses
            // slot 2 * 2 + 3 - 0 - 1 = 6.
            if (uint32_t(x + w) < grid_.gridWidth && c[1] == c[2])
                for (int32_t j = 0; j < h; ++j) FillCell({x + w, y + j}, c[1], at(size_t(w + j)));
            if (uint32_t(y + h) < grid_.gridHeight && c[2] == c[3])
                for (int32_t j = 0; j < w; ++j) FillCell({x + j, y + h}, c[2], at(size_t(2 * w + h - j - 1)));
            if (x > 0 && c[3] == c[0])
                for (int32_t j = 0; j < h; ++j) FillCell({x - 1, y + j}, c[3], at(count - size_t(j) - 1));
            if (y > 0 && c[0] == c[1])
                for (int32_t j = 0; j < w; ++j) FillCell({x + j, y - 1}, c[0], at(size_t(j)));
        }
    }

private:
    void FillCell(Utility::Point cell, const GroundTypeHandle& ground, int32_t height)
    {
        // A filler placed for an earlier cell of the same side may already cover this one.
        if (GridCell(grid_, cell.x, cell.y) != FreeCell) return;
        const WeightedRoomSizes& sizes = FillSizesForGround(layout_.roomSet->data, ground);
        if (sizes.IsEmpty()) return;
        // Five weighted draws keep the sizes varied; after that the first size in the list gets
        // one last attempt, and if it fails too the cell stays free.
        for (int tries = 0; tries < 5; ++tries)
            if (TryFillAround(cell, sizes.PickRandom(), ground, height)) return;
        TryFillAround(cell, sizes.First(), ground, height);
    }

    bool TryFillAround(Utility::Point cell, const WeightedRoomSize& size, const GroundTypeHandle& ground,
                       int32_t height)
    {
        // Shifts the rectangle so that its last column or row is the wanted cell: cell x 5 with
        // width 3 gives left 3, covering 3 to 5. The anchors tried below thus put the cell at each
        // of the four corners in turn.
        const int32_t left = cell.x - int32_t(size.width) + 1;
        const int32_t up = cell.y - int32_t(size.height) + 1;
        if (PlaceFillRoom(cell, size, ground, height)) return true;
        // At width 1 the shifted anchor equals the cell itself, so the guard avoids repeating the
        // attempt above.
        if (size.width >= 2 && PlaceFillRoom({left, cell.y}, size, ground, height)) return true;
        if (size.height >= 2 && PlaceFillRoom({cell.x, up}, size, ground, height)) return true;
        return size.width >= 2 && size.height >= 2 && PlaceFillRoom({left, up}, size, ground, height);
    }

    bool PlaceFillRoom(Utility::Point anchor, const WeightedRoomSize& size, const GroundTypeHandle& ground,
                       int32_t height)
    {
        // Bounds come first because IsAreaFree reads the cells without checking them. The 64-bit
        // sums cannot wrap on large sizes.
        if (anchor.x < 0 || anchor.y < 0 || uint64_t(anchor.x) + size.width > grid_.gridWidth ||
            uint64_t(anchor.y) + size.height > grid_.gridHeight)
            return false;
        if (!IsAreaFree(grid_, uint32_t(anchor.x), uint32_t(anchor.y), size.width, size.height)) return false;
        const RoomChoice& pick = layout_.roomSet->data.GetFillerRooms(ground, size.width, size.height).PickRandom();
        if (!pick.room || pick.orientations.empty()) return false;
        const uint32_t orientation =
            pick.orientations[Utility::RandomBelow(static_cast<uint32_t>(pick.orientations.size()))];
        const OrientedRoomRef oriented = MakeOrientedRoomRef(pick.room, orientation);
        // The set files each filler under its turned size; anything else would leave
        // the tested rectangle.
        if (oriented.width != size.width || oriented.height != size.height) return false;
        RoomInstanceSettings settings;
        settings.height = height;
        // Filler without a ground type counts as accessible; otherwise the ground's flag3 decides.
        settings.accessible = (!ground || ground->data.flag3) ? 1 : 0;
        PlaceRoom(grid_, RoomPlacement{pick.room, orientation, oriented.width, oriented.height}, uint32_t(anchor.x),
                  uint32_t(anchor.y), settings);
        return true;
    }

    DungeonLayoutState& layout_;
    RoomList& grid_;
};

}  // namespace

// Finds the rooms that fit the instance's edge type and slots, draws one and a random orientation
// from its list, and furnishes the instance in place. Throws if the draw yields no usable room.
void FitRoom(DungeonLayoutState& layout, uint32_t n)
{
    RoomList& grid = *layout.grid;
    const RoomInstance& instance = grid.rooms.at(n);
    if (instance.room || !instance.edgeType || !instance.names.empty()) return;
    const Utility::Point cell{int32_t(instance.x), int32_t(instance.y)};
    const WeightedRoomChoices choices = layout.roomSet->data.FindRoomsForPerimeter(instance.edgeType, instance.doors);
    const RoomChoice* pick = &choices.PickRandom();
    // A neighbour with the same room causes one redraw. The second pick stands even if it repeats
    // the room, so a short list cannot loop forever.
    if (pick->room && IsNextToSameRoom(grid, cell, pick->room, instance.widthUnits, instance.heightUnits))
        pick = &choices.PickRandom();
    // An empty list, or one whose weights add up to nothing, fits nothing.
    if (!pick->room || pick->orientations.empty()) {
        const int64_t step = int64_t(grid.roomUnitSize) - int64_t(grid.roomOverlap);
        // Works out the middle of the instance in tiles for the message: with a step of 10, x 3
        // and width 1 it is 10 * (1 + 6) / 2 = 35, plus the layout offset.
        const Utility::Point tile{
            Utility::Wrap32(step * (int64_t(instance.widthUnits) + 2 * int64_t(instance.x)) / 2 + layout.offsetX),
            Utility::Wrap32(step * (int64_t(instance.heightUnits) + 2 * int64_t(instance.y)) / 2 + layout.offsetY)};
        throw CriticalTerrainGenerationError() << L"Failed to find room that fits at " << cell << L" tile index="
                                               << tile;
    }
    const uint32_t orientation =
        pick->orientations[Utility::RandomBelow(static_cast<uint32_t>(pick->orientations.size()))];
    // PlaceRoomInGrid overwrites these fields from the settings, so the instance's current values
    // are handed back to it or they would fall to the defaults.
    RoomInstanceSettings settings;
    settings.height = instance.heightOffset;
    settings.edgeType = instance.edgeType;
    settings.accessible = instance.accessible;
    settings.impenetrable = instance.impenetrable;
    // Instances are named by their cell value, which is the index plus FirstInstanceCell.
    PlaceRoomInGrid(grid, RoomPlacement{pick->room, orientation, instance.widthUnits, instance.heightUnits},
                    n + FirstInstanceCell, settings);
}

void NeighbourFill(DungeonLayoutState& layout)
{
    NeighbourFiller(layout).Run();
}

}  // namespace Terrain::Generation::Dungeon
