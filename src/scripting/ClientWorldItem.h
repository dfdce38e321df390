// The ClientWorldItem component of items lying on the ground: the generic drop sound
// when an item has just been dropped, and the item's own drop sound when its drop
// animation touches the ground (its "contact" event), the sound the item's "RenderItem"
// component holds.
#pragma once

#include "audio/SoundResources.h"
#include "objects/Animated.h"
#include "objects/AnimationController.h"
#include "objects/components/WorldItem.h"
#include "objects/types/ObjectType.h"

#include <memory>
#include <string>
#include <vector>

namespace Game {

// What a ground item's own drop sound comes from: the sound its item's "RenderItem"
// component holds (its visual identity's). That component belongs to the item types'
// client registry, made above this library; it implements this view of itself.
class ItemHeldSound {
public:
    static constexpr char ComponentName[] = "RenderItem";

    // The sound the component holds, empty when none.
    virtual const Audio::SoundHandle& Sound() const = 0;

protected:
    ~ItemHeldSound() = default;
};

class ClientWorldItemType : public ComponentType {
public:
    static constexpr char ComponentName[] = "ClientWorldItem";
    static constexpr wchar_t GenericDropSound[] = L"Audio/Sound Effects/ItemSounds/item_drop_small.ogg";

    explicit ClientWorldItemType(ObjectType&) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
};

// Leaves the visual's controller when the visual goes, so that no list keeps it after
// either ends.
class ClientWorldItem : public WorldComponent,
                        private AnimationControllerListener,
                        private WorldItemListener,
                        private AnimatedListener {
public:
    ClientWorldItem(ObjectInstance& owner, ClientWorldItemType& type);
    ~ClientWorldItem() override;

    AnimationController* Controller() const { return controller_; }

private:
    void OnDropShown(AnimationController& controller, bool playDrop) override;
    void OnAnimationEvent(const AnimationEventBase& event) override;
    void OnAnimatedObjectDetached(Animated& animated) override;
    void LeaveController();

    AnimationController* controller_ = nullptr;
    Animated* animated_ = nullptr;
};

}  // namespace Game
