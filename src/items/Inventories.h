// What the object model asks of an object's inventories: the item classes held in the
// hands, and word of items placed and removed. The inventories component derives from
// this.
#pragma once

#include <cstdint>

namespace Game {

class InventoriesListener {
public:
    virtual ~InventoriesListener() = default;
    // Slot kinds: 0 main hand, 1 off hand, 2 body armour. The value is the slot's
    // notification value (the armour surface of body armour, the main hand's value).
    virtual void OnItemPlaced(uint32_t slotKind, uint32_t value) { (void)slotKind, (void)value; }
    virtual void OnItemRemoved(uint32_t slotKind, uint32_t value) { (void)slotKind, (void)value; }
};

class Inventories {
public:
    virtual ~Inventories() = default;
    // The item class of the item in the main (0) or off (1) hand, or -1 when empty.
    virtual int32_t HeldItemClass(uint32_t hand) const = 0;
    virtual void AddListener(InventoriesListener* listener) = 0;
};

}  // namespace Game
