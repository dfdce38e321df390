// dkranim sound and epk, run as people run them: a sound group over files on disk with
// its keys, files and seeded choices; an effect pack's entries; errors and bad usage.
#include "ToneFile.h"
#include "app/Random.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class SoundTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The files are written out of order, with mail_hit_2 before mail_hit_1, while the listing
        // expects them sorted. The .txt file holds the same tone data, so its absence from the
        // listing comes from its name and not from its contents.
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
    // The sound tests run the tool from this empty directory, so the files can be found only
    // through --root.
    TestSupport::TempDir elsewhere_;
};

TEST_F(SoundTool, KeysFilesAndSeededChoices)
{
    // The text after the percent sign is the chance, here 50. Files that differ only in the $(#)
    // part share a key and become its variants, which is why the two mail_hit files stand on one
    // line.
    const std::string name = "Impacts/$(weapon)/$(armour)_$(hit_success)_$(#).ogg%50SG";
    const std::string listing = "group chance 50 variables weapon,armour,hit_success,# keys 2\n"
                                "key 0 6 0 3 1 Impacts/cleaving/flesh_miss_1.ogg\n"
                                "key 1 6 3 3 0 Impacts/slashing/mail_hit_1.ogg Impacts/slashing/mail_hit_2.ogg\n";
    const auto run = TestSupport::RunTool("dkranim", Args(name), elsewhere_.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, listing);

    // The chance draws first, then the variant among two files.
    Utility::SetRandomState(99);
    std::string choices;
    const char* files[] = {"Impacts/slashing/mail_hit_1.ogg", "Impacts/slashing/mail_hit_2.ogg"};
    // Replays the tool's draws with the same generator and seed. A first draw of 50 or more means
    // no sound and skips the second draw, so the number of draws differs from one round to the
    // next.
    for (int i = 0; i < 6; ++i)
        choices += Utility::RandomBelow(100) >= 50 ? std::string("choose none\n")
                                                   : "choose " + std::string(files[Utility::RandomBelow(2)]) + "\n";
    // The final generator state is compared too, so an extra or missing draw fails even if the
    // choices happen to agree.
    choices += "random " + std::to_string(Utility::GetRandomState()) + "\n";
    const auto chosen =
        TestSupport::RunTool("dkranim", Args(name, {"--choose", "slashing,-,mail,-,hit", "--seed", "99", "--times", "6"}),
                             elsewhere_.Path());
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.out, listing + choices);

    // An unset weapon finds no key and draws only for the chance.
    const auto unset = TestSupport::RunTool(
        "dkranim", Args(name, {"--choose", "-,-,mail,-,hit", "--seed", "5", "--times", "1"}), elsewhere_.Path());
    // One step from seed 5 is the single draw for the chance. Choosing a variant as well would
    // have moved the printed state further.
    uint32_t state = 5;
    Utility::RandomStep(state);
    EXPECT_EQ(unset.out, listing + "choose none\nrandom " + std::to_string(state) + "\n");
}

TEST_F(SoundTool, MessageBoxesErrorsAndBadUsage)
{
    // "half" is not a number: the tool reports it as a message box line, falls back to a chance of
    // 100 and still exits with 0.
    const auto box = TestSupport::RunTool("dkranim", Args("Nothing$(#).ogg%halfSG"), elsewhere_.Path());
    EXPECT_EQ(box.status, 0) << box.err;
    EXPECT_EQ(box.out, "messagebox Invalid percentage chance specified for sound group Nothing$(#).ogg%half\n"
                       "group chance 100 variables # keys 0\n");
    // An unknown variable name is a real error, with status 1, the message on the error stream and
    // nothing on standard output.
    const auto bad = TestSupport::RunTool("dkranim", Args("$(sword).oggSG"), elsewhere_.Path());
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "error: Unrecognized pseudo variable name\n");

    // In order: no root, a root without a value, choices without a root, four choice fields
    // instead of five, a sixth empty field, a capitalised weapon, a negative seed, a count that is
    // not a number, a repeated seed, and epk with no file or with two.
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
        const auto run = TestSupport::RunTool("dkranim", args, elsewhere_.Path());
        // Status 2 marks a bad command line, apart from the 1 used for input that fails.
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_EQ(run.out, "");
    }
}

TEST(EffectPackTool, EntriesInFileOrderAndErrors)
{
    TestSupport::TempDir dir;
    // Covers the empty strings: an attached object's empty first field prints as a dash, while an
    // effect's empty value prints as nothing and leaves a trailing space.
    TestSupport::WriteFileBytes(
        dir.Path() / "glow.epk",
        TestSupport::Utf16File(L"EffectSecondPass \"NoLighting\" \"\"\r\nParticleEffect \"hand\" \"a b.pet\"\r\n"
                               L"AttachedObject \"\" \"Metadata/Aura.ao\"\r\nEffect \"Expand\" \"1.5\"\r\n"
                               L"AttachedObject \"*\" \"x.ao\"\r\n"));
    // The first effect is complete and the stray word follows it. The output is still expected to
    // be empty, so entries must not be printed before the whole pack has been read.
    TestSupport::WriteFileBytes(dir.Path() / "bad.epk", TestSupport::Utf16File(L"Effect \"Expand\" \"1\" Glow"));
    const auto run = TestSupport::RunTool("dkranim", {"epk", "glow.epk"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "effect second NoLighting \nparticle hand a b.pet\nattached - Metadata/Aura.ao\n"
                       "effect first Expand 1.5\nattached * x.ao\n");
    const auto bad = TestSupport::RunTool("dkranim", {"epk", "bad.epk"}, dir.Path());
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "error: Unexpected token Glow\n");
    EXPECT_EQ(TestSupport::RunTool("dkranim", {"epk", "missing.epk"}, dir.Path()).status, 1);
}

}  // namespace
