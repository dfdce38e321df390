// The grid path search on maps made of the input: a header (map size, mover, goal,
// ranges, sight, target size, objects), then the walking and projectile layers' values
// two units a byte (open where the input ends). Checks what every result must hold:
// at most 136 points, the start last, a found path of two points at least.
#include "objects/pathing/Occupancy.h"
#include "objects/pathing/PathSearch.h"
#include "terrain/TileMap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    size_t Left() const { return size_ - at_; }
    const uint8_t* Rest() const { return data_ + at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const int32_t cells = 1 + in.Byte() % 4;
    const int32_t units = cells * Terrain::TileUnits;
    Terrain::TileMap map(cells, cells);
    auto coordinate = [&] { return int32_t(in.Byte() % (units + 4)) - 2; };
    const Utility::Point start{int32_t(in.Byte() % units), int32_t(in.Byte() % units)};
    Game::PathQuery query;
    query.goal = {coordinate(), coordinate()};
    const uint8_t shape = in.Byte();
    query.targetSize = (shape & 0x80) ? -1 : (shape & 7);
    query.minRange = in.Byte() % 8;
    query.maxRange = query.minRange + in.Byte() % 16;
    query.sightThreshold = uint8_t(1 + in.Byte() % 5);
    const int32_t moverSize = in.Byte() % 4;
    const uint8_t moverTeam = in.Byte();
    std::vector<std::unique_ptr<Game::StandingOccupant>> objects;
    for (uint8_t n = in.Byte() % 12; n > 0; --n) {
        const Utility::Point p{int32_t(in.Byte() % units), int32_t(in.Byte() % units)};
        const uint8_t kind = in.Byte();
        objects.push_back(std::make_unique<Game::StandingOccupant>(map, p, kind % 4, uint8_t(kind & 0x83)));
    }
    for (uint32_t layer = 0; layer < 2; ++layer)
        for (int32_t y = 0; y < units && in.Left() > 0; ++y)
            for (int32_t x = 0; x < units && in.Left() > 0; x += 2) {
                const uint8_t byte = in.Byte();
                map.SetGridLayerValue(x, y, layer, byte & 0x0f);
                map.SetGridLayerValue(x + 1, y, layer, byte >> 4);
            }
    const Game::StandingOccupant mover(map, start, moverSize, moverTeam);
    query.map = &map;
    query.mover = &mover;
    Game::PathPoints points{};
    const Game::PathResult result = Game::FindPath(query, points);
    if (result.count > Game::MaxPathPoints) __builtin_trap();
    if (result.count > 0 && !(points[result.count - 1] == start)) __builtin_trap();
    if (result.count == 1) __builtin_trap();
    if (result.found && result.count < 2) __builtin_trap();
    for (uint32_t i = 0; i < result.count; ++i)
        if (!map.Contains(points[i].x, points[i].y)) __builtin_trap();
    return 0;
}
