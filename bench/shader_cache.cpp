// A warm start's shader lookups through the cache table against the same lookups done
// plainly: the keys computed, each code's LZ4 block found in a hash map, decoded, and its
// constant table read (goal: at most twice its time); and the cold compile of the static
// mesh set's programs (p50 reported). The older baseline, a hash map of the codes already
// decoded, is still printed without a goal: it leaves out decoding the block the table
// stores each code as, half the lookup's time in a profile (the other half reading the
// constant table, as both do).
#include "BenchRatio.h"
#include "shaders/ShaderCache.h"
#include "shaders/ShaderFragments.h"
#include "shaders/StaticPrograms.h"

#include <lz4.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <unordered_map>

namespace {

using namespace Renderer;

struct WarmStart {
    WarmStart()
    {
        std::filesystem::current_path(std::filesystem::path(DKR_SOURCE_DIR) / "content" / "files");
        LoadShaderFragmentFiles(system);
        // The shaders the table holds: a warm start finds them without compiling.
        for (bool shaderModel3 : {true, false})
            for (StaticProgramShader& shader : StaticProgramShaders(system, shaderModel3))
                if (const auto code = system.cacheTable->Find(shader.key)) {
                    decoded.emplace(shader.key, std::vector<uint8_t>(code->begin(), code->end()));
                    std::vector<char> block(size_t(LZ4_compressBound(int(code->size()))));
                    block.resize(size_t(LZ4_compress_default(reinterpret_cast<const char*>(code->data()), block.data(),
                                                             int(code->size()), int(block.size()))));
                    compressed.emplace(shader.key, Compressed{std::move(block), int(code->size())});
                    held.push_back(std::move(shader));
                }
    }
    ShaderSystem system;
    std::vector<StaticProgramShader> held;
    std::unordered_map<std::wstring, std::vector<uint8_t>> decoded;
    struct Compressed {
        std::vector<char> block;
        int size;
    };
    std::unordered_map<std::wstring, Compressed> compressed;
};

WarmStart& Warm()
{
    static WarmStart warm;
    return warm;
}

void CacheTableLookups(benchmark::State& state)
{
    WarmStart& warm = Warm();
    size_t bytes = 0;
    for (auto _ : state)
        for (const StaticProgramShader& s : warm.held)
            GetOrCompileShader(s.macros, warm.system, s.entry, s.fragments, s.profile,
                               [&bytes](std::span<const uint8_t> code, Platform::ID3DXConstantTable*) {
                                   bytes += code.size();
                               });
    benchmark::DoNotOptimize(bytes);
    state.counters["shaders"] = double(warm.held.size());
}
BENCHMARK(CacheTableLookups)->Unit(benchmark::kMillisecond);

// The same keys computed, then the decoded code found in a hash map and its constant
// table read.
void DecodedMapLookups(benchmark::State& state)
{
    WarmStart& warm = Warm();
    size_t bytes = 0;
    for (auto _ : state)
        for (const StaticProgramShader& s : warm.held) {
            const auto found = warm.decoded.find(ComputeShaderKey(warm.system, s.fragments, s.macros, s.profile));
            Platform::ComPtr<Platform::ID3DXConstantTable> table;
            Platform::D3DXGetShaderConstantTableEx(found->second, Platform::D3DXCONSTTABLE_LARGEADDRESSAWARE,
                                                   table.Receive());
            bytes += found->second.size();
        }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(DecodedMapLookups)->Unit(benchmark::kMillisecond);

// The same keys computed, each code's block found in a hash map and decoded, and its
// constant table read.
void CompressedMapLookups(benchmark::State& state)
{
    WarmStart& warm = Warm();
    std::vector<uint8_t> code(65536);
    size_t bytes = 0;
    for (auto _ : state)
        for (const StaticProgramShader& s : warm.held) {
            const auto found = warm.compressed.find(ComputeShaderKey(warm.system, s.fragments, s.macros, s.profile));
            const int size = LZ4_decompress_safe(found->second.block.data(), reinterpret_cast<char*>(code.data()),
                                                 int(found->second.block.size()), int(code.size()));
            Platform::ComPtr<Platform::ID3DXConstantTable> table;
            Platform::D3DXGetShaderConstantTableEx(std::span<const uint8_t>(code.data(), size_t(std::max(size, 0))),
                                                   Platform::D3DXCONSTTABLE_LARGEADDRESSAWARE, table.Receive());
            bytes += size_t(size);
        }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(CompressedMapLookups)->Unit(benchmark::kMillisecond);

// The lit and shadow shaders of the static mesh set, compiled from their fragments.
void ColdCompile()
{
    WarmStart& warm = Warm();
    std::vector<StaticProgramShader> fixed;
    for (const StaticProgramShader& s : StaticProgramShaders(warm.system, true))
        if (s.program.starts_with("fixed_")) fixed.push_back(s);
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (const StaticProgramShader& s : fixed) CompileShader(warm.system, s.entry, s.fragments, s.macros, s.profile);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("Cold compile of the fixed set's %zu shaders: p50 %.1f ms\n", fixed.size(), times[times.size() / 2]);
}

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "CacheTableLookups", "DecodedMapLookups",
                              "Warm-start lookups through the cache table, against codes held decoded");
    const bool met = Bench::CompareRuns(reporter, "CacheTableLookups", "CompressedMapLookups",
                                        "Warm-start lookups through the cache table", 2.0);
    ColdCompile();
    return met ? 0 : 1;
}
