// The ClientWorldItem component.
#include "scripting/ClientWorldItem.h"

#include "animation/SoundEvents.h"
#include "objects/AnimationMetadata.h"
#include "objects/types/ComponentLookup.h"

namespace Game {

// Two events give a ground item its sounds. OnDropShown receives the visual's animation
// controller, joins its listeners and may play the generic sound; that controller's "contact"
// event then plays the item's own. controller_ is set just while this component listens there, and
// LeaveController ends both together.
std::unique_ptr<Component> ClientWorldItemType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<ClientWorldItem>(owner, *this);
}

void ClientWorldItemType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back("WorldItem");
}

ClientWorldItem::ClientWorldItem(ObjectInstance& owner, ClientWorldItemType&) : WorldComponent(owner)
{
    if (auto* item = FindComponentAs<WorldItem>(owner, WorldItemType::ComponentName)) item->AddListener(this);
    animated_ = GetAnimatedComponent(owner);
    if (animated_ != nullptr) animated_->AddListener(this);
}

// The WorldItem's list ends with the object.
ClientWorldItem::~ClientWorldItem()
{
    LeaveController();
    if (animated_ != nullptr) animated_->RemoveListener(this);
}

void ClientWorldItem::LeaveController()
{
    if (controller_ != nullptr) controller_->RemoveListener(this);
    controller_ = nullptr;
}

void ClientWorldItem::OnAnimatedObjectDetached(Animated&)
{
    LeaveController();
}

void ClientWorldItem::OnDropShown(AnimationController& controller, bool playDrop)
{
    // The same controller may be reported again, and the test avoids joining its list twice.
    // Joining comes before the playDrop test, so "contact" is heard even without the generic
    // sound.
    if (controller_ != &controller) {
        LeaveController();
        controller_ = &controller;
        controller.AddListener(this);
    }
    if (!playDrop) return;
    const Audio::SoundHandle sound =
        Audio::GetSoundResource(ClientWorldItemType::GenericDropSound, Resource::GetDefaultResourceManager());
    if (auto* sounds = Animation::GetSoundEventsComponent(controller.Owner())) Animation::PlaySoundAtObject(*sounds, sound);
}

void ClientWorldItem::OnAnimationEvent(const AnimationEventBase& event)
{
    // The kind must be tested before the cast, because only kind 0 is treated as an AnimationEvent
    // with a name.
    if (controller_ == nullptr || event.kind != 0 || static_cast<const AnimationEvent&>(event).name != "contact")
        return;
    // The item is looked up at the moment of contact. A missing WorldItem, item, "RenderItem"
    // component or sound leaves the contact silent.
    const auto* worldItem = FindComponentAs<WorldItem>(Owner(), WorldItemType::ComponentName);
    const Items::Item* item = worldItem != nullptr ? worldItem->Item() : nullptr;
    const auto* held = item != nullptr ? FindComponentAs<const ItemHeldSound>(*item, ItemHeldSound::ComponentName) : nullptr;
    if (held == nullptr || !held->Sound()) return;
    const Audio::SoundHandle sound = held->Sound();
    if (auto* sounds = Animation::GetSoundEventsComponent(controller_->Owner())) Animation::PlaySoundAtObject(*sounds, sound);
}

}  // namespace Game
