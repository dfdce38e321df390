// Feeds arbitrary server key-exchange payloads (128 bytes, short inputs padded with
// zeros) to the key agreement: each ends in a key block or "General Dovo Failure".
#include "network/LoginHandshake.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Network::LoginHandshake handshake;
    std::array<uint8_t, Network::LoginHandshake::kEphemeralKeyBytes> reply{};
    std::copy(data, data + std::min(size, reply.size()), reply.begin());
    try {
        handshake.DeriveSessionKeys(reply);
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()) != "General Dovo Failure") std::abort();
    }
    return 0;
}
