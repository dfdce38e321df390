// PNG reading and writing over libpng, with its errors caught on its own path.
#include "platform/gfx/Png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace Platform {

namespace {

// Decodes and encodes PNG data in memory through libpng and measures how far two decoded pictures
// differ. libpng reaches the byte source, the output vector and the error text through the
// pointers registered with it. Its errors go through OnError, which jumps back to the setjmp of
// the function that is running; that branch frees the libpng structures and reports failure.
struct ReadSource {
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

struct ErrorSink {
    std::string text;
};

// libpng requires that an error handler does not return. The message is stored first, as the jump
// carries only the number 1.
void OnError(png_structp png, png_const_charp message)
{
    static_cast<ErrorSink*>(png_get_error_ptr(png))->text = message ? message : "PNG error";
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
    // position never exceeds the size, so the subtraction cannot wrap, and png_error does not
    // return to the copy below.
    if (length > source->bytes.size() - source->position) png_error(png, "the file ends early");
    std::memcpy(out, source->bytes.data() + source->position, length);
    source->position += length;
}

void WriteBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing to do: WriteBytes has already appended the data to the vector.
void Flush(png_structp) {}

// Deflate cannot expand data by more than about 1032 times: a picture larger than
// that for its file is refused before its rows are allocated.
constexpr uint64_t kMaxExpansion = 1100;

}  // namespace

bool DecodePng(std::span<const uint8_t> bytes, PngImage& image, std::string& error)
{
    image = PngImage{};
    // The length is tested first because the signature check reads 8 bytes.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    ErrorSink sink;
    ReadSource source{bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "out of memory";
        return false;
    }
    // Declared before setjmp, like the sink and the source: a jump back runs no destructors, so
    // objects with one must not be created between setjmp and a possible error.
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        image = PngImage{};
        error = sink.text.empty() ? "PNG error" : sink.text;
        return false;
    }
    png_set_read_fn(png, &source, ReadBytes);
    png_set_user_limits(png, 16384, 16384);
    png_read_info(png, info);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    // Computed in 64 bits. A 1000 x 1000 picture needs 4,000,000 bytes, so its file must have at
    // least 3,637 bytes.
    if (uint64_t(width) * height * 4 > bytes.size() * kMaxExpansion) png_error(png, "picture too large for its file");
    // These requests bring every colour type to 8-bit RGBA: palettes, low depths and transparency
    // entries are expanded, 16-bit samples cut to 8, grey spread to three channels, and missing
    // alpha filled with 0xFF.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the requests to the info structure; the row size tested next is only meaningful
    // after it.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t(width) * height * 4);
    rows.resize(height);
    // The rows point into image.rgba, which must not be resized until reading is done.
    for (uint32_t y = 0; y < height; ++y) rows[y] = image.rgba.data() + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a file cut off after its pixels still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    error.clear();
    return true;
}

std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, uint32_t channels, std::span<const uint8_t> pixels)
{
    std::vector<uint8_t> out;
    // Rows are taken as tightly packed; surplus bytes are ignored and too few are refused.
    if ((channels != 3 && channels != 4) || width == 0 || height == 0 ||
        pixels.size() < size_t(width) * height * channels)
        return out;
    ErrorSink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // The order matters: setjmp needs a valid png, and the tests before it short-circuit.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        // Returns a fresh vector, since `out` may already hold part of a file.
        return {};
    }
    png_set_write_fn(png, &out, WriteBytes, Flush);
    png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + size_t(y) * width * channels));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Sizes and loop bounds come from `a` alone, so `b` must hold at least as many pixels.
PictureDifference ComparePictures(const PngImage& a, const PngImage& b, int tolerance)
{
    PictureDifference difference;
    difference.pixels = size_t(a.width) * a.height;
    double sum = 0.0;
    for (size_t p = 0; p < difference.pixels; ++p) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) {
            const int delta = std::abs(int(a.rgba[p * 4 + c]) - int(b.rgba[p * 4 + c]));
            // For (10,20,30,255) against (12,20,25,255) the differences are 2, 0, 5 and 0: worst
            // is 5, the sum grows by 7, and the pixel is outside a tolerance of 4.
            worst = std::max(worst, delta);
            if (c < 3) sum += delta;
        }
        difference.largest = std::max(difference.largest, worst);
        if (worst > tolerance) ++difference.outside;
    }
    if (difference.pixels > 0) difference.mean = sum / double(difference.pixels * 3);
    return difference;
}

}  // namespace Platform
