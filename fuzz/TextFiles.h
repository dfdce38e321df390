// Writes the game's text files (UTF-16LE with a byte-order mark) for fuzz targets that
// read object types from a folder of their own.
#pragma once

#include "platform/Text.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline void WriteText(const std::filesystem::path& path, const std::wstring& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    Platform::AppendUtf16Le(bytes, text);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}
