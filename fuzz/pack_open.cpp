// Fuzz target: a pack file from arbitrary bytes, opened read-only and writable and
// walked every way the game walks one. Any error must be one of the program's own
// exceptions; a crash, hang or out-of-bounds read is a finding.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "file/PackFile.h"
#include "file/PackVerify.h"
#include "OwnFolder.h"

namespace {

const std::filesystem::path& ScratchPath()
{
    static const std::filesystem::path path = Fuzzing::OwnFolder() / "fuzz.dskp";
    return path;
}

void Walk(File::PackFile& pack)
{
    File::VerifyPack(pack);
    for (const wchar_t* path : {L"Data/Stats.dat", L"data", L"a/b/c", L"", L"x//y"}) {
        if (pack.IsFile(path)) File::PackFileData(*pack.OpenFile(path));
        if (pack.IsDirectory(path)) {
            for (auto cursor = pack.OpenDirectory(path); !cursor.AtEnd(); cursor.Next())
                if (const File::PackChunkRef child = cursor.Current()) File::PackRecordName(*child);
        }
    }
    for (const wchar_t* pattern : {L"*", L"*/*", L"*/*/*", L"data/*.dat", L"a*a/*"}) {
        int results = 0;
        for (auto listing = pack.List(pattern); !listing.Current().empty() && results < 10000; listing.Advance())
            ++results;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty file, or a zero frame (a pack whose making was cut short), would be
    // made into a new 16 MiB pack on every run, which teaches nothing.
    if (size == 0 || (size >= 28 && std::all_of(data, data + 8, [](uint8_t b) { return b == 0; }))) return 0;
    {
        std::ofstream out(ScratchPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::wstring path = ScratchPath().wstring();
    try {
        const auto pack = File::PackFile::Open(path, false);
        Walk(*pack);
    } catch (const std::exception&) {
    }
    try {
        // Writable: the FREE chain walk, then digests written in place (no growth).
        const auto pack = File::PackFile::Open(path, true);
        pack->UpdateDigests();
        pack->HasRootDigest();
    } catch (const std::exception&) {
    }
    return 0;
}
