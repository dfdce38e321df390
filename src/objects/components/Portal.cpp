// The client Portal component.
#include "objects/components/Portal.h"

#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"

namespace Game {

// Settles where a portal leads when its object is created, after turning the object to the camera
// if its type asks for that. The type's two switches steer OnCreated, which takes the destination
// from the current area's row or from the world's record for this object.
std::unique_ptr<Component> PortalType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<Portal>(owner, *this);
}

bool PortalType::SetBool(const std::string& key, bool value)
{
    if (key == "portal_to_town")
        portalToTown = value;
    else if (key == "face_camera")
        faceCamera = value;
    else
        return false;
    return true;
}

void Portal::SetDestination(uint32_t areaIndex, const std::wstring&)
{
    destination_ = Data::GetWorldAreasTable(Resource::GetDefaultResourceManager())->RowAt(areaIndex);
}

void Portal::OnCreated()
{
    auto& object = static_cast<GameObject&>(Owner());
    if (type_->faceCamera)
        if (auto* positioned = dynamic_cast<Positioned*>(&object.GetPositioned()))
            positioned->SetRotation(PortalType::FaceCameraRotation);
    const World& world = object.GetWorld();
    if (type_->portalToTown) {
        const auto area = world.AreaRow();
        // Without an area row or a linked area the destination stays as it was; the world's portal
        // record is not consulted for town portals.
        if (area && area->WorldArea != nullptr) destination_ = Data::RowRef<Data::WorldAreas_Row>(area.Table(), area->WorldArea);
        return;
    }
    if (const PortalRecord* record = world.FindPortal(object.Id())) SetDestination(record->value, record->name);
}

}  // namespace Game
