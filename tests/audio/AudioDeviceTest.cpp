// The source pool, the plays, volumes and the per-frame walk of streams.
#include "audio/AudioDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "AudioTesting.h"
#include "app/Log.h"
#include "audio/StreamedSound.h"

namespace Audio {
namespace {

using Testing::AudioTest;
using Testing::kFrameSeconds;
using Testing::SourceGain;
using Testing::SourceState;

// Counts the lines written through the thread's log while it lives.
class LogCount : public Utility::LogSink {
public:
    // The destructor sets the thread's log to null rather than to the log that was current before,
    // so two of these must not overlap on one thread.
    LogCount() : LogSink("Count", 1) { Utility::SetCurrentLog(this); }
    ~LogCount() override { Utility::SetCurrentLog(nullptr); }
    void Write(const Utility::LogStamp& stamp, std::wstring_view text) override
    {
        // The level name goes in front of the text, which is how the expected "WARN Failed to
        // create..." of the pool test comes about.
        lines.push_back(std::string(Utility::LogLevelName(stamp.level)) + " " + Platform::Utf8FromWide(text));
    }
    std::vector<std::string> lines;
};

// OpenAL Soft reads its configuration once per process: each limit is tried in a
// process of its own (the test program run again for one case).
TEST(AudioDevicePool, SourcesFollowWhatOpenALAllows)
{
    // In this style the child process runs the test body again from the top. It therefore makes
    // its own folder and conf files and sets ALSOFT_CONF itself, and nothing ahead of EXPECT_EXIT
    // may touch OpenAL, or the configuration would already have been read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestSupport::TempDir dir;
    struct Case {
        int limit;  // 0: no limit set
        const char* expect;
    };
    // With 20 sources allowed, 32 do not fit but 16 do; with 8 even 16 do not, so the device stays
    // closed and logs one warning. Each text is searched for as a regular expression in what the
    // child writes to stderr.
    const Case cases[] = {
        {0, "sources 32 open 1 lines 0\n"},
        {20, "sources 16 open 1 lines 0\n"},
        {8, "sources 0 open 0 lines 1 WARN Failed to create audio context with at least 16 sources\n"},
    };
    for (const Case& c : cases) {
        const auto conf = dir / ("alsoft" + std::to_string(c.limit) + ".conf");
        // The null driver lets the cases run without sound hardware. A limit of 0 leaves the
        // "sources" line out altogether.
        TestSupport::WriteFileText(conf, "[general]\ndrivers = null\n" +
                                             (c.limit ? "sources = " + std::to_string(c.limit) + "\n" : ""));
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        // The inner block ends before the text is printed, so the device and the log are torn down
        // in the normal way; std::exit would not destroy them, as it runs no destructors of
        // locals.
        EXPECT_EXIT(
            {
                std::string text;
                {
                    LogCount log;
                    AudioDevice device(AudioDeviceOptions{});
                    text = "sources " + std::to_string(device.SourceCount()) + " open " +
                           std::to_string(device.IsOpen()) + " lines " + std::to_string(log.lines.size());
                    for (const std::string& line : log.lines) text += " " + line;
                }
                std::fprintf(stderr, "%s\n", text.c_str());
                // The case's process leaves without unwinding: its own copy of the
                // folder goes here, or every run would leave one behind.
                std::filesystem::remove_all(dir.Path());
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), c.expect);
        // The variable names a file in the temporary folder, which goes at the end of the test, so
        // it must not linger in the parent process.
        unsetenv("ALSOFT_CONF");
    }
}

// noSound is set together with software and wins: no source exists, and every call must still be
// harmless. A null sound and a position without a device are passed along the way.
TEST(AudioDevicePool, NoSoundGivesAClosedDeviceThatDoesNothing)
{
    LogCount log;
    AudioDevice device(AudioDeviceOptions{.noSound = true, .software = true});
    ScopedAudioDevice use(device);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.SourceCount(), 0u);
    // AcquireSource reports "none found" by returning the number of sources, which is 0 on a
    // closed device and 32 on a full pool of 32.
    EXPECT_EQ(device.AcquireSource(5), 0u);
    SoundPosition position;
    // Starts at a value that is neither a slot here nor -1, so the -1 below must have been written
    // by the refused play.
    int32_t handle = 7;
    device.PlayUnpositioned({});
    device.PlayPositioned({}, position, 3, 1, 1);
    device.PlayLoopingPositioned({}, position, &handle, 3, 1);
    EXPECT_EQ(handle, -1);
    device.SetMusicVolume(0.5f);
    device.Update(0.1f);
    device.RunStreamPass(0.1f);
    EXPECT_EQ(device.MusicVolume(), 0.5f) << "volumes are kept all the same";
    EXPECT_TRUE(log.lines.empty());
}

TEST(AudioDevicePool, SoftwareAudioFallsBackToTheDefaultDevice)
{
    // The check is for the variable being set, not for its value; without it the test would open
    // whatever sound output the machine has.
    if (!std::getenv("ALSOFT_DRIVERS")) GTEST_SKIP() << "needs ALSOFT_DRIVERS=null";
    AudioDevice device(AudioDeviceOptions{.software = true});
    EXPECT_TRUE(device.IsOpen());
    EXPECT_EQ(device.SourceCount(), 32u);
}

TEST(AudioDevicePool, TheProcessDeviceTakesOpenALBackWhenAScopedDeviceGoes)
{
    if (!std::getenv("ALSOFT_DRIVERS")) GTEST_SKIP() << "needs ALSOFT_DRIVERS=null";
    // The process device has to be open before the scoped one takes over, or there would be no
    // context to hand back.
    ASSERT_TRUE(GetAudioDevice().IsOpen());
    {
        // Both objects go at the closing brace, the scope guard first and then the device it put
        // in force.
        AudioDevice scoped(AudioDeviceOptions{.loopback = true});
        ScopedAudioDevice use(scoped);
    }
    ALuint buffer = 0;
    // Reading the error clears it, so the check below sees what alGenBuffers did and nothing
    // older.
    alGetError();
    alGenBuffers(1, &buffer);
    EXPECT_EQ(alGetError(), AL_NO_ERROR) << "no current context";
    alDeleteBuffers(1, &buffer);
}

// Sixteen tones at half scale sum to about eight times full scale: the loopback device's
// output limiter holds them under it, as the default device's does; without it the sum is
// clamped at full scale.
using AudioDeviceLoopback = AudioTest;

TEST_F(AudioDeviceLoopback, TheOutputLimiterHoldsALoudSumUnderFullScaleAndOffItClamps)
{
    const std::wstring path = Tone("loud.ogg", 330, 44100, 1, 0.5);
    for (const bool limiter : {true, false}) {
        // A second loopback device stands beside the fixture's own and is in force for one turn,
        // because the limiter is chosen when a device is made.
        AudioDevice device(AudioDeviceOptions{.loopback = true, .outputLimiter = limiter});
        ScopedAudioDevice use(device);
        Resource::ResourceManager sounds;
        const SoundHandle loud = GetSoundResource(path, sounds);
        SoundPosition position{.device = &device};
        std::vector<int32_t> owners(16);
        // All sixteen share priority 2, and an equal priority takes no slot from another, so with
        // a pool of 32 they all sound together.
        for (int32_t& owner : owners) device.PlayLoopingPositioned(loud, position, &owner, 2, 1);
        std::vector<int16_t> samples(Testing::kFrameSamples * 2);
        size_t atFullScale = 0;
        for (int frame = 0; frame < 10; ++frame) {
            device.Render(samples);
            // The first five frames (0.25 s) are rendered but not counted. The other five hold 5 *
            // 4410 = 22050 samples: limited, fewer than 220 may sit at full scale; clamped, more
            // than 4410 must.
            if (frame >= 5)
                for (const int16_t s : samples) atFullScale += s == 32767 || s == -32768;
        }
        // The device keeps pointers to the position and to the owner handles. Both are declared
        // after it and go before it does, so its records of them are cleared here.
        device.StopSoundsAt(position);
        // Five frames' samples: limited, a handful touch full scale; clamped, every peak does.
        if (limiter)
            EXPECT_LT(atFullScale, samples.size() / 20) << "limited";
        else
            EXPECT_GT(atFullScale, samples.size()) << "clamped";
    }
}

// Adds a half-second tone to the loopback fixture for the tests to loop. The handle belongs to the
// derived class, so it is let go before the resource manager and the device of the base.
class AudioDeviceTest : public AudioTest {
protected:
    void SetUp() override { loop_ = GetSoundResource(Tone("loop.ogg", 440, 22050, 1, 0.5), sounds_); }
    SoundHandle loop_;
};

TEST_F(AudioDeviceTest, HigherPrioritiesStealInSearchOrder)
{
    ASSERT_EQ(device_.SourceCount(), 32u);
    SoundPosition position{.device = &device_};
    int32_t handles[32];
    // The first play gets slot 1, the next slot 2, and the last wraps round to slot 0. The device
    // keeps each handle's address, and later writes -1 through it when the slot is lost.
    for (int32_t& handle : handles) device_.PlayLoopingPositioned(loop_, position, &handle, 2, 1);
    // Each search starts after the slot handed out last (0 at first).
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(handles[i], int32_t((i + 1) % 32));
    // A slot can be taken only by a strictly higher priority; 32, one past the last slot, means
    // that none was found.
    EXPECT_EQ(device_.AcquireSource(2), 32u) << "equal priority finds none";
    int32_t refused = 5;
    device_.PlayLoopingPositioned(loop_, position, &refused, 1, 1);
    EXPECT_EQ(refused, -1);

    // Refused searches have not moved the starting point: slot 0 is still the last one handed out,
    // so the search begins at slot 1. Its priority 2 is below 3, and its owner is told with -1.
    device_.PlayPositioned(loop_, position, 3, 1, 1);
    EXPECT_EQ(handles[0], -1) << "slot 1, the first after slot 0, was taken from its owner";
    EXPECT_EQ(device_.SlotAt(1).priority, 3);
    EXPECT_EQ(device_.SlotAt(1).ownerHandle, nullptr);
    EXPECT_EQ(SourceState(device_.SourceAt(1)), AL_PLAYING);
    int32_t stealer = 0;
    // The search goes on from slot 1, which now has the equal priority 3, to slot 2. That one
    // belonged to handles[1], since handle i holds slot i + 1.
    device_.PlayLoopingPositioned(loop_, position, &stealer, 3, 1);
    EXPECT_EQ(stealer, 2);
    EXPECT_EQ(handles[1], -1);
    for (uint32_t i = 2; i < 32; ++i) EXPECT_EQ(handles[i], int32_t((i + 1) % 32));
}

TEST_F(AudioDeviceTest, StopSoundsAtLeavesPriorityOneAndNoRecord)
{
    SoundPosition mine{.device = &device_}, other{.device = &device_};
    int32_t handle = 0;
    // These three plays take slots 1, 2 and 3 in order. The first two follow `mine`, the third
    // follows `other` and must come through untouched.
    device_.PlayLoopingPositioned(loop_, mine, &handle, 4, 1);
    device_.PlayPositioned(loop_, mine, 4, 1, 1);
    device_.PlayPositioned(loop_, other, 4, 1, 1);
    // Only the position is passed: the device to stop the sounds on comes from its device member.
    StopObjectSounds(mine);
    for (const uint32_t slot : {1u, 2u}) {
        EXPECT_EQ(device_.SlotAt(slot).followed, nullptr);
        EXPECT_EQ(device_.SlotAt(slot).ownerHandle, nullptr);
        EXPECT_EQ(device_.SlotAt(slot).priority, 1);
        EXPECT_EQ(SourceState(device_.SourceAt(slot)), AL_STOPPED);
    }
    EXPECT_EQ(handle, 1) << "owner handles are the owner's to clear";
    EXPECT_EQ(device_.SlotAt(3).followed, &other);
    EXPECT_EQ(SourceState(device_.SourceAt(3)), AL_PLAYING);
}

// Plays one sound of each kind into slots 1 to 3 and reads the result back from OpenAL itself
// rather than from the device's records.
TEST_F(AudioDeviceTest, PlaysSetTheirSourcesFromTheVolumes)
{
    device_.SetEffectsVolume(0.5f);
    SoundPosition position{{1, 2, 3}, {4, 5, 6}, &device_};
    int32_t handle = 0;
    device_.PlayUnpositioned(loop_);
    device_.PlayPositioned(loop_, position, 3, 0.4f, 1.5f);
    device_.PlayLoopingPositioned(loop_, position, &handle, 3, 0.2f);
    struct Case {
        uint32_t slot;
        float gain, pitch;
        int relative, looping;
        float x;
    };
    // The gain of an unpositioned sound is the effects volume alone, 0.5. The positioned ones come
    // to 0.5 * 0.4 * 3 = 0.6 and 0.5 * 0.2 * 3 = 0.3. The unpositioned source is relative to the
    // listener at x 0, while the others stand at the position's x of 1.
    for (const Case c : {Case{1, 0.5f, 1.0f, 1, 0, 0}, Case{2, 0.5f * 0.4f * 3, 1.5f, 0, 0, 1},
                         Case{3, 0.5f * 0.2f * 3, 1.0f, 0, 1, 1}}) {
        const uint32_t source = device_.SourceAt(c.slot);
        // These two and the pitch start at values that no case expects, so a query that fails
        // without writing shows up as a mismatch.
        ALint relative = -1, looping = -1;
        float pitch = 0, at[3] = {};
        alGetSourcei(source, AL_SOURCE_RELATIVE, &relative);
        alGetSourcei(source, AL_LOOPING, &looping);
        alGetSourcef(source, AL_PITCH, &pitch);
        alGetSourcefv(source, AL_POSITION, at);
        EXPECT_FLOAT_EQ(SourceGain(source), c.gain) << c.slot;
        EXPECT_FLOAT_EQ(pitch, c.pitch) << c.slot;
        EXPECT_EQ(relative, c.relative) << c.slot;
        EXPECT_EQ(looping, c.looping) << c.slot;
        EXPECT_EQ(at[0], c.x) << c.slot;
    }
    EXPECT_EQ(device_.SlotAt(1).priority, 2);
    EXPECT_EQ(handle, 3);
    device_.PlayUnpositioned({});
    // AL_INITIAL is the state of a source that has not been played yet, so slot 4 was not used at
    // all.
    EXPECT_EQ(SourceState(device_.SourceAt(4)), AL_INITIAL) << "a null sound plays nothing";
}

TEST_F(AudioDeviceTest, UpdateMovesFollowersAndLetsEndedSoundsGo)
{
    const SoundHandle blip = GetSoundResource(Tone("blip.ogg", 440, 22050, 1, 0.1), sounds_);
    SoundPosition walker{.device = &device_}, looper{.device = &device_};
    int32_t handle = 0;
    device_.PlayPositioned(blip, walker, 3, 1, 1);
    device_.PlayLoopingPositioned(loop_, looper, &handle, 3, 1);
    // Moved after the play has begun: the device holds a pointer to the position and passes the
    // new place to OpenAL in Update, so a followed position must outlive its sound.
    looper.position[0] = 7;
    // Six frames of 0.05 s: long enough for the 0.1 s blip to end and for Update to drop its
    // record, while the loop plays on.
    Run(0.3);
    EXPECT_EQ(device_.SlotAt(1).followed, nullptr) << "the short sound ended";
    EXPECT_EQ(device_.SlotAt(2).followed, &looper);
    float at[3] = {};
    alGetSourcefv(device_.SourceAt(2), AL_POSITION, at);
    EXPECT_EQ(at[0], 7.0f);
}

TEST_F(AudioDeviceTest, BackgroundMuteSparesUnpositionedSounds)
{
    const std::wstring path = Tone("music.ogg", 440, 22050, 2, 2);
    StreamedSound music(StreamedSoundKind::Music, path, true), voice(StreamedSoundKind::Dialogue, path, true),
        ambience(StreamedSoundKind::Effects, path, true);
    for (StreamedSound* stream : {&music, &voice, &ambience}) stream->Play(1.0f);
    SoundPosition position{.device = &device_};
    device_.PlayUnpositioned(loop_);
    device_.PlayPositioned(loop_, position, 3, 1, 1);
    // The music factor multiplies music and nothing else: 0.5 * 0.7 = 0.35 with the background
    // factor at 1, while dialogue and effects ignore it.
    device_.SetMusicFactor(0.7f);
    // Muted first and then restored, so the second turn also shows that the gains come back from
    // 0.
    for (const float background : {0.0f, 1.0f}) {
        device_.SetBackgroundFactor(background);
        device_.SetMusicVolume(0.5f);
        device_.SetEffectsVolume(0.8f);
        device_.SetDialogueVolume(0.6f);
        EXPECT_FLOAT_EQ(SourceGain(music.Source()), background * 0.5f * 0.7f);
        EXPECT_FLOAT_EQ(SourceGain(voice.Source()), background * 0.6f);
        EXPECT_FLOAT_EQ(SourceGain(ambience.Source()), background * 0.8f);
        EXPECT_FLOAT_EQ(SourceGain(device_.SourceAt(2)), background * 0.8f * 3);
        // Slot 1 was started at full effects volume and stays at 1.0, though the effects volume
        // has since been set to 0.8: neither setting reaches an unpositioned sound that is already
        // playing.
        EXPECT_FLOAT_EQ(SourceGain(device_.SourceAt(1)), 1.0f) << "unpositioned sounds keep their gain";
    }
}

// Counts finished notices and, when asked, destroys its stream on the first.
struct Finisher : StreamedSoundListener {
    // Points at the owner of the stream, not at the stream, so that resetting it destroys the
    // stream in the middle of its own notice. Null means that notices are just counted.
    std::unique_ptr<StreamedSound>* destroy = nullptr;
    int finished = 0;
    void OnStreamFinished(StreamedSound&) override
    {
        ++finished;
        if (destroy) destroy->reset();
    }
    void OnStreamStarted(StreamedSound&) override {}
};

// The first stream is destroyed from inside its own notice while the device walks its streams. The
// walk must neither report the dead stream to its next listener nor miss the two streams after it.
TEST_F(AudioDeviceTest, AStreamDestroyedDuringTheWalkSkipsNoOther)
{
    const std::wstring path = Tone("voice.ogg", 440, 22050, 1, 0.3);
    std::unique_ptr<StreamedSound> streams[3];
    Finisher first, second, later, third;
    for (auto& stream : streams) stream = std::make_unique<StreamedSound>(StreamedSoundKind::Dialogue, path, false);
    first.destroy = &streams[0];
    // The order of adding matters: `first` is told before `later` and destroys the stream, so
    // `later` must hear nothing.
    streams[0]->AddListener(&first);
    streams[0]->AddListener(&later);
    streams[1]->AddListener(&second);
    streams[2]->AddListener(&third);
    for (auto& stream : streams) stream->Play(1.0f);
    // Each is heard to its end and the stream pass finds nothing more to queue: finished,
    // told every frame.
    std::vector<int16_t> samples(Testing::kFrameSamples * 2);
    // Ten frames are 0.5 s, past the end of the 0.3 s tones. Render is called directly because Run
    // would also call Update in each frame, and the notices would come before the counts are
    // checked.
    for (int i = 0; i < 10; ++i) device_.Render(samples);
    device_.RunStreamPass(kFrameSeconds);
    ASSERT_EQ(device_.StreamCount(), 3u);
    device_.Update(kFrameSeconds);
    EXPECT_EQ(streams[0], nullptr);
    EXPECT_EQ(first.finished, 1);
    EXPECT_EQ(later.finished, 0) << "a stream that is gone is not reported";
    EXPECT_EQ(second.finished, 1);
    EXPECT_EQ(third.finished, 1);
    EXPECT_EQ(device_.StreamCount(), 2u);
    // A finished stream that still exists is reported again at each update, so the two survivors
    // now stand at 2.
    device_.Update(kFrameSeconds);
    EXPECT_EQ(second.finished, 2);
    EXPECT_EQ(third.finished, 2);
}

}  // namespace
}  // namespace Audio

namespace Audio {
namespace {

// A classification has five places: weapon kind, ground, material, size and hit result. The group
// matches on the categories it lists and takes any value in the others.
TEST_F(AudioDeviceTest, SoundGroupsChooseByTheCategoriesTheyList)
{
    const SoundHandle hit = GetSoundResource(Tone("hit.ogg", 660, 22050, 1, 0.5), sounds_);
    const auto group = GetSoundGroup(L"Impacts", sounds_);
    // Asking again by the same name gives the same group, not a second one.
    EXPECT_EQ(GetSoundGroup(L"Impacts", sounds_).Get(), group.Get());
    EXPECT_EQ(group->Choose(std::array<uint32_t, 5>{}.data()), SoundHandle()) << "a new group has no entries";
    group->SetCategories({SoundCategory::WeaponKind, SoundCategory::Any, SoundCategory::HitResult});
    // Unlisted categories take their wildcards: 6 grounds, 7 materials, 3 sizes.
    group->AddEntry({2, 6, 7, 3, 0}, hit);
    struct Case {
        std::array<uint32_t, 5> classification;
        bool chosen;
    };
    // The second case differs from the entry's wildcards in all three middle places and still
    // matches. The third fails on the hit result, the fourth on the weapon kind.
    for (const Case& c : {Case{{2, 0, 0, 0, 0}, true}, Case{{2, 5, 6, 2, 0}, true}, Case{{2, 0, 0, 0, 1}, false},
                          Case{{1, 0, 0, 0, 0}, false}})
        EXPECT_EQ(group->Choose(c.classification.data()) == hit, c.chosen) << c.classification[0] << c.classification[4];
    // A wildcard is one past the last value of its category: 7 materials have the indices 0 to 6,
    // so 7 stands for any of them.
    EXPECT_EQ(SoundCategoryWildcard(SoundCategory::TargetMaterial), 7u);
    EXPECT_EQ(SoundCategoryValues(SoundCategory::Ground)[5], L"dirt_and_grass");

    SoundPosition position{.device = &device_};
    const std::array<uint32_t, 5> struck = {2, 0, 0, 0, 0}, missed = {2, 0, 0, 0, 1};
    int32_t handle = 9;
    // Nothing matches, so the handle is set to -1 and no slot is used up; the matching play that
    // follows still gets slot 1.
    PlayLoopingSoundPositioned(*group, missed.data(), device_, position, &handle, 3, 1);
    EXPECT_EQ(handle, -1);
    PlayLoopingSoundPositioned(*group, struck.data(), device_, position, &handle, 3, 1);
    EXPECT_EQ(handle, 1);
    PlaySoundPositioned(*group, struck.data(), device_, position, 3, 1, 1);
    EXPECT_EQ(device_.SlotAt(2).followed, &position);
    // With a chance of 0 a matching classification does not play either, and slot 3 keeps its
    // untouched source.
    group->SetPlayChance(0);
    PlaySoundPositioned(*group, struck.data(), device_, position, 3, 1, 1);
    EXPECT_EQ(SourceState(device_.SourceAt(3)), AL_INITIAL) << "a chance of 0 plays nothing";
}

}  // namespace
}  // namespace Audio
