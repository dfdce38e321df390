// Node regions: every node and internal edge point of the outdoor graph is a site of a
// Voronoi diagram over the map; edges gain points where they cross from one region into
// the next, then nodes and edge points move to random places inside their own regions
// and the crossing points spread along the region borders. Every random number comes
// from the shared generator in a fixed order.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/MathHelpers.h"
#include "terrain/TerrainGraph.h"

namespace Terrain::Generation::Outdoor {

class OutdoorGenerator;

struct PointHash {
    size_t operator()(const Utility::Point& p) const
    {
        return std::hash<uint64_t>()((uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y));
    }
};

// A point of an edge's internal point list (or of a scratch list) by its index.
struct PointRef {
    std::vector<Utility::Point>* list = nullptr;
    size_t index = 0;
    Utility::Point& Get() const { return (*list)[index]; }
};

// The regions of one layout: a graph of the region borders, the borders of each site's
// region and the two sites each inner border separates.
class RegionBuilder {
public:
    OutdoorGenerator* generator = nullptr;
    OutdoorGraph* graph = nullptr;
    std::unordered_map<Utility::Point, std::vector<GraphEdge*>, PointHash> siteEdges;
    std::unordered_map<const GraphEdge*, std::pair<Utility::Point, Utility::Point>> edgeSites;
    // Region nodes at the diagram's vertices and the map's corners; null when the graph
    // has no node. Its edges are plain borders, so any graph kind serves.
    std::unique_ptr<OutdoorGraph> regionGraph;
};

// Fills the builder from the generator's graph. CriticalTerrainGenerationError
// "Voronoi creation failed!?" when a diagram edge finds no region node, and "Too many
// edges for this node".
void BuildVoronoiRegions(RegionBuilder& builder, OutdoorGenerator& generator);
// Runs the four passes: crossings, nodes, edge points, crossing spread.
// CriticalTerrainGenerationError "Voronoi region is empty!?".
void JitterInRegions(RegionBuilder& builder);

// The offset from `site` to a random point of its region (the borders in `region`, cut
// by the chords that start at the referenced points), shrunk towards the site.
Utility::Point RandomPointInRegion(const std::vector<GraphEdge*>& region, const std::vector<PointRef>& chords,
                                   const TerrainGraph& graph, Utility::Point site);

// The first node exactly at the point, or null.
GraphNode* FindNodeAt(const TerrainGraph& graph, Utility::Point at);
// The node at the point, else the nearest one (the earlier on equal distances); null
// for an empty graph.
GraphNode* FindNearestNode(const TerrainGraph& graph, Utility::Point at);

}  // namespace Terrain::Generation::Outdoor
