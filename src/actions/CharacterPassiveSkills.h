// One character's allocated passive skills: the ids the server last sent, the point
// counts that limit them, and the rules the passive skill screen asks before it sends
// a request.
#pragma once

#include "actions/PassiveSkillGraph.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace Skills {

// An allocation with more nodes than points, or with a node the character cannot reach.
class InvalidCharacter : public std::runtime_error {
public:
    InvalidCharacter() : std::runtime_error("Character invalid") {}
};

}  // namespace Skills

namespace Actions {

class CharacterPassiveSkills;
using PassiveSkillRow = Data::RowRef<Data::PassiveSkills_Row>;

class CharacterPassiveSkillsListener {
public:
    virtual ~CharacterPassiveSkillsListener() = default;
    virtual void OnAllocated(CharacterPassiveSkills& skills, const PassiveSkillRow& node) = 0;
    virtual void OnUnallocated(CharacterPassiveSkills& skills, const PassiveSkillRow& node) = 0;
    // The level or the respec points changed.
    virtual void OnPointsChanged(CharacterPassiveSkills& skills) = 0;
};

class CharacterPassiveSkills {
public:
    explicit CharacterPassiveSkills(PassiveSkillGraphHandle graph);

    // Takes the server's whole allocation: removes the ids it lacks and adds its new
    // ones (ids no row has are not added), telling the listeners of each, then of a
    // changed level or respec count. Skills::InvalidCharacter when the result breaks
    // the rules; the allocation stays applied.
    void SetAllocated(uint32_t level, uint32_t classNumber, std::span<const uint16_t> ids, uint32_t bonusPoints,
                      uint32_t respecPoints);

    // The character's level between two allocations from the server (a level-up): the
    // listeners hear of a change.
    void SetLevel(uint32_t level);

    // Not more ids than points, and every allocated id reachable from the root through
    // allocated nodes and the character's start node.
    bool IsValid() const;
    // The node's id is allocated, or it is the character's start node.
    bool IsAllocated(const PassiveSkillRow& node) const;
    // A point is left, the node is neither allocated nor any class's start node, and it
    // neighbours the root, the start node or an allocated node.
    bool CanAllocate(const PassiveSkillRow& node) const;
    // The node is allocated and every other allocated node stays reachable without it.
    bool CanRefund(const PassiveSkillRow& node) const;

    // Level + bonus points - 1 - allocated nodes; never below 0.
    uint32_t PointsLeft() const;

    void AddListener(CharacterPassiveSkillsListener* listener);
    void RemoveListener(CharacterPassiveSkillsListener* listener);

    const PassiveSkillGraph& Graph() const { return *graph_; }
    const std::vector<uint16_t>& Allocated() const { return allocated_; }
    uint32_t Class() const { return class_; }
    uint32_t BonusPoints() const { return bonusPoints_; }
    uint32_t RespecPoints() const { return respecPoints_; }
    uint32_t Level() const { return level_; }

private:
    void Allocate(const PassiveSkillRow& node);
    void Unallocate(const PassiveSkillRow& node);
    // The per-node marks that the walks read, kept in step with the list and the class.
    void MarkAllocated();
    void MarkStartNodes();
    bool Allocated(const PassiveSkillNode& node) const { return allocatedNode_[node.index] != 0; }
    bool StartNode(const PassiveSkillNode& node) const { return startNode_[node.index] != 0; }

    PassiveSkillGraphHandle graph_;
    std::vector<uint16_t> allocated_;  // ascending, no duplicates
    uint32_t class_ = 0;
    uint32_t bonusPoints_ = 0;
    uint32_t respecPoints_ = 0;
    uint32_t level_ = 0;
    std::vector<CharacterPassiveSkillsListener*> listeners_;
    std::vector<uint8_t> allocatedNode_;  // by node index
    std::vector<uint8_t> startNode_;      // by node index
    bool idShared_ = false;               // two nodes carry one allocated id
};

}  // namespace Actions
