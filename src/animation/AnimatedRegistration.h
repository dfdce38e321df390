// The client animated object types ("aoc" files): their component registry, published
// as the animated object register's secondary file kind.
#pragma once

#include "objects/AnimatedObjectType.h"
#include "objects/types/ComponentRegistry.h"
#include "objects/registries/FileKindRegistration.h"

#include <memory>

namespace Animation {

// No client animated component is built yet: the registry is empty, so an "aoc" file
// may hold no component block.
class ClientAnimatedObjectTypeRegistry : public Game::ComponentRegistry {
};

class ClientAnimatedObjectTypeRegistration : public Game::FileKindRegistration<ClientAnimatedObjectTypeRegistry> {
public:
    ClientAnimatedObjectTypeRegistration() : ClientAnimatedObjectTypeRegistration(Game::GetAnimatedObjectRegister()) {}

private:
    explicit ClientAnimatedObjectTypeRegistration(Game::AnimatedObjectRegisterHandle handle)
        : FileKindRegistration(handle, *handle, Game::FileKindSlot::Secondary, L"aoc")
    {
    }
};

std::unique_ptr<ClientAnimatedObjectTypeRegistration> RegisterClientAnimatedObjectTypes();

}  // namespace Animation
