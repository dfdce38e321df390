// Fonts registered privately from memory, for this process only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Platform {

using FontHandle = uint32_t;  // 0: no font

// Registers a font file's bytes (TrueType or OpenType). The bytes are copied. Returns
// 0 when they are not a font file (no sfnt header).
FontHandle AddFontMemResource(std::span<const uint8_t> bytes);
// False when the handle names no registered font.
bool RemoveFontMemResource(FontHandle handle);
size_t RegisteredFontCount();

}  // namespace Platform

#include <memory>
#include <vector>

namespace Platform {

// The registered fonts' bytes, oldest registration first (the text layer reads them).
std::vector<std::shared_ptr<const std::vector<uint8_t>>> RegisteredFontFiles();

}  // namespace Platform
