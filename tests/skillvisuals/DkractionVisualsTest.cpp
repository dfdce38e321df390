// dkraction's curse, laser and visuals verbs, run as people run them.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the built dkraction program and compares its exit status and printed text with fixed
// expectations, so spacing, decimals and the final newline are part of what is checked.
// RunDkraction starts one process per call and hands back its status, output and error text.
// Status 0 means the verb did its work, 1 that it cannot show the name it was given, and 2 that
// the command line itself is malformed.
TestSupport::ProgramRun RunDkraction(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkraction" / "dkraction";
    return TestSupport::RunProgram(program, args);
}

TEST(DkractionVisuals, TheCurseEffectFollowsTheIntegerRadius)
{
    struct Case {
        const char* name;
        const char* area;
        const char* target;
        const char* out;
    };
    // In Enfeeble's row, 16 raised by 10 percent is 17.6, cut to 17, so the scale is 17 / 16 =
    // 1.0625. World 22 is drawn at its unit's centre, 22.5 * 250 / 23 = 244.565.
    const Case cases[] = {
        {"TemporalChains", "0", "0,0", "row 39 radius 16 scale 1.000000 render 5.434783 5.434783\n"},
        {"Vulnerability", "50", "0,0", "row 49 radius 24 scale 1.500000 render 5.434783 5.434783\n"},
        {"Enfeeble", "10", "22,45", "row 46 radius 17 scale 1.062500 render 244.565216 494.565216\n"},
    };
    for (const Case& c : cases) {
        const auto run = RunDkraction({"curse", c.name, "--stat216", c.area, "--target", c.target});
        EXPECT_EQ(run.status, 0) << c.name << ' ' << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    // A skill that is no curse fails with 1 rather than 2, because the command line is well
    // formed.
    EXPECT_EQ(RunDkraction({"curse", "Fireball", "--stat216", "0", "--target", "0,0"}).status, 1);
}

TEST(DkractionVisuals, TheLaserEndsTwoHundredAndFortyUnitsTowardsItsAim)
{
    struct Case {
        const char* caster;
        const char* target;
        const char* out;
    };
    // The 240 units are split between the axes by their share of |dx| + |dy|, then rounded: aim
    // 3,4 gives 240 * 3 / 7 = 102.86, so 103, and 240 * 4 / 7 = 137.14, so 137. An aim at the
    // caster's own point has no direction and leaves the end there.
    for (const Case& c : {Case{"0,0", "3,4", "end 103 137\n"}, Case{"100,100", "200,100", "end 340 100\n"},
                          Case{"300,300", "290,280", "end 220 140\n"}, Case{"50,50", "50,50", "end 50 50\n"}}) {
        const auto run = RunDkraction({"laser", "--caster", c.caster, "--target", c.target});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.caster << " to " << c.target;
    }
}

TEST(DkractionVisuals, PrintsEveryEffectObjectTheCastMakes)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Lines are compared in the order printed, so ColdSnap's effect 136 must come before 135.
    // TotemEarthquake is given no target and appears at world 1472 1472.
    const Case cases[] = {
        {{"visuals", "ColdSnap", "--stat356", "1", "--target", "0,0"},
         "effect 136 world 0 0 render 5.434783 5.434783 scale 1.350000 factors 1.000000 1.000000 facing 0.000000\n"
         "effect 135 world 0 0 render 5.434783 5.434783 scale 1.300000 factors 1.000000 1.000000 facing 0.000000\n"},
        {{"visuals", "MineFreeze", "--stat216", "25", "--target", "0,0"},
         "effect 90 world 0 0 render 5.434783 5.434783 scale 1.250000 factors 1.000000 1.000000 facing 0.000000\n"},
        {{"visuals", "TotemEarthquake"},
         "effect 93 world 1472 1472 render 16005.434570 16005.434570 scale 1.000000 factors 1.666667 1.666667 facing "
         "0.000000\n"},
        // Without charges Discharge shows nothing of its own.
        {{"visuals", "Discharge"}, ""},
    };
    for (const Case& c : cases) {
        const auto run = RunDkraction(c.args);
        EXPECT_EQ(run.status, 0) << c.args[1] << ' ' << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[1];
    }
    EXPECT_EQ(RunDkraction({"visuals", "NoSuchSkill"}).status, 1);
}

TEST(DkractionVisuals, RefusesBadUsage)
{
    // Covers a missing name, a missing option, a value that is no number, malformed points, an
    // option without its value and one the verb does not take.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"curse"},
             {"curse", "TemporalChains", "--target", "0,0"},
             {"curse", "TemporalChains", "--stat216", "x", "--target", "0,0"},
             {"curse", "TemporalChains", "--stat216", "0", "--target", "0;0"},
             {"laser", "--caster", "0,0"},
             {"laser", "--caster", "0,0", "--target", "1,"},
             {"visuals"},
             {"visuals", "ColdSnap", "--stat356"},
             {"visuals", "ColdSnap", "--caster", "0,0"},
         }) {
        const auto run = RunDkraction(args);
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_TRUE(run.out.empty());
    }
}

}  // namespace
