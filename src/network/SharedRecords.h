// The records that several game messages carry, each with one writer and one reader
// generated from its field list. The actor-effect records belong to the Actor
// component's state update, which reads them in lists.
#pragma once

#include "network/Fields.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Network {

// A player on the friend list; the character fields travel only while the player is
// online, and read as level 0, class 7 (none) and area 0xFFFFFFFF (none) otherwise.
struct KnownPlayerRecord {
    static constexpr uint8_t kNoClass = 7;
    static constexpr uint32_t kNoArea = 0xFFFFFFFF;

    std::wstring playerName;
    std::wstring statusText;
    uint8_t online = 0;
    std::wstring characterName;
    uint32_t level = 0;
    uint8_t characterClass = kNoClass;
    uint32_t area = kNoArea;   // a WorldAreas row index, not an area key

    template <class V> void Fields(V& v)
    {
        v(playerName)(statusText)(online);
        v.When(online != 0, [&] { v(characterName)(level)(characterClass)(area); },
               [&] {
                   characterName.clear();
                   level = 0;
                   characterClass = kNoClass;
                   area = kNoArea;
               });
    }
    DKR_FIELD_RECORD(KnownPlayerRecord);
};

// One voter of a vote: the name and a row number (from 1) of the vote state table.
struct Voter {
    std::wstring name;
    uint8_t state = 0;
    template <class V> void Fields(V& v) { v(name)(state); }
};

// The running vote: its type (a row number from 1 of the vote type table, 0 for no
// vote), whether the buttons are locked, and at most 255 voters.
struct VoteState {
    uint8_t voteType = 0;
    uint8_t buttonsLocked = 0;
    std::vector<Voter> voters;

    template <class V> void Fields(V& v)
    {
        v(voteType)(buttonsLocked)(List<1>(voters, "Unable to send a vote state with more than 255 voters"));
    }
    DKR_FIELD_RECORD(VoteState);
};

// A party open to anyone; members out of 6, and a level range.
struct PublicPartyRecord {
    uint32_t partyId = 0;
    std::wstring description;
    uint8_t memberCount = 0;
    uint8_t levelFrom = 0;
    uint8_t levelTo = 0;
    template <class V> void Fields(V& v) { v(partyId)(description)(memberCount)(levelFrom)(levelTo); }
    DKR_FIELD_RECORD(PublicPartyRecord);
};

// A PvP match that can be queued for; a level cap of 0 is none.
struct PvpMatchRecord {
    std::wstring name;
    uint32_t playersQueued = 0;
    uint16_t maxPartySize = 0;
    uint16_t levelCap = 0;
    uint8_t difficulty = 0;
    template <class V> void Fields(V& v) { v(name)(playersQueued)(maxPartySize)(levelCap)(difficulty); }
    DKR_FIELD_RECORD(PvpMatchRecord);
};

// A trade request's state: its id (sent back to accept or cancel it), two values and a
// text passed on unchanged, and flags (bit 0 set and bit 1 clear: waiting for the other
// player to accept).
struct TradeRequestRecord {
    uint32_t requestId = 0;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t flags = 0;   // little-endian on the wire
    std::wstring text;
    template <class V> void Fields(V& v) { v(requestId)(value1)(value2)(Le(flags))(text); }
    DKR_FIELD_RECORD(TradeRequestRecord);
};

// An effect on an actor that starts or changes. Presence flag bit 10 carries the
// optional 16-bit value and bits 0-4 the five optional values; on the wire values 1-4
// come first and value 0 after them. Absent values read as 0.
struct ActorEffectRecord {
    static constexpr uint16_t kHasOptional16 = 0x400;

    std::array<uint32_t, 5> optionalValues{};   // by flag bit 0-4
    uint32_t trailingValue = 0;
    uint16_t optional16 = 0;
    uint16_t flags = 0;
    uint16_t key = 0;
    uint8_t lookupKind = 0;
    uint8_t sequence = 0;
    uint32_t value = 0;
    uint8_t ended = 0;

    template <class V> void Fields(V& v)
    {
        v(key)(sequence)(lookupKind)(value)(flags);
        v.When((flags & kHasOptional16) != 0, [&] { v(optional16); }, [&] { optional16 = 0; });
        for (const uint32_t bit : {1u, 2u, 3u, 4u, 0u})
            v.When((flags >> bit & 1) != 0, [&] { v(optionalValues[bit]); }, [&] { optionalValues[bit] = 0; });
        v(trailingValue)(ended);
    }
    DKR_FIELD_RECORD(ActorEffectRecord);
};

// An effect on an actor that ends.
struct ActorEffectEndRecord {
    uint16_t key = 0;
    uint8_t lookupKind = 0;
    uint8_t sequence = 0;
    uint32_t value = 0;
    uint8_t flag = 0;
    template <class V> void Fields(V& v) { v(key)(sequence)(lookupKind)(value)(flag); }
    DKR_FIELD_RECORD(ActorEffectEndRecord);
};

// The Actor state update's two effect lists, each a uint16 count and its records, read
// whole: a list cut short is left empty and reading stops.
void ReadActorEffects(SocketStream& stream, std::vector<ActorEffectRecord>& effects);
void ReadActorEffectEnds(SocketStream& stream, std::vector<ActorEffectEndRecord>& ends);

}  // namespace Network
