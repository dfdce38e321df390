// Fuzz target: arbitrary bytes as the UI settings file, as an image definition file the
// settings list, and as a wide stream of definitions. Loading answers one of its codes
// and never throws; a crash, a hang, an exception or a code outside 0-9 is a finding.
#include "OwnFolder.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void Write(const std::filesystem::path& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

const std::filesystem::path& ScratchFolder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path& path = Fuzzing::OwnFolder();
        std::filesystem::create_directories(path / "Metadata" / "UI");
        std::filesystem::current_path(path);
        // The fixed settings file that names the input's definition file, written once:
        // an input writes only its own bytes.
        static const std::string kSettings =
            "<Settings><BaseResolution width=\"640\" height=\"480\"/>"
            "<ImageDefinitionList path=\"Metadata/UI/Images.txt\"/></Settings>";
        Write(path / "Metadata/UI/Listing.xml", reinterpret_cast<const uint8_t*>(kSettings.data()), kSettings.size());
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& folder = ScratchFolder();
    // The same bytes as the settings file, and as the definition file a fixed settings
    // file lists (and as a wide stream of their own).
    Write(folder / "Metadata/UI/UISettings.xml", data, size);
    Write(folder / "Metadata/UI/Images.txt", data, size);
    UI::UIManager& manager = UI::GetUIManager();
    manager.Reset();
    const int code = manager.LoadUISettings(L"Metadata/UI/UISettings.xml");
    if (code < 0 || code > 9) __builtin_trap();

    manager.Reset();
    if (manager.LoadUISettings(L"Metadata/UI/Listing.xml") != 0) __builtin_trap();
    UI::ClearImageDefinitions();
    UI::LoadImageDefinitions();

    std::wstring units;
    units.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2) units.push_back(wchar_t(data[i] | data[i + 1] << 8));
    std::wistringstream stream(units);
    UI::ReadImageDefinitions(stream);
    UI::ClearImageDefinitions();
    return 0;
}
