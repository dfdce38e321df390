// Writing and reading the login messages.
#include "network/LoginMessages.h"

namespace Network {

void KeyExchangeMessage::Write(SocketStream& stream) const
{
    Message::Write(stream);
    stream.Write(publicKey.data(), kKeyBytes);
}

std::unique_ptr<Message> LoginMessageFactory::Create(uint8_t id, SocketStream& stream)
{
    switch (id) {
    case KeyExchangeMessage::kId: {
        auto message = std::make_unique<KeyExchangeMessage>();
        stream.Read(message->publicKey.data(), KeyExchangeMessage::kKeyBytes);
        return message;
    }
    default:
        return nullptr;
    }
}

}  // namespace Network
