// Generated objects made as world objects.
#include "objects/WorldObjectFactory.h"

#include <cmath>

#include "objects/BaseEvents.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "objects/types/ComponentLookup.h"

namespace Game {

namespace {

std::wstring TypePathOf(const std::wstring& name)
{
    return name.find(L'/') == std::wstring::npos ? L"Metadata/MiscellaneousObjects/" + name : name;
}

GameObjectTypeHandle LoadType(const std::wstring& name)
{
    try {
        return GetGameObjectType(TypePathOf(name), Resource::GetDefaultResourceManager());
    } catch (const Resource::Exception&) {
        return {};
    }
}

}  // namespace

Terrain::ObjectSide WorldObjectFactory::SideOf(const std::wstring& typePath)
{
    const GameObjectTypeHandle type = LoadType(typePath);
    if (!type) return Terrain::ObjectSide::Both;
    const auto* events = FindComponentTypeAs<BaseEventsType>(type->Type(), BaseEventsType::ComponentName);
    if (events == nullptr) return Terrain::ObjectSide::Both;
    if (events->ClientOnly()) return Terrain::ObjectSide::ClientOnly;
    return events->ServerOnly() ? Terrain::ObjectSide::ServerOnly : Terrain::ObjectSide::Both;
}

Terrain::TileObject* WorldObjectFactory::CreateObject(const std::wstring& typePath, const Resource::ResourceHandle&,
                                                      const std::wstring&, const Terrain::MapObjectPose& pose,
                                                      bool placeExactly)
{
    const GameObjectTypeHandle type = LoadType(typePath);
    if (!type) return nullptr;
    GameObject& object = GameObject::CreateLocal(world_, type);
    auto* positioned = dynamic_cast<Positioned*>(&object.GetPositioned());
    if (positioned == nullptr) return nullptr;
    const Utility::PointF drawn{pose.x, pose.y};
    const Utility::Point at{static_cast<int32_t>(std::floor(pose.x * 23.0f / 250.0f)),
                            static_cast<int32_t>(std::floor(pose.y * 23.0f / 250.0f))};
    if (placeExactly)
        positioned->PlaceAt(at, drawn);
    else
        positioned->SetPosition(at, 0, drawn);
    positioned->SetRotation(pose.angle);
    positioned->SetScale(pose.scale);
    if (pose.hasHeight) positioned->SetHeight(static_cast<int32_t>(std::floor(pose.height + 0.5f)), pose.height);
    return positioned;
}

void WorldObjectFactory::ClearObjects()
{
    world_.GetObjectManager().Clear();
}

}  // namespace Game
