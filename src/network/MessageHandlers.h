// The session's list of message handlers: a received message is offered to each in
// turn until one takes it.
#pragma once

#include "network/MessageStream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Network {

class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    // True when the handler took the message; a handler that does not take it reads
    // nothing.
    virtual bool HandleMessage(uint8_t id, ReadStream& stream) = 0;
};

class MessageHandlerList {
public:
    // Not owned; a handler is removed before it goes.
    void Add(MessageHandler* handler) { handlers_.push_back(handler); }
    void Remove(MessageHandler* handler)
    {
        handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), handler), handlers_.end());
    }
    // Offers the message in the order the handlers were added; false when none took it.
    bool Dispatch(uint8_t id, ReadStream& stream) const
    {
        for (MessageHandler* handler : handlers_)
            if (handler->HandleMessage(id, stream)) return true;
        return false;
    }
    size_t Size() const { return handlers_.size(); }

private:
    std::vector<MessageHandler*> handlers_;
};

}  // namespace Network
