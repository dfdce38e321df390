// The session cipher: the 64-byte key block that a login or instance connection agrees
// on, and the socket filter of two Salsa20 streams (one per direction) built from it.
#pragma once

#include "network/SocketStream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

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
// blocks, which overwrite it with zeros when the pair goes. The states live behind a
// pointer so that the many files that see a session never read the library's headers.
class SessionCipherPair final : public SocketFilter {
public:
    explicit SessionCipherPair(const SessionKeyBlock& keyBlock);
    ~SessionCipherPair() override;
    SessionCipherPair(const SessionCipherPair&) = delete;
    SessionCipherPair& operator=(const SessionCipherPair&) = delete;

    void EncryptOutgoing(uint8_t* bytes, uint32_t length) override;
    void DecryptIncoming(uint8_t* bytes, uint32_t length) override;

private:
    struct Streams;
    std::unique_ptr<Streams> streams_;
};

}  // namespace Network
