// The corpse search.
#include "objects/CorpseSearch.h"

#include "objects/GameObject.h"
#include "objects/Life.h"
#include "objects/Positioned.h"
#include "objects/pathing/Occupancy.h"

namespace Game {

// Finds the nearest dead object with a usable corpse around a point of the tile map.
// FindCorpseNear walks the three bucket kinds of each nearby cell, lets IsUsableCorpse filter the
// positioned objects and keeps the closest so far. Both only read the map and its objects.
bool IsUsableCorpse(const GameObject& object)
{
    Life* life = GetLifeComponent(object);
    return life != nullptr && life->LifeOf().Current() <= 0 && life->CorpseUsable();
}

GameObject* FindCorpseNear(const Terrain::TileMap& map, Utility::Point point)
{
    GameObject* best = nullptr;
    uint64_t bestDistance = 0;
    const Utility::IntRect cells = CellsAround(map, point, CorpseSearchReach);
    for (int32_t cy = cells.top; cy < cells.bottom; ++cy)
        for (int32_t cx = cells.left; cx < cells.right; ++cx)
            for (int32_t kind = 0; kind < 3; ++kind)
                for (Terrain::TileObject* filed : map.Bucket(cx, cy, static_cast<Terrain::BucketKind>(kind))) {
                    const auto* placed = dynamic_cast<Positioned*>(filed);
                    if (placed == nullptr || !IsUsableCorpse(placed->Object())) continue;
                    // Widened to 64 bits before subtracting, so that far coordinates cannot
                    // overflow the squares.
                    const int64_t dx = int64_t{placed->Position().x} - point.x;
                    const int64_t dy = int64_t{placed->Position().y} - point.y;
                    const uint64_t distance = static_cast<uint64_t>(dx * dx + dy * dy);
                    // Squares are compared, so no root is needed: offsets 18 and 24 give 900 and
                    // pass, 30 and 1 give 901 and fail.
                    if (distance > uint64_t{CorpseSearchReach} * CorpseSearchReach) continue;
                    if (best == nullptr || distance < bestDistance) {
                        best = &placed->Object();
                        bestDistance = distance;
                    }
                }
    return best;
}

}  // namespace Game
