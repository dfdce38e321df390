// Character audio events and area environments.
#include "data/AudioRules.h"

#include <gtest/gtest.h>

#include "data/QuestFlags.h"
#include "LoadHelpers.h"

namespace Data {
namespace {

using namespace EngineTesting;
using AudioRulesTest = TableTest;

// Row i: Id ids[i]; class column at offset o holds "c<o>" unless left empty; flag, interval.
struct EventRow {
    const wchar_t* id;
    // False leaves all seven class columns empty, so a lookup for a class ends at defaultAudio.
    bool classColumns;
    const wchar_t* defaultAudio;
    uint32_t questFlag;
    // Milliseconds: 30000 makes the gate hold the event back for 30 seconds of its clock.
    int32_t minInterval;
};

// Packs the rows into the 48-byte layout, so the offsets written here have to match the columns of
// CharacterAudioEvents_Row. The handle returned keeps the table loaded, and rows taken from it are
// usable only while it is held.
TableHandle<CharacterAudioEvents_Row> LoadEvents(const std::vector<EventRow>& rows)
{
    TableWriter w(48);
    for (const EventRow& r : rows) {
        const uint32_t i = w.AddRow();
        w.String(i, 0, r.id);
        // Seven string columns, at 4, 8 and so on up to 28. Each text names its own offset, so a
        // wrong column shows up directly in a failed comparison.
        for (uint32_t offset = 4; offset <= 28; offset += 4)
            w.String(i, offset, r.classColumns ? L"c" + std::to_wstring(offset) : L"");
        w.U32(i, 32, r.questFlag);
        // The delay is stored in milliseconds: 1500 comes back from the gate as a delaySeconds of
        // 1.5.
        w.I32(i, 36, 1500);
        w.I32(i, 40, r.minInterval);
        w.String(i, 44, r.defaultAudio);
    }
    return Load<CharacterAudioEvents_Row>(w);
}

TEST_F(AudioRulesTest, ClassNumbersPickTheirOwnColumns)
{
    const auto table = LoadEvents({{L"Hello", true, L"fallback", NoQuestFlag, 0}});
    const CharacterAudioEvents_Row& row = table->Rows()[0];
    // Classes 1 to 4 read offset 4 times their number, but class 0 reads the last column, and 5
    // and 6 are swapped: 5 reads offset 24 and 6 reads 20. A plain multiplication would therefore
    // give wrong lines for three classes.
    const wchar_t* expected[] = {L"c28", L"c4", L"c8", L"c12", L"c16", L"c24", L"c20"};
    for (uint32_t classNumber = 0; classNumber < 7; ++classNumber)
        EXPECT_EQ(CharacterAudioFor(row, classNumber), expected[classNumber]) << classNumber;
    // Class 7 has no column, so the default audio is used although all class columns are filled.
    EXPECT_EQ(CharacterAudioFor(row, 7), L"fallback");
}

TEST_F(AudioRulesTest, MinIntervalAndPlayingLinesHoldEventsBack)
{
    const auto table = LoadEvents({{L"Quiet", false, L"", NoQuestFlag, 30000},
                                   {L"Flagged", true, L"", 40, 0},
                                   {L"Chatty", false, L"d", NoQuestFlag, 0}});
    const auto& quiet = table->Rows()[0];
    const auto& flagged = table->Rows()[1];
    const auto& chatty = table->Rows()[2];
    // The start time 100.0 is the last play time of each event. "Quiet" needs 30 seconds, so 110.0
    // is refused and 130.5 is let through.
    CharacterAudioEventGate gate(*table, 100.0);
    // Every event counts as played when the gate is made.
    EXPECT_FALSE(gate.Play(quiet, 1, 110.0, false));
    // Played with nothing to say: it still counts for the interval.
    const auto first = gate.Play(quiet, 1, 130.5, false);
    // A play that is let through gives a value even without audio; an empty optional means that
    // the event was held back. The two must not be confused by callers.
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->audio.empty());
    EXPECT_DOUBLE_EQ(first->delaySeconds, 1.5);
    EXPECT_FALSE(gate.Play(quiet, 1, 140.0, false));  // within 10 s: once only
    // Exactly 30 seconds after 130.5, so the limit itself is enough. It also shows that the
    // refused attempt at 140.0 did not restart the interval, which would have run until 170.0.
    EXPECT_TRUE(gate.Play(quiet, 1, 160.5, false));
    // A line in progress holds back all but quest-flag events.
    EXPECT_FALSE(gate.Play(chatty, 3, 200.0, true));
    // "Flagged" carries quest flag 40, which lets it through while a line is playing. Class 3
    // reads the column at offset 12.
    const auto line = gate.Play(flagged, 3, 200.0, true);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->audio, L"c12");
    // Same time and class as the refused call, now with no line playing. The class column is
    // empty, so the default "d" is chosen.
    EXPECT_EQ(gate.Play(chatty, 3, 200.0, false)->audio, L"d");
}

TEST_F(AudioRulesTest, TriggersByFlagAndLevel)
{
    const auto table = LoadEvents({{L"A", false, L"", 7, 0},
                                   {L"B", false, L"", 9, 0},
                                   {L"C", false, L"", 7, 0},
                                   {L"LevelUp12", false, L"", NoQuestFlag, 0}});
    // Listed in the opposite order to the rows, so that a result built flag by flag would come out
    // as B, A, C and fail.
    const uint32_t flags[] = {9, 7};
    const auto rows = CharacterAudioEventsForFlags(*table, flags);
    ASSERT_EQ(rows.size(), 3u);  // in row order, not flag order
    EXPECT_EQ(rows[0]->Id, L"A");
    EXPECT_EQ(rows[1]->Id, L"B");
    EXPECT_EQ(rows[2]->Id, L"C");
    // The id built for level 12 has to equal "LevelUp12" exactly, since the lookup goes through
    // the table's id key.
    EXPECT_EQ(table->FindById(LevelUpEventId(12)).Index(), 3u);
}

TEST(AudioRules, AlternateStateNeedsFlag89SetAnd86Clear)
{
    std::array<uint8_t, 64> flags{};
    EXPECT_FALSE(IsAlternateEnvironmentState(flags));
    // Flag n is kept in bit n - 1, counted from the lowest bit of byte 0. Flag 89 is bit 88, which
    // is bit 0 of byte 11.
    flags[88 / 8] |= 1 << (88 % 8);  // flag 89
    EXPECT_TRUE(IsAlternateEnvironmentState(flags));
    // Flag 86 is bit 85, which is bit 5 of byte 10. Once set it wins over flag 89, which is still
    // set.
    flags[85 / 8] |= 1 << (85 % 8);  // flag 86
    EXPECT_FALSE(IsAlternateEnvironmentState(flags));
}

class EnvironmentTest : public TableTest {
protected:
    // Music is loaded before the environments because their rows refer to it by row number and
    // those references are resolved during the load.
    void SetUp() override
    {
        TableTest::SetUp();
        TableWriter m(8);
        const wchar_t* paths[] = {L"", L"Audio/Music/town.ogg", L"Audio/Music/night.ogg"};
        for (uint32_t i = 0; i < 3; ++i) {
            m.AddRow();
            m.String(i, 0, L"m" + std::to_wstring(i));
            m.String(i, 4, paths[i]);
        }
        music_ = Load<Music_Row>(m);
        TableWriter w(36);
        // Row 0 "default"; row 1 "town" with an empty file name and plain/alt music;
        // row 2 "cave" whose music all has empty paths.
        const struct {
            const wchar_t* id;
            const wchar_t* file;
            std::vector<uint32_t> music;
            std::vector<uint32_t> altMusic;
        } rows[] = {{L"default", L"default_env", {1}, {}},
                    {L"town", L"", {0, 1, 2}, {2}},
                    {L"cave", L"cave_env", {0, 0}, {}}};
        for (const auto& r : rows) {
            const uint32_t i = w.AddRow();
            w.String(i, 0, r.id);
            w.String(i, 4, std::wstring(r.id) + L"_ambient");
            // Row numbers into the music table. Row 0 there has an empty path, so a list that
            // begins with 0 tests that unplayable music is passed over.
            w.RefList(i, 8, r.music);
            w.String(i, 16, r.file);
            // Only "town" has an alternate file and an alternate ambient sound. The other rows
            // leave them empty to show the fallback to the plain values.
            w.String(i, 20, i == 1 ? L"town_night" : L"");
            w.RefList(i, 24, r.altMusic);
            w.String(i, 32, i == 1 ? L"night_ambient" : L"");
        }
        environments_ = Load<Environments_Row>(w);
    }
    void TearDown() override
    {
        // The handles are members and would outlive TearDown, so they are released by hand before
        // the base class cleans up. The environments go first because they refer to the music.
        environments_.Release();
        music_.Release();
        TableTest::TearDown();
    }

    TableHandle<Music_Row> music_;
    TableHandle<Environments_Row> environments_;
};

TEST_F(EnvironmentTest, ChoosesByIndexThenByNameThenRowZero)
{
    const struct {
        std::optional<uint32_t> index;
        const wchar_t* area;
        uint32_t row;
        // True when neither the index nor the name found a row and row 0 was taken instead.
        bool fellBack;
    } cases[] = {
        {2, L"1_town", 2, false},           // the index wins
        {std::nullopt, L"3_town", 1, false},  // "3_" dropped
        {9, L"town", 1, false},               // an index without a row: by name
        {std::nullopt, L"cave", 2, false},
        {std::nullopt, L"_xcave", 0, true},   // second character not '_': name kept
        {std::nullopt, L"1_", 0, true},       // not longer than two characters: kept
        {std::nullopt, L"marsh", 0, true},
    };
    for (const auto& c : cases) {
        const ChosenEnvironment chosen = ChooseEnvironment(*environments_, c.index, c.area);
        EXPECT_EQ(chosen.row.Index(), c.row) << std::wstring(c.area).size();
        EXPECT_EQ(chosen.fellBack, c.fellBack);
    }
}

TEST_F(EnvironmentTest, SettingsFileAmbientAndMusicInBothStates)
{
    const Environments_Row& town = environments_->Rows()[1];
    const EnvironmentSettings plain = ApplyEnvironment(town, L"3_town", false);
    // The row's own file name is empty, so the path is built from the area name, and a leading
    // "3_" becomes "1_". The "5_town" case below keeps its prefix.
    EXPECT_EQ(plain.settingsFile, L"Metadata/EnvironmentSettings/1_town.env");
    EXPECT_EQ(plain.ambientSound, L"town_ambient");
    EXPECT_EQ(plain.music->Id, L"m1");  // the first with a path
    const EnvironmentSettings alternate = ApplyEnvironment(town, L"3_town", true);
    EXPECT_EQ(alternate.settingsFile, L"Metadata/EnvironmentSettings/town_night.env");
    EXPECT_EQ(alternate.ambientSound, L"night_ambient");
    // The alternate state reads the alternate list, which holds only row 2.
    EXPECT_EQ(alternate.music->Id, L"m2");

    const Environments_Row& cave = environments_->Rows()[2];
    // "cave" has no alternate file, so its plain file is used in the alternate state as well.
    EXPECT_EQ(ApplyEnvironment(cave, L"2_cave", true).settingsFile, L"Metadata/EnvironmentSettings/cave_env.env");
    // Both entries of the list point at row 0, whose path is empty, so the music reference stays
    // empty and must be tested before use.
    EXPECT_FALSE(ApplyEnvironment(cave, L"2_cave", false).music);  // no playable music
    EXPECT_EQ(ApplyEnvironment(cave, L"2_cave", true).ambientSound, L"cave_ambient");
    EXPECT_EQ(ApplyEnvironment(town, L"5_town", false).settingsFile, L"Metadata/EnvironmentSettings/5_town.env");
    EXPECT_EQ(ApplyEnvironment(town, L"2x", false).settingsFile, L"Metadata/EnvironmentSettings/2x.env");
    // No area and no file of its own: no settings file at all.
    EXPECT_EQ(ApplyEnvironment(town, L"", false).settingsFile, L"");
    // A row with its own file name does not need an area name.
    EXPECT_EQ(ApplyEnvironment(cave, L"", true).settingsFile, L"Metadata/EnvironmentSettings/cave_env.env");
}

}  // namespace
}  // namespace Data
