// Rooms: reading a room set of 100 generated rooms (2 x 2 units, four exits each) with
// all its indexing, next to reading the same 100 room files without indexing in the
// same run (goal: within 3 times).
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchPack.h"
#include "Resource/ResourceManager.h"
#include "terrain/Room.h"
#include "terrain/RoomSet.h"

namespace {

using Bench::TextFile;

constexpr uint32_t kRooms = 100;
const std::wstring kSetPath = L"Metadata/Terrain/Bench/rooms.rs";

std::wstring RoomPath(uint32_t i)
{
    return L"Metadata/Terrain/Bench/room" + std::to_wstring(i) + L".arm";
}

// Room i: 2 x 2 units of 10 tiles, a 2 x 2 tile key, exits on slots 0, 2, 4 and 6
// (one per side) at heights that vary with i, a doodad and a decal.
std::wstring RoomText(uint32_t i)
{
    std::wstring text = L"version 22\r\n3 \"Metadata/Terrain/Bench/floor.gt\" \"Metadata/Terrain/Bench/hall.et\" "
                        L"\"pillar\"\r\n10 10 1 2 2\r\n\"hall\" 0 1\r\n"
                        L"k 2 2 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 1 0 0 0 0 0 0\r\n";
    for (uint32_t s = 0; s < 8; ++s) text += s % 2 == 0 ? L"2 " + std::to_wstring((i + s) % 3) + L" " : L"0 0 ";
    text += L"\r\n0 0 0 0 0 0 0 0 0 0\r\n";
    for (uint32_t t = 0; t < 4; ++t)
        text += t == 3 ? L"f 3 " : L"k 1 1 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 1 0 0 0 1 0 0 ";
    text += L"\r\n1 3 4 0.25 0 0 0.5 1 0 0 1.5 \"rock.sm\" \"Metadata/Doodad\"\r\n"
            L"1 1 2 0.5 1 2 \"atlas\" \"group\"\r\n0\r\n1\r\n";
    return text;
}

struct Fixture {
    Fixture()
        : pack("dkr_bench_rooms", [](File::PackFile& writer) {
            writer.WriteFile(L"Metadata/Terrain/Bench/floor.gt", TextFile(L"Floor 0 0"));
            writer.WriteFile(L"Metadata/Terrain/Bench/hall.et",
                             TextFile(L"Hall Metadata/Terrain/Bench/floor.gt Metadata/Terrain/Bench/floor.gt 0 1 0"));
            writer.WriteFile(L"Metadata/Terrain/Dungeon/rooms.et",
                             TextFile(L"Rooms Metadata/Terrain/Bench/floor.gt Metadata/Terrain/Bench/floor.gt 0 1 0"));
            std::wstring set = L"version 2\r\n";
            for (uint32_t i = 0; i < kRooms; ++i) {
                writer.WriteFile(RoomPath(i), TextFile(RoomText(i)));
                set += std::to_wstring(1 + i % 4) + L" \"" + RoomPath(i) + L"\"\r\n";
            }
            writer.WriteFile(kSetPath, TextFile(set));
        })
    {
    }

    Bench::BenchPack pack;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_ReadRoomSet(benchmark::State& state)
{
    Shared();
    for (auto _ : state) {
        {
            const Terrain::RoomSet set = Terrain::RoomSet::ReadFile(kSetPath);
            benchmark::DoNotOptimize(set.roomPaths.size());
        }
        Resource::CollectGarbage(0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRooms);
}
BENCHMARK(BM_ReadRoomSet)->Unit(benchmark::kMillisecond);

// The same room files read one by one, indexed nowhere.
void BM_ReadRoomFiles(benchmark::State& state)
{
    Shared();
    for (auto _ : state) {
        for (uint32_t i = 0; i < kRooms; ++i) {
            const Terrain::Room room = Terrain::Room::ReadFile(RoomPath(i));
            benchmark::DoNotOptimize(room.tiles.size());
        }
        Resource::CollectGarbage(0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRooms);
}
BENCHMARK(BM_ReadRoomFiles)->Unit(benchmark::kMillisecond);

}  // namespace
int main(int argc, char** argv)
{
    return Bench::RunComparing(argc, argv,
                               {
                                   {"BM_ReadRoomSet", "BM_ReadRoomFiles", "reading a set of 100 rooms", 3.0}
                               });
}
