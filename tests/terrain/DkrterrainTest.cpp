#include <gtest/gtest.h>

#include "file/PackFile.h"
#include "support/TestSupport.h"
#include "terrain/TerrainFixture.h"

namespace {

TestSupport::ProgramRun RunDkrterrain(const std::filesystem::path& folder, const std::vector<std::string>& args)
{
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain", args, folder);
}

class Dkrterrain : public ::testing::Test {
protected:
    Dkrterrain()
    {
        auto pack = File::PackFile::Open((dir_.Path() / "Content.dskp").wstring(), true);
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
        };
        for (const auto& [path, text] : files) pack->WriteFile(path, TerrainTest::TextFile(text));
        TestSupport::WriteFileBytes(dir_ / "Metadata" / "disk.gt", TerrainTest::TextFile(L"Disk 0"));
    }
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
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = Check(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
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
    const std::string usage = "usage: dkrterrain check [--pack PACK] PATH [--kind gt|et|tsi|gft|dgr|tgr|ecf]\n";
    const Case cases[] = {
        {{"check", "--pack", "Content.dskp", "Metadata/bad.gt"}, 1, "\"Metadata/bad.gt\": Unable to read ground type name\n"},
        {{"check", "--pack", "Content.dskp", "Metadata/none.gt"}, 1, "Error opening file: Metadata/none.gt\n"},
        {{"check", "--pack", "missing.dskp", "Metadata/f.gt"}, 1, "no pack file at missing.dskp\n"},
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
        EXPECT_EQ(run.out, "");
    }
}

TEST(DkrterrainSample, TheSampleMasterFileAndEdgeTypesLoadFromThePack)
{
    const auto pack = (TestSupport::BuildDir() / "Content.dskp").string();
    const TestSupport::ProgramRun master = RunDkrterrain({}, {"check", "--pack", pack, "Metadata/Terrain/Sample/master.tsi"});
    EXPECT_EQ(master.status, 0) << master.err;
    EXPECT_EQ(master.out,
              "directory=Metadata/Terrain/Sample/\nmaterials_list=\nroom_set=\nedge_combination=\nfill_tiles=\ndoodads=\n"
              "tile_set=\nouter_ground_type=Metadata/Terrain/Sample/wall.gt\ndecals=\ncritters=\n"
              "outer_edge_type=Metadata/Terrain/Dungeon/rooms.et\nchest_data=\nmonster_data=\nreskin=\n"
              "restricted_ground_types=\nroom_unit_size=5\nstorey_height=16\nouter_buffer_size=1\nroom_overlap=1\n"
              "spawn_override=0:0\nenvironments=[]\n");
    const TestSupport::ProgramRun edge =
        RunDkrterrain({}, {"check", "--pack", pack, "Metadata/Terrain/Sample/floor_wall.et"});
    EXPECT_EQ(edge.status, 0) << edge.err;
    EXPECT_EQ(edge.out,
              "name=SampleFloorToWall\nground_type_a=Metadata/Terrain/Sample/floor.gt\n"
              "ground_type_b=Metadata/Terrain/Sample/wall.gt\nthird_ground_type=\ninner_split_edge_a=\n"
              "inner_split_edge_b=\ninner_chirality_a=0\ninner_chirality_b=0\nvirtual=0\nedge_flag=0\nwall=0\n"
              "optional_flag_1=0\noptional_flag_2=0\nvirtual_value_1=0\nvirtual_value_2=0\nsize=1\nchiral=0\nis_chiral=1\n");
    for (const char* path : {"Metadata/Terrain/Dungeon/rooms.et", "Metadata/Terrain/Sample/floor.et",
                             "Metadata/Terrain/Sample/floor.gt", "Metadata/Terrain/Sample/wall.gt"}) {
        const TestSupport::ProgramRun run = RunDkrterrain({}, {"check", "--pack", pack, path});
        EXPECT_EQ(run.status, 0) << path << run.err;
    }
    EXPECT_NE(RunDkrterrain({}, {"check", "--pack", pack, "Metadata/Terrain/Dungeon/rooms.et"}).out.find("wall=1\n"),
              std::string::npos);
}
