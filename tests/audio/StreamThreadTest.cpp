// The stream thread refilling real streams beside the main thread (run under
// ThreadSanitizer in the tsan preset).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "AudioTesting.h"
#include "audio/StreamedSound.h"

namespace Audio {
namespace {

using namespace std::chrono_literals;
using Testing::SourceState;

// Plays a looping and a one-shot stream for 1.5 seconds while the main thread changes volumes,
// starts a fade and destroys one stream, all beside the device's own stream thread. The streams
// are opened by relative names, so the fixture works inside a temporary directory. Its destructor
// body moves back out before dir_ is destroyed.
class StreamThreadTest : public ::testing::Test {
protected:
    StreamThreadTest() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
    ~StreamThreadTest() override { std::filesystem::current_path(previous_); }

    TestSupport::TempDir dir_;
    std::filesystem::path previous_;
};

// The count is a plain int, so it relies on the callbacks arriving on the thread that reads it.
struct Finished : StreamedSoundListener {
    int count = 0;
    void OnStreamFinished(StreamedSound&) override { ++count; }
    void OnStreamStarted(StreamedSound&) override {}
};

TEST_F(StreamThreadTest, RefillsKeepStreamsPlayingWhileTheMainThreadWorks)
{
    if (!std::getenv("ALSOFT_DRIVERS")) GTEST_SKIP() << "needs ALSOFT_DRIVERS=null";
    TestSupport::WriteFileBytes(dir_ / "loop.ogg", Tools::EncodeToneOgg({440, 22050, 1, 0.3, 0.5}));
    TestSupport::WriteFileBytes(dir_ / "once.ogg", Tools::EncodeToneOgg({660, 22050, 2, 0.2, 0.5}));
    AudioDevice device(AudioDeviceOptions{});
    ScopedAudioDevice use(device);
    ASSERT_TRUE(device.IsOpen());
    StreamedSound loop(StreamedSoundKind::Music, L"loop.ogg", true);
    auto once = std::make_unique<StreamedSound>(StreamedSoundKind::Effects, L"once.ogg", false);
    Finished finished;
    once->AddListener(&finished);
    loop.FadeIn(0.3f);
    loop.Play(1.0f);
    once->Play(1.0f);
    // Well past the 0.75 s first queued: only refills keep the loop going.
    const auto end = std::chrono::steady_clock::now() + 1500ms;
    int frames = 0;
    while (std::chrono::steady_clock::now() < end) {
        device.Update(0.016f);
        // Changing the volume every frame keeps the main thread writing gains while the stream
        // thread works on the same streams.
        device.SetMusicVolume(frames % 2 ? 0.5f : 0.6f);
        (void)loop.Tell();
        // Frame 40 comes after at least 0.64 s. The 5 s fade outlasts the run, so the loop must
        // still be playing at the end.
        if (frames == 40) loop.FadeOut(5.0f);
        if (once && finished.count > 0) once.reset();  // destroyed while the thread runs
        ++frames;
        std::this_thread::sleep_for(16ms);
    }
    EXPECT_EQ(SourceState(loop.Source()), AL_PLAYING);
    EXPECT_GE(finished.count, 1);
    EXPECT_EQ(once, nullptr);
    // Destroying once also took it off the device's list, which leaves the loop.
    EXPECT_EQ(device.StreamCount(), 1u);
    device.Shutdown();
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.StreamCount(), 0u);
    loop.Stop();  // after the device: nothing more through OpenAL
}

}  // namespace
}  // namespace Audio
