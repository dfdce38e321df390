// The generated area as objects see it: its size in tiles, the passability layers
// and ground heights per world unit, and the cell buckets in which placed objects
// are filed.
//
// Only what object placement needs so far: no tiles, orientations, corners, ground
// types, doodads or generation, and static objects do not yet write their hull into
// the passability layers.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

namespace Terrain {

// World units per tile side.
inline constexpr int32_t TileUnits = 23;
// A link's cell while the object is filed nowhere.
inline constexpr int32_t UnfiledCell = 0x7fffffff;

enum class BucketKind : int32_t { Blocking = 0, NotBlocking = 1, Static = 2 };

class TileObject;

// Where a filed object sits: its cell and bucket. Kept by the tile map.
struct TileLink {
    int32_t cellX = UnfiledCell;
    int32_t cellY = UnfiledCell;
    BucketKind kind = BucketKind::Blocking;
    std::list<TileObject*>::iterator node;

    bool Filed() const { return cellX != UnfiledCell; }
};

// What the tile map needs of an object it files.
class TileObject {
public:
    virtual ~TileObject() = default;
    virtual int32_t TileX() const = 0;
    virtual int32_t TileY() const = 0;
    // The bucket the object belongs in under its present flags.
    virtual BucketKind TileBucket() const = 0;
    TileLink& Link() { return link_; }
    const TileLink& Link() const { return link_; }

private:
    TileLink link_;
};

class TileMap {
public:
    static constexpr uint32_t LayerCount = 2;

    // Every unit starts with passability `passable` on both layers and height 0.
    TileMap(int32_t widthTiles, int32_t heightTiles, uint8_t passable = 15);
    virtual ~TileMap();
    TileMap(const TileMap&) = delete;
    TileMap& operator=(const TileMap&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // 0 <= x < width x 23 and likewise for y.
    bool Contains(int32_t x, int32_t y) const;

    // The 4-bit value of a layer at a world unit; 0 outside the grid or the layers.
    uint8_t GetGridLayerValue(int32_t x, int32_t y, uint32_t layer) const;
    void SetGridLayerValue(int32_t x, int32_t y, uint32_t layer, uint8_t value);

    // Ground height in height units at a world-unit grid point (clamped to the grid).
    int32_t GetGridHeight(int32_t x, int32_t y) const;
    void SetGridHeight(int32_t x, int32_t y, int32_t height);
    // Height in space units (height units x 7.8125) at a drawn position, bilinear
    // between the four grid points around it.
    float GetHeightAt(float x, float y) const;

    // Files the object in the bucket of the cell under its position. The position must
    // lie inside the map: filing outside it is refused with std::out_of_range.
    // The client's map overrides the three to keep its active window in step.
    virtual void AddObject(TileObject& object);
    virtual void RemoveObject(TileObject& object);
    // Files the object again by its present position.
    virtual void MoveObject(TileObject& object);
    // Files the object again in the same cell under the kind its flags now give.
    void UpdateObjectBucket(TileObject& object);

    // Visits the cells of the rectangle (clipped to the map) row by row; for each
    // cell, the objects of the given kinds in bucket order. Stops and gives true as
    // soon as the visitor does.
    bool ForEachTileInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const std::vector<BucketKind>& kinds,
                        const std::function<bool(TileObject&)>& visit) const;

    size_t BucketSize(int32_t cellX, int32_t cellY, BucketKind kind) const;

private:
    struct Cell {
        std::list<TileObject*> buckets[3];
    };

    size_t UnitIndex(int32_t x, int32_t y) const;
    Cell& CellAt(int32_t cellX, int32_t cellY);
    const Cell& CellAt(int32_t cellX, int32_t cellY) const;
    void File(TileObject& object, int32_t cellX, int32_t cellY, BucketKind kind);

    int32_t width_;
    int32_t height_;
    std::vector<uint8_t> layers_[LayerCount];
    std::vector<int32_t> heights_;
    std::vector<Cell> cells_;
};

}  // namespace Terrain
