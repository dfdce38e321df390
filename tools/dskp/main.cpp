// dskp: makes, lists, reads, changes and checks pack files with the reader and
// writer the game uses. A failed operation is one line on standard error and exit
// status 1; a wrong command line prints the usage there and exits 2.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "file/Exceptions.h"
#include "file/MappedFile.h"
#include "file/PackFile.h"
#include "file/PackVerify.h"
#include "platform/Text.h"
#include "support/ToolUsage.h"

namespace {

const Tools::ToolUsage kUsage("dskp", {
    {"create PACK DIR", "a new pack of the files below DIR"},
    {"list PACK [PATTERN]", "the pack's files (those PATTERN matches), a line each"},
    {"cat PACK PATH", "a file of the pack on standard output"},
    {"add PACK PATH FILE", "FILE written into the pack at PATH"},
    {"rm PACK PATH", "a file deleted from the pack"},
    {"verify PACK", "the pack's records and digests checked"},
});

// A wrong command line; the line above the usage, when it says more than the usage does.
struct UsageError {
    std::string message;
};

std::wstring Wide(const std::string& text)
{
    return Platform::WideFromUtf8(text);
}

std::string Utf8(const std::wstring& text)
{
    return Platform::Utf8FromWide(text);
}

// Reading commands must not create a pack where there is none.
std::unique_ptr<File::PackFile> OpenExisting(const std::string& path, bool writable)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) throw std::runtime_error("no pack file at " + path);
    return File::PackFile::Open(Wide(path), writable);
}

// A loose file's bytes, read through a mapped view as the game reads them.
std::vector<uint8_t> ReadDiskFile(const std::string& path)
{
    File::MappedFile file(Wide(path), false);
    if (file.GetSize() == 0) return {};
    const File::PackChunkRef view = file.MapEntireFile();
    if (view->Length() != file.GetSize()) throw std::runtime_error(path + " is too large for a pack");
    const auto bytes = view->Bytes();
    return {bytes.begin(), bytes.end()};
}

void Create(const std::string& packPath, const std::string& folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) throw std::runtime_error("no folder at " + folder);
    if (std::filesystem::exists(packPath, error) && std::filesystem::file_size(packPath, error) != 0)
        throw std::runtime_error(packPath + " already exists");
    // Sorted, so that the same folder always gives the same pack.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    const auto pack = File::PackFile::Open(Wide(packPath), true);
    for (const auto& file : files) {
        const std::string relative = std::filesystem::relative(file, folder).generic_string();
        const std::vector<uint8_t> data = ReadDiskFile(file.string());
        pack->WriteFile(Wide(relative), data);
    }
    pack->UpdateDigests();
}

void List(const std::string& packPath, const std::vector<std::string>& rest)
{
    const auto pack = OpenExisting(packPath, false);
    if (rest.empty()) {
        File::VerifyPack(
            *pack, [](const std::wstring& path, const File::PackChunkView&) { std::printf("%s\n", Utf8(path).c_str()); },
            false);
        return;
    }
    for (auto listing = pack->List(Wide(rest[0])); !listing.Current().empty(); listing.Advance())
        std::printf("%s\n", Utf8(listing.Current()).c_str());
}

void Cat(const std::string& packPath, const std::string& path)
{
    const auto pack = OpenExisting(packPath, false);
    const File::PackChunkRef record = pack->OpenFile(Wide(path));
    const auto data = File::PackFileData(*record);
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), stdout) != data.size())
        throw std::runtime_error("could not write to standard output");
}

void Add(const std::string& packPath, const std::string& path, const std::string& file)
{
    const std::vector<uint8_t> data = ReadDiskFile(file);
    const auto pack = File::PackFile::Open(Wide(packPath), true);
    pack->WriteFile(Wide(path), data);
    pack->UpdateDigests();
}

void Remove(const std::string& packPath, const std::string& path)
{
    const auto pack = OpenExisting(packPath, true);
    pack->DeleteFile(Wide(path));
    pack->UpdateDigests();
}

void Verify(const std::string& packPath)
{
    // Read-only, so that verifying never changes the pack; the FREE chain is walked too.
    const auto pack = OpenExisting(packPath, false);
    const File::PackReport report = File::VerifyPack(*pack);
    std::printf("%u files, %u directories, %u free records, %llu data bytes, %u digests checked\n", report.files,
                report.directories, report.freeRecords, static_cast<unsigned long long>(report.fileBytes),
                report.digestsChecked);
    // A file without a digest holds bytes nothing checked (what an unfinished write leaves).
    if (!report.undigested.empty())
        throw std::runtime_error(std::to_string(report.undigested.size()) +
                                 " file(s) without a digest, whose bytes were never checked, the first " +
                                 Utf8(report.undigested.front()));
}

void Run(const std::vector<std::string>& args)
{
    if (args.size() < 2) throw UsageError{};
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 2, args.end());
    auto need = [&](size_t minimum, size_t maximum) {
        if (rest.size() < minimum || rest.size() > maximum) throw UsageError{};
    };
    if (command == "create") {
        need(1, 1);
        Create(args[1], rest[0]);
    } else if (command == "list") {
        need(0, 1);
        List(args[1], rest);
    } else if (command == "cat") {
        need(1, 1);
        Cat(args[1], rest[0]);
    } else if (command == "add") {
        need(2, 2);
        Add(args[1], rest[0], rest[1]);
    } else if (command == "rm") {
        need(1, 1);
        Remove(args[1], rest[0]);
    } else if (command == "verify") {
        need(0, 0);
        Verify(args[1]);
    } else {
        throw UsageError{"dskp: unknown command \"" + command + "\""};
    }
}

// One line, whatever the error text holds.
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    try {
        Run(std::vector<std::string>(argv + 1, argv + argc));
        if (std::fflush(stdout) != 0) throw std::runtime_error("could not write to standard output");
        return 0;
    } catch (const UsageError& error) {
        if (!error.message.empty()) std::fprintf(stderr, "%s\n", OneLine(error.message).c_str());
        return kUsage.Bad();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dskp: %s\n", OneLine(error.what()).c_str());
        return 1;
    }
}
