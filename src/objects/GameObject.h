// World objects: the object type of world objects (Positioned first, flags from
// BaseEvents), game objects made locally or from the server's create message, their
// destruction, and object path templates.
#pragma once

#include "Resource/ResourceManager.h"
#include "app/CallbackList.h"
#include "objects/types/ObjectInstance.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Network {
class SocketStream;
}

namespace Game {

class NetworkedComponent;
class Player;
class PositionedType;
class TypeRegister;
class World;
class WorldComponent;

// Raised when a create message ran short: nothing of the object survives.
class UnfinishedSerialisationException : public std::exception {
public:
    const char* what() const noexcept override { return "Unfinished serialisation"; }
};

// Which side makes objects of a type.
enum class ObjectSide : uint32_t { Both = 0, ClientOnly = 1, ServerOnly = 2 };

class GameObjectType : public ObjectType {
public:
    // Loads through the game object register of the default resource manager.
    explicit GameObjectType(const std::wstring& path);
    // Loads through the given register.
    GameObjectType(const std::wstring& path, const TypeRegister& reg);

    PositionedType& Positioned() const { return *positioned_; }
    bool Serialised() const { return serialised_; }
    ObjectSide Side() const { return side_; }

private:
    void Build(const std::wstring& path, const TypeRegister& reg);

    PositionedType* positioned_ = nullptr;
    bool serialised_ = true;
    ObjectSide side_ = ObjectSide::Both;
};

// The resource that holds one world object type, named by its metadata path.
class GameObjectTypeResource : public ObjectTypeResource {
public:
    GameObjectTypeResource(const std::wstring& path, Resource::ResourceManager* manager);
    GameObjectTypeResource(const std::wstring& path, Resource::ResourceManager* manager, const TypeRegister& reg);
    ObjectType& Type() const override { return *type_; }
    GameObjectType& GameType() const { return *type_; }

private:
    std::unique_ptr<GameObjectType> type_;
};

using GameObjectTypeHandle = Resource::Handle<GameObjectTypeResource>;

// Found by name or loaded through the game object register and added; a failure is
// reported through the error callback and raised again.
GameObjectTypeHandle GetGameObjectType(const std::wstring& path, Resource::ResourceManager& manager);
// The same, loading through the given register.
GameObjectTypeHandle GetGameObjectType(const std::wstring& path, Resource::ResourceManager& manager,
                                       const TypeRegister& reg);
// The type of client-side effect objects.
GameObjectTypeHandle GetEffectObjectType(Resource::ResourceManager& manager);

class GameObject : public ObjectInstance {
public:
    // A named link to another object of the same world. The object is kept by id and
    // looked up on use, so a link never outlives its object.
    struct Association {
        uint32_t nameKey;
        uint32_t objectId;
    };

    // A client-made object with an id from the world's manager; returned asleep and
    // registered. The manager owns it.
    static GameObject& CreateLocal(World& world, GameObjectTypeHandle type);
    // An object announced by the server, read from its create message. Raises
    // UnfinishedSerialisationException when the stream ran short and
    // Network::DeserialisationFailure for an id that the world already has; nothing is
    // registered then. The manager owns the object.
    static GameObject& CreateFromStream(World& world, GameObjectTypeHandle type, Network::SocketStream& stream);

    // Fires destroyedEvent, takes the object out of its manager (putting it to sleep
    // first if it is still awake), then releases everything.
    ~GameObject() override;

    // Flags the object; outside a walk of the manager it is destroyed at once,
    // otherwise when the walk's deferred work is done or the manager is cleared.
    void RequestRemoval();

    World& GetWorld() const { return *world_; }
    uint32_t Id() const { return id_; }
    bool PendingRemoval() const { return pendingRemoval_; }
    uint8_t Team() const { return team_; }
    void SetTeam(uint8_t team) { team_ = team; }
    Component& GetPositioned() const { return *positioned_; }
    GameObjectType& GetType() const;
    WorldComponent& GetWorldComponent(uint32_t index) const;
    NetworkedComponent& GetNetworkedComponent(uint32_t index) const;

    const std::vector<Association>& Associations() const { return associations_; }
    // The first associated object with that name key that still exists, or null.
    GameObject* FindAssociated(uint32_t nameKey) const;
    // Points the first association of that name at the object, or appends one.
    void SetAssociation(uint32_t nameKey, const GameObject& object);

    // Whether the object is sent to a player; the server's business, which the client
    // only installs. Null: always.
    using SerialisationTest = bool (*)(const GameObject& object, const Player& player);
    SerialisationTest GetSerialisationTest() const { return serialisationTest_; }
    void SetSerialisationTest(SerialisationTest test) { serialisationTest_ = test; }

    Utility::CallbackList<GameObject*> destroyedEvent;
    Utility::CallbackList<GameObject*> asleepEvent;

private:
    GameObject(World& world, GameObjectTypeHandle type);
    // id, associations, then the full state of each networked component; stops at the
    // first underflow.
    void ReadInitialState(Network::SocketStream& stream);
    void Created();

    World* world_;
    uint32_t id_ = 0;
    bool pendingRemoval_ = false;
    bool registered_ = false;
    uint8_t team_ = 0;
    Component* positioned_ = nullptr;
    std::vector<Association> associations_;
    SerialisationTest serialisationTest_ = nullptr;
};

// The object with that id in the same world as `object`, awake first; null if none.
GameObject* FindWorldObject(uint32_t id, const GameObject& object);

// Replaces the first "%this%" by the object's type path, then the area variables.
std::wstring ExpandObjectPath(const std::wstring& pathTemplate, const GameObject& object);
// "%difficulty%", "%difficultyname%", "%area%", "%areaname%", each at its first
// occurrence; nothing when the world has no area.
void ExpandAreaPathVariables(const World& world, std::wstring& path);

}  // namespace Game
