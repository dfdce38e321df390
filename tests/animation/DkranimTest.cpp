// The skeleton tool, run as a person runs it: written skeletons on disk, its exit status
// and both output streams.
#include "Mesh/MeshWriters.h"
#include "animation/SkeletonWriter.h"
#include "platform/Text.h"

#include "support/RelativePath.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Writes small skeleton and mesh files into a temporary folder, runs dkranim on them and compares
// the results with expected text. The fixture makes the files before a test body starts, and the
// bodies name them with that folder as the working folder. The tests walk tables of arguments and
// expected results. The expected numbers follow from the vertices, weights and segments written
// here, so a change to a file's content has to be matched in the tables that print it.
class DkranimTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::WriteFileBytes(dir_ / "rig.ast", TestSupport::Rig().Write());
        // The version 2 rig also gets playback 'p' on its second animation, which the listing
        // prints as pingpong where rig.ast prints once.
        TestSupport::SkeletonFile old = TestSupport::Rig(2);
        old.animations[1].playback = 'p';
        TestSupport::WriteFileBytes(dir_ / "old.ast", old.Write());
        TestSupport::WriteFileBytes(dir_ / "short.ast", std::vector<uint8_t>(7, 3));

        // Three vertices: on bone 1 alone, a quarter on bone 0 and three quarters on bone
        // 1, on bone 0 alone; one triangle per segment.
        MeshTest::SkinnedRawFile raw;
        // The number is the segment's first triangle: 0, 1 and 2 are listed as first index 0, 3
        // and 6, three indices to a triangle.
        raw.segments = {{L"a", 0}, {L"b", 1}, {L"c", 2}};
        const struct {
            float x, y, z;
            uint8_t bones[4];
            float weights[3];
        } vertices[] = {{1, 0, 0, {1, 0, 0, 0}, {1, 0, 0}}, {2, 0, 0, {0, 1, 0, 0}, {0.25f, 0.75f, 0}},
                        {0, 0, 3, {0, 0, 0, 0}, {1, 0, 0}}};
        Platform::ByteWriter w;
        // A vertex takes 12 bytes of position, 36 of zeros, 4 bone numbers and 12 of weights, 64
        // in all. The order of these writes is the layout, so moving one shifts what is read as
        // bones and weights.
        for (const auto& v : vertices) {
            for (float f : {v.x, v.y, v.z}) w.F32(f);
            w.Zeros(36);
            for (uint8_t b : v.bones) w.U8(b);
            for (float f : v.weights) w.F32(f);
        }
        raw.vertexBytes = w.Take();
        TestSupport::WriteFileBytes(dir_ / "body.raw", raw.Write());
        WriteText("body.sm", L"version 3 SkinnedMeshData \"body.raw\" Materials 3 MaterialFile \"m1.mat\" "
                             L"MaterialFile \"m1.mat\" MaterialFile \"m2.mat\"");
        // Version 4 gives a path with a count of segments: m1.mat covers the first two and the
        // empty path the third, so two entries serve three segments.
        WriteText("bare.sm", L"version 4 SkinnedMeshData \"body.raw\" Materials 2 \"m1.mat\" 2 \"\" 1");
        WriteText("few.sm", L"version 3 SkinnedMeshData \"body.raw\" Materials 1 MaterialFile \"m1.mat\"");

        MeshTest::FixedMeshFile fixed;
        // s0 and s1 share a material, so they are expected back as one segment s0 of 6 indices,
        // while s2 keeps its own two triangles, also 6 indices.
        fixed.segments = {{L"s0", L"m1.mat", 0}, {L"s1", L"m1.mat", 1}, {L"s2", L"m2.mat", 2}};
        fixed.groups = {{"tip", 2}};
        fixed.points = {{0, 0, 1}, {0, 0, 2}};
        fixed.lights = {MeshTest::LightRecord(0, 1), MeshTest::LightRecord(3, 2)};
        TestSupport::WriteFileBytes(dir_ / "rock.fmt", fixed.Write());
    }
    void WriteText(const std::string& name, const std::wstring& text)
    {
        // FF FE is the UTF-16 little-endian byte order mark, matching the encoding of the text
        // appended after it.
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        Platform::AppendUtf16Le(bytes, text);
        TestSupport::WriteFileBytes(dir_ / name, bytes);
    }
    TestSupport::TempDir dir_;
};

TEST_F(DkranimTool, SkeletonListsBonesLightsAndAnimations)
{
    // The lines that rig.ast and old.ast share. The 18 characters of "skeleton version 3" are cut
    // off below to put version 2 in front of the rest, so the first line must keep that length.
    const std::string rig = "skeleton version 3 bones 2 skinning 2 lights 1 animations 2 auxiliary 1\n"
                            "bone 0 root sibling - child 1 aux 0\n"
                            "bone 1 R_Weapon sibling - child - aux 1\n"
                            "light 0 lamp type spot colour 1.000000 0.501961 0.000000\n"
                            "animation 0 Idle ticks 10 playback loop tracks 2\n";
    // Bone names are matched with case: R_Weapon gives its index 1, while r_weapon gives 2, the
    // number of bones, for not found. A miss is still a successful run with status 0.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"skeleton", "rig.ast"}, rig + "animation 1 Attack ticks 10 playback once tracks 1\n"},
        {{"skeleton", "rig.ast", "--find", "R_Weapon"},
         rig + "animation 1 Attack ticks 10 playback once tracks 1\nfind R_Weapon 1\n"},
        {{"skeleton", "rig.ast", "--find", "r_weapon"},
         rig + "animation 1 Attack ticks 10 playback once tracks 1\nfind r_weapon 2\n"},
        {{"skeleton", "old.ast"}, "skeleton version 2" + rig.substr(18) +
                                      "animation 1 Attack ticks 10 playback pingpong tracks 1\n"},
    };
    for (const auto& c : cases) {
        const auto run = TestSupport::RunTool("dkranim", c.args, dir_.Path());
        EXPECT_EQ(run.status, 0) << c.args[1] << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

// A person's own files named from the checkout's root, absolutely and with "..": read
// as named, the same as from their own folder.
TEST_F(DkranimTool, ReadsTheNamedFileWhereverItIs)
{
    const auto root = TestSupport::SourceDir();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"skeleton", "rig.ast"}, {"pose", "rig.ast", "Idle", "0.5"}, {"fixed", "rock.fmt"},
          {"skeleton", "short.ast"}}) {
        const auto here = TestSupport::RunTool("dkranim", args, dir_.Path());
        for (const std::string& file :
             {(dir_ / args[1]).string(), TestSupport::RelativePath(dir_ / args[1], root).string()}) {
            std::vector<std::string> named = args;
            named[1] = file;
            const auto run = TestSupport::RunTool("dkranim", named, root);
            EXPECT_EQ(run.status, here.status) << file << run.err;
            EXPECT_EQ(run.out, here.out) << file;
        }
        // Checks the reference run itself; without this, two runs failing alike would count as
        // agreement.
        EXPECT_EQ(here.status, args[1] == "short.ast" ? 1 : 0) << args[1] << here.err;
    }
    const auto missing = TestSupport::RunTool("dkranim", {"skeleton", (dir_ / "none.ast").string()}, root);
    EXPECT_EQ(missing.status, 1);
}

TEST_F(DkranimTool, PosePrintsModelSpaceMatricesOfTheAnimationAlone)
{
    // The first three rows of a matrix printed row by row. No case turns or scales a bone, so the
    // cases add just the fourth row, where the translation stands.
    const std::string identity = " 1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 "
                                 "0.000000 0.000000 1.000000 0.000000";
    // Idle moves the weapon 10 units in y over a loop of length 1, so 0.5 gives 5, and 1.25 wraps
    // to 0.25 and gives 2.5. Attack plays once, so time 9 holds its last pose, with the root at z
    // 4.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        // The weapon halfway along its loop, then wrapped round it.
        {{"pose", "rig.ast", "Idle", "0.5"},
         "bone 0" + identity + " 0.000000 0.000000 0.000000 1.000000\nbone 1" + identity +
             " 0.000000 5.000000 0.000000 1.000000\n"},
        {{"pose", "rig.ast", "Idle", "1.25"},
         "bone 0" + identity + " 0.000000 0.000000 0.000000 1.000000\nbone 1" + identity +
             " 0.000000 2.500000 0.000000 1.000000\n"},
        // The root carries the weapon (file place x = 1); "Attack" holds its end.
        {{"pose", "rig.ast", "Attack", "9"},
         "bone 0" + identity + " 0.000000 0.000000 4.000000 1.000000\nbone 1" + identity +
             " 1.000000 0.000000 4.000000 1.000000\n"},
    };
    for (const auto& c : cases) {
        const auto run = TestSupport::RunTool("dkranim", c.args, dir_.Path());
        EXPECT_EQ(run.status, 0) << c.args[2] << " " << c.args[3] << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

// A skinned vertex is the weighted sum of its places under its bones. Vertex 1 rests at (2, 0, 0):
// bone 0 leaves it there and gives (0.5, 0, 0) at a quarter, bone 1 moves it to (1, 5, 0) and
// gives (0.75, 3.75, 0), together (1.25, 3.75, 0).
TEST_F(DkranimTool, MeshListsSegmentsRunsAndSkinnedVertices)
{
    const std::string body = "mesh body.raw vertices 3 triangles 3 indices 16 format 4 segments 3\n"
                             "segment 0 a first 0 count 3 material m1.mat\n"
                             "segment 1 b first 3 count 3 material m1.mat\n"
                             "segment 2 c first 6 count 3 material m2.mat\n";
    // A run joins neighbouring visible segments of the same material, so a and b draw as 0 6.
    // Hiding b leaves 0 3 for a, and hiding a and c leaves 3 3. Hidden segments stay in the
    // segment list.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"mesh", "body.sm"}, body + "run 0 6 m1.mat\nrun 6 3 m2.mat\n"},
        {{"mesh", "body.sm", "--hide", "b"}, body + "run 0 3 m1.mat\nrun 6 3 m2.mat\n"},
        {{"mesh", "body.sm", "--hide", "a,c"}, body + "run 3 3 m1.mat\n"},
        // An empty material path draws nothing.
        {{"mesh", "bare.sm"}, "mesh body.raw vertices 3 triangles 3 indices 16 format 4 segments 3\n"
                              "segment 0 a first 0 count 3 material m1.mat\n"
                              "segment 1 b first 3 count 3 material m1.mat\n"
                              "segment 2 c first 6 count 3 material -\nrun 0 6 m1.mat\n"},
        // Half way through "Idle" bone 1 has moved from (1, 0, 0) to (0, 5, 0).
        {{"mesh", "body.sm", "--skeleton", "rig.ast", "--anim", "Idle", "--time", "0.5"},
         body + "run 0 6 m1.mat\nrun 6 3 m2.mat\nvertex 0 0.00000 5.00000 0.00000\n"
                "vertex 1 1.25000 3.75000 0.00000\nvertex 2 0.00000 0.00000 3.00000\n"},
        {{"fixed", "rock.fmt"}, "fixed 2 vertices 3 triangles 4\nsegment 0 s0 first 0 count 6 material m1.mat\n"
                                "segment 1 s2 first 6 count 6 material m2.mat\ngroup 0 tip points 2\n"
                                "light 0 spot\nlight 1 point\n"},
    };
    for (const auto& c : cases) {
        const auto run = TestSupport::RunTool("dkranim", c.args, dir_.Path());
        EXPECT_EQ(run.status, 0) << testing::PrintToString(c.args) << run.err;
        EXPECT_EQ(run.out, c.out) << testing::PrintToString(c.args);
    }
}

// Status 2 is for arguments the tool cannot take, 1 for well-formed arguments whose file or name
// does not work out. The unknown segment z is therefore 1, but the empty name in "a,,b" is 2.
TEST_F(DkranimTool, ContentErrorsExitOneAndBadUsageTwo)
{
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"skeleton", "short.ast"}, 1, "error: File is too small.\n"},
        {{"pose", "rig.ast", "Run", "1"}, 1, "error: no animation named Run\n"},
        {{"skeleton", "missing.ast"}, 1, ""},
        {{}, 2, ""},
        {{"skeleton"}, 2, ""},
        {{"skeleton", "rig.ast", "--find"}, 2, ""},
        {{"skeleton", "rig.ast", "--lookup", "x"}, 2, ""},
        {{"pose", "rig.ast", "Idle"}, 2, ""},
        {{"pose", "rig.ast", "Idle", "soon"}, 2, ""},
        {{"pose", "rig.ast", "Idle", "-1"}, 2, ""},
        {{"pose", "rig.ast", "Idle", "nan"}, 2, ""},
        {{"bones", "rig.ast"}, 2, ""},
        {{"mesh", "body.sm", "--hide", "z"}, 1, "error: no segment named z\n"},
        {{"mesh", "body.sm", "--hide", "A"}, 1, "error: no segment named A\n"},
        {{"mesh", "few.sm"}, 1, ""},
        {{"mesh", "body.sm", "--skeleton", "rig.ast", "--anim", "Run", "--time", "1"},
         1,
         "error: no animation named Run\n"},
        {{"mesh", "missing.sm"}, 1, ""},
        {{"fixed", "short.ast"}, 1, ""},
        {{"mesh", "body.sm", "--hide"}, 2, ""},
        {{"mesh", "body.sm", "--hide", "a,,b"}, 2, ""},
        {{"mesh", "body.sm", "--skeleton", "rig.ast", "--time", "1"}, 2, ""},
        {{"mesh", "body.sm", "--skeleton", "rig.ast", "--anim", "Idle", "--time", "soon"}, 2, ""},
        {{"mesh", "body.sm", "--colour", "red"}, 2, ""},
        {{"fixed"}, 2, ""},
        {{"fixed", "rock.fmt", "more"}, 2, ""},
    };
    for (const auto& c : cases) {
        const auto run = TestSupport::RunTool("dkranim", c.args, dir_.Path());
        EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.args);
        EXPECT_EQ(run.out, "");
        if (c.status == 1 && !c.err.empty()) EXPECT_EQ(run.err, c.err);
        // With position 0, rfind can match at the start alone, so this asks whether the text
        // begins with the prefix.
        if (c.status == 1) EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
        if (c.status == 2) EXPECT_EQ(run.err.rfind("usage: dkranim", 0), 0u) << run.err;
    }
}

}  // namespace
