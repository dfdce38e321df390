// The local player's sets of inventories (grids of the item model) that belong together,
// sorted by inventory id and indexed by slot kind. The set's placement rules
// (equipment hands, quest items, maps) and stack collection are what item controls ask
// before they ask the server to move an item.
#pragma once

#include "items/InventoryGrid.h"
#include "items/Item.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Network {
class SocketStream;
}

namespace Game {

class GameObject;

// Which item would have to leave, and from which inventory, for a placement to happen.
struct InventorySwap {
    static constexpr uint32_t None = 0xffffffffu;
    uint32_t inventoryId = None;
    uint32_t itemId = 0;
};

// One take from a stack: {inventory id, item id, amount, a word left unwritten}.
struct StackTake {
    uint32_t inventoryId = 0;
    uint32_t itemId = 0;
    uint32_t amount = 0;
    uint32_t unused = 0;
};

class InventorySet {
public:
    static constexpr uint32_t SlotCount = 24;

    struct Entry {
        uint32_t inventoryId = 0;
        std::shared_ptr<Items::InventoryGrid> grid;
        uint8_t locked = 0;
        uint8_t second = 0;
    };

    // Keeps the entries sorted by id (a repeated id goes after the one present) and
    // names the grid in the slot table unless its slot is 24 or more.
    void ApplyAdd(uint32_t inventoryId, std::shared_ptr<Items::InventoryGrid> grid, uint8_t locked, uint8_t second);
    // std::runtime_error "Got an inventory set change for an inventory that isn't in the set".
    void ApplyChange(uint32_t inventoryId, const Items::InventoryContents& change);
    // std::runtime_error "Got an inventory set remove for an inventory that isn't in the set".
    void ApplyRemove(uint32_t inventoryId);
    void Clear() { entries_.clear(); }

    std::shared_ptr<Items::InventoryGrid> FindInventory(uint32_t inventoryId) const;
    // None for a slot of 24 or more.
    std::shared_ptr<Items::InventoryGrid> GetInventoryBySlot(uint32_t slot) const;
    const Items::Item* FindItem(uint32_t inventoryId, uint32_t itemId) const;

    // Whether the item may go to (x, y) of the inventory; `swap` names the item that
    // would have to leave. Never raises.
    bool CanPlaceItem(const Items::Item& item, uint32_t inventoryId, int32_t x, int32_t y, InventorySwap& swap) const;
    // Takes `amount` of the item's type from the stacks in id order; the number of
    // records, 0 (and no records) when the set holds fewer.
    uint32_t CollectFromStacks(const Items::Item& item, uint32_t amount, std::vector<StackTake>& out) const;
    // The same for items of the type (a price's currency).
    uint32_t CollectFromStacks(const ObjectType& type, uint32_t amount, std::vector<StackTake>& out) const;

    void SetOwner(GameObject* owner) { owner_ = owner; }
    uint32_t SlotInventory(uint32_t slot) const { return slot < SlotCount ? slotTable_[slot] : 0; }
    // The id of the set's first inventory of that kind (11 the flasks, 12 the cursor); 0
    // when it has none.
    uint32_t InventoryOfKind(uint32_t kind) const;
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    const Entry* Find(uint32_t inventoryId) const;
    // The item at (0, 0) of the inventory that the slot names, or null.
    const Items::Item* HeldIn(uint32_t slot) const;
    bool RestrictedRules(const Items::Item& item, const Items::InventoryGrid& grid, bool occupied, InventorySwap& swap) const;

    GameObject* owner_ = nullptr;
    std::array<uint32_t, SlotCount> slotTable_{};
    std::vector<Entry> entries_;
};

}  // namespace Game
