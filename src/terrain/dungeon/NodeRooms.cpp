// Node rooms.
#include "terrain/dungeon/NodeRooms.h"

#include <memory>

#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/NodeSides.h"

namespace Terrain::Generation::Dungeon {

// Needs the key already turned to the placed orientation. Comparing three corners with the first
// is enough to show that all four agree.
bool IsPlainRoomCell(const RoomTile& cell, const TileKey& orientedKey)
{
    if (!cell.name.empty()) return false;
    for (const EdgeTypeHandle& edge : orientedKey.edges)
        if (edge) return false;
    for (uint32_t n = 1; n < 4; ++n)
        if (orientedKey.groundTypes[n] != orientedKey.groundTypes[0]) return false;
    return true;
}

bool PlaceRoomAtNode(NodeRoomPlacer& placer, int32_t x, int32_t y, const RoomHandle& room, uint32_t orientation,
                     const GraphNode* node)
{
    if (node == nullptr) throw CriticalTerrainGenerationError() << L"Came-from node is null!";
    TileMapView& view = *placer.view;
    TileMap& map = *view.map;
    const Room& r = room->data;
    const uint32_t ro = orientation & 7;
    // Corner checking stays off until all cells and inner corners are in; it is then switched on
    // whatever its setting was before.
    map.cornerCheck = false;
    std::shared_ptr<const std::vector<std::wstring>> tags;
    for (int32_t i = 0; i < r.Width(); ++i) {
        for (int32_t j = 0; j < r.Height(); ++j) {
            const RoomTile& cell = r.tiles[size_t(i) + size_t(r.Width()) * size_t(j)];
            if (cell.flagN || cell.flagO) continue;
            const Utility::Point p = Utility::OrientPoint({i, j}, ro, r.Width(), r.Height());
            // The turned position is that of the cell's anchor; a larger cell needs a further
            // shift. A 2 x 1 cell in orientation 2 moves by (-1, 0).
            const Utility::Point u = SideCornerOffset(ro, cell.width, cell.height);
            const TileKey key = MakeOrientedTileKey(cell, ro);
            // Skipped before any tile is drawn, so plain cells use up no random choice.
            if (IsPlainRoomCell(cell, key)) continue;
            const TileChoices* choices = placer.tileSet ? placer.tileSet->FindTiles(key, cell.name) : nullptr;
            if (choices == nullptr || choices->IsEmpty()) continue;
            const TileChoice& choice = choices->PickRandom();
            const int32_t tx = x + p.x + u.x;
            const int32_t ty = y + p.y + u.y;
            if (choice.tile && choice.tile->data.objects && !node->descriptions.empty()) {
                // The descriptions are copied once, when first needed, and all tagged cells of the
                // room share that copy.
                if (!tags) tags = std::make_shared<const std::vector<std::wstring>>(node->descriptions);
                // Tags are set in map coordinates, hence the view's origin is added, while
                // PlaceTile takes coordinates within the view.
                map.SetCellTags(view.x0 + tx, view.y0 + ty, tags);
            }
            view.PlaceTile(choice.orientation, tx, ty, choice.tile, cell.baseHeight);
        }
    }
    if (!r.innerCornerGroundTypes.empty()) view.StampInnerCorners(r, {x, y}, ro);
    map.cornerCheck = true;
    // Without a record the result is false even though the tiles have been placed.
    return placer.record != nullptr && placer.record->RecordNodeRoom(*node, {x, y}, room, ro);
}

}  // namespace Terrain::Generation::Dungeon
