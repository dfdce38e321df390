// Streams without a socket for tests of message readers and writers.
#pragma once

#include "network/SocketStream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace TestSupport {

// A stream whose ring holds `bytes`, as though they had just been received.
inline std::unique_ptr<Network::SocketStream> StreamOf(std::span<const uint8_t> bytes)
{
    return Network::SocketStream::InMemory(bytes);
}

// A stream to write into; Written() gives what was appended.
inline std::unique_ptr<Network::SocketStream> WriteStream()
{
    return Network::SocketStream::InMemory();
}

// Everything written to a stream without a socket: what it already sent, then what
// waits in its send buffer.
inline std::vector<uint8_t> Written(const Network::SocketStream& stream)
{
    std::vector<uint8_t> bytes;
    if (stream.Peer()) bytes = stream.Peer()->sent;
    const auto waiting = stream.SendBuffer();
    bytes.insert(bytes.end(), waiting.begin(), waiting.end());
    return bytes;
}

}  // namespace TestSupport
