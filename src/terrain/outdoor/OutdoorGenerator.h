// The outdoor generator: the object every step of an outdoor layout works on. It holds
// the working graph of one sub-graph, the view of the map it is laid into, the master's
// tile set, fill tiles and room set, and the logical links that join the borders of
// neighbouring virtual edges between the steps that make and resolve them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "terrain/FillTiles.h"
#include "terrain/LayoutStepHook.h"
#include "terrain/RoomSet.h"
#include "terrain/TerrainGraph.h"
#include "terrain/TileSet.h"
#include "terrain/dungeon/Filling.h"
#include "terrain/dungeon/TileMapView.h"

namespace Terrain::Generation::Outdoor {

using Dungeon::TileMapView;

// Two per-edge nodes cut from one tile-less junction whose edges must be joined again
// once the virtual edges are split; the split fields name the node made where a
// virtual edge was split at that side (null while it was not).
struct LogicalLink {
    OutdoorNode* nodeA = nullptr;
    OutdoorNode* nodeB = nullptr;
    OutdoorNode* splitA = nullptr;
    OutdoorNode* splitB = nullptr;
};

// The fill pass of the layout; the rooms it places as fill are recorded on the graph.
class FillTilePlacer : public Dungeon::RoomPlacementListener {
public:
    FillTilePlacer(TileMapView& view, const TileSet& tileSet, const FillTilesHandle& fillTiles, OutdoorGraph& graph);
    FillTilePlacer(const FillTilePlacer&) = delete;
    FillTilePlacer& operator=(const FillTilePlacer&) = delete;
    void RoomPlaced(const RoomHandle& room, Utility::Point position, uint32_t orientation, int32_t level) override;

    // Its listeners start with the placer itself.
    Dungeon::FillContext context;

private:
    OutdoorGraph& graph_;
};

class OutdoorGenerator {
public:
    // Reads nothing: the steps are called one by one.
    OutdoorGenerator(const FillTilesHandle& fillTiles, const TileSet& tileSet, OutdoorGraph& graph, TileMapView& view,
                     const RoomSetHandle& roomSet);
    OutdoorGenerator(const OutdoorGenerator&) = delete;
    OutdoorGenerator& operator=(const OutdoorGenerator&) = delete;

    // Checks the size against the largest edge size, rolls which nodes and edges exist
    // and converts every position to world units (resolution = size x 23).
    // CriticalTerrainGenerationError "Bad graph size. Its dimensions should be multiples
    // of the maximum edge size.".
    void PrepareGraph();
    // Rounds the corners of the graph's edges: with `firstPass` the offset ends are bent
    // first, then the chains are rounded; each pass repeats, at most five times, until
    // a repetition changes nothing.
    void RoundCorners(bool firstPass);
    // Lays the graph out into the view, every step in its fixed order; what each step
    // leaves in the graph, the generator or the map is the next one's input. Raises the
    // steps' own errors; CriticalTerrainGenerationError "Graph has zero size!" before
    // anything else for a graph without width or height.
    void Run();

    // In creation order; a link's number is its index.
    std::vector<LogicalLink> logicalLinks;
    OutdoorGraph* graph = nullptr;
    TileMapView* view = nullptr;
    const TileSet* tileSet = nullptr;
    FillTilesHandle fillTiles;
    FillTilePlacer fillTilePlacer;
    // Null when the master names no room set.
    RoomSetHandle roomSet;
    // Told as Run's costly steps start and end; may be empty.
    LayoutStepHook stepHook;
};

// An outdoor graph loaded from its file and sized as the layout sizes it at the size
// percent, on a map of its own with a generator over it and no fill tiles, tiles or
// rooms: what the graph's own steps need outside a generation (tools, benchmarks).
struct StandaloneOutdoorLayout {
    StandaloneOutdoorLayout(const std::wstring& path, uint32_t sizePercent);
    StandaloneOutdoorLayout(const StandaloneOutdoorLayout&) = delete;
    StandaloneOutdoorLayout& operator=(const StandaloneOutdoorLayout&) = delete;

    OutdoorGraph graph;
    TileMap map;
    TileMapView view;
    TileSet tileSet;
    OutdoorGenerator generator;
};

}  // namespace Terrain::Generation::Outdoor
