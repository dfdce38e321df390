// The sample area generated from the built content pack: by the library on the base and
// the client map, with a warm and a cold cache, and by `dkrterrain gen`.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "Resource/ResourceManager.h"
#include "app/Random.h"
#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "file/PackFile.h"
#include "support/TestSupport.h"
#include "terrain/Generation.h"
#include "terrain/GenerationErrors.h"
#include "terrain/generation/Layouts.h"
#include "terrain/outdoor/OutdoorGenerator.h"

using namespace Terrain;

namespace {

// Built on the first call and kept in a static, so the returned reference stays valid for the
// whole run.
const std::filesystem::path& PackPath()
{
    static const std::filesystem::path path = TestSupport::BuildDir() / "Content.dskp";
    return path;
}

// Compared as a whole: runs are equal when tiles, doodads and the number of attempts all agree, so
// a run that reaches the same map after one more retry still fails the comparison.
struct Hashes {
    uint32_t tile = 0;
    uint32_t doodad = 0;
    uint32_t attempts = 0;
    friend bool operator==(const Hashes&, const Hashes&) = default;
};

class SampleArea : public ::testing::Test {
protected:
    SampleArea() : pack_(File::PackFile::Open(PackPath().wstring(), false)) { File::SetProcessPack(pack_.get()); }
    ~SampleArea() override
    {
        // Parked resources go first, while the pack is still set. The process pack is a plain
        // pointer to what pack_ owns, and pack_ is destroyed after this body, so clearing the
        // pointer here keeps it from dangling.
        Resource::CollectGarbage(0);
        File::SetProcessPack(nullptr);
    }

    // With `labyrinth` the world's area stats make the area labyrinthine.
    Hashes Generate(uint32_t seed, bool clientMap, const wchar_t* area = L"SampleArea", bool labyrinth = false,
                    Generation::LayoutSteps* layouts = &Generation::DefaultLayouts())
    {
        const auto areas = Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager());
        TileMap map;
        map.isClientMap = clientMap;
        GenerationParameters parameters;
        parameters.seed = seed;
        parameters.worldArea = areas->FindById(area);
        GenerationContext context(map, parameters);
        // Layouts and area stats have to be on the context before GenerateTerrain runs. A test can
        // pass its own steps to watch the layout; the context gets a plain pointer, so they must
        // live until this function returns.
        context.layouts = layouts;
        ApplyAreaStats(context, 0, labyrinth ? 1 : 0);
        Generation::GenerateTerrain(context);
        return {map.ComputeTileHash(), context.doodadHash, context.attempts};
    }

    std::unique_ptr<File::PackFile> pack_;
};

}  // namespace

TEST_F(SampleArea, HashesAreEqualOverRunsCachesAndMaps)
{
    for (uint32_t seed : {1u, 2u, 1000u}) {
        // The first run of a seed is the reference. The runs after it repeat it in the same cache,
        // then on a client map, then on a client map with the parked resources dropped.
        const Hashes cold = Generate(seed, false);
        EXPECT_EQ(cold.attempts, 1u);
        // The sample dungeon and outdoor area below pin a doodad hash of 0. Asking for another
        // value here makes sure that the equalities compare an area which does have doodads.
        EXPECT_NE(cold.doodad, 0u);
        EXPECT_EQ(Generate(seed, false), cold) << seed;
        EXPECT_EQ(Generate(seed, true), cold) << seed;
        Resource::CollectGarbage(0);
        EXPECT_EQ(Generate(seed, true), cold) << seed;
    }
    // Guards against a seed that is ignored, which would satisfy all the equalities above.
    EXPECT_NE(Generate(1, false).tile, Generate(2, false).tile);
}

TEST_F(SampleArea, TheSampleDungeonIsPlacedTiledAndCheckedFromItsGraph)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        const Hashes cold = Generate(seed, false, L"SampleDungeon");
        EXPECT_LE(cold.attempts, 2u) << seed;
        EXPECT_EQ(Generate(seed, true, L"SampleDungeon"), cold) << seed;
    }
    // Pinned after looking at the seed's picture: a ring of wall round floor rooms, and
    // the special graph's nook walled off at the top.
    EXPECT_EQ(Generate(1, false, L"SampleDungeon"), (Hashes{2409677958u, 0u, 1u}));
}

TEST_F(SampleArea, TheSampleOutdoorAreaIsLaidOutFromItsGraph)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        const Hashes cold = Generate(seed, false, L"SampleOutdoor");
        EXPECT_LE(cold.attempts, 2u) << seed;
        EXPECT_EQ(Generate(seed, true, L"SampleOutdoor"), cold) << seed;
    }
    // Pinned after looking at the seed's picture: the fence round the middle with its
    // three gates, the junction inside it, the road's two paths from the west to the
    // west gate, the bend east of the fence with the cliff down to the south border;
    // the fenced ground is the walkable level, everything outside it is excluded.
    EXPECT_EQ(Generate(1, false, L"SampleOutdoor"), (Hashes{1156481066u, 0u, 1u}));
}

TEST_F(SampleArea, TheOutdoorRunJoinsTheTilelessJunctionsLinksAndLeavesNoCornerFixed)
{
    // Loaded into a local object instead of taken from the cache, since the run edits the graph's
    // nodes, edges and links.
    OutdoorGraph graph;
    graph.Load(L"Metadata/Terrain/SampleOutdoor/SampleOutdoor.tgr");
    const MasterFileHandle master = GetMasterResource(graph.masterFile);
    TileSet tileSet;
    tileSet.Load(master->data.tileSet);
    const auto width = static_cast<int32_t>(graph.width), height = static_cast<int32_t>(graph.height);
    TileMap map;
    map.SetSize(width, height);
    map.cornerCheck = true;
    Generation::Dungeon::TileMapView view{&map, 0, 0, width, height};
    Generation::Outdoor::OutdoorGenerator generator(GetFillTilesResource(master->data.fillTiles), tileSet, graph, view,
                                                    RoomSetHandle());
    std::vector<LayoutStep> steps;
    // The hook gets a step together with a flag for its start. Keeping the starts alone lists a
    // step once per pass, in running order.
    generator.stepHook = [&](LayoutStep step, bool started) {
        if (started) steps.push_back(step);
    };
    Utility::SetRandomState(1);
    generator.Run();
    // The road's junction found no node tile: its edges were cut apart, linked and
    // joined again, and no link is left.
    EXPECT_TRUE(generator.logicalLinks.empty());
    for (const auto& node : graph.nodes) {
        const auto& links = static_cast<const OutdoorNode&>(*node).links;
        EXPECT_EQ(links[0], -1);
        EXPECT_EQ(links[1], -1);
    }
    int32_t level = 0;
    // The bounds are inclusive because there is one more corner than tiles along each axis: 15 x
    // 15 tiles have 16 x 16 = 256 corners.
    for (int32_t y = 0; y <= height; ++y)
        for (int32_t x = 0; x <= width; ++x) {
            EXPECT_TRUE(map.Corner(x, y).isSet) << x << ", " << y;
            EXPECT_FALSE(map.Corner(x, y).isFixed) << x << ", " << y;
            // With 62 corners counted, the other 194 are excluded. The exact number catches a
            // flood that leaks through the fence as well as one that stops short of it.
            if (!view.IsCornerExcluded(x, y)) ++level;
        }
    // The fence keeps the flood from the border out: the ground inside it, 62 of the
    // 256 corners, is the level.
    EXPECT_EQ(level, 62);
    using enum LayoutStep;
    // Node tiles are tried three times, with routing and edge tiles in between, and ground types
    // are filled before the heights and again after them. An added, dropped or moved pass shows up
    // here.
    EXPECT_EQ(steps, (std::vector<LayoutStep>{Regions, NodeTiles, Routing, NodeTiles, EdgeTiles, NodeTiles, GroundTypes,
                                              Heights, GroundTypes}));
}

namespace {

// The four settings the labyrinth step may change, with the flag that decides whether it does. The
// brace initialisers below depend on the order of the members.
struct EdgeSettings {
    bool accessible;
    uint32_t branchingFactor, branchingPercent, extraDoorPercent, fuzzyPercent;
    friend bool operator==(const EdgeSettings&, const EdgeSettings&) = default;
};

std::vector<EdgeSettings> SettingsOf(const DungeonGraph& graph)
{
    // Values are copied out in the order of the graph's edges, so the list outlives the graph, and
    // index i means the same edge in two lists taken from one graph.
    std::vector<EdgeSettings> settings;
    for (const auto& edge : graph.edges) {
        const auto& e = static_cast<const DungeonEdge&>(*edge);
        settings.push_back({e.isAccessible != 0, e.branchingFactor, e.branchingPercent, e.extraDoorPercent,
                            e.fuzzyPercent});
    }
    return settings;
}

// The game's steps, keeping each dungeon graph as the labyrinth step leaves it.
class KeptLabyrinths : public Generation::GameLayoutSteps {
public:
    void ApplyLabyrinth(GenerationContext& context, DungeonGraph& graph) override
    {
        // The game's own step runs first, so the copy shows the graph after the change. One entry
        // is added per call, which puts the area's graph before the special graph laid out inside
        // it.
        GameLayoutSteps::ApplyLabyrinth(context, graph);
        graphs.push_back(SettingsOf(graph));
    }
    std::vector<std::vector<EdgeSettings>> graphs;
};

}  // namespace

TEST_F(SampleArea, ALabyrinthineDungeonBranchesAndOpensDoorsOnItsAccessibleEdges)
{
    const std::vector<EdgeSettings> file = SettingsOf(GetDungeonGraphResource(L"Metadata/Terrain/Sample/SampleDungeon.dgr")->data);
    ASSERT_EQ(file.size(), 3u);
    KeptLabyrinths kept;
    const Hashes labyrinth = Generate(1, false, L"SampleDungeon", true, &kept);
    EXPECT_EQ(labyrinth.attempts, 1u);
    // The area's graph and the special graph laid out in its nook, each once.
    ASSERT_EQ(kept.graphs.size(), 2u);
    const std::vector<EdgeSettings>& changed = kept.graphs[0];
    ASSERT_EQ(changed.size(), file.size());
    for (size_t i = 0; i < file.size(); ++i) {
        SCOPED_TRACE(i);
        // Accessible edges branch at 70 always, with every further door and fuzzy search;
        // the others keep the file's settings.
        const EdgeSettings labyrinthine{true, 70, 100, 100, 70};
        EXPECT_EQ(changed[i], file[i].accessible ? labyrinthine : file[i]);
    }
    // The file has to hold both kinds of edge, or the loop above would pass after testing one side
    // of its choice.
    EXPECT_TRUE(file[0].accessible);
    EXPECT_FALSE(file[1].accessible);

    // The same seed without the stat lays out another map, and never asks for the step.
    KeptLabyrinths plain;
    EXPECT_NE(Generate(1, false, L"SampleDungeon", false, &plain).tile, labyrinth.tile);
    EXPECT_TRUE(plain.graphs.empty());
    // Default steps on the client map give the same hashes as the recording steps on the other
    // map, so neither the recorder nor the kind of map changes the labyrinth.
    EXPECT_EQ(Generate(1, true, L"SampleDungeon", true), labyrinth);
}

TEST(GameLayoutSteps, TheOutdoorLayoutRunsTheGenerator)
{
    TileMap map;
    map.SetSize(4, 4);
    GenerationParameters parameters;
    GenerationContext context(map, parameters);
    OutdoorGraph outdoor;
    // The call must throw, as the graph has no size. Reaching ADD_FAILURE means that it returned;
    // an exception of another type passes the catch and fails the test as well. Empty handles are
    // enough because the size is tested first.
    try {
        Generation::DefaultLayouts().RunOutdoorLayout(context, outdoor, {1, 1, 2, 2}, FillTilesHandle(), RoomSetHandle());
        ADD_FAILURE();
    } catch (const Generation::CriticalTerrainGenerationError& error) {
        // The generator's first test: an empty graph.
        EXPECT_NE(std::string(error.what()).find("Graph has zero size!"), std::string::npos) << error.what();
    }
}

TEST(GenerationContext, AreaStatsScaleTheSizeAndMakeTheLabyrinth)
{
    // The increase is of the area, the percent of a side: 21 gives 110 since 1.1 x 1.1 = 1.21, and
    // 44 gives 120 since 1.2 x 1.2 = 1.44. The labyrinth stat becomes a plain flag, so 5 and -1
    // both give 1.
    const struct {
        int32_t increase, labyrinth;
        uint32_t percent;
        uint8_t flag;
    } cases[] = {{0, 0, 100, 0}, {21, 0, 110, 0}, {44, 5, 120, 1}, {0, -1, 100, 1}};
    for (const auto& c : cases) {
        TileMap map;
        GenerationParameters parameters;
        GenerationContext context(map, parameters);
        ApplyAreaStats(context, c.increase, c.labyrinth);
        EXPECT_EQ(context.sizePercent, c.percent) << c.increase;
        EXPECT_EQ(context.sizeIncrease, uint32_t(c.increase));
        EXPECT_EQ(context.isLabyrinth, c.flag) << c.labyrinth;
    }
}

TEST(DkrterrainGen, PrintsTheGeneratedAreaInItsFormat)
{
    const auto tool = TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain";
    const auto run = TestSupport::RunProgram(tool, {"gen", "--pack", PackPath().string(), "--area", "SampleArea",
                                                    "--seed", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A second run (another build, a cold cache) prints the same area.
    const auto again = TestSupport::RunProgram(tool, {"gen", "--pack", PackPath().string(), "--area", "SampleArea",
                                                      "--seed", "1"});
    // Times differ from run to run, so their lines are cut from both outputs before comparing. The
    // pattern takes names of plain letters, which covers this area's five; a hyphenated name such
    // as node-tiles would be left in.
    const std::regex timing("ms [a-z]+ [0-9.]+\n");
    EXPECT_EQ(std::regex_replace(run.out, timing, ""), std::regex_replace(again.out, timing, ""));
    // Has to match the whole output, so an extra or missing line fails. The map's 7 rows are one
    // of 11 dots, five of mixed signs and one more of dots, followed by at least one legend line.
    const std::regex shape(
        "Generating terrain\\.\\.\\.\n"
        "Seed: 1, File: 'Metadata/Terrain/Sample/Sample_rooms\\.arl'\n"
        "Generating doodads\\.\\.\\.\n"
        "Terrain generation complete\\.\n"
        "attempts: 1\n"
        "Tile hash: [0-9]+\n"
        "Doodad hash: [0-9]+\n"
        "(objects [^ ]+ [0-9]+\n)+"
        "objects total [0-9]+\n"
        "ms layout [0-9.]+\nms validation [0-9.]+\nms passability [0-9.]+\nms doodads [0-9.]+\nms objects [0-9.]+\n"
        "map 11 7\n"
        "(\\.{11}\n)([.*#A-Z]{11}\n){5}(\\.{11}\n)"
        "(legend [A-Z] Art/Terrain/Sample/Area/[a-z]+\\.tdt\n)+");
    EXPECT_TRUE(std::regex_match(run.out, shape)) << run.out;
    EXPECT_NE(run.out.find("objects Metadata/MiscellaneousObjects/Doodad "), std::string::npos);
    // Pinned after looking at the seed's pictures: a wall ring round two rooms, two pillars,
    // pebbles and bones on the floor.
    EXPECT_NE(run.out.find("attempts: 1\nTile hash: 3981014418\nDoodad hash: 1099182930\n"), std::string::npos)
        << run.out;

    // A command line with the exit status and a piece of the error text it must give. Status 2
    // goes with the usage message for arguments that do not fit, status 1 with a generation that
    // failed.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string pack = PackPath().string();
    // Refused as usage: no seed, a negative seed, a picture without a layer, a layer given twice
    // and a flag given twice. The last case has well-formed arguments, so its unknown area is
    // found by the generation itself.
    for (const Case& c : {
             Case{{"gen", "--pack", pack, "--area", "SampleArea"}, 2, "usage:"},
             Case{{"gen", "--pack", pack, "--area", "SampleArea", "--seed", "-1"}, 2, "usage:"},
             Case{{"gen", "--pack", pack, "--area", "SampleArea", "--seed", "1", "--png", "x.png"}, 2, "usage:"},
             Case{{"gen", "--pack", pack, "--area", "SampleArea", "--seed", "1", "--layer", "walk", "--png", "p.png",
                   "--layer", "tiles"},
                  2, "usage:"},
             Case{{"gen", "--pack", pack, "--area", "SampleArea", "--seed", "1", "--grid", "--grid"}, 2, "usage:"},
             Case{{"gen", "--pack", pack, "--area", "Nowhere", "--seed", "1"}, 1,
                  "\"Critical Terrain Generation Error\": Terrain generation failed: World Area 'Nowhere' does not "
                  "exist"},
         }) {
        const auto bad = TestSupport::RunProgram(tool, c.args);
        EXPECT_EQ(bad.status, c.status) << c.args.size();
        EXPECT_NE(bad.err.find(c.err), std::string::npos) << bad.err;
    }
}

TEST(DkrterrainGen, PrintsEachRoomGridWithItsInstancesAndSlots)
{
    const auto tool = TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain";
    auto grids = [&](const char* area) {
        return TestSupport::RunProgram(tool, {"gen", "--pack", PackPath().string(), "--area", area, "--seed", "1",
                                              "--grid"});
    };
    const auto run = grids("SampleArea");
    ASSERT_EQ(run.status, 0) << run.err;
    // The header gives width, height and graph file, then come the rows of cells, here one row of
    // two. A room's line is followed by one with its four slots, where - means no path. The
    // neighbours name the same edge type, room 0 in its second slot and room 1 in its fourth.
    const std::string grid = "grid 2 1 Metadata/Terrain/Sample/Sample_rooms.arl\n"
                             "2 3\n"
                             "room 0 0 0 1 1 0 0 0 Metadata/Terrain/Sample/Rooms/start.arm\n"
                             "slots 0 - Metadata/Terrain/Dungeon/rooms.et - -\n"
                             "room 1 1 0 1 1 0 0 0 Metadata/Terrain/Sample/Rooms/end.arm\n"
                             "slots 1 - - - Metadata/Terrain/Dungeon/rooms.et\n";
    EXPECT_TRUE(run.out.ends_with(grid)) << run.out;

    // A dungeon graph: its grid, then the grid of the special graph laid out in it.
    const auto dungeon = grids("SampleDungeon");
    ASSERT_EQ(dungeon.status, 0) << dungeon.err;
    const std::string placed = "grid 4 3 Metadata/Terrain/Sample/SampleDungeon.dgr\n"
                              "9 12 3 10\n"
                              "2 7 4 5\n"
                              "8 11 6 6\n"
                              "room 0 0 1 1 1 0 0 1 Metadata/Terrain/Sample/Dungeon/shrine.arm\n"
                              "slots 0 - Metadata/Terrain/Dungeon/rooms.et - -\n"
                              "room 1 2 0 1 1 0 0 0 -\n"
                              "slots 1 - - - -\n";
    EXPECT_NE(dungeon.out.find(placed), std::string::npos) << dungeon.out;
    EXPECT_NE(dungeon.out.find("grid 1 1 Metadata/Terrain/Sample/Nooks/nook.dgr\n2\nroom 0 0 0 1 1 "), std::string::npos);
}

TEST(DkrterrainGen, WritesEachLayerAsAPicture)
{
    const auto tool = TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain";
    TestSupport::TempDir dir;
    // Seed 1 gives an 11 x 7 map: tiles are 8 pixels a cell, the point layers a pixel a point.
    const struct {
        const char* layer;
        uint32_t width, height;
    } cases[] = {{"tiles", 88, 56}, {"walk", 0, 0}, {"height", 0, 0}};
    // A size of 0 in the table means that it is not known beforehand. The first such layer, walk,
    // stores its size here, and height must then match it.
    uint32_t pointWidth = 0, pointHeight = 0;
    for (const auto& c : cases) {
        const auto file = dir / (std::string(c.layer) + ".png");
        const auto run = TestSupport::RunProgram(tool, {"gen", "--pack", PackPath().string(), "--area", "SampleArea",
                                                        "--seed", "1", "--png", file.string(), "--layer", c.layer});
        ASSERT_EQ(run.status, 0) << c.layer << ": " << run.err;
        std::ifstream in(file, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A PNG begins with an 8-byte signature and the first chunk's length and type, 4 bytes
        // each, so the width stands at byte 16 and the height at 20. With 24 bytes both can be
        // read without running past the end.
        ASSERT_GE(bytes.size(), 24u) << c.layer;
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG") << c.layer;
        const auto be32 = [&](size_t at) {
            // PNG numbers are big-endian: hex bytes 00 00 00 58 give 88. Widening to uint32_t
            // before the shift matters, since a byte would otherwise be shifted as a signed int.
            return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
        };
        if (c.width != 0) {
            EXPECT_EQ(be32(16), c.width) << c.layer;
            EXPECT_EQ(be32(20), c.height) << c.layer;
        } else if (pointWidth == 0) {
            pointWidth = be32(16);
            pointHeight = be32(20);
            EXPECT_GT(pointWidth, 88u);
            EXPECT_GT(pointHeight, 56u);
        } else {
            EXPECT_EQ(be32(16), pointWidth) << c.layer;
            EXPECT_EQ(be32(20), pointHeight) << c.layer;
        }
    }
}

TEST(DkrterrainGen, LaysOutAnOutdoorGraphTimesItsStepsAndDumpsTheMap)
{
    const auto tool = TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain";
    TestSupport::TempDir dir;
    const auto dump = dir / "map.txt";
    const auto run = TestSupport::RunProgram(tool, {"gen", "--pack", PackPath().string(), "--area", "SampleOutdoor",
                                                    "--seed", "1", "--dump", dump.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // One line per step, although node-tiles and ground-types run more than once in a layout.
    const std::regex steps("ms objects [0-9.]+\nms regions [0-9.]+\nms node-tiles [0-9.]+\nms routing [0-9.]+\n"
                           "ms edge-tiles [0-9.]+\nms ground-types [0-9.]+\nms heights [0-9.]+\nmap 15 15\n");
    EXPECT_TRUE(std::regex_search(run.out, steps)) << run.out;
    const std::regex hash("Tile hash: [0-9]+\nDoodad hash: [0-9]+\n");
    // The match holds iterators into run.out, so that string has to stay alive and unchanged until
    // hashes.str() is used further down.
    std::smatch hashes;
    ASSERT_TRUE(std::regex_search(run.out, hashes, hash)) << run.out;

    // The dump: every cell tiled (x outer, y inner), then 15 x 23 rows of 15 x 23 points.
    std::ifstream in(dump);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "map 15 15");
    const std::regex cell("cell ([0-9]+) ([0-9]+) -?[0-9]+ [0-7] [0-9]+ [0-9]+ .+");
    // Cells must come before the first walk line, and the number of cells read so far tells which
    // one is due: with x outer and y inner, cell 1 2 has index 1 * 15 + 2 = 17.
    int32_t cells = 0, walks = 0;
    while (std::getline(in, line)) {
        std::smatch at;
        if (std::regex_match(line, at, cell)) {
            EXPECT_EQ(walks, 0);
            EXPECT_EQ(std::stoi(at[1]) * 15 + std::stoi(at[2]), cells) << line;
            ++cells;
        } else {
            EXPECT_TRUE(std::regex_match(line, std::regex("walk [01]{345}"))) << line;
            ++walks;
        }
    }
    // The totals catch a dump that was cut short, which the checks inside the loop would not
    // notice: 15 x 15 = 225 cells and 15 x 23 = 345 rows.
    EXPECT_EQ(cells, 225);
    EXPECT_EQ(walks, 345);

    // The same graph in place of another area's topology: the same map.
    const auto instead = TestSupport::RunProgram(
        tool, {"gen", "--pack", PackPath().string(), "--area", "SampleArea", "--seed", "1", "--topology",
               "Metadata/Terrain/SampleOutdoor/SampleOutdoor.tgr"});
    ASSERT_EQ(instead.status, 0) << instead.err;
    EXPECT_NE(instead.out.find("File: 'Metadata/Terrain/SampleOutdoor/SampleOutdoor.tgr'"), std::string::npos);
    EXPECT_NE(instead.out.find(hashes.str()), std::string::npos) << instead.out;

    const auto missing = TestSupport::RunProgram(tool, {"gen", "--pack", PackPath().string(), "--area", "SampleArea",
                                                        "--seed", "1", "--topology", "Metadata/none.tgr"});
    EXPECT_EQ(missing.status, 1);
    for (const char* option : {"--topology", "--dump"}) {
        const auto twice = TestSupport::RunProgram(tool, {"gen", "--pack", PackPath().string(), "--area", "SampleArea",
                                                          "--seed", "1", option, "a", option, "b"});
        EXPECT_EQ(twice.status, 2) << option;
    }
}

TEST(DkrterrainGen, GeneratesWithTheWorldsAreaStats)
{
    const auto tool = TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain";
    const auto gen = [&](std::vector<std::string> stats) {
        std::vector<std::string> args = {"gen", "--pack", PackPath().string(), "--area", "SampleDungeon", "--seed", "1"};
        args.insert(args.end(), stats.begin(), stats.end());
        return TestSupport::RunProgram(tool, args);
    };
    const std::regex hash("Tile hash: [0-9]+\n");
    const auto tileHash = [&](const std::string& out) {
        std::smatch found;
        return std::regex_search(out, found, hash) ? found.str() : std::string();
    };
    const auto plain = gen({});
    const auto labyrinth = gen({"--stat", "1042=1"});
    // The messages below show what the stats do: 1042 turns the labyrinth on, with 3 as good as 1,
    // and 1041 is the increase in percent.
    const auto both = gen({"--stat", "1041=44", "--stat", "1042=3"});
    for (const auto* run : {&plain, &labyrinth, &both}) ASSERT_EQ(run->status, 0) << run->err;
    EXPECT_EQ(plain.out.find("Map is Labyrinthine"), std::string::npos);
    EXPECT_NE(labyrinth.out.find("Map is Labyrinthine\n"), std::string::npos);
    EXPECT_NE(both.out.find("Map is Labyrinthine\nMap is 44% larger\n"), std::string::npos);
    // Needed before the next comparison: tileHash gives an empty string when there is no hash
    // line, and that would differ from a real hash too.
    EXPECT_NE(tileHash(plain.out), "");
    EXPECT_NE(tileHash(labyrinth.out), tileHash(plain.out));
    // Refused: a stat without =, a name that is no number, the same stat twice, 2147483648, which
    // is one more than a signed 32-bit value can hold, and the option without its value.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--stat", "1042"}, {"--stat", "x=1"}, {"--stat", "1042=1", "--stat", "1042=2"}, {"--stat", "1=2147483648"},
             {"--stat"}}) {
        const auto run = gen(bad);
        EXPECT_EQ(run.status, 2) << bad.back();
        EXPECT_EQ(run.err.rfind("usage: dkrterrain", 0), 0u) << bad.back();
    }
}
