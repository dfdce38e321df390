// The patch window's pictures: the two built into the program, JPEG reading, and
// whatever else arrives as a picture refused with a reason.
#include "patching/PatchPictures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace {

using Patching::DecodeJpeg;

// A width x height JPEG: the left half red, the right half blue, at top quality.
std::vector<uint8_t> Encode(uint32_t width, uint32_t height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // libjpeg reports through the error manager, so it has to be in place before
    // jpeg_create_compress, the first call that can fail.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // With a null buffer and size zero the library allocates the memory itself. Both variables are
    // final once jpeg_finish_compress has run, hence the copy after it and the free that follows.
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, which therefore has to be set first.
    jpeg_set_defaults(&info);
    // TRUE keeps the quantisation tables within the baseline range, and a baseline file carries
    // the SOF0 marker that WithSize looks for.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One row serves for every scanline, as the picture does not change from top to bottom.
    std::vector<JSAMPLE> row(size_t(width) * 3);
    for (uint32_t x = 0; x < width; ++x) {
        const bool left = x < width / 2;
        row[x * 3 + 0] = left ? 220 : 20;
        row[x * 3 + 1] = 30;
        row[x * 3 + 2] = left ? 20 : 200;
    }
    for (uint32_t y = 0; y < height; ++y) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(memory, memory + size);
    std::free(memory);
    return out;
}

// The bytes with the frame header's height and width set (the first SOF0 marker).
std::vector<uint8_t> WithSize(std::vector<uint8_t> bytes, uint16_t width, uint16_t height)
{
    // After the marker come two length bytes and one for the precision, so the height lies at
    // offsets 5 and 6 and the width at 7 and 8, high byte first: a width of 5000 is written as
    // 0x13, 0x88. The bound keeps i + 8 inside the data.
    for (size_t i = 0; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = uint8_t(height >> 8);
            bytes[i + 6] = uint8_t(height);
            bytes[i + 7] = uint8_t(width >> 8);
            bytes[i + 8] = uint8_t(width);
            return bytes;
        }
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

}  // namespace

TEST(PatchPictures, TheProgramCarriesBothPicturesInTheirLayout)
{
    const auto background = Patching::LoadPatchPicture(Patching::kBackgroundPicture);
    ASSERT_TRUE(background);
    // Two 700 x 400 halves stacked.
    EXPECT_EQ(background->width, 700u);
    EXPECT_EQ(background->height, 800u);
    const auto button = Patching::LoadPatchPicture(Patching::kButtonPicture);
    ASSERT_TRUE(button);
    // Three cells of 95 x 35 in the left 95/128 of the sheet, each 35/128 of its height.
    EXPECT_EQ(button->width * 95 / 128, 95u);
    // A sheet 128 rows high gives exactly 35, and the three cells then fill 105 of its rows.
    EXPECT_EQ(button->height * 35 / 128, 35u);
    for (const int other : {0, 399, 402})
        EXPECT_TRUE(Patching::PictureResource(other).empty()) << other;
    EXPECT_FALSE(Patching::LoadPatchPicture(402));
}

TEST(PatchPictures, PixelsComeOutTopRowFirstInRedGreenBlueAlpha)
{
    std::string error;
    const auto picture = DecodeJpeg(Encode(32, 16), error);
    ASSERT_TRUE(picture) << error;
    ASSERT_EQ(picture->width, 32u);
    ASSERT_EQ(picture->height, 16u);
    ASSERT_EQ(picture->rgba.size(), 32u * 16u * 4u);
    // JPEG loses a little even at top quality, so a colour may be off by up to 12; alpha has to be
    // exactly 255.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 12; };
    // Both points lie well away from the edge between the colours at x = 16, where the compression
    // may blend them. The second is pixel 14 * 32 + 29 = 477, byte 1908.
    for (const auto& [x, y, r, b] : {std::tuple(2, 1, 220, 20), std::tuple(29, 14, 20, 200)}) {
        const uint8_t* p = &picture->rgba[(size_t(y) * 32 + x) * 4];
        EXPECT_TRUE(near(p[0], r) && near(p[1], 30) && near(p[2], b) && p[3] == 255)
            << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " " << int(p[3]);
    }
}

TEST(PatchPictures, WhatIsNoPictureIsRefusedWithAReason)
{
    // WithSize changes just the header while the pixels stay 64 x 48, so the size refusals rest on
    // what the header claims. The first 40 bytes end before the frame header.
    const std::vector<uint8_t> good = Encode(64, 48);
    const std::vector<uint8_t> background(Patching::PictureResource(Patching::kBackgroundPicture).begin(),
                                          Patching::PictureResource(Patching::kBackgroundPicture).end());
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"nothing", {}, "no picture data"},
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'}, "not a readable JPEG picture"},
        {"the start marker alone", {0xFF, 0xD8}, "not a readable JPEG picture"},
        {"the header alone", std::vector<uint8_t>(good.begin(), good.begin() + 40), "not a readable JPEG picture"},
        {"cut in the pixels", std::vector<uint8_t>(background.begin(), background.begin() + background.size() / 2),
         "damaged or cut short"},
        {"too wide", WithSize(good, 5000, 48), "outside 1 to 4096"},
        {"too tall", WithSize(good, 64, 4097), "outside 1 to 4096"},
        {"no rows", WithSize(good, 64, 0), "JPEG"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DecodeJpeg(c.bytes, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    // The largest side allowed is read.
    std::string error;
    // With 4097 refused above, this fixes the limit from both sides; eight rows keep the picture
    // small.
    EXPECT_TRUE(DecodeJpeg(Encode(4096, 8), error)) << error;
}
