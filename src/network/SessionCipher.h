// The session cipher: the 64-byte key block that a login or instance connection agrees
// on, and the socket filter of two Salsa20 streams (one per direction) built from it.
#pragma once

#include "network/SocketStream.h"

#include <array>
#include <cstdint>
#include <span>

#include <crypto++/salsa.h>

namespace Network {

// Bytes 0-31 the key of both directions, 32-39 the IV of the client-to-server stream,
// 48-55 the IV of the server-to-client stream; 40-47 and 56-63 are not used. Wiped when
// it goes.
struct SessionKeyBlock {
    static constexpr uint32_t kSize = 64;
    static constexpr uint32_t kKeyBytes = 32;
    static constexpr uint32_t kIvBytes = 8;
    static constexpr uint32_t kOutgoingIv = 32;
    static constexpr uint32_t kIncomingIv = 48;

    SessionKeyBlock() = default;
    explicit SessionKeyBlock(std::span<const uint8_t, kSize> from);
    SessionKeyBlock(const SessionKeyBlock&) = default;
    SessionKeyBlock& operator=(const SessionKeyBlock&) = default;
    ~SessionKeyBlock() { Wipe(); }
    // Overwrites the block with zeros.
    void Wipe();

    std::array<uint8_t, kSize> bytes{};
};

// Every byte that leaves passes through `outgoing`, every byte that arrives through
// `incoming`, each one continuous key stream from position 0. There is no MAC: the
// peers speak plain Salsa20. The cipher states hold the key in the library's secure
// blocks, which overwrite it with zeros when the pair goes.
class SessionCipherPair final : public SocketFilter {
public:
    explicit SessionCipherPair(const SessionKeyBlock& keyBlock);

    void EncryptOutgoing(uint8_t* bytes, uint32_t length) override { outgoing_.ProcessData(bytes, bytes, length); }
    void DecryptIncoming(uint8_t* bytes, uint32_t length) override { incoming_.ProcessData(bytes, bytes, length); }

private:
    CryptoPP::Salsa20::Encryption outgoing_;
    CryptoPP::Salsa20::Encryption incoming_;
};

}  // namespace Network
