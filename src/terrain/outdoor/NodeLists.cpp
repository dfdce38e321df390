// Sorting the nodes of an outdoor graph by what they need.
#include "terrain/outdoor/NodeLists.h"

#include "terrain/TileMap.h"
#include "terrain/outdoor/OutdoorGenerator.h"

namespace Terrain::Generation::Outdoor {

// Puts each graph node into at most one list, deciding first by whether it has a type and then by
// its number of edges. The NodeLists constructor runs ClassifyNode over the nodes in graph order,
// and IsBorderEndNode reaches the graph's size through the generator pointer, which is therefore
// set before that loop starts.
bool IsVirtualEdge(const GraphEdge* edge)
{
    return edge != nullptr && edge->edgeType && edge->edgeType->data.isVirtual;
}

NodeLists::NodeLists(OutdoorGenerator& generator) : generator(&generator)
{
    for (const auto& node : generator.graph->nodes) ClassifyNode(*this, static_cast<OutdoorNode&>(*node));
}

void ClassifyNode(NodeLists& lists, OutdoorNode& node)
{
    node.hasVirtualEdge = 0;
    for (const GraphEdge* edge : node.edges)
        if (IsVirtualEdge(edge)) node.hasVirtualEdge = 1;
    if (!node.type.empty()) {
        lists.specialNodes.push_back(&node);
        return;
    }
    switch (node.Degree()) {
    case 0:
        if (!node.descriptions.empty()) lists.describedNodes.push_back(&node);
        return;
    case 1:
        // The border test comes first, so a one-edge node near the border is plain even if its
        // edge is virtual.
        if (IsBorderEndNode(node, lists)) lists.plainNodes.push_back(&node);
        else if (IsVirtualEdge(FirstNodeEdge(node))) lists.virtualNodes.push_back(&node);
        return;
    case 2:
        // Two edges of one type need no node tile; differing types fall through and are listed
        // like larger junctions.
        if (HasUniformEdgeType(node)) return;
        [[fallthrough]];
    default:
        (node.hasVirtualEdge ? lists.virtualNodes : lists.plainNodes).push_back(&node);
    }
}

bool IsBorderEndNode(const GraphNode& node, const NodeLists& lists)
{
    if (node.Degree() != 1) return false;
    const GraphEdge* edge = FirstNodeEdge(node);
    const int64_t size = edge->edgeType ? edge->edgeType->data.size : 1;
    const int64_t cx = node.x / TileUnits;
    const int64_t cy = node.y / TileUnits;
    if (cx < size || cy < size) return true;
    const OutdoorGraph& graph = *lists.generator->graph;
    // With size 2 and width 10, cells 2 to 7 are inside, while 0, 1, 8 and 9 count as border.
    return !(cx < int64_t(graph.width) - size && cy < int64_t(graph.height) - size);
}

bool HasUniformEdgeType(const GraphNode& node)
{
    const GraphEdge* first = nullptr;
    for (const GraphEdge* edge : node.edges) {
        if (edge == nullptr) continue;
        if (first == nullptr) {
            first = edge;
            continue;
        }
        // The second edge decides, and later ones are not looked at; fewer than two edges give
        // false.
        return edge->edgeType == first->edgeType;
    }
    return false;
}

}  // namespace Terrain::Generation::Outdoor
