// The object message handler.
#include "objects/messages/ObjectMessageHandler.h"

#include "app/Log.h"
#include "network/Exceptions.h"
#include "network/SocketStream.h"
#include "objects/GameObject.h"
#include "objects/World.h"

#include <stdexcept>
#include <string>

namespace Game {

// Turns the three object messages into calls on the world's object manager: create and wake,
// update one component, or put to sleep and remove. HandleMessage picks the reader by id, and the
// reader takes its fields straight from the stream. As messages carry no length, a reader that
// stops early leaves the rest unread. The constructor fills register_ from handle_, not from the
// moved-from parameter, which relies on handle_ being declared before register_.
ObjectMessageHandler::ObjectMessageHandler(World& world, GameObjectRegisterHandle reg)
    : world_(&world), handle_(std::move(reg)), register_(handle_.Get())
{
}

ObjectMessageHandler::ObjectMessageHandler(World& world, GameObjectRegister& reg) : world_(&world), register_(&reg) {}

bool ObjectMessageHandler::HandleMessage(uint8_t id, Network::SocketStream& stream)
{
    switch (id) {
    case CreateObjectMessage:
        Create(stream);
        return true;
    case UpdateComponentMessage:
        return Update(stream);
    case RemoveObjectMessage:
        Remove(stream);
        return true;
    default:
        return false;
    }
}

void ObjectMessageHandler::Create(Network::SocketStream& stream)
{
    const uint32_t key = stream.U32();
    if (stream.Underflow()) return;
    // The type decides how the rest is read, so an unknown key cannot be skipped and raises
    // instead.
    GameObjectTypeHandle type = register_->FindByHash(key);
    if (!type) throw std::runtime_error("Unknown object type serialized by server");
    GameObject* object = nullptr;
    try {
        object = &GameObject::CreateFromStream(*world_, std::move(type), stream);
    } catch (const UnfinishedSerialisationException&) {
        // A state cut short ends like the other short reads: nothing is woken and HandleMessage
        // still returns true.
        return;
    }
    // Objects from the server are awake from the moment they are announced.
    world_->GetObjectManager().Wake(object->Id());
}

bool ObjectMessageHandler::Update(Network::SocketStream& stream)
{
    const uint32_t objectId = stream.U32();
    const uint8_t index = stream.U8();
    if (stream.Underflow()) return true;
    GameObject* object = world_->GetObjectManager().Find(objectId);
    if (object == nullptr) {
        Utility::LogMessage(L"Received update for an object that we don't know about", 0x3202, Utility::LogLevel::Info);
        // The id and index are consumed by now, but the component's data is not: without the
        // object its layout is unknown, so the caller gets false.
        return false;
    }
    // Components past the networked ones never travel: the message cannot be read on.
    if (index >= object->Type().NetworkedComponentCount())
        throw Network::DeserialisationFailure("Update of component " + std::to_string(index) + " of object " +
                                              std::to_string(objectId) + ", which has " +
                                              std::to_string(object->Type().NetworkedComponentCount()) +
                                              " networked components");
    object->GetNetworkedComponent(index).ReadDelta(stream);
    return true;
}

void ObjectMessageHandler::Remove(Network::SocketStream& stream)
{
    const uint32_t objectId = stream.U32();
    if (stream.Underflow()) return;
    WorldObjectManager& manager = world_->GetObjectManager();
    GameObject* object = manager.Find(objectId);
    // Unlike an update, a removal of an unknown object does no harm to the reading: its four bytes
    // are the whole message, so it counts as taken.
    if (object == nullptr) return;
    if (manager.IsAwake(objectId)) manager.Sleep(objectId);
    // The sleep's handlers may have had it destroyed already.
    if (manager.Find(objectId) != nullptr) object->RequestRemoval();
}

}  // namespace Game
