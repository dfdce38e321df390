// Colour conversions.
#include "ui/Colour.h"

#include "app/MathHelpers.h"

#include <cmath>

namespace UI {

namespace {

uint32_t ChannelToLinear(uint32_t value)
{
    const float linear = std::pow(static_cast<float>(value) / 255.0f, 2.2f) * 255.0f;
    return Utility::CheckedFloatToInt<uint32_t>(linear);
}

}  // namespace

uint32_t ColourToLinear(uint32_t argb)
{
    const uint32_t r = ChannelToLinear((argb >> 16) & 0xFF);
    const uint32_t g = ChannelToLinear((argb >> 8) & 0xFF);
    const uint32_t b = ChannelToLinear(argb & 0xFF);
    return (argb & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

}  // namespace UI
