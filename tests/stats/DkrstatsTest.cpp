// The stats tool, run as a person runs it: the real program over the sample pack and
// files on disk, its exit status and both output streams.
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using Result = TestSupport::ProgramRun;

// Arguments go to the program as separate strings, so names with spaces need no quoting. Tests
// that name files by relative path pass the folder that holds them. The expectations rely on one
// scheme of exit statuses: 0 for success, 1 when well-formed arguments name something that cannot
// be found or loaded, 2 for a usage error.
Result Dkrstats(const std::vector<std::string>& args, const std::filesystem::path& folder = {})
{
    // Being static, the path is built on the first call and reused by every later run.
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrstats" / "dkrstats";
    return TestSupport::RunProgram(program, args, folder);
}

std::string Pack()
{
    return (TestSupport::BuildDir() / "Content.dskp").string();
}

// The byte-order mark FF FE comes first, then each UTF-16 unit with its low byte first: L"a"
// becomes FF FE 61 00.
void WriteWide(const std::filesystem::path& path, const std::wstring& text)
{
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    Platform::AppendUtf16Le(bytes, text);
    TestSupport::WriteFileBytes(path, bytes);
}

}  // namespace

TEST(Dkrstats, DescribesThroughThePacksFilesInTheirOrder)
{
    // The stats are given in another order than the lines expected below, so the output can only
    // follow the order of the blocks in the files. Five stats give four lines: the two accuracy
    // stats are both 7 and share one. The regeneration is stored per minute and shown per second:
    // 90 / 60 = 1.5.
    const Result run = Dkrstats({"describe", "--pack", Pack(), "Metadata/stat_descriptions.txt", "evasion_rating=-5",
                                 "maximum_life=12", "life_regeneration_per_minute=90", "main_hand_accuracy_rating=7",
                                 "off_hand_accuracy_rating=7"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The included file's blocks come first, where the include stands.
    EXPECT_EQ(run.out, "+12 to maximum Life\n-5 to Evasion Rating\nRegenerate 1.5 Life per second\n"
                       "7 Accuracy Rating with both weapons\n");
}

TEST(Dkrstats, DescribesAnAreasMapModifiers)
{
    // Each line names its range: a value outside every range gives no line.
    struct Case {
        std::vector<std::string> stats;
        std::string out;
    };
    // In the second case stat_282 is -1 and gets another text than for 1, while stat_281 at 0
    // gives nothing. In the last case both values fall outside their ranges: the output is empty,
    // yet the status must still be 0.
    const Case cases[] = {
        {{"stat_280=3", "stat_281=20", "stat_282=1"},
         "Area is inhabited by 3 additional packs of Monsters\nMonsters have 20 additional Life\n"
         "Area has patches of burning ground\n"},
        {{"stat_282=-1", "stat_281=0"}, "Area is unnaturally calm\n"},
        {{"stat_282=2", "stat_280=0"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"describe", "--pack", Pack(), "Metadata/map_stat_descriptions.txt"};
        args.insert(args.end(), c.stats.begin(), c.stats.end());
        const Result run = Dkrstats(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.stats.front();
    }
}

TEST(Dkrstats, DescribeReadsFilesFromTheDiskAndNamesLoadErrors)
{
    TestSupport::TempDir dir;
    // The negate number counts the variables from 1. "negate 1" flips the only variable, so
    // level=4 is shown as -4, while "negate 3" in bad.txt points past the single variable.
    WriteWide(dir / "mine.txt", L"\"list\"\r\ndescription 1 level 1 # \"Level %1%\" negate 1\r\n");
    WriteWide(dir / "bad.txt", L"\"list\"\r\ndescription 1 level 1 # \"%1%\" negate 3\r\n");
    Result run = Dkrstats({"describe", "--pack", Pack(), "mine.txt", "level=4"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Level -4\n");
    // The stat is valid here, so the failure comes from the file alone. The message must match to
    // the letter, with the file name in quotes before it.
    run = Dkrstats({"describe", "--pack", Pack(), "bad.txt", "level=4"}, dir.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "\"bad.txt\": Stat index for preformat function is higher then the number of variables: 3\n");
    // The reverse case: the file loads, as the first run showed, but the stat's name cannot be
    // resolved.
    run = Dkrstats({"describe", "--pack", Pack(), "mine.txt", "nosuch=1"}, dir.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "dkrstats: no stat named nosuch in Data/Stats.dat\n");
}

TEST(Dkrstats, HitSourceAndShow)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // Hit results are single-precision values printed with nine significant digits, enough to tell
    // any two floats apart: the float nearest 0.95 prints as 0.949999988. In {"source", "--pack",
    // "3", "1"} the 3 stands where the pack's path belongs, which leaves one number where source
    // needs two.
    const Case cases[] = {
        {{"hit", "0", "0"}, 0, "0.949999988\n"},
        {{"hit", "0", "300", "--quartered"}, 0, "0.25\n"},
        {{"hit", "500", "0"}, 0, "0.0500000007\n"},
        {{"source", "1", "10"}, 0, "the Belt you are wearing\n"},
        {{"source", "2", "5"}, 0, "the <unknown buff> buff\n"},
        {{"source", "7", "0"}, 0, "\n"},
        // Passive skills are named from the content's passive skill graph.
        {{"source", "--pack", Pack(), "3", "102"}, 0, "your Grit passive skill\n"},
        {{"source", "3", "999"}, 0, "your <unknown skill> passive skill\n"},
        {{"show", Pack(), "Metadata/Sample/Sturdy"}, 0,
         "248\tmaximum_life\t42\tyour base stats\n249\tmaximum_mana\t12\tyour base stats\n"
         "287\tevasion_rating\t100\tyour base stats\n693\t\t95\t\n"},  // 693 derived from 287, without contributions
        {{"hit", "x", "0"}, 2, ""},
        {{"hit", "1"}, 2, ""},
        {{"source", "1", "-1"}, 2, ""},
        {{"source", "--pack", "3", "1"}, 2, ""},
        {{"frobnicate"}, 2, ""},
        {{}, 2, ""},
        {{"describe"}, 2, ""},
    };
    for (const Case& c : cases) {
        const Result run = Dkrstats(c.args);
        // The arguments are joined only to identify the case in a failure message.
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(run.status, c.status) << line << run.err;
        EXPECT_EQ(run.out, c.out) << line;
        // For a usage error the expected output is empty, so the usage text must go to the error
        // stream. Searching backwards from position 0 can match only at the very start, which
        // makes this a test for a prefix.
        if (c.status == 2) {
            EXPECT_EQ(run.err.rfind("usage: dkrstats", 0), 0u) << line;
        }
    }
    // The arguments have the right form but the pack does not exist, so this is status 1 and not a
    // usage error.
    const Result missing = Dkrstats({"show", "/nonexistent.dskp", "Metadata/Sample/Sturdy"});
    EXPECT_EQ(missing.status, 1);
}

TEST(Dkrstats, GraphGivesTheFiguresAndTheMostReadStats)
{
    // The expected figures describe the calculators registered in the program, so adding or
    // removing a registration, or changing its inputs, means updating them here.
    Result run = Dkrstats({"graph"});
    EXPECT_EQ(run.status, 0) << run.err;
    // 25 and 27 both have 40 dependents: the lower id comes first.
    EXPECT_EQ(run.out, "registrations=219 inputs=2967 stats=720 longest=6\n593\t60\n507\t49\n6\t48\n594\t45\n25\t40\n");
    run = Dkrstats({"graph", "extra"});
    EXPECT_EQ(run.status, 2);
}

TEST(Dkrstats, SetRejectsStatsOutsideTheTable)
{
    // Ids 0 and 1235 lie just outside the range; 1234 is accepted in the next test. 99999999999
    // does not fit in 32 bits, and the last case gives a pack without the type to read from it.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"set", "0=1"}, {"set", "1235=1"}, {"set", "5=99999999999"}, {"set", Pack()}}) {
        const Result run = Dkrstats(args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_EQ(run.out, "") << args.back();
    }
    // Here the stat is valid and the pack opens, but it has no such type: status 1, not 2.
    const Result missing = Dkrstats({"set", Pack(), "Metadata/Sample/Nothing", "8=1"});
    EXPECT_EQ(missing.status, 1);
}

TEST(Dkrstats, SetAnnouncesEachContributionWithTheNameWhenTheTableHasTheRow)
{
    // The sample Stats.dat has 300 rows: stats above have no name. The set is a child of
    // the type's base set, which holds 42 in stat 248: 907 is 50 percent of it.
    Result run = Dkrstats({"set", Pack(), "Metadata/Sample/Sturdy", "8=5", "8=-2", "1234=7", "908=50"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Each line carries the stat's new total, not the amount added: 8 goes to 5, then 5 - 2 = 3.
    // Setting 908 to 50 first announces its dependent 907, at 42 x 50 / 100 = 21, and then 908
    // itself. Stats without a name end after the value, with no trailing tab.
    EXPECT_EQ(run.out, "8\t5\tstat_8\n8\t3\tstat_8\n1234\t7\n907\t21\n908\t50\n");

    // Without a pack or a Stats.dat on disk (a content folder without data, read alone):
    // an empty set, no names; the dependents of 160 announced in their order before 160
    // itself.
    TestSupport::TempDir bare;
    std::filesystem::create_directories(bare / "Metadata");
    run = Dkrstats({"set", "160=5"}, bare.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The dependents do not come in id order: 579 stands between 301 and 302. Sorting the output
    // would break this expectation.
    EXPECT_EQ(run.out, "300\t5\n301\t5\n579\t5\n302\t5\n303\t5\n160\t5\n");
}

TEST(Dkrstats, DescribesTheSampleGemStatFiles)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // A value of 1 for stat_31 selects a text without a number, and 4 selects the plural with the
    // number filled in. The last case gives stat_34 before stat_33 and still expects the line of
    // stat_33 first.
    const Case cases[] = {
        {{"Metadata/skill_stat_descriptions.txt", "stat_30=12", "stat_31=1", "stat_32=30"},
         "Deals 12 Lightning Damage\nFires an additional Projectile\n30% increased Projectile Speed\n"},
        {{"Metadata/skill_stat_descriptions.txt", "stat_31=4"}, "Fires 4 additional Projectiles\n"},
        {{"Metadata/gem_stat_descriptions.txt", "stat_34=10", "stat_33=25"},
         "Supported Skills deal 25% more Damage\nSupported Skills have 10% increased Area of Effect\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"describe", "--pack", Pack()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result run = Dkrstats(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args.front();
    }
}

TEST(Dkrstats, ReadsASkillFilterFileFromDisk)
{
    TestSupport::TempDir dir;
    const std::filesystem::path& folder = dir.Path();
    std::filesystem::create_directories(folder / "Metadata");
    struct Case {
        std::wstring text;
        int status;
        std::string out;
    };
    // In the first case $base brings in b and a, and the list adds c and a again: the result is
    // sorted and holds a once. The second Arc entry replaces the first, and skills are listed by
    // name, so Arc precedes Fireball. Parse errors are expected on standard output, with status 1.
    const Case cases[] = {
        {L"group base { b a }\r\nFireball \"Metadata/fire lines.txt\" { $base c a }\r\nArc \"Metadata/arc.txt\" { z }\r\n"
         L"Arc \"Metadata/arc2.txt\" { y }",
         0,
         "default \"Metadata/fire lines.txt\" a b c\nskill Arc \"Metadata/arc2.txt\" y\n"
         "skill Fireball \"Metadata/fire lines.txt\" a b c\n"},
        // A group is looked up when it is used: one defined further down is not there yet.
        {L"Fireball \"x.txt\" { $later }\ngroup later { a }", 1, "error The stat group \"later\" is not defined.\n"},
        {L"Fireball x.txt { a }", 1, "error SkillStatList file is improperly formatted.\n"},
        {L"Fireball \"x.txt\" ( a )", 1, "error Encountered undexpected \"(\"\n"},
        // A list left open runs to the end of the file.
        {L"Fireball \"x.txt\" { b a", 0, "default \"x.txt\" a b\nskill Fireball \"x.txt\" a b\n"},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same file, so a run sees only its own text.
        WriteWide(folder / "Metadata" / "filters.txt", c.text);
        const Result run = Dkrstats({"filters", "Metadata/filters.txt"}, folder);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    const Result missing = Dkrstats({"filters", "Metadata/none.txt"}, folder);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "error Couldn't open file\n");
    EXPECT_EQ(Dkrstats({"filters"}, folder).status, 2);
}

TEST(Dkrstats, AccumulatedRollsFollowTheChanceAndThePause)
{
    const auto hits = [](const std::string& digits) { return std::count(digits.begin(), digits.end(), '1'); };
    std::vector<std::string> tenRolls;
    // The times run from 5000 to 5900 in steps of 100, pauses short enough for the accumulated
    // chance to be kept throughout.
    for (int i = 0; i < 10; ++i) tenRolls.push_back(std::to_string(5000 + 100 * i));
    struct Case {
        std::string chance;
        long hits;
    };
    // The counts are exact because ten times each chance is a multiple of 100: 10 x 70 = 700 gives
    // 7 hits wherever the accumulation starts. A new case needs a chance with the same property.
    for (const Case& c : {Case{"70", 7}, Case{"0", 0}, Case{"100", 10}, Case{"30", 3}}) {
        // 4000000000 is above INT32_MAX but fits in 32 unsigned bits, so an owner must not be read
        // as a signed number.
        for (const char* owner : {"3", "4000000000"}) {
            std::vector<std::string> args = {"roll", "7", owner, c.chance};
            args.insert(args.end(), tenRolls.begin(), tenRolls.end());
            const Result run = Dkrstats(args);
            ASSERT_EQ(run.status, 0) << run.err;
            // Ten digits and a newline.
            ASSERT_EQ(run.out.size(), 11u) << run.out;
            EXPECT_EQ(hits(run.out), c.hits) << c.chance << " " << owner << ": " << run.out;
        }
    }
    // Two rolls of 50: kept, exactly one of them hits; drawn anew, both start alike.
    for (const char* seed : {"0", "7", "65535"}) {
        // The pause is 3000, the longest that keeps the accumulated chance: 50 + 50 = 100 makes
        // one hit, and the seed decides which roll gets it.
        const Result kept = Dkrstats({"roll", seed, "3", "50", "5000", "8000"});
        EXPECT_TRUE(kept.out == "10\n" || kept.out == "01\n") << seed << ": " << kept.out;
        // One more, 3001, is too long: the second roll starts over and must repeat the first one's
        // result.
        const Result drawn = Dkrstats({"roll", seed, "3", "50", "5000", "8001"});
        EXPECT_TRUE(drawn.out == "00\n" || drawn.out == "11\n") << seed << ": " << drawn.out;
    }
    // Seeds end at 65535, the largest one used above. The next call leaves out the times, and at
    // least one is required.
    EXPECT_EQ(Dkrstats({"roll", "70000", "3", "50", "1"}).status, 2);
    EXPECT_EQ(Dkrstats({"roll", "1", "3", "50"}).status, 2);
}
