// The outdoor generator's construction and the preparation of its graph.
#include "terrain/outdoor/OutdoorGenerator.h"

#include <algorithm>

#include "terrain/GenerationErrors.h"
#include "terrain/Tile.h"
#include "terrain/Topology.h"
#include "terrain/outdoor/CornerRounder.h"

namespace Terrain::Generation::Outdoor {

namespace {

// A file coordinate in world units: unsigned 32-bit arithmetic, as the graph format has it.
int32_t ToWorldUnits(int32_t value, uint32_t size, uint32_t resolution)
{
    // Multiplies before dividing, so fractions of a cell survive: value 100 at size 40 and
    // resolution 200 gives 40 * 100 * 23 / 200 = 460, the start of cell 20. The resolution must
    // not be 0.
    return static_cast<int32_t>(size * static_cast<uint32_t>(value) * uint32_t(TileUnits) / resolution);
}

}  // namespace

FillTilePlacer::FillTilePlacer(TileMapView& view, const TileSet& tileSet, const FillTilesHandle& fillTiles,
                               OutdoorGraph& graph)
    : graph_(graph)
{
    context.view = &view;
    context.tileSet = &tileSet;
    context.fillTiles = fillTiles;
    // The context keeps this object's own address, which a copy would carry over unchanged; hence
    // the deleted copy operations.
    context.listeners.push_back(this);
}

void FillTilePlacer::RoomPlaced(const RoomHandle& room, Utility::Point position, uint32_t orientation, int32_t level)
{
    graph_.AddPlacedRoom(room, position.x, position.y, static_cast<int32_t>(orientation), level);
}

OutdoorGenerator::OutdoorGenerator(const FillTilesHandle& fillTiles, const TileSet& tileSet, OutdoorGraph& graph,
                                   TileMapView& view, const RoomSetHandle& roomSet)
    : graph(&graph), view(&view), tileSet(&tileSet), fillTiles(fillTiles), fillTilePlacer(view, tileSet, fillTiles, graph),
      roomSet(roomSet)
{
}

void OutdoorGenerator::PrepareGraph()
{
    OutdoorGraph& g = *graph;
    // Starting at 1 lets a graph without edge types pass with any size and keeps the remainder
    // below from dividing by 0. With a largest size of 3, a width of 12 passes and 13 is refused.
    uint32_t largest = 1;
    for (const auto& edge : g.edges)
        if (edge->edgeType) largest = std::max(largest, edge->edgeType->data.size);
    if (g.width % largest != 0 || g.height % largest != 0)
        throw CriticalTerrainGenerationError()
            << L"Bad graph size. Its dimensions should be multiples of the maximum edge size.";
    // Positions are divided by the resolution; the reader never gives 0, a graph built
    // in code might.
    if (g.xResolution == 0 || g.yResolution == 0) throw CriticalTerrainGenerationError() << L"Graph has zero resolution";
    RollGraphExistence(g);
    for (const auto& node : g.nodes) {
        node->x = ToWorldUnits(node->x, g.width, g.xResolution);
        node->y = ToWorldUnits(node->y, g.height, g.yResolution);
    }
    for (const auto& edge : g.edges) {
        for (Utility::Point& point : edge->points) {
            point.x = ToWorldUnits(point.x, g.width, g.xResolution);
            point.y = ToWorldUnits(point.y, g.height, g.yResolution);
        }
    }
    // Set only after both loops, which still divide by the old resolution. From here on a position
    // in world units is its own file coordinate, as size * TileUnits cancels out.
    g.xResolution = g.width * uint32_t(TileUnits);
    g.yResolution = g.height * uint32_t(TileUnits);
}

void OutdoorGenerator::RoundCorners(bool firstPass)
{
    // One rounder serves all the repetitions, the bending ones included, and is released after the
    // last.
    CornerRounder rounder(*graph, firstPass);
    constexpr int MaxRepetitions = 5;
    if (firstPass)
        for (int i = 0; i < MaxRepetitions; ++i)
            if (!rounder.BendOffsetEnds()) break;
    for (int i = 0; i < MaxRepetitions; ++i)
        if (!rounder.RoundChains()) break;
    rounder.Release();
}

namespace {

OutdoorGraph LoadSizedGraph(const std::wstring& path, uint32_t sizePercent)
{
    OutdoorGraph graph;
    graph.Load(path);
    // Scaled before the map and view are made, since WholeMapView takes their size from the graph.
    graph.width = ScaleOutdoorSide(graph.width, sizePercent);
    graph.height = ScaleOutdoorSide(graph.height, sizePercent);
    return graph;
}

TileMapView WholeMapView(TileMap& map, const OutdoorGraph& graph)
{
    // Resizes the map as a side effect, so the map must already be constructed.
    map.SetSize(static_cast<int32_t>(graph.width), static_cast<int32_t>(graph.height));
    return {&map, 0, 0, static_cast<int32_t>(graph.width), static_cast<int32_t>(graph.height)};
}

}  // namespace

// Relies on the member order in the struct: the view needs the loaded graph and the constructed
// map, and the generator keeps pointers to the graph, view and tile set declared before it.
// PrepareGraph is not called here, so positions are still file coordinates and the size is
// unchecked.
StandaloneOutdoorLayout::StandaloneOutdoorLayout(const std::wstring& path, uint32_t sizePercent)
    : graph(LoadSizedGraph(path, sizePercent)),
      view(WholeMapView(map, graph)),
      generator(FillTilesHandle(), tileSet, graph, view, RoomSetHandle())
{
}

}  // namespace Terrain::Generation::Outdoor
