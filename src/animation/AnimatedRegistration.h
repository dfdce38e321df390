// The client animated object types ("aoc" files): their component registry, published
// as the animated object register's secondary file kind.
#pragma once

#include "objects/AnimatedObjectType.h"
#include "objects/types/ComponentRegistry.h"
#include "objects/registries/FileKindRegistration.h"

#include <memory>

namespace Animation {

// The twelve client components. The three path tables ("ast_table", "sm_table",
// "fmt_table") exist from here on: their factories hold them for the registry's life.
class ClientAnimatedObjectTypeRegistry : public Game::ComponentRegistry {
public:
    ClientAnimatedObjectTypeRegistry();
};

class ClientAnimatedObjectTypeRegistration : public Game::FileKindRegistration<ClientAnimatedObjectTypeRegistry> {
public:
    ClientAnimatedObjectTypeRegistration() : ClientAnimatedObjectTypeRegistration(Game::GetAnimatedObjectRegister()) {}
    // Also takes the script functions' operations on these components away again.
    ~ClientAnimatedObjectTypeRegistration();

private:
    explicit ClientAnimatedObjectTypeRegistration(Game::AnimatedObjectRegisterHandle handle)
        : FileKindRegistration(handle, *handle, Game::FileKindSlot::Secondary, L"aoc")
    {
        InstallScriptVisuals();
    }
    // Gives the script functions the operations on these components that they use.
    static void InstallScriptVisuals();
};

std::unique_ptr<ClientAnimatedObjectTypeRegistration> RegisterClientAnimatedObjectTypes();

}  // namespace Animation
