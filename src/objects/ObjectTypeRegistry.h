// The shared "ot" component registry of world object types and its registration as
// the game object register's primary file kind.
#pragma once

#include "objects/types/ComponentRegistry.h"
#include "objects/GameObjectRegister.h"
#include "objects/registries/FileKindRegistration.h"

namespace Game {

// The factories of the "ot" files, in their fixed construction order. Components not
// built yet hold their slot with a component type without settings.
class ObjectTypeRegistry : public ComponentRegistry {
public:
    ObjectTypeRegistry();
};

// Builds the "ot" registry, makes it the primary file kind of a register and merges
// the shared script functions; the destruction takes the registry out again. The game
// object register's registration also resolves the object types that room doodads name
// while their rooms are read (a type that does not load fails its room).
class ObjectTypeRegistration : public FileKindRegistration<ObjectTypeRegistry> {
public:
    // The game object register of the default resource manager.
    ObjectTypeRegistration() : ObjectTypeRegistration(GetGameObjectRegister()) {}
    explicit ObjectTypeRegistration(TypeRegister& reg);
    ~ObjectTypeRegistration();

private:
    explicit ObjectTypeRegistration(GameObjectRegisterHandle handle);

    bool resolvesDoodads_ = false;
};

// Start-up and shut-down of the "ot" registration.
std::unique_ptr<ObjectTypeRegistration> RegisterObjectTypes();

}  // namespace Game
