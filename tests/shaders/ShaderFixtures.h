// Helpers shared by the shader tests: fragment file text as the files store it, a
// temporary working folder, and fragment tables parsed from small texts.
#pragma once

#include "app/Log.h"
#include "platform/Text.h"
#include "shaders/FragmentSet.h"
#include "shaders/ShaderFragments.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ShaderFixtures {

// The UTF-16LE bytes of ASCII text after a byte-order mark, as fragment files are stored.
inline std::vector<uint8_t> FileBytes(std::string_view text)
{
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    Platform::AppendUtf16Le(bytes, std::wstring(text.begin(), text.end()));
    return bytes;
}

// Parses the text as the file at `path` into the tables.
inline void Parse(Renderer::FragmentTables& tables, std::string_view text, const std::wstring& path = L"Test.ffx")
{
    Renderer::ParseFragmentFileBytes(tables, path, FileBytes(text));
}

// A set's fragments as stage and name ("3create_binormal"), in list order.
inline std::vector<std::string> StagedNames(const Renderer::FragmentSet& set)
{
    std::vector<std::string> names;
    for (const Renderer::FragmentSet::StagedFragment& f : set.fragments)
        names.push_back(std::to_string(f.stage) + f.name);
    return names;
}

// A temporary folder made the current folder for one test.
class WorkFolder {
public:
    // The folder is the working folder and the user's cache folder's parent: the disk
    // cache goes to Path()/duskreach/ShaderCache.
    WorkFolder() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir_.Path());
        if (const char* cache = std::getenv("XDG_CACHE_HOME")) previousCache_ = cache;
        setenv("XDG_CACHE_HOME", dir_.Path().c_str(), 1);
    }
    ~WorkFolder()
    {
        std::filesystem::current_path(previous_);
        if (previousCache_) setenv("XDG_CACHE_HOME", previousCache_->c_str(), 1);
        else unsetenv("XDG_CACHE_HOME");
    }
    const std::filesystem::path& Path() const { return dir_.Path(); }
    std::filesystem::path ShaderCache() const { return dir_.Path() / "duskreach" / "ShaderCache"; }

    // Writes Shaders/Renderer/<name>.ffx for all eighteen names: the given texts, and
    // empty files for the rest.
    void WriteFragmentFiles(const std::vector<std::pair<std::string, std::string>>& texts) const
    {
        std::filesystem::create_directories(dir_.Path() / "Shaders" / "Renderer");
        for (std::wstring_view name : Renderer::kFragmentFileNames) {
            std::string text;
            for (const auto& [file, content] : texts) {
                if (std::wstring(file.begin(), file.end()) == name) text = content;
            }
            TestSupport::WriteFileBytes(dir_.Path() / Platform::Utf8FromWide(Renderer::FragmentFilePath(name)),
                                        FileBytes(text));
        }
    }

private:
    TestSupport::TempDir dir_;
    std::filesystem::path previous_;
    std::optional<std::string> previousCache_;
};

// A log that keeps its lines, made the calling thread's current log while it lives.
class CaptureLog : public Utility::LogSink {
public:
    CaptureLog() : LogSink("Capture", 1) { Utility::SetCurrentLog(this); }
    ~CaptureLog() override { Utility::SetCurrentLog(nullptr); }
    void Write(const Utility::LogStamp& stamp, std::wstring_view text) override
    {
        const std::lock_guard lock(mutex_);
        lines_.emplace_back(stamp.level, std::wstring(text));
    }
    std::vector<std::pair<Utility::LogLevel, std::wstring>> Lines()
    {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    // The lines above the debug level.
    std::vector<std::pair<Utility::LogLevel, std::wstring>> Reported()
    {
        std::vector<std::pair<Utility::LogLevel, std::wstring>> kept;
        for (auto& line : Lines())
            if (line.first != Utility::LogLevel::Debug) kept.push_back(std::move(line));
        return kept;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<Utility::LogLevel, std::wstring>> lines_;
};

}  // namespace ShaderFixtures
