// Writing and reading the login messages.
#include "network/LoginMessages.h"

#include "app/Sha256.h"
#include "platform/Text.h"

namespace Network {

// Turns the login messages into bytes and back. Each Write puts the base message first and then
// its fields in wire order, with lists as a count followed by their entries. In the other
// direction the factory picks the message by id and reads the payload in that same order. Nothing
// in the stream names the fields, so a Write and its reader must change together, and with them
// the peer. Passwords enter the messages as the digest made here.
PasswordDigest DigestPassword(std::wstring_view password)
{
    return Utility::Sha256(Platform::Utf16LeFromWide(password));
}

void CharacterEntry::Write(SocketStream& stream) const
{
    stream.WriteWideString(name);
    stream.WriteWideString(league);
    // Little-endian, unlike the integers after it; Read has to make the same exception.
    stream.WriteU32LittleEndian(value4);
    stream.WriteU32(level);
    stream.WriteU32(value12);
    stream.WriteU8(classIndex);
}

// Takes the fields in the order of Write. The shortest entry has two empty strings and is 2 + 2 +
// 4 + 4 + 4 + 1 = 17 bytes, which is kMinBytes; a new field must be added there as well.
void CharacterEntry::Read(SocketStream& stream)
{
    ReadWideString(stream, name);
    ReadWideString(stream, league);
    value4 = stream.U32LittleEndian();
    level = stream.U32();
    value12 = stream.U32();
    classIndex = stream.U8();
}

void LeagueEntry::Write(SocketStream& stream) const
{
    stream.WriteWideString(name);
    stream.WriteWideString(text);
    stream.WriteU32LittleEndian(flags);
}

void LeagueEntry::Read(SocketStream& stream)
{
    ReadWideString(stream, name);
    ReadWideString(stream, text);
    flags = stream.U32LittleEndian();
}

void KeyExchangeMessage::Write(SocketStream& stream) const
{
    Message::Write(stream);
    // The length is fixed at 128 bytes, so no length goes in front of the key.
    stream.Write(publicKey.data(), kKeyBytes);
}

void LoginRequestMessage::Write(SocketStream& stream) const
{
    Message::Write(stream);
    stream.WriteU32(version);
    stream.WriteWideString(accountName);
    stream.Write(passwordDigest.data(), passwordDigest.size());
}

void ChangePasswordMessage::Write(SocketStream& stream) const
{
    Message::Write(stream);
    // Both digests are 32 bytes without a label, so their order alone tells the old one from the
    // new.
    stream.Write(oldPassword.data(), oldPassword.size());
    stream.Write(newPassword.data(), newPassword.size());
}

void CreateCharacterMessage::Write(SocketStream& stream) const
{
    Message::Write(stream);
    stream.WriteWideString(name);
    stream.WriteWideString(league);
    // Two constant zero words, 8 bytes, stand between the league and the class; no field backs
    // them, but leaving them out would shift everything behind them.
    stream.WriteU32(0);
    stream.WriteU32(0);
    stream.WriteU32(characterClass);
    stream.Write(leaguePassword.data(), leaguePassword.size());
}

void CreateAccountMessage::Write(SocketStream& stream) const
{
    Message::Write(stream);
    stream.WriteWideString(accountName);
    stream.WriteWideString(emailAddress);
    stream.Write(passwordDigest.data(), passwordDigest.size());
}

void LoginResultMessage::Write(SocketStream& stream) const
{
    Message::Write(stream);
    stream.WriteU8(result);
    // The unused bytes are written all the same, because the factory reads 1 + 32 + 4 = 37 bytes
    // for this message.
    stream.Write(unused32.data(), unused32.size());
    stream.Write(unused4.data(), unused4.size());
}

void InstanceTicketMessage::Write(SocketStream& stream) const
{
    Message::Write(stream);
    stream.WriteU32(ticket.ticket);
    stream.WriteU32(ticket.areaHash);
    // The count is a single byte, so a ticket may carry at most 255 addresses.
    stream.WriteU8(static_cast<uint8_t>(ticket.addresses.size()));
    for (const SockAddr& address : ticket.addresses) stream.Write(address.bytes.data(), address.bytes.size());
    stream.Write(ticket.keyBlock.bytes.data(), SessionKeyBlock::kSize);
}

void CharacterListMessage::Write(SocketStream& stream) const
{
    Message::Write(stream);
    stream.WriteU32(static_cast<uint32_t>(characters.size()));
    for (const CharacterEntry& entry : characters) entry.Write(stream);
    stream.WriteU32(selectIndex);
}

void LeagueListMessage::Write(SocketStream& stream) const
{
    Message::Write(stream);
    stream.WriteU32(static_cast<uint32_t>(leagues.size()));
    for (const LeagueEntry& entry : leagues) entry.Write(stream);
}

namespace {

std::unique_ptr<Message> ReadInstanceTicket(SocketStream& stream)
{
    auto message = std::make_unique<InstanceTicketMessage>();
    InstanceTicket& ticket = message->ticket;
    ticket.ticket = stream.U32();
    ticket.areaHash = stream.U32();
    // The count width of 1 matches the WriteU8 in Write. Resizing first lets the loop fill the
    // addresses in place, and the key block is then read from directly behind the last one.
    ticket.addresses.resize(ReadCount(stream, 1, sizeof(SockAddr::bytes)));
    for (SockAddr& address : ticket.addresses) stream.Read(address.bytes.data(), address.bytes.size());
    stream.Read(ticket.keyBlock.bytes.data(), SessionKeyBlock::kSize);
    return message;
}

std::unique_ptr<Message> ReadCharacterList(SocketStream& stream)
{
    auto message = std::make_unique<CharacterListMessage>();
    message->characters.resize(ReadCount(stream, 4, CharacterEntry::kMinBytes));
    for (CharacterEntry& entry : message->characters) entry.Read(stream);
    // The index follows the entries, so it can be read only once all of them have been consumed.
    message->selectIndex = stream.U32();
    return message;
}

std::unique_ptr<Message> ReadLeagueList(SocketStream& stream)
{
    auto message = std::make_unique<LeagueListMessage>();
    // A 4-byte count, as Write sends it, and at least 8 bytes for a league: two empty strings and
    // the flags.
    message->leagues.resize(ReadCount(stream, 4, LeagueEntry::kMinBytes));
    for (LeagueEntry& entry : message->leagues) entry.Read(stream);
    return message;
}

}  // namespace

// Expects the id to be known already and the stream to stand at the payload. The caller owns the
// returned message.
std::unique_ptr<Message> LoginMessageFactory::Create(uint8_t id, SocketStream& stream)
{
    switch (id) {
    case KeyExchangeMessage::kId: {
        auto message = std::make_unique<KeyExchangeMessage>();
        stream.Read(message->publicKey.data(), KeyExchangeMessage::kKeyBytes);
        return message;
    }
    case LoginResultMessage::kId: {
        auto message = std::make_unique<LoginResultMessage>();
        message->result = stream.U8();
        stream.Read(message->unused32.data(), message->unused32.size());
        stream.Read(message->unused4.data(), message->unused4.size());
        return message;
    }
    // These six results share one shape, a single byte, so the id is kept in the message to tell
    // them apart.
    case U8Message::kChangePasswordResult:
    case U8Message::kDeleteCharacterResult:
    case U8Message::kPlayCharacterResult:
    case U8Message::kCreateCharacterResult:
    case U8Message::kDisconnect:
    case U8Message::kCreateAccountResult:
        return std::make_unique<U8Message>(id, stream.U8());
    case U32Message::kQueuePosition:
        return std::make_unique<U32Message>(id, stream.U32());
    case InstanceTicketMessage::kId:
        return ReadInstanceTicket(stream);
    case CharacterListMessage::kId:
        return ReadCharacterList(stream);
    case LeagueListMessage::kId:
        return ReadLeagueList(stream);
    default:
        // Also the answer for the ids that only the client sends, such as 2 or 17; nothing is read
        // from the stream then.
        return nullptr;
    }
}

}  // namespace Network
