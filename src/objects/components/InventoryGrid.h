// Inventories of the local player as the server describes them: grids of cells in which
// every item covers a rectangle of its own size, and the sets of inventories that belong
// together, sorted by inventory id and indexed by slot kind. The set's placement rules
// (equipment hands, quest items, maps) and stack collection are what item controls ask
// before they ask the server to move an item.
#pragma once

#include "items/InventoryRecords.h"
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

struct InventoryPlacement {
    std::shared_ptr<Items::Item> item;
    // The item covers columns x0..x1 - 1 and rows y0..y1 - 1.
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint32_t itemId = 0;
};
using PlacementHandle = std::shared_ptr<InventoryPlacement>;

class InventoryGrid;

class InventoryGridListener {
public:
    virtual ~InventoryGridListener() = default;
    virtual void OnItemPlaced(InventoryGrid& grid, const Items::Item& item, const InventoryPlacement& area) = 0;
    virtual void OnItemRemoved(InventoryGrid& grid, const Items::Item& item) = 0;
};

// The server's change of one inventory: the new change word, the items that left,
// then the items placed.
struct InventoryChange {
    uint32_t word = 1;
    std::vector<uint32_t> removals;
    std::vector<PlacementHandle> placements;
};

class InventoryGrid {
public:
    // The slot value of an inventory that no slot names.
    static constexpr uint32_t NoSlot = 24;
    static constexpr uint32_t NeverAcceptsKind = 11;
    static constexpr uint32_t MapsOnlyKind = 12;

    struct Header {
        uint32_t kind = 0;
        uint32_t slot = NoSlot;
        uint32_t width = 0;
        uint32_t height = 0;
        bool originOnly = false;
        bool restricted = false;
        bool noQuestItems = false;
    };

    explicit InventoryGrid(const Header& header);
    InventoryGrid(const InventoryGrid&) = delete;
    InventoryGrid& operator=(const InventoryGrid&) = delete;

    const Header& Info() const { return header_; }
    uint32_t Kind() const { return header_.kind; }
    uint32_t Slot() const { return header_.slot; }
    // Equipment: a restricted inventory, or one of the kinds 14 and 15.
    bool IsEquipment() const { return header_.restricted || header_.kind == 14 || header_.kind == 15; }

    // Stores the placement in every cell of its rectangle and tells the listeners.
    // A rectangle reaching outside the grid is refused (false, nothing changes).
    bool PlaceItem(const PlacementHandle& placement);
    // Empties the item's cells and tells the listeners; nothing when it is absent.
    void RemoveItem(uint32_t itemId);
    // 0 when the cell is empty or outside the grid.
    uint32_t ItemIdAt(int32_t column, int32_t row) const;
    const Items::Item* FindItem(uint32_t itemId) const;
    // True (occupied) when the rectangle may not take an item as it stands; `itemId`
    // (when given) receives the one item covering it, which a placement would swap out.
    bool CheckRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* itemId = nullptr) const;
    // The server's change: the word, removals, then placements not already present.
    void ApplyChange(const InventoryChange& change);

    // The 7 header bytes, the 32-bit item count, then each item (id, column, row, item)
    // in ascending id order.
    void Write(Network::SocketStream& stream) const;

    const std::map<uint32_t, PlacementHandle>& Placements() const { return items_; }
    uint32_t ChangeWord() const { return changeWord_; }
    void ClearChangeWord() { changeWord_ = 0; }
    void AddListener(InventoryGridListener* listener) { listeners_.push_back(listener); }

private:
    Header header_;
    std::vector<PlacementHandle> cells_;
    std::map<uint32_t, PlacementHandle> items_;
    std::vector<InventoryGridListener*> listeners_;
    uint32_t changeWord_ = 1;
};

// An item placed with its top left cell at (x, y), covering its own size.
PlacementHandle MakePlacement(uint32_t itemId, int32_t x, int32_t y, std::shared_ptr<Items::Item> item);
// The inventory of a description's seven bytes (read as ReadInventory reads them) with
// its items placed; an item whose rectangle leaves the grid is not placed.
std::shared_ptr<InventoryGrid> MakeInventoryFromDescription(const Items::InventoryDescription& description);
// The server's change as the wire carries it: the word, the removed ids, the items.
InventoryChange InventoryChangeOf(const Items::InventoryContents& contents);

// One placed item: its 32-bit id, column and row bytes, then the item.
void WriteInventoryItem(Network::SocketStream& stream, const InventoryPlacement& placement);
// The header and items of InventoryGrid::Write. None when the stream runs short or an
// item cannot be read; an item whose rectangle leaves the grid is not placed.
std::shared_ptr<InventoryGrid> ReadInventory(Network::SocketStream& stream);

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
        std::shared_ptr<InventoryGrid> grid;
        uint8_t locked = 0;
        uint8_t second = 0;
    };

    // Keeps the entries sorted by id (a repeated id goes after the one present) and
    // names the grid in the slot table unless its slot is 24 or more.
    void ApplyAdd(uint32_t inventoryId, std::shared_ptr<InventoryGrid> grid, uint8_t locked, uint8_t second);
    // std::runtime_error "Got an inventory set change for an inventory that isn't in the set".
    void ApplyChange(uint32_t inventoryId, const InventoryChange& change);
    // std::runtime_error "Got an inventory set remove for an inventory that isn't in the set".
    void ApplyRemove(uint32_t inventoryId);
    void Clear() { entries_.clear(); }

    std::shared_ptr<InventoryGrid> FindInventory(uint32_t inventoryId) const;
    // None for a slot of 24 or more.
    std::shared_ptr<InventoryGrid> GetInventoryBySlot(uint32_t slot) const;
    const Items::Item* FindItem(uint32_t inventoryId, uint32_t itemId) const;

    // Whether the item may go to (x, y) of the inventory; `swap` names the item that
    // would have to leave. Never raises.
    bool CanPlaceItem(const Items::Item& item, uint32_t inventoryId, int32_t x, int32_t y, InventorySwap& swap) const;
    // Takes `amount` of the item's type from the stacks in id order; the number of
    // records, 0 (and no records) when the set holds fewer.
    uint32_t CollectFromStacks(const Items::Item& item, uint32_t amount, std::vector<StackTake>& out) const;

    void SetOwner(GameObject* owner) { owner_ = owner; }
    uint32_t SlotInventory(uint32_t slot) const { return slot < SlotCount ? slotTable_[slot] : 0; }
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    const Entry* Find(uint32_t inventoryId) const;
    // The item at (0, 0) of the inventory that the slot names, or null.
    const Items::Item* HeldIn(uint32_t slot) const;
    bool RestrictedRules(const Items::Item& item, const InventoryGrid& grid, bool occupied, InventorySwap& swap) const;

    GameObject* owner_ = nullptr;
    std::array<uint32_t, SlotCount> slotTable_{};
    std::vector<Entry> entries_;
};

}  // namespace Game
