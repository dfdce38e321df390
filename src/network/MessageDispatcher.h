// Turning the bytes of a stream's receive ring into messages: one id byte is offered to
// a list of handlers until one builds the message; a message that is not complete yet
// is rewound and tried again when more bytes have come. When the peer has closed, every
// handler hears it as the id 0.
#pragma once

#include "network/Exceptions.h"
#include "network/Message.h"
#include "network/SocketStream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Network {

// Receives the messages that a handler builds.
class MessageCallback {
public:
    virtual ~MessageCallback() = default;
    // `message` is handed over; null means that the connection has closed.
    virtual void OnMessage(SocketStream& stream, std::unique_ptr<Message> message) = 0;
};

// One session's reader of messages. Create is the session's factory; Handle, the same
// for every session, builds the message and passes it to the target when it is whole.
class MessageHandler {
public:
    explicit MessageHandler(MessageCallback& target) : target_(&target) {}
    virtual ~MessageHandler() = default;
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // True when this handler took the id (or the closed notice, id 0); false when the id
    // is not one of its messages. An incomplete message is dropped and counts as taken.
    virtual bool Handle(uint8_t id, SocketStream& stream);
    // Reads the fields of message `id` from the stream; null for an id it does not know.
    // Fields past the buffered bytes leave the stream's underflow flag set and keep
    // whatever they held; nothing may act on them until the message is complete.
    virtual std::unique_ptr<Message> Create(uint8_t id, SocketStream& stream) = 0;

    MessageCallback& Target() const { return *target_; }

private:
    MessageCallback* target_;
};

// The handlers of one stream, newest first (not owned).
class MessageDispatcher {
public:
    void AddHandler(MessageHandler& handler);
    // Takes a handler out again (it is being destroyed); absent ones are ignored.
    void RemoveHandler(MessageHandler& handler);
    const std::vector<MessageHandler*>& Handlers() const { return handlers_; }

private:
    std::vector<MessageHandler*> handlers_;
};

// Handles one complete buffered message: true when it did, false when no complete
// message is buffered (the stream is back at the message's first byte). Raises
// DeserialisationFailure for an id that no handler takes and for a message that can
// never fit the ring.
bool DispatchOne(SocketStream& stream, MessageDispatcher& dispatcher);
// Handles every complete buffered message, then, when the peer has closed, offers the
// id 0 to every handler.
void DispatchAll(SocketStream& stream, MessageDispatcher& dispatcher);

}  // namespace Network
