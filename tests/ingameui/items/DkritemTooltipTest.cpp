// `dkritem tooltip`, run as a person runs it in the content: the five sample items' line
// lists and pictures, the unusable warning hidden on request, and bad files and usage.
#include "support/RelativePath.h"
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kTooltips = TestSupport::SourceDir() / "tests/ingameui/items/tooltips";

TestSupport::ProgramRun DkritemInContent(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkritem" / "dkritem";
    return TestSupport::RunProgram(program, args, TestSupport::SourceDir() / "content/files");
}

// An unnamed rare (the single-line header), an unidentified mirrored magic cap, a gem with
// its stat lines, experience bar and next level, a price met and one of "1e+06x" unmet, and
// an unusable cap with its warning and, on request, without.
TEST(DkritemTooltip, PrintsTheFiveSampleItemsAsTheirGoldenLineLists)
{
    const struct {
        const char* file;
        const char* lines;
        bool hide;
    } cases[] = {{"rare-unnamed", "rare-unnamed", false}, {"unidentified-mirrored", "unidentified-mirrored", false},
                 {"gem", "gem", false},                   {"cost", "cost", false},
                 {"unusable", "unusable", false},         {"unusable", "unusable-hidden", true}};
    for (const auto& c : cases) {
        std::vector<std::string> args{"tooltip", (kTooltips / (std::string(c.file) + ".txt")).string()};
        if (c.hide) args.push_back("--hide-unusable");
        const auto run = DkritemInContent(args);
        EXPECT_EQ(run.status, 0) << c.lines << ": " << run.err;
        EXPECT_EQ(run.out, TestSupport::ReadFileText(kTooltips / (std::string(c.lines) + ".lines"))) << c.lines;
    }
}

// Drawn by the gl backend at (20, 20) over a 1280 x 720 picture: the header art in the
// rarity's colour with the name, the lines in their tag colours, the separators, the gem's
// bar nine tenths full, the unmet price in red.
TEST(DkritemTooltip, TheFiveSampleItemsMatchTheirGoldenPictures)
{
    TestSupport::TempDir dir;
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    const std::string saved = before ? before : "";
    setenv("DUSKREACH_PLATFORM", "gl", 1);
    for (const std::string item : {"rare-unnamed", "unidentified-mirrored", "gem", "cost", "unusable"}) {
        const auto file = (dir / (item + ".png")).string();
        const auto drawn = DkritemInContent({"tooltip", (kTooltips / (item + ".txt")).string(), "--screenshot", file});
        ASSERT_EQ(drawn.status, 0) << item << ": " << drawn.err;
        const auto golden = TestSupport::SourceDir() / "tests/golden" / ("item-tooltip-" + item + ".png");
        EXPECT_TRUE(TestSupport::MatchesGolden(file, golden)) << item;
    }
    if (before) setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else unsetenv("DUSKREACH_PLATFORM");
}

// Prices in a type that takes two cells and does not stack, held many times: the stand-in
// inventory holds every one. Run from the checkout's root, the file named absolutely and
// relatively.
TEST(DkritemTooltip, PricesHeldManyTimesAreAllHeld)
{
    TestSupport::TempDir dir;
    const auto root = TestSupport::SourceDir();
    const std::string head = "rarity\t0\ntypeline\tRusted Blade\n";
    const std::string met = "costentry\t<currencyitem>{%sx}\t<currencyitem>{Small Life Flask}\n";
    const std::string unmet = "costentry\t<unmet>{%sx}\t<unmet>{Small Life Flask}\n";
    const auto entry = [](std::string line, const std::string& count) { return line.replace(line.find("%s"), 2, count); };
    const std::string lines = "header Art/2DArt/UIImages/Items/ItemHeaderWhite\nname <whiteitem>{Rusted Blade}\n"
                              "cost <default>{Cost:}\n";
    const struct {
        const char* costs;
        std::string out;
    } cases[] = {
        {"cost\t49\tSmall Life Flask\t49\n", lines + entry(met, "49")},
        {"cost\t50\tSmall Life Flask\t49\n", lines + entry(unmet, "50")},
        {"cost\t61\tSmall Life Flask\t61\ncost\t3\tScroll of Wisdom\t2\n",
         lines + entry(met, "61") + "costentry\t<unmet>{3x}\t<unmet>{Scroll of Wisdom}\n"},
        {"cost\t1000\tSmall Life Flask\t1000\n", lines + entry(met, "1000")},
    };
    for (const auto& c : cases) {
        TestSupport::WriteFileText(dir / "item.txt", head + c.costs);
        for (const auto& file : {(dir / "item.txt").string(), TestSupport::RelativePath(dir / "item.txt", root).string()}) {
            const auto run = TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkritem" / "dkritem",
                                                     {"tooltip", file}, root);
            EXPECT_EQ(run.status, 0) << c.costs << file << ": " << run.err;
            EXPECT_EQ(run.out, c.out) << c.costs << file;
        }
    }
    TestSupport::WriteFileText(dir / "item.txt", head + "cost\t1\tSmall Life Flask\t10001\n");
    const auto many = TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkritem" / "dkritem",
                                              {"tooltip", (dir / "item.txt").string()}, root);
    EXPECT_EQ(many.status, 1);
    EXPECT_EQ(many.err, "error: cost Small Life Flask holds 10001 single items, more than 10000\n");
}

TEST(DkritemTooltip, ABadFileNamesItsLineAndBadUsageExitsTwo)
{
    TestSupport::TempDir dir;
    const struct {
        const char* text;
        const char* error;
    } files[] = {
        {"rarity\t2\nrarity\t7\n", "error: line 2: rarity 7 is not 0 to 6\n"},
        {"typeline\tRing\n\nwhatever\tx\n", "error: line 3: unknown entry whatever\n"},
        {"flag\tcursed\n", "error: line 1: unknown flag cursed\n"},
        {"property\t0\t0\tArmour\t1\n", "error: line 1: property takes KIND PROGRESS LABEL and VKIND VTEXT pairs\n"},
        {"secondary\t2\tnan\tExperience\n", "error: line 1: bad progress nan\n"},
        {"requirement\tx\t0\tLevel\n", "error: line 1: bad kind x\n"},
        {"cost\t-1\tScroll of Wisdom\t1\n", "error: line 1: bad count -1\n"},
        {"name\ta\tb\n", "error: line 1: name takes one text\n"},
        {"cost\t1\tNo Such Thing\t1\n", "error: no base item type named No Such Thing\n"},
    };
    for (const auto& f : files) {
        TestSupport::WriteFileText(dir / "item.txt", f.text);
        const auto run = DkritemInContent({"tooltip", (dir / "item.txt").string()});
        EXPECT_EQ(run.status, 1) << f.text;
        EXPECT_EQ(run.err, f.error) << f.text;
        EXPECT_EQ(run.out, "") << f.text;
    }
    EXPECT_EQ(DkritemInContent({"tooltip", (dir / "missing.txt").string()}).status, 1);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"tooltip"}, std::vector<std::string>{"tooltip", "a", "b"},
          std::vector<std::string>{"tooltip", "a", "--loud"}, std::vector<std::string>{"tooltip", "a", "--screenshot"}})
        EXPECT_EQ(DkritemInContent(args).status, 2) << args.size();
}

}  // namespace
