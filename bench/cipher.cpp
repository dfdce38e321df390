// The session cipher's cost: the pair over 128 KiB against the library's Salsa20 over
// the same bytes (goal: at least 0.8 times its throughput), the cost of small calls (1 to
// 16 bytes, as fields are filtered), and the login key agreement (goal: median below
// 100 ms).
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <array>
#include <numeric>
#include <vector>

#include <crypto++/salsa.h>

#include "LoopbackLoginServer.h"
#include "network/LoginHandshake.h"
#include "network/SessionCipher.h"

namespace {

constexpr uint32_t kBytes = 128u << 10;

Network::SessionKeyBlock Block()
{
    Network::SessionKeyBlock block;
    std::iota(block.bytes.begin(), block.bytes.end(), uint8_t{3});
    return block;
}

void BM_SessionCipherPair(benchmark::State& state)
{
    Network::SessionCipherPair pair(Block());
    std::vector<uint8_t> bytes(kBytes, 0x5A);
    for (auto _ : state) {
        pair.EncryptOutgoing(bytes.data(), kBytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_SessionCipherPair);

void BM_Salsa20ProcessData(benchmark::State& state)
{
    const Network::SessionKeyBlock block = Block();
    CryptoPP::Salsa20::Encryption cipher;
    cipher.SetKeyWithIV(block.bytes.data(), 32, block.bytes.data() + 32, 8);
    std::vector<uint8_t> bytes(kBytes, 0x5A);
    for (auto _ : state) {
        cipher.ProcessData(bytes.data(), bytes.data(), kBytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_Salsa20ProcessData);

// One call of `range(0)` bytes; the time per iteration is the time per call.
void BM_SessionCipherSmallCalls(benchmark::State& state)
{
    Network::SessionCipherPair pair(Block());
    std::array<uint8_t, 16> bytes{};
    const auto length = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        pair.EncryptOutgoing(bytes.data(), length);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_SessionCipherSmallCalls)->DenseRange(1, 16);

void BM_DeriveSessionKeys(benchmark::State& state)
{
    const TestPeers::LoginServerHandshake server;
    Network::LoginHandshake client;
    for (auto _ : state) {
        client.DeriveSessionKeys(server.EphemeralPublicKey());
        benchmark::DoNotOptimize(client.KeyBlock().bytes.data());
    }
}
BENCHMARK(BM_DeriveSessionKeys)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    bool met = true;
    met = Bench::CompareSpeedup(reporter, "BM_SessionCipherPair", "BM_Salsa20ProcessData",
                                "the session cipher over 128 KiB", 0.8) &&
          met;
    // Its unit is the millisecond.
    const auto median = reporter.nanoseconds.find("BM_DeriveSessionKeys/repeats:5_median");
    if (median != reporter.nanoseconds.end())
        met = Bench::PrintGoal("the login key agreement, median", median->second, "1 ms", 100.0) && met;
    return met ? 0 : 1;
}
