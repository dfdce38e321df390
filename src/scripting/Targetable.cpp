// The Targetable component and its type.
#include "scripting/Targetable.h"

#include "objects/NPC.h"
#include "objects/types/ComponentLookup.h"
#include "scripting/Render.h"

namespace Game {

// Decides whether an object can be picked and which outline colour it has under the mouse. The
// type holds the switches read from keys and the index of the Render component, while each
// instance has its own targetable and highlight flags that scripts may switch. An instance listens
// to the object's life and chest, if it has them: a change of life recolours the outline and an
// opened chest stops being targetable. Setting a flag repaints nothing by itself;
// UpdateHighlightColour has to be called for that.
float HighlightAlpha(int32_t current, int32_t maximum)
{
    // In 64 bits: current x 100 must not wrap for large pools.
    const int64_t percent = current > maximum ? 100 : maximum == 0 ? 0 : int64_t{current} * 100 / maximum;
    // 50 of 100 gives 50 / 90 + 0.1, about 0.66; an empty pool still gives 0.1, so the outline
    // stays faintly visible.
    return static_cast<float>(percent) * (1.0f / 90.0f) + 0.1f;
}

std::unique_ptr<Component> TargetableType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<Targetable>(owner, *this);
}

bool TargetableType::SetBool(const std::string& key, bool value)
{
    bool* target = key == "attackable"     ? &attackable
                   : key == "targetable"   ? &targetable
                   : key == "no_highlight" ? &noHighlight
                                           : nullptr;
    if (target == nullptr) return false;
    *target = value;
    return true;
}

void TargetableType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back("Positioned");
    names.emplace_back("Render");
}

void TargetableType::Finalise()
{
    // The indices are looked up once per type, so instances need no search by name when they
    // recolour.
    positionedIndex = owner_->FindComponentByText("Positioned");
    renderIndex = owner_->FindComponentByText(RenderType::ComponentName);
}

Targetable::Targetable(ObjectInstance& owner, TargetableType& type)
    : WorldComponent(owner), targetable(type.targetable), highlight(!type.noHighlight), type_(&type)
{
    life_ = GetLifeComponent(owner);
    // The listener is a raw pointer to this object, which is why the destructor must take it off
    // again.
    if (life_ != nullptr) life_->AddListener(this);
    chest_ = FindComponentAs<Chest>(owner, ChestComponentType::ComponentName);
    if (chest_ != nullptr) chest_->AddListener(this);
}

Targetable::~Targetable()
{
    if (chest_ != nullptr) chest_->RemoveListener(this);
    if (life_ != nullptr) life_->RemoveListener(this);
}

void Targetable::OnPoolsChanged(Life&)
{
    UpdateHighlightColour();
}

void Targetable::OnOpened()
{
    targetable = false;
}

void Targetable::UpdateHighlightColour()
{
    if (!highlight || !hovered) return;
    Platform::D3DXVECTOR4 colour{0.8f, 0.8f, 0.8f, 1.0f};
    const auto* npc = FindComponentAs<NPC>(Owner(), NpcComponentType::ComponentName);
    // An NPC that can be talked to keeps the grey outline even when its type is attackable.
    if (!(npc != nullptr && npc->Talkable()) && type_->attackable) {
        // An attackable object without life gets a fully opaque outline.
        float alpha = 1.0f;
        if (life_ != nullptr) alpha = HighlightAlpha(life_->LifeOf().Current(), life_->LifeOf().Maximum());
        colour = sameFaction ? Platform::D3DXVECTOR4{0.0f, 0.5f, 0.0f, alpha}
                             : Platform::D3DXVECTOR4{0.6f, 0.0f, 0.0f, alpha};
    }
    // Checked before the cast below, which would turn a negative index into a huge one.
    if (type_->renderIndex < 0) return;
    if (auto* render = dynamic_cast<Render*>(&Owner().GetComponent(static_cast<uint32_t>(type_->renderIndex))))
        render->SetHighlightColour(colour);
}

Targetable* GetTargetableComponent(const ObjectInstance& object)
{
    return FindComponentAs<Targetable>(object, TargetableType::ComponentName);
}

void ApplyTargetableSwitch(Component& component, TargetableSwitch which, bool on)
{
    auto* targetable = dynamic_cast<Targetable*>(&component);
    if (targetable == nullptr) return;
    if (which == TargetableSwitch::Targetable)
        targetable->targetable = on;
    else
        targetable->highlight = on;
}

}  // namespace Game
