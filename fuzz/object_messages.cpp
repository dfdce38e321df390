// Feeds arbitrary bytes to the object message handler as a run of messages (an id
// byte, then the message), against a world with a tile map and three object types:
// Positioned only, a door with scripts and states, and an object with life. The only
// outcomes are the handler's own: messages taken or refused, short streams, unknown
// types and malformed updates raised as errors.
#include "OwnFolder.h"
#include "TextFiles.h"
#include "network/SocketStream.h"
#include "objects/GameObjectRegister.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/World.h"
#include "objects/messages/ObjectMessageHandler.h"
#include "objects/vork/ScriptFunctionTables.h"
#include "platform/Text.h"
#include "terrain/TileMap.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <stdexcept>

namespace {

struct Setup {
    Setup()
    {
        const auto& folder = Fuzzing::OwnFolder();
        WriteText(folder / "Metadata" / "Door.ot",
                  L"version 2 extends \"nothing\" BaseEvents { on_construction_complete = \"Delete();\" } "
                  L"Transitionable { num_states = 4 on_transition = \"Delete();\" create_state_4 = \"Transition();\" }");
        WriteText(folder / "Metadata" / "Alive.ot", L"version 2 extends \"nothing\" Stats { } Life { }");
        std::filesystem::current_path(folder);
        Game::MergeScriptFunctions(Game::SharedScriptFunctions());
        reg.SetPrimary(L"ot", &ot);
        world.SetTileMap(&map);
    }
    Resource::ResourceManager resources;
    Game::ObjectTypeRegistry ot;
    std::wistringstream file{L"Metadata/Plain Metadata/Door Metadata/Alive"};
    Game::GameObjectRegister reg{L"Metadata/GameObjectRegister", &resources, {}, file};
    Terrain::TileMap map{8, 8};
    Game::World world;
    Game::ObjectMessageHandler handler{world, reg};
};

// Made once, before the first input: its time is no input's (nor under -timeout).
Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TheSetup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = TheSetup();
    const auto in = Network::SocketStream::InMemory(std::span(data, size));
    Network::SocketStream& stream = *in;
    try {
        for (;;) {
            const uint8_t id = stream.U8();
            if (stream.Underflow() || !setup.handler.HandleMessage(id, stream) || stream.Underflow()) break;
        }
    } catch (const std::runtime_error&) {
        // "Unknown object type serialized by server", malformed updates.
    }
    setup.world.GetObjectManager().Clear();
    return 0;
}
