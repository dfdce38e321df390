// World object types, game objects and object path templates.
#include "objects/GameObject.h"

#include "network/Exceptions.h"
#include "network/SocketStream.h"
#include "objects/BaseEvents.h"
#include "objects/GameObjectRegister.h"
#include "objects/Positioned.h"
#include "objects/World.h"

#include <algorithm>
#include <memory>

namespace Game {

// Builds the types of world objects and carries the objects themselves from construction to
// destruction. A type receives its Positioned component, loads the rest and takes its flags from
// BaseEvents. CreateLocal and CreateFromStream both construct the object, settle its id, add it to
// the world's manager and only then tell the components that it is created. The destructor
// reverses this: it notifies listeners, leaves the manager and then the tile map. Links between
// objects are ids resolved through that manager, and the path helpers fill in templates from an
// object's type and the current area.
GameObjectType::GameObjectType(const std::wstring& path) : ObjectType(path)
{
    const GameObjectRegisterHandle reg = GetGameObjectRegister();
    Build(path, *reg);
}

GameObjectType::GameObjectType(const std::wstring& path, const TypeRegister& reg) : ObjectType(path)
{
    Build(path, reg);
}

void GameObjectType::Build(const std::wstring& path, const TypeRegister& reg)
{
    auto positioned = std::make_unique<PositionedType>(*this);
    // The plain pointer is taken before the move below empties the unique_ptr; the component list
    // owns the component from then on.
    positioned_ = positioned.get();
    AddComponent(std::move(positioned), PositionedType::ComponentName);
    Load(path, reg);
    const int32_t index = FindComponent(BaseEventsType::ComponentName);
    // Without BaseEvents the defaults stand: serialised, and made on both sides.
    if (index < 0) return;
    if (const auto* events = dynamic_cast<const BaseEventsType*>(&GetComponentType(static_cast<uint32_t>(index)))) {
        serialised_ = !events->NoSerialise();
        // ClientOnly is tested first, so it wins if both flags are set.
        side_ = events->ClientOnly() ? ObjectSide::ClientOnly
                : events->ServerOnly() ? ObjectSide::ServerOnly
                                       : ObjectSide::Both;
    }
}

GameObjectTypeResource::GameObjectTypeResource(const std::wstring& path, Resource::ResourceManager* manager)
    : ObjectTypeResource(path, manager), type_(std::make_unique<GameObjectType>(path))
{
}

GameObjectTypeResource::GameObjectTypeResource(const std::wstring& path, Resource::ResourceManager* manager,
                                               const TypeRegister& reg)
    : ObjectTypeResource(path, manager), type_(std::make_unique<GameObjectType>(path, reg))
{
}

GameObjectTypeHandle GetGameObjectType(const std::wstring& path, Resource::ResourceManager& manager)
{
    return Resource::GetOrLoad<GameObjectTypeResource>(
        manager, path, [&] { return std::make_unique<GameObjectTypeResource>(path, &manager); });
}

GameObjectTypeHandle GetGameObjectType(const std::wstring& path, Resource::ResourceManager& manager,
                                       const TypeRegister& reg)
{
    // The register is used only when the type has to be loaded. It is not part of the lookup, so a
    // type already held under this path comes back as it was built, whatever register is passed.
    return Resource::GetOrLoad<GameObjectTypeResource>(
        manager, path, [&] { return std::make_unique<GameObjectTypeResource>(path, &manager, reg); });
}

GameObjectTypeHandle GetEffectObjectType(Resource::ResourceManager& manager)
{
    return GetGameObjectType(L"Metadata/Effects/Effect", manager);
}

namespace {

Resource::Handle<ObjectTypeResource> AsObjectType(const GameObjectTypeHandle& type)
{
    return Resource::Handle<ObjectTypeResource>(type.Get());
}

}  // namespace

GameObject::GameObject(World& world, GameObjectTypeHandle type)
    : ObjectInstance(AsObjectType(type), DeferComponents{}), world_(&world)
{
    // Made here rather than by the base: a component's constructor then finds a
    // GameObject as its owner (the actor keeps it, the client actor's factory needs it).
    CreateComponents();
    // The manager and the message readers reach components through these classes;
    // a type whose registry made anything else cannot be a world object.
    const uint32_t networked = Type().NetworkedComponentCount();
    // Networked components occupy the lowest indexes. This check is what lets
    // GetNetworkedComponent and GetWorldComponent use a static_cast later. A throw from here skips
    // ~GameObject, so no destroyedEvent fires for the half-made object.
    for (uint32_t index = 0; index < ComponentCount(); ++index) {
        Component& component = ObjectInstance::GetComponent(index);
        const bool fits = index < networked ? dynamic_cast<NetworkedComponent*>(&component) != nullptr
                                            : dynamic_cast<WorldComponent*>(&component) != nullptr;
        if (!fits)
            throw std::logic_error("Component " + std::string(Type().ComponentName(index)) +
                                   " is not a world object component");
    }
    positioned_ = ObjectInstance::GetComponent(PositionedType::ComponentName);
    if (positioned_ == nullptr) throw std::logic_error("A world object type has no Positioned component");
}

GameObject& GameObject::CreateLocal(World& world, GameObjectTypeHandle type)
{
    // Read first, because the handle is moved into the constructor on the next line.
    const bool serialised = type->GameType().Serialised();
    std::unique_ptr<GameObject> object(new GameObject(world, std::move(type)));
    WorldObjectManager& manager = world.GetObjectManager();
    object->id_ = manager.AllocateId(serialised);
    manager.Add(*object);
    // Set only after Add has succeeded. If allocating the id or adding throws, the unique_ptr
    // deletes the object and its destructor leaves the manager alone.
    object->registered_ = true;
    // The manager owns the object from here on, so ownership is released before OnCreated runs; a
    // component that throws there does not get the object deleted behind the manager's back.
    GameObject& result = *object.release();
    result.Created();
    return result;
}

GameObject& GameObject::CreateFromStream(World& world, GameObjectTypeHandle type, Network::SocketStream& stream)
{
    std::unique_ptr<GameObject> object(new GameObject(world, std::move(type)));
    object->ReadInitialState(stream);
    // ReadInitialState just returns when the stream runs short, so the failure is raised here,
    // before the manager knows of the object.
    if (stream.Underflow()) throw UnfinishedSerialisationException();
    WorldObjectManager& manager = world.GetObjectManager();
    // Adding would keep the object already filed and leave this one owned by nobody.
    if (manager.Find(object->id_) != nullptr)
        throw Network::DeserialisationFailure("The server announced object id " + std::to_string(object->id_) +
                                              " which is already in use");
    manager.Add(*object);
    object->registered_ = true;
    GameObject& result = *object.release();
    result.Created();
    return result;
}

void GameObject::Created()
{
    // By now every component exists and the manager can find the object by id, so OnCreated may
    // rely on both.
    for (uint32_t index = 0; index < ComponentCount(); ++index) ObjectInstance::GetComponent(index).OnCreated();
}

void GameObject::ReadInitialState(Network::SocketStream& stream)
{
    id_ = stream.U32();
    const uint8_t count = stream.U8();
    if (stream.Underflow()) return;
    const WorldObjectManager& manager = world_->GetObjectManager();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t nameKey = stream.U32();
        const uint32_t objectId = stream.U32();
        if (stream.Underflow()) return;
        // A link is kept only if its target is already in the world. Both numbers are read either
        // way, which keeps the stream in step: two links with one unknown target leave one
        // association.
        if (manager.Find(objectId) != nullptr) associations_.push_back({nameKey, objectId});
    }
    const uint32_t networked = std::min(Type().NetworkedComponentCount(), ComponentCount());
    for (uint32_t index = 0; index < networked; ++index) {
        // No name or length is read between the states, so the components must be read in index
        // order and each must consume exactly its own part.
        GetNetworkedComponent(index).ReadFull(stream);
        if (stream.Underflow()) return;
    }
}

GameObject::~GameObject()
{
    // Set before the listeners run, so that a RequestRemoval from one of them returns at once
    // instead of destroying the object a second time.
    pendingRemoval_ = true;
    destroyedEvent.Invoke(this);
    if (registered_) world_->GetObjectManager().Forget(*this);
    // Out of the tile map while the object is still whole: the map's listeners may ask
    // who it is.
    if (auto* positioned = dynamic_cast<Positioned*>(positioned_)) positioned->Unfile();
}

void GameObject::RequestRemoval()
{
    if (pendingRemoval_) return;
    pendingRemoval_ = true;
    WorldObjectManager& manager = world_->GetObjectManager();
    // Destroy ends this object, so no member may be touched after it. While a walk is running, the
    // depth is above 0 and only the flag is left for the manager to act on.
    if (registered_ && manager.Depth() == 0) manager.Destroy(this);
}

GameObjectType& GameObject::GetType() const
{
    return static_cast<GameObjectType&>(Type());
}

WorldComponent& GameObject::GetWorldComponent(uint32_t index) const
{
    return static_cast<WorldComponent&>(ObjectInstance::GetComponent(index));
}

NetworkedComponent& GameObject::GetNetworkedComponent(uint32_t index) const
{
    // Valid only for an index below NetworkedComponentCount, the range that the constructor
    // checked; nothing is tested here.
    return static_cast<NetworkedComponent&>(ObjectInstance::GetComponent(index));
}

GameObject* GameObject::FindAssociated(uint32_t nameKey) const
{
    for (const auto& association : associations_)
        if (association.nameKey == nameKey) return world_->GetObjectManager().Find(association.objectId);
    return nullptr;
}

void GameObject::SetAssociation(uint32_t nameKey, const GameObject& object)
{
    for (auto& association : associations_)
        if (association.nameKey == nameKey) {
            association.objectId = object.Id();
            return;
        }
    associations_.push_back({nameKey, object.Id()});
}

GameObject* FindWorldObject(uint32_t id, const GameObject& object)
{
    return object.GetWorld().GetObjectManager().Find(id);
}

namespace {

void ReplaceFirst(std::wstring& text, std::wstring_view variable, const std::wstring& value)
{
    const size_t at = text.find(variable);
    if (at != std::wstring::npos) text.replace(at, variable.size(), value);
}

}  // namespace

std::wstring ExpandObjectPath(const std::wstring& pathTemplate, const GameObject& object)
{
    std::wstring path = pathTemplate;
    // Done first, so variables contained in the type's own path are expanded by the next step too.
    ReplaceFirst(path, L"%this%", object.TypeHandle()->Name());
    ExpandAreaPathVariables(object.GetWorld(), path);
    return path;
}

void ExpandAreaPathVariables(const World& world, std::wstring& path)
{
    const CurrentArea* area = world.GetCurrentArea();
    if (area == nullptr) return;
    // One digit is written, so index 2 becomes "2"; this holds for 0 to 9. The closing percent
    // sign keeps this from matching "%difficultyname%".
    ReplaceFirst(path, L"%difficulty%", std::wstring(1, static_cast<wchar_t>(L'0' + area->difficultyIndex)));
    ReplaceFirst(path, L"%difficultyname%", area->difficultyId);
    // Areas whose id starts with "5_" or "Map" share the folder word "chaos"; an id such as "1_2"
    // is inserted unchanged. "%areaname%" still gets the area's own name.
    const bool chaos = area->id.starts_with(L"5_") || area->id.starts_with(L"Map");
    ReplaceFirst(path, L"%area%", chaos ? std::wstring(L"chaos") : area->id);
    ReplaceFirst(path, L"%areaname%", area->name);
}

}  // namespace Game
