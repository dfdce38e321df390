// The ground spreading of the outdoor layout.
#include "terrain/outdoor/GroundSpreading.h"

#include <deque>

#include "terrain/outdoor/WalkableArea.h"

namespace Terrain::Generation::Outdoor {

namespace {

// A corner waiting in the flood, in view coordinates, with the direction of the step that reached
// it, which decides the three ways the flood may go on from there.
struct FloodEntry {
    Utility::Point corner;
    uint32_t direction;
};

void PushFloodNeighbour(std::deque<FloodEntry>& flood, const TileMapView& view, Utility::Point q, uint32_t direction)
{
    const Utility::Point n{q.x + Dungeon::SideStep[direction].x, q.y + Dungeon::SideStep[direction].y};
    // Corners outnumber cells by one each way, so x equal to view.width and y equal to view.height
    // are still inside.
    if (n.x < 0 || n.y < 0 || n.x > view.width || n.y > view.height) return;
    if (EdgeInTheWay(n, view, q, direction)) return;
    flood.push_back({n, direction});
}

}  // namespace

void FloodGroundType(TileMapView& view, Utility::Point start, const GroundTypeHandle& ground, uint32_t direction)
{
    if (!ground || !ground->data.flag2) return;
    std::deque<FloodEntry> flood;
    PushFloodNeighbour(flood, view, start, direction & 3);
    // First in, first out, so the ground advances in rings. A corner may be queued from two sides;
    // it is tested when taken out, not when queued, so the second entry finds it set and is
    // dropped.
    while (!flood.empty()) {
        const FloodEntry entry = flood.front();
        flood.pop_front();
        const Utility::Point at = view.MapPosition(entry.corner.x, entry.corner.y);
        const TileCorner& corner = view.map->Corner(at.x, at.y);
        // A set corner stops the flood, unless it is bare and the ground goes with any.
        if (corner.isSet && !(ground->data.flag4 && !corner.groundType)) continue;
        view.map->SetCorner(at.x, at.y, ground, false);
        const uint32_t l = entry.direction;
        // Straight on, then the two turns: arriving with 3 (left) gives 3, 0 and 2, while 1, the
        // way back, is left out.
        for (const uint32_t next : {l, (l + 1) & 3, (l + 3) & 3}) PushFloodNeighbour(flood, view, entry.corner, next);
    }
}

void SpreadTileGroundTypes(OutdoorGenerator& generator)
{
    TileMapView& view = *generator.view;
    const TileMap& map = *view.map;
    for (int32_t x = 0; x < view.width; ++x)
        for (int32_t y = 0; y < view.height; ++y) {
            const Utility::Point at = view.MapPosition(x, y);
            // Map positions are compared, since group origins are in map coordinates. Only the
            // origin cell passes, so a group of several cells is handled once.
            if (!view.HasTile(x, y) || map.GetGroupOrigin(at.x, at.y) != at) continue;
            const Utility::Point size = map.GetTileGroupSize(at.x, at.y);
            // The bounds are inclusive because a side of size.x cells has size.x + 1 corners. The
            // group's four outer corners thus start two floods each, such as up and left from the
            // top left one. Earlier floods keep the corners they reach, so the visiting order
            // shapes the result.
            for (int32_t i = 0; i <= size.x; ++i) {
                FloodGroundType(view, {x + i, y}, view.GetCorner(x + i, y), 0);
                FloodGroundType(view, {x + i, y + size.y}, view.GetCorner(x + i, y + size.y), 2);
            }
            for (int32_t j = 0; j <= size.y; ++j) {
                FloodGroundType(view, {x, y + j}, view.GetCorner(x, y + j), 3);
                FloodGroundType(view, {x + size.x, y + j}, view.GetCorner(x + size.x, y + j), 1);
            }
        }
}

void SetCornersAtHeight(TileMapView& view, int32_t height, const GroundTypeHandle& ground)
{
    TileMap& map = *view.map;
    for (int32_t y = 0; y <= view.height; ++y)
        for (int32_t x = 0; x <= view.width; ++x) {
            const Utility::Point at = view.MapPosition(x, y);
            const TileCorner& corner = map.Corner(at.x, at.y);
            // A corner that is set but has no ground still qualifies.
            if (corner.height != height || (corner.isSet && corner.groundType)) continue;
            // The map's own corner rule: a protected corner refuses a conflicting ground.
            map.SetCorner(at.x, at.y, ground, false);
        }
}

void ApplyGraphGroundTypes(OutdoorGenerator& generator)
{
    TileMapView& view = *generator.view;
    const OutdoorGraph& graph = *generator.graph;
    TileMap& map = *view.map;
    if (view.flag) {
        if (graph.topGroundType) {
            // Highest and lowest are taken over the whole map, not just the view. With heights 0
            // to 3, bare corners at 3 get the top ground, those at 0 the bottom ground, and 1 and
            // 2 are left for the default.
            const int32_t highest = map.GetMaxCornerHeight();
            if (highest != 0) {
                SetCornersAtHeight(view, highest, graph.topGroundType);
                if (graph.bottomGroundType) SetCornersAtHeight(view, map.GetMinCornerHeight(), graph.bottomGroundType);
            }
        } else if (graph.bottomGroundType && map.GetMaxCornerHeight() > 0) {
            SetCornersAtHeight(view, map.GetMinCornerHeight(), graph.bottomGroundType);
        }
    }
    // This must come last: once the default ground is in, the height passes would find no bare
    // corners to fill.
    for (int32_t y = 0; y <= view.height; ++y)
        for (int32_t x = 0; x <= view.width; ++x) {
            const Utility::Point at = view.MapPosition(x, y);
            const TileCorner& corner = map.Corner(at.x, at.y);
            if (!corner.isSet || !corner.groundType) map.SetCorner(at.x, at.y, graph.defaultGroundType, false);
        }
}

}  // namespace Terrain::Generation::Outdoor
