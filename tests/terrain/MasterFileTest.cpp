/*
 * Parses master files from text and checks the defaults, the values of the keys and the exact
 * error messages. Parsing starts with a version, 2 or 3, followed by keys with their values, in
 * free order and separated by any white space. The path given to Read supplies the directory put
 * before bare file names and the name that opens each error message.
 */
#include "terrain/MasterFile.h"

#include <gtest/gtest.h>

#include <sstream>

#include "terrain/TerrainFixture.h"

using namespace Terrain;
using TerrainTest::ErrorOf;

namespace {

MasterFile ReadMaster(const std::wstring& text, const std::wstring& path = L"Metadata/Terrain/Sample/master.tsi")
{
    std::wistringstream in(text);
    return MasterFile::Read(in, path);
}

}  // namespace

TEST(MasterFile, AVersionLineAloneGivesEveryDefault)
{
    const MasterFile master = ReadMaster(L"version 3");
    EXPECT_EQ(master.directory, L"Metadata/Terrain/Sample/");
    EXPECT_EQ(master.roomUnitSize, 5u);
    EXPECT_EQ(master.storeyHeight, 0u);
    EXPECT_EQ(master.outerBufferSize, 0u);
    EXPECT_EQ(master.roomOverlap, 1u);
    // The sum is 0 only when neither override is set.
    EXPECT_EQ(master.spawnOverride.dungeon + master.spawnOverride.outdoor, 0);
    EXPECT_TRUE(master.tileSet.empty());
    EXPECT_TRUE(master.environments.empty());
    // The directory runs through the last slash of either kind, which is kept as written. A path
    // without one gives an empty directory.
    EXPECT_EQ(ReadMaster(L"version 2", L"Back\\slash\\m.tsi").directory, L"Back\\slash\\");
    EXPECT_EQ(ReadMaster(L"version 2", L"m.tsi").directory, L"");
}

TEST(MasterFile, KeysAndTheirValues)
{
    // A repeated key overwrites the earlier value, so again.tsl replaces tiles.tsl and Outdoor
    // replaces Dungeon.
    const MasterFile master = ReadMaster(L"version 3\r\nRoomUnitSize 4\r\nStoreyHeight 16 RoomOverlap 2 OuterBufferSize 1\r\n"
                                   L"TileSet \"tiles.tsl\" FillTiles \"Metadata/Other/fill.gft\" Doodads \"a\\b.ddl\"\r\n"
                                   L"Reskin \"skin\" RestrictedGTs \"g.gt\" OverrideSpawns \"Dungeon\" OverrideSpawns \"Outdoor\"\r\n"
                                   L"Environment1 \"Cave One\" Environment3 \"three\" TileSet \"again.tsl\"");
    EXPECT_EQ(master.roomUnitSize, 4u);
    EXPECT_EQ(master.storeyHeight, 16u);
    EXPECT_EQ(master.roomOverlap, 2u);
    EXPECT_EQ(master.outerBufferSize, 1u);
    // Only a name without a slash gets the master's directory. The fill tiles and doodads contain
    // one and stay as written, while reskin and restricted ground types are taken literally even
    // without a slash.
    EXPECT_EQ(master.tileSet, L"Metadata/Terrain/Sample/again.tsl");
    EXPECT_EQ(master.fillTiles, L"Metadata/Other/fill.gft");
    EXPECT_EQ(master.doodads, L"a\\b.ddl");
    EXPECT_EQ(master.reskin, L"skin");
    EXPECT_EQ(master.restrictedGroundTypes, L"g.gt");
    EXPECT_EQ(master.spawnOverride.dungeon, 0);
    EXPECT_EQ(master.spawnOverride.outdoor, 1);
    // Zone n is stored at index n - 1, and the skipped zone 2 leaves an empty entry. Only a
    // missing zone 1 is an error.
    EXPECT_EQ(master.environments, (std::vector<std::wstring>{L"Cave One", L"", L"three"}));
    // Version 2 reads an X and a Y size into the one value.
    EXPECT_EQ(ReadMaster(L"version 2 RoomUnitSize 4 6").roomUnitSize, 6u);
}

TEST(MasterFile, EveryMessage)
{
    // Version 3 reads a single room size, so in "RoomUnitSize 4 6" the 6 is taken for the next
    // key. A zone without digits counts as 0, one too large for 32 bits stops at 4294967295
    // instead of wrapping into range, and an empty name for zone 1 counts as not specified.
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"", "Error: expected \"version\""},
        {L"versions 2", "Error: expected \"version\""},
        {L"version", "Error: Wrong version found. Expected: [2-3]"},
        {L"version 1", "Error: Wrong version found. Expected: [2-3]"},
        {L"version 4", "Error: Wrong version found. Expected: [2-3]"},
        {L"version 3 RoomUnitSize 4 6", "Error: unknown data type: \"6\""},
        {L"version 3 RoomUnitSize x", "Error: could not read data for \"RoomUnitSize\""},
        {L"version 2 RoomUnitSize 4", "Error: could not read data for \"RoomUnitSizeY\""},
        {L"version 2 RoomUnitSize x", "Error: could not read data for \"RoomUnitSizeX\""},
        {L"version 3 StoreyHeight -1", "Error: could not read data for \"StoreyHeight\""},
        {L"version 3 TileSet \"open", "Error: could not read data for \"TileSet\""},
        {L"version 3 TileSet bare", "Error: could not read data for \"TileSet\""},
        {L"version 3 OverrideSpawns \"Both\"", "Error: expected \"Dungeon\" or \"Outdoor\" after OverrideSpawns."},
        {L"version 3 roomunitsize 4", "Error: unknown data type: \"roomunitsize\""},
        {L"version 3 Environment0 \"x\"", "Error: cannot use environment zone 0"},
        {L"version 3 Environment \"x\"", "Error: cannot use environment zone 0"},
        {L"version 3 Environment65 \"x\"", "Error: environment zone 65 is above 64"},
        {L"version 3 Environment99999999999 \"x\"", "Error: environment zone 4294967295 is above 64"},
        {L"version 3 Environment2 \"x\"", "Error: environment zone 1 wasn't specified"},
        {L"version 3 Environment2 \"x\" Environment1 \"\"", "Error: environment zone 1 wasn't specified"},
    };
    for (const auto& [text, message] : cases) {
        // text is captured by an initializer because a lambda could not capture a structured
        // binding directly before C++20.
        EXPECT_EQ(ErrorOf([&, text = text] { ReadMaster(text, L"m.tsi"); }), "\"m.tsi\": " + std::string(message)) << message;
    }
    // 64 is the highest zone accepted. Zone 1 may come after it, since the check for a missing
    // zone 1 waits until all the text has been read.
    EXPECT_EQ(ReadMaster(L"version 3 Environment64 \"x\" Environment1 \"y\"").environments.size(), 64u);
    std::wistringstream failed(L"version 3");
    // A stream that has already failed stands for a file that did not open, and it must be
    // reported as such before the version is looked for.
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(ErrorOf([&] { MasterFile::Read(failed, L"m.tsi"); }), "\"m.tsi\": Error: could not open file");
}
