// Tile object lists make their objects' animated types through the game's "ao" register
// while it is registered.
#include "AnimationFixture.h"
#include "support/TestSupport.h"
#include "terrain/TileObjectList.h"

#include <gtest/gtest.h>

namespace {

class TileObjectTypes : public ::testing::Test, public TestObjects::AnimationFixture {};

TEST_F(TileObjectTypes, ListEntriesGetTheRegisteredAnimatedType)
{
    const std::wstring ao = WriteAo("torch", L"version 1 1 \"burn\" loop 100 0", L"");
    const std::wstring base = Path("");
    // The folder path is narrowed one character at a time, so it has to be plain ASCII.
    const std::string tmd = std::string(base.begin(), base.end()) + "torches.tmd";
    TestSupport::WriteFileBytes(Dir() / tmd,
                                Terrain::WriteTileObjectList(2, {{1.0f, 2.0f, 0.0f, 0.0f, L"torch", L"", L""}}));

    std::vector<Terrain::TileObjectEntry> entries;
    // The entry stores just "torch"; the reader puts the base folder in front of it to get the
    // full type path.
    Terrain::ReadTileObjectList(Wide(tmd), entries, base, L"");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].typePath, ao);
    ASSERT_TRUE(entries[0].objectType);
    // Compares addresses: the list and a direct load must share one type object, not hold two
    // equal ones.
    EXPECT_EQ(entries[0].objectType.Get(), Load(ao).Get());
}

}  // namespace
