// A temporary content folder made the current one, with UTF-16 text and byte files.
#pragma once

#include "Resource/Exception.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace RendererTest {

// Runs in a folder as the client runs in its content (files are found below it).
struct InFolder {
    explicit InFolder(const std::filesystem::path& folder) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(previous); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    std::filesystem::path previous;
};

// The sample content's files (the effects among them).
inline std::filesystem::path ContentFiles() { return TestSupport::SourceDir() / "content" / "files"; }

class ContentFolder : public ::testing::Test {
protected:
    ContentFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
    ~ContentFolder() override { std::filesystem::current_path(previous_); }

    void WriteText(const std::string& name, const std::wstring& text)
    {
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        Platform::AppendUtf16Le(bytes, text);
        WriteBytes(name, bytes);
    }
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::filesystem::path path = dir_.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        TestSupport::WriteFileBytes(path, bytes);
    }

    // The details of the Resource::Exception the call raises ("" when none).
    template <class F> static std::wstring ErrorOf(F&& f)
    {
        try {
            f();
        } catch (const Resource::Exception& error) {
            return error.Details();
        }
        return L"";
    }

    TestSupport::TempDir dir_;

private:
    std::filesystem::path previous_;
};

}  // namespace RendererTest
