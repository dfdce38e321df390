// Reading terrain text from the pack: a generated dungeon graph of 20,000 nodes (about
// 2 MB) and 10,000 edge type files, each next to a plain loop over the same files in the
// same run: each opened through the pack and decoded to text, split at white space,
// numbers converted with std::from_chars. The goal is within 3 times the plain loop. The
// old baseline, the same loop over texts already decoded in memory, is printed beside
// without a goal: it leaves out finding and opening each file in the pack and decoding
// its bytes, which the readers are asked to do for every file.
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchPack.h"
#include "Resource/ResourceManager.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "platform/System.h"
#include "terrain/EdgeType.h"
#include "terrain/TerrainGraph.h"

namespace {

using Bench::TextFile;

constexpr uint32_t kNodes = 20000;
constexpr uint32_t kEdgeTypes = 10000;
const std::wstring kGraphPath = L"Metadata/Terrain/Bench/big.dgr";

std::wstring EdgeTypePath(uint32_t i)
{
    return L"Metadata/Terrain/Bench/Edges/edge" + std::to_wstring(i) + L".et";
}

// A chain of rooms on a grid, each joined to the next by a corridor with a bend.
std::wstring GraphText()
{
    std::wstring text = L"version 16\r\nSize: 200 100\r\nResolution: 1000 1000\r\n"
                        L"MasterFile: \"Metadata/Terrain/Bench/master.tsi\"\r\nNodes: " +
                        std::to_wstring(kNodes) + L"\r\nEdges: " + std::to_wstring(kNodes - 1) +
                        L"\r\n\"Metadata/Terrain/Bench/floor.gt\" \"\" \"\"\r\nDefault%: 30 10 5\r\n";
    for (uint32_t i = 0; i < kNodes; ++i) {
        const uint32_t x = i % 200;
        const uint32_t y = i / 200;
        std::wstring edges = i == 0 ? L"1 0" : i + 1 == kNodes ? L"1 " + std::to_wstring(i - 1)
                                                               : L"2 " + std::to_wstring(i - 1) + L" " + std::to_wstring(i);
        text += std::to_wstring(x * 5) + L" " + std::to_wstring(y * 5) + L" " + edges + L" \"room\" R90 2 \"accessible\" " +
                L"\"goldenchest\" 100 " + std::to_wstring(i % 3) + L" N\r\n";
    }
    for (uint32_t i = 0; i + 1 < kNodes; ++i) {
        text += std::to_wstring(i) + L" " + std::to_wstring(i + 1) + L" 2 " + std::to_wstring(i % 200 * 5 + 2) + L" " +
                std::to_wstring(i / 200 * 5) + L" " + std::to_wstring(i % 200 * 5 + 3) + L" " +
                std::to_wstring(i / 200 * 5 + 1) + L" 100 0 \"Metadata/Terrain/Bench/path.et\" 2 50 10 5 0 P N 1\r\n";
    }
    return text;
}

// A pack in the temporary folder with the graph, the edge types and the ground types
// they name, open as the process pack; the decoded texts for the plain loops.
struct Fixture {
    Fixture()
        : pack("dkr_bench_terrain", [this](File::PackFile& writer) {
            writer.WriteFile(L"Metadata/Terrain/Bench/floor.gt", TextFile(L"Floor 1 1 1 1 0 \"Stone\""));
            writer.WriteFile(L"Metadata/Terrain/Bench/wall.gt", TextFile(L"Wall 0 0 0 1 0"));
            writer.WriteFile(L"Metadata/Terrain/Bench/path.et",
                              TextFile(L"Path Metadata/Terrain/Bench/floor.gt Metadata/Terrain/Bench/floor.gt 0 1 0"));
            graphText = GraphText();
            writer.WriteFile(kGraphPath, TextFile(graphText));
            for (uint32_t i = 0; i < kEdgeTypes; ++i) {
                const std::wstring text = L"Edge" + std::to_wstring(i) +
                                          L" Metadata/Terrain/Bench/floor.gt Metadata/Terrain/Bench/wall.gt " +
                                          std::to_wstring(i % 2) + L" " + (i % 3 ? L"1" : L"3") + L" 0 1 0\r\n";
                writer.WriteFile(EdgeTypePath(i), TextFile(text));
                edgeTexts.push_back(text);
            }
        })
    {
    }

    std::wstring graphText;
    std::vector<std::wstring> edgeTexts;
    // Last: filling it sets the fields above.
    Bench::BenchPack pack;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// The plain loop: every white-space separated word, numbers through std::from_chars.
uint64_t SplitAndConvert(const std::wstring& text)
{
    uint64_t sum = 0;
    char digits[32];
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] <= L' ') ++i;
        const size_t start = i;
        while (i < text.size() && text[i] > L' ') ++i;
        const size_t length = i - start;
        if (length == 0) break;
        const wchar_t first = text[start];
        if ((first >= L'0' && first <= L'9') || first == L'-') {
            const size_t n = std::min(length, sizeof digits);
            for (size_t k = 0; k < n; ++k) digits[k] = static_cast<char>(text[start + k]);
            int64_t value = 0;
            std::from_chars(digits, digits + n, value);
            sum += static_cast<uint64_t>(value);
        } else {
            sum += length;
        }
    }
    return sum;
}

void BM_ReadDungeonGraph(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        Resource::ResourceManager manager;
        const Terrain::DungeonGraphHandle graph = Terrain::GetDungeonGraphResource(kGraphPath, manager);
        benchmark::DoNotOptimize(graph->data.nodes.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.graphText.size() * 2));
}
BENCHMARK(BM_ReadDungeonGraph)->Unit(benchmark::kMillisecond);

void BM_PlainSplitGraphText(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(SplitAndConvert(fixture.graphText));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.graphText.size() * 2));
}
BENCHMARK(BM_PlainSplitGraphText)->Unit(benchmark::kMillisecond);

void BM_ReadEdgeTypes(benchmark::State& state)
{
    Shared();
    std::vector<std::wstring> paths;
    for (uint32_t i = 0; i < kEdgeTypes; ++i) paths.push_back(EdgeTypePath(i));
    for (auto _ : state) {
        // Each round reads as an area's load does, in a resource generation of its own (a
        // manager's end collects every parked resource and closes the generation): a
        // ground type one edge type lets go is parked for the next that names it.
        Resource::StartResourceGeneration();
        Resource::ResourceManager manager;
        for (const std::wstring& path : paths) {
            const Terrain::EdgeTypeHandle edge = Terrain::GetEdgeTypeResource(path, manager);
            benchmark::DoNotOptimize(edge->data.size);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEdgeTypes);
}
BENCHMARK(BM_ReadEdgeTypes)->Unit(benchmark::kMillisecond);

void BM_PlainSplitEdgeTypeTexts(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const std::wstring& text : fixture.edgeTexts) sum += SplitAndConvert(text);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEdgeTypes);
}
BENCHMARK(BM_PlainSplitEdgeTypeTexts)->Unit(benchmark::kMillisecond);

// A file of the pack opened as the readers open it, decoded to text, then split.
uint64_t OpenAndSplit(const std::wstring& path)
{
    const auto stream = File::OpenFileStream(path);
    const std::wstring text{std::istreambuf_iterator<wchar_t>(*stream), std::istreambuf_iterator<wchar_t>()};
    return SplitAndConvert(text);
}

void BM_PlainOpenAndSplitGraph(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(OpenAndSplit(kGraphPath));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.graphText.size() * 2));
}
BENCHMARK(BM_PlainOpenAndSplitGraph)->Unit(benchmark::kMillisecond);

void BM_PlainOpenAndSplitEdgeTypes(benchmark::State& state)
{
    Shared();
    std::vector<std::wstring> paths;
    for (uint32_t i = 0; i < kEdgeTypes; ++i) paths.push_back(EdgeTypePath(i));
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const std::wstring& path : paths) sum += OpenAndSplit(path);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEdgeTypes);
}
BENCHMARK(BM_PlainOpenAndSplitEdgeTypes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "BM_ReadDungeonGraph", "BM_PlainSplitGraphText", "reading a graph of 20,000 nodes");
    Bench::CompareWithoutGoal(reporter, "BM_ReadEdgeTypes", "BM_PlainSplitEdgeTypeTexts",
                              "reading 10,000 edge type files");
    bool met = Bench::CompareRuns(reporter, "BM_ReadDungeonGraph", "BM_PlainOpenAndSplitGraph",
                                  "reading a graph of 20,000 nodes", 3.0);
    met = Bench::CompareRuns(reporter, "BM_ReadEdgeTypes", "BM_PlainOpenAndSplitEdgeTypes",
                             "reading 10,000 edge type files", 3.0) &&
          met;
    return met ? 0 : 1;
}
