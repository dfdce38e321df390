// The socket stream's cost per byte: 1 MiB written and read back in 4- and 16-byte
// fields through a stream without a socket, against the same fields written and read
// plainly (goal: at most 3 times): each field put into a buffer in network order after a
// check that it fits, the buffer copied out and back as the transport moves it, and each
// field taken back after a check that it is there. The bytes copied out and back with
// memcpy alone, the old baseline, are printed beside without a goal: they leave out the
// fields, one call, one check and one byte-order turn each, that the stream is asked for.
// And the throughput of two streams over a socket pair against plain send and recv calls
// on one (goal: at least 0.7 times theirs).
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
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

// Plain fields: written with a room check and read with a check of what is left, one at
// a time, in network order; the chunk copied out and back between.
template <uint32_t Width> void BM_PlainFieldsOutAndBack(benchmark::State& state)
{
    std::vector<uint8_t> source(kChunk, 0x5A), sent(kChunk), ring(kChunk), destination(kChunk);
    for (auto _ : state) {
        for (uint32_t done = 0; done < kTotal; done += kChunk) {
            uint32_t length = 0;
            for (uint32_t at = 0; at < kChunk; at += Width) {
                if (Width > kChunk - length) std::abort();
                if constexpr (Width == 4) {
                    uint32_t word;
                    std::memcpy(&word, source.data() + at, 4);
                    word = __builtin_bswap32(word);
                    std::memcpy(sent.data() + length, &word, 4);
                } else {
                    std::memcpy(sent.data() + length, source.data() + at, Width);
                }
                length += Width;
                benchmark::DoNotOptimize(length);
            }
            std::memcpy(ring.data(), sent.data(), length);
            benchmark::ClobberMemory();
            uint32_t read = 0;
            for (uint32_t at = 0; at < kChunk; at += Width) {
                if (Width > length - read) std::abort();
                if constexpr (Width == 4) {
                    uint32_t word;
                    std::memcpy(&word, ring.data() + read, 4);
                    word = __builtin_bswap32(word);
                    std::memcpy(destination.data() + at, &word, 4);
                } else {
                    std::memcpy(destination.data() + at, ring.data() + read, Width);
                }
                read += Width;
                benchmark::DoNotOptimize(read);
            }
        }
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTotal);
}
BENCHMARK(BM_PlainFieldsOutAndBack<4>);
BENCHMARK(BM_PlainFieldsOutAndBack<16>);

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

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    bool met = true;
    Bench::CompareWithoutGoal(reporter, "BM_StreamFields<4>", "BM_MemcpyOutAndBack", "1 MiB in 4-byte fields");
    Bench::CompareWithoutGoal(reporter, "BM_StreamFields<16>", "BM_MemcpyOutAndBack", "1 MiB in 16-byte fields");
    met = Bench::CompareRuns(reporter, "BM_StreamFields<4>", "BM_PlainFieldsOutAndBack<4>", "1 MiB in 4-byte fields",
                             3.0) &&
          met;
    met = Bench::CompareRuns(reporter, "BM_StreamFields<16>", "BM_PlainFieldsOutAndBack<16>",
                             "1 MiB in 16-byte fields", 3.0) &&
          met;
    met = Bench::CompareSpeedup(reporter, "BM_SocketPairStreams", "BM_SocketPairRaw",
                                "16 MiB through two streams over a socket pair", 0.7) &&
          met;
    return met ? 0 : 1;
}
