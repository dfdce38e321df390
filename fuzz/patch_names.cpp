// Arbitrary UTF-16 as a name in a folder listing: a name the patcher accepts stays one
// component of the pack path and one component beneath the install folder on disk, and
// its download URL holds no byte that would end or split the request line.
#include "file/PackFile.h"
#include "patching/DownloadTransfer.h"
#include "patching/PatchMessages.h"
#include "platform/Files.h"

#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring name;
    for (size_t i = 0; i + 1 < size; i += 2) name += static_cast<wchar_t>(data[i] | data[i + 1] << 8);
    if (!Patching::IsValidPatchName(name)) return 0;

    const std::wstring packPath = L"Art/" + name;
    const auto components = File::SplitPackPath(packPath);
    if (components.size() != 2 || components[1] != name) std::abort();

    const std::filesystem::path onDisk = std::filesystem::path(Platform::OsPath(L"/install/" + packPath)).lexically_normal();
    if (onDisk.parent_path() != "/install/Art" || onDisk.filename().empty()) std::abort();

    for (const char c : Patching::DownloadUrl(L"http://patch.invalid/root", packPath))
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ') std::abort();
    return 0;
}
