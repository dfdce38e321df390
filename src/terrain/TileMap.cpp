// The tile map: cells, corners, heights, the tile hash, passability and object buckets.
#include "terrain/TileMap.h"

#include "app/Hashes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "app/Random.h"
#include "app/Strings.h"
#include "terrain/GenerationErrors.h"
#include "terrain/LineCells.h"

namespace Terrain {

namespace {

// Drawn (space) units per world unit, and height units to space units.
constexpr float WorldUnitsPerSpaceUnit = 0.092f;
constexpr float SpaceUnitsPerHeightUnit = 7.8125f;
// Reciprocal of WorldUnitsPerSpaceUnit (1 / 0.092) and the same ratio as the 250 / 23 in
// SpawnTileObject. The two constants must change together, or GetHeightAt measures its fractions
// from the wrong unit centres.
constexpr float RenderUnitsPerWorldUnit = 10.869565f;

}  // namespace

const SubTileRef TileMap::NoTile{};
const TileCorner TileMap::UnsetCorner{};

TileMap::TileMap(int32_t widthTiles, int32_t heightTiles)
{
    // Beyond this the unit count of one axis would not fit in 32 bits. An empty map (0 by
    // 0) is one that terrain generation sizes.
    if (widthTiles < 0 || heightTiles < 0 || widthTiles > 0x10000 || heightTiles > 0x10000)
        throw std::invalid_argument("Tile map size out of range");
    // SetSize leaves both layers empty, and an empty layer reads 0 everywhere. The build that
    // follows gives each unit of the still tileless map the value 5.
    SetSize(widthTiles, heightTiles);
    BuildPassabilityGrids();
}

// True when the point's layer 0 value is below 5 or a blocking object stands too close. A point
// outside the map reads 0 and so counts as crowded. Only objects filed in cells touched by the
// square of 8 units around the point are looked at.
bool IsPointCrowded(const TileMap& map, Utility::Point point)
{
    if (map.GetGridLayerValue(point.x, point.y, 0) < TileMap::OpenValue) return true;
    constexpr int32_t Reach = 8;
    // Division rounding down, so that units left of or above the map do not fall into cell 0: -1
    // gives (-1 - 22) / 23 = -1, where a plain division would give 0.
    auto cell = [](int32_t units) { return units >= 0 ? units / TileUnits : (units - TileUnits + 1) / TileUnits; };
    return map.ForEachTileInRect(cell(point.x - Reach), cell(point.y - Reach), cell(point.x + Reach),
                                 cell(point.y + Reach), {BucketKind::Blocking}, [&](TileObject& object) {
                                     const int32_t distance = std::max(std::abs(object.TileX() - point.x),
                                                                       std::abs(object.TileY() - point.y));
                                     // The gap is the larger of the two axis distances less the
                                     // object's size: at distance 6 a size of 2 leaves 4 and
                                     // crowds the point, a size of 1 leaves 5 and does not.
                                     return distance - object.TileSize() < 5;
                                 });
}

bool MadeOnMap(ObjectSide side, bool clientMap)
{
    // Any side other than Both is made on exactly one kind of map: ClientOnly where clientMap is
    // true, the rest where it is false.
    if (side == ObjectSide::Both) return true;
    return clientMap == (side == ObjectSide::ClientOnly);
}

// Turns a placement in grid units into a pose in space units and hands it to the object factory.
// Gives null when no factory is set, so callers must expect that.
TileObject* TileMap::SpawnTileObject(const DoodadPlacement& placement, bool placeExactly)
{
    if (objectFactory == nullptr) return nullptr;
    constexpr float Turn = 6.2831855f;
    MapObjectPose pose;
    // Only whole turns above the range are taken off; a negative angle passes through as it is.
    pose.angle = placement.angle;
    while (pose.angle >= Turn) pose.angle -= Turn;
    pose.mirror = placement.flip != 0;
    // Without a fixed height the pose's height fields stay at their defaults.
    if (placement.hasFixedHeight) {
        pose.hasHeight = true;
        pose.height = placement.fixedHeight;
    }
    pose.scale = placement.scale;
    // The half puts the object at the centre of its unit, and 23 units span 250 space units: unit
    // 0 gives about 5.43, unit 23 (the first of the next cell) about 255.43.
    pose.x = (static_cast<float>(placement.x) + 0.5f) * 250.0f / 23.0f;
    pose.y = (static_cast<float>(placement.y) + 0.5f) * 250.0f / 23.0f;
    // Object ids drawn while creating must not disturb generation.
    const uint32_t state = Utility::GetRandomState();
    TileObject* made = nullptr;
    // The random state is put back on both ways out, so a factory that throws also leaves the
    // generation sequence where it was.
    try {
        made = objectFactory->CreateObject(placement.objectTypePath, placement.objectType, placement.filename, pose,
                                           placeExactly);
    } catch (...) {
        Utility::SetRandomState(state);
        throw;
    }
    Utility::SetRandomState(state);
    return made;
}

void TileMap::OnSpawnerObject(TileObject&, const std::shared_ptr<const std::vector<std::wstring>>&,
                              const GenerationParameters&)
{
}

void TileMap::AddSoundEmitter(Utility::Point, const TileExtra&) {}

TileMap::~TileMap()
{
    UnfileAll();
}

// Only the links are reset; the buckets still hold their pointers, so the cells must be cleared or
// destroyed straight afterwards. The objects are written to here, so each filed object must still
// be alive.
void TileMap::UnfileAll()
{
    // Objects outliving the cells must not keep links into freed buckets.
    for (auto& cell : cells_)
        for (auto& bucket : cell.buckets)
            for (TileObject* object : bucket) object->Link().cellX = object->Link().cellY = UnfiledCell;
}

// Starts the map afresh: tiles, filed objects, tags, corners and both passability layers are
// dropped. The layers stay empty until BuildPassabilityGrids is called.
void TileMap::SetSize(int32_t widthTiles, int32_t heightTiles)
{
    if (widthTiles < 0 || heightTiles < 0) throw std::invalid_argument("Tile map size out of range");
    // The product is taken in 64 bits so that it cannot wrap below the limit. Both checks come
    // before anything is changed, so a refused size leaves the map as it was.
    if (int64_t(widthTiles) * heightTiles >= MaxTileMapCells || widthTiles > MaxTileMapSide || heightTiles > MaxTileMapSide)
        throw std::bad_alloc();
    UnfileAll();
    cells_.clear();
    cells_.resize(static_cast<size_t>(widthTiles) * static_cast<size_t>(heightTiles));
    cellTags_.assign(cells_.size(), nullptr);
    // Corners lie on the grid lines, one more than the cells each way: a map of 4 by 3 cells has 5
    // x 4 = 20 corners.
    const size_t corners = static_cast<size_t>(widthTiles + 1) * static_cast<size_t>(heightTiles + 1);
    corners_.assign(corners, TileCorner());
    cornerExtended_.assign(corners, false);
    width_ = widthTiles;
    height_ = heightTiles;
    // Layers laid out for the old width must not be read with the new one.
    ClearPassabilityGrids();
}

// Writes the cell's tile, orientation and level only. Group origin, corners and passability keep
// their old values, so a caller that changes tiles must bring those up to date itself. Cells
// outside the map are ignored.
void TileMap::SetTile(int32_t x, int32_t y, SubTileRef tile, uint32_t orientation, int32_t heightLevel)
{
    if (!ContainsCell(x, y)) return;
    Cell& cell = CellAt(x, y);
    cell.tile = std::move(tile);
    cell.orientation = orientation & 7;
    cell.heightLevel = heightLevel;
}

// The origin itself may lie outside the map, since a group can hang over the left or top border;
// SetTileGroupHeight clips for that.
void TileMap::SetGroupOrigin(int32_t x, int32_t y, Utility::Point origin)
{
    if (!ContainsCell(x, y)) return;
    Cell& cell = CellAt(x, y);
    cell.groupX = origin.x;
    cell.groupY = origin.y;
}

// Sets the level of the whole group that covers the cell and recomputes the height of each corner
// the group touches. Corners on the group's border are shared with its neighbours, so their ground
// moves too.
void TileMap::SetTileGroupHeight(int32_t x, int32_t y, int32_t level)
{
    if (!ContainsCell(x, y)) return;
    Cell& at = CellAt(x, y);
    if (!at.tile) {
        // An empty cell on the map: a group of one whose corners are on the map.
        at.heightLevel = level;
        // The corner to the right and the row below exist for any cell on the map, because the
        // corner grid is one wider and one higher than the cells.
        const size_t corner = CornerIndex(x, y), below = static_cast<size_t>(width_ + 1);
        const int16_t height = StoredHeight(level);
        corners_[corner].height = corners_[corner + 1].height = height;
        corners_[corner + below].height = corners_[corner + below + 1].height = height;
        return;
    }
    const Utility::Point size = GetTileGroupSize(x, y);
    const int32_t gx = at.groupX, gy = at.groupY;
    const Tile& tile = *at.tile.subTile->tile;
    const uint32_t orientation = at.orientation;
    // Only the cells and corners of the group that lie on the map.
    const int32_t left = std::max(gx, 0), top = std::max(gy, 0);
    const int32_t right = std::min(gx + size.x, width_), bottom = std::min(gy + size.y, height_);
    for (int32_t cy = top; cy < bottom; ++cy)
        for (int32_t cx = left; cx < right; ++cx) CellAt(cx, cy).heightLevel = level;
    // The bounds are inclusive here, unlike the cell loop above: n cells in a row have n + 1
    // corners. The clipped right and bottom are at most the map's size, which is still a valid
    // corner index.
    for (int32_t cy = top; cy <= bottom; ++cy)
        for (int32_t cx = left; cx <= right; ++cx) {
            // Corner heights are stored for the unturned tile, so the placed offset from the group
            // origin is turned back through the orientation.
            const int32_t own = tile.GetCornerHeight(orientation, {cx - gx, cy - gy});
            // The sum is made unsigned so that an extreme level wraps instead of overflowing a
            // signed integer.
            corners_[CornerIndex(cx, cy)].height =
                StoredHeight(static_cast<int32_t>(static_cast<uint32_t>(level) + static_cast<uint32_t>(own)));
        }
}

// Mind the parameter order: x, width, y, height. A rectangle that is not wholly on the map counts
// as not empty, while one of zero width or height on the map counts as empty.
bool TileMap::IsRectEmpty(int32_t x, int32_t width, int32_t y, int32_t height) const
{
    // The sums are made in 64 bits, so a large x plus width cannot wrap to a negative number and
    // pass the test.
    if (x < 0 || y < 0 || width < 0 || height < 0 || int64_t(x) + width > width_ || int64_t(y) + height > height_)
        return false;
    for (int32_t cy = y; cy < y + height; ++cy)
        for (int32_t cx = x; cx < x + width; ++cx)
            if (CellAt(cx, cy).tile) return false;
    return true;
}

// Stricter than PlaceTileGroup, which clips a group to the map and overwrites tiles: here the
// group must lie wholly on the map, over empty cells. A null tile never fits.
bool TileMap::CanPlaceTileGroup(int32_t x, int32_t y, const TileHandle& tile, uint32_t orientation) const
{
    if (!tile) return false;
    const Tile& t = tile->data;
    orientation &= 7;
    // Odd orientations swap the sides: a tile 2 wide and 3 high placed with orientation 1 covers 3
    // columns and 2 rows.
    const int32_t w = (orientation & 1) ? t.Height() : t.Width();
    const int32_t h = (orientation & 1) ? t.Width() : t.Height();
    if (!IsRectEmpty(x, w, y, h)) return false;
    if (!cornerCheck) return true;
    // The far row and column of corners are not compared.
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j)
            if (!CornerAccepts(x + j, y + i, t.GetOrientedCornerGroundType(orientation, {j, i}))) return false;
    return true;
}

// Writes cells first, then corners, without asking whether the cells are free. SetCorner may throw
// on a ground type conflict, and by then the cells already hold the tile, so call
// CanPlaceTileGroup first where that matters.
void TileMap::PlaceTileGroup(int32_t x, int32_t y, const TileHandle& tile, int32_t level, uint32_t orientation)
{
    // Negative positions go on, since part of the group may still reach the map; from the right or
    // bottom border onwards no cell could.
    if (!tile || x >= width_ || y >= height_) return;
    const Tile& t = tile->data;
    orientation &= 7;
    const int32_t w = t.Width();
    const int32_t h = t.Height();
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            // The loop runs over the stored tile, and this finds the map cell where each stored
            // sub-tile lands.
            const Utility::Point d = Utility::OrientPoint(Utility::Point{j, i}, orientation, w, h);
            const int32_t cx = x + d.x;
            const int32_t cy = y + d.y;
            if (!ContainsCell(cx, cy)) continue;
            // The reference carries the tile's handle beside the raw sub-tile pointer, because the
            // pointer leads into the vector owned by that tile.
            SetTile(cx, cy, SubTileRef{tile, &t.subTiles[static_cast<size_t>(j + i * w)]}, orientation, level);
            CellAt(cx, cy).groupX = x;
            CellAt(cx, cy).groupY = y;
        }
    for (int32_t i = 0; i <= h; ++i)
        for (int32_t j = 0; j <= w; ++j) {
            // Corners are turned within a grid one larger each way than the cells: a 2 by 3 tile
            // has 3 by 4 corners. Using the cell size here would put turned corners in the wrong
            // place.
            const Utility::Point d = Utility::OrientPoint(Utility::Point{j, i}, orientation, w + 1, h + 1);
            SetCorner(x + d.x, y + d.y, t.GetCornerGroundType(j, i), false);
        }
}

// The position must be the group's origin, since clearing runs right and down from it. Corners and
// tags keep their values.
void TileMap::ClearTileGroup(int32_t x, int32_t y)
{
    // Read once before the loop, because the first step of the loop empties the cell the size is
    // asked of.
    const Utility::Point size = GetTileGroupSize(x, y);
    for (int32_t j = 0; j < size.y; ++j)
        for (int32_t i = 0; i < size.x; ++i) SetTile(x + i, y + j, SubTileRef(), 0, 0);
}

// Tags lie in a vector parallel to the cells, indexed the same way. Placing or clearing a tile
// does not touch them; SetSize drops them.
void TileMap::SetCellTags(int32_t x, int32_t y, std::shared_ptr<const std::vector<std::wstring>> tags)
{
    if (ContainsCell(x, y)) cellTags_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = std::move(tags);
}

std::shared_ptr<const std::vector<std::wstring>> TileMap::GetCellTags(int32_t x, int32_t y) const
{
    if (!ContainsCell(x, y)) return nullptr;
    return cellTags_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

// An unset corner takes any ground type and a set one takes its own type. Where just one of the
// two is null, the other's flag4 decides. Two different types that are both present never match.
bool TileMap::CornerAccepts(int32_t x, int32_t y, const GroundTypeHandle& ground) const
{
    const TileCorner& corner = Corner(x, y);
    if (!corner.isSet) return true;
    const GroundTypeHandle& a = corner.groundType;
    if (a == ground) return true;
    if (!a && ground) return ground->data.flag4 != 0;
    if (a && !ground) return a->data.flag4 != 0;
    return false;
}

// Tests the four outer corners only, and does so even when cornerCheck is off. The key's sizes and
// ground types are used as they stand, so a turned tile needs its key from MakeOrientedTileKey.
bool TileMap::TileCornersFit(Utility::Point at, const TileKey& key) const
{
    // Top left, top right, bottom right, bottom left: the order must match that of the key's
    // groundTypes.
    const Utility::Point corners[4] = {
        at, {at.x + key.width, at.y}, {at.x + key.width, at.y + key.height}, {at.x, at.y + key.height}};
    for (int n = 0; n < 4; ++n)
        if (!CornerAccepts(corners[n].x, corners[n].y, key.groundTypes[n])) return false;
    return true;
}

void TileMap::SetCorner(int32_t x, int32_t y, const GroundTypeHandle& ground, bool force)
{
    if (!ContainsCorner(x, y)) return;
    TileCorner& corner = corners_[CornerIndex(x, y)];
    // Forcing skips the conflict test, even for a fixed corner, and stores a null type as well.
    if (force) {
        corner.groundType = ground;
        corner.isSet = true;
        return;
    }
    // A fixed corner is compared even when cornerCheck is off; any other corner only when the
    // check is on and it was set before.
    if (((cornerCheck && corner.isSet) || corner.isFixed) && GroundTypesConflict(corner.groundType, ground))
        throw Generation::TerrainGenerationFailure() << L"Mismatching ground types at " << Utility::Point{x, y};
    // A null type leaves the known one in place, yet the corner still counts as set from here on.
    if (ground) corner.groundType = ground;
    corner.isSet = true;
}

GroundTypeHandle TileMap::GetCorner(int32_t x, int32_t y) const
{
    return Corner(x, y).groundType;
}

void TileMap::SetCornerFixed(int32_t x, int32_t y, bool fixed)
{
    if (ContainsCorner(x, y)) corners_[CornerIndex(x, y)].isFixed = fixed;
}

bool TileMap::IsCornerExtended(int32_t x, int32_t y) const
{
    return ContainsCorner(x, y) && cornerExtended_[CornerIndex(x, y)];
}

void TileMap::SetCornerExtended(int32_t x, int32_t y, bool extended)
{
    if (ContainsCorner(x, y)) cornerExtended_[CornerIndex(x, y)] = extended;
}

int32_t TileMap::GetMaxCornerHeight() const
{
    // Starting from a real corner rather than 0 matters when all heights are negative: for -3 and
    // -1 the result is -1.
    int32_t best = corners_.empty() ? 0 : corners_.front().height;
    for (const TileCorner& c : corners_) best = std::max<int32_t>(best, c.height);
    return best;
}

int32_t TileMap::GetMinCornerHeight() const
{
    int32_t best = corners_.empty() ? 0 : corners_.front().height;
    for (const TileCorner& c : corners_) best = std::min<int32_t>(best, c.height);
    return best;
}

// Sums up the placed tiles alone: corners, tags, objects and passability do not enter. Cells are
// walked column by column, and that order should stay, since the keys are combined as a sequence.
uint32_t TileMap::ComputeTileHash() const
{
    std::vector<uint32_t> keys;
    for (int32_t x = 0; x < width_; ++x)
        for (int32_t y = 0; y < height_; ++y) {
            const Cell& cell = CellAt(x, y);
            if (!cell.tile) continue;
            // The cell's own position is not part of the key, only its group's origin and the
            // sub-tile's part name. Empty cells add nothing.
            const uint32_t key[] = {static_cast<uint32_t>(cell.heightLevel), cell.orientation,
                                    static_cast<uint32_t>(cell.groupX), static_cast<uint32_t>(cell.groupY),
                                    Utility::FoldHash(cell.tile.subTile->partName)};
            keys.push_back(Utility::CombineHash(key));
        }
    return Utility::CombineHash(keys);
}

// With the layers empty, reads give 0 and writes are ignored until the next build.
void TileMap::ClearPassabilityGrids()
{
    for (auto& layer : layers_) layer.clear();
    stride_ = 0;
}

// Starts from fully open layers and lowers them from the tiles alone. Stamped hulls and single
// values set earlier are lost, so they have to be applied again after a rebuild.
void TileMap::BuildPassabilityGrids()
{
    // Two units share a byte, rounded up per row: 3 cells are 69 units and take 35 bytes, the last
    // high nibble being spare.
    stride_ = (width_ * TileUnits + 1) / 2;
    const size_t bytes = static_cast<size_t>(stride_) * static_cast<size_t>(height_) * TileUnits;
    // 0x55 is the value 5 in both nibbles. Later steps only lower values, so 5 is the most a built
    // unit can hold.
    for (auto& layer : layers_) layer.assign(bytes, 0x55);
    BuildLayers();
}

namespace {

// Sets `count` 4-bit units to 0, the first at `bytes` (in its high nibble when `odd`).
void ClearUnits(uint8_t* bytes, bool odd, int32_t count)
{
    // Handles the half bytes at the ends so that neighbouring units survive. For 23 units from an
    // odd start: one high nibble, then 11 whole bytes. From an even start: 11 whole bytes, then
    // one low nibble.
    if (odd && count > 0) {
        *bytes++ &= 0x0f;
        --count;
    }
    std::memset(bytes, 0, static_cast<size_t>(count / 2));
    if (count & 1) bytes[count / 2] &= 0xf0;
}

// Bytes of a row of units lowered at once: 32 units, more than a sub-tile's 31.
constexpr size_t RowBytes = 16;

// Lowers each nibble of `bytes` to the same nibble of `lower` where that is smaller.
inline void LowerNibbles(uint8_t (&bytes)[RowBytes], const uint8_t (&lower)[RowBytes])
{
    for (size_t i = 0; i < RowBytes; ++i) {
        const uint8_t d = bytes[i];
        const uint8_t s = lower[i];
        // High nibbles are compared in place, without shifting. For 0x53 lowered by 0x35 the low
        // nibble gives 3 and the high one 0x30, together 0x33.
        bytes[i] = static_cast<uint8_t>(std::min<uint8_t>(d & 0x0f, s & 0x0f) | std::min<uint8_t>(d & 0xf0, s & 0xf0));
    }
}

}  // namespace

// Both layers are built in one walk over the cells: every step takes a minimum, so the
// order of the cells and layers changes nothing, and a placed row of a sub-tile's grid,
// which holds both layers in each byte, is gathered once for both.
void TileMap::BuildLayers()
{
    constexpr uint8_t uniformBits[LayerCount] = {SubTile::UniformLayer0, SubTile::UniformLayer1};
    const int32_t right = width_ * TileUnits;
    const int32_t bottom = height_ * TileUnits;
    for (int32_t cy = 0; cy < height_; ++cy)
        for (int32_t cx = 0; cx < width_; ++cx) {
            const Cell& cell = CellAt(cx, cy);
            if (!cell.tile) continue;
            const SubTile& sub = *cell.tile.subTile;
            // A cell whose four corners are all extended is blocked throughout in layer 0,
            // whatever its sub-tile says.
            const bool extended = IsCornerExtended(cx, cy) && IsCornerExtended(cx + 1, cy) &&
                                  IsCornerExtended(cx + 1, cy + 1) && IsCornerExtended(cx, cy + 1);
            const int32_t baseX = cx * TileUnits;
            const int32_t baseY = cy * TileUnits;
            // Marks the layers that need the unit by unit merge; uniform and filled layers are
            // settled in the loop below without it.
            bool merge[LayerCount] = {};
            for (uint32_t layer = 0; layer < LayerCount; ++layer) {
                const bool filled = layer == 0 && extended;
                if (!(sub.flags & uniformBits[layer]) && !filled) {
                    merge[layer] = true;
                    continue;
                }
                // In a uniform layer one point speaks for all. A nonzero value leaves the grid
                // alone; 0 goes on to clear the cell.
                if (sub.StoredPassability(0, 0, layer) != 0 && !filled) continue;
                for (int32_t y = 0; y < TileUnits; ++y)
                    ClearUnits(layers_[layer].data() + ByteIndex(baseX, baseY + y), baseX & 1, TileUnits);
            }
            if (!merge[0] && !merge[1]) continue;
            // The sub-tile's grid with its margin where a neighbouring cell lies, kept
            // inside the map's units.
            const int32_t x0 = std::max(cx > 0 ? -PassabilityMargin : 0, -baseX);
            const int32_t x1 = std::min(cx + 1 < width_ ? TileUnits + PassabilityMargin : TileUnits, right - baseX);
            const int32_t y0 = std::max(cy > 0 ? -PassabilityMargin : 0, -baseY);
            const int32_t y1 = std::min(cy + 1 < height_ ? TileUnits + PassabilityMargin : TileUnits, bottom - baseY);
            const int32_t first = baseX + x0;
            const int32_t odd = first & 1;
            const int32_t count = x1 - x0;
            // In a map two cells wide, the right cell starts at unit 23: first is 19, odd 1 and
            // count 27, so units 19 to 45 lie in bytes 9 to 22, which is 14 bytes.
            const size_t rowBytes = static_cast<size_t>((odd + count + 1) / 2);
            const SubTile::PassabilityGrid source = sub.GetPassabilityGrid(cell.orientation);
            // One placed row, a unit a byte from slot `odd`; the slots beside it hold 15,
            // which lowers nothing. Rows are packed and lowered 16 bytes at a time, so
            // that the compiler does it in vector registers.
            uint8_t row[2 * RowBytes];
            // One fill serves all rows of the cell, since each row overwrites the same slots. An
            // odd start with the full 31 units uses exactly the 32 slots.
            std::memset(row, 0xff, sizeof row);
            for (int32_t y = y0; y < y1; ++y) {
                const uint8_t* at =
                    source.origin + (x0 + PassabilityMargin) * source.stepX + (y + PassabilityMargin) * source.stepY;
                // A step of 1 means the placed row lies in memory in order; other orientations
                // walk the stored grid by their own step.
                if (source.stepX == 1)
                    std::memcpy(row + odd, at, static_cast<size_t>(count));
                else
                    for (int32_t i = 0; i < count; ++i, at += source.stepX) row[odd + i] = *at;
                const size_t index = ByteIndex(first, baseY + y);
                for (uint32_t layer = 0; layer < LayerCount; ++layer) {
                    if (!merge[layer]) continue;
                    uint8_t lower[RowBytes];
                    // Two slots become one byte, the even slot in the low nibble. Slots 0x53 and
                    // 0x21 give 0x13 for layer 0 (their low nibbles) and 0x25 for layer 1 (their
                    // high nibbles).
                    if (layer == 0)
                        for (size_t k = 0; k < RowBytes; ++k)
                            lower[k] = static_cast<uint8_t>((row[2 * k] & 0x0f) | (row[2 * k + 1] << 4));
                    else
                        for (size_t k = 0; k < RowBytes; ++k)
                            lower[k] = static_cast<uint8_t>((row[2 * k] >> 4) | (row[2 * k + 1] & 0xf0));
                    // All 16 bytes where the layer has them (the slots past the row lower
                    // nothing): a shorter copy would stall the 16-byte load that follows.
                    uint8_t bytes[RowBytes];
                    uint8_t* const grid = layers_[layer].data() + index;
                    // The 16 bytes may reach into the next row of the grid, whose values come back
                    // unchanged. Only near the end of the layer would they pass its storage, and
                    // there just the row's own bytes are copied.
                    if (index + RowBytes <= layers_[layer].size()) {
                        std::memcpy(bytes, grid, RowBytes);
                        LowerNibbles(bytes, lower);
                        std::memcpy(grid, bytes, RowBytes);
                    } else {
                        std::memcpy(bytes, grid, rowBytes);
                        LowerNibbles(bytes, lower);
                        std::memcpy(grid, bytes, rowBytes);
                    }
                }
            }
        }
}

bool TileMap::Contains(int32_t x, int32_t y) const
{
    return x >= 0 && y >= 0 && x < width_ * TileUnits && y < height_ * TileUnits;
}

// Even x is the low nibble of the byte, odd x the high one. There is no range check, so callers
// test Contains first.
size_t TileMap::ByteIndex(int32_t x, int32_t y) const
{
    return static_cast<size_t>(y) * static_cast<size_t>(stride_) + static_cast<size_t>(x / 2);
}

uint8_t TileMap::GetGridLayerValue(int32_t x, int32_t y, uint32_t layer) const
{
    // Whatever cannot be read counts as blocked: a wrong layer, a point off the map or layers not
    // yet built.
    if (layer >= LayerCount || !Contains(x, y) || layers_[layer].empty()) return 0;
    const uint8_t byte = layers_[layer][ByteIndex(x, y)];
    return (x & 1) ? static_cast<uint8_t>(byte >> 4) : static_cast<uint8_t>(byte & 0x0f);
}

void TileMap::SetGridLayerValue(int32_t x, int32_t y, uint32_t layer, uint8_t value)
{
    if (layer >= LayerCount || !Contains(x, y) || layers_[layer].empty()) return;
    uint8_t& byte = layers_[layer][ByteIndex(x, y)];
    // Keeps the value inside its nibble, so the neighbouring unit is not disturbed; 16 would be
    // stored as 0.
    value &= 0x0f;
    byte = (x & 1) ? static_cast<uint8_t>((byte & 0x0f) | (value << 4)) : static_cast<uint8_t>((byte & 0xf0) | value);
}

// Sets the unit to 0 and lowers the units around it to their distance from it, counted as the
// larger of the two axis distances. A radius of 4 is enough because open units hold 5. A unit 3
// right and 1 down becomes 3 unless it was already lower, so overlapping blocks can be applied in
// any order.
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

// Around units lowered by BlockUnit the values are distances, so the level acts as a clearance:
// level 3 refuses a line that comes within 2 units of a blocked one.
bool TileMap::PassesLine(uint32_t layer, uint8_t level, Utility::Point from, Utility::Point to) const
{
    // Every value reaches 0; walking would only cost time (a line between far-apart
    // wire positions has billions of units).
    if (level == 0) return true;
    // A unit outside the map is 0, below every level: the walk ends at the first one.
    return WalkLinePoints(from, to, [&](Utility::Point p) {
        if (p.x < 0 || p.y < 0 || int64_t(p.x) >= int64_t(width_) * TileUnits || int64_t(p.y) >= int64_t(height_) * TileUnits)
            return false;
        return GetGridLayerValue(p.x, p.y, layer) >= level;
    });
}

// Walks layer 1 from the start and gives the last unit before the first one below 5. When the
// start itself is not open, the start is returned all the same.
Utility::Point TileMap::FindLastOpenPointOnLine(Utility::Point from, Utility::Point to) const
{
    int64_t x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
    // The axes are swapped so that the loop always advances along the longer one; the lambda swaps
    // them back before reading the map.
    const bool steep = std::llabs(y1 - y0) > std::llabs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    const int64_t dx = std::llabs(x1 - x0);
    const int64_t dy = std::llabs(y1 - y0);
    const int64_t xstep = x0 < x1 ? 1 : -1;
    const int64_t ystep = y0 < y1 ? 1 : (y0 > y1 ? -1 : 0);
    // Starting half a step back puts the sideways steps in the middle of their runs. From (0,0) to
    // (4,2) the walk visits (0,0), (1,0), (1,1), (2,1), (3,1), (3,2), (4,2).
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
            // The unit beside a sideways step is tested too, so the walk never moves diagonally
            // and cannot slip between two blocked units that touch at a corner.
            if (!open(x0, y0)) return result;
            error -= dx;
        }
        x0 += xstep;
    }
    // The loop stops before the last column, so the end is tested here; this is also the only test
    // when both points are the same.
    open(x1, y0);
    return result;
}

Utility::IntRect TileMap::ClipToMap(const Utility::IntRect& rect) const
{
    return Utility::IntersectRects(rect, {0, 0, width_ * TileUnits, height_ * TileUnits});
}

// Gives the rows of layer 0, then those of layer 1, in the form BlitPassabilityRect takes back.
// The rectangle is in units with right and bottom exclusive; one that misses the map gives no
// bytes.
std::vector<uint8_t> TileMap::CopyPassabilityRect(const Utility::IntRect& rect) const
{
    const Utility::IntRect r = ClipToMap(rect);
    std::vector<uint8_t> bytes;
    if (r.right <= r.left || r.bottom <= r.top || layers_[0].empty()) return bytes;
    // Whole bytes are taken, so an odd edge brings its neighbour's nibble along: units 3 to 7
    // (left 3, right 8) lie in bytes 1 to 3, which is 4 - 1 = 3 bytes.
    const size_t rowBytes = static_cast<size_t>((r.right + 1) / 2 - r.left / 2);
    bytes.reserve(rowBytes * static_cast<size_t>(r.bottom - r.top) * LayerCount);
    for (const auto& layer : layers_)
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const auto row = layer.begin() + static_cast<std::ptrdiff_t>(ByteIndex(r.left, y));
            bytes.insert(bytes.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
        }
    return bytes;
}

// Puts back bytes from CopyPassabilityRect for the same rectangle on a map of the same size. At
// odd edges the unit just outside is written as well, so changes made to it since the copy are
// undone.
bool TileMap::BlitPassabilityRect(const Utility::IntRect& rect, const std::vector<uint8_t>& bytes)
{
    const Utility::IntRect r = ClipToMap(rect);
    // With nothing to write, only an empty copy is a match.
    if (r.right <= r.left || r.bottom <= r.top || layers_[0].empty()) return bytes.empty();
    const size_t rowBytes = static_cast<size_t>((r.right + 1) / 2 - r.left / 2);
    // Checked before the first write, so a refused copy changes nothing.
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
    // In sixteenths of a unit this is 1,048,576 units. Coordinate differences then stay within
    // 2^25 and edge products within about 2^49.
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
    // Mirroring negates the first and third terms, which turns the determinant from scale squared
    // to its negative. That reverses the winding, which StampTriangle corrects.
    return {mirrored ? -ca : ca, -sa, mirrored ? -sa : sa, ca};
}

// Blocks the units of one hull triangle by testing each unit of its bounding box against the three
// edges. Hull coordinates are relative to the hull's position, in units.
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
    // Adding 15 before the shift rounds up to whole units: a minimum of 17 sixteenths starts at
    // unit 2. The upper bound is exclusive, so a maximum of 32 ends with unit 1.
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
        // A unit exactly on an edge evaluates to 0 and fails the test; the extra 1 admits it for
        // one direction of the edge only. Neighbouring triangles of equal winding run along a
        // shared edge in opposite directions, so just one of them takes such a unit.
        if (dys[e] < 0 || (dys[e] == 0 && dxs[e] > 0)) k[e] += 1;
    }
    for (int64_t i = i0; i < i1; ++i)
        for (int64_t j = j0; j < j1; ++j) {
            bool inside = true;
            // A unit is inside when all three values are positive, which holds for one winding
            // only. The triangle (0,0), (0,2), (2,0) in units covers (0,0), (1,0) and (0,1); (1,1)
            // lies on the long edge and stays out.
            for (int e = 0; e < 3 && inside; ++e) inside = k[e] + 16 * i * dxs[e] - 16 * j * dys[e] > 0;
            if (!inside) continue;
            const int32_t x = static_cast<int32_t>(px + j);
            const int32_t y = static_cast<int32_t>(py + i);
            // Units already at 0 are left out, which spares the walk over up to 81 units around
            // each.
            if (GetGridLayerValue(x, y, layer) != 0) BlockUnit(x, y, layer);
        }
}

// Projectile triangles block both layers, walk triangles only layer 0. Stamping only lowers
// values, so taking a hull away again needs a rebuild or a rectangle saved beforehand with
// CopyPassabilityRect.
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
    // Must come before the division, which rounds towards zero: -1 / 23 is 0 and would read the
    // first cell.
    if (x < 0 || y < 0) return 0;
    const int32_t cx = x / TileUnits;
    const int32_t cy = y / TileUnits;
    if (!ContainsCell(cx, cy)) return 0;
    const Cell& cell = CellAt(cx, cy);
    if (!cell.tile) return 0;
    const int8_t local = cell.tile.subTile->GetHeight(cell.orientation, {x - cx * TileUnits, y - cy * TileUnits});
    // The sub-tile's signed height is added to the level's storeys; unsigned arithmetic makes
    // extreme levels wrap instead of overflowing.
    return static_cast<int32_t>(static_cast<uint32_t>(local) +
                                static_cast<uint32_t>(cell.heightLevel) * CurrentStoreyHeight);
}

// Blends the heights of four neighbouring units, first along x, then along y. Input and result are
// in space units. Units off the map or in empty cells take part with height 0.
float TileMap::GetHeightAt(float x, float y) const
{
    const int32_t gx = Utility::CheckedFloatToInt<int32_t>(x * WorldUnitsPerSpaceUnit);
    const int32_t gy = Utility::CheckedFloatToInt<int32_t>(y * WorldUnitsPerSpaceUnit);
    auto at = [&](int32_t px, int32_t py) { return static_cast<float>(GetGridHeight(px, py)) * SpaceUnitsPerHeightUnit; };
    // The largest coordinate has no next point inside any map: stay on it (it reads 0).
    const int32_t nx = gx == INT32_MAX ? gx : gx + 1;
    const int32_t ny = gy == INT32_MAX ? gy : gy + 1;
    const float h00 = at(gx, gy);
    const float h10 = at(nx, gy);
    const float h01 = at(gx, ny);
    const float h11 = at(nx, ny);
    const float fx = (x - (static_cast<float>(gx) + 0.5f) * RenderUnitsPerWorldUnit) * WorldUnitsPerSpaceUnit;
    const float fy = (y - (static_cast<float>(gy) + 0.5f) * RenderUnitsPerWorldUnit) * WorldUnitsPerSpaceUnit;
    const float top = h00 + (h10 - h00) * fx;
    const float bottom = h01 + (h11 - h01) * fx;
    return top + (bottom - top) * fy;
}

// The cell must be on the map and the object not filed anywhere, since its link is simply
// overwritten.
void TileMap::File(TileObject& object, int32_t cellX, int32_t cellY, BucketKind kind)
{
    auto& bucket = CellAt(cellX, cellY).buckets[static_cast<int32_t>(kind)];
    TileLink& link = object.Link();
    // The kept position lets RemoveObject erase the object without searching the bucket.
    link.node = bucket.insert(bucket.end(), &object);
    link.cellX = cellX;
    link.cellY = cellY;
    // Stored because the object's own bucket kind may have changed by the time it is removed.
    link.kind = kind;
}

void TileMap::AddObject(TileObject& object)
{
    const int32_t x = object.TileX();
    const int32_t y = object.TileY();
    // Tested before the old filing is touched, so an object that is refused stays where it was.
    if (!Contains(x, y)) throw std::out_of_range("Tried to file an object outside the tile map");
    // Qualified: an override's window logic runs once, in the override.
    if (object.Link().Filed()) TileMap::RemoveObject(object);
    File(object, x / TileUnits, y / TileUnits, object.TileBucket());
}

void TileMap::RemoveObject(TileObject& object)
{
    TileLink& link = object.Link();
    if (!link.Filed()) return;
    // The cell and kind come from the link, not from the object's present position, which may have
    // changed since it was filed.
    CellAt(link.cellX, link.cellY).buckets[static_cast<int32_t>(link.kind)].erase(link.node);
    link.cellX = link.cellY = UnfiledCell;
}

// Call after the object's position has changed. The range test comes before the removal, so a
// throw leaves the object in its old cell.
void TileMap::MoveObject(TileObject& object)
{
    if (!Contains(object.TileX(), object.TileY())) throw std::out_of_range("Tried to move an object outside the tile map");
    TileMap::RemoveObject(object);
    TileMap::AddObject(object);
}

// For an object whose kind changed but whose cell did not: it is filed again in the cell it was
// in, even if its position now says otherwise. An unfiled object stays unfiled.
void TileMap::UpdateObjectBucket(TileObject& object)
{
    TileLink& link = object.Link();
    if (!link.Filed()) return;
    // Saved first, because RemoveObject resets the cell in the link.
    const int32_t cellX = link.cellX;
    const int32_t cellY = link.cellY;
    TileMap::RemoveObject(object);
    File(object, cellX, cellY, object.TileBucket());
}

bool TileMap::ForEachTileInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const std::vector<BucketKind>& kinds,
                             const std::function<bool(TileObject&)>& visit) const
{
    // Both corners of the cell rectangle are inclusive and are clipped to the map, so callers may
    // pass cells beyond it; a rectangle wholly outside visits nothing.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, height_ - 1);
    for (int32_t cy = y0; cy <= y1; ++cy)
        for (int32_t cx = x0; cx <= x1; ++cx)
            for (BucketKind kind : kinds) {
                const auto& bucket = CellAt(cx, cy).buckets[static_cast<int32_t>(kind)];
                // The cursor moves on before the visit: the visitor may unfile the
                // object it is given.
                for (auto at = bucket.begin(); at != bucket.end();) {
                    // The cursor already stands on the next object, so the visitor may take out
                    // the one it is given but must leave that next one in the bucket.
                    TileObject* object = *at++;
                    // The first true from the visitor ends the whole walk and becomes the result.
                    if (visit(*object)) return true;
                }
            }
    return false;
}

size_t TileMap::BucketSize(int32_t cellX, int32_t cellY, BucketKind kind) const
{
    if (cellX < 0 || cellY < 0 || cellX >= width_ || cellY >= height_) return 0;
    return CellAt(cellX, cellY).buckets[static_cast<int32_t>(kind)].size();
}

}  // namespace Terrain
