// Shared test helpers: a temporary folder per test and whole-file reads and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void WriteFileText(const std::filesystem::path& path, std::string_view text);

// The build folder (where Content.dskp and the programs are) and the source folder.
std::filesystem::path BuildDir();
std::filesystem::path SourceDir();

// A program run as a person runs it from a shell: its exit status (128 + the signal
// that ended it) and its two output streams.
struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};
// Runs the program with the arguments, each passed as one word, in `folder` (the test's
// own current folder when empty).
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& folder = {});

}  // namespace TestSupport
