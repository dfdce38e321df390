// Path lookup in a pack of 100,000 files in 1,000 directories against a hash map of
// the same paths (goal: at most 3 times) and against opening the same files from a disk
// folder (goal: at least 3 times faster), and reading a 64 MiB file from a pack against
// memcpy of the same bytes (goal: at most 1.5 times).
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "file/PackFile.h"
#include "platform/System.h"

namespace {

constexpr int kDirectories = 1000;
constexpr int kFilesPerDirectory = 100;
// The shift gives 64 × 1,048,576 = 67,108,864 bytes, the size of the big source, of both copy
// targets and of the bytes reported per iteration.
constexpr uint32_t kBigFile = 64u << 20;

// Holds the small files three ways (in a pack, in a hash map and loose on disk) plus one big pack
// with its source bytes. Both packs stay open for reading until destruction, so opening a pack is
// not part of any timed loop.
struct Fixture {
    std::filesystem::path folder;
    std::vector<std::string> paths;      // shuffled
    std::vector<std::wstring> widePaths; // the same, wide
    std::unique_ptr<File::PackFile> pack;
    std::unordered_map<std::string, uint64_t> map;
    std::unique_ptr<File::PackFile> bigPack;
    std::vector<uint8_t> bigSource;

    Fixture()
    {
        // The process id keeps two runs at the same time out of each other's folder; clearing it
        // first drops leftovers of an earlier process that had the same id.
        folder = std::filesystem::temp_directory_path() /
                 ("dkr-bench-pack-" + std::to_string(Platform::ProcessId()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "disk");
        {
            // The writer lives only in this block, so it is destroyed before the same pack is
            // opened for reading below.
            auto writer = File::PackFile::Open((folder / "lookup.dskp").wstring(), true);
            for (int d = 0; d < kDirectories; ++d) {
                char dir[32];
                std::snprintf(dir, sizeof dir, "Dir%04d", d);
                std::filesystem::create_directories(folder / "disk" / dir);
                for (int f = 0; f < kFilesPerDirectory; ++f) {
                    char name[64];
                    // Numbers run on across directories, so every path is unique: directory 12,
                    // file 34 gives Dir0012/File001234.dat.
                    std::snprintf(name, sizeof name, "%s/File%06d.dat", dir, d * kFilesPerDirectory + f);
                    const std::string path = name;
                    const std::wstring wide(path.begin(), path.end());
                    // The content is the first 16 characters of the 22-character path, for example
                    // Dir0012/File0012, so the files of one directory share their bytes.
                    writer->WriteFile(wide, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(name), 16));
                    std::ofstream(folder / "disk" / path, std::ios::binary).write(name, 16);
                    paths.push_back(path);
                }
            }
        }
        pack = File::PackFile::Open((folder / "lookup.dskp").wstring(), false);
        // The map stores the offset the pack itself reports, so both lookups end in the same
        // value.
        for (const auto& path : paths) map.emplace(path, pack->OpenFile(std::wstring(path.begin(), path.end()))->Offset());
        // The fixed seed repeats the order from run to run. The wide copies are made after the
        // shuffle, so that index i names the same file in both lists.
        std::shuffle(paths.begin(), paths.end(), std::mt19937(7));
        for (const auto& path : paths) widePaths.emplace_back(path.begin(), path.end());

        bigSource.resize(kBigFile);
        std::mt19937 random(11);
        for (auto& b : bigSource) b = static_cast<uint8_t>(random());
        {
            auto writer = File::PackFile::Open((folder / "big.dskp").wstring(), true);
            writer->WriteFile(L"Art/Big.bin", bigSource);
        }
        bigPack = File::PackFile::Open((folder / "big.dskp").wstring(), false);
    }
    ~Fixture()
    {
        // The packs are released before the folder is removed, as Windows can refuse to delete a
        // file that is still open.
        pack.reset();
        bigPack.reset();
        std::filesystem::remove_all(folder);
    }
};

Fixture& Shared()
{
    // Built on the first call, which each case makes before its timed loop, so the setup is never
    // measured.
    static Fixture fixture;
    return fixture;
}

void PackLookup(benchmark::State& state)
{
    Fixture& fixture = Shared();
    size_t i = 0;
    for (auto _ : state) {
        const File::PackChunkRef record = fixture.pack->OpenFile(fixture.widePaths[i]);
        benchmark::DoNotOptimize(record->Offset());
        if (++i == fixture.widePaths.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PackLookup);

void HashMapLookup(benchmark::State& state)
{
    Fixture& fixture = Shared();
    size_t i = 0;
    for (auto _ : state) {
        // Every path in the list was put in the map, so the result is used without a check against
        // end().
        const auto found = fixture.map.find(fixture.paths[i]);
        benchmark::DoNotOptimize(found->second);
        if (++i == fixture.paths.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HashMapLookup);

void DiskOpen(benchmark::State& state)
{
    Fixture& fixture = Shared();
    size_t i = 0;
    const std::string base = (fixture.folder / "disk").string() + "/";
    for (auto _ : state) {
        // Joining the folder and the path is timed along with the open and the close.
        std::FILE* file = std::fopen((base + fixture.paths[i]).c_str(), "rb");
        benchmark::DoNotOptimize(file);
        if (file != nullptr) std::fclose(file);
        if (++i == fixture.paths.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DiskOpen);

void PackRead64MiB(benchmark::State& state)
{
    Fixture& fixture = Shared();
    std::vector<uint8_t> target(kBigFile);
    for (auto _ : state) {
        // The file was written as Art/Big.bin, so this lookup relies on the pack ignoring case. It
        // is repeated in each iteration and counts towards the read.
        const File::PackChunkRef record = fixture.bigPack->OpenFile(L"art/big.bin");
        const auto data = File::PackFileData(*record);
        std::memcpy(target.data(), data.data(), data.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBigFile});
}
BENCHMARK(PackRead64MiB);

void Memcpy64MiB(benchmark::State& state)
{
    Fixture& fixture = Shared();
    std::vector<uint8_t> target(kBigFile);
    for (auto _ : state) {
        std::memcpy(target.data(), fixture.bigSource.data(), kBigFile);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kBigFile});
}
BENCHMARK(Memcpy64MiB);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    bool met = Bench::CompareRuns(reporter, "PackLookup", "HashMapLookup", "a path looked up in the pack", 3.0);
    // The comparison stands left of && so that it still runs, and prints, after an earlier goal
    // was missed.
    met = Bench::CompareSpeedup(reporter, "PackLookup", "DiskOpen", "a path looked up in the pack", 3.0) && met;
    met = Bench::CompareRuns(reporter, "PackRead64MiB", "Memcpy64MiB", "reading 64 MiB from the pack", 1.5) && met;
    return met ? 0 : 1;
}
