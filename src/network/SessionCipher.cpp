// The key block and the Salsa20 pair.
#include "network/SessionCipher.h"

#include <algorithm>

#include <crypto++/misc.h>
#include <crypto++/salsa.h>

namespace Network {

// Copies a 64-byte key block and sets up two Salsa20 streams from it that work in place on the
// caller's buffer. Both share the key and differ only by IV. Each keeps its position between
// calls, so bytes must pass through once and in wire order.
SessionKeyBlock::SessionKeyBlock(std::span<const uint8_t, kSize> from)
{
    std::copy(from.begin(), from.end(), bytes.begin());
}

void SessionKeyBlock::Wipe()
{
    // An ordinary fill just before destruction could be optimised away as a dead store.
    CryptoPP::SecureWipeArray(bytes.data(), bytes.size());
}

struct SessionCipherPair::Streams {
    CryptoPP::Salsa20::Encryption outgoing;
    CryptoPP::Salsa20::Encryption incoming;
};

SessionCipherPair::SessionCipherPair(const SessionKeyBlock& keyBlock) : streams_(std::make_unique<Streams>())
{
    const uint8_t* block = keyBlock.bytes.data();
    streams_->outgoing.SetKeyWithIV(block, SessionKeyBlock::kKeyBytes, block + SessionKeyBlock::kOutgoingIv,
                                    SessionKeyBlock::kIvBytes);
    streams_->incoming.SetKeyWithIV(block, SessionKeyBlock::kKeyBytes, block + SessionKeyBlock::kIncomingIv,
                                    SessionKeyBlock::kIvBytes);
}

// Defined here because deleting Streams needs its complete type.
SessionCipherPair::~SessionCipherPair() = default;

void SessionCipherPair::EncryptOutgoing(uint8_t* bytes, uint32_t length)
{
    streams_->outgoing.ProcessData(bytes, bytes, length);
}

void SessionCipherPair::DecryptIncoming(uint8_t* bytes, uint32_t length)
{
    streams_->incoming.ProcessData(bytes, bytes, length);
}

}  // namespace Network
