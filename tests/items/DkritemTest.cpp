// The item tool, run as a person runs it on the packed sample content.
#include "items/Item.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Starts the built dkritem program as a separate process and compares its exit status and printed
// text with what is expected. The helpers below assemble argument lists that name the packed
// sample content, so both the tool and Content.dskp must already be in the build directory.
// Throughout the tests status 0 means success, 1 means well-formed hex that does not hold a
// complete known record, and 2 means a bad command line, which includes malformed hex.
TestSupport::ProgramRun Dkritem(std::vector<std::string> args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkritem" / "dkritem";
    return TestSupport::RunProgram(program, args, std::filesystem::temp_directory_path());
}

std::vector<std::string> Read(const std::string& hex)
{
    return {"read", "--pack", (TestSupport::BuildDir() / "Content.dskp").string(), hex};
}

TEST(Dkritem, IdsAreTheNarrowedPathHash)
{
    const auto run = Dkritem({"id", "Metadata/Items/Currency/ScrollOfWisdom", "Metadata/Ā"});
    EXPECT_EQ(run.status, 0);
    // U+0100 hashes as its low byte, 0.
    char expected[64];
    // The zero is appended as a character because a literal holding it would end there when turned
    // into a string. The printed path keeps the original letter, whose UTF-8 bytes are c4 80.
    std::snprintf(expected, sizeof expected, "%08x Metadata/\xc4\x80\n",
                  Items::ItemTypeId(std::wstring(L"Metadata/") + wchar_t{0}));
    EXPECT_EQ(run.out, "0b5b9323 Metadata/Items/Currency/ScrollOfWisdom\n" + std::string(expected));
    EXPECT_EQ(Dkritem({"id"}).status, 2);
}

TEST(Dkritem, ReadsAndWritesBackAnItem)
{
    // The scroll: Base (identity 0, flavour 0, no effects), Stack of 3, Usable.
    const auto run = Dkritem(Read("0b5b9323ff000000000000000003"));
    EXPECT_EQ(run.status, 0) << run.err;
    // The 14 bytes consumed are 4 of type id, 1 of flags (ff, printed as 255), 5 of Base and 4 of
    // the stack count.
    EXPECT_EQ(run.out, "type=Metadata/Items/Currency/ScrollOfWisdom\nflags=255\nconsumed=14\nname=Scroll of Wisdom\n"
                       "component=Base\ncomponent=Stack\ncomponent=Usable\nbytes=0b5b9323ff000000000000000003\n");
}

std::vector<std::string> Describe(const std::string& hex, std::vector<std::string> options = {})
{
    std::vector<std::string> args = {"describe", "--pack", (TestSupport::BuildDir() / "Content.dskp").string(), hex};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

TEST(Dkritem, DescribesTheSampleItems)
{
    // Mods: item level 1, level requirement 2, usable, not mirrored, normal, identified,
    // no mods. Sockets: none.
    const std::string mods = "00000001" "00000002" "00000000" "00000000" "00" "00000001" "00000000" "00" "00000000";
    const std::string blade = "3c9b2824" "00" "0000000000" + mods + "00" "00000000" "00000000" "00000000";
    // The flask: no quality, 14 charges.
    const std::string flask = "7bab8b15" "00" "0000000000" + mods + "00000000" "0000000e";
    const struct {
        std::string hex;
        // Without character values the requirements count as unmet. With level 2 and strength 8
        // the blade's needs are met exactly, while dexterity 7 falls one short of 8 and keeps its
        // mark.
        std::vector<std::string> options;
        const char* text;
    } cases[] = {
        {"0b5b9323ff000000000000000003", {},
         "Rarity: Currency\nScroll of Wisdom\n--------\nStack Size: 3/40\n--------\nIdentifies an item.\n--------\n"
         "Right click to read.\nShift click to unstack.\n"},
        {"0b5b9323ff000000000000000003", {"--label"}, "Rarity: Currency\n3x Scroll of Wisdom\n"},
        {blade, {},
         "Rarity: Normal\nRusted Blade\n--------\nOne Handed Sword\nPhysical Damage: 4-9\n"
         "Critical Strike Chance: 5%\nAttacks per Second: 0.80\n--------\nRequirements:\nLevel: 2 (unmet)\n"
         "Str: 8 (unmet)\nDex: 8 (unmet)\n"},
        {blade, {"--level", "2", "--str", "8", "--dex", "7", "--int", "0"},
         "Rarity: Normal\nRusted Blade\n--------\nOne Handed Sword\nPhysical Damage: 4-9\n"
         "Critical Strike Chance: 5%\nAttacks per Second: 0.80\n--------\nRequirements:\nLevel: 2\n"
         "Str: 8\nDex: 8 (unmet)\n"},
        {flask, {},
         "Rarity: Normal\nSmall Life Flask\n--------\nRecovers 70 Life over 6 Seconds\n"
         "Consumes 1 of 3 Charge on use\nCurrently has 14 Charges\n--------\nRequirements:\nLevel: 2 (unmet)\n"},
    };
    for (const auto& c : cases) {
        const auto run = Dkritem(Describe(c.hex, c.options));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.text) << c.hex;
    }
    // These 10 bytes stop after Base, so the stack count is missing and no item can be described.
    EXPECT_EQ(Dkritem(Describe("0b5b9323ff0000000000")).status, 1);
    // In turn: an option without its number, one that is not a number, a negative one, an unknown
    // option, and a second hex argument.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--level"}, {"--level", "x"},
                                               {"--str", "-1"}, {"--frob"}, {"00"}})
        EXPECT_EQ(Dkritem(Describe("0b5b9323ff000000000000000003", bad)).status, 2) << bad[0];
    EXPECT_EQ(Dkritem({"describe"}).status, 2);
}

std::vector<std::string> WithPack(const char* verb, const std::string& hex)
{
    return {verb, "--pack", (TestSupport::BuildDir() / "Content.dskp").string(), hex};
}

// The scroll: Base, a stack of 3, Usable; one cell.
const std::string Scroll = "0b5b9323ff000000000000000003";

TEST(Dkritem, PrintsAGridRecordCellByCell)
{
    // Type 1, no slot (24), 3 by 2, no flags; entry 7 at (2, 1), entry 9 at (0, 0), then
    // entry 7 again at (1, 0), which is not placed.
    const std::string hex = "01180302000000" "00000003" "00000007" "0201" + Scroll + "00000009" "0000" + Scroll +
                            "00000007" "0100" + Scroll;
    const auto run = Dkritem(WithPack("grid", hex));
    EXPECT_EQ(run.status, 0) << run.err;
    // The header repeats type, slot, width and height, and the rows follow from the top. Entry 7
    // stays at its first place, the right end of the lower row, and its repeat at (1, 0) leaves
    // that cell a dot.
    EXPECT_EQ(run.out, "grid 1 24 3 2\n9 . .\n. . 7\n");
    // Cut inside the last entry, and bad hex.
    EXPECT_EQ(Dkritem(WithPack("grid", hex.substr(0, hex.size() - 2))).status, 1);
    // An odd number of digits is not hex at all and gives 2, while the cut above removes one whole
    // byte and leaves valid hex that ends too early, hence 1.
    EXPECT_EQ(Dkritem(WithPack("grid", "011")).status, 2);
    EXPECT_EQ(Dkritem({"grid"}).status, 2);
}

TEST(Dkritem, PrintsAChatRecordWithItsDigest)
{
    // "$x", "Bo", flags 3, one link at position 5 to the scroll.
    const std::string hex = "000224007800" "000242006f00" "03" "01" "00000005" + Scroll;
    const auto run = Dkritem(WithPack("chat", hex));
    EXPECT_EQ(run.status, 0) << run.err;
    // This is the digest of "xBo": the leading $ is dropped, the name follows directly, and
    // neither the flags nor the link takes part.
    EXPECT_EQ(run.out, "text=$x\nname=Bo\nflags=3\nlinks=1\nlink=5:Metadata/Items/Currency/ScrollOfWisdom\n"
                       "digest=6ccaf3d8870f5cf9fcbef0eade266318e7a0757d29b1cd961f0eac489a510c85\n");
    // A link of an unknown item type is a link without an item; only its type id is read.
    const auto unknown = Dkritem(WithPack("chat", "000224007800000242006f00030100000005" "01020304"));
    EXPECT_EQ(unknown.status, 0) << unknown.err;
    EXPECT_NE(unknown.out.find("links=1\nlink=5:\n"), std::string::npos) << unknown.out;
    // The text announces two characters, but the second one is cut in half.
    EXPECT_EQ(Dkritem(WithPack("chat", "0002240078")).status, 1);
    EXPECT_EQ(Dkritem({"chat", "--pack"}).status, 2);
}

TEST(Dkritem, NoItemAndBadUsage)
{
    const struct {
        // The first record ends after Base, 10 bytes in, where the stack count should follow. The
        // second has an unknown type id, so reading stops after those 4 bytes and the flags byte
        // is left alone.
        const char* hex;
        int status;
        const char* err;
    } cases[] = {
        {"0b5b9323ff0000000000", 1, "no item\nconsumed=10\n"},
        {"0102030400", 1, "no item\nconsumed=4\n"},
        {"0b5b9", 2, nullptr},
        {"0b5b93zz", 2, nullptr},
    };
    for (const auto& c : cases) {
        const auto run = Dkritem(Read(c.hex));
        EXPECT_EQ(run.status, c.status) << c.hex;
        // Usage errors are pinned by status alone; their wording is left open.
        if (c.err) {
            EXPECT_EQ(run.err, c.err) << c.hex;
        }
    }
    EXPECT_EQ(Dkritem({"read"}).status, 2);
    EXPECT_EQ(Dkritem({"frob"}).status, 2);
}

}  // namespace
