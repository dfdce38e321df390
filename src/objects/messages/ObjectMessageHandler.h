// The instance server's object messages: 240 announces an object with its full state,
// 241 brings a change of one networked component, 242 removes an object. Each message
// is its id and then big-endian fields, without a length.
#pragma once

#include "objects/GameObjectRegister.h"

#include <cstdint>

namespace Network {
class SocketStream;
}

namespace Game {

class World;

enum ObjectMessage : uint8_t { CreateObjectMessage = 240, UpdateComponentMessage = 241, RemoveObjectMessage = 242 };

class ObjectMessageHandler {
public:
    // Holds the world (which must outlive it) and a counted handle to the register.
    ObjectMessageHandler(World& world, GameObjectRegisterHandle reg);
    // A register that the caller keeps alive.
    ObjectMessageHandler(World& world, GameObjectRegister& reg);

    // True when the message was taken. Another id: false, nothing read. A stream that
    // runs short stops the message where it is (true; the stream's underflow flag
    // tells the session). An update of an unknown object is logged and not taken.
    // Raises std::runtime_error "Unknown object type serialized by server" for a type
    // key the register lacks, and Network::DeserialisationFailure for an update of a
    // component that does not travel.
    bool HandleMessage(uint8_t id, Network::SocketStream& stream);

private:
    void Create(Network::SocketStream& stream);
    bool Update(Network::SocketStream& stream);
    void Remove(Network::SocketStream& stream);

    World* world_;
    GameObjectRegisterHandle handle_;
    GameObjectRegister* register_;
};

}  // namespace Game
