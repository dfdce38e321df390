// Inventory grids as the server describes them: cells in which every placed item covers
// a rectangle of its own size, the grid record that makes one, and the change rule.
#pragma once

#include "items/InventoryRecords.h"
#include "items/Item.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Network {
class SocketStream;
}

namespace Items {

class InventoryGrid;

class InventoryGridListener {
public:
    virtual ~InventoryGridListener() = default;
    virtual void OnItemPlaced(InventoryGrid& grid, const Item& item, const PlacedItem& area) = 0;
    virtual void OnItemRemoved(InventoryGrid& grid, const Item& item) = 0;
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
        // Flag bytes, kept as the server sends them; non-zero sets the rule.
        uint8_t originOnly = 0;
        uint8_t restricted = 0;
        uint8_t noQuestItems = 0;
    };

    explicit InventoryGrid(const Header& header);
    InventoryGrid(const InventoryGrid&) = delete;
    InventoryGrid& operator=(const InventoryGrid&) = delete;

    const Header& Info() const { return header_; }
    uint32_t Kind() const { return header_.kind; }
    uint32_t Slot() const { return header_.slot; }
    // Equipment: a restricted inventory, or one of the kinds 14 and 15.
    bool IsEquipment() const { return header_.restricted != 0 || header_.kind == 14 || header_.kind == 15; }

    // Stores the placement in every cell of its rectangle and tells the listeners.
    // A rectangle reaching outside the grid is refused (false, nothing changes).
    bool PlaceItem(const PlacedItemHandle& placement);
    // Empties the item's cells and tells the listeners; nothing when it is absent.
    void RemoveItem(uint32_t itemId);
    // 0 when the cell is empty or outside the grid.
    uint32_t ItemIdAt(int32_t column, int32_t row) const;
    // The entry covering the cell; null when the cell is empty or outside the grid.
    const PlacedItem* PlacementAt(int32_t column, int32_t row) const;
    const Item* FindItem(uint32_t itemId) const;
    // True (occupied) when the rectangle may not take an item as it stands; `itemId`
    // (when given) receives the one item covering it, which a placement would swap out.
    bool CheckRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* itemId = nullptr) const;
    void SetChangeWord(uint32_t word) { changeWord_ = word; }

    // The 7 header bytes, the 32-bit item count, then each item (id, column, row, item)
    // in ascending id order.
    void Write(Network::SocketStream& stream) const;

    const std::map<uint32_t, PlacedItemHandle>& Placements() const { return items_; }
    uint32_t ChangeWord() const { return changeWord_; }
    void AddListener(InventoryGridListener* listener) { listeners_.push_back(listener); }
    // Takes one registration of the listener out; nothing when it is not registered.
    void RemoveListener(InventoryGridListener* listener);

private:
    Header header_;
    std::vector<PlacedItemHandle> cells_;
    std::map<uint32_t, PlacedItemHandle> items_;
    std::vector<InventoryGridListener*> listeners_;
    uint32_t changeWord_ = 1;
};

// The header and items of InventoryGrid::Write, placed in the order read: an entry
// whose id is already placed, or whose rectangle leaves the grid, is skipped. None when
// the stream runs short (nothing is placed then); the entry count is checked against
// the bytes left before anything is read by it. An item of a type the register does not
// know raises as a message field does.
// `entries` (when given) receives every entry read, in wire order, placed or not.
std::shared_ptr<InventoryGrid> ReadInventoryGrid(Network::SocketStream& stream,
                                                 std::vector<PlacedItemHandle>* entries = nullptr);

// The server's change of one inventory: the grid takes the change's value, loses the
// removed ids that it holds, then places each added entry whose id it does not hold.
void ApplyInventoryChange(InventoryGrid& grid, const InventoryContents& change);

}  // namespace Items
