// The socket stream's cost per byte: 1 MiB written and read back in 4- and 16-byte
// fields through a stream without a socket, against copying the same bytes with memcpy
// (goal: at most 3 times the copy); and the throughput of two streams over a socket
// pair against plain send and recv calls on one (goal: at least 0.7 times theirs).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "SocketPairTransfer.h"
#include "network/SocketStream.h"

namespace {

constexpr uint32_t kTotal = 1u << 20;
constexpr uint32_t kChunk = 64u << 10;   // written, delivered and read back in turn

// Fields of `Width` bytes: 4 as one network-order word, 16 as a block.
template <uint32_t Width> void WriteField(Network::SocketStream& stream, const uint8_t* source)
{
    if constexpr (Width == 4) {
        uint32_t word;
        std::memcpy(&word, source, 4);
        stream.WriteU32(word);
    } else {
        stream.Write(source, Width);
    }
}

template <uint32_t Width> void ReadField(Network::SocketStream& stream, uint8_t* destination)
{
    if constexpr (Width == 4) {
        const uint32_t word = stream.U32();
        std::memcpy(destination, &word, 4);
    } else {
        stream.Read(destination, Width);
    }
}

template <uint32_t Width> void BM_StreamFields(benchmark::State& state)
{
    auto stream = Network::SocketStream::InMemory();
    stream->Peer()->echo = true;  // what is sent comes back into the ring
    stream->Peer()->incoming.reserve(kChunk);
    std::vector<uint8_t> source(kChunk, 0x5A), destination(kChunk);
    for (auto _ : state) {
        for (uint32_t done = 0; done < kTotal; done += kChunk) {
            for (uint32_t at = 0; at < kChunk; at += Width) WriteField<Width>(*stream, source.data() + at);
            stream->Send(false);
            stream->Receive();
            for (uint32_t at = 0; at < kChunk; at += Width) ReadField<Width>(*stream, destination.data() + at);
            stream->CommitPacket();
        }
        benchmark::DoNotOptimize(destination.data());
    }
    if (stream->Underflow()) state.SkipWithError("the stream ran short");
    state.SetBytesProcessed(int64_t(state.iterations()) * kTotal);
}
BENCHMARK(BM_StreamFields<4>);
BENCHMARK(BM_StreamFields<16>);

// The bytes copied out and back, chunk by chunk, as the stream moves them.
void BM_MemcpyOutAndBack(benchmark::State& state)
{
    std::vector<uint8_t> source(kChunk, 0x5A), buffer(kChunk), destination(kChunk);
    for (auto _ : state) {
        for (uint32_t done = 0; done < kTotal; done += kChunk) {
            std::memcpy(buffer.data(), source.data(), kChunk);
            benchmark::ClobberMemory();
            std::memcpy(destination.data(), buffer.data(), kChunk);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTotal);
}
BENCHMARK(BM_MemcpyOutAndBack);

constexpr uint32_t kPairTotal = 16u << 20;
constexpr uint32_t kPairBlock = 16u << 10;

void BM_SocketPairStreams(benchmark::State& state)
{
    auto [left, right] = Platform::SocketPair();
    Network::SocketStream sender(std::move(left));
    Network::SocketStream receiver(std::move(right));
    std::vector<uint8_t> block(kPairBlock, 1), sink(kPairBlock);
    for (auto _ : state) {
        BenchSupport::TransferThroughStreams(sender, receiver, kPairTotal, block, sink);
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPairTotal);
}
BENCHMARK(BM_SocketPairStreams);

void BM_SocketPairRaw(benchmark::State& state)
{
    BenchSupport::MeasureRawSocketPair(state, kPairTotal, kPairBlock);
}
BENCHMARK(BM_SocketPairRaw);

}  // namespace

BENCHMARK_MAIN();
