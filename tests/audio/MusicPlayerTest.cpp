// The music player: cross-fades heard on the loopback device, the resume list and the
// choice of an area's track.
#include "audio/MusicPlayer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "AudioTesting.h"
#include "data/DataTable.h"
#include "data/TableWriter.h"

namespace Audio {
namespace {

using Testing::AudioTest;
using Testing::ToneLevel;

// A tone counts as heard above this level and as gone below a tenth of it, 0.002.
constexpr double kHeard = 0.02;  // well above the leak of a silent tone, well below a fading one

// Three tracks of different pitch let ToneLevel tell from the mix which of them sound. They last 8
// s, longer than any test here plays them.
class MusicPlayerTest : public AudioTest {
protected:
    MusicPlayerTest()
    {
        a_ = Tone("a.ogg", 440, 44100, 2, 8);
        b_ = Tone("b.ogg", 660, 44100, 2, 8);
        c_ = Tone("c.ogg", 880, 44100, 2, 8);
    }
    // Lets the streams go while the base fixture's device is still there.
    ~MusicPlayerTest() override { player_.ReleaseStreams(); }

    // SetTrack just names the track; Start opens its file and begins the change.
    void Switch(const std::wstring& track)
    {
        player_.SetTrack(track);
        player_.Start();
    }

    std::wstring a_, b_, c_;
    MusicPlayer player_;
};

TEST_F(MusicPlayerTest, TheSameTrackChangesNothing)
{
    Switch(a_);
    StreamedSound* playing = player_.Current();
    ASSERT_NE(playing, nullptr);
    EXPECT_FLOAT_EQ(Testing::SourceGain(playing->Source()), 1.0f) << "nothing fading out: full gain at once";
    Run(0.5);
    // The pointer compared below shows that the stream was neither restarted nor replaced by one
    // of the same track.
    Switch(a_);
    EXPECT_EQ(player_.Current(), playing);
    EXPECT_EQ(player_.FadingOut(), nullptr);
    EXPECT_EQ(playing->Fade(), FadeState::None);
}

TEST_F(MusicPlayerTest, ChangingTracksCrossFadesAndRemembersTheOldOne)
{
    Switch(a_);
    Run(1.0);
    Switch(b_);
    // Run returns the last 0.1 s, so this is heard between 1.15 and 1.25 s into the fade, while
    // both tracks sound.
    std::vector<int16_t> heard = Run(1.25);
    EXPECT_GT(ToneLevel(heard, 440), kHeard) << "A fading out";
    EXPECT_GT(ToneLevel(heard, 660), kHeard) << "B fading in";
    // Now 2.6 s after the switch: the old track is gone and its place has been put on the resume
    // list.
    heard = Run(1.35);
    EXPECT_LT(ToneLevel(heard, 440), kHeard / 10);
    EXPECT_GT(ToneLevel(heard, 660), 0.1);
    EXPECT_EQ(player_.FadingOut(), nullptr);
    ASSERT_EQ(player_.ResumeList().size(), 1u);
    EXPECT_EQ(player_.ResumeList()[0].track, a_);
    // The decoder position: what was heard (3.5 s) plus at most the three chunks queued.
    const double left = player_.ResumeList()[0].time;
    EXPECT_GE(left, 3.5);
    EXPECT_LE(left, 4.25);

    // Going back to a track uses up its entry: playback starts at the stored time and the list is
    // empty again.
    Switch(a_);
    EXPECT_TRUE(player_.ResumeList().empty());
    EXPECT_NEAR(player_.Current()->Tell(), left, 0.01) << "resumed where it was left";
    EXPECT_EQ(player_.FadingOut()->Path(), b_);
}

TEST_F(MusicPlayerTest, AThirdTrackDuringAFadeDropsTheFirstAtOnce)
{
    Switch(a_);
    Run(0.5);
    Switch(b_);
    Run(0.5);
    // Only one track can fade out at a time, so A is dropped to make room for B. A track enters
    // the resume list when its stream goes, not when the switch is made, so B is not on it yet.
    Switch(c_);
    ASSERT_EQ(player_.ResumeList().size(), 1u);
    EXPECT_EQ(player_.ResumeList()[0].track, a_);
    EXPECT_EQ(player_.FadingOut()->Path(), b_);
    EXPECT_EQ(player_.Current()->Path(), c_);
    const std::vector<int16_t> heard = Run(0.5);
    EXPECT_LT(ToneLevel(heard, 440), kHeard / 10);
    EXPECT_GT(ToneLevel(heard, 660), kHeard);
    EXPECT_GT(ToneLevel(heard, 880), kHeard);
}

TEST_F(MusicPlayerTest, TheResumeListKeepsItsFourOldestEntries)
{
    std::vector<std::wstring> tracks;
    for (int i = 0; i < 7; ++i) tracks.push_back(Tone("t" + std::to_string(i) + ".ogg", 440, 22050, 1, 2));
    // Each switch drops the track that was fading. After seven of them t6 plays, t5 fades and t0
    // to t4 have been dropped; the list was full with t0 to t3, so t4 was not remembered.
    for (const std::wstring& track : tracks) Switch(track);
    ASSERT_EQ(player_.ResumeList().size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(player_.ResumeList()[i].track, tracks[i]);
    EXPECT_EQ(player_.FadingOut()->Path(), tracks[5]);
}

TEST_F(MusicPlayerTest, AnEmptyTrackFadesTheMusicOut)
{
    Switch(a_);
    Run(0.5);
    // An empty name is a valid track meaning silence: nothing new starts, and the old stream fades
    // as in any other change.
    Switch(L"");
    EXPECT_EQ(player_.Current(), nullptr);
    ASSERT_NE(player_.FadingOut(), nullptr);
    Run(2.7);
    EXPECT_EQ(player_.FadingOut(), nullptr);
    EXPECT_LE(Testing::Peak(Run(0.2)), Testing::kSilence);
}

// The test makes no call to the player after the first start: the new stream comes about within
// the device's frames.
TEST_F(MusicPlayerTest, AnEndedTrackStartsAgainAtFullGain)
{
    const std::wstring shortTrack = Tone("short.ogg", 440, 22050, 1, 0.5);
    Switch(shortTrack);
    // Past the end of the half-second track: a new stream of it plays from the start.
    Run(1.0);
    ASSERT_NE(player_.Current(), nullptr);
    EXPECT_EQ(player_.Current()->Path(), shortTrack);
    EXPECT_EQ(Testing::SourceState(player_.Current()->Source()), AL_PLAYING);
    EXPECT_FLOAT_EQ(Testing::SourceGain(player_.Current()->Source()), 1.0f);
    EXPECT_EQ(player_.FadingOut(), nullptr);
    EXPECT_GT(Testing::Peak(Run(0.1)), 3000);
}

TEST_F(MusicPlayerTest, AnUnreadableTrackThrowsWhileTheOldOneFades)
{
    Switch(a_);
    const std::wstring bad = Bytes("bad.ogg", {1, 2, 3});
    // Naming a bad track does not throw; the failure comes from Start, which opens the file.
    player_.SetTrack(bad);
    EXPECT_THROW(player_.Start(), Resource::Exception);
    // The old stream has already been moved to the fading place when the open fails, so the
    // exception leaves no current track but lets the fade go on.
    EXPECT_EQ(player_.Current(), nullptr);
    EXPECT_EQ(player_.FadingOut()->Path(), a_);
}

// Area tracks: rows of a music table, chosen by the area's lists.
class AreaMusicTest : public MusicPlayerTest {
protected:
    // Rows 0 to 3 hold an empty path, a_, b_ and c_. Each row is eight bytes, with the name at
    // offset 0 and the path at offset 4.
    AreaMusicTest()
    {
        Data::TableWriter writer(8);
        for (const std::wstring& path : {std::wstring(), a_, b_, c_}) {
            const uint32_t i = writer.AddRow();
            writer.String(i, 0, L"track" + std::to_wstring(i));
            writer.String(i, 4, path);
        }
        table_ = Data::GetTableFromBytes<Data::Music_Row>(sounds_, writer.Bytes());
    }
    ~AreaMusicTest() override { table_.Release(); }
    // The row is given as the table's handle and a pointer into it, so it must not be used after
    // the table is released.
    Data::RowRef<Data::Music_Row> Row(uint32_t i) { return {table_, &table_->Rows()[i]}; }

    Data::TableHandle<Data::Music_Row> table_;
};

TEST_F(AreaMusicTest, CorruptAreasPlayTheirOwnListWhenItHasOne)
{
    using List = std::vector<Data::RowRef<Data::Music_Row>>;
    const List emptyPaths = {Row(0), Row(0)};
    struct Case {
        const char* what;
        List music, corrupt;
        bool corrupted;
        const std::wstring* expect;  // null: the track stays as it was
    };
    // Rows with empty paths are passed over, so {Row(0), Row(1)} plays a_. A corrupted area falls
    // back to its plain list when the corrupt list has no rows; a list holding just empty paths is
    // still used and changes nothing.
    const Case cases[] = {
        {"plain area", {Row(0), Row(1)}, {Row(3)}, false, &a_},
        {"corrupted area", {Row(1)}, {Row(0), Row(3)}, true, &c_},
        {"empty corrupt list", {Row(2)}, {}, true, &b_},
        {"corrupt list of empty paths", {Row(2)}, emptyPaths, true, nullptr},
        {"no music", {}, {}, false, nullptr},
    };
    for (const Case& c : cases) {
        // Clears the stream of the case before, so that a current stream below can only come from
        // this one. "before" is set but not started, so no such file is needed.
        player_.ReleaseStreams();
        player_.SetTrack(L"before");
        player_.PlayAreaMusic({c.music, c.corrupt}, c.corrupted);
        EXPECT_EQ(player_.Track(), c.expect ? *c.expect : L"before") << c.what;
        EXPECT_EQ(player_.Current() != nullptr, c.expect != nullptr) << c.what;
    }
    const List music = {Row(1)};
    EXPECT_EQ(GetAreaMusicAt({music, {}}, 0)->Path, a_);
    // Returns the message of a range error, or "(none)" when nothing is thrown; an exception of
    // another type passes through and fails the test.
    const auto text = [](auto&& get) {
        try {
            get();
        } catch (const std::range_error& error) {
            return std::string(error.what());
        }
        return std::string("(none)");
    };
    // The list has one row, so index 1 is the first invalid one; the corrupt list below is empty,
    // so even 0 is out of range.
    EXPECT_EQ(text([&] { GetAreaMusicAt({music, {}}, 1); }), "Attempted to get invalid index for '_music'");
    EXPECT_EQ(text([&] { GetAreaCorruptMusicAt({music, {}}, 0); }),
              "Attempted to get invalid index for '_corrupt_music'");
}

}  // namespace
}  // namespace Audio
