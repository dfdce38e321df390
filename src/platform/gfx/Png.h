// PNG files through libpng: 8-bit RGB or RGBA pixels in and out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Platform {

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes per pixel, rows top to bottom
};

// Every PNG colour type and depth becomes 8-bit RGBA. False (and `error` says why,
// from libpng's own error path) for bytes that are not a whole PNG file, and for
// pictures whose pixels could not come from a file of that length.
bool DecodePng(std::span<const uint8_t> bytes, PngImage& image, std::string& error);

// 8-bit pixels, `channels` 3 (RGB) or 4 (RGBA) per pixel, rows top to bottom, default
// compression and filters. Empty on failure.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, uint32_t channels, std::span<const uint8_t> pixels);

}  // namespace Platform
