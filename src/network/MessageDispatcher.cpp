// Message dispatch.
#include "network/MessageDispatcher.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace Network {

bool MessageHandler::Handle(uint8_t id, SocketStream& stream)
{
    if (id == 0) {
        target_->OnMessage(stream, nullptr);
        return true;
    }
    std::unique_ptr<Message> message = Create(id, stream);
    if (!message) return false;
    if (stream.Underflow()) return true;  // incomplete: dropped, read again later
    target_->OnMessage(stream, std::move(message));
    return true;
}

void MessageDispatcher::AddHandler(MessageHandler& handler)
{
    handlers_.insert(handlers_.begin(), &handler);
}

void MessageDispatcher::RemoveHandler(MessageHandler& handler)
{
    std::erase(handlers_, &handler);
}

namespace {

// A handler may add handlers (in front) or remove them while it runs: the walk goes by
// index over the live list, so it never follows a handler that has gone.
[[gnu::always_inline]] inline bool OfferToHandlers(uint8_t id, SocketStream& stream, const MessageDispatcher& dispatcher)
{
    for (size_t i = 0; i < dispatcher.Handlers().size(); ++i)
        if (dispatcher.Handlers()[i]->Handle(id, stream)) return true;
    return false;
}

[[noreturn, gnu::noinline, gnu::cold]] void ThrowUnknownId(uint8_t id, SocketStream& stream)
{
    throw DeserialisationFailure("Unable to deserialise packet with pid " + std::to_string(id), stream);
}

// DispatchOne's body, in line in DispatchAll's loop: no call per message.
[[gnu::always_inline]] inline bool DispatchNext(SocketStream& stream, MessageDispatcher& dispatcher)
{
    const uint8_t id = stream.U8();
    if (stream.Underflow()) {
        stream.RewindToPacketStart();
        return false;
    }
    if (!OfferToHandlers(id, stream, dispatcher)) ThrowUnknownId(id, stream);
    if (stream.Underflow()) {
        if (stream.ContiguousFreeSpace() == 0)
            ThrowTooLargeToDeserialise(stream);
        stream.RewindToPacketStart();
        return false;
    }
    stream.CommitPacket();
    return true;
}

}  // namespace

bool DispatchOne(SocketStream& stream, MessageDispatcher& dispatcher)
{
    return DispatchNext(stream, dispatcher);
}

void DispatchAll(SocketStream& stream, MessageDispatcher& dispatcher)
{
    while (DispatchNext(stream, dispatcher)) {
    }
    if (stream.Readable()) return;
    for (size_t i = 0; i < dispatcher.Handlers().size(); ++i) dispatcher.Handlers()[i]->Handle(0, stream);
}

}  // namespace Network
