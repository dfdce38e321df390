// Colour conversions of the UI's 32-bit ARGB colours.
#pragma once

#include <cstdint>

namespace UI {

// Red, green and blue each taken as value / 255, raised to the power 2.2 and scaled
// back to 255 (truncated); alpha unchanged.
uint32_t ColourToLinear(uint32_t argb);

}  // namespace UI
