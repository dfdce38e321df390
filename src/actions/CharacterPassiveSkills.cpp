// A character's passive skill allocation and the rules of allocating and refunding.
#include "actions/CharacterPassiveSkills.h"

#include <algorithm>
#include <iterator>

namespace Actions {

CharacterPassiveSkills::CharacterPassiveSkills(PassiveSkillGraphHandle graph) : graph_(std::move(graph))
{
    // Both mark vectors must have one entry per graph node before any query runs, because
    // Allocated(node) and StartNode(node) index them without a bounds check. The start marks are
    // also made here for class 0: SetAllocated remakes them only when the class number changes, so
    // a first allocation for class 0 relies on these.
    MarkAllocated();
    MarkStartNodes();
}

// Works by difference: the sent ids are compared with the current list, and only what changed goes
// through Unallocate and Allocate, so listeners hear nothing about ids that stay. The class and
// points are stored first, so a listener called from here already reads the new values.
void CharacterPassiveSkills::SetAllocated(uint32_t level, uint32_t classNumber, std::span<const uint16_t> ids,
                                          uint32_t bonusPoints, uint32_t respecPoints)
{
    const bool classChanged = classNumber != class_;
    class_ = classNumber;
    bonusPoints_ = bonusPoints;
    // Compared before the two fields are overwritten below; the listeners are told only after the
    // nodes are up to date.
    const bool pointsChanged = respecPoints != respecPoints_ || level != level_;
    respecPoints_ = respecPoints;
    level_ = level;
    // Reads class_, so it has to follow the assignment above.
    if (classChanged) MarkStartNodes();

    // The list keeps its order even when the sender's does not.
    std::vector<uint16_t> sent(ids.begin(), ids.end());
    // set_difference needs both ranges ascending, and it counts repeats. Sent {7, 3, 7} becomes
    // {3, 7}; with the second 7 left in, listeners would hear of that node twice.
    std::sort(sent.begin(), sent.end());
    sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
    std::vector<uint16_t> added;
    std::vector<uint16_t> removed;
    // Both differences are taken before anything is applied, since Unallocate and Allocate change
    // allocated_ itself. With {3, 7} held and {7, 9} sent, added is {9} and removed is {3}.
    std::set_difference(sent.begin(), sent.end(), allocated_.begin(), allocated_.end(), std::back_inserter(added));
    std::set_difference(allocated_.begin(), allocated_.end(), sent.begin(), sent.end(), std::back_inserter(removed));

    for (const uint16_t id : removed)
        if (const PassiveSkillRow row = graph_->FindRowById(id)) Unallocate(row);
    for (const uint16_t id : added)
        if (const PassiveSkillRow row = graph_->FindRowById(id)) Allocate(row);

    if (pointsChanged) {
        // Iterates over a copy so that a listener may add or remove listeners during the call
        // without invalidating the loop. One removed during the loop is still called in this
        // round, so it must stay alive until the round ends.
        const std::vector<CharacterPassiveSkillsListener*> listeners = listeners_;
        for (CharacterPassiveSkillsListener* listener : listeners) listener->OnPointsChanged(*this);
    }
    // Checked last, on the final state: between single removals and additions the tree may be
    // disconnected for a moment. By the time this throws, the listeners have heard of every
    // change.
    if (!IsValid()) throw Skills::InvalidCharacter();
}

void CharacterPassiveSkills::SetLevel(uint32_t level)
{
    if (level == level_) return;
    level_ = level;
    const std::vector<CharacterPassiveSkillsListener*> listeners = listeners_;
    for (CharacterPassiveSkillsListener* listener : listeners) listener->OnPointsChanged(*this);
}

bool CharacterPassiveSkills::IsValid() const
{
    // Level 10 with 2 bonus points allows 11 ids.
    if (allocated_.size() > uint32_t(level_ + bonusPoints_ - 1u)) return false;

    // Depth first from the root through allocated nodes and the start node; each node
    // is entered once (entering the start node again could add nothing).
    const PassiveSkillGraph& graph = *graph_;
    std::vector<uint8_t> entered(graph.Nodes().size(), 0);
    // Several nodes may share an id: the ids reached are counted, not the nodes.
    std::vector<uint8_t> idReached(idShared_ ? allocated_.size() : 0, 0);
    size_t idsReached = 0;
    struct Frame {
        const PassiveSkillNode* node;
        size_t next;
    };
    std::vector<Frame> stack;
    // Room for the root, the start node and one frame per allocated id, which is the deepest path
    // when no id is shared.
    stack.reserve(allocated_.size() + 2);
    const PassiveSkillNode& root = graph.Root();
    entered[root.index] = 1;
    stack.push_back({&root, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        const std::span<PassiveSkillNode* const> neighbours = top.node->Neighbours();
        if (top.next == neighbours.size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before the push, so the frame resumes at its following neighbour
        // once the deeper one is popped. `top` must not be used after the push_back below, which
        // may move the frames.
        const PassiveSkillNode* next = neighbours[top.next++];
        if (entered[next->index] != 0) continue;
        const bool allocated = Allocated(*next);
        // The start node is walked through but counted only if its id is also in the list.
        if (!allocated && !StartNode(*next)) continue;
        entered[next->index] = 1;
        if (allocated && !idShared_) {
            ++idsReached;
        } else if (allocated) {
            // Always finds the id, because a node is marked allocated only when its id is in the
            // list. If two reached nodes carry id 40, the first raises the count and the second
            // finds the mark set.
            const auto at = std::lower_bound(allocated_.begin(), allocated_.end(), static_cast<uint16_t>(next->GraphId()));
            uint8_t& mark = idReached[static_cast<size_t>(at - allocated_.begin())];
            if (mark == 0) ++idsReached;
            mark = 1;
        }
        stack.push_back({next, 0});
    }
    // An id that no reached node carries leaves the count short, whether its node is cut off or
    // the graph has no such node.
    return idsReached == allocated_.size();
}

bool CharacterPassiveSkills::IsAllocated(const PassiveSkillRow& node) const
{
    const PassiveSkillNode* found = graph_->GetNode(node);
    return found != nullptr && (Allocated(*found) || StartNode(*found));
}

bool CharacterPassiveSkills::CanAllocate(const PassiveSkillRow& node) const
{
    if (PointsLeft() == 0) return false;
    const PassiveSkillNode* found = graph_->GetNode(node);
    if (found == nullptr || found->IsRoot()) return false;
    if (Allocated(*found) || StartNode(*found)) return false;
    // StartNode covers only this character's class; a row that lists any class is refused here,
    // which keeps out the other classes' start nodes.
    if (!node->Characters.empty()) return false;
    for (const PassiveSkillNode* neighbour : found->Neighbours())
        if (neighbour->IsRoot() || StartNode(*neighbour) || Allocated(*neighbour)) return true;
    return false;
}

// Walks from the root as if the node were already gone and counts what is still reached, the root
// included. With 3 allocated nodes and a separate start node, refunding a leaf reaches the root,
// the start node and 2 others: 4, which equals 3 + 1. If the leaf were instead a link to another
// node, the count would be 3 and the refund refused.
bool CharacterPassiveSkills::CanRefund(const PassiveSkillRow& node) const
{
    const PassiveSkillNode* refunded = graph_->GetNode(node);
    if (refunded == nullptr || !(Allocated(*refunded) || StartNode(*refunded))) return false;
    const PassiveSkillGraph& graph = *graph_;
    std::vector<uint8_t> visited(graph.Nodes().size(), 0);
    std::vector<const PassiveSkillNode*> stack{&graph.Root()};
    size_t count = 0;
    while (!stack.empty()) {
        const PassiveSkillNode* at = stack.back();
        stack.pop_back();
        if (visited[at->index] != 0) continue;
        if (!at->IsRoot() && (at == refunded || !(Allocated(*at) || StartNode(*at)))) continue;
        ++count;
        visited[at->index] = 1;
        for (const PassiveSkillNode* neighbour : at->Neighbours())
            if (visited[neighbour->index] == 0) stack.push_back(neighbour);
    }
    return count == allocated_.size() + 1;
}

uint32_t CharacterPassiveSkills::PointsLeft() const
{
    // Signed 64-bit, so too many nodes give a negative number instead of wrapping: level 5, no
    // bonus and 6 nodes give -2, returned as 0.
    const int64_t left = int64_t(level_) + int64_t(bonusPoints_) - 1 - int64_t(allocated_.size());
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

void CharacterPassiveSkills::AddListener(CharacterPassiveSkillsListener* listener)
{
    // The pointer is not owned and not checked for repeats; a listener added twice is called
    // twice.
    listeners_.push_back(listener);
}

void CharacterPassiveSkills::RemoveListener(CharacterPassiveSkillsListener* listener)
{
    // Drops every entry of this listener, and does nothing if it was never added.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void CharacterPassiveSkills::Allocate(const PassiveSkillRow& node)
{
    const auto id = static_cast<uint16_t>(node->GraphId);
    const auto at = std::lower_bound(allocated_.begin(), allocated_.end(), id);
    // Inserting at the lower bound keeps the list ascending and free of duplicates, which the
    // binary searches and set_difference depend on.
    if (at == allocated_.end() || *at != id) allocated_.insert(at, id);
    // The marks are remade before the listeners run, so a listener that asks IsAllocated or
    // CanRefund gets the new state.
    MarkAllocated();
    const std::vector<CharacterPassiveSkillsListener*> listeners = listeners_;
    for (CharacterPassiveSkillsListener* listener : listeners) listener->OnAllocated(*this, node);
}

void CharacterPassiveSkills::Unallocate(const PassiveSkillRow& node)
{
    const auto id = static_cast<uint16_t>(node->GraphId);
    const auto at = std::lower_bound(allocated_.begin(), allocated_.end(), id);
    if (at != allocated_.end() && *at == id) allocated_.erase(at);
    MarkAllocated();
    const std::vector<CharacterPassiveSkillsListener*> listeners = listeners_;
    for (CharacterPassiveSkillsListener* listener : listeners) listener->OnUnallocated(*this, node);
}

// Rebuilds everything from allocated_ in one pass over the graph, so it must run after each change
// to the list. It also finds out whether two nodes match the same id, which decides how IsValid
// counts.
void CharacterPassiveSkills::MarkAllocated()
{
    const auto& nodes = graph_->Nodes();
    allocatedNode_.assign(nodes.size(), 0);
    std::vector<uint8_t> marked(allocated_.size(), 0);
    idShared_ = false;
    for (const auto& node : nodes) {
        if (node->IsRoot()) continue;
        const auto id = static_cast<uint16_t>(node->GraphId());
        const auto at = std::lower_bound(allocated_.begin(), allocated_.end(), id);
        if (at == allocated_.end() || *at != id) continue;
        allocatedNode_[node->index] = 1;
        uint8_t& seen = marked[static_cast<size_t>(at - allocated_.begin())];
        if (seen != 0) idShared_ = true;
        seen = 1;
    }
}

void CharacterPassiveSkills::MarkStartNodes()
{
    const auto& nodes = graph_->Nodes();
    startNode_.assign(nodes.size(), 0);
    for (const auto& node : nodes)
        if (!node->IsRoot() && Data::IsStartingNodeFor(*node->row, static_cast<int32_t>(class_)))
            startNode_[node->index] = 1;
}

}  // namespace Actions
