// Audio costs. Mixing: 16 looping sources mixed by OpenAL Soft's loopback device for 10 s
// of 44.1 kHz stereo output, in the game's 0.05 s frames, against a plain loop summing
// the same samples into the same output and clamping it (goal: at most 4 times the plain
// loop). The goal's mix clamps as the loop does: OpenAL's output limiter, on by default
// for 16-bit output and so in the game, is a look-ahead compressor the loop leaves out
// (more than half of the mix's time); the mix with it is printed beside, without a goal.
// Decoding:
// DecodeVorbisToBuffer of a whole 10 s file against ov_read alone into the same memory
// (goal: at most 1.2 times ov_read alone).
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include <AL/al.h>

#include "ToneFile.h"
#include "WorkFolder.h"
#include "audio/AudioDevice.h"
#include "audio/SoundBuffer.h"
#include "audio/SoundResources.h"

namespace {

constexpr int kSources = 16;
constexpr double kMixSeconds = 10;
constexpr uint32_t kFrame = 2205;  // 0.05 s at 44.1 kHz
constexpr uint32_t kFrames = uint32_t(kMixSeconds * 20);

// A 1 s mono tone per source (different tones, so no two buffers are alike).
std::vector<uint8_t> ToneBytes(int i, double seconds)
{
    return Tools::EncodeToneOgg({220.0 + 37 * i, 44100, 1, seconds, 0.05});
}

// The whole decoded PCM of a file, by ov_read.
std::vector<int16_t> DecodeAll(const std::vector<uint8_t>& bytes)
{
    Audio::VorbisMemorySource source;
    source.bytes = bytes;
    OggVorbis_File file;
    ov_open_callbacks(&source, &file, nullptr, 0, Audio::VorbisMemoryCallbacks);
    std::vector<int16_t> pcm(size_t(ov_pcm_total(&file, -1)));
    size_t got = 0;
    int section = 0;
    while (got < pcm.size()) {
        const long r = ov_read(&file, reinterpret_cast<char*>(pcm.data() + got), int((pcm.size() - got) * 2), 0, 2,
                               1, &section);
        if (r <= 0) break;
        got += size_t(r) / 2;
    }
    ov_clear(&file);
    pcm.resize(got);
    return pcm;
}

// The mix, through the output limiter when `limiter`.
void LoopbackMix(benchmark::State& state, bool limiter)
{
    Bench::WorkFolder folder("dkr-bench-audio-");
    Audio::AudioDevice device(Audio::AudioDeviceOptions{.loopback = true, .outputLimiter = limiter});
    Audio::ScopedAudioDevice use(device);
    Resource::ResourceManager sounds;
    std::vector<Audio::SoundHandle> handles;
    for (int i = 0; i < kSources; ++i) {
        const std::string name = "tone" + std::to_string(i) + ".ogg";
        const std::vector<uint8_t> bytes = ToneBytes(i, 1);
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        handles.push_back(Audio::GetSoundResource(std::wstring(name.begin(), name.end()), sounds));
    }
    Audio::SoundPosition position{.device = &device};
    std::vector<int32_t> owners(kSources);
    for (int i = 0; i < kSources; ++i) device.PlayLoopingPositioned(handles[size_t(i)], position, &owners[size_t(i)], 2, 1);
    std::vector<int16_t> out(kFrame * 2);
    for (auto _ : state) {
        for (uint32_t f = 0; f < kFrames; ++f) {
            device.Render(out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    for (const int32_t owner : owners)
        if (owner < 0) state.SkipWithError("a source was not had");
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames * kFrame);
    device.StopSoundsAt(position);
    handles.clear();
}
void BM_LoopbackMix16Sources(benchmark::State& state) { LoopbackMix(state, false); }
BENCHMARK(BM_LoopbackMix16Sources)->Unit(benchmark::kMillisecond);
void BM_LoopbackMix16SourcesLimited(benchmark::State& state) { LoopbackMix(state, true); }
BENCHMARK(BM_LoopbackMix16SourcesLimited)->Unit(benchmark::kMillisecond);

// The same samples summed by hand: each source's PCM looped, gain applied, clamped,
// written to both channels.
void BM_PlainLoopMix16Sources(benchmark::State& state)
{
    std::vector<std::vector<int16_t>> pcm;
    for (int i = 0; i < kSources; ++i) pcm.push_back(DecodeAll(ToneBytes(i, 1)));
    std::vector<size_t> at(kSources, 0);
    std::vector<int16_t> out(kFrame * 2);
    std::vector<float> mix(kFrame);
    for (auto _ : state) {
        for (uint32_t f = 0; f < kFrames; ++f) {
            std::fill(mix.begin(), mix.end(), 0.0f);
            for (int s = 0; s < kSources; ++s) {
                const std::vector<int16_t>& source = pcm[size_t(s)];
                size_t& p = at[size_t(s)];
                for (uint32_t i = 0; i < kFrame; ++i) {
                    mix[i] += float(source[p]) * 0.7071f;
                    if (++p == source.size()) p = 0;
                }
            }
            for (uint32_t i = 0; i < kFrame; ++i) {
                const auto v = int16_t(std::clamp(mix[i], -32768.0f, 32767.0f));
                out[2 * i] = v;
                out[2 * i + 1] = v;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames * kFrame);
}
BENCHMARK(BM_PlainLoopMix16Sources)->Unit(benchmark::kMillisecond);

const std::vector<uint8_t>& LongFile()
{
    static const std::vector<uint8_t> bytes = Tools::EncodeToneOgg({440, 44100, 2, kMixSeconds, 0.5});
    return bytes;
}

// The long file opened from memory, as the game opens a sound.
void OpenLongFile(Audio::VorbisMemorySource& source, OggVorbis_File& file)
{
    source.bytes = LongFile();
    ov_open_callbacks(&source, &file, nullptr, 0, Audio::VorbisMemoryCallbacks);
}

void BM_DecodeVorbisToBuffer(benchmark::State& state)
{
    Audio::AudioDevice device(Audio::AudioDeviceOptions{.loopback = true});
    Audio::ScopedAudioDevice use(device);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const auto size = uint32_t(kMixSeconds * 44100 * 4);
    std::vector<uint8_t> scratch(size);
    for (auto _ : state) {
        Audio::VorbisMemorySource source;
        OggVorbis_File file;
        OpenLongFile(source, file);
        const uint32_t got = Audio::DecodeVorbisToBuffer(size, file, buffer, Audio::PcmFormatFor(2), 44100, scratch.data());
        if (got != size) state.SkipWithError("short decode");
        ov_clear(&file);
    }
    alDeleteBuffers(1, &buffer);
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_DecodeVorbisToBuffer)->Unit(benchmark::kMillisecond);

void BM_OvReadAlone(benchmark::State& state)
{
    const auto size = uint32_t(kMixSeconds * 44100 * 4);
    std::vector<uint8_t> scratch(size);
    for (auto _ : state) {
        Audio::VorbisMemorySource source;
        OggVorbis_File file;
        OpenLongFile(source, file);
        uint32_t total = 0;
        int section = 0;
        while (total < size) {
            const long r = ov_read(&file, reinterpret_cast<char*>(scratch.data() + total), int(size - total), 0, 2, 1,
                                   &section);
            if (r <= 0) break;
            total += uint32_t(r);
        }
        if (total != size) state.SkipWithError("short decode");
        benchmark::DoNotOptimize(scratch.data());
        ov_clear(&file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_OvReadAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "BM_LoopbackMix16SourcesLimited", "BM_PlainLoopMix16Sources",
                              "mixing 16 sources for 10 s through the output limiter");
    bool met = Bench::CompareRuns(reporter, "BM_LoopbackMix16Sources", "BM_PlainLoopMix16Sources",
                                  "mixing 16 sources for 10 s", 4.0);
    met = Bench::CompareRuns(reporter, "BM_DecodeVorbisToBuffer", "BM_OvReadAlone", "decoding a 10 s file", 1.2) && met;
    return met ? 0 : 1;
}
