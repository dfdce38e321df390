// The loopback instance server's messages and steps.
#include "LoopbackInstanceServer.h"

#include "LoopbackLoginServer.h"

namespace TestPeers {

// Works through the path in blocks of four units, then a tail of up to three, then a final mix.
// The starting value is the length in UTF-16 units, not bytes. The 28 units of kLoopbackPlayerPath
// make seven blocks and no tail. Since the high byte of a unit is dropped, paths that differ only
// there get the same key.
uint32_t PeerObjectTypeKey(std::u16string_view path)
{
    // MurmurHash2, 32-bit, over the low bytes.
    constexpr uint32_t m = 0x5bd1e995;
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(path[i] & 0xFF); };
    const size_t length = path.size();
    uint32_t h = static_cast<uint32_t>(length);
    size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        // The first unit becomes the lowest byte. Building the word by shifts keeps the key the
        // same whatever the host's byte order.
        uint32_t k = byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24;
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
    }
    // The cases fall through so that the tail is multiplied once, after its last unit. With 6
    // units the loop stops at i = 4, and case 2 takes unit 5, then unit 4. An exact multiple of
    // four skips the step altogether.
    switch (length - i) {
    case 3: h ^= byte(i + 2) << 16; [[fallthrough]];
    case 2: h ^= byte(i + 1) << 8; [[fallthrough]];
    case 1:
        h ^= byte(i);
        h *= m;
        break;
    default: break;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

namespace {

// The 16-bit count goes before the pairs, so a list must have at most 65535 entries. Negative
// values travel as two's complement: -1 is written as 0xFFFFFFFF. The caller's own writer comes
// back, ready to be returned as the message.
ByteWriter& WriteStats(ByteWriter& w, const PeerStats& stats)
{
    w.U16(static_cast<uint16_t>(stats.size()));
    for (const auto& [id, value] : stats) w.U16(id).U32(static_cast<uint32_t>(value));
    return w;
}

}  // namespace

Bytes AreaMessage(uint32_t areaHash, uint32_t seed, uint32_t flags, const std::vector<uint32_t>& preloads,
                  const PeerStats& stats)
{
    ByteWriter w;
    w.U8(10).U32(areaHash).WideString(u"").U32(seed).U8(0).U32Le(flags);
    w.U16(static_cast<uint16_t>(preloads.size()));
    for (const uint32_t key : preloads) w.U32(key);
    return WriteStats(w, stats);
}

Bytes LocalPlayerMessage(uint32_t objectId, uint8_t weaponSet, const std::vector<std::u16string>& stashTabs)
{
    ByteWriter w;
    w.U8(12).U32(objectId).U16(static_cast<uint16_t>(stashTabs.size()));
    // A tab's place in the vector is also sent as its 16-bit number, so two tabs carry 0 and 1.
    for (size_t i = 0; i < stashTabs.size(); ++i)
        w.U32(0).U32(0).WideString(stashTabs[i]).U16(static_cast<uint16_t>(i)).U8(0).U8(0).U8(1);
    return w.WideString(u"").U32(0xFFFFFFFF).U8(weaponSet);
}

Bytes CreatePlayerObject(uint32_t objectId, int32_t x, int32_t y, const PeerStats& stats)
{
    return CreateObject(kLoopbackPlayerPath, objectId, x, y, stats);
}

Bytes CreateObject(std::u16string_view typePath, uint32_t objectId, int32_t x, int32_t y, const PeerStats& stats)
{
    ByteWriter w;
    // The type goes out as its hash, so the client must know a type whose path gives the same key.
    // The zero byte ends the header before the component data.
    w.U8(240).U32(PeerObjectTypeKey(typePath)).U32(objectId).U8(0);
    // Positioned: the point, rotation 0.0, no flags, scale 1.0.
    w.U32(static_cast<uint32_t>(x)).U32(static_cast<uint32_t>(y)).U32(0).U32Le(0).U32(0x3F800000);
    return WriteStats(w, stats);
}

Bytes PlayerStatsDelta(uint32_t objectId, const PeerStats& stats)
{
    ByteWriter w;
    // The 1 selects Stats, counting the networked components from 0 after Positioned.
    w.U8(241).U32(objectId).U8(1);
    return WriteStats(w, stats);
}

Bytes RemoveObject(uint32_t objectId)
{
    return ByteWriter().U8(242).U32(objectId);
}

Bytes DisconnectReason(uint8_t reason)
{
    return ByteWriter().U8(15).U8(reason);
}

Bytes InstanceTransfer(uint32_t ticket, uint32_t areaHash, uint16_t port, const std::array<uint8_t, 64>& keyBlock)
{
    ByteWriter w;
    w.U8(16).U32(ticket).U32(0).U32(areaHash).U8(1);
    // The address record as the login server's ticket holds it.
    w.U8(2).U8(0).U16(port).U8(127).U8(0).U8(0).U8(1);
    // With the eight bytes above, the zeros fill the address record to a fixed 28 bytes, and the
    // key block follows directly.
    for (int i = 0; i < 20; ++i) w.U8(0);
    return w.Raw(keyBlock.data(), keyBlock.size());
}

Bytes ChatLine(std::u16string_view sender, std::u16string_view text, uint8_t flags)
{
    return ByteWriter().U8(5).WideString(sender).WideString(text).U8(flags).U8(0);
}

namespace InstanceScripts {

// The state is captured by reference and must outlive the step. Its expected values are read when
// the login arrives, so they may still be set after the script is built.
ScriptStep AwaitLogin(InstanceServerState& state, std::vector<Bytes> replies, size_t chunk, int delayMs)
{
    ScriptStep step = LoginScripts::Send(std::move(replies), chunk);
    step.expectId = 1;
    step.check = [&state](PeerConnection& connection) {
        if (connection.CipherOn()) throw PeerFailure("the login came after the cipher");
        if (connection.WideString() != state.expectedName) throw PeerFailure("another character name");
        if (connection.U32() != state.expectedTicket) throw PeerFailure("another ticket");
        // Started after both checks pass and before the reply is made, because Send encrypts the
        // replies with whatever the connection has in force by then.
        connection.StartCipher(state.keyBlock);
    };
    step.delayMs = delayMs;
    return step;
}

ScriptStep AwaitTerrainHashes(InstanceServerState& state, std::vector<Bytes> replies, size_t chunk, int delayMs)
{
    ScriptStep step = LoginScripts::Send(std::move(replies), chunk);
    step.expectId = 40;
    step.check = [&state](PeerConnection& connection) {
        state.tileHash = connection.U32();
        state.doodadHash = connection.U32();
        // Set last, so that it stays false unless both hashes were read.
        state.hashesReceived = true;
    };
    step.delayMs = delayMs;
    return step;
}

ScriptStep AwaitPing(bool answer, int delayMs)
{
    // Without an answer the step has no reply of its own, but still consumes the keep-alive.
    ScriptStep step = answer ? LoginScripts::Send({ByteWriter().U8(9)}) : ScriptStep{};
    step.expectId = 8;
    step.delayMs = delayMs;
    return step;
}

ScriptStep EchoChat(std::u16string sender, uint8_t flags, std::shared_ptr<ChatInput> heard)
{
    // The check and the reply hand the line over through this object, so one is needed even when
    // the caller wants none.
    if (!heard) heard = std::make_shared<ChatInput>();
    ScriptStep step;
    step.expectId = 4;
    // The client keeps its keep-alives going while a line is typed.
    step.skipId = 8;
    step.check = [heard](PeerConnection& connection) {
        heard->text = connection.WideString();
        // The count is one byte, so there are at most 255 links, and the loop then reads one
        // offset for each slot. The offsets are kept but not echoed.
        heard->links.assign(connection.U8(), 0);
        for (uint32_t& offset : heard->links) offset = connection.U32();
    };
    step.reply = [heard, sender = std::move(sender), flags](PeerConnection& connection) {
        return connection.Encrypt(ChatLine(sender, heard->text, flags));
    };
    return step;
}

// Widths {1, 4} take five bytes and give two values. `heard` must not be null, and the step sends
// no reply.
ScriptStep AwaitRequest(uint8_t id, std::vector<uint8_t> widths, std::shared_ptr<HeardFields> heard)
{
    ScriptStep step;
    step.expectId = id;
    step.skipId = 8;
    step.check = [widths = std::move(widths), heard](PeerConnection& connection) {
        std::vector<uint32_t> fields;
        for (const uint8_t width : widths) {
            switch (width) {
            case 1: fields.push_back(connection.U8()); break;
            case 2: fields.push_back(connection.U16()); break;
            case 4: fields.push_back(connection.U32()); break;
            default: throw PeerFailure("a field of " + std::to_string(width) + " bytes");
            }
        }
        // Handed over in one go after the loop, so a failed read or an unsupported width leaves
        // `heard` as it was.
        heard->Set(std::move(fields));
    };
    return step;
}

}  // namespace InstanceScripts

}  // namespace TestPeers
