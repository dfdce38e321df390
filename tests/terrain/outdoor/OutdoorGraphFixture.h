// Small outdoor graphs built in code: nodes at positions, edges linked into the first
// free slots of their ends with their internal points.
#pragma once

#include <initializer_list>
#include <vector>

#include "terrain/TerrainGraph.h"

namespace OutdoorTest {

using Utility::Point;

inline Terrain::OutdoorNode& Node(Terrain::OutdoorGraph& graph, Point at)
{
    return static_cast<Terrain::OutdoorNode&>(*graph.AddNode(at));
}

// An edge from node `first` to node `second` (list indices) through the points.
inline Terrain::OutdoorEdge& Link(Terrain::OutdoorGraph& graph, size_t first, size_t second,
                                  std::vector<Point> points = {}, uint32_t maxWidth = 10)
{
    auto edge = std::make_unique<Terrain::OutdoorEdge>();
    edge->first = graph.nodes.at(first).get();
    edge->second = graph.nodes.at(second).get();
    edge->points = std::move(points);
    edge->maxWidth = maxWidth;
    for (Terrain::GraphNode* end : {edge->first, edge->second})
        for (Terrain::GraphEdge*& slot : end->edges)
            if (slot == nullptr) {
                slot = edge.get();
                break;
            }
    graph.edges.push_back(std::move(edge));
    return static_cast<Terrain::OutdoorEdge&>(*graph.edges.back());
}

inline Point At(const Terrain::GraphNode& node)
{
    return {node.x, node.y};
}

}  // namespace OutdoorTest
