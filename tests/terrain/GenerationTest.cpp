// The generation driver's attempt loop and the topology kinds, through layout steps
// that record what they are handed and fail chosen attempts.
#include "terrain/Generation.h"

#include <gtest/gtest.h>

#include "app/Strings.h"

#include <set>

#include "TerrainFixture.h"
#include "app/Log.h"
#include "app/Random.h"
#include "data/TableFixtures.h"
#include "terrain/Doodads.h"
#include "terrain/GenerationErrors.h"
#include "terrain/Topology.h"

using namespace Terrain;
using namespace Terrain::Generation;
using Data::Testing::AreaRows;
using Data::Testing::Tables;

namespace {

// Keeps the lines written through the current log.
class LogLines : public Utility::LogSink {
public:
    // The sink installs itself as the current log for as long as it lives. The destructor sets
    // null and does not put an earlier sink back, so two of these must not overlap.
    LogLines() : LogSink("test", 0) { Utility::SetCurrentLog(this); }
    ~LogLines() override { Utility::SetCurrentLog(nullptr); }
    void Write(const Utility::LogStamp& stamp, std::wstring_view text) override
    {
        // Each entry reads as level, site number and text, such as "INFO 521 Generating
        // terrain...". Tests compare whole lines, so changing a site number in the driver breaks
        // them as surely as changing the wording.
        lines.push_back(std::wstring(Utility::LogLevelName(stamp.level).begin(), Utility::LogLevelName(stamp.level).end()) +
                        L" " + std::to_wstring(stamp.site) + L" " + std::wstring(text));
    }
    std::vector<std::wstring> lines;
};

// Stands in for the real layout steps: each one appends a line to calls, so a test can check the
// order and the rectangles passed. Only PlaceDungeonRooms does more, since it counts attempts,
// draws from the generator and throws for the attempts listed in failing.
class RecordingLayouts : public LayoutSteps {
public:
    void ApplyLabyrinth(GenerationContext&, DungeonGraph&) override { calls.push_back(L"labyrinth"); }
    DungeonRoomLayout PlaceDungeonRooms(GenerationContext& context, DungeonGraph& graph, const MasterFileHandle& master,
                                        const RoomSetHandle&, SubGraphPlacement placement, const std::wstring& path) override
    {
        // Counted before the check against failing, so the numbers in that set start at 1. A new
        // attempt reaches this point once, provided its graph could be loaded.
        ++attempt;
        calls.push_back(L"place " + path + L" " + std::to_wstring(graph.width) + L"x" + std::to_wstring(graph.height) +
                        L" at " + std::to_wstring(placement.x) + L"," + std::to_wstring(placement.y) + L" map " +
                        std::to_wstring(context.tileMap.Width()) + L"x" + std::to_wstring(context.tileMap.Height()));
        // Taken on entry, this shows which nodes survived the existence rolls and the golden chest
        // selection that ran earlier in the attempt.
        nodesLeft.push_back(graph.nodes.size());
        // One draw moves the generator off the attempt's seed. Without it a retry would start from
        // the same number as the failed attempt, and the seed test could not tell a carried-over
        // state from a reseeded one.
        Utility::RandomBelow(1000);
        if (failing.count(attempt)) {
            // Recorded after the draw and right before the throw, so it is the state that the
            // driver finds when it catches the error.
            statesAtFailure.push_back(Utility::GetRandomState());
            if (critical) throw CriticalTerrainGenerationError() << L"dead end " << attempt;
            throw TerrainGenerationFailure() << L"dead end " << attempt;
        }
        DungeonRoomLayout layout;
        // The room list takes its size from the graph, which may already be scaled, and its unit
        // size and overlap from the master file. The driver's later steps work on this result.
        layout.rooms = std::make_shared<RoomList>(path, graph.width, graph.height, master->data.roomUnitSize,
                                                  master->data.roomOverlap);
        return layout;
    }
    uint8_t TileDungeonRooms(GenerationContext&, const DungeonTiling& tiling) override
    {
        calls.push_back(L"tile " + std::to_wstring(tiling.view.x) + L"," + std::to_wstring(tiling.view.y) + L" " +
                        std::to_wstring(tiling.view.width) + L"x" + std::to_wstring(tiling.view.height));
        return 0;
    }
    void FillDungeonOutside(GenerationContext&, const MapRect&, const GroundTypeHandle&, const FillTilesHandle&,
                            uint8_t) override
    {
        calls.push_back(L"fill outside");
    }
    void CompleteTileMap(GenerationContext&, const MasterFileHandle&, const MapRect& view) override
    {
        calls.push_back(L"complete " + std::to_wstring(view.width) + L"x" + std::to_wstring(view.height));
    }
    void CheckWalkableArea(GenerationContext&, const MapRect& view) override
    {
        calls.push_back(L"walkable " + std::to_wstring(view.width) + L"x" + std::to_wstring(view.height));
    }
    void RunOutdoorLayout(GenerationContext&, OutdoorGraph&, const MapRect&, const FillTilesHandle&,
                          const RoomSetHandle&) override
    {
        calls.push_back(L"outdoor");
    }

    std::vector<std::wstring> calls;
    std::set<uint32_t> failing;
    bool critical = false;
    uint32_t attempt = 0;
    std::vector<uint32_t> statesAtFailure;
    std::vector<size_t> nodesLeft;
};

// Counts what the driver asks of the map's object factory without building anything. ClearObjects
// empties made but keeps counting in clears, so the number of resets can still be read after a
// run.
class CountingFactory : public MapObjectFactory {
public:
    ObjectSide SideOf(const std::wstring& typePath) override
    {
        return typePath == DoodadObjectTypePath ? doodadSide : ObjectSide::Both;
    }
    TileObject* CreateObject(const std::wstring& typePath, const Resource::ResourceHandle&, const std::wstring&,
                             const MapObjectPose&, bool) override
    {
        made.push_back(typePath);
        return nullptr;
    }
    void ClearObjects() override
    {
        ++clears;
        made.clear();
    }
    ObjectSide doodadSide = ObjectSide::Both;
    std::vector<std::wstring> made;
    uint32_t clears = 0;
};

// A dungeon graph w x h with one node line per entry ("x y descriptions...").
std::wstring Graph(uint32_t w, uint32_t h, const std::vector<std::wstring>& nodes = {})
{
    // The node count in the header is taken from the list, so it agrees with the lines appended
    // below. Every graph names the same master file, which therefore has to be among the packed
    // files.
    std::wstring text = L"version 16\r\nSize: " + std::to_wstring(w) + L" " + std::to_wstring(h) +
                        L"\r\nResolution: 1000 1000\r\nMasterFile: \"Metadata/Terrain/Test/master.tsi\"\r\nNodes: " +
                        std::to_wstring(nodes.size()) + L"\r\nEdges: 0\r\n\"\" \"\" \"\"\r\nDefault%: 0 0 0\r\n";
    for (const auto& node : nodes) text += node + L"\r\n";
    return text;
}

class Driver : public ::testing::Test {
protected:
    // The packed files are shared by the tests below: g.dgr and h.dgr have no nodes and differ in
    // width, 4 against 5, so the recorded size tells which was loaded. Both nodes of chest.dgr
    // carry the goldenchest description.
    Driver()
    {
        files_.Add(L"Metadata/Terrain/Test/master.tsi",
                   L"version 3\r\nRoomUnitSize 5\r\nRoomOverlap 1\r\nOuterBufferSize 2\r\nStoreyHeight 16\r\n");
        files_.Add(L"Metadata/Terrain/Test/g.dgr", Graph(4, 3));
        files_.Add(L"Metadata/Terrain/Test/h.dgr", Graph(5, 3));
        files_.Add(L"Metadata/Terrain/Test/chest.dgr",
                   Graph(4, 3, {L"0 0 0 \"\" I 1 \"goldenchest\" 100 0 N", L"1 0 0 \"\" I 1 \"goldenchest\" 100 0 N"}));
    }

    // Topology rows by file; areas: [0] no topologies, [1] the first topology, [2] the
    // first two, [3] golden-chest chance 100 with the first, [4] chance 100 with the
    // last, [5] and [6] as [3] and [4] with chance 0.
    void PutTables(const std::vector<std::wstring>& files)
    {
        Data::TableWriter topologies(28);
        for (const auto& file : files) {
            const uint32_t r = topologies.AddRow();
            topologies.String(r, 0, L"t" + std::to_wstring(r));
            topologies.String(r, 4, file);
            // The reference is set to no row explicitly, so that it does not point at some row of
            // a table.
            topologies.Ref(r, 20, Data::NoRowIndex);
        }
        tables_.Put<Data::Topologies_Row>(topologies);
        // The list must not be empty, or the subtraction wraps. With a single file, last is 0 and
        // area 2 refers to a row 1 that does not exist, so area 2 may only be generated when two
        // files are given.
        const uint32_t last = static_cast<uint32_t>(files.size() - 1);
        areas_ = tables_.Put<Data::WorldAreas_Row>(AreaRows({
            {.id = L"Bare", .hash = 1},
            {.id = L"One", .hash = 2, .topologies = {0}},
            {.id = L"Two", .hash = 3, .topologies = {0, 1}},
            {.id = L"Chest", .hash = 4, .topologies = {0}, .goldenChest = 100},
            {.id = L"Last", .hash = 5, .topologies = {last}, .goldenChest = 100},
            {.id = L"NeverChest", .hash = 6, .topologies = {0}, .goldenChest = 0},
            {.id = L"NeverLast", .hash = 7, .topologies = {last}, .goldenChest = 0},
        }));
    }

    // Generates area i from the seed; the error's text when generation gives up.
    std::string Run(uint32_t area, uint32_t seed)
    {
        // Parameters and context are made anew on each call, so a requested area or a size set
        // earlier does not carry over. The map, the recorded layouts and the log do carry over,
        // and a test that runs twice resets those it reads.
        parameters_ = GenerationParameters();
        parameters_.seed = seed;
        parameters_.worldArea = areas_->RowAt(area);
        context_ = std::make_unique<GenerationContext>(map_, parameters_);
        context_->layouts = &layouts_;
        // An empty string means that generation succeeded, which is why the tests compare with "".
        return TerrainTest::ErrorOf([&] { GenerateTerrain(*context_); });
    }

    TerrainTest::PackedFiles files_;
    Tables tables_;
    Data::TableHandle<Data::WorldAreas_Row> areas_;
    TileMap map_;
    CountingFactory objects_;
    RecordingLayouts layouts_;
    GenerationParameters parameters_;
    // Refers to map_ and parameters_, so it is declared after them and destroyed before them.
    std::unique_ptr<GenerationContext> context_;
    LogLines log_;
};

}  // namespace

// Fails the first attempt and follows the random state into the second. The driver does not
// reseed: the second seed line must show the number the generator held when the layout threw.
TEST_F(Driver, AFailedAttemptsLeftoverStateSeedsTheNext)
{
    PutTables({L"Metadata/Terrain/Test/g.dgr"});
    map_.objectFactory = &objects_;
    layouts_.failing = {1};
    EXPECT_EQ(Run(1, 4242), "");
    ASSERT_EQ(layouts_.statesAtFailure.size(), 1u);
    EXPECT_EQ(context_->attempts, 2u);
    const std::wstring file = L", File: 'Metadata/Terrain/Test/g.dgr'";
    // The whole log is compared, so an extra or missing line fails too. A successful run writes
    // the opening line once, one seed line per attempt, and the doodad and completion lines once
    // at the end.
    EXPECT_EQ(log_.lines, (std::vector<std::wstring>{
                              L"INFO 521 Generating terrain...",
                              L"INFO 572 Seed: 4242" + file,
                              L"INFO 544 \"Terrain Generation Failure\": dead end 1",
                              L"INFO 572 Seed: " + std::to_wstring(layouts_.statesAtFailure[0]) + file,
                              L"INFO 599 Generating doodads...",
                              L"INFO 624 Terrain generation complete.",
                          }));
    // The failed attempt's objects went with it, the layout's before decoration.
    EXPECT_GE(objects_.clears, 2u);
    // A 4 x 3 graph with U 5, V 1 and B 2 is 17 x 13 cells at (2, 2) in a 21 x 17 map.
    EXPECT_EQ(layouts_.calls[1], L"place Metadata/Terrain/Test/g.dgr 4x3 at 2,2 map 21x17");
    // Index 0 is the failed attempt's only call, its room placement. The entries from 1 on
    // therefore belong to the second attempt, and nothing of the first went past the throw.
    EXPECT_EQ(layouts_.calls[2], L"tile 2,2 17x13");
    EXPECT_EQ(layouts_.calls[3], L"complete 17x13");
    // The walkable check gets the whole map, buffer included, while tiling and completion get only
    // the 17 x 13 graph area.
    EXPECT_EQ(layouts_.calls[4], L"walkable 21x17");
    EXPECT_EQ(context_->subGraphs[0].width, 17);
    EXPECT_EQ(context_->subGraphs[0].height, 13);
}

// Pins the limit of 30 attempts from both sides: 29 failures still leave one try that succeeds,
// and a 30th failure ends generation with that attempt's own error.
TEST_F(Driver, TheThirtiethFailureRethrowsTheTwentyNinthRetries)
{
    PutTables({L"Metadata/Terrain/Test/g.dgr"});
    for (uint32_t a = 1; a <= 29; ++a) layouts_.failing.insert(a);
    EXPECT_EQ(Run(1, 7), "");
    EXPECT_EQ(context_->attempts, 30u);

    // Assigning a new recorder sets the attempt count back to 0, so the numbers inserted below
    // count from the next run's first attempt.
    layouts_ = RecordingLayouts();
    // The critical type is retried just like the ordinary failure once the attempts have begun;
    // only the count stops it.
    layouts_.critical = true;
    for (uint32_t a = 1; a <= 30; ++a) layouts_.failing.insert(a);
    log_.lines.clear();
    // "dead end 30" shows that the error of the last attempt is the one that reaches the caller,
    // not the first.
    EXPECT_EQ(Run(1, 7), "\"Critical Terrain Generation Error\": dead end 30");
    EXPECT_EQ(context_->attempts, 30u);
    EXPECT_EQ(log_.lines.back(), L"CRIT 554 Failed to generate level One");
}

TEST_F(Driver, AreaAndTopologyChecksComeFirstAndAreNeverRetried)
{
    PutTables({L"Metadata/Terrain/Test/g.dgr"});
    parameters_.requestedArea = L"Nowhere";
    // No layouts are attached to this context, so the area check has to throw before any layout
    // step is used.
    context_ = std::make_unique<GenerationContext>(map_, parameters_);
    EXPECT_EQ(TerrainTest::ErrorOf([&] { GenerateTerrain(*context_); }),
              "\"Critical Terrain Generation Error\": Terrain generation failed: World Area 'Nowhere' does not exist");
    // Run replaces the parameters, which drops the requested name. Area 0 exists but lists no
    // topology, so this reaches the second check.
    EXPECT_EQ(Run(0, 1), "\"Critical Terrain Generation Error\": No topologies have been specified for this area");
    // Zero attempts and an empty log place both checks ahead of the retry loop and of the
    // "Generating terrain..." line.
    EXPECT_EQ(context_->attempts, 0u);
    EXPECT_TRUE(layouts_.calls.empty());
    EXPECT_TRUE(log_.lines.empty());
}

TEST_F(Driver, TheClientMapLogsNothing)
{
    PutTables({L"Metadata/Terrain/Test/g.dgr"});
    map_.isClientMap = true;
    // On another map, thirty failures would log a seed and an error per attempt and the CRIT line
    // at the end. The error returned below confirms that the run really took that path.
    for (uint32_t a = 1; a <= 30; ++a) layouts_.failing.insert(a);
    EXPECT_NE(Run(3, 5), "");
    EXPECT_TRUE(log_.lines.empty());
}

// An upper-case extension matches none of the known kinds. The error arises inside an attempt, so
// unlike the area checks it is repeated until all 30 are used, although no retry can change the
// outcome.
TEST_F(Driver, ExtensionsAreMatchedExactly)
{
    PutTables({L"Metadata/Terrain/Test/g.DGR", L"Metadata/Terrain/Test/x.tgr"});
    EXPECT_EQ(Run(1, 3), "\"Critical Terrain Generation Error\": Unknown file extension. Cannot load "
                         "Metadata/Terrain/Test/g.DGR.");
    EXPECT_EQ(context_->attempts, 30u);
    EXPECT_TRUE(layouts_.calls.empty());
}

TEST_F(Driver, TheGoldenChestIsRolledOnceAndLeavesNoTrace)
{
    struct Case {
        uint32_t area;
        bool warned;
        size_t nodesLeft;
    };
    // g.dgr has no candidate; chest.dgr has two: with the chest pending one of them
    // takes it and survives, else both go.
    PutTables({L"Metadata/Terrain/Test/g.dgr", L"Metadata/Terrain/Test/chest.dgr"});
    // Areas 3 and 5 load g.dgr, areas 4 and 6 chest.dgr, each pair with chance 100 first and
    // chance 0 second. Only area 3 warns, because its chest is due and the graph has no node to
    // take it.
    for (const Case& c : {Case{3, true, 0}, Case{5, false, 0}, Case{4, false, 1}, Case{6, false, 0}}) {
        SCOPED_TRACE(c.area);
        log_.lines.clear();
        layouts_ = RecordingLayouts();
        EXPECT_EQ(Run(c.area, 99), "");
        // The roll is undone: the first attempt starts from the seed.
        EXPECT_EQ(log_.lines[1].substr(0, 15), L"INFO 572 Seed: ");
        // Entry 0 is the opening line, so entry 1 is the first attempt's seed. "INFO 572 " is 9
        // characters long, and the comma keeps 99 from matching a longer number such as 990.
        EXPECT_EQ(log_.lines[1].find(L"Seed: 99,"), 9u);
        const bool warned = std::any_of(log_.lines.begin(), log_.lines.end(),
                                        [](const std::wstring& line) { return line.starts_with(L"WARN 622"); });
        EXPECT_EQ(warned, c.warned);
        // Read at the room placement: 1 for area 4, where the chosen chest node was kept, and 0
        // for the others.
        EXPECT_EQ(layouts_.nodesLeft[0], c.nodesLeft);
    }
}

TEST_F(Driver, TwoTopologiesAreDrawnFromTheSeedAndOneIsNot)
{
    PutTables({L"Metadata/Terrain/Test/g.dgr", L"Metadata/Terrain/Test/h.dgr"});
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        // Repeats the driver's choice in advance: seed the generator, draw below 2, and the result
        // is the position in the area's topology list.
        Utility::SetRandomState(seed);
        const uint32_t index = Utility::RandomBelow(2);
        layouts_ = RecordingLayouts();
        EXPECT_EQ(Run(2, seed), "");
        // Name and size are checked together, so a run that picked one row but loaded the other
        // graph would fail.
        const std::wstring expected = index == 0 ? L"g.dgr 4x3" : L"h.dgr 5x3";
        EXPECT_NE(layouts_.calls[0].find(expected), std::wstring::npos) << seed;
        // The draw is undone: the layout starts at the seed.
        EXPECT_EQ(parameters_.attemptSeed, seed);
    }
    layouts_ = RecordingLayouts();
    // Area 1 lists only row 0, so g.dgr is used whatever the seed, even with h.dgr in the table.
    EXPECT_EQ(Run(1, 77), "");
    EXPECT_EQ(parameters_.topology->File, L"Metadata/Terrain/Test/g.dgr");
}

// A 44 % larger area means sides of 120 %, cut down to whole nodes: 4 x 3 gives 4.8 x 3.6 and
// stays 4 x 3, while 5 x 3 gives 6 x 3.6 and becomes 6 x 3.
TEST_F(Driver, LargerAreasScaleTheNodeGrid)
{
    PutTables({L"Metadata/Terrain/Test/g.dgr", L"Metadata/Terrain/Test/h.dgr"});
    for (const auto& [area, expected] : std::vector<std::pair<uint32_t, std::wstring>>{{1, L"4x3"}, {4, L"6x3"}}) {
        layouts_ = RecordingLayouts();
        parameters_ = GenerationParameters();
        parameters_.seed = 1;
        parameters_.worldArea = areas_->RowAt(area);
        // Run is not used here because the size has to be set between building the context and
        // generating. The increase and the percentage are separate fields, so both are set, the
        // second derived from the first.
        GenerationContext context(map_, parameters_);
        context.layouts = &layouts_;
        context.sizeIncrease = 44;
        context.sizePercent = SizePercentForIncrease(44);
        GenerateTerrain(context);
        // The trailing space ends the size, so 6x3 cannot match 6x30.
        EXPECT_NE(layouts_.calls[0].find(L".dgr " + expected + L" "), std::wstring::npos) << layouts_.calls[0];
    }
    EXPECT_NE(std::find(log_.lines.begin(), log_.lines.end(), L"INFO 525 Map is 44% larger"), log_.lines.end());
}

TEST(Topology, SizesAndNames)
{
    struct Scale {
        uint32_t side, percent, expected;
    };
    // The results are multiples of three: 105 % of 30 is 31.5 and comes down to 30, while 8 at 100
    // % goes up to 9, so the rule is not simply cutting off the remainder.
    for (const Scale& s : {Scale{30, 110, 33}, Scale{30, 105, 30}, Scale{10, 120, 12}, Scale{9, 100, 9}, Scale{8, 100, 9}})
        EXPECT_EQ(ScaleOutdoorSide(s.side, s.percent), s.expected) << s.side << " " << s.percent;
    // The master's directory is the file name up to its first underscore, placed under
    // Metadata/Terrain whatever directory the list is in. Without an underscore the whole name is
    // used, extension included, as the next line shows.
    EXPECT_EQ(RoomListMasterPath(L"Metadata/Terrain/Towns/town_a_b.arl"), L"Metadata/Terrain/town/master.tsi");
    EXPECT_EQ(RoomListMasterPath(L"town.arl"), L"Metadata/Terrain/town.arl/master.tsi");
    // Neighbouring rooms share the overlap, and it is added once more at the end: 4 * (5 - 1) + 1
    // = 17.
    EXPECT_EQ(RoomGridCells(4, 5, 1), 17);
    EXPECT_TRUE(Utility::EndsWithSuffix4(L"a.dgr", L".dgr"));
    EXPECT_FALSE(Utility::EndsWithSuffix4(L"a.DGR", L".dgr"));
    // A text shorter than the suffix must give false without reading before its start.
    EXPECT_FALSE(Utility::EndsWithSuffix4(L"dgr", L".dgr"));
}

// Covers the three node rules apart from the driver: choosing the chest node, reading a group
// number from a description, and keeping one node per group when existence is rolled.
TEST(Topology, GoldenChestCandidatesAndUniqueGroups)
{
    auto node = [](std::vector<std::wstring> descriptions) {
        auto n = std::make_unique<DungeonNode>();
        n->descriptions = std::move(descriptions);
        return n;
    };
    DungeonGraph graph;
    graph.nodes.push_back(node({L"goldenchest"}));
    graph.nodes.push_back(node({L"other", L"goldenchest"}));
    // The flag works both ways: 1 says that a chest is still to be placed, and the call sets it to
    // 0 once a node has taken it.
    uint8_t pending = 1;
    Utility::SetRandomState(11);
    SelectGoldenChestNode(graph, pending);
    EXPECT_EQ(pending, 0);
    uint32_t chosen = 0;
    for (const auto& n : graph.nodes) {
        if (n->existPercent == 100) {
            ++chosen;
            // The whole list is replaced, not just the matching entry: if the second node is
            // chosen, its "other" goes as well.
            EXPECT_EQ(n->descriptions, std::vector<std::wstring>{L"accessible"});
        } else {
            EXPECT_EQ(n->existPercent, 0u);
            EXPECT_TRUE(n->descriptions.empty());
        }
    }
    EXPECT_EQ(chosen, 1u);

    struct Group {
        std::wstring description;
        int64_t group;
    };
    // The number after "unique" may be signed or follow a space, and reading stops at the first
    // other character, so "unique 7up" gives 7. No number at all means group 0, while a letter
    // directly after the word, or another word, gives -1 for no group.
    for (const Group& g : {Group{L"unique", 0}, Group{L"unique2", 2}, Group{L"unique-2", -2}, Group{L"unique 7up", 7}, Group{L"uniquex", -1},
                           Group{L"start", -1}})
        EXPECT_EQ(UniqueGroupOf(*node({g.description})), g.group) << g.description;

    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        // A fresh graph for each seed, because the roll removes nodes from the one it is given.
        DungeonGraph three;
        for (int i = 0; i < 3; ++i) three.nodes.push_back(node({L"unique2"}));
        three.nodes.push_back(node({L"plain"}));
        // At 0 percent the plain node must always go, so the one node left has to come from the
        // group of three, whichever the seed picks.
        three.nodes.back()->existPercent = 0;
        Utility::SetRandomState(seed);
        RollGraphExistence(three);
        ASSERT_EQ(three.nodes.size(), 1u) << seed;
        EXPECT_EQ(three.nodes[0]->descriptions[0], L"unique2");
    }
}
