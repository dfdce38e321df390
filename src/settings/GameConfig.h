// The settings object over the configuration file "production_Config.ini" in the
// game's documents folder: a default for every setting, one getter and one setter per
// key, the action bindings, the conversion of the older file layout, and three events
// that announce changes. No setter writes the file; callers that want a change kept at
// once call Save.
#pragma once

#include "app/CallbackList.h"
#include "file/ConfigFile.h"
#include "settings/ActionKeys.h"
#include "settings/DisplaySettings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Settings {

struct Resolution {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

// How ground items label themselves: "mini", "full" or "both".
enum class GroundItemDescriptionMode : int32_t { Mini = 0, Full = 1, Both = 2 };
// Whether corpses can be targeted "always" or only while a "key" is held.
enum class CorpseTargetingMode : int32_t { Always = 0, Key = 1 };

// Whether the running system is 64-bit (it always is for this build).
bool IsWow64OperatingSystem();
// 64 on a 64-bit system, else 32; 0 until the settings object has filled its defaults.
// Crash reports write it after "OSBits".
uint32_t OperatingSystemBits();

// Every setting that has a default, the thirty action bindings included.
File::SettingsFile DefaultSettings();

class GameConfig {
public:
    // Created on first use: the file is loaded, or created with every default.
    static GameConfig& Instance();
    // "<documents>/My Games/Duskreach/production_Config.ini"
    static std::wstring ConfigPath();
    // Destroys the instance as a normal exit does (a changed file is written first),
    // so that the next Instance() reads the file again.
    static void DropInstance();

    explicit GameConfig(std::wstring path);
    ~GameConfig();
    GameConfig(const GameConfig&) = delete;
    GameConfig& operator=(const GameConfig&) = delete;

    File::ConfigFile& GetConfigFile() { return *config_; }
    const File::ConfigFile& GetConfigFile() const { return *config_; }
    const File::SettingsFile& GetDefaults() const { return defaults_; }
    // Whether the file existed at start-up but could not be read whole: lines that did
    // not parse were left out (the file kept as "<file>.bad" beside the rewritten one),
    // or nothing could be read (the file moved aside to "<file>.bad", the defaults taken).
    bool LoadFailed() const { return loadFailed_; }
    // The warnings of the load, also logged as they happened: start-up writes them again
    // once the program's log is open, which is after the settings are read.
    const std::vector<std::wstring>& LoadNotes() const { return loadNotes_; }

    // LOGIN. Text setters refuse a value with a line break: no file could hold it.
    bool GetRememberPassword() const;
    void SetRememberPassword(bool remember);
    std::wstring GetUsername() const;
    void SetUsername(const std::wstring& name);
    // The SHA-256 of the password's UTF-16LE bytes as 64 lower-case hexadecimal digits.
    // Never logged: reading or writing it registers it as a secret of the log.
    std::wstring GetHashedPassword() const;
    void SetHashedPassword(const std::wstring& digest);
    // The gateway last chosen on the login screen: a name of the Realms rows.
    std::wstring GetGateway() const;
    void SetGateway(const std::wstring& gateway);

    // DISPLAY
    Resolution GetResolution() const;
    void SetResolution(const Resolution& resolution);
    bool GetFullscreen() const;
    void SetFullscreen(bool fullscreen);
    // Window mode 1 (borderless) when the stored flag is true, else 0; only 1 stores true.
    int32_t GetBorderlessWindowedFullscreen() const;
    void SetBorderlessWindowedFullscreen(int32_t windowMode);
    std::wstring GetAdapterName() const;
    void SetAdapterName(const std::wstring& name);
    int32_t GetShadowType() const;
    void SetShadowType(int32_t shadowType);
    AntialiasMode GetAntialiasMode() const;
    void SetAntialiasMode(const AntialiasMode& mode);
    bool GetVSync() const;
    void SetVSync(bool vsync);
    // 1 trilinear, n >= 2 n-times anisotropic.
    int32_t GetTextureFiltering() const;
    void SetTextureFiltering(int32_t filtering);
    bool GetPostProcessing() const;
    void SetPostProcessing(bool on);
    bool GetScreenShake() const;
    void SetScreenShake(bool on);
    // 0 high, 1 medium.
    int32_t GetTextureQuality() const;
    void SetTextureQuality(int32_t quality);

    // SOUND: 0.0 to 1.0 from the stored 0 to 100 (clamped; a non-number reads as 0); the
    // setters store the volume times 100, truncated.
    float GetSoundEffectsVolume() const;
    void SetSoundEffectsVolume(float volume);
    float GetMusicVolume() const;
    void SetMusicVolume(float volume);
    float GetDialogueVolume() const;
    void SetDialogueVolume(float volume);
    bool GetMuteInBackground() const;
    void SetMuteInBackground(bool mute);

    // UI
    bool GetAlwaysHighlight() const;
    void SetAlwaysHighlight(bool on);
    bool GetAlwaysShowSockets() const;
    void SetAlwaysShowSockets(bool on);
    bool GetFilterWhiteItems() const;
    bool GetShowCornerMap() const;
    void SetShowCornerMap(bool on);
    bool GetAutoRecenterMap() const;
    void SetAutoRecenterMap(bool on);
    bool GetShowLifeLevels() const;
    void SetShowLifeLevels(bool on);
    GroundItemDescriptionMode GetGroundItemDescriptions() const;
    void SetGroundItemDescriptions(GroundItemDescriptionMode mode);
    CorpseTargetingMode GetCorpseTargeting() const;
    void SetCorpseTargeting(CorpseTargetingMode mode);
    // "key" or "always" as stored; any other text reads as "always".
    std::wstring GetCorpseTargetingText() const;
    bool GetHideGlobalChat() const;
    void SetHideGlobalChat(bool on);
    bool GetHideTradeChat() const;
    void SetHideTradeChat(bool on);
    bool GetMouseWheelZoom() const;
    void SetMouseWheelZoom(bool on);
    bool GetKeyPickup() const;
    void SetKeyPickup(bool on);
    float GetMinimapAlpha() const;
    void SetMinimapAlpha(float alpha);
    bool GetAutoEquip() const;
    void SetAutoEquip(bool on);
    void SetCharacterCreationDone();

    // The project's own settings, kept by a reset to the defaults.
    // The patch server's basic authentication ("user:password"): the PATCHING auth
    // value when the file has one, else the built-in default. Never written by the
    // program, never logged.
    std::wstring GetPatchingAuth() const;
    // The folder of the login key agreement's static keys; empty for the built-in keys.
    std::wstring GetLoginKeyFolder() const;

    // ACTION_KEYS. An action index is 0..29; other indexes answer false.
    bool GetActionKey(int32_t action, int32_t& code) const;
    bool GetActionKeyName(int32_t action, std::wstring& name) const;
    bool GetActionKeyShortName(int32_t action, std::wstring& name) const;
    bool GetKeyName(int32_t code, std::wstring& name) const;
    const KeyNameTable& GetKeyNameTable() const { return keyNames_; }
    // One binding per action in action order; code 0 where the setting is missing or
    // not a number.
    std::vector<ActionKeyBinding> GetActionKeys() const;
    // For each action the first binding of the list with its index is stored; actions
    // the list lacks keep their binding.
    void SetActionKeys(const std::vector<ActionKeyBinding>& bindings);
    const std::vector<ActionKeyBinding>& DefaultActionKeys() const { return defaultBindings_; }

    DisplaySettings GetDisplaySettings() const;
    void SetDisplaySettings(const DisplaySettings& settings);
    // Offers the stored display settings to the listeners until a pass leaves them as
    // they are, storing what the listeners made of them; gives up after 8 passes.
    void NotifyDisplaySettings();

    // The loaded settings become exactly the defaults (the patch server's credentials
    // and the key folder stay); the display settings are announced. Nothing is written.
    void ResetToDefaults();
    // Sets every setting of the source; settings it lacks stay.
    void ReplaceFrom(const File::SettingsFile& source);
    // The loaded settings become equal to the source.
    void RestoreFrom(const File::SettingsFile& source);
    // Writes the file when it changed since the last write; true when nothing needed
    // writing or the write worked. After a failure the next call tries again.
    bool Save();
    // For a password that is not to be remembered: rewrites the file as it stands on
    // disk with an empty LOGIN hashed_password (nothing of the live settings is written;
    // the file is replaced whole, so a stop midway leaves the old one) and empties the
    // live setting. True when the file holds no digest afterwards.
    bool ForgetStoredPassword();

    // Converts a file of the older layout (KEYBINDING key names, renamed and obsolete
    // settings) and writes it; a file in the current layout is left alone.
    void MigrateOldLayout();

    static constexpr int32_t kMaxDisplayPasses = 8;

    // The display settings on offer; listeners may change them to what they put into effect.
    Utility::CallbackList<DisplaySettings&> DisplaySettingsChanged;
    // (effects, music, dialogue), each 0 to 1, after any change in SOUND.
    Utility::CallbackList<float, float, float> SoundVolumesChanged;
    // (category, key) after every change of a stored value.
    Utility::CallbackList<std::wstring, std::wstring> SettingChanged;

private:
    void SetDefaults();
    void Note(const std::wstring& text);
    void DropUnwritableSettings();
    void AddMissingDefaults();
    void OnSoundSettingChanged(const std::wstring& category, const std::wstring& key, const std::wstring& value);

    bool ReadBool(const wchar_t* category, const wchar_t* key) const;
    int32_t ReadInt(const wchar_t* category, const wchar_t* key) const;
    std::wstring ReadText(const wchar_t* category, const wchar_t* key) const;
    float ReadVolume(const wchar_t* key) const;
    void WriteVolume(const wchar_t* key, float volume);
    void WriteLoginText(const wchar_t* key, const std::wstring& text);

    const KeyNameTable& keyNames_;
    std::unique_ptr<File::ConfigFile> config_;
    const File::SettingsFile& defaults_;
    std::vector<ActionKeyBinding> defaultBindings_;
    bool loadFailed_ = false;
    std::vector<std::wstring> loadNotes_;
    // The unusable stored resolution last logged, so that each is logged once.
    mutable std::optional<std::pair<int32_t, int32_t>> reportedResolution_;
};

}  // namespace Settings
