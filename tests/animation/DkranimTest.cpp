// The skeleton tool, run as a person runs it: written skeletons on disk, its exit status
// and both output streams.
#include "animation/SkeletonWriter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TestSupport::ProgramRun Dkranim(const std::filesystem::path& folder, const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkranim" / "dkranim";
    return TestSupport::RunProgram(program, args, folder);
}

class DkranimTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::WriteFileBytes(dir_ / "rig.ast", TestSupport::Rig().Write());
        TestSupport::SkeletonFile old = TestSupport::Rig(2);
        old.animations[1].playback = 'p';
        TestSupport::WriteFileBytes(dir_ / "old.ast", old.Write());
        TestSupport::WriteFileBytes(dir_ / "short.ast", std::vector<uint8_t>(7, 3));
    }
    TestSupport::TempDir dir_;
};

TEST_F(DkranimTool, SkeletonListsBonesLightsAndAnimations)
{
    const std::string rig = "skeleton version 3 bones 2 skinning 2 lights 1 animations 2 auxiliary 1\n"
                            "bone 0 root sibling - child 1 aux 0\n"
                            "bone 1 R_Weapon sibling - child - aux 1\n"
                            "light 0 lamp type spot colour 1.000000 0.501961 0.000000\n"
                            "animation 0 Idle ticks 10 playback loop tracks 2\n";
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
        const auto run = Dkranim(dir_.Path(), c.args);
        EXPECT_EQ(run.status, 0) << c.args[1] << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(DkranimTool, PosePrintsModelSpaceMatricesOfTheAnimationAlone)
{
    const std::string identity = " 1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 "
                                 "0.000000 0.000000 1.000000 0.000000";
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
        const auto run = Dkranim(dir_.Path(), c.args);
        EXPECT_EQ(run.status, 0) << c.args[2] << " " << c.args[3] << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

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
    };
    for (const auto& c : cases) {
        const auto run = Dkranim(dir_.Path(), c.args);
        EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.args);
        EXPECT_EQ(run.out, "");
        if (c.status == 1 && !c.err.empty()) EXPECT_EQ(run.err, c.err);
        if (c.status == 1) EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
        if (c.status == 2) EXPECT_EQ(run.err.rfind("usage: dkranim", 0), 0u) << run.err;
    }
}

}  // namespace
