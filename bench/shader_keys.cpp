// Shader cache lookups in a 5,000-entry "ShaderCache.dat" against a hash map of the same
// keys with the same LZ4 decode (goal: at most 1.5 times the map), and the key of each
// sample program (median of repetitions).
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <lz4.h>

#include "platform/Text.h"
#include "shaders/ShaderCache.h"
#include "shaders/ShaderFragments.h"
#include "shaders/ShaderKey.h"

namespace {

// Times two ways of fetching code by its text key and, separately, the computing of keys from
// fragment names. Both lookup benchmarks share one fixture, built on first use, which holds the
// same codes twice: in a cache file image and as LZ4 blocks in a hash map. They step through one
// shuffled key list, so the ratio main asks for compares equal work. The key benchmark uses
// neither copy; it needs the fragment tables, which are loaded before its timed loop.
constexpr int kEntries = 5000;

// Code that compresses about as well as shader code: runs of a few words.
std::vector<uint8_t> FakeCode(std::mt19937& random)
{
    // Lengths run from 1024 to 4095 bytes, so they fit the fixture's 16-bit size and its 8192-byte
    // buffer.
    std::vector<uint8_t> code(1024 + random() % 3072);
    for (size_t i = 0; i < code.size(); i += 4) {
        // About one word in four is random; the rest step through 0, 4, 8 up to 60 and start again
        // after 64 bytes, which gives LZ4 repeats to find.
        const uint32_t word = random() % 4 == 0 ? static_cast<uint32_t>(random()) : static_cast<uint32_t>(i % 64);
        // The length need not be a multiple of 4, so the last word may be cut: with 1026 bytes,
        // the word at 1024 writes two.
        for (size_t b = 0; b < 4 && i + b < code.size(); ++b) code[i + b] = static_cast<uint8_t>(word >> (8 * b));
    }
    return code;
}

struct CacheFixture {
    std::unique_ptr<Renderer::ShaderCacheFile> table;
    std::unordered_map<std::wstring, std::pair<std::vector<uint8_t>, uint16_t>> map;  // block, size
    std::vector<std::wstring> keys;                                                     // shuffled
    std::vector<uint8_t> buffer = std::vector<uint8_t>(8192);

    CacheFixture()
    {
        std::mt19937 random(5);
        std::map<Utility::Sha256Digest, std::vector<uint8_t>> codes;
        for (int i = 0; i < kEntries; ++i) codes[Utility::Sha256(&i, sizeof i)] = FakeCode(random);
        table = std::make_unique<Renderer::ShaderCacheFile>(Renderer::BuildShaderCacheFile(codes), L"bench");
        for (const auto& [key, code] : codes) {
            std::vector<uint8_t> block(LZ4_compressBound(static_cast<int>(code.size())));
            // Inside the call block.size() is still the worst-case bound; the resize then trims
            // the block to the length LZ4 returned, which the decoder later takes as its source
            // size.
            block.resize(LZ4_compress_default(reinterpret_cast<const char*>(code.data()),
                                              reinterpret_cast<char*>(block.data()), static_cast<int>(code.size()),
                                              static_cast<int>(block.size())));
            const std::wstring text = Platform::WideFromUtf8(Platform::HexFromBytes(key));
            map.emplace(text, std::pair(std::move(block), static_cast<uint16_t>(code.size())));
            keys.push_back(text);
        }
        // The ordered map hands out its keys in digest order; the shuffle breaks that up, and the
        // fixed seed keeps the order the same between runs.
        std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    }
};

CacheFixture& Cache()
{
    static CacheFixture fixture;
    return fixture;
}

void CacheFileFind(benchmark::State& state)
{
    CacheFixture& fixture = Cache();
    size_t i = 0;
    for (auto _ : state) {
        // The result is dereferenced unchecked, so each key asked for must be in the file; table
        // and keys are built from the same codes.
        const auto code = fixture.table->Find(fixture.keys[i]);
        benchmark::DoNotOptimize(code->data());
        if (++i == fixture.keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CacheFileFind);

void HashMapFindAndDecode(benchmark::State& state)
{
    CacheFixture& fixture = Cache();
    size_t i = 0;
    for (auto _ : state) {
        const auto& [block, size] = fixture.map.find(fixture.keys[i])->second;
        // Decoding stops at the stored uncompressed size. The 8192 is the room in the fixture's
        // buffer, so the two must change together.
        const int decoded = LZ4_decompress_safe_partial(reinterpret_cast<const char*>(block.data()),
                                                        reinterpret_cast<char*>(fixture.buffer.data()),
                                                        static_cast<int>(block.size()), size, 8192);
        benchmark::DoNotOptimize(decoded);
        if (++i == fixture.keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HashMapFindAndDecode);

struct SampleProgram {
    std::vector<std::string> fragments;
    const char* profile;
};

// The lit and shadow programs of a textured mesh with lighting on.
const SampleProgram kSamplePrograms[] = {
    {{"input_vectors", "input_uv", "perform_tangent_flip", "transform_vectors_to_world", "create_binormal",
      "output_uv", "projection", "vectors_to_pixel_shader"},
     "vs_3_0"},
    {{"input_uv1", "basic_texture", "get_normal_gloss", "normal_to_world", "get_irradience_values",
      "calculate_reflection_vector", "begin_lighting", "add_diffuse_irradience_cube", "add_specular_irradience_cube", "end_lighting", "fog", "output"},
     "ps_3_0"},
    {{"input_vectors", "input_uv", "perform_tangent_flip", "transform_vectors_to_world", "create_binormal",
      "shadow_map_projection", "output_uv"},
     "vs_3_0"},
    {{"input_uv1", "shadow_map_output"}, "ps_3_0"},
};

Renderer::FragmentTables& SampleTables()
{
    static Renderer::FragmentTables tables = [] {
        // LoadFragmentFiles is given no path, so the process's current directory is switched for
        // the load and then put back for whatever uses relative paths later.
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(DKR_SOURCE_DIR) / "content" / "files");
        Renderer::FragmentTables loaded;
        Renderer::LoadFragmentFiles(loaded);
        std::filesystem::current_path(previous);
        return loaded;
    }();
    return tables;
}

void SampleProgramKey(benchmark::State& state)
{
    const SampleProgram& program = kSamplePrograms[state.range(0)];
    const Renderer::ShaderMacroTable macros = {{"OPAQUE", ""}, {"SHADOW_MAPPING", ""}};
    Renderer::FragmentTables& tables = SampleTables();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Renderer::ComputeShaderKey(tables, program.fragments, macros, program.profile));
    }
}
// Both ends of the range count, giving 0 to 3, the indexes of kSamplePrograms; a fifth program
// would need the upper end raised.
BENCHMARK(SampleProgramKey)->DenseRange(0, 3)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    return Bench::RunComparing(argc, argv,
                               {
                                   {"CacheFileFind", "HashMapFindAndDecode", "cache file lookups in 5,000 entries", 1.5}
                               });
}
