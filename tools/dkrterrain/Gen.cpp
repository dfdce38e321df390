// The gen command: the driver run on the base map with the game's layout steps, a tool
// object factory that counts what generation makes, and the finished map printed as
// text (and as a picture through libpng).
#include "Gen.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "support/ToolArgs.h"
#include "support/ToolPack.h"
#include "Resource/ResourceManager.h"
#include "app/Log.h"
#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "platform/Text.h"
#include "platform/gfx/Png.h"
#include "terrain/Doodads.h"
#include "terrain/Generation.h"
#include "terrain/GenerationErrors.h"
#include "terrain/generation/Layouts.h"

namespace DkrTerrain {

namespace {

using namespace Terrain;

// Thrown by ParseOptions for a command line it can't accept. Generate catches it and returns
// BadUsage, so it must not be thrown from Run, which is called outside that try block.
struct Usage {};

std::string Text(std::wstring_view text)
{
    return Platform::Utf8FromWide(std::wstring(text));
}

// The driver's log lines, as bare text on standard output.
class PlainLog : public Utility::LogSink {
public:
    PlainLog() : LogSink("dkrterrain", 0) {}
    void Write(const Utility::LogStamp&, std::wstring_view text) override { std::cout << Text(text) << '\n'; }
};

// Counts the objects generation makes, by type, and keeps the doodads' cells. The tool
// builds no game objects: every type counts as made on both sides.
class CountingFactory : public MapObjectFactory {
public:
    ObjectSide SideOf(const std::wstring&) override { return ObjectSide::Both; }
    // Returns null because nothing is built; the count and the cell are the only trace an object
    // leaves.
    TileObject* CreateObject(const std::wstring& typePath, const Resource::ResourceHandle&, const std::wstring&,
                             const MapObjectPose& pose, bool) override
    {
        ++counts[typePath];
        // Dividing by 250 turns a position into the map cell that MapRows compares with: x = 1130
        // gives 4.52, cut to cell 4. The cast drops the fraction towards zero, so it rounds down
        // only for positions that aren't negative.
        if (typePath == DoodadObjectTypePath)
            doodadCells.push_back({static_cast<int32_t>(pose.x / 250.0f), static_cast<int32_t>(pose.y / 250.0f)});
        return nullptr;
    }
    // Empties both members together, so the printed totals and the stars on the map describe the
    // same objects, those made since the last call.
    void ClearObjects() override
    {
        counts.clear();
        doodadCells.clear();
    }

    // Ordered by type path, so the "objects" lines come out in the same order however generation
    // happened to create them.
    std::map<std::wstring, uint32_t> counts;
    std::vector<Utility::Point> doodadCells;
};

// An empty string means the switch was not given. ParseOptions relies on that to refuse repeated
// switches, and Run to skip optional output.
struct Options {
    std::string pack;
    std::string area;
    // Optional rather than 0 by default, because 0 is a seed the user may ask for.
    std::optional<uint32_t> seed;
    std::string png;
    std::string layer;
    // In place of the area's topology file.
    std::string topology;
    std::string dump;
    bool grid = false;
    // The world's area stats by id (--stat ID=VALUE).
    std::map<uint32_t, int32_t> stats;
};

// Reads switches in any order. Except for --grid, each takes the next argument as its value. A
// repeated switch is bad usage, but --stat may come again with another id.
Options ParseOptions(const std::vector<std::string>& args)
{
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--grid") {
            if (options.grid) throw Usage{};
            options.grid = true;
            continue;
        }
        if (i + 1 >= args.size()) throw Usage{};
        const std::string& value = args[i + 1];
        // Takes the name at i and then moves i on to the value, which was bound one line earlier
        // for that reason. The loop's own step then reaches the next switch: with "--area X --seed
        // 7", i goes 0, 1, 2.
        const std::string& name = args[i++];
        // Stays null for --stat and --seed, which have branches of their own below, and for
        // unknown names, which end as bad usage.
        std::string* field = name == "--pack"       ? &options.pack
                           : name == "--area"       ? &options.area
                           : name == "--png"        ? &options.png
                           : name == "--layer"      ? &options.layer
                           : name == "--topology"   ? &options.topology
                           : name == "--dump"       ? &options.dump
                                                    : nullptr;
        if (name == "--stat") {
            const auto stat = Tools::IdAndValue(value, UINT32_MAX);
            // emplace reports false when the id is already there, so "--stat 5=10 --stat 5=20" is
            // refused instead of one value silently winning.
            if (!stat || !options.stats.emplace(stat->first, stat->second).second) throw Usage{};
        } else if (name == "--seed") {
            const auto seed = Tools::WholeNumber(value, 0, UINT32_MAX);
            if (!seed || options.seed) throw Usage{};
            options.seed = static_cast<uint32_t>(*seed);
        } else if (field == nullptr || !field->empty() || value.empty()) {
            throw Usage{};
        } else {
            *field = value;
        }
    }
    if (options.area.empty() || !options.seed) throw Usage{};
    // True when exactly one of the two was given: a picture needs both its file and its layer.
    if (options.png.empty() != options.layer.empty()) throw Usage{};
    // The names must be checked here, since WritePicture draws heights for whatever is neither
    // "tiles" nor "walk".
    if (!options.layer.empty() && options.layer != "tiles" && options.layer != "walk" && options.layer != "height")
        throw Usage{};
    return options;
}

// The legend letter of each placed tile, by first appearance with rows top down.
struct Legend {
    std::vector<std::wstring> paths;
    std::map<std::wstring, size_t> index;

    // Offers the next free position to emplace, which ignores it if the path is known and hands
    // back the old entry. The third new path gets 2, hence the letter C, and keeps it. Both
    // members must grow together, as the next position is the size of paths.
    size_t Of(const std::wstring& path)
    {
        const auto [at, added] = index.emplace(path, paths.size());
        if (added) paths.push_back(path);
        return at->second;
    }
    // 0 to 25 give A to Z and 26 to 51 give a to z, so 27 is b. From 52 on, tiles share the
    // question mark.
    static char Letter(size_t i) { return i < 26 ? static_cast<char>('A' + i) : i < 52 ? static_cast<char>('a' + i - 26) : '?'; }
};

// Builds one string per map row, y = 0 first, and fills the legend on the way. Later marks replace
// earlier ones: a dot for an empty cell, then the tile's letter, then # for blocked, then * for a
// doodad.
std::vector<std::string> MapRows(const TileMap& map, const CountingFactory& objects, Legend& legend)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < map.Height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < map.Width(); ++x) {
            char c = '.';
            // One point with value 0 in layer 0 is enough to mark the whole cell as blocked; both
            // loops stop at the first one found.
            bool blocked = false;
            for (int32_t py = 0; py < TileUnits && !blocked; ++py)
                for (int32_t px = 0; px < TileUnits && !blocked; ++px)
                    blocked = map.GetGridLayerValue(TileUnits * x + px, TileUnits * y + py, 0) == 0;
            const SubTileRef& cell = map.GetTile(x, y);
            if (cell) {
                // Looked up even if # or * then hides the letter, so numbering depends on the
                // tiles alone. The legend can therefore list a letter that appears nowhere on the
                // map.
                const size_t letter = legend.Of(cell.subTile->tile->name);
                c = Legend::Letter(letter);
            }
            if (blocked) c = '#';
            for (const Utility::Point& at : objects.doodadCells)
                if (at.x == x && at.y == y) c = '*';
            row += c;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Expects three bytes per pixel, rows one after another without padding. Throws std::runtime_error
// on failure, which neither Run nor Generate catches.
void WritePng(const std::string& file, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb)
{
    const std::vector<uint8_t> png = Platform::EncodePng(width, height, 3, rgb);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // flush pushes out buffered bytes before the check, so a failed open, write or flush all show
    // up here. An empty encoding counts as a failure too.
    if (png.empty() || !out.flush()) throw std::runtime_error("cannot write " + file);
}

void WritePicture(const Options& options, const TileMap& map, const std::vector<std::string>& rows)
{
    std::vector<uint8_t> rgb;
    uint32_t width = 0;
    uint32_t height = 0;
    if (options.layer == "tiles") {
        constexpr uint32_t Cell = 8;
        width = static_cast<uint32_t>(map.Width()) * Cell;
        height = static_cast<uint32_t>(map.Height()) * Cell;
        // The new bytes are zero, which is why empty cells can be skipped below and stay black.
        // Widening to size_t first keeps the product from wrapping at 32 bits.
        rgb.resize(size_t(width) * height * 3);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const char c = rows[y / Cell][x / Cell];
                uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
                if (c == '.') continue;
                if (c == '#') {
                    p[0] = p[1] = p[2] = 40;
                } else if (c == '*') {
                    p[0] = 240, p[1] = 200, p[2] = 40;
                } else {
                    // Scrambles the letter so that neighbouring letters get unlike colours, the
                    // same in each run. The multiplication wraps at 32 bits: A (65) gives k =
                    // 739632625 and the colour 165, 181, 140. Channels lie between 96 and 255,
                    // brighter than the grey of blocked cells.
                    const uint32_t k = static_cast<uint32_t>(c) * 2654435761u;
                    p[0] = static_cast<uint8_t>(96 + (k >> 8) % 160);
                    p[1] = static_cast<uint8_t>(96 + (k >> 16) % 160);
                    p[2] = static_cast<uint8_t>(96 + (k >> 24) % 160);
                }
            }
    } else {
        // These layers get one pixel per grid point, so a map cell covers TileUnits pixels each
        // way instead of the fixed 8 above.
        width = static_cast<uint32_t>(map.Width() * TileUnits);
        height = static_cast<uint32_t>(map.Height() * TileUnits);
        rgb.resize(size_t(width) * height * 3);
        const int32_t low = map.GetMinCornerHeight();
        // At least 1, so a flat map doesn't divide by zero.
        const int32_t span = std::max(1, map.GetMaxCornerHeight() - low);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const int32_t px = static_cast<int32_t>(x);
                const int32_t py = static_cast<int32_t>(y);
                // Walk values 0 to 5 become 0 to 255 in steps of 51; a 6 would give 306 and no
                // longer fit the byte. Heights are stretched over the map's range: with low -10
                // and span 50, height 15 gives 25 * 255 / 50 = 127.
                const int32_t value = options.layer == "walk"
                                          ? map.GetGridLayerValue(px, py, 0) * 51
                                          : std::clamp((map.GetGridHeight(px, py) - low) * 255 / span, 0, 255);
                uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
                p[0] = p[1] = p[2] = static_cast<uint8_t>(value);
            }
    }
    WritePng(options.png, width, height, rgb);
}

// The room grids of the attempt's dungeon sub-graphs, in layout order: the cells, then
// each instance with its perimeter slots.
void PrintGrids(const GenerationParameters& parameters)
{
    for (const auto& list : parameters.roomLists) {
        std::cout << "grid " << list->gridWidth << ' ' << list->gridHeight << ' ' << Text(list->path) << '\n';
        for (uint32_t y = 0; y < list->gridHeight; ++y) {
            for (uint32_t x = 0; x < list->gridWidth; ++x) {
                // Cells are stored row by row: in a grid 10 wide, x = 3 and y = 2 is index 23. An
                // index past the end of the list prints as 0.
                const size_t at = size_t(y) * list->gridWidth + x;
                std::cout << (x > 0 ? " " : "") << (at < list->cells.size() ? list->cells[at] : 0);
            }
            std::cout << '\n';
        }
        for (size_t n = 0; n < list->rooms.size(); ++n) {
            const RoomInstance& r = list->rooms[n];
            std::cout << "room " << n << ' ' << r.x << ' ' << r.y << ' ' << r.widthUnits << ' ' << r.heightUnits << ' '
                      << r.orientation << ' ' << r.heightOffset << ' ' << int(r.accessible) << ' '
                      << (r.room ? Text(r.room->Name()) : std::string("-")) << '\n';
            std::cout << "slots " << n;
            // A slot without an edge type still prints a dash, so the position in the line remains
            // the slot's index. The exclamation mark shows that chirality is set.
            for (const RoomEdgeSlot& slot : r.doors.slots)
                std::cout << ' ' << (slot.edgeType ? Text(slot.edgeType->Name()) + (slot.chirality ? "!" : "") : "-");
            std::cout << '\n';
        }
    }
}

// The map for comparing runs: every tiled cell (x outer, y inner) with its level,
// orientation, group origin and part name, then passability layer 0 a row of points
// at a time.
void WriteDump(const std::string& file, const TileMap& map)
{
    // Binary mode keeps line ends the same on each platform, so dumps can be compared byte by
    // byte.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + file);
    out << "map " << map.Width() << ' ' << map.Height() << '\n';
    for (int32_t x = 0; x < map.Width(); ++x)
        for (int32_t y = 0; y < map.Height(); ++y) {
            const SubTileRef& cell = map.GetTile(x, y);
            // Cells without a tile are left out; the map line above still gives the full size.
            if (!cell) continue;
            const Utility::Point origin = map.GetGroupOrigin(x, y);
            out << "cell " << x << ' ' << y << ' ' << map.GetHeightLevel(x, y) << ' ' << map.GetOrientation(x, y) << ' '
                << origin.x << ' ' << origin.y << ' ' << Text(cell.subTile->partName) << '\n';
        }
    for (int32_t py = 0; py < map.Height() * TileUnits; ++py) {
        std::string row;
        for (int32_t px = 0; px < map.Width() * TileUnits; ++px) row += map.GetGridLayerValue(px, py, 0) != 0 ? '1' : '0';
        out << "walk " << row << '\n';
    }
    if (!out) throw std::runtime_error("cannot write " + file);
}

const char* StepName(LayoutStep step)
{
    switch (step) {
    case LayoutStep::Regions: return "regions";
    case LayoutStep::NodeTiles: return "node-tiles";
    case LayoutStep::Routing: return "routing";
    case LayoutStep::EdgeTiles: return "edge-tiles";
    case LayoutStep::GroundTypes: return "ground-types";
    case LayoutStep::Heights: return "heights";
    }
    return "?";
}

const char* PhaseName(GenerationPhase phase)
{
    switch (phase) {
    case GenerationPhase::Layout: return "layout";
    case GenerationPhase::Validation: return "validation";
    case GenerationPhase::Passability: return "passability";
    case GenerationPhase::Doodads: return "doodads";
    case GenerationPhase::Objects: return "objects";
    }
    return "?";
}

using Clock = std::chrono::steady_clock;

// The time spent in each step that a hook reports, its parts added up.
template <class Step> struct Timings {
    // Adds the time since the matching start call, so a step that runs for 5 ms and later for 7 ms
    // ends at 12 ms. A step's entry begins at zero on first use. There is a single start time, so
    // steps must not nest or overlap.
    void Hook(Step step, bool starting)
    {
        if (starting)
            started = Clock::now();
        else
            spent[step] += Clock::now() - started;
    }
    std::map<Step, Clock::duration> spent;
    Clock::time_point started;
};

int Run(const Options& options)
{
    const Tools::ProcessPackScope opened(Platform::WideFromUtf8(options.pack));
    const auto areas = Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager());

    TileMap map;
    CountingFactory objects;
    map.objectFactory = &objects;
    GenerationParameters parameters;
    // Safe to dereference, since ParseOptions refuses a command line without a seed.
    parameters.seed = *options.seed;
    parameters.requestedArea = Platform::WideFromUtf8(options.area);
    parameters.worldArea = areas->FindById(parameters.requestedArea);
    parameters.topologyFile = Platform::WideFromUtf8(options.topology);
    GenerationContext context(map, parameters);
    context.layouts = &Generation::DefaultLayouts();
    // A stat not given on the command line counts as 0.
    const auto stat = [&](uint32_t id) {
        const auto found = options.stats.find(id);
        return found != options.stats.end() ? found->second : 0;
    };
    ApplyAreaStats(context, stat(AreaSizeIncreaseStat), stat(LabyrinthAreaStat));
    Timings<GenerationPhase> phases;
    // This hook and the one below hold references to locals of Run, so the context must not be
    // used after it returns.
    context.phaseHook = [&](GenerationPhase phase, bool starting) { phases.Hook(phase, starting); };
    // Only an outdoor layout reports its steps.
    Timings<LayoutStep> steps;
    context.layoutStepHook = [&](LayoutStep step, bool starting) { steps.Hook(step, starting); };

    PlainLog log;
    // The current log points at a local object, so it is set back to null after generation, both
    // in the handler and on the normal path.
    Utility::SetCurrentLog(&log);
    try {
        Generation::GenerateTerrain(context);
    } catch (const Resource::Exception& error) {
        Utility::SetCurrentLog(nullptr);
        // The attempt count goes to standard output on failure too, while the error itself goes to
        // standard error.
        std::cout << "attempts: " << context.attempts << '\n';
        std::cerr << Text(L"\"" + error.Name() + L"\": " + error.Details()) << '\n';
        return 1;
    }
    Utility::SetCurrentLog(nullptr);

    std::cout << "attempts: " << context.attempts << '\n';
    std::cout << "Tile hash: " << map.ComputeTileHash() << '\n';
    std::cout << "Doodad hash: " << context.doodadHash << '\n';
    uint32_t total = 0;
    for (const auto& [type, count] : objects.counts) {
        std::cout << "objects " << Text(type) << ' ' << count << '\n';
        total += count;
    }
    std::cout << "objects total " << total << '\n';
    // fixed and setprecision stay in force on std::cout after the call, so floating-point values
    // printed later also get three decimals.
    const auto printMs = [](const char* name, Clock::duration time) {
        const double ms = std::chrono::duration<double, std::milli>(time).count();
        std::cout << "ms " << name << ' ' << std::fixed << std::setprecision(3) << ms << '\n';
    };
    // Looking up a phase that never ran inserts a zero duration, so these five lines appear in
    // each successful run, in this order.
    for (const GenerationPhase phase : {GenerationPhase::Layout, GenerationPhase::Validation,
                                        GenerationPhase::Passability, GenerationPhase::Doodads, GenerationPhase::Objects})
        printMs(PhaseName(phase), phases.spent[phase]);
    // Must be tested before the loop, whose lookups would themselves add entries. If a single step
    // was reported, all six are printed.
    if (!steps.spent.empty())
        for (const LayoutStep step : {LayoutStep::Regions, LayoutStep::NodeTiles, LayoutStep::Routing,
                                      LayoutStep::EdgeTiles, LayoutStep::GroundTypes, LayoutStep::Heights})
            printMs(StepName(step), steps.spent[step]);
    Legend legend;
    // Has to run before the legend is printed, because it is what fills it.
    const std::vector<std::string> rows = MapRows(map, objects, legend);
    std::cout << "map " << map.Width() << ' ' << map.Height() << '\n';
    for (const std::string& row : rows) std::cout << row << '\n';
    for (size_t i = 0; i < legend.paths.size(); ++i)
        std::cout << "legend " << Legend::Letter(i) << ' ' << Text(legend.paths[i]) << '\n';
    if (options.grid) PrintGrids(parameters);
    if (!options.png.empty()) WritePicture(options, map, rows);
    if (!options.dump.empty()) WriteDump(options.dump, map);
    return 0;
}

}  // namespace

int Generate(const std::vector<std::string>& args)
{
    // Declared outside the try block so that Run can use it afterwards; only parsing is guarded.
    Options options;
    try {
        options = ParseOptions(args);
    } catch (const Usage&) {
        return BadUsage;
    }
    return Run(options);
}

}  // namespace DkrTerrain
