// Inventories: what an object visibly wears and wields, in seven slots that the server
// sends as they change. Listeners (the actor, the parts that hang meshes and effects on
// the character) hear each old look cleared before the new one is set.
#pragma once

#include "items/VisibleEquipment.h"
#include "objects/components/StatelessComponents.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Game {

using Items::VisibleEquipmentSlot;

class VisibleEquipmentListener {
public:
    virtual ~VisibleEquipmentListener() = default;
    virtual void OnSlotSet(const VisibleEquipmentSlot& slot) = 0;
    // The slot as it was before it was cleared.
    virtual void OnSlotCleared(const VisibleEquipmentSlot& old) = 0;
};

class Inventories : public NetworkedComponent {
public:
    static constexpr uint32_t SlotCount = 7;

    using NetworkedComponent::NetworkedComponent;

    // Nothing is written; the full read is the delta read.
    void WriteFull(Network::SocketStream&) const override {}
    void WriteDelta(Network::SocketStream&) const override {}
    void ReadFull(Network::SocketStream& stream) override { ReadDelta(stream); }
    // An 8-bit count, then that many entries. A short stream changes nothing; an entry
    // for a slot index of 7 or more is dropped.
    void ReadDelta(Network::SocketStream& stream) override;
    void ClearDirty() override {}

    // The kind value of what the main (0) or off (1) hand shows, or -1 when it shows
    // nothing.
    int32_t HeldItemClass(uint32_t hand) const;
    const VisibleEquipmentSlot& Slot(uint32_t index) const { return slots_.at(index); }

    void AddListener(VisibleEquipmentListener* listener) { listeners_.push_back(listener); }
    // The first occurrence; nothing when absent.
    void RemoveListener(VisibleEquipmentListener* listener);

private:
    std::vector<VisibleEquipmentListener*> listeners_;
    std::array<VisibleEquipmentSlot, SlotCount> slots_;
};

class InventoriesType : public ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::Inventories;

    explicit InventoriesType(ObjectType&) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override
    {
        return std::make_unique<Inventories>(owner);
    }
};

}  // namespace Game
