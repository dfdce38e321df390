// What an object shows in one of its seven visible equipment slots, and the entry the
// server sends for it.
#pragma once

#include "data/ItemVisualTables.h"

#include <cstdint>

namespace Network {
class SocketStream;
}

namespace Items {

struct VisibleEquipmentSlot {
    Data::RowRef<Data::ItemVisualIdentity_Row> identity;
    Data::RowRef<Data::ItemVisualIdentity_Row> secondIdentity;
    Data::RowRef<Data::ItemVisualEffect_Row> effect;
    // 7 names no slot.
    uint32_t slotIndex = 7;
    bool present = false;
    // The slot's kind value (the shown item's class in the hands, the armour surface of
    // body armour).
    uint8_t extra = 0;
};

// 8-bit slot index, 8-bit present flag; when present three 16-bit keys (identity,
// second identity, effect; 0 names none for the last two), each looked up in its table
// of the default resource manager, and the 8-bit kind value. The stream's underflow
// flag tells a short entry.
void ReadEquippedItemVisual(Network::SocketStream& stream, VisibleEquipmentSlot& entry);

}  // namespace Items
