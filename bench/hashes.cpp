// Throughput of the program's hashes: SHA-256 (against Crypto++'s on the same bytes, in the
// same run) and MurmurHash2, over 1 MiB and over short path components. Prints the ratio of
// the two SHA-256 speeds at the end; the program's own must reach 80% of Crypto++'s.
#include "app/Hashes.h"
#include "app/Sha256.h"

#include "BenchRatio.h"

#include <benchmark/benchmark.h>
#include <crypto++/sha.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kLarge = 1u << 20;

// Built once, on the first call, and shared by the 1 MiB benchmarks. They fetch it before their
// timing loops, so filling the buffer is not measured. The fixed seed gives the same bytes in
// every run.
const std::vector<uint8_t>& LargeInput()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out(kLarge);
        uint32_t seed = 1;
        for (uint8_t& b : out) {
            // The multiplication wraps modulo 2^32, which unsigned arithmetic defines. Only the
            // top byte is used below, because the low bits of such a generator repeat after short
            // periods.
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
        return out;
    }();
    return bytes;
}

// Components of asset paths as the pack hashes them: UTF-16LE bytes of a lower-cased name.
const std::vector<std::vector<uint8_t>>& ShortInputs()
{
    static const std::vector<std::vector<uint8_t>> inputs = [] {
        std::vector<std::vector<uint8_t>> out;
        for (const char* name : {"metadata", "art", "textures", "monsters", "rat.ot", "uisettings.xml",
                                 "characterselectbackground.dds", "data", "stats.dat", "shaders"}) {
            std::vector<uint8_t> bytes;
            // A zero high byte after each character gives UTF-16LE, which holds because these
            // names are all ASCII: "art" becomes 61 00 72 00 74 00, six bytes.
            for (const char* c = name; *c; ++c) {
                bytes.push_back(static_cast<uint8_t>(*c));
                bytes.push_back(0);
            }
            out.push_back(bytes);
        }
        return out;
    }();
    return inputs;
}

// Bytes hashed in one pass over the short inputs: the names have 96 characters together, so 192.
// The short benchmarks multiply this by their iterations, since one iteration hashes the whole
// list.
uint64_t ShortBytes()
{
    uint64_t total = 0;
    for (const auto& input : ShortInputs()) total += input.size();
    return total;
}

void OwnSha256Large(benchmark::State& state)
{
    const auto& input = LargeInput();
    for (auto _ : state) {
        Utility::Sha256Digest digest;
        Utility::Sha256(input.data(), kLarge, digest);
        // Makes the digest count as used, so the compiler can't drop the hashing as dead code.
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLarge);
}

// Runs the loop of OwnSha256Large with the hardware path switched off. The setting outlasts this
// call, so it has to be turned on again at the end: OwnSha256Short is registered later and would
// otherwise be timed with the setting still off.
void OwnSha256PortableLarge(benchmark::State& state)
{
    Utility::Sha256Detail::UseHardware(false);
    OwnSha256Large(state);
    Utility::Sha256Detail::UseHardware(true);
}

void CryptoPPSha256Large(benchmark::State& state)
{
    const auto& input = LargeInput();
    // CalculateDigest finishes the hash and leaves the object ready for a new message, so one
    // object serves the whole loop and its construction is not timed.
    CryptoPP::SHA256 hash;
    for (auto _ : state) {
        uint8_t digest[CryptoPP::SHA256::DIGESTSIZE];
        hash.CalculateDigest(digest, input.data(), kLarge);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLarge);
}

// Shows the cost of starting and finishing a hash. SHA-256 adds at least nine bytes of padding, so
// nine of the names fit one 64-byte block and only "characterselectbackground.dds" takes two (58 +
// 9 = 67 bytes).
void OwnSha256Short(benchmark::State& state)
{
    const auto& inputs = ShortInputs();
    for (auto _ : state) {
        for (const auto& input : inputs) {
            Utility::Sha256Digest digest;
            Utility::Sha256(input.data(), static_cast<uint32_t>(input.size()), digest);
            benchmark::DoNotOptimize(digest);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * ShortBytes()));
}

void CryptoPPSha256Short(benchmark::State& state)
{
    const auto& inputs = ShortInputs();
    CryptoPP::SHA256 hash;
    for (auto _ : state) {
        for (const auto& input : inputs) {
            uint8_t digest[CryptoPP::SHA256::DIGESTSIZE];
            hash.CalculateDigest(digest, input.data(), input.size());
            benchmark::DoNotOptimize(digest);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * ShortBytes()));
}

void MurmurHash2Large(benchmark::State& state)
{
    const auto& input = LargeInput();
    for (auto _ : state) benchmark::DoNotOptimize(Utility::MurmurHash2(input.data(), kLarge, 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * kLarge);
}

void MurmurHash2Short(benchmark::State& state)
{
    const auto& inputs = ShortInputs();
    for (auto _ : state) {
        for (const auto& input : inputs) {
            benchmark::DoNotOptimize(Utility::MurmurHash2(input.data(), static_cast<uint32_t>(input.size()), 0));
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * ShortBytes()));
}

// Each benchmark is reported under its function's name, and main puts together the names of the
// Large and Short SHA-256 pairs from text. Renaming one of those functions without changing main
// would drop its comparison.
BENCHMARK(OwnSha256Large);
BENCHMARK(CryptoPPSha256Large);
BENCHMARK(OwnSha256PortableLarge);
BENCHMARK(OwnSha256Short);
BENCHMARK(CryptoPPSha256Short);
BENCHMARK(MurmurHash2Large);
BENCHMARK(MurmurHash2Short);

// Console output as usual, plus the throughput of every run kept for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto found = run.counters.find("bytes_per_second");
            // Aggregate rows, such as the mean over repetitions, are passed over. When a function
            // runs several times, each run replaces the value before it, so the last one counts.
            if (found != run.counters.end() && run.run_type == Run::RT_Iteration) {
                bytesPerSecond[run.run_name.function_name] = found->second.value;
            }
        }
    }
    std::map<std::string, double> bytesPerSecond;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("SHA-256 block function: %s\n",
                Utility::Sha256Detail::HardwareAvailable() ? "x86 SHA extensions" : "portable");
    // Throughput over the same bytes: the speed-up over the library's is their ratio.
    bool met = true;
    for (const char* size : {"Large", "Short"}) {
        const std::string own = std::string("OwnSha256") + size;
        const std::string theirs = std::string("CryptoPPSha256") + size;
        // A filter on the command line can leave out either side of a pair. That size is then
        // skipped and has no effect on the exit code.
        if (!reporter.bytesPerSecond.contains(own) || !reporter.bytesPerSecond.contains(theirs)) continue;
        const double ratio = reporter.bytesPerSecond.at(own) / reporter.bytesPerSecond.at(theirs);
        // Only the 1 MiB ratio decides the exit code. For example, 1.6 GB/s against 2.0 GB/s gives
        // 0.8, right at the goal.
        if (size[0] == 'L')
            met = Bench::PrintGoal("SHA-256 of 1 MiB", ratio, theirs.c_str(), 0.8, true);
        else
            Bench::PrintRatio("SHA-256 of path components", ratio, theirs.c_str(), true);
    }
    return met ? 0 : 1;
}
