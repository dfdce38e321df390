// The generated area: a grid of cells, each holding one sub-tile of a placed tile with
// its orientation, height level and group origin; the corners between the cells with
// their ground types and heights; the cell buckets in which placed objects are filed;
// and the two passability layers built from the placed tiles.
//
// The two layers hold one 4-bit value per world unit (0 blocked, 5 for 5 or more),
// two units per byte (the low nibble for even x), rows of (width x 23 + 1) / 2 bytes:
// the form in which object code saves and restores rectangles of them.
//
// Generation creates the map's world objects through the object factory that the
// world owning the map gives it.
#pragma once

#include "app/MathHelpers.h"
#include "terrain/DoodadPlacement.h"
#include "terrain/Tile.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Game {
class ActiveWindow;
}

namespace Terrain {

// World units per tile side.
inline constexpr int32_t TileUnits = 23;
// Height units per storey: 16 until a layout sets it from its master file.
inline uint32_t CurrentStoreyHeight = 16;
// A link's cell while the object is filed nowhere.
inline constexpr int32_t UnfiledCell = 0x7fffffff;

enum class BucketKind : int32_t { Blocking = 0, NotBlocking = 1, Static = 2 };

class TileObject;
struct GenerationParameters;

// A triangle of a hull in the object's own world units: (x1, y1), (x2, y2), (x3, y3).
struct HullTriangle {
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f, x3 = 0.0f, y3 = 0.0f;
    friend bool operator==(const HullTriangle&, const HullTriangle&) = default;
};

// How a hull point turns with its object: rotated by the angle, scaled, and with the
// first column negated when mirrored.
struct HullTransform {
    float m00 = 1.0f, m01 = 0.0f, m10 = 0.0f, m11 = 1.0f;

    static HullTransform Of(float angle, float scale, bool mirrored);
    Utility::PointF Apply(float x, float y) const { return {m00 * x + m01 * y, m10 * x + m11 * y}; }
};

// What stamping needs of a placed object's hull: its triangles and how the object
// stands (angle in radians, scale, mirror flag, position).
struct HullStamp {
    const std::vector<HullTriangle>* walk = nullptr;
    const std::vector<HullTriangle>* projectile = nullptr;
    Utility::Point position;
    float angle = 0.0f;
    float scale = 1.0f;
    bool mirrored = false;
};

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
    // The object's size in world units, which crowding tests subtract from distances.
    virtual int32_t TileSize() const { return 0; }
    TileLink& Link() { return link_; }
    const TileLink& Link() const { return link_; }

private:
    TileLink link_;
};

// How a generated object stands: its render position (250 per cell), its turn in
// radians, mirror flag, scale and, when set, its fixed height.
struct MapObjectPose {
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    bool mirror = false;
    float scale = 1.0f;
    bool hasHeight = false;
    float height = 0.0f;
};

// Object sides: made on both sides, on the client only, on the server only.
enum class ObjectSide : uint32_t { Both = 0, ClientOnly = 1, ServerOnly = 2 };

// What the map needs of the world that owns it. The world sits above terrain and makes
// real game objects; tools and tests give their own.
class MapObjectFactory {
public:
    virtual ~MapObjectFactory() = default;
    // The side of the object type at the path (its "client_only" / "server_only"
    // setting).
    virtual ObjectSide SideOf(const std::wstring& typePath) = 0;
    // Creates a world object of the type standing as the pose says; placeExactly puts
    // it at the pose without searching a free spot. The animated object is the file a
    // doodad names, or the tile entry's own (animated may then be empty). Gives the
    // made object as the map files it; null when none was made (or the factory only
    // counts what generation asks for).
    virtual TileObject* CreateObject(const std::wstring& typePath, const Resource::ResourceHandle& type,
                                     const std::wstring& animated, const MapObjectPose& pose, bool placeExactly) = 0;
    // Removes every world object (between generation attempts).
    virtual void ClearObjects() = 0;
};

// Whether a point (world units) is crowded for a doodad: its layer-0 value is below 5,
// or a blocking object in the cells within 8 points lies closer than 5 (max(|dx|, |dy|)
// minus the object's size).
bool IsPointCrowded(const class TileMap& map, Utility::Point point);

// Whether an object of the side is made on a map (client map or not).
bool MadeOnMap(ObjectSide side, bool clientMap);

struct TileCorner {
    GroundTypeHandle groundType;
    bool isSet = false;
    bool isFixed = false;
    int16_t height = 0;
};

// The largest map: SetSize refuses more cells, or a longer side.
inline constexpr int64_t MaxTileMapCells = int64_t(1) << 26;
inline constexpr int64_t MaxTileMapSide = 0x10000;

class TileMap {
public:
    static constexpr uint32_t LayerCount = 2;

    static constexpr uint8_t OpenValue = 5;

    // Built empty: no cells until SetSize.
    TileMap() = default;
    // SetSize, then the layers built over the empty cells (every unit open).
    TileMap(int32_t widthTiles, int32_t heightTiles);
    virtual ~TileMap();
    TileMap(const TileMap&) = delete;
    TileMap& operator=(const TileMap&) = delete;

    // While set, SetCorner refuses to give a set corner a conflicting ground type.
    bool cornerCheck = true;
    // Set by the client's map: generation then logs nothing and makes client-only
    // objects in place of server-only ones.
    bool isClientMap = false;
    // The world's object factory; null makes generation place no objects.
    MapObjectFactory* objectFactory = nullptr;
    // The master file's "Reskin" value, copied in by the layout.
    std::wstring reskin;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // 0 <= x < width x 23 and likewise for y.
    bool Contains(int32_t x, int32_t y) const;
    // The sides are never negative, so one unsigned comparison per axis also refuses
    // negative positions.
    bool ContainsCell(int32_t x, int32_t y) const
    {
        return uint32_t(x) < uint32_t(width_) && uint32_t(y) < uint32_t(height_);
    }
    bool ContainsCorner(int32_t x, int32_t y) const
    {
        return uint32_t(x) <= uint32_t(width_) && uint32_t(y) <= uint32_t(height_);
    }

    // Empties every cell, corner, extended bit and tag and makes the map w x h cells;
    // the layers are emptied for BuildPassabilityGrids. Objects filed in the old cells
    // are left unfiled. std::bad_alloc for 2^26 cells or more, std::invalid_argument
    // for a negative size.
    virtual void SetSize(int32_t widthTiles, int32_t heightTiles);

    // Cells. Writes outside the map are skipped; reads there give an empty cell.
    virtual void SetTile(int32_t x, int32_t y, SubTileRef tile, uint32_t orientation, int32_t heightLevel);
    virtual void SetTileGroupHeight(int32_t x, int32_t y, int32_t level);
    // Defined inline below the class: the layout steps read cells one by one.
    const SubTileRef& GetTile(int32_t x, int32_t y) const;
    uint32_t GetOrientation(int32_t x, int32_t y) const;
    int32_t GetHeightLevel(int32_t x, int32_t y) const;
    // The cell at which the tile group holding this cell was placed.
    Utility::Point GetGroupOrigin(int32_t x, int32_t y) const;
    // Outside the map nothing changes.
    void SetGroupOrigin(int32_t x, int32_t y, Utility::Point origin);
    // The group's size in cells, swapped for odd orientations; (1, 1) for an empty cell.
    Utility::Point GetTileGroupSize(int32_t x, int32_t y) const;
    bool IsRectEmpty(int32_t x, int32_t width, int32_t y, int32_t height) const;
    bool CanPlaceTileGroup(int32_t x, int32_t y, const TileHandle& tile, uint32_t orientation) const;
    // Places a whole tile with its top-left cell at (x, y); cells and corners outside the
    // map are skipped. A corner conflict throws TerrainGenerationFailure.
    void PlaceTileGroup(int32_t x, int32_t y, const TileHandle& tile, int32_t level, uint32_t orientation);
    void ClearTileGroup(int32_t x, int32_t y);
    // The tags of what fills a cell (room names or node descriptions), or null.
    void SetCellTags(int32_t x, int32_t y, std::shared_ptr<const std::vector<std::wstring>> tags);
    std::shared_ptr<const std::vector<std::wstring>> GetCellTags(int32_t x, int32_t y) const;

    // Corners.
    bool CornerAccepts(int32_t x, int32_t y, const GroundTypeHandle& ground) const;
    bool TileCornersFit(Utility::Point at, const TileKey& key) const;
    void SetCorner(int32_t x, int32_t y, const GroundTypeHandle& ground, bool force);
    GroundTypeHandle GetCorner(int32_t x, int32_t y) const;
    // The corner record; outside the map an unset corner.
    const TileCorner& Corner(int32_t x, int32_t y) const;
    void SetCornerFixed(int32_t x, int32_t y, bool fixed);
    void SetCornerHeight(int32_t x, int32_t y, int32_t height);
    bool IsCornerExtended(int32_t x, int32_t y) const;
    void SetCornerExtended(int32_t x, int32_t y, bool extended);
    int32_t GetMaxCornerHeight() const;
    int32_t GetMinCornerHeight() const;

    // Creates the object of a doodad placement through the object factory without
    // disturbing the global generator state. Null when none was made.
    virtual TileObject* SpawnTileObject(const DoodadPlacement& placement, bool placeExactly);
    // Told of every object that a tile's object list made, with the tags of the tile
    // group's origin cell; the base map has no use for them.
    virtual void OnSpawnerObject(TileObject& object, const std::shared_ptr<const std::vector<std::wstring>>& tags,
                                 const GenerationParameters& parameters);
    // A tile's sound emitter at a world point; the base map has none.
    virtual void AddSoundEmitter(Utility::Point at, const TileExtra& extra);
    // Something sounded on the ground at a render point (a footstep): the client's map
    // bends its ground cover there; the base map has none.
    virtual void DisturbGround(float x, float y) { (void)x, (void)y; }

    // The tile hash the client reports: cells x outer, y inner.
    uint32_t ComputeTileHash() const;

    // The layers from the placed tiles (all 5 where no tile lowers them), and emptied.
    void BuildPassabilityGrids();
    void ClearPassabilityGrids();
    int32_t Stride() const { return stride_; }

    // The 4-bit value of a layer at a world unit; 0 outside the grid or the layers.
    uint8_t GetGridLayerValue(int32_t x, int32_t y, uint32_t layer) const;
    void SetGridLayerValue(int32_t x, int32_t y, uint32_t layer, uint8_t value);
    // Makes the unit 0 and lowers the units within 4 of it to their distance from it
    // (max(|dx|, |dy|)) where that is smaller. Outside the map nothing changes.
    void BlockUnit(int32_t x, int32_t y, uint32_t layer);

    // True when every unit of the line between the points has a value of at least
    // `level` in the layer. The line is walked from the end with the smaller major
    // coordinate, one unit per step of the major axis.
    bool PassesLine(uint32_t layer, uint8_t level, Utility::Point from, Utility::Point to) const;
    // The negation: true when some unit of the line is below `level`.
    bool IsLineUnobstructed(uint8_t level, uint32_t layer, Utility::Point a, Utility::Point b) const
    {
        return !PassesLine(layer, level, b, a);
    }
    // The last unit of the walk from `from` towards `to` whose layer-1 value is 5,
    // stopping at the first below 5; `from` when that one already is.
    Utility::Point FindLastOpenPointOnLine(Utility::Point from, Utility::Point to) const;

    // Both layers' bytes over [x0, x1) x [y0, y1) (clipped to the map): per row the
    // bytes from x0 / 2 to (x1 + 1) / 2, all rows of layer 0, then those of layer 1.
    std::vector<uint8_t> CopyPassabilityRect(const Utility::IntRect& rect) const;
    // Writes back what CopyPassabilityRect gave for the same rectangle. Bytes of
    // another length (saved from another map) are refused: false, nothing written.
    bool BlitPassabilityRect(const Utility::IntRect& rect, const std::vector<uint8_t>& bytes);
    // The rectangle clipped to the map's units (empty rectangles come out with
    // right <= left or bottom <= top).
    Utility::IntRect ClipToMap(const Utility::IntRect& rect) const;

    // Burns a hull into the layers: walking triangles and then projectile triangles
    // into layer 0, projectile triangles into layer 1.
    void StampObjectHull(const HullStamp& hull);

    // Ground height in height units at a world-unit grid point: the cell's sub-tile
    // height under its orientation plus its level in storeys; 0 outside the map and in
    // cells without a tile.
    int32_t GetGridHeight(int32_t x, int32_t y) const;
    // Height in space units (height units x 7.8125) at a drawn position, bilinear
    // between the four grid points around it (grid points stand at unit centres).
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
    // The window of cells kept awake around the local player: the client's map has one,
    // other maps none.
    virtual const Game::ActiveWindow* GetActiveWindow() const { return nullptr; }

    // Visits the cells of the rectangle (clipped to the map) row by row; for each
    // cell, the objects of the given kinds in bucket order. Stops and gives true as
    // soon as the visitor does. The visitor may unfile the object it is given, not
    // another one of the same cell.
    bool ForEachTileInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const std::vector<BucketKind>& kinds,
                        const std::function<bool(TileObject&)>& visit) const;

    size_t BucketSize(int32_t cellX, int32_t cellY, BucketKind kind) const;
    // The objects of one cell's bucket; the cell must lie inside the map.
    const std::list<TileObject*>& Bucket(int32_t cellX, int32_t cellY, BucketKind kind) const
    {
        return CellAt(cellX, cellY).buckets[static_cast<int32_t>(kind)];
    }

private:
    // What reads outside the map give.
    static const SubTileRef NoTile;
    static const TileCorner UnsetCorner;

    struct Cell {
        SubTileRef tile;
        uint32_t orientation = 0;
        int32_t heightLevel = 0;
        int32_t groupX = 0;
        int32_t groupY = 0;
        std::list<TileObject*> buckets[3];
    };

    // Corner heights are 16-bit; the level arithmetic wraps into them as stored.
    static int16_t StoredHeight(int32_t height) { return static_cast<int16_t>(static_cast<uint16_t>(height)); }
    size_t ByteIndex(int32_t x, int32_t y) const;
    size_t CornerIndex(int32_t x, int32_t y) const;
    void StampTriangle(const HullTriangle& triangle, const HullStamp& hull, const HullTransform& m, uint32_t layer);
    Cell& CellAt(int32_t cellX, int32_t cellY);
    const Cell& CellAt(int32_t cellX, int32_t cellY) const;
    void File(TileObject& object, int32_t cellX, int32_t cellY, BucketKind kind);
    void UnfileAll();
    void BuildLayers();

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    std::vector<uint8_t> layers_[LayerCount];
    std::vector<Cell> cells_;
    std::vector<TileCorner> corners_;
    std::vector<bool> cornerExtended_;
    std::vector<std::shared_ptr<const std::vector<std::wstring>>> cellTags_;
};

inline size_t TileMap::CornerIndex(int32_t x, int32_t y) const
{
    return static_cast<size_t>(y) * static_cast<size_t>(width_ + 1) + static_cast<size_t>(x);
}

inline TileMap::Cell& TileMap::CellAt(int32_t cellX, int32_t cellY)
{
    return cells_[static_cast<size_t>(cellY) * static_cast<size_t>(width_) + static_cast<size_t>(cellX)];
}

inline const TileMap::Cell& TileMap::CellAt(int32_t cellX, int32_t cellY) const
{
    return cells_[static_cast<size_t>(cellY) * static_cast<size_t>(width_) + static_cast<size_t>(cellX)];
}

inline const SubTileRef& TileMap::GetTile(int32_t x, int32_t y) const
{
    return ContainsCell(x, y) ? CellAt(x, y).tile : NoTile;
}

inline uint32_t TileMap::GetOrientation(int32_t x, int32_t y) const
{
    return ContainsCell(x, y) ? CellAt(x, y).orientation : 0;
}

inline int32_t TileMap::GetHeightLevel(int32_t x, int32_t y) const
{
    return ContainsCell(x, y) ? CellAt(x, y).heightLevel : 0;
}

inline Utility::Point TileMap::GetGroupOrigin(int32_t x, int32_t y) const
{
    if (!ContainsCell(x, y)) return {x, y};
    const Cell& cell = CellAt(x, y);
    return {cell.groupX, cell.groupY};
}

inline Utility::Point TileMap::GetTileGroupSize(int32_t x, int32_t y) const
{
    if (!ContainsCell(x, y) || !CellAt(x, y).tile) return {1, 1};
    const Cell& cell = CellAt(x, y);
    const Tile& tile = *cell.tile.subTile->tile;
    return (cell.orientation & 1) ? Utility::Point{tile.Height(), tile.Width()} : Utility::Point{tile.Width(), tile.Height()};
}

inline const TileCorner& TileMap::Corner(int32_t x, int32_t y) const
{
    return ContainsCorner(x, y) ? corners_[CornerIndex(x, y)] : UnsetCorner;
}

inline void TileMap::SetCornerHeight(int32_t x, int32_t y, int32_t height)
{
    if (ContainsCorner(x, y)) corners_[CornerIndex(x, y)].height = StoredHeight(height);
}

}  // namespace Terrain
