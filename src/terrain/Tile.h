// Tiles: the unit that generation places into tile map cells. A tile carries its key
// (edge type per side, size, ground type and height per corner, edge offsets), one
// sub-tile per cell with heights and both passability layers, the ground type and
// height of every corner, and the objects listed beside it. Tiles come from ".tdt"
// tile data files (versions 1-3) and from ".tgt" tile group names; they are read once
// and shared by counted handles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/MathHelpers.h"
#include "terrain/EdgeType.h"
#include "terrain/GroundType.h"
#include "terrain/ResourceCache.h"
#include "terrain/TileObjectList.h"

namespace Terrain {

struct Tile;
using TileHandle = TerrainHandle<Tile>;

// Points per sub-tile side, and the passability grid with its 4-point margin.
inline constexpr int32_t SubTilePoints = 23;
inline constexpr int32_t PassabilityMargin = 4;
inline constexpr int32_t PassabilityPoints = 31;
// The largest side of a tile in cells that a tile file may give.
inline constexpr int32_t MaxTileSide = 64;

struct TileKey {
    EdgeTypeHandle edges[4];
    int32_t width = 0;
    int32_t height = 0;
    GroundTypeHandle groundTypes[4];
    int8_t cornerHeights[4] = {};
    // In thirds of a cell from the start corner of the side; the side's length means none.
    int32_t offsetA[4] = {};
    int32_t offsetB[4] = {};

    // Length of side n in thirds of a cell.
    int32_t SideLength(uint32_t side) const { return 3 * ((side & 1) ? height : width); }
    // The nineteen 32-bit words of the key (handles by identity), in file order.
    std::array<uint32_t, 19> Words() const;

    // offsetA and offsetB of side n of the placed tile, read from the stored tile's key.
    static int32_t GetFirstEdgeOffset(uint32_t orientation, uint32_t side, const Tile& tile);
    static int32_t GetEdgeOffset(uint32_t orientation, uint32_t side, const Tile& tile);
};

// Offsets as keys keep them: no edge gives both the full side, a virtual edge ordered
// offsets, any other edge offsetB the full side.
void NormaliseEdgeOffsets(TileKey& key);

// The key of a tile placed with an orientation 0-7.
TileKey MakeOrientedTileKey(const TileKey& key, uint32_t orientation);

// The sub-tile point just inside the border of a width x height rectangle of cells
// where an edge offset of a side lands.
Utility::Point EdgeOffsetToPoint(int32_t height, uint32_t side, int32_t offset, int32_t width);

struct SubTile {
    // Flag bits.
    static constexpr uint8_t UniformLayer0 = 1;
    static constexpr uint8_t UniformLayer1 = 2;
    static constexpr uint8_t DoodadFlag = 4;
    static constexpr uint8_t NoObjectList = 8;
    static constexpr uint8_t HasExtra = 16;

    std::array<int8_t, SubTilePoints * SubTilePoints> heights{};
    std::array<uint8_t, 4> cornerCodes{};
    // Layer 0 in the low nibble, layer 1 in the high nibble; index (x + 4) + 31 (y + 4).
    std::array<uint8_t, PassabilityPoints * PassabilityPoints> passability{};
    uint8_t flags = 0;
    std::wstring partName;
    const Tile* tile = nullptr;

    // The stored layer value at local point (x, y), x and y from -4 to 26.
    uint8_t StoredPassability(int32_t x, int32_t y, uint32_t layer) const;
    // Height and passability at a placed point under an orientation.
    int8_t GetHeight(uint32_t orientation, Utility::Point point) const;
    uint8_t GetPassability(uint32_t orientation, Utility::Point point, uint32_t layer) const;
    // Where the passability of the placed sub-tile is stored: the byte of placed point
    // (x, y) (x and y from -4 to 26) is origin[(x + 4) * stepX + (y + 4) * stepY].
    struct PassabilityGrid {
        const uint8_t* origin;
        std::ptrdiff_t stepX;
        std::ptrdiff_t stepY;
    };
    PassabilityGrid GetPassabilityGrid(uint32_t orientation) const;
};

struct TileExtra {
    std::wstring name;
    float values[6] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f};
};

// A cell's reference to one sub-tile of a loaded tile.
struct SubTileRef {
    TileHandle tile;
    const SubTile* subTile = nullptr;

    explicit operator bool() const { return subTile != nullptr; }
    friend bool operator==(const SubTileRef& a, const SubTileRef& b) { return a.subTile == b.subTile; }
};

struct Tile {
    std::wstring name;
    std::wstring label;
    TileKey key;
    // width x height, index column + row x width.
    std::vector<SubTile> subTiles;
    // (width + 1) x (height + 1), index x + y (width + 1).
    std::vector<GroundTypeHandle> cornerGroundTypes;
    std::vector<int32_t> cornerHeights;
    std::unique_ptr<std::vector<TileObjectEntry>> objects;
    std::unique_ptr<TileExtra> extra;

    Tile() = default;
    // Sub-tiles point back at their tile: moving re-points them.
    Tile(Tile&& other) noexcept;
    Tile& operator=(Tile&& other) noexcept;

    int32_t Width() const { return key.width; }
    int32_t Height() const { return key.height; }

    // The stored corner's ground type; a null handle outside the tile. Given by reference,
    // so that reading it takes no count on the ground type.
    const GroundTypeHandle& GetCornerGroundType(int32_t x, int32_t y) const;
    // Corner height and ground type at a placed corner point under an orientation.
    int32_t GetCornerHeight(uint32_t orientation, Utility::Point corner) const;
    const GroundTypeHandle& GetOrientedCornerGroundType(uint32_t orientation, Utility::Point corner) const;
    // The stored corner read at a placed corner point.
    Utility::Point OrientCornerPoint(uint32_t orientation, Utility::Point corner) const;
    // The sub-tile at (column, row) with the handle of this tile in the default manager.
    SubTileRef GetSubTileRef(int32_t column, int32_t row) const;

    // LoadTile on a fresh record.
    static Tile ReadFile(const std::wstring& path);
};

// Fills a tile from a ".tdt" or ".tgt" name. Bad files give Resource::Exception named
// by the path; a first unit "v" gives std::runtime_error("Old format .tdt detected").
void LoadTile(Tile& tile, const std::wstring& path);
// The tile data part of LoadTile: fills a tile named tile.name from a ".tdt" file's
// bytes, without its object list. Gives the file's version.
int32_t ReadTileData(Tile& tile, std::span<const uint8_t> bytes);

TileHandle GetTileResource(const std::wstring& name,
                           Resource::ResourceManager& manager = Resource::GetDefaultResourceManager());

// The ".tmd" file beside a tile.
std::wstring GetTileObjectListFile(const Tile& tile);

// Whether a name is a tile group: at least 5 characters ending in "tgt".
bool IsTileGroupName(std::wstring_view name);

// The bytes of a tile data file of version 1, 2 or 3 holding the tile (edge and ground
// types by the paths their handles were loaded from). Version 1 keeps only whether a
// point is blocked (value 0); versions 1 and 2 keep only the outer corners' heights.
std::vector<uint8_t> WriteTileData(const Tile& tile, int32_t version = 3);

}  // namespace Terrain
