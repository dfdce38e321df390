// The outdoor layout's node lists: which nodes get a special tile or room, a node tile,
// a node tile with virtual sides, or a decoration, in the order the nodes were sorted.
#pragma once

#include <vector>

#include "terrain/TerrainGraph.h"

namespace Terrain::Generation::Outdoor {

class OutdoorGenerator;

// Whether an edge's edge type is a virtual band.
bool IsVirtualEdge(const GraphEdge* edge);

struct NodeLists {
    // Sorts every node of the generator's graph in node-list order.
    explicit NodeLists(OutdoorGenerator& generator);

    // Untyped nodes touching a virtual edge that need a node tile.
    std::vector<OutdoorNode*> virtualNodes;
    // Untyped nodes without a virtual edge that need a node tile; the virtual edge
    // splitting appends the nodes it makes.
    std::vector<OutdoorNode*> plainNodes;
    // Nodes with a type.
    std::vector<OutdoorNode*> specialNodes;
    // Nodes without edges that carry a description.
    std::vector<OutdoorNode*> describedNodes;
    // Virtual nodes for which no node tile was found.
    std::vector<OutdoorNode*> tilelessVirtualNodes;
    OutdoorGenerator* generator = nullptr;
};

// Sets the node's has-virtual-edge flag and appends it to the list it belongs to.
void ClassifyNode(NodeLists& lists, OutdoorNode& node);
// A node with one edge whose cell lies within that edge's size of the graph's border.
bool IsBorderEndNode(const GraphNode& node, const NodeLists& lists);
// True when the second edge found in slot order has the same edge type as the first.
bool HasUniformEdgeType(const GraphNode& node);

}  // namespace Terrain::Generation::Outdoor
