// The outdoor layout from start to end: every step in its fixed order. The order of the
// steps, and of the random draws inside them, is part of the layout.
#include <algorithm>
#include <optional>

#include "terrain/GenerationErrors.h"
#include "terrain/outdoor/EdgeChains.h"
#include "terrain/outdoor/EdgeRouting.h"
#include "terrain/outdoor/EdgeSplitting.h"
#include "terrain/outdoor/EdgeTiling.h"
#include "terrain/outdoor/GroundSpreading.h"
#include "terrain/outdoor/Heights.h"
#include "terrain/outdoor/LinkResolution.h"
#include "terrain/outdoor/NodeLists.h"
#include "terrain/outdoor/NodeRegions.h"
#include "terrain/outdoor/NodeTilePhases.h"
#include "terrain/outdoor/OutdoorGenerator.h"
#include "terrain/outdoor/Repulsion.h"
#include "terrain/outdoor/VirtualEnds.h"
#include "terrain/outdoor/WalkableArea.h"

namespace Terrain::Generation::Outdoor {

namespace {

// Reports one step to the hook for the scope's life.
class StepScope {
public:
    StepScope(const LayoutStepHook& hook, LayoutStep step) : hook_(hook), step_(step)
    {
        if (hook_) hook_(step_, true);
    }
    ~StepScope()
    {
        if (hook_) hook_(step_, false);
    }
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    const LayoutStepHook& hook_;
    LayoutStep step_;
};

// The non-empty slots to the front, in their order.
void CompactEdgeSlots(GraphNode& node)
{
    std::stable_partition(node.edges.begin(), node.edges.end(), [](const GraphEdge* e) { return e != nullptr; });
}

// Every corner of the map: the set flag becomes the fixed flag, or the fixed flag is cleared.
void FixSetCorners(TileMap& map)
{
    for (int32_t y = 0; y <= map.Height(); ++y)
        for (int32_t x = 0; x <= map.Width(); ++x) map.SetCornerFixed(x, y, map.Corner(x, y).isSet);
}

void ClearFixedCorners(TileMap& map)
{
    for (int32_t y = 0; y <= map.Height(); ++y)
        for (int32_t x = 0; x <= map.Width(); ++x) map.SetCornerFixed(x, y, false);
}

}  // namespace

void OutdoorGenerator::Run()
{
    if (graph->width == 0 || graph->height == 0) throw CriticalTerrainGenerationError() << L"Graph has zero size!";
    PrepareGraph();
    {
        const StepScope step(stepHook, LayoutStep::Regions);
        RegionBuilder builder;
        BuildVoronoiRegions(builder, *this);
        JitterInRegions(builder);
    }
    NodeLists lists(*this);
    {
        const StepScope step(stepHook, LayoutStep::NodeTiles);
        PlaceSpecialAndVirtualNodeTiles(lists);
    }
    {
        const StepScope step(stepHook, LayoutStep::Routing);
        EdgeRouter router(*this);
        ExplodeNodes(*this, router.cellSize, lists);
        router.PermuteOutdoorEdges();
    }
    RoundCorners(true);
    for (OutdoorNode* node : lists.tilelessVirtualNodes) HandleTilelessVirtualNode(lists, *node);
    SplitVirtualEdges(*this, lists.plainNodes);
    ResolveLogicalLinks(*this, lists);
    RoundCorners(false);
    {
        const StepScope step(stepHook, LayoutStep::NodeTiles);
        PlacePlainNodeTiles(lists);
    }
    graph->ForEachNode(CompactEdgeSlots);
    RoundCorners(false);
    // Its list of placed edge tiles is read by the fill step.
    std::optional<EdgeTilingContext> edgeTiling;
    {
        const StepScope step(stepHook, LayoutStep::EdgeTiles);
        edgeTiling.emplace(*this);
        TiliseOutdoorEdges(*edgeTiling);
    }
    {
        const StepScope step(stepHook, LayoutStep::NodeTiles);
        TileDescribedNodes(lists);
    }
    view->ResetEmptyCellOrigins();
    TileMap& map = *view->map;
    FixSetCorners(map);
    {
        const StepScope step(stepHook, LayoutStep::GroundTypes);
        SpreadTileGroundTypes(*this);
    }
    {
        const StepScope step(stepHook, LayoutStep::Heights);
        HeightContext heights(*view);
        PlaceOutdoorHeights(heights);
    }
    CheckWalkableArea(*view);
    {
        const StepScope step(stepHook, LayoutStep::GroundTypes);
        ApplyGraphGroundTypes(*this);
    }
    FillTileNeighbours(fillTilePlacer.context, edgeTiling->placedEdgeTiles);
    FillRemainingCells(fillTilePlacer.context);
    ClearFixedCorners(map);
}

}  // namespace Terrain::Generation::Outdoor
