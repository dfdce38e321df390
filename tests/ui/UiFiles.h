// A temporary content folder that is the current directory for one test, with writers
// for the UI's files (settings as UTF-8 XML, image definitions as UTF-16LE text).
#pragma once

#include "support/TestSupport.h"

#include <filesystem>
#include <string>

namespace UiTest {

class ContentFolder {
public:
    ContentFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(folder_.Path()); }
    ~ContentFolder() { std::filesystem::current_path(previous_); }
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

    void Text(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories((folder_.Path() / path).parent_path());
        TestSupport::WriteFileText(folder_.Path() / path, text);
    }
    // ASCII text as UTF-16LE units.
    void WideText(const std::string& path, const std::string& text)
    {
        std::vector<uint8_t> bytes;
        for (const char c : text) bytes.insert(bytes.end(), {uint8_t(c), 0});
        Bytes(path, bytes);
    }
    void Bytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::create_directories((folder_.Path() / path).parent_path());
        TestSupport::WriteFileBytes(folder_.Path() / path, bytes);
    }
    const std::filesystem::path& Path() const { return folder_.Path(); }

private:
    TestSupport::TempDir folder_;
    std::filesystem::path previous_;
};

}  // namespace UiTest
