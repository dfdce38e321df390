// Colour arithmetic of the UI's 32-bit ARGB colours (alpha in the top byte).
#pragma once

#include <cstdint>

namespace UI {

// Red, green and blue each taken as value / 255, raised to the power 2.2 and scaled
// back to 255 (truncated); alpha unchanged.
uint32_t ColourToLinear(uint32_t argb);

// Each channel (0 to 1) times 255, truncated. A channel outside 0 to 1 is held at the
// nearest end instead of spilling into its neighbour's bits.
uint32_t PackColourARGB(float alpha, float red, float green, float blue);
// Red, green and blue times the factor, clamped to 0 to 255; alpha kept.
uint32_t ScaleColourRGB(uint32_t argb, float factor);
// Per channel (a / 255) x (b / 255), packed.
uint32_t MultiplyColours(uint32_t a, uint32_t b);
// Red, green and blue times alpha / 255 (rounded); alpha trunc(alpha / 255 x 255).
uint32_t PremultiplyAlpha(uint32_t argb);

}  // namespace UI
