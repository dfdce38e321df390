// Moving a run of bytes across a socket pair as fast as it takes them: through two
// socket streams (whatever filters they carry) or with plain send and recv calls, so
// that the stream's cost shows against the bare socket's.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "network/SocketStream.h"
#include "platform/Socket.h"

namespace BenchSupport {

// Writes `total` bytes into `sender` in blocks of `block` bytes and reads them back out
// of `receiver` block by block, both without waiting. `sink` receives the last block.
inline void TransferThroughStreams(Network::SocketStream& sender, Network::SocketStream& receiver, uint32_t total,
                                   const std::vector<uint8_t>& block, std::vector<uint8_t>& sink)
{
    const auto size = static_cast<uint32_t>(block.size());
    uint32_t written = 0, read = 0;
    while (read < total) {
        if (written < total && sender.SendLength() + size <= Network::SocketStream::kSendBufferSize) {
            sender.Write(block.data(), size);
            written += size;
        }
        sender.Send(false);
        receiver.Receive();
        while (receiver.Unread() >= size) {
            receiver.Read(sink.data(), size);
            read += size;
        }
        receiver.CommitPacket();
    }
}

// The same bytes with send and recv on two non-blocking sockets.
inline void TransferRaw(Platform::Socket& left, Platform::Socket& right, uint32_t total,
                        const std::vector<uint8_t>& block, std::vector<uint8_t>& sink)
{
    uint32_t sent = 0, read = 0;
    while (read < total) {
        if (sent < total) {
            const int64_t n = left.Send(block.data(), block.size());
            if (n > 0) sent += uint32_t(n);
        }
        const int64_t got = right.Receive(sink.data(), sink.size());
        if (got > 0) read += uint32_t(got);
    }
}

// The bare socket pair's throughput, the measure the streams are held against.
inline void MeasureRawSocketPair(benchmark::State& state, uint32_t total, uint32_t blockSize)
{
    auto [left, right] = Platform::SocketPair();
    left.SetNonBlocking(true);
    right.SetNonBlocking(true);
    std::vector<uint8_t> block(blockSize, 1), sink(blockSize);
    for (auto _ : state) {
        TransferRaw(left, right, total, block, sink);
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * total);
}

}  // namespace BenchSupport
