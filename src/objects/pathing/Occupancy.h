// Which objects filed in the tile map's cells occupy a position: the tests that path
// search, straight walks, placement and spawning share.
#pragma once

#include "app/MathHelpers.h"
#include "terrain/TileMap.h"

#include <climits>
#include <cstdint>

namespace Game {

// What the occupancy tests need of a filed object: its position (the tile map's),
// its size (a mover of size s needs a walking-layer value of s + 1) and team byte.
class PathOccupant : public Terrain::TileObject {
public:
    virtual int32_t OccupantSize() const = 0;
    int32_t TileSize() const override { return OccupantSize(); }
    virtual uint8_t OccupantTeam() const = 0;
    Utility::Point OccupantPosition() const { return {TileX(), TileY()}; }
};

// An occupant that stands where it is put, filed in a map's first list for as long as
// it lives: the objects of hand-made maps in tools, benchmarks and tests.
class StandingOccupant : public PathOccupant {
public:
    StandingOccupant(Terrain::TileMap& map, Utility::Point position, int32_t size, uint8_t team);
    ~StandingOccupant() override;
    StandingOccupant(const StandingOccupant&) = delete;
    StandingOccupant& operator=(const StandingOccupant&) = delete;

    int32_t TileX() const override { return position_.x; }
    int32_t TileY() const override { return position_.y; }
    Terrain::BucketKind TileBucket() const override { return Terrain::BucketKind::Blocking; }
    int32_t OccupantSize() const override { return size_; }
    uint8_t OccupantTeam() const override { return team_; }

private:
    Terrain::TileMap& map_;
    Utility::Point position_;
    int32_t size_;
    uint8_t team_;
};

// The walking-layer value that an object of this size needs: size + 1 (saturating).
inline int32_t ClearanceOf(int32_t size)
{
    return size == INT32_MAX ? size : size + 1;
}

// Whether `other` stands in the mover's way. A mover whose team byte has bit 7 clear
// passes objects whose byte has bit 7 set and the same low seven bits; nothing blocks
// itself; every other object blocks.
bool ObjectBlocksMover(const PathOccupant& mover, const PathOccupant& other);

// Some object of the cell's first list (and second, with `bothLists`) has
// max(|dx|, |dy|) to p, minus its size, below `limit`.
bool AnyObjectWithinReach(const Terrain::TileMap& map, int32_t cellX, int32_t cellY, Utility::Point p, int64_t limit,
                          bool bothLists);
// The same over the cells [left, right) x [top, bottom) (clipped to the map), row by
// row; stops at the first cell that has one.
bool FindInGridRect(const Terrain::TileMap& map, const Utility::IntRect& cells, Utility::Point p, int64_t limit,
                    bool bothLists);
// The cells in which objects that can reach p within `reach` units are filed.
Utility::IntRect CellsAround(const Terrain::TileMap& map, Utility::Point p, int64_t reach);

// The spot is not free for an object of this clearance: the walking layer is below
// it, or an object of the cells within size + 3 reaches it.
bool IsSpotBlocked(const Terrain::TileMap& map, int32_t size, bool bothLists, Utility::Point p);

// The layer's value at p is below the clearance k, or an object within reach of p
// answers `blocks(object)`.
template <class Blocks>
bool IsCellBlocked(const Terrain::TileMap& map, int32_t k, uint32_t layer, bool bothLists, Utility::Point p,
                   Blocks&& blocks)
{
    if (map.GetGridLayerValue(p.x, p.y, layer) < k) return true;
    const Utility::IntRect cells = CellsAround(map, p, int64_t(k) + 3);
    for (int32_t cy = cells.top; cy < cells.bottom; ++cy)
        for (int32_t cx = cells.left; cx < cells.right; ++cx)
            for (int32_t list = 0; list < (bothLists ? 2 : 1); ++list)
                for (const Terrain::TileObject* object : map.Bucket(cx, cy, static_cast<Terrain::BucketKind>(list))) {
                    const auto& other = static_cast<const PathOccupant&>(*object);
                    const Utility::Point o = other.OccupantPosition();
                    const int64_t reach =
                        std::max(std::llabs(int64_t(o.x) - p.x), std::llabs(int64_t(o.y) - p.y)) - other.OccupantSize();
                    if (reach < k && blocks(other)) return true;
                }
    return false;
}

bool IsCellBlockedForMover(const Terrain::TileMap& map, int32_t k, uint32_t layer, bool bothLists,
                           const PathOccupant& mover, Utility::Point p);

// Steps the line (with side points) and tests each point as the mover's position on
// the walking layer, first lists only.
bool IsPathLineBlocked(const Terrain::TileMap& map, int32_t k, const PathOccupant& mover, Utility::Point from,
                       Utility::Point to);

}  // namespace Game
