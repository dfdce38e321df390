// Joining the per-edge nodes of former tile-less junctions again once the virtual
// edges are split: nodes of a link that ended at one position are fused, and a link
// between a split band and a plain edge moves the plain edge's end onto the nearer
// border node of the band. Nodes left without edges are removed.
#pragma once

#include <utility>
#include <vector>

#include "terrain/outdoor/NodeLists.h"
#include "terrain/outdoor/OutdoorGenerator.h"

namespace Terrain::Generation::Outdoor {

// Resolves every logical link in order, hands junctions that still have three or four
// edges to the plain nodes, empties the links and every node's link slots, and removes
// the spent nodes (also from the node lists).
void ResolveLogicalLinks(OutdoorGenerator& generator, NodeLists& lists);
// The link's nodes, split nodes included, that are not spent and share a position.
std::vector<std::pair<OutdoorNode*, OutdoorNode*>> FindNodePairs(const LogicalLink& link);
// Closes a link of which exactly one side was split; nodes that give away all their
// edges are appended to `spent`.
void ResolveImpureLink(const LogicalLink& link, std::vector<OutdoorNode*>& spent);

}  // namespace Terrain::Generation::Outdoor
