// The client portal.
#include "scripting/ClientPortal.h"

#include "objects/Animated.h"
#include "scripting/Render.h"
#include "scripting/Targetable.h"

namespace Game {

// A change of destination goes to the base Portal first and then to what the player sees: the
// animation, the targetable flag and the label. That order matters because OnCreated and
// SetDestination read Destination() after the base call. An object lacking a controller,
// Targetable or Render just skips that part.
std::unique_ptr<Component> ClientPortalType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<ClientPortal>(owner, *this);
}

std::wstring PortalLabel(const std::wstring& ownerName, std::wstring_view areaName)
{
    std::wstring label;
    // The empty test also guards back(), which needs at least one character.
    if (!ownerName.empty()) label = ownerName + (ownerName.back() == L's' ? L"'" : L"'s") + L" Portal - ";
    label += areaName;
    return label;
}

void ClientPortal::Play(const char* animation, bool showEnd)
{
    AnimationController* controller = GetShownAnimationController(Owner());
    if (controller == nullptr) return;
    if (showEnd) {
        controller->Stop();
        controller->SetTime(0.0f);
    }
    controller->PlayByName(animation, 1.0f);
    // Jumps to the closing pose without showing the movement. The length is read after PlayByName
    // so that it measures the new animation.
    if (showEnd) controller->SetTime(controller->GetLength());
}

void ClientPortal::SetTargetable(bool targetable)
{
    if (Targetable* target = GetTargetableComponent(Owner())) target->targetable = targetable;
}

void ClientPortal::OnCreated()
{
    Portal::OnCreated();
    if (!Destination()) {
        SetTargetable(false);
        Play("townportalclose", true);
    }
    if (Type().portalToTown && Destination())
        if (Render* render = GetRenderComponent(Owner())) render->SetDisplayText(std::wstring(Destination()->Name));
}

void ClientPortal::SetDestination(uint32_t areaIndex, const std::wstring& ownerName)
{
    Portal::SetDestination(areaIndex, ownerName);
    Play("townportalopen", false);
    SetTargetable(true);
    if (Render* render = GetRenderComponent(Owner()))
        render->SetDisplayText(PortalLabel(ownerName, Destination() ? Destination()->Name : std::wstring_view()));
}

void ClientPortal::ClearDestination()
{
    Portal::ClearDestination();
    Play("townportalclose", false);
    SetTargetable(false);
}

}  // namespace Game
