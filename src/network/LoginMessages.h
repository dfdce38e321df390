// The messages of the login connection and the factory that reads the incoming ones.
// The key exchange has the id 1 both ways; every other id goes one way only. Results
// are one-byte codes, 0 for success, else a key of the backend error texts.
#pragma once

#include "network/Message.h"
#include "network/MessageDispatcher.h"
#include "network/MessageShapes.h"
#include "network/SessionCipher.h"
#include "network/SockAddr.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Network {

// The SHA-256 of a password's UTF-16 units, little-endian, without terminator.
using PasswordDigest = std::array<uint8_t, 32>;
PasswordDigest DigestPassword(std::wstring_view password);

// A character of the account's list.
struct CharacterEntry {
    static constexpr uint32_t kMinBytes = 2 + 2 + 4 + 4 + 4 + 1;

    std::wstring name;
    std::wstring league;
    uint32_t value4 = 0;       // little-endian on the wire, passed on as it is
    uint32_t level = 0;
    uint32_t value12 = 0;      // passed on as it is
    uint8_t classIndex = 0;

    void Write(SocketStream& stream) const;
    void Read(SocketStream& stream);
    friend bool operator==(const CharacterEntry&, const CharacterEntry&) = default;
};

// A league the account may play in.
struct LeagueEntry {
    static constexpr uint32_t kMinBytes = 2 + 2 + 4;
    static constexpr uint32_t kHardcore = 1;
    static constexpr uint32_t kPasswordRequired = 2;

    std::wstring name;
    std::wstring text;
    uint32_t flags = 0;        // little-endian on the wire

    bool Hardcore() const { return (flags & kHardcore) != 0; }
    bool PasswordRequired() const { return (flags & kPasswordRequired) != 0; }
    void Write(SocketStream& stream) const;
    void Read(SocketStream& stream);
    friend bool operator==(const LeagueEntry&, const LeagueEntry&) = default;
};

// What the client needs to join a game server.
struct InstanceTicket {
    uint32_t ticket = 0;
    uint32_t areaHash = 0;          // the world area's key
    std::vector<SockAddr> addresses;  // the instance server's, in the server's order
    SessionKeyBlock keyBlock;       // of the instance connection
};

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

// 2: log in (version 2).
struct LoginRequestMessage final : Message {
    static constexpr uint8_t kId = 2;
    static constexpr uint32_t kVersion = 2;

    LoginRequestMessage() : Message(kId) {}
    void Write(SocketStream& stream) const override;
    std::unique_ptr<Message> Clone() const override { return std::make_unique<LoginRequestMessage>(*this); }

    uint32_t version = kVersion;
    std::wstring accountName;
    PasswordDigest passwordDigest{};
};

// 4: change the password, the old one's digest first.
struct ChangePasswordMessage final : Message {
    static constexpr uint8_t kId = 4;

    ChangePasswordMessage() : Message(kId) {}
    void Write(SocketStream& stream) const override;
    std::unique_ptr<Message> Clone() const override { return std::make_unique<ChangePasswordMessage>(*this); }

    PasswordDigest oldPassword{};
    PasswordDigest newPassword{};
};

// 10: create a character; the league password's digest, or 32 zero bytes for none.
struct CreateCharacterMessage final : Message {
    static constexpr uint8_t kId = 10;

    CreateCharacterMessage() : Message(kId) {}
    void Write(SocketStream& stream) const override;
    std::unique_ptr<Message> Clone() const override { return std::make_unique<CreateCharacterMessage>(*this); }

    std::wstring name;
    std::wstring league;
    uint32_t characterClass = 0;
    PasswordDigest leaguePassword{};
};

// 17: create an account; travels in plain behind the key exchange.
struct CreateAccountMessage final : Message {
    static constexpr uint8_t kId = 17;

    CreateAccountMessage() : Message(kId) {}
    void Write(SocketStream& stream) const override;
    std::unique_ptr<Message> Clone() const override { return std::make_unique<CreateAccountMessage>(*this); }

    std::wstring accountName;
    std::wstring emailAddress;
    PasswordDigest passwordDigest{};
};

// 3: the login's result; the 36 bytes after it are not used.
struct LoginResultMessage final : Message {
    static constexpr uint8_t kId = 3;

    LoginResultMessage() : Message(kId) {}
    void Write(SocketStream& stream) const override;
    std::unique_ptr<Message> Clone() const override { return std::make_unique<LoginResultMessage>(*this); }

    uint8_t result = 0;
    std::array<uint8_t, 32> unused32{};
    std::array<uint8_t, 4> unused4{};
};

// 12: the instance ticket, with an 8-bit count of addresses.
struct InstanceTicketMessage final : Message {
    static constexpr uint8_t kId = 12;

    InstanceTicketMessage() : Message(kId) {}
    void Write(SocketStream& stream) const override;
    std::unique_ptr<Message> Clone() const override { return std::make_unique<InstanceTicketMessage>(*this); }

    InstanceTicket ticket;
};

// 13: the account's characters and the index of the one to select first (0xFFFFFFFF:
// none).
struct CharacterListMessage final : Message {
    static constexpr uint8_t kId = 13;
    static constexpr uint32_t kNoSelection = 0xFFFFFFFF;

    CharacterListMessage() : Message(kId) {}
    void Write(SocketStream& stream) const override;
    std::unique_ptr<Message> Clone() const override { return std::make_unique<CharacterListMessage>(*this); }

    std::vector<CharacterEntry> characters;
    uint32_t selectIndex = kNoSelection;
};

// 16: the leagues.
struct LeagueListMessage final : Message {
    static constexpr uint8_t kId = 16;

    LeagueListMessage() : Message(kId) {}
    void Write(SocketStream& stream) const override;
    std::unique_ptr<Message> Clone() const override { return std::make_unique<LeagueListMessage>(*this); }

    std::vector<LeagueEntry> leagues;
};

// The login session's reader of messages: builds the incoming login messages (1, 3, 5,
// 7, 9, 11, 12, 13, 14, 16, 18, 19), none for any other id.
class LoginMessageFactory : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    std::unique_ptr<Message> Create(uint8_t id, SocketStream& stream) override;
};

}  // namespace Network
