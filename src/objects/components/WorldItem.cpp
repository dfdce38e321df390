// The WorldItem component.
#include "objects/components/WorldItem.h"

#include "Resource/ResourceManager.h"
#include "app/Random.h"
#include "data/ItemVisualTables.h"
#include "network/SocketStream.h"
#include "objects/Animated.h"
#include "objects/AnimatedObjectType.h"
#include "objects/Positioned.h"
#include "platform/System.h"

namespace Game {

// Carries a dropped item between server and client and keeps the object's look in step with it.
// ReadState parses a message into locals and hands them to ShowDrop, which stores the reservation,
// swaps the animated object, sets the size and starts the "drop" animation; the controller's
// completion callback then sets landed_, which WriteState sends inverted as the play-drop byte.
// The type finds the Animated and Positioned indices in Finalise, and instances reach those
// components through them, so Finalise must run before an instance is made. Times are wrapping
// 32-bit tick counts, compared by signed difference.
std::unique_ptr<Component> WorldItemType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<WorldItem>(owner, *this);
}

void WorldItemType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back(ComponentNames::Animated);
    names.emplace_back(ComponentNames::Positioned);
}

void WorldItemType::Finalise()
{
    animatedIndex_ = owner_->FindComponentByText(ComponentNames::Animated);
    positionedIndex_ = owner_->FindComponentByText(ComponentNames::Positioned);
}

namespace {

// 44/7 over 1023: a draw of 0 to 1023 spans a little more than a turn.
constexpr float RotationStep = 0.006144393f;

// Null for a negative index, which stands for a component that was not found, and for a component
// of another class, so callers test the result instead of the index.
template <class T> T* ComponentAt(const ObjectInstance& owner, int32_t index)
{
    return index < 0 ? nullptr : dynamic_cast<T*>(&owner.GetComponent(static_cast<uint32_t>(index)));
}

}  // namespace

WorldItem::WorldItem(ObjectInstance& owner, const WorldItemType& type) : NetworkedComponent(owner), type_(&type)
{
    // Just the top draw passes a full turn: 1023 steps make about 6.2857, which the loop brings
    // down to about 0.0025.
    float rotation = static_cast<float>(Utility::RandomBelow(1024)) * RotationStep;
    while (rotation >= TwoPi) rotation -= TwoPi;
    if (auto* place = ComponentAt<Positioned>(owner, type.PositionedIndex())) place->SetRotation(rotation);
}

WorldItem::~WorldItem()
{
    // The animated object outlives this component when the object goes.
    if (AnimationController* controller = ShownController()) controller->RemoveListener(this);
}

// Looked up afresh on each call and not kept, because ShowDrop can change the shown object and
// with it the controller.
AnimationController* WorldItem::ShownController() const
{
    auto* animated = ComponentAt<Animated>(Owner(), type_->AnimatedIndex());
    AnimatedObject* shown = animated ? animated->GetAnimatedObject() : nullptr;
    return shown ? GetAnimationControllerComponent(*shown) : nullptr;
}

void WorldItem::WriteDelta(Network::SocketStream& stream) const { WriteState(stream, Platform::TickCount()); }
void WorldItem::ReadDelta(Network::SocketStream& stream) { ReadState(stream, Platform::TickCount()); }

void WorldItem::WriteState(Network::SocketStream& stream, uint32_t now) const
{
    // The difference is taken with its sign so that an expired reservation reads as over
    // across the tick count's wrap.
    const auto left = static_cast<int32_t>(allocationEnd_ - now);
    if (allocatedTo_ != 0 && left > 0) {
        stream.WriteU32(allocatedTo_);
        stream.WriteU32(static_cast<uint32_t>(left));
    } else {
        stream.WriteU32(0);
    }
    stream.WriteU8(landed_ ? 0 : 1);
    if (item_) Items::WriteItem(stream, *item_);
}

void WorldItem::ReadState(Network::SocketStream& stream, uint32_t now)
{
    // The time is on the wire only when the holder is not 0, as WriteState wrote it; reading it
    // regardless would take the play-drop byte and part of the item for a time.
    const uint32_t allocatedTo = stream.U32();
    const uint32_t remaining = allocatedTo != 0 ? stream.U32() : 0;
    const bool playDrop = stream.U8() != 0;
    if (stream.Underflow()) return;
    std::unique_ptr<Items::Item> item = Items::ReadItem(stream);
    if (!item) return;
    ShowDrop(remaining, std::move(item), playDrop, allocatedTo, now);
}

void WorldItem::ShowDrop(uint32_t remaining, std::unique_ptr<Items::Item> item, bool playDrop, uint32_t allocatedTo,
                         uint32_t now)
{
    allocationDuration_ = remaining;
    // The sum may wrap: at tick 0xFFFFFF00 with 1000 left the end is 744, and at 0xFFFFFFF0 the
    // signed difference still gives 760.
    allocationEnd_ = remaining + now;
    allocatedTo_ = allocatedTo;
    // Must come before the look changes, while the old controller can still be reached. If the
    // look stays, it also keeps this component from being added twice to the same controller.
    if (AnimationController* old = ShownController()) old->RemoveListener(this);
    item_ = std::move(item);

    Resource::ResourceManager& resources = Resource::GetDefaultResourceManager();
    const Items::Base* base = item_->Get<Items::Base>();
    const auto identity = base ? base->EffectiveVisualIdentity() : Items::Base::IdentityRow{};
    auto* animated = ComponentAt<Animated>(Owner(), type_->AnimatedIndex());
    // A look that names no animated object leaves the one the object already shows.
    if (identity && animated && !identity->AnimatedObjectFile.empty())
        animated->SetAnimatedObject(GetAnimatedObjectTypeResource(std::wstring(identity->AnimatedObjectFile), resources),
                                    false);
    if (auto* place = ComponentAt<Positioned>(Owner(), type_->PositionedIndex()))
        if (const auto* type = item_->TypeOf<Items::BaseType>()) place->SetSize(type->worldObjectSize);

    AnimationController* controller = ShownController();
    if (!controller) return;
    // Listeners hear of the drop once the new look and size are set but before the animation
    // starts.
    for (WorldItemListener* listener : listeners_) listener->OnDropShown(*controller, playDrop);
    controller->AddListener(this);
    controller->Play(1.0f, false, controller->FindAnimation("drop"));
    // An item that has already dropped is put at the end of the animation. The index test skips
    // this when no animation is current, so no length is asked for.
    if (!playDrop && controller->CurrentIndex() >= 0) controller->SetTime(controller->GetLength());
}

float WorldItem::AllocationFraction(uint32_t now) const
{
    // Signed, as in WriteState: an end just past the tick count's wrap still lies ahead.
    const auto left = static_cast<int32_t>(allocationEnd_ - now);
    if (left <= 0 || allocationDuration_ == 0) return 0.0f;
    // The duration is the time left when the last message arrived, so the share starts again from
    // 1 with each message: 2500 left of 10000 gives 0.25.
    return static_cast<float>(left) / static_cast<float>(allocationDuration_);
}

void WorldItem::OnAnimationComplete(AnimationController&, int32_t) { landed_ = true; }

}  // namespace Game
