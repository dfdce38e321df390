// Fuzz target: a configuration file of arbitrary bytes. Whatever the bytes, loading ends
// with the object empty or holding the file's settings; after one change a successful
// save leaves a file that loads again to exactly the object's settings. A crash, a hang
// or a written file that reads back differently is a finding.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "file/ConfigFile.h"
#include "OwnFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path folder = Fuzzing::OwnFolder() / "config";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "config.ini";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    bool loaded = false;
    File::ConfigFile config(path.wstring(), loaded);
    if (!loaded && !config.GetCategoryNames().empty()) __builtin_trap();
    config.SetString(L"Fuzz", L"marker", L"1");
    if (config.Save()) {
        File::SettingsFile reread;
        if (reread.Load(path.wstring()) != File::SettingsFile::kLoaded) __builtin_trap();
        if (!reread.Equals(config)) __builtin_trap();
    }
    return 0;
}
