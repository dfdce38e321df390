// The Inventories component.
#include "objects/components/Inventories.h"

#include "network/SocketStream.h"

#include <algorithm>

namespace Game {

// Applies equipment changes in two passes: all entries are decoded before a slot is touched, so a
// message cut short changes nothing. A filled slot is cleared and reported before its new entry
// goes in, so a replacement raises OnSlotCleared, then OnSlotSet, while an entry that isn't
// present only clears.
void Inventories::ReadDelta(Network::SocketStream& stream)
{
    const uint8_t count = stream.U8();
    if (stream.Underflow()) return;
    std::vector<VisibleEquipmentSlot> entries(count);
    for (VisibleEquipmentSlot& entry : entries) {
        Items::ReadEquippedItemVisual(stream, entry);
        if (stream.Underflow()) return;
    }
    for (const VisibleEquipmentSlot& entry : entries) {
        // Seven slots: a larger index names none, and the entry is dropped.
        if (entry.slotIndex >= SlotCount) continue;
        VisibleEquipmentSlot& slot = slots_[entry.slotIndex];
        if (slot.present) {
            // Listeners get this copy, as the slot itself is already marked empty when they are
            // told.
            const VisibleEquipmentSlot old = slot;
            slot.identity = {};
            slot.present = false;
            for (VisibleEquipmentListener* listener : listeners_) listener->OnSlotCleared(old);
        }
        slot = entry;
        if (slot.present)
            for (VisibleEquipmentListener* listener : listeners_) listener->OnSlotSet(slot);
    }
}

int32_t Inventories::HeldItemClass(uint32_t hand) const
{
    // Only slots 0 and 1 count as hands; a larger index or an empty slot gives -1.
    if (hand > 1 || !slots_[hand].present) return -1;
    return slots_[hand].extra;
}

void Inventories::RemoveListener(VisibleEquipmentListener* listener)
{
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found != listeners_.end()) listeners_.erase(found);
}

}  // namespace Game
