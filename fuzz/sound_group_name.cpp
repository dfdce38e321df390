// Reads arbitrary text as a sound group's name over a listing that finds no file, then
// chooses with keys taken from the input: the name must parse or fail with its own
// error, and an empty group must choose nothing.
#include "audio/AudioDevice.h"
#include "audio/SoundResources.h"
#include "platform/MessageBox.h"

#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Audio::AudioDevice closed(Audio::AudioDeviceOptions{.noSound = true});
    static Audio::ScopedAudioDevice use(closed);
    TerrainFuzz::Run(data, size, [&](std::wistream& in) {
        const std::wstring name((std::istreambuf_iterator<wchar_t>(in)), std::istreambuf_iterator<wchar_t>());
        Resource::ResourceManager sounds;
        size_t listed = 0;
        Resource::Handle<Audio::SoundGroup> group(sounds.Add(std::make_unique<Audio::SoundGroup>(
            name, &sounds, [&](const std::wstring&, std::vector<std::wstring>&) { ++listed; })));
        if (group->Categories().size() > Audio::kMaxSoundGroupVariables || listed == 0) __builtin_trap();
        for (size_t i = 0; i + 5 <= size && i < 50; i += 5) {
            Audio::ClassificationKey key;
            for (size_t k = 0; k < 5; ++k) key[k] = data[i + k] % 9;
            if (group->Choose(key)) __builtin_trap();
        }
    });
    Platform::ClearRecordedMessageBoxes();
    return 0;
}
