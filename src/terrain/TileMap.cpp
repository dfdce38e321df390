// The tile map's passability, heights and object buckets.
#include "terrain/TileMap.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Terrain {

namespace {

// Drawn (space) units per world unit, and height units to space units.
constexpr float WorldUnitsPerSpaceUnit = 0.092f;
constexpr float SpaceUnitsPerHeightUnit = 7.8125f;

int32_t CheckedSize(int32_t tiles)
{
    // Beyond this the unit count of one axis would not fit in 32 bits.
    if (tiles < 1 || tiles > 0x10000) throw std::invalid_argument("Tile map size out of range");
    return tiles;
}

}  // namespace

TileMap::TileMap(int32_t widthTiles, int32_t heightTiles, uint8_t passable)
    : width_(CheckedSize(widthTiles)), height_(CheckedSize(heightTiles))
{
    const size_t units = static_cast<size_t>(width_) * TileUnits * static_cast<size_t>(height_) * TileUnits;
    for (auto& layer : layers_) layer.assign(units, static_cast<uint8_t>(passable & 0x0f));
    heights_.assign((static_cast<size_t>(width_) * TileUnits + 1) * (static_cast<size_t>(height_) * TileUnits + 1), 0);
    cells_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
}

TileMap::~TileMap()
{
    // Objects outliving the map must not keep links into freed buckets.
    for (auto& cell : cells_)
        for (auto& bucket : cell.buckets)
            for (TileObject* object : bucket) object->Link().cellX = object->Link().cellY = UnfiledCell;
}

bool TileMap::Contains(int32_t x, int32_t y) const
{
    return x >= 0 && y >= 0 && x < width_ * TileUnits && y < height_ * TileUnits;
}

size_t TileMap::UnitIndex(int32_t x, int32_t y) const
{
    return static_cast<size_t>(y) * static_cast<size_t>(width_) * TileUnits + static_cast<size_t>(x);
}

uint8_t TileMap::GetGridLayerValue(int32_t x, int32_t y, uint32_t layer) const
{
    if (layer >= LayerCount || !Contains(x, y)) return 0;
    return layers_[layer][UnitIndex(x, y)];
}

void TileMap::SetGridLayerValue(int32_t x, int32_t y, uint32_t layer, uint8_t value)
{
    if (layer >= LayerCount || !Contains(x, y)) return;
    layers_[layer][UnitIndex(x, y)] = static_cast<uint8_t>(value & 0x0f);
}

int32_t TileMap::GetGridHeight(int32_t x, int32_t y) const
{
    const int32_t columns = width_ * TileUnits + 1;
    x = std::clamp(x, 0, width_ * TileUnits);
    y = std::clamp(y, 0, height_ * TileUnits);
    return heights_[static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x)];
}

void TileMap::SetGridHeight(int32_t x, int32_t y, int32_t height)
{
    if (x < 0 || y < 0 || x > width_ * TileUnits || y > height_ * TileUnits) return;
    const int32_t columns = width_ * TileUnits + 1;
    heights_[static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x)] = height;
}

float TileMap::GetHeightAt(float x, float y) const
{
    const float ux = std::isfinite(x) ? std::clamp(x * WorldUnitsPerSpaceUnit, 0.0f, float(width_ * TileUnits)) : 0.0f;
    const float uy = std::isfinite(y) ? std::clamp(y * WorldUnitsPerSpaceUnit, 0.0f, float(height_ * TileUnits)) : 0.0f;
    const int32_t x0 = static_cast<int32_t>(ux);
    const int32_t y0 = static_cast<int32_t>(uy);
    const float fx = ux - static_cast<float>(x0);
    const float fy = uy - static_cast<float>(y0);
    const float h00 = static_cast<float>(GetGridHeight(x0, y0));
    const float h10 = static_cast<float>(GetGridHeight(x0 + 1, y0));
    const float h01 = static_cast<float>(GetGridHeight(x0, y0 + 1));
    const float h11 = static_cast<float>(GetGridHeight(x0 + 1, y0 + 1));
    const float top = h00 + (h10 - h00) * fx;
    const float bottom = h01 + (h11 - h01) * fx;
    return (top + (bottom - top) * fy) * SpaceUnitsPerHeightUnit;
}

TileMap::Cell& TileMap::CellAt(int32_t cellX, int32_t cellY)
{
    return cells_[static_cast<size_t>(cellY) * static_cast<size_t>(width_) + static_cast<size_t>(cellX)];
}

const TileMap::Cell& TileMap::CellAt(int32_t cellX, int32_t cellY) const
{
    return cells_[static_cast<size_t>(cellY) * static_cast<size_t>(width_) + static_cast<size_t>(cellX)];
}

void TileMap::File(TileObject& object, int32_t cellX, int32_t cellY, BucketKind kind)
{
    auto& bucket = CellAt(cellX, cellY).buckets[static_cast<int32_t>(kind)];
    TileLink& link = object.Link();
    link.node = bucket.insert(bucket.end(), &object);
    link.cellX = cellX;
    link.cellY = cellY;
    link.kind = kind;
}

void TileMap::AddObject(TileObject& object)
{
    const int32_t x = object.TileX();
    const int32_t y = object.TileY();
    if (!Contains(x, y)) throw std::out_of_range("Tried to file an object outside the tile map");
    // Qualified: an override's window logic runs once, in the override.
    if (object.Link().Filed()) TileMap::RemoveObject(object);
    File(object, x / TileUnits, y / TileUnits, object.TileBucket());
}

void TileMap::RemoveObject(TileObject& object)
{
    TileLink& link = object.Link();
    if (!link.Filed()) return;
    CellAt(link.cellX, link.cellY).buckets[static_cast<int32_t>(link.kind)].erase(link.node);
    link.cellX = link.cellY = UnfiledCell;
}

void TileMap::MoveObject(TileObject& object)
{
    if (!Contains(object.TileX(), object.TileY())) throw std::out_of_range("Tried to move an object outside the tile map");
    TileMap::RemoveObject(object);
    TileMap::AddObject(object);
}

void TileMap::UpdateObjectBucket(TileObject& object)
{
    TileLink& link = object.Link();
    if (!link.Filed()) return;
    const int32_t cellX = link.cellX;
    const int32_t cellY = link.cellY;
    TileMap::RemoveObject(object);
    File(object, cellX, cellY, object.TileBucket());
}

bool TileMap::ForEachTileInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const std::vector<BucketKind>& kinds,
                             const std::function<bool(TileObject&)>& visit) const
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, height_ - 1);
    for (int32_t cy = y0; cy <= y1; ++cy)
        for (int32_t cx = x0; cx <= x1; ++cx)
            for (BucketKind kind : kinds)
                for (TileObject* object : CellAt(cx, cy).buckets[static_cast<int32_t>(kind)])
                    if (visit(*object)) return true;
    return false;
}

size_t TileMap::BucketSize(int32_t cellX, int32_t cellY, BucketKind kind) const
{
    if (cellX < 0 || cellY < 0 || cellX >= width_ || cellY >= height_) return 0;
    return CellAt(cellX, cellY).buckets[static_cast<int32_t>(kind)].size();
}

}  // namespace Terrain
