// The settings object.
#include "settings/GameConfig.h"

#include "app/Log.h"
#include "app/ProgramOptions.h"
#include "platform/System.h"

#include <algorithm>
#include <cmath>

namespace Settings {

namespace {

const std::wstring kLogin = L"LOGIN";
const std::wstring kDisplay = L"DISPLAY";
const std::wstring kSound = L"SOUND";
const std::wstring kPatching = L"PATCHING";

// A text setting; empty when the key is missing.
std::wstring TextSetting(const File::SettingsFile& file, const std::wstring& section, const wchar_t* key)
{
    std::wstring value;
    file.GetString(section, key, value);
    return value;
}

std::unique_ptr<GameConfig>& TheInstance()
{
    static std::unique_ptr<GameConfig> instance;
    return instance;
}

}  // namespace

bool DisplaySettings::Equals(const DisplaySettings& other) const
{
    return adapter == other.adapter && width == other.width && height == other.height &&
           windowMode == other.windowMode && fullscreen == other.fullscreen;
}

GameConfig& GameConfig::Instance()
{
    auto& instance = TheInstance();
    if (!instance) instance = std::make_unique<GameConfig>(ConfigPath());
    return *instance;
}

std::wstring GameConfig::ConfigPath()
{
    return Platform::GameDocumentsFolder() + L"/production_Config.ini";
}

void GameConfig::DropInstance()
{
    TheInstance().reset();
}

File::SettingsFile GameConfig::Defaults()
{
    File::SettingsFile defaults;
    defaults.SetBool(kLogin, L"remember_password", true);
    defaults.SetInt(kDisplay, L"resolution_width", 1024);
    defaults.SetInt(kDisplay, L"resolution_height", 768);
    defaults.SetBool(kDisplay, L"fullscreen", false);
    defaults.SetBool(kDisplay, L"borderless_windowed_fullscreen", false);
    defaults.SetInt(kSound, L"sound_effects_volume", 100);
    defaults.SetInt(kSound, L"music_volume", 100);
    defaults.SetInt(kSound, L"dialogue_volume", 100);
    defaults.SetBool(kSound, L"mute_in_background", false);
    return defaults;
}

GameConfig::GameConfig(std::wstring path) : path_(std::move(path))
{
    // A file that does not parse is left untouched on disk; the defaults are used.
    File::SettingsFile loaded;
    const auto result = loaded.Load(path_);
    if (result == File::SettingsFile::kLoaded) file_.Assign(loaded);
    file_.Merge(Defaults());
    if (result != File::SettingsFile::kParseFailed) Save();
}

std::wstring GameConfig::GetUsername() const
{
    return TextSetting(file_, kLogin, L"username");
}

void GameConfig::SetUsername(const std::wstring& name)
{
    file_.SetString(kLogin, L"username", name);
}

std::wstring GameConfig::GetHashedPassword() const
{
    const std::wstring digest = TextSetting(file_, kLogin, L"hashed_password");
    if (!digest.empty()) Utility::RegisterLogSecret(digest);
    return digest;
}

void GameConfig::SetHashedPassword(const std::wstring& digest)
{
    if (!digest.empty()) Utility::RegisterLogSecret(digest);
    file_.SetString(kLogin, L"hashed_password", digest);
}

std::wstring GameConfig::GetGateway() const
{
    return TextSetting(file_, kLogin, L"gateway");
}

void GameConfig::SetGateway(const std::wstring& gateway)
{
    file_.SetString(kLogin, L"gateway", gateway);
}

bool GameConfig::GetRememberPassword() const
{
    bool remember = true;
    file_.GetBool(kLogin, L"remember_password", remember);
    return remember;
}

void GameConfig::SetRememberPassword(bool remember)
{
    file_.SetBool(kLogin, L"remember_password", remember);
}

DisplaySettings GameConfig::GetDisplaySettings() const
{
    DisplaySettings settings;
    file_.GetInt(kDisplay, L"resolution_width", settings.width);
    file_.GetInt(kDisplay, L"resolution_height", settings.height);
    bool borderless = false;
    file_.GetBool(kDisplay, L"borderless_windowed_fullscreen", borderless);
    settings.windowMode = borderless ? 1 : 0;
    file_.GetBool(kDisplay, L"fullscreen", settings.fullscreen);
    return settings;
}

void GameConfig::SetDisplaySettings(const DisplaySettings& settings)
{
    if (settings.Equals(GetDisplaySettings())) return;
    file_.SetInt(kDisplay, L"resolution_width", settings.width);
    file_.SetInt(kDisplay, L"resolution_height", settings.height);
    file_.SetBool(kDisplay, L"borderless_windowed_fullscreen", settings.windowMode == 1);
    file_.SetBool(kDisplay, L"fullscreen", settings.fullscreen);
    displaySettingsChanged.Invoke(GetDisplaySettings());
}

float GameConfig::Volume(const wchar_t* key) const
{
    int32_t value = 0;
    if (file_.GetInt(kSound, key, value) != File::SettingsFile::kFound) return 0.0f;
    return static_cast<float>(std::clamp(value, 0, 100)) * 0.01f;
}

float GameConfig::GetMusicVolume() const { return Volume(L"music_volume"); }
float GameConfig::GetSoundEffectsVolume() const { return Volume(L"sound_effects_volume"); }
float GameConfig::GetDialogueVolume() const { return Volume(L"dialogue_volume"); }

void GameConfig::SetMusicVolume(float volume)
{
    const auto stored = static_cast<int32_t>(std::clamp(volume, 0.0f, 1.0f) * 100.0f);
    int32_t current = -1;
    file_.GetInt(kSound, L"music_volume", current);
    if (current == stored) return;
    file_.SetInt(kSound, L"music_volume", stored);
    AnnounceSound();
}

bool GameConfig::GetMuteInBackground() const
{
    bool mute = false;
    file_.GetBool(kSound, L"mute_in_background", mute);
    return mute;
}

void GameConfig::SetMuteInBackground(bool mute)
{
    if (mute == GetMuteInBackground()) return;
    file_.SetBool(kSound, L"mute_in_background", mute);
    AnnounceSound();
}

void GameConfig::AnnounceSound()
{
    soundVolumesChanged.Invoke(GetSoundEffectsVolume(), GetMusicVolume(), GetDialogueVolume());
}

std::wstring GameConfig::GetPatchingAuth() const
{
    std::wstring auth;
    if (file_.GetString(kPatching, L"auth", auth) == File::SettingsFile::kFound && !auth.empty()) return auth;
    return Utility::BuiltInPatchingAuth();
}

std::wstring GameConfig::GetLoginKeyFolder() const
{
    return TextSetting(file_, kLogin, L"key_folder");
}

void GameConfig::ResetToDefaults()
{
    std::wstring username = GetUsername();
    std::wstring auth;
    const bool hasAuth = file_.GetString(kPatching, L"auth", auth) == File::SettingsFile::kFound;
    const std::wstring keyFolder = GetLoginKeyFolder();
    file_.Assign(Defaults());
    if (!keyFolder.empty()) file_.SetString(kLogin, L"key_folder", keyFolder);
    if (!username.empty()) file_.SetString(kLogin, L"username", username);
    if (hasAuth) file_.SetString(kPatching, L"auth", auth);
    Save();
    AnnounceSound();
    displaySettingsChanged.Invoke(GetDisplaySettings());
}

bool GameConfig::Save()
{
    return file_.Save(path_);
}

}  // namespace Settings
