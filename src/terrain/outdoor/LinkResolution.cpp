// Resolving the logical links between the per-edge nodes of split junctions.
#include "terrain/outdoor/LinkResolution.h"

#include <algorithm>

#include "terrain/GenerationErrors.h"

namespace Terrain::Generation::Outdoor {

namespace {

using Utility::Point;

// Works through the generator's logical links in order: a link with nodes at a shared position has
// those pairs fused, and a link without them goes to ResolveImpureLink. Both routes move edge ends
// from one node to another and collect the emptied nodes in one `spent` list, while the node's own
// spent flag makes FindNodePairs pass over it in later links. The nodes leave the graph only after
// the last link, because links and node lists hold raw pointers to them.
template <class T> bool Contains(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

void Spend(OutdoorNode& node, std::vector<OutdoorNode*>& spent)
{
    node.spent = 1;
    // A node may be spent more than once; listing it once keeps RemoveNode to a single call per
    // node.
    if (!Contains(spent, &node)) spent.push_back(&node);
}

// Fuses a pair: the donor (the first when it has exactly one edge) hands its first edge
// to the receiver and takes the receiver's place in the links the two hold.
void FusePair(std::vector<LogicalLink>& links, OutdoorNode& p, OutdoorNode& q, std::vector<OutdoorNode*>& spent)
{
    // If p does not have exactly one edge, q gives, whatever its degree. With p at two edges and q
    // at three, q hands over one, keeps two and so is not spent.
    OutdoorNode& donor = p.Degree() == 1 ? p : q;
    OutdoorNode& receiver = &donor == &p ? q : p;
    for (const OutdoorNode* holder : {&p, &q}) {
        for (const int32_t number : holder->links) {
            // Both link slots of a node can be -1, which names no link.
            if (number < 0 || static_cast<size_t>(number) >= links.size()) continue;
            LogicalLink& link = links[static_cast<size_t>(number)];
            // Rewriting the links before they are resolved lets later ones in the list find the
            // receiver where they named the donor.
            for (OutdoorNode** field : {&link.nodeA, &link.nodeB, &link.splitA, &link.splitB})
                if (*field == &donor) *field = &receiver;
        }
    }
    if (GraphEdge* edge = FirstNodeEdge(donor)) MoveEdgeEnd(*edge, donor, receiver);
    if (donor.Degree() == 0) Spend(donor, spent);
}

void Forget(std::vector<OutdoorNode*>& list, const std::vector<OutdoorNode*>& gone)
{
    // The nodes that stay keep their order, so the lists remain in sorting order.
    list.erase(std::remove_if(list.begin(), list.end(), [&](OutdoorNode* node) { return Contains(gone, node); }),
               list.end());
}

}  // namespace

void ResolveLogicalLinks(OutdoorGenerator& generator, NodeLists& lists)
{
    std::vector<LogicalLink>& links = generator.logicalLinks;
    std::vector<OutdoorNode*> spent;
    for (size_t i = 0; i < links.size(); ++i) {
        const auto pairs = FindNodePairs(links[i]);
        if (pairs.empty()) {
            ResolveImpureLink(links[i], spent);
            continue;
        }
        for (const auto& [p, q] : pairs) FusePair(links, *p, *q, spent);
    }
    // This has to run before the links are cleared, since they are the source of the candidates.
    // Degrees are read only now, when every fusion and edge move is finished.
    for (const LogicalLink& link : links) {
        for (OutdoorNode* node : {link.nodeA, link.nodeB, link.splitA, link.splitB}) {
            if (node == nullptr || node->spent) continue;
            const uint32_t degree = node->Degree();
            if ((degree == 3 || degree == 4) && !Contains(lists.plainNodes, node)) lists.plainNodes.push_back(node);
        }
    }
    links.clear();
    // The slots hold indexes into the list just emptied, so they are reset along with it.
    for (const auto& node : generator.graph->nodes) static_cast<OutdoorNode&>(*node).links = {-1, -1};
    // The lists must not keep nodes that are about to go.
    for (auto* list : {&lists.virtualNodes, &lists.plainNodes, &lists.specialNodes, &lists.describedNodes,
                       &lists.tilelessVirtualNodes})
        Forget(*list, spent);
    for (OutdoorNode* node : spent) generator.graph->RemoveNode(node);
}

std::vector<std::pair<OutdoorNode*, OutdoorNode*>> FindNodePairs(const LogicalLink& link)
{
    if (link.nodeA == nullptr || link.nodeB == nullptr || link.nodeA == link.splitA || link.nodeB == link.splitB)
        FailGeneration(L"Bad logical link. Cannot find node pairs");
    std::vector<OutdoorNode*> entries;
    for (OutdoorNode* node : {link.nodeA, link.nodeB, link.splitA, link.splitB})
        if (node != nullptr && !node->spent) entries.push_back(node);
    std::vector<std::pair<OutdoorNode*, OutdoorNode*>> pairs;
    for (size_t i = 0; i < entries.size(); ++i) {
        for (size_t j = i + 1; j < entries.size(); ++j) {
            // Positions must match exactly. If no two live nodes match, the empty result sends the
            // link to ResolveImpureLink.
            if (PositionOf(*entries[i]) != PositionOf(*entries[j])) continue;
            pairs.emplace_back(entries[i], entries[j]);
            // When all four fields hold live nodes, a match also looks at the other two: if they
            // are one and the same node, it is added as a pair with itself.
            if (entries.size() != 4) continue;
            std::vector<OutdoorNode*> rest;
            for (size_t k = 0; k < 4; ++k)
                if (k != i && k != j) rest.push_back(entries[k]);
            if (rest[0] == rest[1]) pairs.emplace_back(rest[0], rest[0]);
        }
    }
    return pairs;
}

void ResolveImpureLink(const LogicalLink& link, std::vector<OutdoorNode*>& spent)
{
    if (link.splitA != nullptr && link.splitB != nullptr)
        FailGeneration(L"Unexpected split node(2) found during impure virtual link resolution");
    if (link.splitA == nullptr && link.splitB == nullptr)
        FailGeneration(L"No split node(2) found during impure virtual link resolution");
    // v and k are the two nodes of the split side, and s is the single node of the other side,
    // which survives and takes over the edges of one of them.
    const bool sideA = link.splitA != nullptr;
    OutdoorNode* v = sideA ? link.nodeA : link.nodeB;
    OutdoorNode* k = sideA ? link.splitA : link.splitB;
    OutdoorNode* s = sideA ? link.nodeB : link.nodeA;
    if (v == nullptr || k == nullptr || s == nullptr)
        FailGeneration(L"Could not create split node during impure virtual link resolution");
    const Point at = PositionOf(*s);
    OutdoorNode* target = nullptr;
    switch (s->Degree()) {
    case 1: {
        const GraphEdge* edge = FirstNodeEdge(*s);
        if (edge == nullptr) FailGeneration(L"Could not find non-virtual edge during impure virtual link resolution");
        if (v->spent && k->spent) return;
        const Point b = edge->PointNextTo(s);
        if (k->spent) {
            target = v;
        } else if (v->spent) {
            target = k;
        } else {
            Point nearest;
            const float fromK = Utility::SquaredDistanceToSegment(at, PositionOf(*k), b, nearest);
            const float fromV = Utility::SquaredDistanceToSegment(at, PositionOf(*v), b, nearest);
            // The smaller of the two distances wins, and a tie goes to k.
            target = fromK > fromV ? v : k;
        }
        break;
    }
    case 3:
    case 4:
        // A junction of three or four edges stays as it is; ResolveLogicalLinks adds it to the
        // plain nodes afterwards if it still has that many.
        return;
    default:
        target =
            Utility::WideSquaredDistance(PositionOf(*v), at) < Utility::WideSquaredDistance(PositionOf(*k), at) ? v : k;
    }
    // A refused move ends the loop, and the degree check below then fails the generation instead
    // of losing an edge.
    for (GraphEdge* edge : target->edges)
        if (edge != nullptr && !MoveEdgeEnd(*edge, *target, *s)) break;
    // s moves to the target's place, so the edges taken over still end where they did, and it is
    // the end of s's own edge that shifts.
    s->x = target->x;
    s->y = target->y;
    if (target->Degree() != 0) FailGeneration(L"Reconnecting node still has edges");
    Spend(*target, spent);
    s->hasVirtualEdge = 0;
}

}  // namespace Terrain::Generation::Outdoor
