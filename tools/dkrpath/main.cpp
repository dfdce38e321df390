// dkrpath: runs the game's grid path search on a hand-made map.
//
//   dkrpath find MAP SX SY GX GY [--size S] [--target-size T] [--range MIN MAX]
//                [--sight N] [--team B] [--draw]
//       MAP holds layer 0 as rows of hex digits (one per world unit, whole cells
//       wide and high), a blank line, layer 1 alike, then optionally a blank line and
//       one blocking object per line: "ID X Y SIZE TEAM". The mover stands at (SX, SY)
//       with size S (0) and team byte B (1) and looks for (GX, GY) with target size T
//       (-1, a point), range MIN to MAX (0 0) and sight threshold N (1).
//       Prints "found=0|1 start_blocked=0|1 count=N", then the N points "x y" from the
//       start to the end; --draw adds the map: '#' where the mover cannot stand on the
//       walking layer, 'o' an object's place, '+' the path's lines, '*' its corners,
//       'S' the start, 'G' the goal.
//   Exit 0 ok, 1 unreadable map, 2 bad usage.
#include "support/ToolScene.h"
#include "support/ToolUsage.h"
#include "objects/pathing/LineWalk.h"
#include "objects/pathing/Occupancy.h"
#include "objects/pathing/PathSearch.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const Tools::ToolUsage kUsage("dkrpath", {
    {"find MAP SX SY GX GY [--size S] [--target-size T] [--range MIN MAX] [--sight N] [--team B] [--draw]",
     "the path from (SX, SY) to (GX, GY) on a text map"},
});

struct Options {
    std::string mapPath;
    Utility::Point start, goal;
    int32_t size = 0;
    int32_t targetSize = -1;
    uint32_t minRange = 0, maxRange = 0;
    uint8_t sight = 1;
    uint8_t team = 1;
    bool draw = false;
};

// False for bad usage.
bool ReadOptions(const std::vector<std::string>& args, Options& o)
{
    if (args.size() < 6 || args[0] != "find") return false;
    o.mapPath = args[1];
    constexpr int64_t IntMin = INT32_MIN, IntMax = INT32_MAX;
    const auto sx = Tools::ParseInteger(args[2], IntMin, IntMax), sy = Tools::ParseInteger(args[3], IntMin, IntMax);
    const auto gx = Tools::ParseInteger(args[4], IntMin, IntMax), gy = Tools::ParseInteger(args[5], IntMin, IntMax);
    if (!sx || !sy || !gx || !gy) return false;
    o.start = {int32_t(*sx), int32_t(*sy)};
    o.goal = {int32_t(*gx), int32_t(*gy)};
    for (size_t i = 6; i < args.size(); ++i) {
        auto value = [&](int64_t low, int64_t high) -> std::optional<int64_t> {
            if (i + 1 >= args.size()) return std::nullopt;
            return Tools::ParseInteger(args[++i], low, high);
        };
        const std::string& name = args[i];
        std::optional<int64_t> v;
        if (name == "--draw") {
            o.draw = true;
            continue;
        }
        if (name == "--size" && (v = value(0, 15))) o.size = int32_t(*v);
        else if (name == "--target-size" && (v = value(-128, 127))) o.targetSize = int32_t(*v);
        else if (name == "--sight" && (v = value(1, 5))) o.sight = uint8_t(*v);
        else if (name == "--team" && (v = value(0, 255))) o.team = uint8_t(*v);
        else if (name == "--range" && (v = value(0, UINT32_MAX))) {
            o.minRange = uint32_t(*v);
            const auto high = value(0, UINT32_MAX);
            if (!high) return false;
            o.maxRange = uint32_t(*high);
        } else {
            return false;
        }
    }
    return true;
}

void Draw(const Tools::Scene& world, const Options& o, const std::vector<Utility::Point>& path)
{
    const int32_t width = world.map->Width() * Terrain::TileUnits;
    const int32_t height = world.map->Height() * Terrain::TileUnits;
    std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
    auto put = [&](Utility::Point p, char c) {
        if (world.map->Contains(p.x, p.y)) rows[size_t(p.y)][size_t(p.x)] = c;
    };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (world.map->GetGridLayerValue(x, y, 0) < o.size + 1) rows[size_t(y)][size_t(x)] = '#';
    for (const auto& object : world.objects) put(object->OccupantPosition(), 'o');
    for (size_t i = 0; i + 1 < path.size(); ++i)
        Game::StepLineWithSides(path[i], path[i + 1], [&](Utility::Point p) { return put(p, '+'), false; });
    for (const Utility::Point p : path) put(p, '*');
    put(o.goal, 'G');
    put(o.start, 'S');
    for (const std::string& row : rows) std::cout << row << '\n';
}

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    Options o;
    if (!ReadOptions(std::vector<std::string>(argv + 1, argv + argc), o)) return kUsage.Bad();
    Tools::Scene world;
    try {
        world = Tools::ReadScene(o.mapPath);
    } catch (const std::exception& error) {
        std::cerr << "dkrpath: " << o.mapPath << ": " << error.what() << '\n';
        return 1;
    }
    if (!world.map->Contains(o.start.x, o.start.y)) {
        std::cerr << "dkrpath: the start lies outside the map\n";
        return 2;
    }
    const Game::StandingOccupant mover(*world.map, o.start, o.size, o.team);
    Game::PathQuery query;
    query.map = world.map.get();
    query.mover = &mover;
    query.goal = o.goal;
    query.targetSize = o.targetSize;
    query.minRange = o.minRange;
    query.maxRange = o.maxRange;
    query.sightThreshold = o.sight;
    Game::PathPoints points{};
    const Game::PathResult result = Game::FindPath(query, points);
    std::cout << "found=" << int(result.found) << " start_blocked=" << int(result.startBlocked)
              << " count=" << result.count << '\n';
    std::vector<Utility::Point> path;
    for (uint32_t i = result.count; i-- > 0;) {
        path.push_back(points[i]);
        std::cout << points[i].x << ' ' << points[i].y << '\n';
    }
    if (o.draw) Draw(world, o, path);
    return 0;
}
