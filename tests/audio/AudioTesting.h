// Helpers of the audio tests: tone files in a temporary current folder, a loopback
// device in force for the test, frames rendered as the game runs them, and a Goertzel
// filter that tells tones apart in what was heard.
#pragma once

#include <gtest/gtest.h>

#include <AL/al.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "Resource/ResourceManager.h"
#include "ToneFile.h"
#include "audio/AudioDevice.h"
#include "audio/SoundResources.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

namespace Audio::Testing {

constexpr float kFrameSeconds = 0.05f;
constexpr uint32_t kFrameSamples = 2205;  // stereo frames per 0.05 s at 44.1 kHz

// The strength of one frequency in the left channel of interleaved stereo samples,
// normalised so a full-scale sine gives about 1. A Hann window keeps a neighbouring
// tone from leaking in.
inline double ToneLevel(std::span<const int16_t> stereo, double hz)
{
    const size_t n = stereo.size() / 2;
    if (n == 0) return 0;
    const double w = 2 * std::numbers::pi * hz / AudioDevice::kLoopbackRate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n));
        const double s0 = window * stereo[2 * i] / 32768.0 + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 4 * std::sqrt(std::max(power, 0.0)) / double(n);
}

// OpenAL Soft dithers its 16-bit output: silence is within one step of 0.
constexpr int16_t kSilence = 2;

inline int16_t Peak(std::span<const int16_t> samples)
{
    int peak = 0;
    for (const int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
    return int16_t(peak);
}

inline int SourceState(uint32_t source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

inline float SourceGain(uint32_t source)
{
    float gain = -1;
    alGetSourcef(source, AL_GAIN, &gain);
    return gain;
}

// A test with its own current folder (content paths are read below it) and a loopback
// device that GetAudioDevice returns while the test runs.
class AudioTest : public ::testing::Test {
protected:
    AudioTest() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
    ~AudioTest() override { std::filesystem::current_path(previous_); }

    // Writes a tone file and returns its content path.
    std::wstring Tone(const std::string& name, double hz, int32_t rate, int32_t channels, double seconds)
    {
        TestSupport::WriteFileBytes(dir_ / name, Tools::EncodeToneOgg({hz, rate, channels, seconds, 0.5}));
        return Platform::WideFromUtf8(name);
    }
    std::wstring Bytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        TestSupport::WriteFileBytes(dir_ / name, bytes);
        return Platform::WideFromUtf8(name);
    }

    // One frame as the game runs it: mix, one stream pass, one device update.
    std::vector<int16_t> Frame()
    {
        std::vector<int16_t> samples(kFrameSamples * 2);
        device_.Render(samples);
        device_.RunStreamPass(kFrameSeconds);
        device_.Update(kFrameSeconds);
        return samples;
    }
    // Frames for about `seconds`; returns the last `keep` seconds of what was heard.
    std::vector<int16_t> Run(double seconds, double keep = 0.1)
    {
        const int frames = int(std::lround(seconds / kFrameSeconds));
        const int kept = int(std::lround(keep / kFrameSeconds));
        std::vector<int16_t> heard;
        for (int i = 0; i < frames; ++i) {
            std::vector<int16_t> frame = Frame();
            if (i >= frames - kept) heard.insert(heard.end(), frame.begin(), frame.end());
        }
        return heard;
    }

    TestSupport::TempDir dir_;
    std::filesystem::path previous_;
    AudioDevice device_{AudioDeviceOptions{.loopback = true}};
    ScopedAudioDevice use_{device_};
    // Declared after the device: sounds go before it does.
    Resource::ResourceManager sounds_;
};

}  // namespace Audio::Testing
