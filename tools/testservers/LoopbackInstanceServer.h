// The instance server as a loopback peer: it takes the plain login with the ticket,
// turns on the ticket's cipher pair, describes an area, awaits the terrain hashes,
// announces a player object of the sample type and makes it the client's, answers
// keep-alives, changes the player's stats and ends the session, as its script says.
#pragma once

#include "LoopbackPeer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace TestPeers {

// The sample object type the server announces as the player: Positioned then Stats.
inline constexpr char16_t kLoopbackPlayerPath[] = u"Metadata/Test/LoopbackPlayer";

// The server's name of an object type: MurmurHash2 (seed 0) of the low byte of each
// UTF-16 unit of the path.
uint32_t PeerObjectTypeKey(std::u16string_view path);

using PeerStats = std::vector<std::pair<uint16_t, int32_t>>;

// The area the peers describe unless told another: SampleDungeon's hash in the sample
// world areas, so that each runs against the sample content alone.
inline constexpr uint32_t kSampleDungeonHash = 3;
inline constexpr uint32_t kSampleOutdoorHash = 4;

// What the client must send and what it sent.
struct InstanceServerState {
    std::u16string expectedName = u"Hero";
    uint32_t expectedTicket = 1;
    std::array<uint8_t, 64> keyBlock{};
    // Message 40's hashes, once it came.
    bool hashesReceived = false;
    uint32_t tileHash = 0;
    uint32_t doodadHash = 0;
};

// The server's messages, plain (the steps encrypt them).
Bytes AreaMessage(uint32_t areaHash, uint32_t seed, uint32_t flags, const std::vector<uint32_t>& preloads,
                  const PeerStats& stats);
// Status text empty, no environment; the stash tabs by name, in their order, each
// customisable, shown and open for adding, colour 0, inventory 0 (contents not sent yet:
// the client asks for them when the tab is shown).
Bytes LocalPlayerMessage(uint32_t objectId, uint8_t weaponSet = 0, const std::vector<std::u16string>& stashTabs = {});
// 240 for an object of the sample player type at (x, y) with those stats.
Bytes CreatePlayerObject(uint32_t objectId, int32_t x, int32_t y, const PeerStats& stats);
// The same for another type whose networked state is the sample player's (Positioned,
// Stats, then components that send nothing in full).
Bytes CreateObject(std::u16string_view typePath, uint32_t objectId, int32_t x, int32_t y, const PeerStats& stats);
// 241 for the sample player's Stats component (its second networked component).
Bytes PlayerStatsDelta(uint32_t objectId, const PeerStats& stats);
Bytes RemoveObject(uint32_t objectId);
Bytes DisconnectReason(uint8_t reason);
// 16: the next area's ticket, its server at 127.0.0.1:`port` and the key block of that
// connection.
Bytes InstanceTransfer(uint32_t ticket, uint32_t areaHash, uint16_t port, const std::array<uint8_t, 64>& keyBlock);

// 5: a chat message from `sender` (its channel mark first) with `flags` and no items.
Bytes ChatLine(std::u16string_view sender, std::u16string_view text, uint8_t flags);

// A chat line the client sent (4): its text and link offsets.
struct ChatInput {
    std::u16string text;
    std::vector<uint32_t> links;
};

// A request's fields as the server read them, on the peer's thread, for another thread
// to wait on and read: set once the whole request is read, never seen half-filled.
class HeardFields {
public:
    bool Heard() const
    {
        const std::lock_guard guard(mutex_);
        return heard_;
    }
    // Empty until heard.
    std::vector<uint32_t> Fields() const
    {
        const std::lock_guard guard(mutex_);
        return fields_;
    }
    void Set(std::vector<uint32_t> fields)
    {
        const std::lock_guard guard(mutex_);
        fields_ = std::move(fields);
        heard_ = true;
    }

private:
    mutable std::mutex mutex_;
    std::vector<uint32_t> fields_;
    bool heard_ = false;
};

namespace InstanceScripts {

// Awaits the plain login (1: the name and the ticket, both checked), turns the cipher
// on with the state's key block and sends `replies` through it.
ScriptStep AwaitLogin(InstanceServerState& state, std::vector<Bytes> replies, size_t chunk = 0, int delayMs = 0);
// Awaits message 40 and records its two hashes; then sends `replies`.
ScriptStep AwaitTerrainHashes(InstanceServerState& state, std::vector<Bytes> replies, size_t chunk = 0,
                              int delayMs = 0);
// Awaits a keep-alive (8); answers it after `delayMs`, or not at all.
ScriptStep AwaitPing(bool answer, int delayMs = 0);
// Awaits a chat line (4), passing over the keep-alives before it, keeps it in `heard`
// when given, and sends it back as chat (5) from `sender` with `flags` (0x04 the echo of
// the client's own line, 0x08 a moderator, 0x10 a system message).
ScriptStep EchoChat(std::u16string sender, uint8_t flags, std::shared_ptr<ChatInput> heard = nullptr);
// Awaits a request of that id, passing over the keep-alives before it, and reads its
// fields by their widths in bytes (1, 2 or 4, big-endian) into `heard`.
ScriptStep AwaitRequest(uint8_t id, std::vector<uint8_t> widths, std::shared_ptr<HeardFields> heard);

}  // namespace InstanceScripts

}  // namespace TestPeers
