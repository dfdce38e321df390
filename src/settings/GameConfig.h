// The settings object over the configuration file "production_Config.ini" in the
// game's documents folder: typed getters and setters, defaults and change events.
// Not built yet: key bindings, migration of the older layout, most UI and DISPLAY
// keys, and the options panel; only what start-up and the frame callbacks read.
#pragma once

#include "app/CallbackList.h"
#include "file/SettingsFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Settings {

struct DisplaySettings {
    uint32_t adapter = 0;
    int32_t width = 1024;
    int32_t height = 768;
    int32_t windowMode = 0;   // 0 windowed, 1 borderless
    bool fullscreen = false;  // exclusive full screen
    bool instancing = false;
    bool shaderModel3 = true;
    int32_t lightingDetail = 1;
    int32_t shadowType = 2;  // 0 none, 1 shadow mapping, 2 variance shadow mapping
    bool shadowBlur = true;
    bool postProcessing = true;
    bool vsync = true;
    int32_t antialiasType = 0;
    int32_t antialiasQuality = 0;
    int32_t textureQuality = 0;  // top DDS mip levels left out
    int32_t textureFiltering = 4;

    bool Equals(const DisplaySettings& other) const;
};

class GameConfig {
public:
    // Created on first use: the file is loaded, or created with every default.
    static GameConfig& Instance();
    // "<documents>/My Games/Duskreach/production_Config.ini"
    static std::wstring ConfigPath();
    // Forgets the instance so that the next Instance() reads the file again (tests).
    static void DropInstance();

    explicit GameConfig(std::wstring path);

    std::wstring GetUsername() const;
    void SetUsername(const std::wstring& name);
    // The stored password: the SHA-256 digest of the password as 64 hexadecimal digits.
    // Never logged: reading it registers it as a secret of the log.
    std::wstring GetHashedPassword() const;
    void SetHashedPassword(const std::wstring& digest);
    // The gateway last chosen on the login screen: a name of the Realms rows.
    std::wstring GetGateway() const;
    void SetGateway(const std::wstring& gateway);
    // Whether the login screen keeps the password's digest (by default it does).
    bool GetRememberPassword() const;
    void SetRememberPassword(bool remember);

    DisplaySettings GetDisplaySettings() const;
    void SetDisplaySettings(const DisplaySettings& settings);

    // 0.0 to 1.0 from the stored 0 to 100 (clamped; a non-number reads as 0).
    float GetMusicVolume() const;
    float GetSoundEffectsVolume() const;
    float GetDialogueVolume() const;
    void SetMusicVolume(float volume);
    bool GetMuteInBackground() const;
    void SetMuteInBackground(bool mute);

    // The patch server's basic authentication ("user:password"): the "PATCHING" "auth"
    // value when the file has one, else the built-in default. It is never written to
    // the file by the program, and never logged.
    std::wstring GetPatchingAuth() const;
    // The folder of the login key agreement's static keys (the key generator's files):
    // the "LOGIN" "key_folder" value; empty for the keys built into the program. Kept
    // by a reset to the defaults, as the patch server's credentials are.
    std::wstring GetLoginKeyFolder() const;

    // Copies the defaults over the loaded settings and saves.
    void ResetToDefaults();
    bool Save();

    const File::SettingsFile& File() const { return file_; }

    // (effects, music, dialogue) whenever a SOUND setting changes.
    Utility::CallbackList<float, float, float> soundVolumesChanged;
    // The new display settings whenever a DISPLAY setting changes.
    Utility::CallbackList<DisplaySettings> displaySettingsChanged;

private:
    static File::SettingsFile Defaults();
    float Volume(const wchar_t* key) const;
    void AnnounceSound();

    std::wstring path_;
    File::SettingsFile file_;
};

}  // namespace Settings
