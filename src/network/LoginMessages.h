// The messages of the login connection and the factory that reads the incoming ones.
#pragma once

#include "network/Message.h"
#include "network/MessageDispatcher.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Network {

// Id 1 both ways: an ephemeral public key of the key agreement, 128 bytes big-endian,
// always in plain.
struct KeyExchangeMessage final : Message {
    static constexpr uint8_t kId = 1;
    static constexpr uint32_t kKeyBytes = 128;

    KeyExchangeMessage() : Message(kId) {}
    void Write(SocketStream& stream) const override;
    std::unique_ptr<Message> Clone() const override { return std::make_unique<KeyExchangeMessage>(*this); }

    std::array<uint8_t, kKeyBytes> publicKey{};
};

// The login session's reader of messages: builds the incoming login messages, none for
// any other id.
class LoginMessageFactory : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    std::unique_ptr<Message> Create(uint8_t id, SocketStream& stream) override;
};

}  // namespace Network
