// The session cipher pair: continuous key streams per direction, which block bytes key it.
#include "network/SessionCipher.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "LoopbackPeer.h"

using Network::SessionCipherPair;
using Network::SessionKeyBlock;
using Bytes = std::vector<uint8_t>;

namespace {

// Byte i holds i + 1, so the key (1 to 32), the outgoing IV (33 to 40) and the incoming IV (49 to
// 56) share no values, and a mixed-up range shows in the streams.
SessionKeyBlock NumberedBlock()
{
    SessionKeyBlock block;
    std::iota(block.bytes.begin(), block.bytes.end(), uint8_t{1});
    return block;
}

enum class Direction { Outgoing, Incoming };

// The key stream of one direction: `size` zero bytes passed through it in pieces.
Bytes KeyStream(const SessionKeyBlock& block, Direction direction, const std::vector<uint32_t>& pieces)
{
    // A new pair per call starts at position 0. The cipher XORs its key stream into the data, so
    // zero bytes come out as the key stream itself.
    SessionCipherPair pair(block);
    Bytes bytes(std::accumulate(pieces.begin(), pieces.end(), size_t{0}));
    uint32_t at = 0;
    for (const uint32_t n : pieces) {
        if (direction == Direction::Outgoing) pair.EncryptOutgoing(bytes.data() + at, n);
        else pair.DecryptIncoming(bytes.data() + at, n);
        at += n;
    }
    return bytes;
}

}  // namespace

TEST(SessionCipherPair, PiecesOfAnySizeContinueOneKeyStream)
{
    const SessionKeyBlock block = NumberedBlock();
    for (const Direction direction : {Direction::Outgoing, Direction::Incoming}) {
        const Bytes whole = KeyStream(block, direction, {30});
        // Each split adds up to 30. The empty piece in {0, 30} must leave the stream position
        // alone.
        const std::vector<std::vector<uint32_t>> splits = {{10, 20}, {1, 29}, {0, 30}, {29, 1}, {7, 7, 7, 9}};
        for (const auto& pieces : splits) EXPECT_EQ(KeyStream(block, direction, pieces), whole);
        // Across a Salsa20 block boundary too.
        EXPECT_EQ(KeyStream(block, direction, {63, 2, 135}), KeyStream(block, direction, {200}));
    }
}

TEST(SessionCipherPair, KeyIsBytes0To31AndTheIvsBytes32To39And48To55)
{
    const SessionKeyBlock block = NumberedBlock();
    const Bytes out = KeyStream(block, Direction::Outgoing, {64});
    const Bytes in = KeyStream(block, Direction::Incoming, {64});
    EXPECT_NE(out, in);

    // Copying the outgoing IV over the incoming one makes the two streams equal, which shows that
    // both directions share the key and differ by IV. The outgoing stream itself must not change.
    SessionKeyBlock sameIvs = block;
    std::copy(block.bytes.begin() + 32, block.bytes.begin() + 40, sameIvs.bytes.begin() + 48);
    EXPECT_EQ(KeyStream(sameIvs, Direction::Incoming, {64}), KeyStream(sameIvs, Direction::Outgoing, {64}));
    EXPECT_EQ(KeyStream(sameIvs, Direction::Outgoing, {64}), out);

    SessionKeyBlock unused = block;
    for (int i = 40; i < 48; ++i) unused.bytes[i] ^= 0xFF;
    for (int i = 56; i < 64; ++i) unused.bytes[i] ^= 0xFF;
    EXPECT_EQ(KeyStream(unused, Direction::Outgoing, {64}), out);
    EXPECT_EQ(KeyStream(unused, Direction::Incoming, {64}), in);

    // Every byte that is used changes its stream.
    for (const int i : {0, 31, 32, 39, 48, 55}) {
        SessionKeyBlock changed = block;
        changed.bytes[i] ^= 1;
        // The highest index tried is 55, so i >= 48 is enough for the incoming IV. Key byte 31
        // sets neither flag and must change both streams, while 39 must change the outgoing one
        // alone.
        const bool outgoingIv = i >= 32 && i < 40, incomingIv = i >= 48;
        EXPECT_EQ(KeyStream(changed, Direction::Outgoing, {64}) != out, !incomingIv) << i;
        EXPECT_EQ(KeyStream(changed, Direction::Incoming, {64}) != in, !outgoingIv) << i;
    }
}

TEST(SessionCipherPair, ThePeersMirroredPairReadsWhatTheClientSends)
{
    const SessionKeyBlock block = NumberedBlock();
    SessionCipherPair client(block);
    TestPeers::PeerCipher server(block.bytes);
    Bytes message(300);
    std::iota(message.begin(), message.end(), uint8_t{0});
    Bytes wire = message;
    // Encrypted as 100 and 200 bytes but decrypted as one run of 300: both ends need to agree on
    // the stream position, not on call boundaries.
    client.EncryptOutgoing(wire.data(), 100);
    client.EncryptOutgoing(wire.data() + 100, 200);
    ASSERT_NE(wire, message);
    server.Decrypt(wire.data(), wire.size());
    EXPECT_EQ(wire, message);
    // The reply uses the opposite direction, whose stream is still at position 0 on both ends.
    server.Encrypt(wire.data(), wire.size());
    client.DecryptIncoming(wire.data(), static_cast<uint32_t>(wire.size()));
    EXPECT_EQ(wire, message);
}

TEST(SessionKeyBlock, WipeLeavesZeros)
{
    SessionKeyBlock block = NumberedBlock();
    block.Wipe();
    EXPECT_EQ(block.bytes, SessionKeyBlock().bytes);
}
