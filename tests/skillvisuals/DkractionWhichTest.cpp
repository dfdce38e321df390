// dkraction's presentation verbs, run as people run them: which class a name makes, and a
// rain of arrows landing on the sample content.
#include "actions/NameIds.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs dkraction's which, names and rain verbs as separate processes and checks exit status and
// output. Fixed answers are compared as whole lines. A successful rain is parsed instead, since
// its arrows come from a seeded draw: the header with arrow count and radius is read first, then
// ReadArrows consumes the rest of the same stream. Status 0 is success, 1 a request that cannot be
// carried out, and 2 bad usage.
TestSupport::ProgramRun Dkraction(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkraction" / "dkraction";
    return TestSupport::RunProgram(program, args);
}

std::string Hex(const char* name)
{
    // A 16-bit id needs at most four hex digits, so with the terminator it takes 5 of the 8 bytes.
    char id[8];
    std::snprintf(id, sizeof id, "%04x", Actions::NameId16(name));
    return std::string("0x") + id;
}

TEST(DkractionWhich, NamesThePresentationClassOfTheMainHandsSide)
{
    struct Case {
        const char* name;
        const char* kind;
        const char* side;
        const char* carries;
        const char* className;
    };
    // Kinds 14 and 9 give side 1 and kind 3 gives side 0, and the side can change the class:
    // Puncture is ClientPunctureProjectile on side 1 and ClientPuncture on side 0. The carries
    // column is the name whose id is printed, which for Puncture is Melee. An unknown name is
    // answered with none and still ends with status 0.
    const Case cases[] = {
        {"Melee", "14", "1", "Melee", "ClientMelee"},
        {"Melee", "9", "1", "Melee", "ClientMelee"},
        {"Melee", "3", "0", "Melee", "shared"},
        {"Puncture", "14", "1", "Melee", "ClientPunctureProjectile"},
        {"Puncture", "3", "0", "Melee", "ClientPuncture"},
        {"TotemTaunt", "3", "0", "TotemTaunt", "ClientEnduringCry"},
        {"SummonSpawn", "14", "1", "SummonSpawn", "shared"},
        {"FireShield", "3", "0", "FireShield", "ClientFireShield"},
        {"NoSuchSkill", "3", "0", "NoSuchSkill", "none"},
    };
    for (const Case& c : cases) {
        const auto run = Dkraction({"which", c.name, c.kind});
        EXPECT_EQ(run.status, 0) << c.name << ' ' << run.err;
        EXPECT_EQ(run.out, std::string(c.name) + " side " + c.side + " id " + Hex(c.carries) + " class " +
                               c.className + "\n");
    }
}

TEST(DkractionWhich, CountsTheNamesAndRefusesBadUsage)
{
    // The total is fixed here, so adding or removing a name means changing this count too.
    const auto names = Dkraction({"names"});
    EXPECT_EQ(names.status, 0);
    EXPECT_EQ(names.out, "names 144\n");
    // A missing kind, a kind that is no number, a negative one and a surplus argument are usage
    // errors, unlike an unknown skill name, which gets a normal answer.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"which"}, {"which", "Melee"}, {"which", "Melee", "bow"}, {"which", "Melee", "-1"},
             {"which", "Melee", "14", "extra"}, {"names", "extra"}}) {
        const auto run = Dkraction(args);
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_EQ(run.out, "");
    }
}

std::string Pack() { return (TestSupport::BuildDir() / "Content.dskp").string(); }

// If the output stops in the middle of a line, number fields not reached keep these defaults. The
// -1 values lie outside what the index, rotation and offset checks accept, so a cut line cannot
// pass for a real arrow there.
struct Arrow {
    int index = -1, row = 0, x = 0, y = 0;
    double rotation = -1, offset = -1;
};

// Reads from wherever the caller left the stream, so the header must be consumed first. A number
// that fails to parse puts the stream in a failed state, which ends the loop once that arrow has
// been added.
std::vector<Arrow> ReadArrows(std::istringstream& out)
{
    std::vector<Arrow> arrows;
    std::string word;
    while (out >> word) {
        Arrow a;
        std::string row, world, rotation, offset;
        EXPECT_EQ(word, "arrow");
        out >> a.index >> row >> a.row >> world >> a.x >> a.y >> rotation >> a.rotation >> offset >> a.offset;
        // Joining the four labels checks their spelling and order in one comparison.
        EXPECT_EQ(row + world + rotation + offset, "rowworldrotationoffset");
        arrows.push_back(a);
    }
    return arrows;
}

TEST(DkractionRain, LandsTheVolleyOfTheAreaAroundTheTargetTheSameWayForTheSameSeed)
{
    struct Case {
        const char* area;
        const char* look;
        size_t arrows;
        int radius, row;
    };
    // An increase of 50 takes the radius from 18 to 27 and the arrows from 26 to 58, in step with
    // ground 2.25 times as large (26 * 2.25 = 58.5). Look 1 has row 68, while looks 0 and 2 share
    // row 55.
    for (const Case& c : {Case{"0", "0", 26, 18, 55}, Case{"50", "1", 58, 27, 68}, Case{"0", "2", 26, 18, 55}}) {
        SCOPED_TRACE(std::string("area ") + c.area + " look " + c.look);
        const auto run = Dkraction({"rain", "--stat216", c.area, "--stat356", c.look, "--target", "92,92", "--seed",
                                    "7", "--pack", Pack()});
        ASSERT_EQ(run.status, 0) << run.err << run.out;
        std::istringstream out(run.out);
        std::string arrowsWord, radiusWord;
        size_t count = 0;
        int radius = 0;
        out >> arrowsWord >> count >> radiusWord >> radius;
        EXPECT_EQ(arrowsWord + radiusWord, "arrowsradius");
        EXPECT_EQ(count, c.arrows);
        EXPECT_EQ(radius, c.radius);
        const std::vector<Arrow> arrows = ReadArrows(out);
        // This stops the test on a wrong count, because front() below needs at least one arrow.
        ASSERT_EQ(arrows.size(), c.arrows);
        // The first arrow is not scattered: it lands on the target point itself.
        EXPECT_EQ(arrows.front().x, 92);
        EXPECT_EQ(arrows.front().y, 92);
        for (size_t i = 0; i < arrows.size(); ++i) {
            EXPECT_EQ(arrows[i].index, static_cast<int>(i));
            EXPECT_EQ(arrows[i].row, c.row);
            // The extra unit leaves room for positions being whole world units.
            EXPECT_LE(std::hypot(arrows[i].x - 92, arrows[i].y - 92), c.radius + 1.0);
            EXPECT_GE(arrows[i].rotation, 0.0);
            EXPECT_LT(arrows[i].rotation, 6.2831855);
            EXPECT_GE(arrows[i].offset, 0.0);
            EXPECT_LT(arrows[i].offset, 0.4);
        }
        // The seed decides the volley.
        const auto again = Dkraction({"rain", "--stat216", c.area, "--stat356", c.look, "--target", "92,92", "--seed",
                                      "7", "--pack", Pack()});
        EXPECT_EQ(again.out, run.out);
        const auto other = Dkraction({"rain", "--stat216", c.area, "--stat356", c.look, "--target", "92,92", "--seed",
                                      "8", "--pack", Pack()});
        EXPECT_NE(other.out, run.out);
    }
}

// Targets away from the smallest area: every arrow is given a world point around the
// target (the area grows to hold it); a rain no area of the tool holds is refused with a
// line that says so. Run from the checkout's root with the build's pack.
TEST(DkractionRain, PlacesEveryArrowOrSaysWhyNot)
{
    // The target 18,2925 is the tightest fit: with radius 18 the rain spans 0 to 36 in x and 2907
    // to 2943 in y, touching both limits of the open area.
    const struct {
        const char* target;
        const char* area;
        int x, y;
    } placed[] = {{"1000,1000", "0", 1000, 1000}, {"18,2925", "0", 18, 2925}, {"2000,40", "50", 2000, 40}};
    for (const auto& c : placed) {
        const auto run = TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkraction/dkraction",
                                                 {"rain", "--target", c.target, "--stat216", c.area, "--seed", "3"},
                                                 TestSupport::SourceDir());
        ASSERT_EQ(run.status, 0) << c.target << ": " << run.err << run.out;
        std::istringstream out(run.out);
        std::string arrowsWord, radiusWord;
        size_t count = 0;
        int radius = 0;
        out >> arrowsWord >> count >> radiusWord >> radius;
        const std::vector<Arrow> arrows = ReadArrows(out);
        ASSERT_EQ(arrows.size(), count) << c.target;
        EXPECT_EQ(arrows.front().x, c.x) << c.target;
        EXPECT_EQ(arrows.front().y, c.y) << c.target;
        for (const Arrow& arrow : arrows) {
            // Here the distance is taken on each axis by itself and must stay strictly below the
            // radius, which bounds a square rather than the circle used for the seeded volleys
            // above.
            EXPECT_LT(std::abs(arrow.x - c.x), radius) << c.target << " arrow " << arrow.index;
            EXPECT_LT(std::abs(arrow.y - c.y), radius) << c.target << " arrow " << arrow.index;
        }
    }
    // 10 - 18 falls below 0 and 3000 + 18 passes 2943. The target 2147483647 is the largest signed
    // 32-bit value, so adding the radius in that type would overflow, yet it must be refused like
    // the others. An increase of 100000 percent makes the radius 18 * 1001 = 18018, too wide even
    // from the middle.
    const struct {
        const char* target;
        const char* area;
        const char* line;
    } refused[] = {
        {"-500,-500", "0", "error: the rain at -500,-500 (radius 18) reaches past the open area, world 0 to 2943 each way\n"},
        {"10,92", "0", "error: the rain at 10,92 (radius 18) reaches past the open area, world 0 to 2943 each way\n"},
        {"92,3000", "0", "error: the rain at 92,3000 (radius 18) reaches past the open area, world 0 to 2943 each way\n"},
        {"2147483647,5", "0",
         "error: the rain at 2147483647,5 (radius 18) reaches past the open area, world 0 to 2943 each way\n"},
        {"1472,1472", "100000",
         "error: the rain at 1472,1472 (radius 18018) reaches past the open area, world 0 to 2943 each way\n"},
    };
    for (const auto& c : refused) {
        const auto run = TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkraction/dkraction",
                                                 {"rain", "--target", c.target, "--stat216", c.area},
                                                 TestSupport::SourceDir());
        // A refusal ends with status 1, and its line is expected in the normal output, not in the
        // error text.
        EXPECT_EQ(run.status, 1) << c.target << ": " << run.err;
        EXPECT_EQ(run.out, c.line) << c.target;
    }
}

TEST(DkractionRain, RefusesBadUsage)
{
    // A target is required and must be two numbers, a seed needs a value that is not negative, and
    // unknown options are refused. The usage text is expected in the error output.
    const std::vector<std::vector<std::string>> bad = {
        {"rain"},
        {"rain", "--stat216", "0"},
        {"rain", "--target", "92"},
        {"rain", "--target", "92,x"},
        {"rain", "--target", "92,92", "--seed"},
        {"rain", "--target", "92,92", "--seed", "-1"},
        {"rain", "--target", "92,92", "--colour", "red"},
    };
    for (const auto& args : bad) {
        const auto run = Dkraction(args);
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_NE(run.err.find("usage: dkraction rain"), std::string::npos);
    }
    // A pack that cannot be opened is a failure, not a crash.
    const auto missing = Dkraction({"rain", "--target", "92,92", "--pack", "/nonexistent/Content.dskp"});
    EXPECT_EQ(missing.status, 1);
}

}  // namespace
