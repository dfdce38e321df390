// Rooms (".arm"): one hand-made dungeon room with its size on the room grid, its type,
// the exits around its perimeter, one tile record per tile, its doodads and decals,
// named spawn locations, special tile names and inner corner ground types. Rooms are
// read once and shared by counted handles.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "terrain/DoodadPlacement.h"
#include "terrain/EdgeType.h"
#include "terrain/GroundType.h"
#include "terrain/ResourceCache.h"
#include "terrain/Tile.h"

namespace Terrain {

// The default exit edge type of rooms.
inline constexpr std::wstring_view RoomExitEdgeTypePath = L"Metadata/Terrain/Dungeon/rooms.et";

struct RoomEdgeSlot {
    EdgeTypeHandle edgeType;
    int32_t height = 0;
    uint8_t chirality = 0;

    // Chirality 1 is kept only for a chiral edge type.
    void SetEdgeType(const EdgeTypeHandle& edge, uint8_t chirality);
    friend bool operator==(const RoomEdgeSlot& a, const RoomEdgeSlot& b)
    {
        return a.edgeType == b.edgeType && a.height == b.height && a.chirality == b.chirality;
    }
};

// The perimeter of a width x height block of room units: 2 (width + height) slots
// clockwise from the top-left corner (top left to right, right top to bottom, bottom
// right to left, left bottom to top).
struct RoomEdges {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<RoomEdgeSlot> slots;

    static RoomEdges Empty(uint32_t width, uint32_t height);
    // The perimeter as seen after turning or mirroring the block by an orientation 0-7.
    RoomEdges Orient(uint32_t orientation) const;
};

struct SpawnLocation {
    int32_t x = 0;
    int32_t y = 0;
    std::wstring id;
    float direction = 0.0f;
};

struct RoomDecal {
    std::wstring atlas;
    std::wstring group;
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
    float angle = 0.0f;
    uint8_t flipped = 0;
};

struct RoomTile : TileKey {
    std::wstring name;
    // Tiling places no tile of the room here.
    uint8_t flagN = 0;
    // As flagN, and the spot counts as plain.
    uint8_t flagO = 0;
    // The smallest corner height; the key keeps the heights relative to it.
    int32_t baseHeight = 0;
    uint32_t corner = 0;
};

// Slot 1 holds chests, slot 9 large chests, slot 7 the markers room lists look at.
inline constexpr uint32_t SpawnSlotCount = 10;

struct Room {
    uint32_t referenceSizeX = 0;
    uint32_t referenceSizeY = 0;
    uint32_t unitOverlap = 1;
    uint32_t sizeX = 0;
    uint32_t sizeY = 0;
    std::wstring roomType;
    uint8_t isUnique = 0;
    uint8_t allowRandomMonsters = 1;
    uint8_t isSpecial = 0;
    uint8_t isPlain = 0;
    int32_t specialIndex = -1;
    RoomEdges exits;
    std::vector<DoodadPlacement> doodads;
    std::vector<RoomDecal> decals;
    // (W - 1) x (H - 1), index (y - 1) (W - 1) + (x - 1); empty when the file has none.
    std::vector<GroundTypeHandle> innerCornerGroundTypes;
    // W x H, empty when the file has none.
    std::vector<std::wstring> specialTileNames;
    TileKey key;
    // W x H, index x + W y.
    std::vector<RoomTile> tiles;
    EdgeTypeHandle exitEdgeType;
    std::array<std::vector<SpawnLocation>, SpawnSlotCount> spawnLists;

    int32_t Width() const { return key.width; }
    int32_t Height() const { return key.height; }

    // Null off the inner corners or when the room has no inner-corner list.
    GroundTypeHandle GetInnerCornerGroundType(int32_t x, int32_t y) const;
    // Whether the tile at placed point (x, y) of the room turned by the orientation is
    // plain.
    bool IsPlainTileAt(uint32_t orientation, int32_t x, int32_t y) const;

    static Room Read(std::wistream& in, const std::wstring& path);
    static Room ReadFile(const std::wstring& path);
};

using RoomHandle = TerrainHandle<Room>;

// Whether the room's own corner (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left)
// is open, so that the diagonal cell beyond it need not take the corner's height. Only
// the exits are asked yet: a corner is open when an exit slot meets it.
bool RoomCornerOpen(const Room& room, uint32_t corner);

RoomHandle GetRoomResource(const std::wstring& path,
                           Resource::ResourceManager& manager = Resource::GetDefaultResourceManager());

// The default exit edge type, loaded through the default manager.
EdgeTypeHandle GetRoomExitEdgeType();

}  // namespace Terrain
