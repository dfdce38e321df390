// A settings file in a temporary folder, written from text, and the settings object over it.
#pragma once

#include "settings/GameConfig.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace SettingsTesting {

struct ConfigFolder {
    TestSupport::TempDir dir;
    std::filesystem::path path = dir / "production_Config.ini";

    std::wstring Path() const { return path.wstring(); }
    // Writes the text as the file (lines given with "\n" are written with CR LF).
    void Write(std::string_view text) const
    {
        std::string crlf;
        for (const char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        TestSupport::WriteFileText(path, crlf);
    }
    // The file's lines without their CR LF.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(TestSupport::ReadFileText(path));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    std::unique_ptr<Settings::GameConfig> Open() const { return std::make_unique<Settings::GameConfig>(Path()); }
};

// The stored text of a setting; "<missing>" when absent.
inline std::wstring Stored(const Settings::GameConfig& config, const std::wstring& category, const std::wstring& key)
{
    std::wstring value;
    if (config.GetConfigFile().GetString(category, key, value) != File::SettingsFile::kFound) return L"<missing>";
    return value;
}

}  // namespace SettingsTesting
