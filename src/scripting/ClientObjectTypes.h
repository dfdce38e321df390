// The client object types ("otc" files): their component registry, published as the
// game object register's secondary file kind, and the client script functions.
#pragma once

#include "objects/types/ComponentRegistry.h"
#include "objects/GameObjectRegister.h"
#include "objects/registries/FileKindRegistration.h"

#include <memory>

namespace Game {

// The eight "otc" names: "Targetable", "Render", "ClientNPC", "ClientWorldItem",
// "ProximityTrigger", "BaseEvents", "ObjectSpawner" and "SoundEmitter". The client
// "Portal" and "Actor" factories it owns go into the "ot" registry instead, under the
// very name strings of the factories they replace; destroying the registry erases
// those two names there as well.
class ClientObjectTypeRegistry : public ComponentRegistry {
public:
    // Without the "ot" registry only the eight names are registered.
    // The registry also installs the object scripts' Targetable switches and the client
    // actor's equipment visual getter, and takes them away when it goes.
    explicit ClientObjectTypeRegistry(ComponentRegistry* ot = nullptr);
    ~ClientObjectTypeRegistry() override;
    ClientObjectTypeRegistry(const ClientObjectTypeRegistry&) = delete;
    ClientObjectTypeRegistry& operator=(const ClientObjectTypeRegistry&) = delete;
};

// Makes the "otc" registry the register's secondary file kind and merges the client
// script functions; the destruction takes the registry out again.
class ClientObjectTypeRegistration : public FileKindRegistration<ClientObjectTypeRegistry> {
public:
    // The game object register of the default resource manager.
    ClientObjectTypeRegistration() : ClientObjectTypeRegistration(GetGameObjectRegister()) {}
    explicit ClientObjectTypeRegistration(TypeRegister& reg);

private:
    explicit ClientObjectTypeRegistration(GameObjectRegisterHandle handle);
};

std::unique_ptr<ClientObjectTypeRegistration> RegisterClientObjectTypes();

}  // namespace Game
