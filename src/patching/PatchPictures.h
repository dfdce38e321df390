// The patch window's pictures: two JPEG files built into the program (400: the
// background, its upper half shown before the notes arrive and its lower half after;
// 401: the launch button's cells), read through libjpeg.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Patching {

constexpr int kBackgroundPicture = 400;
constexpr int kButtonPicture = 401;
// Pictures wider or taller than this are refused before any pixel is read.
constexpr uint32_t kMaxPictureSide = 4096;

// Pixels top row first, four bytes each: red, green, blue, alpha (always 255).
struct PatchPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Decodes a baseline or progressive JPEG. Nothing, with the reason in `error`, for bytes
// that are not one, are cut short, or describe a picture larger than kMaxPictureSide.
std::optional<PatchPicture> DecodeJpeg(std::span<const uint8_t> bytes, std::string& error);

// The bytes of a picture built into the program; empty for an id it does not have.
std::span<const uint8_t> PictureResource(int id);

// A built-in picture decoded; nothing when it is missing or unreadable (the window then
// goes without it).
std::optional<PatchPicture> LoadPatchPicture(int id);

}  // namespace Patching
