// Feeds arbitrary text to the value readers of the sound, decal and screen shake events:
// each must read or fail with its own error.
#include "animation/DecalEvents.h"
#include "animation/ScreenShake.h"
#include "animation/SoundEvents.h"

#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainFuzz::Run(data, size, [&](std::wistream& in) {
        const std::wstring value((std::istreambuf_iterator<wchar_t>(in)), std::istreambuf_iterator<wchar_t>());
        const auto attempt = [](auto&& read) {
            try {
                read();
            } catch (const Resource::Exception&) {
            }
        };
        attempt([&] {
            const Animation::SoundEventValue sound = Animation::ParseSoundEventValue(value);
            if (sound.file.empty()) __builtin_trap();
            Animation::RandomRange(sound.volume - sound.volumeVariance, sound.volume + sound.volumeVariance);
            Animation::RandomRange(1.0f - sound.pitchDecrease, 1.0f + sound.pitchIncrease);
        });
        attempt([&] { Animation::ParseDecalValue(value); });
        attempt([&] {
            Animation::ShakeEvent shake;
            Animation::ParseShakeValue(value, shake);
        });
    });
    return 0;
}
