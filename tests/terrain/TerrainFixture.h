// Terrain files for tests: a writable pack in a temporary folder, made the process
// pack while the fixture lives, with text files written as UTF-16LE with a byte-order
// mark. Every parked resource of the default manager goes when the fixture does.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Resource/ResourceManager.h"
#include "file/PackFile.h"
#include "platform/Text.h"
#include "support/ReportedErrors.h"
#include "support/TestSupport.h"

namespace TerrainTest {

inline std::vector<uint8_t> TextFile(const std::wstring& text)
{
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    Platform::AppendUtf16Le(bytes, text);
    return bytes;
}

class PackedFiles {
public:
    PackedFiles() : pack_(File::PackFile::Open((dir_.Path() / "Content.dskp").wstring(), true))
    {
        File::SetProcessPack(pack_.get());
    }
    ~PackedFiles()
    {
        Resource::CollectGarbage(0);
        File::SetProcessPack(nullptr);
    }
    PackedFiles(const PackedFiles&) = delete;
    PackedFiles& operator=(const PackedFiles&) = delete;

    void Add(const std::wstring& path, const std::wstring& text) { pack_->WriteFile(path, TextFile(text)); }
    void AddBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) { pack_->WriteFile(path, bytes); }
    const std::filesystem::path& Folder() const { return dir_.Path(); }

private:
    TestSupport::TempDir dir_;
    std::unique_ptr<File::PackFile> pack_;
};

using TestSupport::ReportedErrors;

// How the text of a critical generation error begins.
inline const std::string CriticalError = "\"Critical Terrain Generation Error\": ";

// The text of the Resource::Exception that `read` throws, or "" when it throws none.
template <class Read> std::string ErrorOf(Read&& read)
{
    try {
        read();
    } catch (const Resource::Exception& error) {
        return error.what();
    }
    return "";
}

}  // namespace TerrainTest
