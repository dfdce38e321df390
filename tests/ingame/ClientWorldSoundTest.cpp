// The client world's sounds on a loopback device: the environment's ambient loop, the
// dialogue and script sounds of the world's events, and the area music of timed and
// changed environments.
#include "ingame/ClientWorld.h"

#include <gtest/gtest.h>

#include "CapturedLog.h"
#include "app/Random.h"
#include "audio/AudioTesting.h"
#include "audio/MusicPlayer.h"
#include "data/TableFixtures.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/TestComponents.h"
#include "platform/Text.h"

#include <functional>
#include <optional>
#include <set>

namespace {

using Lines = std::vector<std::string>;
using InGameTesting::CapturedLog;

// One row for PutTables. The music lists hold row indexes into the Music table given in the same
// call. The corrupt fields default to empty, so a row only names them when a test needs them.
struct EnvironmentRow {
    const wchar_t* id;
    const wchar_t* ambient;
    std::vector<uint32_t> music;
    const wchar_t* corruptAmbient = L"";
    std::vector<uint32_t> corruptMusic = {};
};

// Runs a client world against the captured audio output of the base fixture. Tests write tones and
// tables, raise the world's events, then advance the device with Run or Heard and inspect the
// streams. The music player is shared by the whole process, so the track a test leaves behind has
// to be cleared at the end.
class WorldSounds : public Audio::Testing::AudioTest {
protected:
    WorldSounds()
    {
        // FF FE is the byte order mark of UTF-16 little endian, matching the text appended after
        // it.
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        Platform::AppendUtf16Le(bytes, L"version 2 extends \"nothing\" BaseEvents { no_serialise = true }");
        std::filesystem::create_directories(dir_ / "Metadata");
        TestSupport::WriteFileBytes(dir_ / "Metadata/Local.ot", bytes);
        // The world is built here rather than as a plain member, so that the destructor can end it
        // at a chosen moment.
        world_.emplace();
        world_->CreateTileMap(10, 10);
    }
    ~WorldSounds() override
    {
        // The world goes first, while the device, the tables and the type register it uses still
        // exist.
        world_.reset();
        // The process's music player outlives the test; its streams go before the device.
        Audio::GetMusicPlayer().ReleaseStreams();
        // The track name would otherwise carry over into the next test in the same process.
        Audio::GetMusicPlayer().SetTrack(L"");
    }

    // Music rows (Id = path) and the Environments rows that name them by index.
    void PutTables(std::initializer_list<const wchar_t*> music, std::initializer_list<EnvironmentRow> rows)
    {
        Data::TableWriter m(Data::Music_Row::RowBytes);
        for (const wchar_t* path : music) {
            const uint32_t r = m.AddRow();
            // Id and path are the same text, so a test can compare the player's track directly
            // with the name it put in.
            m.String(r, 0, path);
            m.String(r, 4, path);
        }
        tables_.Put<Data::Music_Row>(m);
        Data::TableWriter w(Data::Environments_Row::RowBytes);
        for (const EnvironmentRow& row : rows) {
            const uint32_t r = w.AddRow();
            w.String(r, 0, row.id);
            w.String(r, 4, row.ambient);
            // Offsets are in bytes: a string field takes 4 and a list 8, so the list at 8 is
            // followed by the string at 16.
            w.RefList(r, 8, row.music);
            w.String(r, 16, L"none");
            w.String(r, 20, L"");
            w.RefList(r, 24, row.corruptMusic);
            w.String(r, 32, row.corruptAmbient);
        }
        // Only this handle is kept, because tests pass environment rows to the world directly,
        // while music is reached through the row indexes.
        environments_ = tables_.Put<Data::Environments_Row>(w);
    }
    InGame::ClientWorld& World() { return *world_; }
    Game::GameObject& MakeLocal()
    {
        Game::GameObject& object =
            Game::GameObject::CreateLocal(World(), Game::GetGameObjectType(L"Metadata/Local", resources_, reg_));
        static_cast<Game::Positioned&>(object.GetPositioned()).Teleport({46, 46});
        World().GetObjectManager().FlushPending();
        return object;
    }
    // What is heard over the next `seconds` at `hz`, once the frames have run.
    double Heard(double seconds, double hz) { return Audio::Testing::ToneLevel(Run(seconds), hz); }

    Data::Testing::Tables tables_;
    Data::TableHandle<Data::Environments_Row> environments_;
    Resource::ResourceManager resources_;
    Game::TypeRegister reg_;
    Game::ObjectTypeRegistration ot_{reg_};
    std::optional<InGame::ClientWorld> world_;
};

TEST_F(WorldSounds, TheEnvironmentsAmbientLoopReplacesTheLastAndAnEmptyPathKeepsIt)
{
    const std::wstring wind = Tone("wind.ogg", 440, 22050, 1, 0.5);
    const std::wstring rain = Tone("rain.ogg", 1000, 22050, 1, 0.5);
    // Row 0 carries both a normal and a corrupt loop, so the flag given to ApplyEnvironment
    // decides between wind and rain.
    PutTables({}, {{L"Default", L"wind.ogg", {}, L"rain.ogg"},
                   {L"quiet", L"", {}},
                   {L"wet", L"rain.ogg", {}},
                   {L"broken", L"missing.ogg", {}}});
    World().ApplyEnvironment(environments_->RowAt(0), false);
    Audio::StreamedSound* first = World().AmbientSound();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Path(), wind);
    EXPECT_TRUE(first->IsLooping());
    EXPECT_EQ(first->Kind(), Audio::StreamedSoundKind::Effects);
    // A loop: still heard long after its half second.
    EXPECT_GT(Heard(1.5, 440), 0.05);

    World().ApplyEnvironment(environments_->RowAt(1), false);
    // The same pointer means that the stream was kept, not reopened with the same file.
    EXPECT_EQ(World().AmbientSound(), first);
    EXPECT_EQ(World().AmbientSoundPath(), wind);

    struct Case {
        uint32_t row;
        bool corrupted;
        const wchar_t* path;
    };
    // The cases build on each other. Rain replaces wind by a change of row, the corrupt side of
    // row 0 asks for rain again, and clearing the corruption brings wind back.
    for (const Case& c : {Case{2, false, L"rain.ogg"}, Case{0, true, L"rain.ogg"}, Case{0, false, L"wind.ogg"}}) {
        World().ApplyEnvironment(environments_->RowAt(c.row), c.corrupted);
        ASSERT_NE(World().AmbientSound(), nullptr) << c.row;
        EXPECT_EQ(World().AmbientSound()->Path(), c.path) << c.row;
        // The old loop is gone: one stream plays.
        EXPECT_EQ(device_.StreamCount(), 1u) << c.row;
    }
    const double windLevel = Heard(0.5, 440);
    EXPECT_GT(windLevel, 0.05);
    // The limit is relative to the wind level, so the check does not depend on the absolute
    // loudness of the mix.
    EXPECT_LT(Audio::Testing::ToneLevel(Run(0.5), 1000), windLevel / 10);

    // A loop that cannot be opened is logged; the old one stops with its environment.
    CapturedLog log;
    World().ApplyEnvironment(environments_->RowAt(3), false);
    EXPECT_EQ(World().AmbientSound(), nullptr);
    // The path is remembered even though no stream could be opened for it.
    EXPECT_EQ(World().AmbientSoundPath(), L"missing.ogg");
    EXPECT_EQ(device_.StreamCount(), 0u);
    EXPECT_EQ(log.lines, (Lines{"CRIT Audio file not found: missing.ogg"}));
}

TEST_F(WorldSounds, RequestedSoundsStartAfterTheirDelayAndGoWhenTheyEnd)
{
    Tone("line.ogg", 440, 22050, 1, 0.3);
    const Game::AudioPoints at{{100, 200, 300}, {0, 0, 0}};
    struct Case {
        std::optional<Game::AudioPoints> points;
        bool relative;
    };
    // Without points the sound is relative to the listener; with points it is placed in the world.
    for (const Case& c : {Case{std::nullopt, true}, Case{at, false}}) {
        // The delay is given in milliseconds and kept in seconds: 200 becomes 0.2.
        World().audioRequested.Invoke(L"line.ogg", c.points, 200u, 1.0f);
        ASSERT_EQ(World().OneShotSounds().size(), 1u);
        const Audio::StreamedSound& sound = *World().OneShotSounds()[0];
        EXPECT_EQ(sound.Kind(), Audio::StreamedSoundKind::Dialogue);
        EXPECT_FALSE(sound.IsLooping());
        EXPECT_FLOAT_EQ(sound.StartDelay(), 0.2f);
        // Starts at -1, which counts as relative below, so a query that wrote nothing would fail
        // the placed case.
        ALint relative = -1;
        alGetSourcei(sound.Source(), AL_SOURCE_RELATIVE, &relative);
        EXPECT_EQ(relative != 0, c.relative);
        // Silent while the delay runs, then heard.
        EXPECT_LE(Audio::Testing::Peak(Run(0.15, 0.15)), Audio::Testing::kSilence);
        // Loudness is only checked for the relative sound, as the level of a placed one also
        // depends on where the listener is.
        if (c.relative) EXPECT_GT(Heard(0.2, 440), 0.05);
        // One second outlasts the 0.3 second tone, so the finished sound must have been dropped
        // along with its stream.
        Run(1.0);
        EXPECT_TRUE(World().OneShotSounds().empty());
        EXPECT_EQ(device_.StreamCount(), 0u);
    }
}

TEST_F(WorldSounds, AFolderPlaysOneOfItsOggFilesAndWhatCannotPlayIsLogged)
{
    Tone("Voices/a.ogg", 440, 22050, 1, 0.2);
    Tone("Voices/b.ogg", 440, 22050, 1, 0.2);
    Bytes("Voices/notes.txt", {1, 2, 3});
    Bytes("Quiet/readme.txt", {1});
    // The extension is matched by case: this file does not count, which leaves the folder with
    // nothing to play.
    Tone("Quiet/upper.OGG", 440, 22050, 1, 0.2);
    std::set<std::wstring> picked;
    // A fixed seed makes the sixteen picks repeatable, and between them they must hit both files.
    Utility::SetRandomState(7);
    for (int i = 0; i < 16; ++i) {
        World().audioRequested.Invoke(L"Voices", std::nullopt, 0u, 1.0f);
        // No audio time passes inside the loop, so no sound ends and the list grows by one each
        // round.
        ASSERT_EQ(World().OneShotSounds().size(), size_t(i + 1));
        picked.insert(World().OneShotSounds().back()->Path());
    }
    EXPECT_EQ(picked, (std::set<std::wstring>{L"Voices/a.ogg", L"Voices/b.ogg"}));
    Run(1.0);
    EXPECT_TRUE(World().OneShotSounds().empty());

    CapturedLog log;
    // The folder without a playable file gets its own message; the other three are reported as
    // files that were not found.
    for (const wchar_t* path : {L"Quiet", L"gone.ogg", L"/", L"../Voices"})
        World().audioRequested.Invoke(path, std::nullopt, 0u, 1.0f);
    EXPECT_TRUE(World().OneShotSounds().empty());
    // A path from outside the game's files is never listed as a folder.
    EXPECT_EQ(log.lines, (Lines{"CRIT No audio files found in Quiet", "CRIT Audio file not found: gone.ogg",
                                "CRIT Audio file not found: /", "CRIT Audio file not found: ../Voices"}));
}

TEST_F(WorldSounds, AClosedDeviceKeepsNoSoundsWaitingForAnEnd)
{
    Tone("line.ogg", 440, 22050, 1, 0.3);
    // Replaces the working device for this scope only. Its streams would never reach an end, so
    // keeping the sounds would let the list grow with each request.
    Audio::AudioDevice closed{Audio::AudioDeviceOptions{.noSound = true}};
    Audio::ScopedAudioDevice use{closed};
    for (int i = 0; i < 3; ++i) World().audioRequested.Invoke(L"line.ogg", std::nullopt, 0u, 1.0f);
    EXPECT_TRUE(World().OneShotSounds().empty());
}

TEST_F(WorldSounds, TimedEnvironmentsFadeTheLoopOutAndStartTheirMusicWhenTheyExpire)
{
    Tone("wind.ogg", 440, 22050, 1, 1.0);
    Tone("rain.ogg", 1000, 22050, 1, 1.0);
    for (const char* track : {"calm.ogg", "storm.ogg", "dark.ogg"}) Tone(track, 660, 22050, 1, 1.0);
    // Each music list has a single entry, so the pick is certain: calm for rows 0 and 2, storm for
    // row 1, and dark for row 1 when corrupted.
    PutTables({L"calm.ogg", L"storm.ogg", L"dark.ogg"},
              {{L"Default", L"wind.ogg", {0}}, {L"storm", L"rain.ogg", {1}, L"", {2}}, {L"still", L"", {0}}});
    Game::GameObject& hero = MakeLocal();
    World().SetLocalPlayer(&hero, 0);
    ASSERT_NE(World().AmbientSound(), nullptr);
    // Kept to compare identity and fade state later. It is only valid until another loop replaces
    // this one.
    Audio::StreamedSound* wind = World().AmbientSound();

    // An environment without a loop of its own leaves the loop alone.
    World().AddTimedEffect(hero.Id(), 2.5f, 2, 2, 0.0f, 2, false);
    EXPECT_EQ(wind->Fade(), Audio::FadeState::None);
    // An update of exactly the effect's length already counts as expiry.
    World().Update(2.5f);
    EXPECT_EQ(World().AmbientSound(), wind);
    EXPECT_EQ(Audio::GetMusicPlayer().Track(), L"calm.ogg");

    World().AddTimedEffect(hero.Id(), 2.5f, 2, 2, 0.0f, 1, false);
    // The fade begins as soon as the effect is added, because row 1 brings its own loop. The music
    // waits until the effect expires.
    EXPECT_EQ(wind->Fade(), Audio::FadeState::Out);
    EXPECT_EQ(Audio::GetMusicPlayer().Track(), L"calm.ogg");
    World().Update(2.5f);
    EXPECT_EQ(Audio::GetMusicPlayer().Track(), L"storm.ogg");
    ASSERT_NE(World().AmbientSound(), nullptr);
    EXPECT_EQ(World().AmbientSound()->Path(), L"rain.ogg");

    // Changes of environment and of corruption pick the area music anew.
    struct Step {
        std::function<void()> act;
        const wchar_t* track;
    };
    // The steps depend on their order, since each starts from the environment and corruption the
    // last one left. The fourth sets a marker track and names the environment already in force:
    // the marker surviving shows that no new music was picked.
    const Step steps[] = {
        {[&] { World().environmentEvent.Invoke(0u); }, L"calm.ogg"},
        {[&] { World().environmentEvent.Invoke(1u); }, L"storm.ogg"},
        {[&] { World().corruptionChanged.Invoke(true); }, L"dark.ogg"},
        {[&] { Audio::GetMusicPlayer().SetTrack(L"x"); World().environmentEvent.Invoke(1u); }, L"x"},  // in force
        {[&] { World().corruptionChanged.Invoke(false); }, L"storm.ogg"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Audio::GetMusicPlayer().Track(), step.track);
    }
}

}  // namespace
