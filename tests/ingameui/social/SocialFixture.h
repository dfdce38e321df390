// The social views' tests: the in-game UI over the recording session, and the server's
// social messages handed to that session as its stream would hand them over.
#pragma once

#include "network/MessageShapes.h"
#include "network/game/GameMessages.h"
#include "network/instance/InstanceSession.h"
#include "support/ui/HudHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SocialTest {

namespace GameMessageId = Network::GameMessageId;

struct PlayerFields {
    std::wstring account;
    bool online = true;
    std::wstring character;
    uint32_t level = 12;
    uint8_t characterClass = 1;
    std::wstring status;
    uint32_t area = Network::KnownPlayerRecord::kNoArea;
};

class SocialHud : public ::testing::Test {
public:
    Network::InstanceSession& Session() { return hud.session.Session(); }
    void Feed(std::unique_ptr<Network::Message> message) { Session().OnMessage(*Session().Stream(), std::move(message)); }

    void Player(const PlayerFields& fields)
    {
        auto message = std::make_unique<Network::KnownPlayerMessage>();
        message->player.playerName = fields.account;
        message->player.statusText = fields.status;
        message->player.online = fields.online ? 1 : 0;
        if (fields.online) {
            message->player.characterName = fields.character.empty() ? fields.account + L"Char" : fields.character;
            message->player.level = fields.level;
            message->player.characterClass = fields.characterClass;
            message->player.area = fields.area;
        }
        Feed(std::move(message));
    }
    void PlayerGone(const std::wstring& account)
    {
        Feed(std::make_unique<Network::WideStringMessage>(GameMessageId::kKnownPlayerRemoved, account));
    }
    // Flags: 1 accepted, 2 a new invitation, 4 removed.
    void Friend(uint32_t flags, const std::wstring& account)
    {
        auto message = std::make_unique<Network::FriendEntryMessage>();
        message->flags = flags;
        message->name = account;
        Feed(std::move(message));
    }
    // Party `id` with its members (name, wire state: 0 invited, 1 member, 2 leader) and the
    // local player's index among them.
    void Party(uint32_t id, uint8_t ownIndex, const std::vector<std::pair<std::wstring, uint8_t>>& members)
    {
        auto message = std::make_unique<Network::PartyStateMessage>();
        message->partyId = id;
        message->ownIndex = ownIndex;
        for (const auto& [name, state] : members) message->members.push_back({name, state});
        Feed(std::move(message));
    }
    void PartyGone(uint32_t id) { Feed(std::make_unique<Network::U32Message>(GameMessageId::kPartyGone, id)); }
    void Trade(uint32_t id, uint32_t flags, const std::wstring& character)
    {
        auto message = std::make_unique<Network::TradeRequestStateMessage>();
        message->request.requestId = id;
        message->request.flags = flags;
        message->request.text = character;
        Feed(std::move(message));
    }
    void TradeEnded(uint32_t id, uint8_t reason)
    {
        Feed(std::make_unique<Network::IdByteMessage>(GameMessageId::kTradeEnded, id, reason));
    }
    // One frame of the UI: updates run (rows are bound and deleted there).
    void Frame(uint32_t ms = 16) { hud.harness.Root().Update(ms); }
    std::string Sent() { return hud.session.TakeHex(); }

    HudTest::HudHarness hud;
};

// A request's bytes as hex: the id, a wide string (count and little-endian units), then
// the bytes after it.
inline std::string NamedHex(uint8_t id, const std::wstring& name, const std::vector<uint8_t>& tail = {})
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::vector<uint8_t> bytes{id, static_cast<uint8_t>(name.size() >> 8), static_cast<uint8_t>(name.size())};
    for (const wchar_t unit : name) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>((unit >> 8) & 0xFF));
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    std::string text;
    for (const uint8_t byte : bytes) text += std::string(text.empty() ? "" : " ") + kDigits[byte >> 4] + kDigits[byte & 15];
    return text;
}

// A request of its id and one big-endian 32-bit value as hex.
inline std::string U32Hex(uint8_t id, uint32_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : {id, uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)})
        text += std::string(text.empty() ? "" : " ") + kDigits[byte >> 4] + kDigits[byte & 15];
    return text;
}

}  // namespace SocialTest
