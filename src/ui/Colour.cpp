// Colour arithmetic.
#include "ui/Colour.h"

#include "app/MathHelpers.h"

#include <array>
#include <cmath>

namespace UI {

namespace {

// The power of each of the 256 channel values, worked out once: a drawing's colour
// changes with every dimmed or tinted control.
const std::array<uint8_t, 256>& LinearChannels()
{
    // Built on the first call; C++ makes the initialisation of a local static happen once even
    // when threads race for it. Values truncate: 128 gives about 55.98 and is stored as 55.
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> values{};
        for (uint32_t value = 0; value < 256; ++value) {
            const float linear = std::pow(static_cast<float>(value) / 255.0f, 2.2f) * 255.0f;
            values[value] = static_cast<uint8_t>(Utility::CheckedFloatToInt<uint32_t>(linear));
        }
        return values;
    }();
    return table;
}

uint32_t ChannelToLinear(uint32_t value)
{
    return LinearChannels()[value & 0xFF];
}

float Channel(uint32_t argb, int shift)
{
    return static_cast<float>((argb >> shift) & 0xFF) / 255.0f;
}

uint32_t Byte(float value)
{
    // The conversion's uint8_t range keeps a channel within its own byte, and the unsigned 32-bit
    // result can be shifted by 24 without touching a sign bit.
    return Utility::CheckedFloatToInt<uint8_t>(value);
}

}  // namespace

uint32_t ColourToLinear(uint32_t argb)
{
    const uint32_t r = ChannelToLinear((argb >> 16) & 0xFF);
    const uint32_t g = ChannelToLinear((argb >> 8) & 0xFF);
    const uint32_t b = ChannelToLinear(argb & 0xFF);
    return (argb & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

uint32_t PackColourARGB(float alpha, float red, float green, float blue)
{
    return Byte(alpha * 255.0f) << 24 | Byte(red * 255.0f) << 16 | Byte(green * 255.0f) << 8 | Byte(blue * 255.0f);
}

uint32_t ScaleColourRGB(uint32_t argb, float factor)
{
    if (factor == 1.0f) return argb;
    // Channels are scaled as 0 to 255 values, so 200 x 1.5 = 300 is held at 255.
    auto scaled = [&](int shift) { return Byte(static_cast<float>((argb >> shift) & 0xFF) * factor) << shift; };
    return (argb & 0xFF000000u) | scaled(16) | scaled(8) | scaled(0);
}

uint32_t MultiplyColours(uint32_t a, uint32_t b)
{
    // Multiplying 128 by 128 gives 0.502 x 0.502 x 255, about 64.25, packed as 64.
    return PackColourARGB(Channel(a, 24) * Channel(b, 24), Channel(a, 16) * Channel(b, 16),
                          Channel(a, 8) * Channel(b, 8), Channel(a, 0) * Channel(b, 0));
}

uint32_t PremultiplyAlpha(uint32_t argb)
{
    const float alpha = Channel(argb, 24);
    // The added 0.5 turns truncation into rounding: alpha 128 and channel 101 give 50.7 + 0.5,
    // stored as 51.
    auto channel = [&](int shift) { return Byte(alpha * static_cast<float>((argb >> shift) & 0xFF) / 255.0f * 255.0f + 0.5f) << shift; };
    return Byte(alpha * 255.0f) << 24 | channel(16) | channel(8) | channel(0);
}

}  // namespace UI
