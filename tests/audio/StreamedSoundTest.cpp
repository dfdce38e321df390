// Streamed sounds: chunks, draining and looping, start delays, fades and gains.
#include "audio/StreamedSound.h"

#include <gtest/gtest.h>

#include "AudioTesting.h"
#include "Resource/Exception.h"

namespace Audio {
namespace {

using Testing::AudioTest;
using Testing::kFrameSeconds;
using Testing::Peak;
using Testing::SourceGain;
using Testing::SourceState;
using StreamedSoundTest = AudioTest;

// Drives streams by hand, so that times and gains can be checked step by step. Play registers a
// stream with the device; from then on Update counts down start delays and tells listeners, and
// RunStreamPass refills queues and moves fades. Several tests call just one of these, or Render
// alone, to show which step does what. Counter records what a listener is told.
struct Counter : StreamedSoundListener {
    int finished = 0, started = 0;
    void OnStreamFinished(StreamedSound&) override { ++finished; }
    void OnStreamStarted(StreamedSound&) override { ++started; }
};

TEST_F(StreamedSoundTest, OpensAQuarterSecondChunkPerBuffer)
{
    struct Case {
        int32_t rate, channels;
        double seconds;
        uint32_t chunk;
        int queued;
    };
    const Case cases[] = {
        {44100, 2, 2.0, 44100, 3},  // 11025 frames × 2 channels × 2 bytes
        {22050, 1, 2.0, 11024, 3},  // 5512 × 1 × 2
        {22050, 1, 0.3, 11024, 2},  // a short file fills only the chunks it has
    };
    for (const Case& c : cases) {
        StreamedSound stream(StreamedSoundKind::Music, Tone("s.ogg", 440, c.rate, c.channels, c.seconds), false);
        EXPECT_EQ(stream.ChunkSize(), c.chunk);
        // 0.3 s is 6615 frames: a full chunk of 5512 and a second one with the remaining 1103. The
        // third buffer stays out of the queue.
        EXPECT_EQ(stream.QueuedBuffers(), c.queued);
        EXPECT_EQ(stream.SampleRate(), c.rate);
        EXPECT_EQ(stream.Channels(), c.channels);
        EXPECT_NEAR(stream.Length(), c.seconds, 0.001);
        // Opening fills the queue but does not register the stream; that waits for Play.
        EXPECT_FALSE(stream.IsRegistered());
    }
}

TEST_F(StreamedSoundTest, OpeningFailuresAreResourceErrors)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {"three.ogg", Tools::EncodeToneOgg({440, 22050, 3, 0.3, 0.5}),
         "\"three.ogg\": We don't support more than 2 channels"},
        {"empty.ogg", {}, "\"empty.ogg\": Vorbis couldn't open file: -132"},
    };
    for (const Case& c : cases) {
        const std::wstring path = Bytes(c.name, c.bytes);
        try {
            // The constructor opens the file and reads its headers, so a bad file fails here and
            // not at Play. The next line is reached only if nothing was thrown.
            StreamedSound stream(StreamedSoundKind::Effects, path, false);
            ADD_FAILURE() << c.name << " opened";
        } catch (const Resource::Exception& error) {
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

TEST_F(StreamedSoundTest, AShortFileDrainsAndIsReportedFinished)
{
    StreamedSound stream(StreamedSoundKind::Effects, Tone("short.ogg", 440, 22050, 1, 0.3), false);
    Counter counter;
    stream.AddListener(&counter);
    stream.Play(1.0f);
    EXPECT_TRUE(stream.IsRegistered());
    Run(0.2);
    EXPECT_EQ(counter.finished, 0);
    EXPECT_EQ(SourceState(stream.Source()), AL_PLAYING);
    Run(0.3);
    EXPECT_EQ(SourceState(stream.Source()), AL_STOPPED);
    // The count is saved and not fixed, because it depends on how many frames ran after the sound
    // ended. The checks below compare against it.
    const int told = counter.finished;
    EXPECT_GE(told, 1);
    Frame();
    EXPECT_EQ(counter.finished, told + 1) << "told every frame while it stays registered";
    stream.Stop();
    // Stopping takes the stream off the device, which ends the repeated reports.
    EXPECT_FALSE(stream.IsRegistered());
    Frame();
    EXPECT_EQ(counter.finished, told + 1);
}

TEST_F(StreamedSoundTest, ALoopingStreamNeverFallsSilent)
{
    StreamedSound stream(StreamedSoundKind::Effects, Tone("loop.ogg", 440, 22050, 1, 0.3), true);
    Counter counter;
    stream.AddListener(&counter);
    stream.Play(1.0f);
    // Sixty frames are 3 s, ten times the length of the file, so the peak is also checked across
    // the joins where the file starts again.
    for (int i = 0; i < 60; ++i) ASSERT_GT(Peak(Frame()), 3000) << "frame " << i;
    EXPECT_EQ(counter.finished, 0);
    EXPECT_EQ(SourceState(stream.Source()), AL_PLAYING);
}

TEST_F(StreamedSoundTest, AStreamStarvedPastItsQueuePlaysOnOnceRefilled)
{
    StreamedSound stream(StreamedSoundKind::Music, Tone("music.ogg", 440, 22050, 1, 4), false);
    Counter counter;
    stream.AddListener(&counter);
    stream.Play(1.0f);
    // A second heard with no stream pass: the 0.75 s queue runs dry and OpenAL stops.
    std::vector<int16_t> samples(Testing::kFrameSamples * 2);
    // Render plays what is queued but refills nothing, which is how the stream is starved on
    // purpose.
    for (int i = 0; i < 20; ++i) device_.Render(samples);
    ASSERT_EQ(SourceState(stream.Source()), AL_STOPPED);
    device_.Update(kFrameSeconds);
    // The source has stopped but the file has more to give, so a stopped source alone must not
    // count as the end.
    EXPECT_EQ(counter.finished, 0) << "starved is not finished";
    Frame();
    EXPECT_EQ(SourceState(stream.Source()), AL_PLAYING);
    EXPECT_GT(Peak(Run(0.5)), 3000);
    EXPECT_EQ(counter.finished, 0);
    // It still ends when the file does, and a stopped stream is not restarted.
    Run(3.5);
    // After the first 0.75 s, 3.25 s of the tone were left, and the runs above cover more than
    // that.
    EXPECT_EQ(SourceState(stream.Source()), AL_STOPPED);
    EXPECT_GE(counter.finished, 1);
    stream.Stop();
    // A starved stream and a stopped one both show AL_STOPPED. The pass must restart just the
    // first, or Stop would be undone.
    device_.RunStreamPass(kFrameSeconds);
    EXPECT_EQ(SourceState(stream.Source()), AL_STOPPED);
}

TEST_F(StreamedSoundTest, AStartDelayStartsOnTheUpdateThatEndsIt)
{
    StreamedSound stream(StreamedSoundKind::Dialogue, Tone("voice.ogg", 440, 22050, 1, 2), false);
    Counter counter;
    stream.AddListener(&counter);
    stream.SetStartDelay(1.5f);
    stream.Play(1.0f);
    // The stream is registered while still silent, since the device has to count its delay down.
    EXPECT_TRUE(stream.IsRegistered());
    for (int update = 1; update <= 4; ++update) {
        device_.Update(0.5f);
        // The delay goes 1.5, 1.0, 0.5, 0, so the third update starts the sound. The fourth must
        // not report a second start.
        EXPECT_EQ(SourceState(stream.Source()) == AL_PLAYING, update >= 3) << update;
        EXPECT_EQ(counter.started, update >= 3 ? 1 : 0) << update;
    }
    EXPECT_EQ(counter.finished, 0);
}

TEST_F(StreamedSoundTest, FadeInRisesFromSilenceOnlyWhilePlaying)
{
    StreamedSound stream(StreamedSoundKind::Music, Tone("music.ogg", 440, 22050, 1, 4), false);
    device_.SetMusicVolume(0.8f);
    // The fade is set before Play, so the first sound is already at gain 0 and does not begin with
    // a loud burst.
    stream.FadeIn(2.5f);
    stream.SetStartDelay(0.5f);
    stream.Play(1.0f);
    EXPECT_EQ(SourceGain(stream.Source()), 0.0f);
    EXPECT_FLOAT_EQ(stream.TargetGain(), 0.8f);
    // A stream pass does not count the start delay down; the Update below does that. The fade
    // waits too, or it would be partly over before anything was heard.
    device_.RunStreamPass(1.0f);
    EXPECT_EQ(SourceGain(stream.Source()), 0.0f) << "no fading before playback";
    device_.Update(0.5f);
    ASSERT_EQ(SourceState(stream.Source()), AL_PLAYING);
    for (int i = 0; i < 5; ++i) device_.RunStreamPass(0.25f);
    // Five passes of 0.25 s are 1.25 s, half of the 2.5 s fade, so the gain is half of 0.8.
    EXPECT_NEAR(SourceGain(stream.Source()), 0.4f, 1e-5);
    for (int i = 0; i < 5; ++i) device_.RunStreamPass(0.25f);
    EXPECT_FLOAT_EQ(SourceGain(stream.Source()), 0.8f);
    EXPECT_EQ(stream.Fade(), FadeState::None);
}

TEST_F(StreamedSoundTest, FadeOutStopsAndRestoresTheTargetGain)
{
    StreamedSound stream(StreamedSoundKind::Dialogue, Tone("voice.ogg", 440, 22050, 1, 4), false);
    Counter counter;
    stream.AddListener(&counter);
    device_.SetDialogueVolume(0.6f);
    stream.Play(1.0f);
    stream.FadeOut(1.0f);
    device_.RunStreamPass(0.5f);
    // Half of the one-second fade is over, so 0.6 has fallen to 0.3.
    EXPECT_NEAR(SourceGain(stream.Source()), 0.3f, 1e-5);
    // A volume change during the fade moves only the gain it ends at.
    stream.SetGain(0.4f);
    EXPECT_NEAR(SourceGain(stream.Source()), 0.3f, 1e-5);
    device_.RunStreamPass(0.5f);
    EXPECT_EQ(SourceState(stream.Source()), AL_STOPPED);
    // The gain returns to the target once the source has stopped, so a later Play is not silent.
    // SetGain's value is used as given: scaled by the dialogue volume it would be 0.24.
    EXPECT_FLOAT_EQ(SourceGain(stream.Source()), 0.4f);
    device_.Update(kFrameSeconds);
    // The stream passes stopped the sound, but the listener hears of it in the Update that
    // follows.
    EXPECT_EQ(counter.finished, 1);
}

TEST_F(StreamedSoundTest, PositionedVoicesUseAudioUnits)
{
    const float position[3] = {100, 200, 300}, velocity[3] = {1, 2, 3};
    // This constructor takes no kind or loop flag; it makes a dialogue stream that plays once.
    StreamedSound voice(Tone("voice.ogg", 440, 22050, 1, 1), position, velocity);
    EXPECT_EQ(voice.Kind(), StreamedSoundKind::Dialogue);
    EXPECT_FALSE(voice.IsLooping());
    float at[3] = {}, moving[3] = {};
    // Starts at -1, so AL_FALSE below must have come from OpenAL.
    ALint relative = -1;
    alGetSourcefv(voice.Source(), AL_POSITION, at);
    alGetSourcefv(voice.Source(), AL_VELOCITY, moving);
    alGetSourcei(voice.Source(), AL_SOURCE_RELATIVE, &relative);
    EXPECT_FLOAT_EQ(at[0], 1);
    EXPECT_FLOAT_EQ(at[1], 2);
    // Game units are divided by 100 and z changes sign: 300 becomes -3, and the velocity's 3
    // becomes -0.03.
    EXPECT_FLOAT_EQ(at[2], -3);
    EXPECT_FLOAT_EQ(moving[2], -0.03f);
    EXPECT_EQ(relative, AL_FALSE);
}

TEST(StreamedSound, AClosedDeviceOpensOnlyTheFile)
{
    AudioDevice closed(AudioDeviceOptions{.noSound = true});
    ScopedAudioDevice use(closed);
    // The file is opened even without a device, so a missing one still throws, unlike SoundBuffer,
    // which stays quiet.
    EXPECT_ANY_THROW(StreamedSound(StreamedSoundKind::Music, L"not-there.ogg", false));
    TestSupport::TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    TestSupport::WriteFileBytes(dir / "x.ogg", {1, 2, 3});  // not even Vorbis: never decoded
    {
        // The inner block destroys the stream before the working directory is restored and the
        // temporary directory goes.
        StreamedSound stream(StreamedSoundKind::Music, L"x.ogg", false);
        stream.FadeIn(1);
        stream.Play(1);
        // Play does nothing on a closed device, and position and length read as 0 because no
        // decoder was opened.
        EXPECT_FALSE(stream.IsRegistered());
        EXPECT_EQ(stream.Tell(), 0.0);
        EXPECT_EQ(stream.Length(), 0.0f);
    }
    std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace Audio
