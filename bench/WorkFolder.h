// A temporary folder that is the current folder while it lives, and the bytes of the
// game's UTF-16 text files written into such folders and into benchmark packs.
#pragma once

#include "platform/Text.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace Bench {

// A UTF-16LE text file with its byte-order mark.
inline std::vector<uint8_t> TextFile(const std::wstring& text)
{
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    Platform::AppendUtf16Le(bytes, text);
    return bytes;
}

// A fresh folder under the system's temporary folder that is the current folder while
// it lives (object type paths are looked up below the current folder); removed after.
class WorkFolder {
public:
    explicit WorkFolder(const std::string& prefix)
        : dir_(std::filesystem::temp_directory_path() / (prefix + std::to_string(std::random_device{}()))),
          previous_(std::filesystem::current_path())
    {
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~WorkFolder()
    {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& Path() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

}  // namespace Bench
