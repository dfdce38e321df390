// WorldItem: an item lying on the ground. The server sends the item, who may pick it up
// while a reservation runs, and whether its drop has already been shown; the component
// gives the object the item's look and size and plays its "drop" animation (or shows
// it already landed).
#pragma once

#include "items/Item.h"
#include "objects/AnimationController.h"
#include "objects/components/StatelessComponents.h"

#include <memory>
#include <vector>

namespace Game {

class WorldItemType : public ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::WorldItem;

    explicit WorldItemType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    void Finalise() override;

    int32_t AnimatedIndex() const { return animatedIndex_; }
    int32_t PositionedIndex() const { return positionedIndex_; }

private:
    ObjectType* owner_;
    int32_t animatedIndex_ = -1;
    int32_t positionedIndex_ = -1;
};

class WorldItemListener {
public:
    virtual ~WorldItemListener() = default;
    virtual void OnDropShown(AnimationController& controller, bool playDrop) = 0;
};

class WorldItem : public NetworkedComponent, private AnimationControllerListener {
public:
    // Turns the object to a random rotation.
    WorldItem(ObjectInstance& owner, const WorldItemType& type);
    ~WorldItem() override;

    // The full forms are the delta forms, at the current tick count.
    void WriteFull(Network::SocketStream& stream) const override { WriteDelta(stream); }
    void ReadFull(Network::SocketStream& stream) override { ReadDelta(stream); }
    void WriteDelta(Network::SocketStream& stream) const override;
    void ReadDelta(Network::SocketStream& stream) override;
    void ClearDirty() override {}

    // The 32-bit reservation holder (0 once it ran out), the time left when there is
    // one, the play-drop byte, then the item.
    void WriteState(Network::SocketStream& stream, uint32_t now) const;
    // A short stream, or an item that cannot be read, changes nothing.
    void ReadState(Network::SocketStream& stream, uint32_t now);
    void ShowDrop(uint32_t remaining, std::unique_ptr<Items::Item> item, bool playDrop, uint32_t allocatedTo,
                  uint32_t now);

    // The share of the reservation still to run, 0 once it has ended (and for a
    // reservation of no length).
    float AllocationFraction(uint32_t now) const;
    // Milliseconds the reservation was given, and the tick count at which it ends.
    uint32_t AllocationDuration() const { return allocationDuration_; }
    uint32_t AllocationEnd() const { return allocationEnd_; }

    const Items::Item* Item() const { return item_.get(); }
    uint32_t AllocatedTo() const { return allocatedTo_; }
    bool Landed() const { return landed_; }
    void AddListener(WorldItemListener* listener) { listeners_.push_back(listener); }

private:
    void OnAnimationComplete(AnimationController& controller, int32_t index) override;
    AnimationController* ShownController() const;

    const WorldItemType* type_;
    std::unique_ptr<Items::Item> item_;
    std::vector<WorldItemListener*> listeners_;
    uint32_t allocatedTo_ = 0;
    uint32_t allocationDuration_ = 0;
    uint32_t allocationEnd_ = 0;
    bool landed_ = false;
};

}  // namespace Game
