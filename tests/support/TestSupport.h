// Shared test helpers: a temporary folder per test, whole-file reads and writes, programs
// run to their end, and bounded waits on a condition.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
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
// A text's bytes as they stand (no terminator).
std::vector<uint8_t> TextBytes(std::string_view text);
// A text file in UTF-16 (little-endian, with its byte order mark), as the content's
// text files are stored.
std::vector<uint8_t> Utf16File(std::wstring_view text);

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
// The same for one of the project's tools, by its name (`dkrobj`), as the build made it.
ProgramRun RunTool(std::string_view tool, const std::vector<std::string>& args,
                   const std::filesystem::path& folder = {});

// Polls `ready` until it holds, for at most a limit generous enough for a loaded machine
// running the sanitizers (the limit only ends a wait for what never comes); whether it
// held.
template <class Ready> bool WaitUntil(Ready ready, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace TestSupport
