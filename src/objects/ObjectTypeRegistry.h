// The shared "ot" component registry of world object types and its registration as
// the game object register's primary file kind.
#pragma once

#include "objects/ComponentRegistry.h"
#include "objects/GameObjectRegister.h"

namespace Game {

// The factories of the "ot" files. The components built so far are registered; the
// others join with their components.
class ObjectTypeRegistry : public ComponentRegistry {
public:
    ObjectTypeRegistry();
};

// Builds the "ot" registry and makes it the primary file kind of a register; the
// destruction undoes it.
class ObjectTypeRegistration {
public:
    // The game object register of the default resource manager.
    ObjectTypeRegistration();
    explicit ObjectTypeRegistration(TypeRegister& reg);
    ~ObjectTypeRegistration();
    ObjectTypeRegistration(const ObjectTypeRegistration&) = delete;
    ObjectTypeRegistration& operator=(const ObjectTypeRegistration&) = delete;

    ObjectTypeRegistry& Registry() { return registry_; }

private:
    GameObjectRegisterHandle handle_;
    TypeRegister* register_;
    ObjectTypeRegistry registry_;
};

// Start-up and shut-down of the "ot" registration.
std::unique_ptr<ObjectTypeRegistration> RegisterObjectTypes();

}  // namespace Game
