// The inventory records of the wire: an item placed in an inventory cell, and the change
// of one inventory (entries removed, entries added). The grid record that makes a whole
// inventory is the object model's, beside the inventory it builds.
#pragma once

#include "items/ItemField.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Items {

// One item in an inventory: it covers columns x0 to x1 - 1 and rows y0 to y1 - 1.
struct PlacedItem {
    static constexpr uint32_t kMinWireBytes = 4 + 1 + 1 + ItemField::kMinWireBytes;

    std::shared_ptr<Item> item;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Unique within its inventory.
    uint32_t itemId = 0;

    // The rectangle from the cell and the item's size in cells.
    void PlaceAt(int32_t x, int32_t y);

    // 32-bit id, column and row bytes, then the item. The reader sets the rectangle; an
    // item of a type the register does not know leaves the entry without an item, an
    // empty rectangle at its cell.
    void ReadWire(Network::SocketStream& stream);
    void WriteWire(Network::SocketStream& stream) const;
    void PrintWire(Network::FieldPrinter& printer) const;
};
using PlacedItemHandle = std::shared_ptr<PlacedItem>;

// A change of one inventory: its new 32-bit value, the entry ids to remove, then the
// entries to add. Removals come first, so one change can move an item.
struct InventoryContents {
    uint32_t value = 0;
    std::vector<uint32_t> removedIds;
    std::vector<PlacedItemHandle> added;
    template <class V> void Fields(V& v) { v(value)(Network::List<4>(removedIds))(Network::List<4>(added)); }
    DKR_FIELD_RECORD(InventoryContents);
};

inline void WritePlacedItem(Network::SocketStream& stream, const PlacedItem& placed) { placed.WriteWire(stream); }
inline void ReadPlacedItem(Network::SocketStream& stream, PlacedItem& placed) { placed.ReadWire(stream); }
inline void WriteInventoryChange(Network::SocketStream& stream, const InventoryContents& change) { change.Write(stream); }
// A count that cannot fit in the bytes left is refused before anything is sized by it;
// a short stream leaves the stream's underflow flag set.
inline void ReadInventoryChange(Network::SocketStream& stream, InventoryContents& change) { change.Read(stream); }

}  // namespace Items
