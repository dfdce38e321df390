// JPEG reading for the patch window through libjpeg.
#include "patching/PatchPictures.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <memory>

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

namespace {

enum class Outcome { Read, Failed, Damaged, Oversized };

// Everything the decoding touches lives here, not in the frame that calls setjmp, so a
// jump back leaves nothing of it in a clobbered register.
struct Decoding {
    jpeg_decompress_struct info{};
    ErrorJump jump{};
    PatchPicture picture;
};

Outcome Decode(Decoding& d, std::span<const uint8_t> bytes)
{
    d.info.err = jpeg_std_error(&d.jump.manager);
    d.jump.manager.error_exit = ExitByJump;
    d.jump.manager.output_message = Quiet;
    if (setjmp(d.jump.back) != 0) return Outcome::Failed;
    jpeg_create_decompress(&d.info);
    jpeg_mem_src(&d.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.info, TRUE);
    if (d.info.image_width == 0 || d.info.image_height == 0 || d.info.image_width > kMaxPictureSide ||
        d.info.image_height > kMaxPictureSide)
        return Outcome::Oversized;
    d.info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&d.info);
    d.picture.width = d.info.output_width;
    d.picture.height = d.info.output_height;
    d.picture.rgba.resize(size_t(d.picture.width) * d.picture.height * 4);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = d.picture.rgba.data() + size_t(d.info.output_scanline) * d.picture.width * 4;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    // Data cut short reaches here as a warning, the rest of the picture made up.
    const bool whole = d.info.err->num_warnings == 0;
    jpeg_finish_decompress(&d.info);
    return whole ? Outcome::Read : Outcome::Damaged;
}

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
    auto d = std::make_unique<Decoding>();
    const Outcome outcome = Decode(*d, bytes);
    const uint32_t width = d->info.image_width, height = d->info.image_height;
    jpeg_destroy_decompress(&d->info);
    switch (outcome) {
    case Outcome::Read: return std::move(d->picture);
    case Outcome::Failed: error = std::string("not a readable JPEG picture: ") + d->jump.message; break;
    case Outcome::Damaged: error = "the JPEG picture is damaged or cut short"; break;
    case Outcome::Oversized:
        error = "picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is outside 1 to " +
                std::to_string(kMaxPictureSide) + " a side";
        break;
    }
    return std::nullopt;
}

std::optional<PatchPicture> LoadPatchPicture(int id)
{
    const std::span<const uint8_t> bytes = PictureResource(id);
    if (bytes.empty()) return std::nullopt;
    std::string error;
    return DecodeJpeg(bytes, error);
}

}  // namespace Patching
