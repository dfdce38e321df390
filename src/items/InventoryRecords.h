// The inventory records of the wire: an item placed in an inventory cell, the contents
// of an inventory, and the description an inventory is made from. Not built yet: a read
// placed item does not set the item's occupied rectangle, and the description is not
// turned into an inventory object here (the object model builds it from the seven
// parameter bytes).
#pragma once

#include "items/ItemField.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Items {

struct PlacedItem {
    uint32_t placementId = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    ItemField item;
    template <class V> void Fields(V& v) { v(placementId)(x)(y)(item); }
    DKR_FIELD_RECORD(PlacedItem);
};

struct InventoryContents {
    uint32_t value = 0;
    std::vector<uint32_t> values;
    std::vector<PlacedItem> items;
    template <class V> void Fields(V& v) { v(value)(Network::List<4>(values))(Network::List<4>(items)); }
    DKR_FIELD_RECORD(InventoryContents);
};

// Seven parameter bytes (two, then the five the inventory is constructed with) and the
// placed items.
struct InventoryDescription {
    std::array<uint8_t, 7> parameters{};
    std::vector<PlacedItem> items;
    template <class V> void Fields(V& v)
    {
        for (uint8_t& parameter : parameters) v(parameter);
        v(Network::List<4>(items));
    }
    DKR_FIELD_RECORD(InventoryDescription);
};

inline void WritePlacedItem(Network::SocketStream& stream, const PlacedItem& placed) { placed.Write(stream); }
inline void ReadPlacedItem(Network::SocketStream& stream, PlacedItem& placed) { placed.Read(stream); }
inline void WriteInventoryContents(Network::SocketStream& stream, const InventoryContents& contents) { contents.Write(stream); }
inline void ReadInventoryContents(Network::SocketStream& stream, InventoryContents& contents) { contents.Read(stream); }

}  // namespace Items
