/*
 * Runs the dkrterrain program's check and map verbs as a separate process and compares status,
 * standard output and standard error. One fixture writes small text files of many kinds into a
 * pack, another writes tiles to disk through the terrain writer, and the sample tests read the
 * Content.dskp of the build directory. Check loads one file and prints its fields; map places
 * tiles from a script, validates them and prints two layers of units. Status 0 means the file or
 * script was read, 1 that reading failed, 2 that the command line was refused.
 */
#include <gtest/gtest.h>

#include "file/PackFile.h"
#include "support/TestSupport.h"
#include "terrain/TerrainFixture.h"
#include "terrain/Tile.h"

#include <sstream>

namespace {

// The folder is the working directory of the run, so relative pack, script and file names are
// resolved there. The sample tests pass an empty folder and spell out the path of the pack.
TestSupport::ProgramRun RunDkrterrain(const std::filesystem::path& folder, const std::vector<std::string>& args)
{
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain", args, folder);
}

// A test gets its own fixture object and with it a new temporary directory, so tests cannot see
// each other's files.
class Dkrterrain : public ::testing::Test {
protected:
    Dkrterrain()
    {
        // Local on purpose: the pack is closed when the constructor ends, before the tool opens it
        // from its own process.
        auto pack = File::PackFile::Open((dir_.Path() / "Content.dskp").wstring(), true);
        // Several texts hold an edge case. In g.dgr the orientation word FI prints as 4, while the
        // unknown word nope is no error and prints as 8, the value also printed when no
        // orientation is given. In the doodads file "F,G" names two ground types at once, and both
        // get the same threshold and entries. The empty bad.gt serves the error test.
        const std::pair<const wchar_t*, const wchar_t*> files[] = {
            {L"Metadata/f.gt", L"F 1 0"},
            {L"Metadata/bad.gt", L""},
            {L"Metadata/e.et", L"E Metadata/f.gt wildcard 0 1 0"},
            {L"Metadata/g.dgr",
             L"version 16 Size: 2 1 Resolution: 1000 1000 MasterFile: \"m.tsi\" Nodes: 2 Edges: 1 "
             L"\"Metadata/f.gt\" \"\" \"\" Default%: 1 2 3\r\n0 0 1 0 \"a b\" FI 1 \"x\" 100 -1 V\r\n"
             L"5 0 1 0 \"\" nope 0 50 0 N\r\n0 1 1 2 3 90 1 \"Metadata/e.et\" 4 60 7 8 9 I N 1\r\n"},
            {L"Metadata/g.tgr", L"version 14 Size: 1 1 Resolution: 1 1 MasterFile: \"\" Nodes: 1 Edges: 0 \"\" \"\" \"\" "
                                L"3 4 0 \"\" I 0 100 2 1 0"},
            {L"Metadata/combos", L"version 1 \"a.et\" \"b.et\" \"c.et\""},
            {L"Metadata/f.gft",
             L"version 2\r\n\"default\"\r\n3 \"a.tdt\" R90\r\n1 \"b.arm\"\r\n\"Metadata/e.et\" 2\r\n5 \"c.tdt\"\r\n"},
            {L"Metadata/doodads", L"version 3\r\n2.0\r\nDefault\r\n3 \"a.dd\"\r\nAll \"c.dd\" 0.5\r\n"
                                  L"\"F,G\" 0.5\r\n2 \"g.dd\" 0.25\r\n"},
            {L"Metadata/materials", L"version 5 1 0 \"a.mat\"\r\n\"F\" 2 1 \"a.mat\"!\"l.dlp\"\r\n\"b.mat\"\r\n1 2 3 4 0 "
                                    L"\"c.mat\"\r\n"},
            {L"Metadata/critters", L"version 2 0.5 Default 3 \"Critters/rat\" 2.0 1 4 \"F\" 1 \"Deer/male\" 1 1 1"},
            {L"Metadata/decals", L"version 2 0.25 Default 1 \"leaves.atlas\" \"oak\" 1.5"},
        };
        for (const auto& [path, text] : files) pack->WriteFile(path, TerrainTest::TextFile(text));
        // Written to disk and not to the pack, so that finding it with --pack given shows the tool
        // also looks outside the pack. Its text has one number where f.gt has two, and flag_2 then
        // prints as 1.
        TestSupport::WriteFileBytes(dir_ / "Metadata" / "disk.gt", TerrainTest::TextFile(L"Disk 0"));
    }
    // Puts the verb in front, so a case lists just the options and the path.
    TestSupport::ProgramRun Check(std::vector<std::string> args)
    {
        args.insert(args.begin(), "check");
        return RunDkrterrain(dir_.Path(), args);
    }

    TestSupport::TempDir dir_;
};

}  // namespace

TEST_F(Dkrterrain, PrintsEachKindsFieldsInOrder)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The file ending selects the reader; names without an ending, such as combos, need --kind.
    // Options may stand before or after the path. One line of combos gives both orders of its
    // pair. In f.gft the tile a.tdt prints with orientation 1 for R90 and weight 3, and the room
    // b.arm appears among the default entries but not among the default tiles. The materials list
    // keeps repeated files in reading order, so a.mat is printed twice.
    const Case cases[] = {
        {{"--pack", "Content.dskp", "Metadata/f.gt"},
         "name=F\nmaterial_kind=0\nflag_1=1\nflag_2=0\nflag_3=1\nflag_4=1\nflag_5=0\n"},
        {{"Metadata/g.dgr", "--pack", "Content.dskp"},
         "version=16\nwidth=2\nheight=1\nx_resolution=1000\ny_resolution=1000\nmaster_file=m.tsi\n"
         "top_ground_type=Metadata/f.gt\nbottom_ground_type=\ndefault_ground_type=\ndefault_branching_percent=1\n"
         "default_extra_door_percent=2\ndefault_fuzzy_percent=3\nnodes=2\nedges=1\n"
         "node=[0,-1,-1,-1]:0:0:a b:4:[x]:100:-1:1\nnode=[0,-1,-1,-1]:5:0::8:[]:50:0:0\n"
         "edge=0:1:[2:3]:90:1:Metadata/e.et:4:60:7:8:9:1:0:1\n"},
        {{"--pack", "Content.dskp", "Metadata/g.tgr"},
         "version=14\nwidth=1\nheight=1\nx_resolution=1\ny_resolution=1\nmaster_file=\ntop_ground_type=\n"
         "bottom_ground_type=\ndefault_ground_type=\nnodes=1\nedges=0\nnode=[-1,-1,-1,-1]:3:4::0:[]:100:2:1:0\n"},
        {{"--pack", "Content.dskp", "Metadata/combos", "--kind", "ecf"}, "pair[a.et,b.et]=c.et\npair[b.et,a.et]=c.et\n"},
        {{"--pack", "Content.dskp", "Metadata/f.gft"},
         "tiles_by_edge[2_Metadata/e.et]=[c.tdt:8:5]\nentries_by_edge[2_Metadata/e.et]=[c.tdt:8:5]\n"
         "default_tiles=[a.tdt:1:3]\ndefault_entries=[a.tdt:1:3,b.arm:8:1]\nedge_rules=[Metadata/e.et:2]\n"},
        {{"--pack", "Content.dskp", "Metadata/disk.gt"},
         "name=Disk\nmaterial_kind=0\nflag_1=0\nflag_2=1\nflag_3=1\nflag_4=1\nflag_5=0\n"},
        {{"Metadata/disk.gt", "--kind", "gt"}, "name=Disk\nmaterial_kind=0\nflag_1=0\nflag_2=1\nflag_3=1\nflag_4=1\nflag_5=0\n"},
        {{"--pack", "Content.dskp", "Metadata/doodads", "--kind", "doodads"},
         "max_density=2\ndefault_threshold=0\ndefault=[3:a.dd:random]\ndefault_all=[c.dd:0.5]\nthreshold[F]=768\n"
         "threshold[G]=768\ndensity[F]=[2:g.dd:0.25]\ndensity[G]=[2:g.dd:0.25]\n"},
        {{"--pack", "Content.dskp", "Metadata/materials", "--kind", "materials"},
         "default=1:[]:0:0:0:0\nsection[F]=2:[1,2]:3:1:4:0\nfiles=[a.mat,a.mat,l.dlp,b.mat,c.mat]\n"},
        {{"--pack", "Content.dskp", "Metadata/critters", "--kind", "critters"},
         "density=0.5\ndefault=[3:Critters/rat:0:2:1:4]\nsection[F]=[1:Deer/male:0:1:1:1]\n"},
        {{"--pack", "Content.dskp", "Metadata/decals", "--kind", "decals"},
         "density=0.25\ndefault=[1:1.5]\nimages=[leaves.atlas#oak]\n"},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = Check(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        // A successful check must leave standard error empty too, so a warning printed beside the
        // right fields would fail here.
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(Dkrterrain, ReaderErrorsFailAndBadUsageIsRefused)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // A bad call prints the usage --help prints, every verb on a line of its own.
    const std::string usage = RunDkrterrain(dir_.Path(), {"--help"}).out;
    // The blank after the verb keeps a longer word that merely begins with it from passing as a
    // match.
    for (const char* verb : {"check", "map", "gen", "prepare", "walk", "voronoi", "hash"})
        EXPECT_NE(usage.find(std::string("dkrterrain ") + verb + " "), std::string::npos) << verb;
    // The first three fail on data and get status 1 with one line naming the file or pack. In the
    // rest the command line itself is at fault: no verb, an unknown verb, no path, a name without
    // an ending and no --kind, an unknown kind, two paths, --pack without a value, and an unknown
    // option. These print the usage on standard error, although --help prints it on standard
    // output.
    const Case cases[] = {
        {{"check", "--pack", "Content.dskp", "Metadata/bad.gt"}, 1, "\"Metadata/bad.gt\": Unable to read ground type name\n"},
        {{"check", "--pack", "Content.dskp", "Metadata/none.gt"}, 1, "Error opening file: Metadata/none.gt\n"},
        {{"check", "--pack", "missing.dskp", "Metadata/f.gt"}, 1, "no pack at missing.dskp\n"},
        {{}, 2, usage},
        {{"show", "Metadata/f.gt"}, 2, usage},
        {{"check"}, 2, usage},
        {{"check", "Metadata/combos"}, 2, usage},
        {{"check", "Metadata/f.gt", "--kind", "xyz"}, 2, usage},
        {{"check", "Metadata/f.gt", "Metadata/e.et"}, 2, usage},
        {{"check", "Metadata/f.gt", "--pack"}, 2, usage},
        {{"check", "--verbose", "Metadata/f.gt"}, 2, usage},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = RunDkrterrain(dir_.Path(), c.args);
        EXPECT_EQ(run.status, c.status) << c.err;
        EXPECT_EQ(run.err, c.err);
        // Nothing may reach standard output on failure, so a caller that reads it does not take an
        // error for fields.
        EXPECT_EQ(run.out, "");
    }
}

TEST(DkrterrainSample, TheSampleMasterFileAndEdgeTypesLoadFromThePack)
{
    const auto pack = (TestSupport::BuildDir() / "Content.dskp").string();
    const TestSupport::ProgramRun master = RunDkrterrain({}, {"check", "--pack", pack, "Metadata/Terrain/Sample/master.tsi"});
    EXPECT_EQ(master.status, 0) << master.err;
    // Settings the sample does not use are still printed, with nothing after the equals sign, so a
    // field that gets a value by accident shows up here.
    EXPECT_EQ(master.out,
              "directory=Metadata/Terrain/Sample/\nmaterials_list=Metadata/Terrain/Sample/area_materials.txt\nroom_set=\nedge_combination=\nfill_tiles=Metadata/Terrain/Sample/area.gft\n"
              "doodads=Metadata/Terrain/Sample/area_doodads.txt\n"
              "tile_set=Metadata/Terrain/Sample/area_tiles.tst\nouter_ground_type=Metadata/Terrain/Sample/wall.gt\n"
              "decals=\ncritters=\n"
              "outer_edge_type=Metadata/Terrain/Dungeon/rooms.et\nchest_data=\nmonster_data=\nreskin=\n"
              "restricted_ground_types=\nroom_unit_size=5\nstorey_height=16\nouter_buffer_size=1\nroom_overlap=1\n"
              "spawn_override=0:0\nenvironments=[]\n");
    // The ground materials list the master names: the floor mixes two materials and
    // sprinkles one, each with the grass layer.
    const TestSupport::ProgramRun materials = RunDkrterrain(
        {}, {"check", "--pack", pack, "--kind", "materials", "Metadata/Terrain/Sample/area_materials.txt"});
    EXPECT_EQ(materials.status, 0) << materials.err;
    const std::string ground = "Art/Textures/Sample/ground.mat", moss = "Art/Textures/Sample/moss.mat",
                      grass = "Art/Doodads/Sample/grass.dlp";
    // Files are listed in reading order with repeats: one for the default, then three floor
    // materials each followed by the grass layer, then one for the wall, 1 + 3 * 2 + 1 = 8
    // entries. The [3,1] holds one number for each of the two mixed materials.
    EXPECT_EQ(materials.out, "default=1:[]:0:0:0:0\nsection[SampleFloor]=2:[3,1]:2:1:10:0\n"
                             "section[SampleWall]=1:[]:0:0:0:0\nfiles=[" +
                                 ground + "," + ground + "," + grass + "," + moss + "," + grass + "," + moss + "," +
                                 grass + "," + ground + "]\n");
    const TestSupport::ProgramRun edge =
        RunDkrterrain({}, {"check", "--pack", pack, "Metadata/Terrain/Sample/floor_wall.et"});
    EXPECT_EQ(edge.status, 0) << edge.err;
    EXPECT_EQ(edge.out,
              "name=SampleFloorToWall\nground_type_a=Metadata/Terrain/Sample/floor.gt\n"
              "ground_type_b=Metadata/Terrain/Sample/wall.gt\nthird_ground_type=\ninner_split_edge_a=\n"
              "inner_split_edge_b=\ninner_chirality_a=0\ninner_chirality_b=0\nvirtual=0\nedge_flag=0\nwall=0\n"
              "optional_flag_1=0\noptional_flag_2=0\nvirtual_value_1=0\nvirtual_value_2=0\nsize=1\nchiral=0\nis_chiral=1\n");
    // For these four it is enough that they load; their fields are not compared, apart from the
    // wall flag below.
    for (const char* path : {"Metadata/Terrain/Dungeon/rooms.et", "Metadata/Terrain/Sample/floor.et",
                             "Metadata/Terrain/Sample/floor.gt", "Metadata/Terrain/Sample/wall.gt"}) {
        const TestSupport::ProgramRun run = RunDkrterrain({}, {"check", "--pack", pack, path});
        EXPECT_EQ(run.status, 0) << path << run.err;
    }
    // This edge type is the one with wall=1; floor_wall.et above prints wall=0.
    EXPECT_NE(RunDkrterrain({}, {"check", "--pack", pack, "Metadata/Terrain/Dungeon/rooms.et"}).out.find("wall=1\n"),
              std::string::npos);
}

TEST(DkrterrainSample, TheSampleRoomsAndTheirListCheckFromThePack)
{
    const auto pack = (TestSupport::BuildDir() / "Content.dskp").string();
    const std::string rooms = "Metadata/Terrain/Sample/Rooms/";
    const std::string exit = "Metadata/Terrain/Dungeon/rooms.et";
    // Exit slot 1 is the right side and slot 3 the left. The start room opens right and the end
    // room left, so they face each other when the list puts them at (0, 0) and (1, 0).
    const std::pair<const char*, std::string> exits[] = {
        {"start.arm", "exits=[:0:0," + exit + ":0:0,:0:0,:0:0]\n"},
        {"end.arm", "exits=[:0:0,:0:0,:0:0," + exit + ":0:0]\n"},
    };
    for (const auto& [file, line] : exits) {
        const TestSupport::ProgramRun run = RunDkrterrain({}, {"check", "--pack", pack, rooms + file});
        EXPECT_EQ(run.status, 0) << file << run.err;
        // The parts both rooms share. With 5 x 5 tiles the pillar's index 12 is 2 * 5 + 2, the
        // middle tile, and the spawn at 2:2 has the same place.
        for (const std::string& part : {line, std::string("key.width=5\nkey.height=5\n"),
                                        std::string("tile[12]=pillar:0:0:0:0\n"),
                                        std::string("spawn[7]=[2:2:default]\n"), std::string("doodads=1\n")})
            EXPECT_NE(run.out.find(part), std::string::npos) << file << " " << part;
    }
    const TestSupport::ProgramRun list =
        RunDkrterrain({}, {"check", "--pack", pack, "Metadata/Terrain/Sample/Sample_rooms.arl"});
    EXPECT_EQ(list.status, 0) << list.err;
    // The cells hold the room index plus 2, so rooms 0 and 1 print as 2 and 3. The last number of
    // a room line, 1 and then 3, is the slot of its exit.
    EXPECT_EQ(list.out, "path=Metadata/Terrain/Sample/Sample_rooms.arl\ngrid_width=2\ngrid_height=1\nroom_unit_size=5\n"
                        "room_overlap=1\ncells=[2,3]\n"
                        "room[0]=" + rooms + "start.arm:0:0:0:0:1:1:default:1\n"
                        "room[1]=" + rooms + "end.arm:1:0:0:0:1:1:default:3\n");
}

TEST(DkrterrainSample, TheSampleTilesCheckAndMapFromThePack)
{
    const auto pack = (TestSupport::BuildDir() / "Content.dskp").string();
    // Takes its arguments by value because it inserts the verb and pack in front of them.
    auto check = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"check", "--pack", pack});
        return RunDkrterrain({}, args);
    };
    const std::string art = "Art/Terrain/Sample/";
    for (const char* tile : {"end.tdt", "corridor.tdt", "floor.tdt", "pillar.tdt", "bridge.tgt"}) {
        const TestSupport::ProgramRun run = check({art + tile});
        EXPECT_EQ(run.status, 0) << tile << run.err;
    }
    // The corridor end opens to the right; turned half round, to the left.
    const std::string floorEdge = "Metadata/Terrain/Sample/floor.et";
    EXPECT_NE(check({art + "end.tdt"}).out.find("key.edges=[," + floorEdge + ",,]\nkey.width=1\n"), std::string::npos);
    // Two steps of turning move the edge from slot 1 to slot 3.
    EXPECT_NE(check({art + "end.tdt", "--orientation", "2"}).out.find("key.edges=[,,," + floorEdge + "]\n"),
              std::string::npos);
    EXPECT_NE(check({art + "pillar.tdt"}).out.find("\nobjects=1\n"), std::string::npos);
    EXPECT_NE(check({art + "bridge.tgt"}).out.find("key.width=2\nkey.height=1\n"), std::string::npos);
    const TestSupport::ProgramRun list = check({art + "pillar.tmd"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "entry[0]=126.5:126.5:0:1:11:11:Art/Terrain/Sample/pillar.ao:SamplePillar\n");
    const TestSupport::ProgramRun set = check({"Metadata/Terrain/Sample/tiles.tst", "--kind", "tileset"});
    EXPECT_EQ(set.status, 0) << set.err;
    // Labels group the tiles by size, and the first label is the empty one. all_sizes is the union
    // of the label lines: 1x1 comes from SampleHall, 1x2 and 2x1 from tiles without a label.
    EXPECT_EQ(set.out, "all_sizes=[1x1,1x2,2x1]\nlabel[]=[1x2,2x1]\nlabel[SampleHall]=[1x1]\n");

    // Three by three cells: a corridor across the top row, a floor and the bridge, then
    // the pillar and two floors.
    const auto script = TestSupport::SourceDir() / "tools" / "dkrterrain" / "sample_map.txt";
    const TestSupport::ProgramRun map = RunDkrterrain({}, {"map", "--pack", pack, script.string()});
    ASSERT_EQ(map.status, 0) << map.err;
    std::istringstream lines(map.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    // Three heading lines, then 3 cells * 23 units = 69 rows, the second layer's heading and
    // another 69 rows. This has to hold before the rows below are indexed, hence the ASSERT.
    ASSERT_EQ(rows.size(), 3u + 69u + 1u + 69u);
    // The hash value is left open, so a change to the sample tiles does not fail this line.
    EXPECT_TRUE(rows[0].starts_with("Tile hash: ")) << rows[0];
    EXPECT_EQ(rows[1], "valid");
    EXPECT_EQ(rows[2], "layer 0");
    EXPECT_EQ(rows[3 + 69], "layer 1");
    // A layer takes 70 lines, its 69 rows and one heading, so layer 1 starts at row 3 + 70 = 73. x
    // and y count units over the whole map, and at() throws when a row is too short instead of
    // reading past it.
    auto unit = [&](uint32_t layer, size_t x, size_t y) { return rows[3 + layer * 70 + y].at(x); };
    // The corridor's walls block walking, not projectiles; its middle row is open from
    // the end wall of one end to that of the other.
    EXPECT_EQ(rows[3 + 11], "000123455555555555555555555555555555555555555555555555555555554321000");
    // x = 30 is unit 7 of the second cell in the top row, and y = 1 lies in the corridor's upper
    // wall. Layer 0 is blocked there and layer 1 is fully open at 5.
    EXPECT_EQ(unit(0, 30, 1), '0');
    EXPECT_EQ(unit(1, 30, 1), '5');
    // The pillar blocks both layers in the middle of cell (0, 2), lowering the units
    // around it by distance.
    for (uint32_t layer : {0u, 1u}) {
        // Cell row 2 starts at 2 * 23 = 46, and unit 11 is the middle of 0 to 22. Digits rise by
        // one for each unit away from a blocked one and stop at 5: three units left of the middle
        // is 2, and six units above it is already 5.
        EXPECT_EQ(unit(layer, 11, 46 + 11), '0');
        EXPECT_EQ(unit(layer, 8, 46 + 11), '2');
        EXPECT_EQ(unit(layer, 11, 46 + 5), '5');
    }
}

namespace {

// Tiles on disk beside their edge and ground types, written through the game's writer
// while the same files are loaded from a pack of this process.
class DkrterrainTiles : public ::testing::Test {
protected:
    DkrterrainTiles()
    {
        // The ground type comes first because the edge type names it, and EdgeTile later loads
        // both by path.
        Text(L"Metadata/g.gt", L"G");
        Text(L"Metadata/e.et", L"Plain Metadata/g.gt Metadata/g.gt 0 1 0");
    }
    // Stores the same bytes twice: in the pack for loads in this process, and on disk for the
    // tool, whose process cannot see that pack.
    void Text(const std::wstring& path, const std::wstring& text)
    {
        files_.Add(path, text);
        TestSupport::WriteFileBytes(disk_.Path() / path, TerrainTest::TextFile(text));
    }
    // A 1 x 1 tile with edge e on side 1 at `offset`, side 3 at `offset3` (-1: none),
    // its point (2, 3) blocked in both layers.
    void EdgeTile(const std::string& path, int32_t offset, int32_t offset3)
    {
        Terrain::Tile tile;
        tile.name = Platform::WideFromUtf8(path);
        tile.label = L"L";
        tile.key.width = tile.key.height = 1;
        // Offsets start at 3 on the four sides, and the calls change offsetA alone, so a changed
        // value stands out in the printed key.
        for (uint32_t n = 0; n < 4; ++n) tile.key.offsetA[n] = tile.key.offsetB[n] = 3;
        // Loaded through this process's pack, so files_ must hold the type before a tile is built.
        tile.key.edges[1] = Terrain::GetEdgeTypeResource(L"Metadata/e.et");
        tile.key.offsetA[1] = offset;
        // Without this step side 3 has no edge at all, which is not the same as an edge with
        // offset 0; the map test uses both.
        if (offset3 >= 0) {
            tile.key.edges[3] = tile.key.edges[1];
            tile.key.offsetA[3] = offset3;
        }
        // A single slot is filled so that turning the tile visibly moves it.
        tile.key.groundTypes[2] = Terrain::GetGroundTypeResource(L"Metadata/g.gt");
        tile.subTiles.resize(1);
        tile.subTiles[0].passability.fill(0x55);
        // A row holds 31 values, the 23 units of the tile with 4 more on either side, so both
        // coordinates are shifted by 4: point (2, 3) is index 6 + 31 * 7 = 223. The zero clears
        // both halves of the 0x55 byte, one for each layer.
        tile.subTiles[0].passability[(2 + 4) + 31 * (3 + 4)] = 0;
        // Prints as the 8 in the sub_tile line of check.
        tile.subTiles[0].flags = Terrain::SubTile::NoObjectList;
        tile.subTiles[0].partName = tile.name;
        // A 1 x 1 tile has 2 x 2 corners, so both corner lists need four entries.
        tile.cornerGroundTypes.resize(4);
        tile.cornerHeights.assign(4, 0);
        TestSupport::WriteFileBytes(disk_.Path() / path, Terrain::WriteTileData(tile));
    }
    TestSupport::ProgramRun Run(const std::vector<std::string>& args) { return RunDkrterrain(disk_.Path(), args); }

    // The pack of this process. It is a member, not a local of the constructor, because EdgeTile
    // loads types from it during the test.
    TerrainTest::PackedFiles files_;
    TestSupport::TempDir disk_;
};

}  // namespace

TEST_F(DkrterrainTiles, ChecksTilesAndTileObjectLists)
{
    EdgeTile("Art/a.tdt", 1, -1);
    const TestSupport::ProgramRun tile = Run({"check", "Art/a.tdt"});
    EXPECT_EQ(tile.status, 0) << tile.err;
    EXPECT_EQ(tile.out,
              "name=Art/a.tdt\nlabel=L\nkey.edges=[,Metadata/e.et,,]\nkey.width=1\nkey.height=1\n"
              "key.ground_types=[,,Metadata/g.gt,]\nkey.corner_heights=[0,0,0,0]\nkey.offset_a=[3,1,3,3]\n"
              "key.offset_b=[3,3,3,3]\ncorner_ground_types=[,,,]\ncorner_heights=[0,0,0,0]\n"
              "sub_tile[0]=Art/a.tdt:8\nobjects=0\n");
    // Orientation 5 mirrors as well as turns. The edge moves from slot 1 to slot 0 and takes its
    // offset 1 along, and the ground type moves from slot 2 to slot 0, so the parts of the key
    // have to be turned together.
    const TestSupport::ProgramRun turned = Run({"check", "Art/a.tdt", "--orientation", "5"});
    EXPECT_NE(turned.out.find("key.edges=[Metadata/e.et,,,]\n"), std::string::npos) << turned.out;
    EXPECT_NE(turned.out.find("key.offset_a=[1,3,3,3]\n"), std::string::npos) << turned.out;
    EXPECT_NE(turned.out.find("key.ground_types=[Metadata/g.gt,,,]\n"), std::string::npos) << turned.out;

    // Z is given before A, but the list comes back with A first, so the order of the entries
    // passed in is not kept.
    TestSupport::WriteFileBytes(disk_.Path() / "Art/a.tmd",
                                Terrain::WriteTileObjectList(2, {{250, 23, 1.5f, 0, L"zz", L"", L"Z"},
                                                                 {0, 0, 0, 0, L"aa", L"", L"A"}}));
    const TestSupport::ProgramRun list = Run({"check", "Art/a.tmd"});
    EXPECT_EQ(list.status, 0) << list.err;
    // The short name aa becomes Art/aa.ao, with the folder of the list in front and the ending
    // added. The two numbers before the name are units and agree with position * 23 / 250: 250
    // gives 23, and 23 gives 2.1, printed as 2.
    EXPECT_EQ(list.out, "entry[0]=0:0:0:0:0:0:Art/aa.ao:A\nentry[1]=250:23:1.5:0:23:2:Art/zz.ao:Z\n");

    // The same tile twice, once turned and once with a leading number; being 1x1 in both cases,
    // its size is listed once.
    TestSupport::WriteFileBytes(disk_.Path() / "Art/set", TerrainTest::TextFile(L"\"Art/a.tdt\" R90\n2 \"Art/a.tdt\"\n"));
    const TestSupport::ProgramRun set = Run({"check", "Art/set", "--kind", "tileset"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "all_sizes=[1x1]\nlabel[L]=[1x1]\n");

    // No Art/a.gt exists, yet the status is 2 and not 1: the tool refuses --orientation for a kind
    // that is not a tile before it tries to open the file. The next line shows that orientations
    // end at 7.
    EXPECT_EQ(Run({"check", "Art/a.gt", "--orientation", "1"}).status, 2);
    EXPECT_EQ(Run({"check", "Art/a.tdt", "--orientation", "8"}).status, 2);
    EXPECT_EQ(Run({"check", "Art/missing.tdt"}).status, 1);
}

TEST_F(DkrterrainTiles, MapPlacesValidatesAndPrintsTheLayers)
{
    // Side 1 of the left tile meets side 3 of its right neighbour, and their offsets must agree. l
    // has 1 and r answers with 1, while bad answers with 0.
    EdgeTile("Art/l.tdt", 1, -1);
    EdgeTile("Art/r.tdt", 4, 1);  // side 1 is on the border
    EdgeTile("Art/bad.tdt", 1, 0);
    // A tile line holds path, x, y, orientation and level. The right tile stands on level 1, and
    // the map still counts as valid.
    TestSupport::WriteFileText(disk_.Path() / "good.txt", "size 2 1\ntile Art/l.tdt 0 0 0 0\ntile Art/r.tdt 1 0 0 1\n");
    const TestSupport::ProgramRun good = Run({"map", "good.txt"});
    ASSERT_EQ(good.status, 0) << good.err;
    std::istringstream lines(good.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_TRUE(line.starts_with("Tile hash: ")) << line;
    std::getline(lines, line);
    EXPECT_EQ(line, "valid");
    std::getline(lines, line);
    EXPECT_EQ(line, "layer 0");
    std::vector<std::string> rows;
    while (std::getline(lines, line)) rows.push_back(line);
    // One cell high, so a layer has 23 rows, with the heading of layer 1 between the two. The
    // lines up to "layer 0" were taken off before.
    ASSERT_EQ(rows.size(), 23u + 1u + 23u);
    EXPECT_EQ(rows[23], "layer 1");
    // Two cells side by side: 2 * 23 = 46 units.
    EXPECT_EQ(rows[3].size(), 46u);
    // The blocked point (2, 3) of the left tile; the right tile's own is at 23 + 2 = 25. In layer
    // 1 the rows begin after 23 rows and a heading, at index 24.
    EXPECT_EQ(rows[3][2], '0');
    EXPECT_EQ(rows[3][25], '0');
    EXPECT_EQ(rows[24 + 3][25], '0');

    TestSupport::WriteFileText(disk_.Path() / "bad.txt", "size 2 1\ntile Art/l.tdt 0 0 0 0\ntile Art/bad.tdt 1 0 0 0\n");
    const TestSupport::ProgramRun bad = Run({"map", "bad.txt"});
    // Mismatched edges are a finding and not a failure: the status stays 0, the reason takes the
    // place of "valid", and the layers still follow.
    EXPECT_EQ(bad.status, 0) << bad.err;
    EXPECT_NE(bad.out.find("\ninvalid: Invalid TileMap: Mismatched edges at (0, 0)\nlayer 0\n"), std::string::npos);

    TestSupport::WriteFileText(disk_.Path() / "missing.txt", "size 1 1\ntile Art/none.tdt 0 0 0 0\n");
    EXPECT_EQ(Run({"map", "missing.txt"}).status, 1);
    // The 9 stands where the orientation belongs and is out of range, so the script is rejected at
    // its second line with the expected form. l.tdt itself exists, so a missing file cannot be the
    // cause.
    TestSupport::WriteFileText(disk_.Path() / "syntax.txt", "size 1 1\ntile Art/l.tdt 0 0 9 0\n");
    const TestSupport::ProgramRun syntax = Run({"map", "syntax.txt"});
    EXPECT_EQ(syntax.status, 1);
    EXPECT_EQ(syntax.err, "line 2: expected tile PATH X Y O LEVEL\n");
    // Map takes exactly one script, so none and two are both refused.
    EXPECT_EQ(Run({"map"}).status, 2);
    EXPECT_EQ(Run({"map", "good.txt", "extra.txt"}).status, 2);
}

TEST(DkrterrainSample, TheSampleDoodadListLoadsFromThePack)
{
    const auto pack = (TestSupport::BuildDir() / "Content.dskp").string();
    const TestSupport::ProgramRun run =
        RunDkrterrain({}, {"check", "--pack", pack, "Metadata/Terrain/Sample/doodads.txt", "--kind", "doodads"});
    EXPECT_EQ(run.status, 0) << run.err;
    // An entry without a last number prints as random, one with it shows the number, as bones.ao
    // does with 0.25. The all_entries line appears because SampleFloor has such entries of its
    // own; F and G in the fixture above have none and get no such line.
    EXPECT_EQ(run.out, "max_density=1\ndefault_threshold=0\ndefault=[1:Art/Models/Terrain/Sample/pebbles.fmt:random]\n"
                       "default_all=[]\nthreshold[SampleFloor]=512\n"
                       "density[SampleFloor]=[3:Art/Models/Terrain/Sample/pebbles.fmt:random,"
                       "1:Art/Models/Terrain/Sample/bones.ao:0.25]\n"
                       "all_entries[SampleFloor]=[Art/Models/Terrain/Sample/rubble.fmt:random]\n");
}
