// dkranim sound and epk, run as people run them: a sound group over files on disk with
// its keys, files and seeded choices; an effect pack's entries; errors and bad usage.
#include "ToneFile.h"
#include "app/Random.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TestSupport::ProgramRun Dkranim(const std::filesystem::path& folder, const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkranim" / "dkranim";
    return TestSupport::RunProgram(program, args, folder);
}

class SoundTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"Impacts/slashing/mail_hit_2.ogg", "Impacts/slashing/mail_hit_1.ogg",
                                 "Impacts/cleaving/flesh_miss_1.ogg", "Impacts/slashing/mail_hit.txt"})
            TestSupport::WriteFileBytes(root_.Path() / name, Tools::EncodeToneOgg({440, 22050, 1, 0.05, 0.5}));
    }
    std::vector<std::string> Args(const std::string& name, std::vector<std::string> more = {})
    {
        std::vector<std::string> args = {"sound", name, "--root", root_.Path().string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    TestSupport::TempDir root_;
    TestSupport::TempDir elsewhere_;
};

TEST_F(SoundTool, KeysFilesAndSeededChoices)
{
    const std::string name = "Impacts/$(weapon)/$(armour)_$(hit_success)_$(#).ogg%50SG";
    const std::string listing = "group chance 50 variables weapon,armour,hit_success,# keys 2\n"
                                "key 0 6 0 3 1 Impacts/cleaving/flesh_miss_1.ogg\n"
                                "key 1 6 3 3 0 Impacts/slashing/mail_hit_1.ogg Impacts/slashing/mail_hit_2.ogg\n";
    const auto run = Dkranim(elsewhere_.Path(), Args(name));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, listing);

    // The chance draws first, then the variant among two files.
    Utility::SetRandomState(99);
    std::string choices;
    const char* files[] = {"Impacts/slashing/mail_hit_1.ogg", "Impacts/slashing/mail_hit_2.ogg"};
    for (int i = 0; i < 6; ++i)
        choices += Utility::RandomBelow(100) >= 50 ? std::string("choose none\n")
                                                   : "choose " + std::string(files[Utility::RandomBelow(2)]) + "\n";
    choices += "random " + std::to_string(Utility::GetRandomState()) + "\n";
    const auto chosen =
        Dkranim(elsewhere_.Path(), Args(name, {"--choose", "slashing,-,mail,-,hit", "--seed", "99", "--times", "6"}));
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.out, listing + choices);

    // An unset weapon finds no key and draws only for the chance.
    const auto unset = Dkranim(elsewhere_.Path(), Args(name, {"--choose", "-,-,mail,-,hit", "--seed", "5", "--times", "1"}));
    uint32_t state = 5;
    Utility::RandomStep(state);
    EXPECT_EQ(unset.out, listing + "choose none\nrandom " + std::to_string(state) + "\n");
}

TEST_F(SoundTool, MessageBoxesErrorsAndBadUsage)
{
    const auto box = Dkranim(elsewhere_.Path(), Args("Nothing$(#).ogg%halfSG"));
    EXPECT_EQ(box.status, 0) << box.err;
    EXPECT_EQ(box.out, "messagebox Invalid percentage chance specified for sound group Nothing$(#).ogg%half\n"
                       "group chance 100 variables # keys 0\n");
    const auto bad = Dkranim(elsewhere_.Path(), Args("$(sword).oggSG"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "error: Unrecognized pseudo variable name\n");

    const std::vector<std::vector<std::string>> usage = {
        {"sound", "a.oggSG"},
        {"sound", "a.oggSG", "--root"},
        {"sound", "a.oggSG", "--choose", "-,-,-,-,-"},
        Args("a.oggSG", {"--choose", "-,-,-,-", "--seed", "1", "--times", "1"}),
        Args("a.oggSG", {"--choose", "-,-,-,-,-,", "--seed", "1", "--times", "1"}),
        Args("a.oggSG", {"--choose", "Slashing,-,-,-,-", "--seed", "1", "--times", "1"}),
        Args("a.oggSG", {"--choose", "-,-,-,-,-", "--seed", "-1", "--times", "1"}),
        Args("a.oggSG", {"--choose", "-,-,-,-,-", "--seed", "1", "--times", "x"}),
        Args("a.oggSG", {"--choose", "-,-,-,-,-", "--seed", "1", "--seed", "1"}),
        {"epk"},
        {"epk", "a.epk", "b.epk"},
    };
    for (const auto& args : usage) {
        const auto run = Dkranim(elsewhere_.Path(), args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_EQ(run.out, "");
    }
}

std::vector<uint8_t> Utf16(const std::wstring& text)
{
    std::vector<uint8_t> bytes{0xff, 0xfe};
    Platform::AppendUtf16Le(bytes, text);
    return bytes;
}

TEST(EffectPackTool, EntriesInFileOrderAndErrors)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFileBytes(dir.Path() / "glow.epk",
                                Utf16(L"EffectSecondPass \"NoLighting\" \"\"\r\nParticleEffect \"hand\" \"a b.pet\"\r\n"
                                      L"AttachedObject \"\" \"Metadata/Aura.ao\"\r\nEffect \"Expand\" \"1.5\"\r\n"
                                      L"AttachedObject \"*\" \"x.ao\"\r\n"));
    TestSupport::WriteFileBytes(dir.Path() / "bad.epk", Utf16(L"Effect \"Expand\" \"1\" Glow"));
    const auto run = Dkranim(dir.Path(), {"epk", "glow.epk"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "effect second NoLighting \nparticle hand a b.pet\nattached - Metadata/Aura.ao\n"
                       "effect first Expand 1.5\nattached * x.ao\n");
    const auto bad = Dkranim(dir.Path(), {"epk", "bad.epk"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "error: Unexpected token Glow\n");
    EXPECT_EQ(Dkranim(dir.Path(), {"epk", "missing.epk"}).status, 1);
}

}  // namespace
