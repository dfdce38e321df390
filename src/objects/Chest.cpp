// Chest types and instances: keys, the Chests row set-up, the open flag's wire form,
// the paused first frame of a closed chest and the opening.
#include "objects/Chest.h"

#include "objects/types/ComponentLookup.h"
#include "network/SocketStream.h"
#include "objects/AnimationController.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"

#include <algorithm>

namespace Game {

// A chest type is filled from keys or from a Chests row, and its instances read their behaviour
// from it through a pointer, so it must outlive them. The open state arrives through ReadFull or
// ReadDelta. Open() only carries out the visible opening and tells the listeners; it does not set
// the state itself. The model may be attached before or after the state arrives, and the attach
// handler brings the two together.
std::unique_ptr<Component> ChestComponentType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<Chest>(owner, *this);
}

// Shared by SetBool and SetString, so a flag key is accepted in either form; null means the key is
// not a flag.
bool* ChestComponentType::Flag(const std::string& key)
{
    if (key == "opening_destroys") return &openingDestroys;
    if (key == "large") return &large;
    if (key == "stompable") return &stompable;
    if (key == "axis_aligned") return &axisAligned;
    if (key == "open_on_damage") return &openOnDamage;
    return nullptr;
}

bool ChestComponentType::SetBool(const std::string& key, bool value)
{
    bool* flag = Flag(key);
    if (!flag) return false;
    *flag = value;
    return true;
}

bool ChestComponentType::SetString(const std::string& key, const std::wstring& value)
{
    if (bool* flag = Flag(key)) {
        // Only the exact word counts as true: "true" in lower case is false.
        *flag = value == L"True";
        return true;
    }
    if (key != "quest_item") return false;
    questItem = value;
    return true;
}

bool ChestComponentType::SetInt(const std::string& key, int32_t value)
{
    if (key != "drop_slots") return false;
    dropSlots = value;
    return true;
}

void ChestComponentType::GetRequiredComponents(std::vector<std::string>& names) const
{
    // Open() casts the object's positioned component to Positioned, so a chest needs one.
    names.emplace_back("Positioned");
}

void ChestComponentType::Finalise()
{
    // Looked up once; a component added to the type later would not change the stored index.
    statsIndex = owner_->FindComponentByText("Stats");
}

bool ApplyChestRow(const Data::RowRef<Data::Chests_Row>& row, ChestComponentType& type)
{
    if (!row) return false;
    const ObjectType& owner = type.Owner();
    auto* positioned = FindComponentTypeAs<PositionedType>(owner, PositionedType::ComponentName);
    // Both component types are optional here: a missing one is skipped and the rest of the row
    // still applies.
    if (positioned) {
        positioned->SetInt("scale", row->Scale);
        positioned->SetInt("object_size", row->ObjectSize);
    }
    auto* animated = FindComponentTypeAs<AnimatedType>(owner, AnimatedType::ComponentName);
    // Must come before GetAnimatedObjectType() below, so that the hull test looks at the model
    // named by the row.
    if (animated) animated->SetString("animated_object", std::wstring(row->AnimatedObjectFile));
    type.openingDestroys = row->OpeningDestroys;
    if (!type.openingDestroys && positioned && animated) {
        // A chest that stays standing with a hull of its own is part of the scenery.
        const AnimatedObjectTypeHandle carrier = animated->GetAnimatedObjectType();
        if (carrier && carrier->Type().FindComponentByText("Hull") >= 0) positioned->SetBool("static", true);
    }
    type.large = row->Large;
    type.stompable = row->Stompable;
    type.dropSlots = row->DropSlots;
    type.axisAligned = row->AxisAligned;
    type.openOnDamage = row->OpenOnDamage;
    // The label is a view, not a copy, so the row's text has to stay alive as long as the type
    // uses it.
    type.label = row->Name;
    type.fromTable = true;
    return true;
}

Chest::Chest(ObjectInstance& owner, ChestComponentType& type)
    : NetworkedComponent(owner), type_(&type), questItem_(type.questItem)
{
}

Chest::~Chest() = default;

void Chest::RemoveListener(ChestListener* listener)
{
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found != listeners_.end()) listeners_.erase(found);
}

AnimationController* Chest::Controller() const
{
    return GetShownAnimationController(Owner());
}

void Chest::OnCreated()
{
    if (Animated* animated = GetAnimatedComponent(Owner())) {
        // The handler is also called by hand, for a model attached before the chest began
        // listening; with no model yet it returns at once.
        animated->AddListener(this);
        OnAnimatedObjectAttached(*animated);
    }
}

void Chest::PlayOpenClip(AnimationController& controller)
{
    controller.Play(1.0f, false, controller.FindAnimation("open"));
}

void Chest::OnAnimatedObjectAttached(Animated& animated)
{
    AnimatedObject* object = animated.GetAnimatedObject();
    AnimationController* controller = object ? GetAnimationControllerComponent(*object) : nullptr;
    if (!controller) return;
    // The state can arrive before the model. Open() then starts the clip and tells the listeners,
    // and the jump to the clip's end shows the chest already open.
    if (open_) {
        Open();
        controller->SetTime(controller->GetLength());
    } else {
        // The clip is chosen first, so that the frame held is the first one of "open".
        PlayOpenClip(*controller);
        controller->HoldAtFirstFrame();
    }
}

void Chest::Open()
{
    // A chest destroyed by opening stops blocking at once, before its clip plays.
    if (type_->openingDestroys) {
        if (auto* object = dynamic_cast<GameObject*>(&Owner()))
            static_cast<Positioned&>(object->GetPositioned()).ClearBlocking();
    }
    // Without a model there is nothing to play, but the listeners are still told.
    if (AnimationController* controller = Controller()) PlayOpenClip(*controller);
    // By position, the count read again after each call: listeners may come and go.
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->OnOpened();
}

void Chest::WriteFull(Network::SocketStream& stream) const
{
    stream.WriteU8(open_ ? 1 : 0);
    stream.WriteU32(stateValue_);
}

void Chest::ReadFull(Network::SocketStream& stream)
{
    const uint8_t open = stream.U8();
    const uint32_t value = stream.U32();
    // Both fields are read before either is stored, so a short stream changes nothing.
    if (stream.Underflow()) return;
    stateValue_ = value;
    // The server never closes a chest again: a zero leaves an open one open.
    if (open != 0) open_ = true;
}

void Chest::ReadDelta(Network::SocketStream& stream)
{
    const bool wasOpen = open_;
    ReadFull(stream);
    // Only the change from closed to open plays the opening; a repeated open byte, or a short
    // stream, does nothing more.
    if (open_ && !wasOpen) Open();
}

}  // namespace Game
