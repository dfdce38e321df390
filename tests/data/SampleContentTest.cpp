// The sample tables under content/files/Data: written by the table writer from the
// rows below (DKR_WRITE_SAMPLES=1 rewrites them), and loaded by the game's loader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "data/AudioRules.h"
#include "data/BackendErrors.h"
#include "data/CharacterTables.h"
#include "data/GameConstants.h"
#include "data/Tables.h"
#include "data/WorldAreas.h"
#include "support/TestSupport.h"
#include "LoadHelpers.h"
#include "platform/Text.h"

namespace Data {
namespace {

using namespace EngineTesting;

TableWriter IdAndText(const std::vector<std::pair<std::wstring, std::wstring>>& rows)
{
    TableWriter w(8);
    for (const auto& [id, text] : rows) {
        const uint32_t i = w.AddRow();
        w.String(i, 0, id);
        w.String(i, 4, text);
    }
    return w;
}

// Code n is row n - 1: every code the loopback servers answer with has its row, the
// closed connection (15) among them, so a player never reads a bare number.
TableWriter SampleBackendErrors()
{
    return IdAndText({{L"InvalidCredentials", L"The account name or password is not correct."},
                      {L"AccountBanned", L"This account has been banned."},
                      {L"ServerFull", L"The servers are full. Please try again later."},
                      {L"NameTaken", L"That character name is already taken."},
                      {L"NameInvalid", L"That character name is not allowed."},
                      {L"VersionMismatch", L"The client is out of date. Please restart to update."},
                      {L"CharacterNotFound", L"That character does not exist."},
                      {L"TooManyCharacters", L"There is no room for another character on this account."},
                      {L"AccountNameTaken", L"That account name is already taken."},
                      {L"AccountNameInvalid", L"That account name is not allowed."},
                      {L"EmailInvalid", L"That e-mail address is not valid."},
                      {L"PasswordInvalid", L"That password is not allowed."},
                      {L"LeagueInvalid", L"That league does not exist or its password is not correct."},
                      {L"InstanceUnavailable", L"The area could not be reached. Please try again."},
                      {L"ConnectionClosed", L"The connection to the server was closed."}});
}

TableWriter SampleGameConstants()
{
    TableWriter w(8);
    const std::pair<const wchar_t*, int32_t> rows[] = {
        {L"ChanceToDropItemPerSlotMonster", 5}, {L"ChanceToDropItemPerSlotChest", 20},
        {L"StunDurationMinimum", 250},          {L"StunDurationDefault", 350},
        {L"MonsterLevelImprovement", 7},        {L"EnergyShieldRatioOfLife", 25},
        {L"ItemArmourBase", 12},                {L"ItemArmourIncremental", 3},
    };
    for (const auto& [id, value] : rows) {
        const uint32_t i = w.AddRow();
        w.String(i, 0, id);
        w.I32(i, 4, value);
    }
    return w;
}

TableWriter SampleMusic()
{
    return IdAndText({{L"MainMenu", L"Audio/Music/MainMenu.ogg"}, {L"Town", L"Audio/Music/Town.ogg"}, {L"Silence", L""}});
}

TableWriter SampleSoundEffects()
{
    // Rows 2 and 3: the sample items' placing and drinking sounds (tools/dkritem/sample_items.py).
    return IdAndText({{L"ItemDrop", L"Audio/Sound Effects/ItemDrop.ogg"},
                      {L"Click", L"Audio/Sound Effects/Click.ogg"},
                      {L"ItemPlace", L"Audio/Sound Effects/ItemSounds/item_drop_small.ogg"},
                      {L"FlaskDrink", L"Audio/Sound Effects/ItemSounds/flask_drink.ogg"}});
}

TableWriter SampleEnvironments()
{
    TableWriter w(36);
    const struct {
        const wchar_t* id;
        const wchar_t* ambient;
        std::vector<uint32_t> music;
        const wchar_t* settings;
    } rows[] = {{L"Default", L"", {2}, L""},
                {L"town", L"Audio/Ambient/Town.ogg", {2, 1}, L"sample"},
                // The sample areas find their rows by their names; a row without a
                // settings file reads the settings named after the area.
                {L"SampleArea", L"", {2}, L""},
                {L"SampleHalls", L"", {2}, L""},
                {L"SampleDungeon", L"Audio/Sound Effects/Ambient/login_below_deck_longer.ogg", {2}, L""},
                {L"SampleOutdoor", L"Audio/Sound Effects/Ambient/login_above_deck_longer.ogg", {2}, L""},
                {L"SampleTown", L"", {1}, L"sample"}};
    for (const auto& r : rows) {
        const uint32_t i = w.AddRow();
        w.String(i, 0, r.id);
        w.String(i, 4, r.ambient);
        w.RefList(i, 8, r.music);
        w.String(i, 16, r.settings);
        w.String(i, 20, L"");
        w.RefList(i, 24, {});
        w.String(i, 32, L"");
    }
    return w;
}

// The gateway the loopback servers stand behind.
TableWriter SampleRealms()
{
    TableWriter w(13);
    const uint32_t i = w.AddRow();
    w.String(i, 0, L"Loopback");
    w.String(i, 4, L"Loopback");
    w.String(i, 8, L"127.0.0.1");
    return w;
}

struct Sample {
    const char* file;
    TableWriter (*write)();
};
const Sample kSamples[] = {
    {"BackendErrors.dat", &SampleBackendErrors}, {"GameConstants.dat", &SampleGameConstants},
    {"Music.dat", &SampleMusic},                 {"SoundEffects.dat", &SampleSoundEffects},
    {"Environments.dat", &SampleEnvironments},   {"Realms.dat", &SampleRealms},
};

std::filesystem::path SampleFolder()
{
    return TestSupport::SourceDir() / "content" / "files" / "Data";
}

TEST(SampleContent, FilesAreWhatTheWriterMakes)
{
    const char* rewrite = std::getenv("DKR_WRITE_SAMPLES");
    for (const Sample& s : kSamples) {
        const std::vector<uint8_t> bytes = s.write().Bytes();
        if (rewrite && std::string(rewrite) == "1") {
            std::filesystem::create_directories(SampleFolder());
            TestSupport::WriteFileBytes(SampleFolder() / s.file, bytes);
        }
        EXPECT_EQ(TestSupport::ReadFileBytes(SampleFolder() / s.file), bytes) << s.file;
    }
}

// Runs with the current folder set to the sample content, restored afterwards.
class InSampleContent : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(SampleFolder().parent_path());
    }
    void TearDown() override
    {
        std::filesystem::current_path(saved_);
        TableTest::TearDown();
    }
    std::filesystem::path saved_;
};

TEST_F(InSampleContent, SamplesLoadThroughTheGetters)
{
    EXPECT_EQ(GetBackendErrorText(3), L"The servers are full. Please try again later.");
    // The codes the loopback servers answer with: a refused login, a refused name, the
    // closed connection.
    for (uint32_t code : {1u, 3u, 4u, 5u, 15u}) EXPECT_FALSE(GetBackendErrorText(code).starts_with(L"Error code")) << code;
    EXPECT_EQ(GetBackendErrorText(15), L"The connection to the server was closed.");
    const TableHandle<GameConstants_Row> constants = GetGameConstantsTable(Default());
    EXPECT_EQ(ReadGameConstantValues(*constants).energyShieldRatioOfLife, 25);
    const TableHandle<Environments_Row> environments = GetEnvironmentsTable(Default());
    const RowRef<Environments_Row> town = environments->FindById(L"town");
    ASSERT_TRUE(town);
    ASSERT_EQ(town->Music.size(), 2u);
    EXPECT_EQ(town->Music[1]->Id, L"Town");
    EXPECT_EQ(GetMusicTable(Default())->FindById(L"MainMenu")->Path, L"Audio/Music/MainMenu.ogg");
    const TableHandle<SoundEffects_Row> sounds = GetSoundEffectsTable(Default());
    ASSERT_EQ(sounds->RowCount(), 4u);
    for (uint32_t row : {2u, 3u}) EXPECT_TRUE(std::filesystem::exists(std::wstring(sounds->RowAt(row)->Path))) << row;
    // Each sample area has its own row, and every settings file it names is there.
    for (const wchar_t* area : {L"SampleArea", L"SampleHalls", L"SampleDungeon", L"SampleOutdoor", L"SampleTown"}) {
        const ChosenEnvironment chosen = ChooseEnvironment(*environments, std::nullopt, area);
        ASSERT_FALSE(chosen.fellBack) << Platform::Utf8FromWide(area);
        EXPECT_EQ(chosen.row->Id, area);
        const EnvironmentSettings settings = ApplyEnvironment(*chosen.row, area, false);
        EXPECT_TRUE(std::filesystem::exists(settings.settingsFile)) << Platform::Utf8FromWide(settings.settingsFile);
        if (!settings.ambientSound.empty()) EXPECT_TRUE(std::filesystem::exists(std::wstring(settings.ambientSound)));
    }
    EXPECT_EQ(ChooseGatewayServer(*GetTable<Realms_Row>(Default()), L"Loopback"), L"127.0.0.1");
}

// The sample arena is the one area where the party frames follow teams and the map keeps
// to the party; it is a PvP area. Every other area is open.
TEST_F(InSampleContent, OnlyTheArenaKeepsToTeamsAndTheParty)
{
    const TableHandle<WorldAreas_Row> areas = GetTable<WorldAreas_Row>(Default());
    ASSERT_TRUE(areas->FindById(L"SampleArena"));
    for (uint32_t i = 0; i < areas->RowCount(); ++i) {
        const WorldAreas_Row& row = *areas->RowAt(i);
        const bool arena = row.Id == L"SampleArena";
        EXPECT_EQ(row.TeamMode, arena) << i;
        EXPECT_EQ(row.PartyOnly, arena) << i;
        EXPECT_EQ(row.Byte123 != 0, arena) << i;
    }
    EXPECT_FALSE(areas->FindById(L"SampleArena")->IsTown);
    EXPECT_EQ(areas->FindById(L"SampleArena")->Topologies.size(), 1u);
}

}  // namespace
}  // namespace Data
