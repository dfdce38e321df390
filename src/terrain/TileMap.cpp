// The tile map's passability, heights and object buckets.
#include "terrain/TileMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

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
    : width_(CheckedSize(widthTiles)), height_(CheckedSize(heightTiles)), stride_((width_ * TileUnits + 1) / 2)
{
    const size_t bytes = static_cast<size_t>(stride_) * static_cast<size_t>(height_) * TileUnits;
    const uint8_t value = static_cast<uint8_t>(passable & 0x0f);
    for (auto& layer : layers_) layer.assign(bytes, static_cast<uint8_t>(value | (value << 4)));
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

size_t TileMap::ByteIndex(int32_t x, int32_t y) const
{
    return static_cast<size_t>(y) * static_cast<size_t>(stride_) + static_cast<size_t>(x / 2);
}

uint8_t TileMap::GetGridLayerValue(int32_t x, int32_t y, uint32_t layer) const
{
    if (layer >= LayerCount || !Contains(x, y)) return 0;
    const uint8_t byte = layers_[layer][ByteIndex(x, y)];
    return (x & 1) ? static_cast<uint8_t>(byte >> 4) : static_cast<uint8_t>(byte & 0x0f);
}

void TileMap::SetGridLayerValue(int32_t x, int32_t y, uint32_t layer, uint8_t value)
{
    if (layer >= LayerCount || !Contains(x, y)) return;
    uint8_t& byte = layers_[layer][ByteIndex(x, y)];
    value &= 0x0f;
    byte = (x & 1) ? static_cast<uint8_t>((byte & 0x0f) | (value << 4)) : static_cast<uint8_t>((byte & 0xf0) | value);
}

void TileMap::BlockUnit(int32_t x, int32_t y, uint32_t layer)
{
    if (layer >= LayerCount || !Contains(x, y)) return;
    const int32_t right = width_ * TileUnits;
    const int32_t bottom = height_ * TileUnits;
    for (int32_t qy = std::max(y - 4, 0); qy < std::min(y + 5, bottom); ++qy)
        for (int32_t qx = std::max(x - 4, 0); qx < std::min(x + 5, right); ++qx) {
            const int32_t distance = std::max(std::abs(qx - x), std::abs(qy - y));
            if (distance < GetGridLayerValue(qx, qy, layer))
                SetGridLayerValue(qx, qy, layer, static_cast<uint8_t>(distance));
        }
}

bool TileMap::PassesLine(uint32_t layer, uint8_t level, Utility::Point from, Utility::Point to) const
{
    // Every value reaches 0; walking would only cost time (a line between far-apart
    // wire positions has billions of units).
    if (level == 0) return true;
    int64_t x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
    const bool steep = std::llabs(y1 - y0) > std::llabs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int64_t dx = x1 - x0;
    const int64_t dy = std::llabs(y1 - y0);
    const int64_t ystep = y0 < y1 ? 1 : -1;
    int64_t error = -(dx / 2);
    int64_t y = y0;
    // A unit outside the map is 0, below every level: the walk ends at the first one.
    for (int64_t x = x0; x <= x1; ++x) {
        const int64_t px = steep ? y : x;
        const int64_t py = steep ? x : y;
        if (px < 0 || py < 0 || px >= width_ * TileUnits || py >= height_ * TileUnits) return false;
        if (GetGridLayerValue(static_cast<int32_t>(px), static_cast<int32_t>(py), layer) < level) return false;
        error += dy;
        if (error > 0) {
            y += ystep;
            error -= dx;
        }
    }
    return true;
}

Utility::Point TileMap::FindLastOpenPointOnLine(Utility::Point from, Utility::Point to) const
{
    int64_t x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
    const bool steep = std::llabs(y1 - y0) > std::llabs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    const int64_t dx = std::llabs(x1 - x0);
    const int64_t dy = std::llabs(y1 - y0);
    const int64_t xstep = x0 < x1 ? 1 : -1;
    const int64_t ystep = y0 < y1 ? 1 : (y0 > y1 ? -1 : 0);
    int64_t error = -(dx / 2);
    Utility::Point result = from;
    // False once the walk has met a unit below 5 (outside the map counts as 0).
    auto open = [&](int64_t x, int64_t y) {
        const int64_t px = steep ? y : x;
        const int64_t py = steep ? x : y;
        if (px < 0 || py < 0 || px >= width_ * TileUnits || py >= height_ * TileUnits) return false;
        const Utility::Point p{static_cast<int32_t>(px), static_cast<int32_t>(py)};
        if (GetGridLayerValue(p.x, p.y, 1) < OpenValue) return false;
        result = p;
        return true;
    };
    while (x0 != x1) {
        if (!open(x0, y0)) return result;
        error += dy;
        if (error > 0) {
            y0 += ystep;
            if (!open(x0, y0)) return result;
            error -= dx;
        }
        x0 += xstep;
    }
    open(x1, y0);
    return result;
}

Utility::IntRect TileMap::ClipToMap(const Utility::IntRect& rect) const
{
    return Utility::IntersectRects(rect, {0, 0, width_ * TileUnits, height_ * TileUnits});
}

std::vector<uint8_t> TileMap::CopyPassabilityRect(const Utility::IntRect& rect) const
{
    const Utility::IntRect r = ClipToMap(rect);
    std::vector<uint8_t> bytes;
    if (r.right <= r.left || r.bottom <= r.top) return bytes;
    const size_t rowBytes = static_cast<size_t>((r.right + 1) / 2 - r.left / 2);
    bytes.reserve(rowBytes * static_cast<size_t>(r.bottom - r.top) * LayerCount);
    for (const auto& layer : layers_)
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const auto row = layer.begin() + static_cast<std::ptrdiff_t>(ByteIndex(r.left, y));
            bytes.insert(bytes.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
        }
    return bytes;
}

bool TileMap::BlitPassabilityRect(const Utility::IntRect& rect, const std::vector<uint8_t>& bytes)
{
    const Utility::IntRect r = ClipToMap(rect);
    if (r.right <= r.left || r.bottom <= r.top) return bytes.empty();
    const size_t rowBytes = static_cast<size_t>((r.right + 1) / 2 - r.left / 2);
    if (bytes.size() != rowBytes * static_cast<size_t>(r.bottom - r.top) * LayerCount) return false;
    auto source = bytes.begin();
    for (auto& layer : layers_)
        for (int32_t y = r.top; y < r.bottom; ++y) {
            std::copy(source, source + static_cast<std::ptrdiff_t>(rowBytes),
                      layer.begin() + static_cast<std::ptrdiff_t>(ByteIndex(r.left, y)));
            source += static_cast<std::ptrdiff_t>(rowBytes);
        }
    return true;
}

namespace {

// 28.4 fixed point of a hull coordinate, kept within a million units so that the edge
// products below stay far inside 64 bits.
int64_t Fixed(float value)
{
    constexpr int64_t Limit = int64_t(1) << 24;
    return std::clamp<int64_t>(Utility::CheckedFloatToInt<int32_t>(static_cast<double>(value * 16.0f + 0.5f)), -Limit,
                               Limit);
}

struct FixedPoint {
    int64_t x, y;
};

}  // namespace

HullTransform HullTransform::Of(float angle, float scale, bool mirrored)
{
    const float ca = std::cos(angle) * scale;
    const float sa = std::sin(angle) * scale;
    return {mirrored ? -ca : ca, -sa, mirrored ? -sa : sa, ca};
}

void TileMap::StampTriangle(const HullTriangle& t, const HullStamp& hull, const HullTransform& m, uint32_t layer)
{
    auto transform = [&](float x, float y) {
        const Utility::PointF p = m.Apply(x, y);
        return FixedPoint{Fixed(p.x), Fixed(p.y)};
    };
    FixedPoint v[3] = {transform(t.x1, t.y1), transform(t.x2, t.y2), transform(t.x3, t.y3)};
    // Mirroring turns the winding over; swapping two corners turns it back.
    if (hull.mirrored) std::swap(v[1], v[2]);
    const int64_t minX = std::min({v[0].x, v[1].x, v[2].x});
    const int64_t maxX = std::max({v[0].x, v[1].x, v[2].x});
    const int64_t minY = std::min({v[0].y, v[1].y, v[2].y});
    const int64_t maxY = std::max({v[0].y, v[1].y, v[2].y});
    // Only the units of the map can change: the box is clipped to them.
    const int64_t px = hull.position.x;
    const int64_t py = hull.position.y;
    const int64_t j0 = std::max((minX + 15) >> 4, -px);
    const int64_t j1 = std::min((maxX + 15) >> 4, int64_t(width_) * TileUnits - px);
    const int64_t i0 = std::max((minY + 15) >> 4, -py);
    const int64_t i1 = std::min((maxY + 15) >> 4, int64_t(height_) * TileUnits - py);
    int64_t k[3], dxs[3], dys[3];
    for (int e = 0; e < 3; ++e) {
        const FixedPoint& s = v[e];
        const FixedPoint& f = v[(e + 1) % 3];
        dxs[e] = s.x - f.x;
        dys[e] = s.y - f.y;
        k[e] = dys[e] * s.x - dxs[e] * s.y;
        if (dys[e] < 0 || (dys[e] == 0 && dxs[e] > 0)) k[e] += 1;
    }
    for (int64_t i = i0; i < i1; ++i)
        for (int64_t j = j0; j < j1; ++j) {
            bool inside = true;
            for (int e = 0; e < 3 && inside; ++e) inside = k[e] + 16 * i * dxs[e] - 16 * j * dys[e] > 0;
            if (!inside) continue;
            const int32_t x = static_cast<int32_t>(px + j);
            const int32_t y = static_cast<int32_t>(py + i);
            if (GetGridLayerValue(x, y, layer) != 0) BlockUnit(x, y, layer);
        }
}

void TileMap::StampObjectHull(const HullStamp& hull)
{
    const HullTransform m = HullTransform::Of(hull.angle, hull.scale, hull.mirrored);
    auto stamp = [&](const std::vector<HullTriangle>* triangles, uint32_t layer) {
        if (triangles == nullptr) return;
        for (const HullTriangle& t : *triangles) StampTriangle(t, hull, m, layer);
    };
    stamp(hull.walk, 0);
    stamp(hull.projectile, 0);
    stamp(hull.projectile, 1);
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
