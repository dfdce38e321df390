// Loading a 100,000-row table from the pack (rows and bytes per second), next to a
// plain memcpy of the same bytes in the same run, and key lookups per second. Goal: the
// load at most 8 times widening the same bytes into wide text in new memory (what holding
// the file's strings costs before any row is read); its ratio to the copies is printed
// beside.
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Resource/ResourceManager.h"
#include "data/TableWriter.h"
#include "data/Tables.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "platform/System.h"
#include "platform/Text.h"

namespace {

constexpr uint32_t kRows = 100000;

std::wstring ChestId(uint32_t i)
{
    return L"Metadata/Chests/Chest" + std::to_wstring(i);
}

// Chest rows written at their byte offsets, every Id and name its own string.
std::vector<uint8_t> ChestsFile()
{
    Data::TableWriter w(29);
    const uint32_t animated = w.AddText(L"Metadata/Chests/Chest.ao");
    for (uint32_t i = 0; i < kRows; ++i) {
        w.AddRow();
        w.String(i, 0, ChestId(i));
        w.I32(i, 5, 2);
        w.String(i, 9, L"Chest " + std::to_wstring(i));
        w.U32(i, 13, animated);
        w.I32(i, 19, static_cast<int32_t>(i % 7));
        w.I32(i, 25, 100);
    }
    return w.Bytes();
}

// A pack in the temporary folder holding Data/Chests.dat, open as the process pack.
struct Fixture {
    Fixture()
    {
        folder = std::filesystem::temp_directory_path() / ("dkr_bench_data_" + std::to_string(Platform::ProcessId()));
        std::filesystem::create_directories(folder);
        bytes = ChestsFile();
        const std::wstring path = (folder / "Content.dskp").wstring();
        File::PackFile::Open(path, true)->WriteFile(L"Data/Chests.dat", bytes);
        pack = File::PackFile::Open(path, false);
        File::SetProcessPack(pack.get());
    }
    ~Fixture()
    {
        File::SetProcessPack(nullptr);
        pack.reset();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    std::vector<uint8_t> bytes;
    std::unique_ptr<File::PackFile> pack;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_LoadTableFromPack(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        Resource::ResourceManager manager;
        Data::TableHandle<Data::Chests_Row> table = Data::GetChestsTable(manager);
        benchmark::DoNotOptimize(table->RowCount());
        // Loading is measured; giving the table back is not.
        state.PauseTiming();
        table.Release();
        Resource::CollectGarbage(0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fixture.bytes.size()));
}
BENCHMARK(BM_LoadTableFromPack)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state)
{
    Fixture& fixture = Shared();
    std::vector<uint8_t> target(fixture.bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), fixture.bytes.data(), fixture.bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fixture.bytes.size()));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

// The same copy into memory taken for it, as a loader that keeps its own copy of the
// file's bytes must: the allocation and the first touch of its pages are counted.
void BM_MemcpyIntoNewMemory(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        auto target = std::make_unique_for_overwrite<uint8_t[]>(fixture.bytes.size());
        std::memcpy(target.get(), fixture.bytes.data(), fixture.bytes.size());
        benchmark::DoNotOptimize(target.get());
        benchmark::ClobberMemory();
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fixture.bytes.size()));
}
BENCHMARK(BM_MemcpyIntoNewMemory)->Unit(benchmark::kMillisecond);

// Widening the same bytes into wide text in memory taken for it: what holding the
// file's strings as wide units costs before any row is read.
void BM_WidenSameBytes(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        auto units = std::make_unique_for_overwrite<wchar_t[]>(fixture.bytes.size() / 2);
        Platform::WidenUtf16Le(fixture.bytes, units.get());
        benchmark::DoNotOptimize(units.get());
        benchmark::ClobberMemory();
        state.PauseTiming();
        units.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fixture.bytes.size()));
}
BENCHMARK(BM_WidenSameBytes)->Unit(benchmark::kMillisecond);

void BM_FindById(benchmark::State& state)
{
    Shared();
    Resource::ResourceManager manager;
    {
        Data::TableHandle<Data::Chests_Row> table = Data::GetChestsTable(manager);
        std::vector<std::wstring> ids;
        for (uint32_t i = 0; i < 4096; ++i) ids.push_back(ChestId((i * 2654435761u) % kRows));
        size_t n = 0;
        for (auto _ : state) {
            Data::RowRef<Data::Chests_Row> row = table->FindById(ids[n++ & 4095]);
            benchmark::DoNotOptimize(row.Get());
        }
        state.SetItemsProcessed(state.iterations());
    }
    Resource::CollectGarbage(0);
}
BENCHMARK(BM_FindById);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "BM_LoadTableFromPack", "BM_MemcpyIntoNewMemory", "loading 100,000 rows");
    return Bench::CompareRuns(reporter, "BM_LoadTableFromPack", "BM_WidenSameBytes", "loading 100,000 rows", 8.0) ? 0
                                                                                                                 : 1;
}
