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

// How far two pictures of one size are apart: the pixels with any channel further apart
// than the tolerance, the largest channel difference, and the mean difference over the
// colour channels. Alpha counts towards a pixel's tolerance, not the mean: the decoder
// gives a picture without alpha an opaque one, and screenshots and goldens hold colour.
struct PictureDifference {
    size_t pixels = 0, outside = 0;
    int largest = 0;
    double mean = 0.0;

    // At least `fraction` of the pixels within the tolerance (two empty pictures are).
    bool Within(double fraction) const { return pixels == 0 || double(pixels - outside) >= fraction * double(pixels); }
};

// The pictures must be of one size.
PictureDifference ComparePictures(const PngImage& a, const PngImage& b, int tolerance);

}  // namespace Platform
