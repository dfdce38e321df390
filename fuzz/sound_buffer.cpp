// Fuzz target: a sound decoded whole from arbitrary bytes, as SoundBuffer::Load decodes
// a file (on OpenAL Soft's loopback device, which needs no output). Any failure must be
// a Resource::Exception; a crash, a hang or an allocation past the 64 MiB decode cap is
// a finding. The same bytes are also opened as a stream and refilled once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "Resource/Exception.h"
#include "audio/AudioDevice.h"
#include "audio/SoundBuffer.h"
#include "audio/StreamedSound.h"
#include "OwnFolder.h"

namespace {

Audio::AudioDevice& Device()
{
    // The loopback device needs no output; no other backend is worth probing.
    setenv("ALSOFT_DRIVERS", "null", 0);
    static Audio::AudioDevice device(Audio::AudioDeviceOptions{.loopback = true});
    static Audio::ScopedAudioDevice use(device);
    return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Audio::AudioDevice& device = Device();
    try {
        Audio::SoundBuffer buffer(L"fuzz.ogg");
        buffer.LoadBytes(std::span<const uint8_t>(data, size));
    } catch (const Resource::Exception&) {
    }
    // Streams read content paths below the current folder: the target's own folder is
    // current while one is read, and the fuzzer's folder again for its corpus writes.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(Fuzzing::OwnFolder());
    {
        std::ofstream out("fuzz.ogg", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    try {
        Audio::StreamedSound stream(Audio::StreamedSoundKind::Effects, L"fuzz.ogg", true);
        stream.Play(1.0f);
        int16_t samples[512];
        device.Render(samples);
        device.RunStreamPass(0.05f);
        device.Update(0.05f);
    } catch (const Resource::Exception&) {
    }
    std::filesystem::current_path(previous);
    return 0;
}
