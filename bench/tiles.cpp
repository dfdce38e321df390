// Tiles: TileSet::Load of a list of 200 generated 1 x 1 and 2 x 2 tiles from a pack,
// next to the same file bytes copied and each tile filed plainly under its eight turned
// keys in the same run (goal: within 4 times). The store files every tile in each
// orientation in four hash maps (by edges and size, by label and whole key, sizes by
// label and edges, sizes by label), which copying the bytes alone, the older baseline,
// leaves out: that ratio is printed without a goal. And
// building both passability layers of a 64 x 64 map of mixed tiles, next to one pass
// writing every byte of both layers (goal: within 3 times).
//
// Each load ends by freeing its tiles; the C library then gives the freed memory back
// to the system and the next load faults it in again, page by page. Where page faults
// are dear (virtual machines) that dominates BM_LoadTileSet; running with
// GLIBC_TUNABLES=glibc.malloc.trim_threshold=100000000 shows the loading work alone.
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BenchPack.h"
#include "Resource/ResourceManager.h"
#include "app/Hashes.h"
#include "app/MathHelpers.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "platform/System.h"
#include "terrain/TileMap.h"
#include "terrain/TileSet.h"

namespace {

using Bench::TextFile;

constexpr uint32_t kTiles = 200;
const std::wstring kListPath = L"Metadata/Terrain/Bench/tiles.txt";

std::wstring TilePath(uint32_t i)
{
    return L"Art/Bench/tile" + std::to_wstring(i) + L".tdt";
}

// Tile i: 2 x 2 for every third, else 1 x 1; a ring of blocked points in layer 0 of
// every other one, the rest uniform and open.
Terrain::Tile MakeTile(uint32_t i)
{
    Terrain::Tile tile;
    tile.name = TilePath(i);
    tile.label = L"bench";
    const int32_t side = i % 3 == 0 ? 2 : 1;
    tile.key.width = tile.key.height = side;
    for (uint32_t n = 0; n < 4; ++n) tile.key.offsetA[n] = tile.key.offsetB[n] = tile.key.SideLength(n);
    tile.subTiles.resize(static_cast<size_t>(side * side));
    for (size_t k = 0; k < tile.subTiles.size(); ++k) {
        Terrain::SubTile& sub = tile.subTiles[k];
        sub.passability.fill(0x55);
        sub.flags = Terrain::SubTile::NoObjectList | Terrain::SubTile::UniformLayer1;
        if (i % 2 == 0) {
            for (int32_t y = 0; y < 31; ++y)
                for (int32_t x = 0; x < 31; ++x) {
                    const int32_t d = std::max(std::abs(x - 15), std::abs(y - 15));
                    const int32_t v = std::min(std::abs(d - 8), 5);
                    sub.passability[static_cast<size_t>(x + 31 * y)] = static_cast<uint8_t>(0x50 | v);
                }
        } else {
            sub.flags |= Terrain::SubTile::UniformLayer0;
        }
        for (size_t h = 0; h < sub.heights.size(); ++h) sub.heights[h] = static_cast<int8_t>((h + i) % 7);
        sub.partName = tile.name + L"_" + std::to_wstring(k);
    }
    tile.cornerGroundTypes.resize(static_cast<size_t>((side + 1) * (side + 1)));
    tile.cornerHeights.assign(tile.cornerGroundTypes.size(), 0);
    return tile;
}

struct Fixture {
    Fixture()
        : pack("dkr_bench_tiles", [this](File::PackFile& writer) {
            std::wstring list;
            for (uint32_t i = 0; i < kTiles; ++i) {
                std::vector<uint8_t> bytes = Terrain::WriteTileData(MakeTile(i));
                writer.WriteFile(TilePath(i), bytes);
                files.push_back(std::move(bytes));
                list += std::to_wstring(1 + i % 5) + L" \"" + TilePath(i) + L"\"\r\n";
            }
            listBytes = TextFile(list);
            writer.WriteFile(kListPath, listBytes);
        })
    {
    }

    std::vector<std::vector<uint8_t>> files;
    std::vector<uint8_t> listBytes;
    // Last: filling it sets the fields above.
    Bench::BenchPack pack;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_LoadTileSet(benchmark::State& state)
{
    Shared();
    for (auto _ : state) {
        {
            Terrain::TileSet set;
            set.Load(kListPath);
            benchmark::DoNotOptimize(set.AllSizes().size());
        }
        Resource::CollectGarbage(0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles);
}
BENCHMARK(BM_LoadTileSet)->Unit(benchmark::kMillisecond);

// The same bytes, opened through the file layer and copied.
void BM_CopyTileFiles(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        std::vector<uint8_t> copy;
        for (uint32_t i = 0; i < kTiles; ++i) {
            const auto stream = File::OpenFileStream(TilePath(i));
            copy.assign(stream->DataBegin(), stream->DataEnd());
            benchmark::DoNotOptimize(copy.data());
        }
        const auto list = File::OpenFileStream(kListPath);
        copy.assign(list->DataBegin(), list->DataEnd());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(fixture.files.size()));
}
BENCHMARK(BM_CopyTileFiles)->Unit(benchmark::kMillisecond);

// Words hashed as the store hashes its keys.
struct PlainWordsHash {
    template <size_t N> size_t operator()(const std::array<uint32_t, N>& words) const
    {
        return Utility::MurmurHash2(words.data(), static_cast<uint32_t>(N * 4), 0xDEADBEEF);
    }
};
template <size_t N, class Value> struct PlainMap : std::unordered_map<std::array<uint32_t, N>, Value, PlainWordsHash> {
    PlainMap()
    {
        this->max_load_factor(1.0f);
        this->rehash(8);
    }
};
template <size_t N> std::array<uint32_t, N> FirstWords(const std::array<uint32_t, 19>& words)
{
    std::array<uint32_t, N> first;
    std::copy_n(words.begin(), N, first.begin());
    return first;
}

// The same bytes copied as BM_CopyTileFiles copies them, then each tile filed plainly in
// each orientation: its key's words turned (sides and corners, sizes swapped on odd
// turns), and a (tile, orientation, weight) entry or a size put in four plain maps keyed
// as the store keys them. The keys' words, which stand for the tiles' handles by
// identity, are taken from the tiles before the runs.
void BM_CopyAndFileTilesPlainly(benchmark::State& state)
{
    Fixture& fixture = Shared();
    std::vector<std::array<uint32_t, 19>> keys;
    for (uint32_t i = 0; i < kTiles; ++i) keys.push_back(Terrain::GetTileResource(TilePath(i))->data.key.Words());
    Resource::CollectGarbage(0);
    struct Entry {
        uint32_t tile, orientation, weight;
    };
    using Sizes = std::set<std::pair<int32_t, int32_t>>;
    for (auto _ : state) {
        std::vector<uint8_t> copy;
        PlainMap<6, std::vector<Entry>> byEdgesAndSize;
        PlainMap<19, std::vector<Entry>> byKey;
        PlainMap<4, Sizes> sizesByEdges;
        std::unordered_map<std::wstring, Sizes> sizesByLabel;
        Sizes all;
        for (uint32_t i = 0; i < kTiles; ++i) {
            const auto stream = File::OpenFileStream(TilePath(i));
            copy.assign(stream->DataBegin(), stream->DataEnd());
            benchmark::DoNotOptimize(copy.data());
            const std::array<uint32_t, 19>& key = keys[i];
            const uint32_t weight = 1 + i % 5;
            all.insert({int32_t(key[4]), int32_t(key[5])});
            all.insert({int32_t(key[5]), int32_t(key[4])});
            Sizes& ofLabel = sizesByLabel[L"bench"];
            for (uint32_t o = 0; o < 8; ++o) {
                std::array<uint32_t, 19> turned = key;
                for (uint32_t n = 0; n < 4; ++n) {
                    const uint32_t side = Utility::OrientedSide(o, n);
                    const uint32_t corner = Utility::OrientedCorner(o, n);
                    turned[n] = key[side];
                    turned[6 + n] = key[6 + corner];
                    turned[11 + n] = key[11 + side];
                    turned[15 + n] = key[15 + side];
                }
                if (o & 1) std::swap(turned[4], turned[5]);
                const std::pair<int32_t, int32_t> size{int32_t(turned[4]), int32_t(turned[5])};
                byEdgesAndSize[FirstWords<6>(turned)].push_back({i, o, weight});
                byKey[turned].push_back({i, o, weight});
                sizesByEdges[FirstWords<4>(turned)].insert(size);
                ofLabel.insert(size);
            }
        }
        benchmark::DoNotOptimize(byKey.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(fixture.files.size()));
}
BENCHMARK(BM_CopyAndFileTilesPlainly)->Unit(benchmark::kMillisecond);

struct MapFixture {
    MapFixture() : map(64, 64)
    {
        Shared();
        for (uint32_t i = 0; i < kTiles; ++i) tiles.push_back(Terrain::GetTileResource(TilePath(i)));
        uint32_t next = 0;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                if (map.GetTile(x, y)) continue;
                for (uint32_t tries = 0; tries < 3; ++tries) {
                    const Terrain::TileHandle& tile = tiles[next++ % kTiles];
                    if (map.CanPlaceTileGroup(x, y, tile, next % 8)) {
                        map.PlaceTileGroup(x, y, tile, 0, next % 8);
                        break;
                    }
                }
            }
    }
    Terrain::TileMap map;
    std::vector<Terrain::TileHandle> tiles;
};

void BM_BuildPassabilityGrids(benchmark::State& state)
{
    static MapFixture fixture;
    for (auto _ : state) {
        fixture.map.BuildPassabilityGrids();
        benchmark::DoNotOptimize(fixture.map.GetGridLayerValue(5, 5, 0));
    }
}
BENCHMARK(BM_BuildPassabilityGrids)->Unit(benchmark::kMillisecond);

// One pass writing every byte of both layers of the same map.
void BM_WriteBothLayers(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>((64 * 23 + 1) / 2) * 64 * 23;
    std::vector<uint8_t> layers[2] = {std::vector<uint8_t>(bytes), std::vector<uint8_t>(bytes)};
    for (auto _ : state) {
        for (auto& layer : layers) {
            for (size_t i = 0; i < layer.size(); ++i) layer[i] = static_cast<uint8_t>(0x55 ^ (i & 3));
            benchmark::DoNotOptimize(layer.data());
        }
    }
}
BENCHMARK(BM_WriteBothLayers)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "BM_LoadTileSet", "BM_CopyTileFiles", "loading 200 tiles");
    bool met = Bench::CompareRuns(reporter, "BM_LoadTileSet", "BM_CopyAndFileTilesPlainly", "loading 200 tiles", 4.0);
    met = Bench::CompareRuns(reporter, "BM_BuildPassabilityGrids", "BM_WriteBothLayers",
                             "building both passability layers of 64 x 64", 3.0) &&
          met;
    return met ? 0 : 1;
}
