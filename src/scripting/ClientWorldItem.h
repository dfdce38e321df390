// The ClientWorldItem component of items lying on the ground: the generic drop sound
// when an item has just been dropped, and the item's own drop sound when its drop
// animation touches the ground (its "contact" event). RenderItem is the client item
// component that holds that sound.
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

// The item's drop sound, null when the item has none. Only the sound is built: the
// rest of the item's client look is not yet.
class RenderItemType : public ComponentType {
public:
    static constexpr char ComponentName[] = "RenderItem";

    explicit RenderItemType(ObjectType&) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // "drop_sound" and "use_sound": sound files, from the default resource manager.
    bool SetString(const std::string& key, const std::wstring& value) override;

    Audio::SoundHandle dropSound;
    Audio::SoundHandle useSound;
};

class RenderItem : public Component {
public:
    RenderItem(ObjectInstance& owner, const RenderItemType& type)
        : Component(owner), dropSound(type.dropSound), type_(&type)
    {
    }
    // The type's use sound (a new reference); empty when the type has none.
    Audio::SoundHandle GetUseSound() const { return type_->useSound; }
    Audio::SoundHandle dropSound;

private:
    const RenderItemType* type_;
};

// The object's RenderItem component, or null.
RenderItem* GetRenderItemComponent(const ObjectInstance& object);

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
