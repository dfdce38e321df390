// Fuzz target: a settings file of arbitrary bytes, loaded by the settings object (with
// the conversion of the older layout) and ended as a normal exit ends it. Whatever the
// bytes, the file left on disk must load again and hold every default setting; a crash,
// a hang or a file that no longer loads is a finding.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "file/SettingsFile.h"
#include "OwnFolder.h"
#include "settings/GameConfig.h"

namespace {

const std::filesystem::path& ScratchFolder()
{
    static const std::filesystem::path folder = Fuzzing::OwnFolder() / "settings";
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path folder = ScratchFolder();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "production_Config.ini";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    bool written = false;
    {
        Settings::GameConfig config(path.wstring());
        config.GetActionKeys();
        config.GetDisplaySettings();
        written = config.Save();
    }
    File::SettingsFile reloaded;
    const auto result = reloaded.Load(path.wstring());
    if (result != File::SettingsFile::kLoaded) __builtin_trap();
    // Once written, the file holds every default (the values may differ).
    if (written) {
        static const File::SettingsFile defaults = Settings::DefaultSettings();
        for (const auto& [category, keys] : defaults.All())
            for (const auto& entry : keys) {
                std::wstring value;
                if (reloaded.GetString(category, entry.first, value) != File::SettingsFile::kFound) __builtin_trap();
            }
    }
    return 0;
}
