// The client object types ("otc" files): their component registry, published as the
// game object register's secondary file kind, and the client script functions.
#pragma once

#include "objects/types/ComponentRegistry.h"
#include "objects/GameObjectRegister.h"
#include "objects/registries/FileKindRegistration.h"

#include <memory>

namespace Game {

// "ProximityTrigger", "BaseEvents", "ObjectSpawner" and the client "Actor".
class ClientObjectTypeRegistry : public ComponentRegistry {
public:
    ClientObjectTypeRegistry();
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
