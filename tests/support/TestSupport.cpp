// Shared test helpers.
#include "TestSupport.h"

#include "platform/Text.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace TestSupport {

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
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // Read at once: a character at a time costs seconds for the larger files in the
    // sanitizer build.
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size <= 0) return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};   // no size told
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

std::string ReadFileText(const std::filesystem::path& path)
{
    const auto bytes = ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteFileText(const std::filesystem::path& path, std::string_view text)
{
    WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

namespace {

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& folder)
{
    TempDir scratch;
    std::string command = Quote(program.string());
    for (const auto& arg : args) command += " " + Quote(arg);
    if (!folder.empty()) command = "cd " + Quote(folder.string()) + " && " + command;
    const auto out = scratch / "out", err = scratch / "err", status = scratch / "status";
    const std::string shell = "(" + command + ") >" + Quote(out.string()) + " 2>" + Quote(err.string()) +
                              "; echo $? >" + Quote(status.string());
    if (std::system(shell.c_str()) != 0) throw std::runtime_error("the shell failed to run " + program.string());
    return {std::stoi(ReadFileText(status)), ReadFileText(out), ReadFileText(err)};
}

std::vector<uint8_t> TextBytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

std::vector<uint8_t> Utf16File(std::wstring_view text)
{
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
