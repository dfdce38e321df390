// Generated objects made as world objects.
#include "objects/WorldObjectFactory.h"

#include <cmath>

#include "app/Log.h"
#include "objects/Animated.h"
#include "objects/AnimatedObjectType.h"
#include "objects/BaseEvents.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "objects/types/ComponentLookup.h"

namespace Game {

namespace {

constexpr uint32_t DoodadFileLogSite = 0x3128;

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

// The animated object type a doodad's file names: a bare fixed mesh is shown through the
// file-less type of the same name ending in ".ao"; any other name is an animated type.
AnimatedObjectTypeHandle DoodadAnimatedType(const std::wstring& file)
{
    if (!file.ends_with(L".fmt")) return GetAnimatedObjectTypeResource(file, Resource::GetDefaultResourceManager());
    return GetFixedMeshObjectType(file, file.substr(0, file.size() - 3) + L"ao");
}

// Gives a generated object the animated object it is drawn as: the doodad's file (not for
// NPCs, whose looks come with their own type), or the tile entry's type already made. Only
// doodads keep their path out of what the object sends.
void ShowAnimatedObject(GameObject& object, const std::wstring& typePath, const Resource::ResourceHandle& entryType,
                        const std::wstring& file)
{
    Animated* animated = GetAnimatedComponent(object);
    if (animated == nullptr) return;
    // A program that registered no animated object types (a network or terrain tool)
    // draws nothing: its objects stand without looks.
    if (GetAnimatedObjectRegister()->PrimaryRegistry() == nullptr) return;
    const bool sendPath = typePath.find(L"/Doodad") == std::wstring::npos;
    if (file.empty()) {
        if (auto* type = dynamic_cast<AnimatedObjectTypeResource*>(entryType.Get()))
            animated->SetAnimatedObject(AnimatedObjectTypeHandle(type), sendPath);
        return;
    }
    if (object.Type().FindComponentByText("NPC") >= 0) return;
    try {
        animated->SetAnimatedObject(DoodadAnimatedType(file), sendPath);
    } catch (const Resource::Exception& error) {
        // The object stands where generation put it, drawn as nothing.
        Utility::LogMessage(L"Doodad " + file + L": " + error.Details(), DoodadFileLogSite, Utility::LogLevel::Warn);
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

Terrain::TileObject* WorldObjectFactory::CreateObject(const std::wstring& typePath, const Resource::ResourceHandle& type,
                                                      const std::wstring& animated, const Terrain::MapObjectPose& pose,
                                                      bool placeExactly)
{
    const GameObjectTypeHandle objectType = LoadType(typePath);
    if (!objectType) return nullptr;
    GameObject& object = GameObject::CreateLocal(world_, objectType);
    auto* positioned = dynamic_cast<Positioned*>(&object.GetPositioned());
    if (positioned == nullptr) return nullptr;
    const Utility::PointF drawn{pose.x, pose.y};
    const Utility::Point at{static_cast<int32_t>(std::floor(pose.x * 23.0f / 250.0f)),
                            static_cast<int32_t>(std::floor(pose.y * 23.0f / 250.0f))};
    // The pose before the place: a static object stamps its hull where it is filed, turned,
    // scaled and mirrored as it then stands.
    positioned->SetRotation(pose.angle);
    const uint32_t flags = positioned->Flags() & ~static_cast<uint32_t>(Positioned::Flipped);
    positioned->SetFlags(pose.mirror ? flags | Positioned::Flipped : flags);
    if (pose.hasHeight) positioned->SetHeight(static_cast<int32_t>(std::floor(pose.height + 0.5f)), pose.height);
    positioned->SetScale(pose.scale);
    if (placeExactly)
        positioned->PlaceAt(at, drawn);
    else
        positioned->SetPosition(at, 0, drawn);
    ShowAnimatedObject(object, typePath, type, animated);
    return positioned;
}

void WorldObjectFactory::ClearObjects()
{
    world_.GetObjectManager().Clear();
}

}  // namespace Game
