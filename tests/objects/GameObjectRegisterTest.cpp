/*
 * Checks how a register builds its table of type paths and parents from row sets and a text file,
 * and how it makes numbered types derived from a base path. The plain tests build a register and
 * look paths up by their hashed keys. The DerivedTypes fixture adds a component registry and a
 * listener, so a test can see both the types returned and how often the register announced a new
 * one.
 */
#include "objects/GameObjectRegister.h"
#include "TestComponents.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace TestObjects;

namespace {

Game::RegisterRows Rows(std::vector<std::pair<std::wstring, std::wstring>> entries)
{
    Game::RegisterRows rows;
    rows.entries = std::move(entries);
    return rows;
}

// Null means the path is not registered, while a pointer to an empty string means it is registered
// without a parent. The tests rely on that difference.
const std::wstring* ParentOf(const Game::TypeRegister& reg, const std::wstring& path)
{
    const auto* entry = reg.Find(Game::ObjectTypeKey(path));
    return entry ? &entry->parentPath : nullptr;
}

}  // namespace

TEST(GameObjectRegister, LaterSourcesOverrideEarlierOnes)
{
    Resource::ResourceManager manager;
    // Order matters here: each row set overrides the ones before it, and the file is applied after
    // them all. Cat therefore loses its parent to the third set, and Listed loses its parent to
    // the file.
    std::vector<Game::RegisterRows> rows;
    rows.push_back(Rows({{L"Metadata/Chests/Box", L"Metadata/Chests/Chest"},
                         {L"Metadata/Chests/Listed", L"Metadata/Chests/Chest"}}));
    rows.push_back(Rows({{L"Metadata/Monsters/Rat", L"Metadata/Monsters/RatBase"},
                         {L"Metadata/Pets/Cat", L"Metadata/Monsters/CatBase"}}));
    rows.push_back(Rows({{L"Metadata/Pets/Cat", L""}}));
    // Paths are separated by whitespace of several kinds: line ends with a carriage return,
    // leading spaces and a tab.
    std::wistringstream file(L"Metadata/Chests/Listed\r\n  Metadata/Extra\tMetadata/Other\r\n");
    Game::GameObjectRegister reg(L"Metadata/GameObjectRegister", &manager, std::move(rows), file);
    EXPECT_EQ(*ParentOf(reg, L"Metadata/Chests/Box"), L"Metadata/Chests/Chest");
    EXPECT_EQ(*ParentOf(reg, L"Metadata/Chests/Listed"), L"");
    EXPECT_EQ(*ParentOf(reg, L"Metadata/Monsters/Rat"), L"Metadata/Monsters/RatBase");
    EXPECT_EQ(*ParentOf(reg, L"Metadata/Pets/Cat"), L"");
    EXPECT_EQ(*ParentOf(reg, L"Metadata/Extra"), L"");
    EXPECT_EQ(*ParentOf(reg, L"Metadata/Other"), L"");
    // Eight paths go in, but Cat and Listed each appear twice. A repeat replaces the entry, which
    // leaves six.
    EXPECT_EQ(reg.Entries().size(), 6u);
}

TEST(GameObjectRegister, LongWordsAreSplitAt254Units)
{
    Resource::ResourceManager manager;
    // 300 units make one piece of 254 and one of 46. The rest of a long word becomes an entry of
    // its own and is not dropped.
    const std::wstring word(300, L'x');
    std::wistringstream file(word);
    Game::GameObjectRegister reg(L"Metadata/GameObjectRegister", &manager, {}, file);
    EXPECT_NE(ParentOf(reg, std::wstring(254, L'x')), nullptr);
    EXPECT_NE(ParentOf(reg, std::wstring(46, L'x')), nullptr);
    EXPECT_EQ(reg.Entries().size(), 2u);
}

namespace {

class DerivedTypes : public ::testing::Test, public ObjectFilesFixture {
protected:
    DerivedTypes()
    {
        ot_.Emplace<RecordingFactory>(Alpha);
        Write("Metadata/Monsters/Rat.ot", L"version 2 extends \"nothing\" Alpha { iLevel = 1 }");
        std::wistringstream file(L"Metadata/Monsters/Rat");
        reg_ = std::make_unique<Game::GameObjectRegister>(L"Metadata/GameObjectRegister", &resources_,
                                                          std::vector<Game::RegisterRows>{}, file);
        reg_->SetPrimary(L"ot", &ot_);
        // Records the base path of each announced type, so the length of the list tells how many
        // were new.
        reg_->derivedTypeAdded.AddFixed([this](const Game::DerivedTypeBase* base) { fired.push_back(base->path); });
    }

    // The register is given pointers to the two members above it. Declared last of the three, it
    // is destroyed first and never outlives them.
    Resource::ResourceManager resources_;
    Game::ComponentRegistry ot_;
    std::unique_ptr<Game::GameObjectRegister> reg_;
    std::vector<std::wstring> fired;
    // Both rows hold 0 on purpose: a row is told apart by its address, not by its value.
    const int rowA = 0;
    const int rowB = 0;
};

}  // namespace

TEST_F(DerivedTypes, FireOnceAndShareTheirType)
{
    const Game::DerivedTypeBase rat{{}, &rowA, L"Metadata/Monsters/Rat"};
    // The same row and number give back the same type without a second announcement. The number 13
    // makes another type, so the listener has fired twice, each time with the base path.
    const auto first = reg_->AddDerivedType(rat, 12);
    const auto again = reg_->AddDerivedType(rat, 12);
    const auto other = reg_->AddDerivedType(rat, 13);
    EXPECT_EQ(fired, (std::vector<std::wstring>{L"Metadata/Monsters/Rat", L"Metadata/Monsters/Rat"}));
    EXPECT_EQ(first.Get(), again.Get());
    EXPECT_NE(first.Get(), other.Get());
    EXPECT_EQ(first->Type().Key(), Game::ObjectTypeKey(L"Metadata/Monsters/Rat@12"));
    EXPECT_EQ(other->Type().Key(), Game::ObjectTypeKey(L"Metadata/Monsters/Rat@13"));
    const auto& alpha = static_cast<RecordingType&>(first->Type().GetComponentType(1));
    // The derived type is configured under the base path first and then under its own name with
    // "@12" added.
    EXPECT_EQ(alpha.configured, (std::vector<std::wstring>{L"Metadata/Monsters/Rat", L"Metadata/Monsters/Rat@12"}));
    EXPECT_EQ(*ParentOf(*reg_, L"Metadata/Monsters/Rat@12"), L"Metadata/Monsters/Rat");
    // Another base row with the same number is another derived type of its own.
    const Game::DerivedTypeBase otherRow{{}, &rowB, L"Metadata/Monsters/Rat"};
    reg_->AddDerivedType(otherRow, 12);
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(DerivedTypes, FindByHashLoadsRegisteredTypesOnly)
{
    // Nothing has loaded this type yet, so the hash alone must lead to its path and files. An
    // unregistered hash gives an empty handle and no exception.
    const auto rat = reg_->FindByHash(Game::ObjectTypeKey(L"Metadata/Monsters/Rat"));
    ASSERT_TRUE(rat);
    EXPECT_EQ(rat->Name(), L"Metadata/Monsters/Rat");
    EXPECT_FALSE(reg_->FindByHash(Game::ObjectTypeKey(L"Metadata/Monsters/Unknown")));
}
