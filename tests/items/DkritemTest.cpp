// The item tool, run as a person runs it on the packed sample content.
#include "items/Item.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(run.out, "type=Metadata/Items/Currency/ScrollOfWisdom\nflags=255\nconsumed=14\nname=Scroll of Wisdom\n"
                       "component=Base\ncomponent=Stack\ncomponent=Usable\nbytes=0b5b9323ff000000000000000003\n");
}

TEST(Dkritem, NoItemAndBadUsage)
{
    const struct {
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
        if (c.err) EXPECT_EQ(run.err, c.err) << c.hex;
    }
    EXPECT_EQ(Dkritem({"read"}).status, 2);
    EXPECT_EQ(Dkritem({"frob"}).status, 2);
}

}  // namespace
