// JPEG reading for the patch window through libjpeg.
#include "patching/PatchPictures.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

namespace Patching {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps
// back to the decoder with the message kept. Nothing between the jump and its target
// owns resources but libjpeg's own, which jpeg_destroy_decompress frees.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void ExitByJump(j_common_ptr info)
{
    auto* jump = reinterpret_cast<ErrorJump*>(info->err);
    info->err->format_message(info, jump->message);
    std::longjmp(jump->back, 1);
}

// Warnings (a little corrupt data) are not fatal and not printed.
void Quiet(j_common_ptr) {}

}  // namespace

std::optional<PatchPicture> DecodeJpeg(std::span<const uint8_t> bytes, std::string& error)
{
    if (bytes.empty()) {
        error = "no picture data";
        return std::nullopt;
    }
    if (bytes.size() > 0xFFFFFFFFu) {
        error = "picture data too large";
        return std::nullopt;
    }
    PatchPicture picture;
    jpeg_decompress_struct info{};
    ErrorJump jump{};
    info.err = jpeg_std_error(&jump.manager);
    jump.manager.error_exit = ExitByJump;
    jump.manager.output_message = Quiet;
    if (setjmp(jump.back) != 0) {
        jpeg_destroy_decompress(&info);
        error = std::string("not a readable JPEG picture: ") + jump.message;
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxPictureSide ||
        info.image_height > kMaxPictureSide) {
        error = "picture of " + std::to_string(info.image_width) + " x " + std::to_string(info.image_height) +
                " pixels is outside 1 to " + std::to_string(kMaxPictureSide) + " a side";
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    picture.width = info.output_width;
    picture.height = info.output_height;
    picture.rgba.resize(size_t(picture.width) * picture.height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.rgba.data() + size_t(info.output_scanline) * picture.width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Data cut short reaches here as a warning with the rest of the picture grey.
    const bool whole = info.err->num_warnings == 0;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (!whole) {
        error = "the JPEG picture is damaged or cut short";
        return std::nullopt;
    }
    return picture;
}

std::optional<PatchPicture> LoadPatchPicture(int id)
{
    const std::span<const uint8_t> bytes = PictureResource(id);
    if (bytes.empty()) return std::nullopt;
    std::string error;
    return DecodeJpeg(bytes, error);
}

}  // namespace Patching
