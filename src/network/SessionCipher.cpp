// The key block and the Salsa20 pair.
#include "network/SessionCipher.h"

#include <algorithm>

#include <crypto++/misc.h>

namespace Network {

SessionKeyBlock::SessionKeyBlock(std::span<const uint8_t, kSize> from)
{
    std::copy(from.begin(), from.end(), bytes.begin());
}

void SessionKeyBlock::Wipe()
{
    CryptoPP::SecureWipeArray(bytes.data(), bytes.size());
}

SessionCipherPair::SessionCipherPair(const SessionKeyBlock& keyBlock)
{
    const uint8_t* block = keyBlock.bytes.data();
    outgoing_.SetKeyWithIV(block, SessionKeyBlock::kKeyBytes, block + SessionKeyBlock::kOutgoingIv,
                           SessionKeyBlock::kIvBytes);
    incoming_.SetKeyWithIV(block, SessionKeyBlock::kKeyBytes, block + SessionKeyBlock::kIncomingIv,
                           SessionKeyBlock::kIvBytes);
}

}  // namespace Network
