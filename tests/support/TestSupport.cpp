// Shared test helpers.
#include "TestSupport.h"

#include "platform/Text.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace TestSupport {

// A folder counts as claimed only when create_directories returns true, which means it made a new
// directory. A name that already exists gives false, and the next attempt draws another number.
// Other failures throw from create_directories itself.
TempDir::TempDir()
{
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("dkr-test-" + std::to_string(entropy()) + std::to_string(attempt));
        if (std::filesystem::create_directories(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("could not make a temporary folder");
}

TempDir::~TempDir()
{
    // The error_code overload keeps remove_all from throwing out of the destructor; what cannot be
    // removed stays behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

// Read and written at once into the caller's kind of buffer: a character at a time, or
// a copy between a string and a byte vector, costs seconds for the larger files (the
// client program is some hundred megabytes) in the sanitizer build.
template <class Buffer>
Buffer ReadWhole(const std::filesystem::path& path)
{
    // Opening at the end lets tellg give the size, so the buffer is allocated once.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    const std::streamoff size = in.tellg();
    in.seekg(0);
    // An empty file also comes this way and gives an empty buffer.
    if (size <= 0) return Buffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());   // no size told
    Buffer bytes(static_cast<size_t>(size), 0);
    // A short read sets the fail bit, so a file that shrank after it was measured throws instead
    // of returning zero padding.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

void WriteWhole(const std::filesystem::path& path, const void* data, size_t size)
{
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    return ReadWhole<std::vector<uint8_t>>(path);
}

std::string ReadFileText(const std::filesystem::path& path)
{
    return ReadWhole<std::string>(path);
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    WriteWhole(path, bytes.data(), bytes.size());
}

void WriteFileText(const std::filesystem::path& path, std::string_view text)
{
    WriteWhole(path, text.data(), text.size());
}

namespace {

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    // Nothing is special to the shell inside single quotes except the quote itself, so each one
    // closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

// Runs the command in a subshell with both streams sent to files in a scratch folder and the exit
// status echoed to a third. The results are read before the scratch folder is removed on return.
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& folder)
{
    TempDir scratch;
    std::string command = Quote(program.string());
    for (const auto& arg : args) command += " " + Quote(arg);
    // With && a failed cd stops the program from running, and the status is then that of cd.
    if (!folder.empty()) command = "cd " + Quote(folder.string()) + " && " + command;
    const auto out = scratch / "out", err = scratch / "err", status = scratch / "status";
    const std::string shell = "(" + command + ") >" + Quote(out.string()) + " 2>" + Quote(err.string()) +
                              "; echo $? >" + Quote(status.string());
    // The shell's own result is that of the final echo, so a program that exits with 3 does not
    // throw here; its 3 comes from the status file.
    if (std::system(shell.c_str()) != 0) throw std::runtime_error("the shell failed to run " + program.string());
    return {std::stoi(ReadFileText(status)), ReadFileText(out), ReadFileText(err)};
}

std::vector<uint8_t> TextBytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

std::vector<uint8_t> Utf16File(std::wstring_view text)
{
    // The byte order mark comes first: "A" gives ff fe 41 00.
    std::vector<uint8_t> bytes{0xff, 0xfe};
    Platform::AppendUtf16Le(bytes, text);
    return bytes;
}

ProgramRun RunTool(std::string_view tool, const std::vector<std::string>& args, const std::filesystem::path& folder)
{
    return RunProgram(BuildDir() / "tools" / tool / tool, args, folder);
}

std::filesystem::path BuildDir()
{
    return DKR_BUILD_DIR;
}

std::filesystem::path SourceDir()
{
    return DKR_SOURCE_DIR;
}

}  // namespace TestSupport
