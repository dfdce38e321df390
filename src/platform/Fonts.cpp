// Private font registrations. The bytes are kept for the fonts that FreeType reads.
#include "platform/Fonts.h"

#include <map>
#include <mutex>
#include <vector>

namespace Platform {

namespace {

// Keeps copies of fonts registered from memory in a map guarded by one mutex. AddFontMemResource
// checks the header before taking the lock, then stores the bytes under a new handle.
// RegisteredFontFiles hands out shared pointers, so bytes a caller holds outlive a later
// RemoveFontMemResource.
std::mutex g_fontsLock;
std::map<FontHandle, std::shared_ptr<const std::vector<uint8_t>>> g_fonts;
// Starts at 1 because 0 means no font. Rising handles make the map's order the order of
// registration.
FontHandle g_next = 1;

bool HasSfntHeader(std::span<const uint8_t> bytes)
{
    // An sfnt file opens with 12 fixed bytes; the check also covers the four read below.
    if (bytes.size() < 12) return false;
    const uint32_t tag = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    return tag == 0x00010000u || tag == 0x4F54544Fu /* OTTO */ || tag == 0x74727565u /* true */;
}

}  // namespace

FontHandle AddFontMemResource(std::span<const uint8_t> bytes)
{
    if (!HasSfntHeader(bytes)) return 0;
    std::lock_guard<std::mutex> guard(g_fontsLock);
    const FontHandle handle = g_next++;
    g_fonts.emplace(handle, std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()));
    return handle;
}

bool RemoveFontMemResource(FontHandle handle)
{
    std::lock_guard<std::mutex> guard(g_fontsLock);
    return g_fonts.erase(handle) == 1;
}

std::vector<std::shared_ptr<const std::vector<uint8_t>>> RegisteredFontFiles()
{
    std::lock_guard<std::mutex> guard(g_fontsLock);
    std::vector<std::shared_ptr<const std::vector<uint8_t>>> files;
    for (const auto& [handle, bytes] : g_fonts) files.push_back(bytes);
    return files;
}

size_t RegisteredFontCount()
{
    std::lock_guard<std::mutex> guard(g_fontsLock);
    return g_fonts.size();
}

}  // namespace Platform
