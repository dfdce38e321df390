// The settings object: construction, defaults, per-key access, the change chain and
// the display settings.
#include "settings/GameConfig.h"

#include "app/CrashInfo.h"
#include "app/Log.h"
#include "app/MathHelpers.h"
#include "app/ProgramOptions.h"
#include "app/Strings.h"
#include "file/FileAccess.h"
#include "platform/DxutAdapters.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/Text.h"

#include <algorithm>

namespace Settings {

namespace {

using Utility::LogLevel;
using Utility::LogMessage;

// Holds the user's settings over an ini file: it loads the file, repairs and migrates it, fills in
// defaults and gives typed access to each setting. Getters read the store and setters write to it,
// so the store is the one place where values live; the file is written by Save and by the
// destructor. Changes in the store come back through OnSoundSettingChanged, which passes them on
// to the outside listeners. Display settings also travel as one record, which listeners may alter
// until it settles.
constexpr const wchar_t* kLogin = L"LOGIN";
constexpr const wchar_t* kDisplay = L"DISPLAY";
constexpr const wchar_t* kSound = L"SOUND";
constexpr const wchar_t* kUI = L"UI";
constexpr const wchar_t* kActionKeys = L"ACTION_KEYS";
constexpr const wchar_t* kPatching = L"PATCHING";

// The file name is this prefix, "_" and "Config.ini".
constexpr const char* kConfigPrefix = "production";

// A default setting: category, key, text. In the order they are written.
struct DefaultRow {
    const wchar_t* category;
    const wchar_t* key;
    // Text as it stands in the file, whatever the setting's type. It is null in kObsolete, where
    // just the category and key are read.
    const wchar_t* text;
};
// Not the whole set: DefaultSettings adds the texture quality, which depends on the build, and the
// action keys.
constexpr DefaultRow kDefaults[] = {
    {kLogin, L"remember_password", L"true"},
    {kDisplay, L"resolution_width", L"1024"},
    {kDisplay, L"resolution_height", L"768"},
    {kDisplay, L"fullscreen", L"false"},
    {kDisplay, L"borderless_windowed_fullscreen", L"false"},
    {kDisplay, L"shadow_type", L"variance_mapping"},
    {kDisplay, L"antialias_mode", L"0"},
    {kDisplay, L"vsync", L"true"},
    {kDisplay, L"texture_filtering", L"2"},
    {kDisplay, L"post_processing", L"true"},
    {kDisplay, L"screen_shake", L"true"},
    {kSound, L"sound_effects_volume", L"50"},
    {kSound, L"music_volume", L"100"},
    {kSound, L"dialogue_volume", L"100"},
    {kSound, L"mute_in_background", L"false"},
    {kUI, L"always_highlight", L"false"},
    {kUI, L"always_show_sockets", L"false"},
    {kUI, L"filter_white_items", L"false"},
    {kUI, L"show_corner_map", L"false"},
    {kUI, L"auto_recenter_map", L"false"},
    {kUI, L"show_life_levels", L"false"},
    {kUI, L"ground_item_descriptions", L"full"},
    {kUI, L"corpse_targeting", L"key"},
    {kUI, L"hide_global_chat", L"false"},
    {kUI, L"hide_trade_chat", L"true"},
    {kUI, L"mouse_wheel_zoom", L"true"},
    {kUI, L"key_pickup", L"false"},
    {kUI, L"minimap_alpha", L"0.55"},
    {kUI, L"auto_equip", L"true"},
};

// Settings of older layouts that no longer exist.
constexpr DefaultRow kObsolete[] = {
    {L"KEYBINDING", L"open_quest_panel", nullptr},
    {L"KEYBINDING", L"open_contacts", nullptr},
    {kLogin, L"server", nullptr},
    {kLogin, L"password", nullptr},
};

// Applied in MigrateOldLayout after the defaults were merged in, so the old value is written over
// the default under the new key.
struct RenameRow {
    const wchar_t* oldCategory;
    const wchar_t* oldKey;
    const wchar_t* newCategory;
    const wchar_t* newKey;
};
constexpr RenameRow kRenames[] = {
    {kLogin, L"remember_login", kLogin, L"remember_password"},
    {kSound, L"mute_on_minimise", kSound, L"mute_in_background"},
};

// This category held key names such as SPACE, where ACTION_KEYS holds codes such as 32.
constexpr const wchar_t* kOldKeyBindings = L"KEYBINDING";

// The key names and the defaults are the same for every settings object: built once,
// and kept to the end (a settings object may still be saved while the program exits).
const KeyNameTable& TheKeyNames()
{
    // Initialisation of a local static runs once, even with several threads. The table is
    // deliberately left on the heap, so no destructor takes it away at exit.
    static const KeyNameTable* const table = [] {
        auto* names = new KeyNameTable;
        BuildKeyNames(*names);
        return names;
    }();
    return *table;
}

const File::SettingsFile& TheDefaults()
{
    static const File::SettingsFile* const defaults = new File::SettingsFile(DefaultSettings());
    return *defaults;
}

// Shared by Instance and DropInstance. If nobody drops the object, it is destroyed at program exit
// and its destructor saves the settings.
std::unique_ptr<GameConfig>& TheInstance()
{
    static std::unique_ptr<GameConfig> instance;
    return instance;
}

// Must be asked before ActionName for an index from outside, since the lookup there is unchecked
// and a negative index would wrap to a huge one.
bool ValidAction(int32_t action)
{
    return action >= 0 && action < kActionCount;
}

const wchar_t* ActionName(int32_t action)
{
    return ActionKeyNames[static_cast<size_t>(action)];
}

}  // namespace

// Fixed at compile time by the pointer size. SetDefaults makes 64 or 32 of it for the crash
// information, and DefaultSettings a texture quality of 0 or 1.
bool IsWow64OperatingSystem()
{
    // A 64-bit program can only run on a 64-bit system.
    return sizeof(void*) == 8;
}

uint32_t OperatingSystemBits()
{
    return App::CrashInfo::OSBits();
}

// The object is built on first use, which reads the file. There is no lock around the test and the
// creation, so the first call must not run on two threads at once.
GameConfig& GameConfig::Instance()
{
    auto& instance = TheInstance();
    if (!instance) instance = std::make_unique<GameConfig>(ConfigPath());
    return *instance;
}

std::wstring GameConfig::ConfigPath()
{
    return Platform::GameDocumentsFolder() + L"/" + Utility::WidenString(kConfigPrefix) + L"_Config.ini";
}

// Destroying the object saves it, and references from Instance dangle afterwards. The next call of
// Instance reads the file anew.
void GameConfig::DropInstance()
{
    TheInstance().reset();
}

GameConfig::GameConfig(std::wstring path) : keyNames_(TheKeyNames()), defaults_(TheDefaults())
{
    SetDefaults();

    // Tells a first start without a file from a file that is there but cannot be loaded; only the
    // second is reported and renamed.
    const std::optional<Platform::PathInfo> existing = Platform::StatPath(path);
    bool loaded = false;
    config_ = std::make_unique<File::ConfigFile>(path, loaded, true);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // the name.
    const std::wstring name = path.substr(path.find_last_of(L"/\\") + 1);
    // The problems, one line: "Line 3: Failed to parse setting; Line 5: ...".
    std::wstring problems = Platform::WideFromUtf8(config_->LoadErrors());
    while (!problems.empty() && problems.back() == L'\n') problems.pop_back();
    // Each search resumes at the replaced spot; the inserted text has no line break, so the loop
    // ends.
    for (size_t at = problems.find(L'\n'); at != std::wstring::npos; at = problems.find(L'\n', at))
        problems.replace(at, 1, L"; ");
    // Two grades of failure: a file with some bad lines keeps its good settings and is copied,
    // while one that did not load at all is renamed and replaced by the defaults.
    if (loaded) {
        if (config_->LastLoad() == File::SettingsFile::kParseFailed) {
            // The lines left out are kept aside with the rest: the user may want them back.
            loadFailed_ = true;
            // Read from disk at this point because AddMissingDefaults below saves, which would
            // overwrite the file without its unreadable lines.
            const std::optional<std::vector<uint8_t>> original = Platform::ReadWholeFile(path);
            const bool copied = original && Platform::ReplaceFile(path + L".bad", *original, true);
            Note(L"The settings file has lines that cannot be read (" + problems + L"); they are left out" +
                 (copied ? L" and the file as it was is kept as " + name + L".bad" : L""));
        }
        // The order matters. Unwritable texts go first, as they would make the saves in the next
        // two steps fail, and a default can then fill the gap they leave. The migration comes
        // last, so that a user's old values replace defaults and not the other way round.
        DropUnwritableSettings();
        AddMissingDefaults();
        MigrateOldLayout();
    } else {
        // Kept aside before anything can overwrite it: the user may want it back.
        if (existing && !existing->isDirectory) {
            loadFailed_ = true;
            const bool moved = Platform::RenamePath(path, path + L".bad");
            const std::wstring why = problems.empty() ? L"" : L" (" + problems + L")";
            Note(moved ? L"The settings file could not be read" + why + L"; it was renamed to " + name +
                             L".bad and the defaults are used"
                       : L"The settings file could not be read" + why + L" and could not be renamed; the defaults are used");
        }
        // A missing file also ends up here, without a note. The defaults reach the disk with the
        // next Save, at the latest the one in the destructor.
        config_->Assign(defaults_);
        NotifyDisplaySettings();
    }
    // Subscribed last, so the loading, merging and migrating above is not announced as changes
    // made by the user.
    config_->settingChanged.Add(this, &GameConfig::OnSoundSettingChanged);
}

// The text is kept in loadNotes_ besides being logged, so the problems of the load can still be
// shown once it is over.
void GameConfig::Note(const std::wstring& text)
{
    loadNotes_.push_back(text);
    LogMessage(text, 0x2A01, LogLevel::Warn);
}

GameConfig::~GameConfig()
{
    // Taken off before the save, so no change notice can reach an object that is being destroyed.
    config_->settingChanged.Remove(this, &GameConfig::OnSoundSettingChanged);
    config_->Save();
}

// Three sources make up the defaults: the table, the texture quality, and one ACTION_KEYS entry
// per action, such as use_flask_in_slot1 with code 49.
File::SettingsFile DefaultSettings()
{
    File::SettingsFile defaults;
    for (const DefaultRow& row : kDefaults) defaults.SetString(row.category, row.key, row.text);
    defaults.SetInt(kDisplay, L"texture_quality", IsWow64OperatingSystem() ? 0 : 1);
    for (int32_t action = 0; action < kActionCount; ++action)
        defaults.SetInt(kActionKeys, ActionName(action), DefaultActionKeyCodes[static_cast<size_t>(action)]);
    return defaults;
}

void GameConfig::SetDefaults()
{
    App::CrashInfo::SetOSBits(IsWow64OperatingSystem() ? 64 : 32);
    // Cleared first, so a repeated call does not double the list. Afterwards the position in the
    // list equals the action index.
    defaultBindings_.clear();
    for (int32_t action = 0; action < kActionCount; ++action)
        defaultBindings_.push_back({action, DefaultActionKeyCodes[static_cast<size_t>(action)]});
}

void GameConfig::DropUnwritableSettings()
{
    // A carriage return inside a line loads, but no write could hold it: kept, it would
    // make every later write fail and so lose every later change.
    std::vector<std::pair<std::wstring, std::wstring>> unwritable;
    // The names are collected first and removed in a second loop, because removing here would
    // alter the maps being walked.
    for (const auto& [category, keys] : config_->All())
        for (const auto& [key, value] : keys)
            if (!File::SettingsFile::Writable(category, key, value)) unwritable.emplace_back(category, key);
    // The category or key may itself contain the offending character, which would split the log
    // entry.
    const auto oneLine = [](std::wstring text) {
        std::replace_if(text.begin(), text.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }, L' ');
        return text;
    };
    for (const auto& [category, key] : unwritable) {
        config_->Remove(category, key);
        LogMessage(L"Dropped the setting " + oneLine(category) + L" " + oneLine(key) +
                       L": its text cannot be written back",
                   0x2A04, LogLevel::Warn);
    }
}

void GameConfig::AddMissingDefaults()
{
    // Has to follow DropUnwritableSettings: a single text that cannot be written would make this
    // save fail.
    config_->Merge(defaults_);
    config_->Save();
}

void GameConfig::MigrateOldLayout()
{
    // All the work happens on a copy, so the live store sees at most one assignment and the file
    // one save, however many settings move.
    File::SettingsFile copy(*config_);
    for (const DefaultRow& row : kObsolete) copy.Remove(row.category, row.key);
    for (const RenameRow& rule : kRenames) {
        std::wstring value;
        // An absent old key leaves the new one alone. With remember_login=false in the file,
        // remember_password becomes false and the old key goes.
        if (copy.GetString(rule.oldCategory, rule.oldKey, value) != File::SettingsFile::kFound) continue;
        copy.SetString(rule.newCategory, rule.newKey, value);
        copy.Remove(rule.oldCategory, rule.oldKey);
    }
    if (copy.All().contains(kOldKeyBindings)) {
        const std::map<std::wstring, int32_t> oldNames = BuildOldKeyNameTable();
        for (int32_t action = 0; action < kActionCount; ++action) {
            std::wstring name;
            if (copy.GetString(kOldKeyBindings, ActionName(action), name) != File::SettingsFile::kFound) continue;
            // SPACE becomes 32 and NOT SET becomes 0. A name that is not in the table is skipped,
            // and the action keeps the code it already has under ACTION_KEYS.
            const auto found = oldNames.find(name);
            if (found != oldNames.end()) copy.SetInt(kActionKeys, ActionName(action), found->second);
        }
        // With the category gone the conversion does not run again, so it cannot undo bindings the
        // user changes later.
        copy.RemoveCategory(kOldKeyBindings);
    }
    // A file already in the current layout ends here, without an assignment or a write.
    if (copy.Equals(*config_)) return;
    config_->Assign(copy);
    config_->Save();
}

void GameConfig::OnSoundSettingChanged(const std::wstring& category, const std::wstring& key, const std::wstring&)
{
    // Despite the method's name it handles changes in every category. Any SOUND key triggers the
    // volumes event, mute_in_background included, so listeners must accept unchanged volumes. They
    // hear of it before the general event goes out.
    if (category == kSound) SoundVolumesChanged.Invoke(GetSoundEffectsVolume(), GetMusicVolume(), GetDialogueVolume());
    SettingChanged.Invoke(category, key);
}

// The result of the lookup is not passed on: with no stored value the caller gets the starting
// value, here false. ReadInt and ReadText work alike, with 0 and an empty text. Callers that must
// tell a missing setting from such a value ask config_ directly.
bool GameConfig::ReadBool(const wchar_t* category, const wchar_t* key) const
{
    bool value = false;
    config_->GetBool(category, key, value);
    return value;
}

int32_t GameConfig::ReadInt(const wchar_t* category, const wchar_t* key) const
{
    int32_t value = 0;
    config_->GetInt(category, key, value);
    return value;
}

std::wstring GameConfig::ReadText(const wchar_t* category, const wchar_t* key) const
{
    std::wstring value;
    config_->GetString(category, key, value);
    return value;
}

float GameConfig::ReadVolume(const wchar_t* key) const
{
    // Clamped on reading, since the file can be edited by hand: 50 gives 0.5, 150 gives 1.0 and -5
    // gives 0.
    return static_cast<float>(std::clamp(ReadInt(kSound, key), 0, 100)) * 0.01f;
}

// Stored 29 is read as about 0.28999999; times 100 that is 28.999999, and the added 0.001 lifts it
// to 29.000999, which truncates to 29. Nothing is clamped here: 1.5 is stored as 150, and
// ReadVolume limits it.
void GameConfig::WriteVolume(const wchar_t* key, float volume)
{
    // Truncated, but a volume that a getter gave (n * 0.01 in single precision, often a
    // hair below n / 100) must store n again, or every read and write would lower it.
    config_->SetInt(kSound, key, Utility::CheckedFloatToInt<int32_t>(static_cast<double>(volume) * 100.0 + 1e-3));
}

void GameConfig::WriteLoginText(const wchar_t* key, const std::wstring& text)
{
    // A line break would make every later write of the file fail.
    if (text.find_first_of(L"\r\n") != std::wstring::npos) {
        // The message names the key but not the value, because the password digest comes through
        // here too.
        LogMessage(L"Refused a LOGIN " + std::wstring(key) + L" value with a line break", 0x2A02, LogLevel::Warn);
        // The value stored before stays in place; the caller is not told of the refusal.
        return;
    }
    config_->SetString(kLogin, key, text);
}

// Settings whose getter returns the stored value and whose setter stores the given one.
#define DKR_PLAIN_BOOL(Name, category, key)                                                                  \
    bool GameConfig::Get##Name() const { return ReadBool(category, key); }                                  \
    void GameConfig::Set##Name(bool value) { config_->SetBool(category, key, value); }

// Each line defines a getter and a setter from one category and key, so the two cannot disagree
// about where the value lives. The getters give false when nothing is stored.
DKR_PLAIN_BOOL(RememberPassword, kLogin, L"remember_password")
DKR_PLAIN_BOOL(Fullscreen, kDisplay, L"fullscreen")
DKR_PLAIN_BOOL(VSync, kDisplay, L"vsync")
DKR_PLAIN_BOOL(PostProcessing, kDisplay, L"post_processing")
DKR_PLAIN_BOOL(ScreenShake, kDisplay, L"screen_shake")
DKR_PLAIN_BOOL(MuteInBackground, kSound, L"mute_in_background")
DKR_PLAIN_BOOL(AlwaysHighlight, kUI, L"always_highlight")
DKR_PLAIN_BOOL(AlwaysShowSockets, kUI, L"always_show_sockets")
DKR_PLAIN_BOOL(ShowCornerMap, kUI, L"show_corner_map")
DKR_PLAIN_BOOL(AutoRecenterMap, kUI, L"auto_recenter_map")
DKR_PLAIN_BOOL(ShowLifeLevels, kUI, L"show_life_levels")
DKR_PLAIN_BOOL(HideGlobalChat, kUI, L"hide_global_chat")
DKR_PLAIN_BOOL(HideTradeChat, kUI, L"hide_trade_chat")
DKR_PLAIN_BOOL(MouseWheelZoom, kUI, L"mouse_wheel_zoom")
DKR_PLAIN_BOOL(KeyPickup, kUI, L"key_pickup")
DKR_PLAIN_BOOL(AutoEquip, kUI, L"auto_equip")
#undef DKR_PLAIN_BOOL

std::wstring GameConfig::GetUsername() const
{
    return ReadText(kLogin, L"username");
}

void GameConfig::SetUsername(const std::wstring& name)
{
    WriteLoginText(L"username", name);
}

std::wstring GameConfig::GetHashedPassword() const
{
    std::wstring digest = ReadText(kLogin, L"hashed_password");
    // Registered before it is handed out, so the log knows the digest before any caller could
    // write it there.
    Utility::RegisterLogSecret(digest);
    return digest;
}

void GameConfig::SetHashedPassword(const std::wstring& digest)
{
    // Comes before the write, since WriteLoginText may log.
    Utility::RegisterLogSecret(digest);
    WriteLoginText(L"hashed_password", digest);
}

std::wstring GameConfig::GetGateway() const
{
    return ReadText(kLogin, L"gateway");
}

void GameConfig::SetGateway(const std::wstring& gateway)
{
    WriteLoginText(L"gateway", gateway);
}

Resolution GameConfig::GetResolution() const
{
    return {ReadInt(kDisplay, L"resolution_width"), ReadInt(kDisplay, L"resolution_height")};
}

// Stored unchecked: GetDisplaySettings judges on reading whether the adapter can show the size.
void GameConfig::SetResolution(const Resolution& resolution)
{
    config_->SetInt(kDisplay, L"resolution_width", resolution.width);
    config_->SetInt(kDisplay, L"resolution_height", resolution.height);
}

int32_t GameConfig::GetBorderlessWindowedFullscreen() const
{
    return ReadBool(kDisplay, L"borderless_windowed_fullscreen") ? 1 : 0;
}

void GameConfig::SetBorderlessWindowedFullscreen(int32_t windowMode)
{
    // The file keeps just a yes or no, so window mode 1 is stored as true and any other number as
    // false, which reads back as 0.
    config_->SetBool(kDisplay, L"borderless_windowed_fullscreen", windowMode == 1);
}

std::wstring GameConfig::GetAdapterName() const
{
    return ReadText(kDisplay, L"adapter_name");
}

void GameConfig::SetAdapterName(const std::wstring& name)
{
    config_->SetString(kDisplay, L"adapter_name", name);
}

int32_t GameConfig::GetShadowType() const
{
    return ShadowTypeFromName(ReadText(kDisplay, L"shadow_type"));
}

// An id that is in no row writes nothing, and the stored name stays.
void GameConfig::SetShadowType(int32_t shadowType)
{
    for (const ShadowTypeRow& row : kShadowTypes)
        if (row.id == shadowType) config_->SetString(kDisplay, L"shadow_type", row.keyName);
}

AntialiasMode GameConfig::GetAntialiasMode() const
{
    const int32_t stored = ReadInt(kDisplay, L"antialias_mode");
    // Stored 0 or a negative number means off; stored 4 means enabled with level 3.
    if (stored <= 0) return {};
    return {true, stored - 1};
}

// The reverse of the getter: level 3 enabled is stored as 4. Switching off stores 0, so the level
// is forgotten.
void GameConfig::SetAntialiasMode(const AntialiasMode& mode)
{
    // Saturating: level + 1 of the largest level would overflow.
    const int32_t stored = mode.enabled ? Utility::CheckedFloatToInt<int32_t>(double(mode.level) + 1.0) : 0;
    config_->SetInt(kDisplay, L"antialias_mode", stored);
}

int32_t GameConfig::GetTextureFiltering() const
{
    return ReadInt(kDisplay, L"texture_filtering");
}

void GameConfig::SetTextureFiltering(int32_t filtering)
{
    config_->SetInt(kDisplay, L"texture_filtering", filtering);
}

int32_t GameConfig::GetTextureQuality() const
{
    return ReadInt(kDisplay, L"texture_quality");
}

void GameConfig::SetTextureQuality(int32_t quality)
{
    config_->SetInt(kDisplay, L"texture_quality", quality);
}

float GameConfig::GetSoundEffectsVolume() const { return ReadVolume(L"sound_effects_volume"); }
void GameConfig::SetSoundEffectsVolume(float volume) { WriteVolume(L"sound_effects_volume", volume); }
float GameConfig::GetMusicVolume() const { return ReadVolume(L"music_volume"); }
void GameConfig::SetMusicVolume(float volume) { WriteVolume(L"music_volume", volume); }
float GameConfig::GetDialogueVolume() const { return ReadVolume(L"dialogue_volume"); }
void GameConfig::SetDialogueVolume(float volume) { WriteVolume(L"dialogue_volume", volume); }

bool GameConfig::GetFilterWhiteItems() const
{
    return ReadBool(kUI, L"filter_white_items");
}

// Any text other than mini and both, a missing one included, counts as full, which is also the
// default.
GroundItemDescriptionMode GameConfig::GetGroundItemDescriptions() const
{
    const std::wstring text = ReadText(kUI, L"ground_item_descriptions");
    if (text == L"mini") return GroundItemDescriptionMode::Mini;
    if (text == L"both") return GroundItemDescriptionMode::Both;
    return GroundItemDescriptionMode::Full;
}

void GameConfig::SetGroundItemDescriptions(GroundItemDescriptionMode mode)
{
    const wchar_t* text = mode == GroundItemDescriptionMode::Mini   ? L"mini"
                          : mode == GroundItemDescriptionMode::Both ? L"both"
                                                                    : L"full";
    config_->SetString(kUI, L"ground_item_descriptions", text);
}

CorpseTargetingMode GameConfig::GetCorpseTargeting() const
{
    // Only the exact text key selects Key. A missing or misspelt text means Always, although the
    // default setting is key.
    return ReadText(kUI, L"corpse_targeting") == L"key" ? CorpseTargetingMode::Key : CorpseTargetingMode::Always;
}

void GameConfig::SetCorpseTargeting(CorpseTargetingMode mode)
{
    config_->SetString(kUI, L"corpse_targeting", mode == CorpseTargetingMode::Key ? L"key" : L"always");
}

// Gives the text by the same rule as GetCorpseTargeting, so a misspelt value comes out as always
// and not as it stands in the file.
std::wstring GameConfig::GetCorpseTargetingText() const
{
    const std::wstring text = ReadText(kUI, L"corpse_targeting");
    return text == L"key" ? text : L"always";
}

float GameConfig::GetMinimapAlpha() const
{
    float alpha = 0.0f;
    config_->GetFloat(kUI, L"minimap_alpha", alpha);
    return alpha;
}

void GameConfig::SetMinimapAlpha(float alpha)
{
    config_->SetFloat(kUI, L"minimap_alpha", alpha);
}

void GameConfig::SetCharacterCreationDone()
{
    config_->SetBool(kUI, L"character_creation_done", true);
}

std::wstring GameConfig::GetPatchingAuth() const
{
    const std::wstring auth = ReadText(kPatching, L"auth");
    // A stored value takes precedence over the built-in one, and an empty one counts as not set.
    return auth.empty() ? Utility::BuiltInPatchingAuth() : auth;
}

std::wstring GameConfig::GetLoginKeyFolder() const
{
    return ReadText(kLogin, L"key_folder");
}

bool GameConfig::GetActionKey(int32_t action, int32_t& code) const
{
    // Cleared before any check, so the code is 0 on every failure; GetActionKeys relies on that. A
    // return of true with code 0 means the action is stored as having no key.
    code = 0;
    if (!ValidAction(action)) return false;
    return config_->GetInt(kActionKeys, ActionName(action), code) == File::SettingsFile::kFound;
}

bool GameConfig::GetActionKeyName(int32_t action, std::wstring& name) const
{
    name.clear();
    int32_t code = 0;
    // The name stays empty on failure. Code 0 is not a failure here: the key table names it Not
    // Set.
    return GetActionKey(action, code) && GetKeyName(code, name);
}

// Differs from GetActionKeyName in the field taken: code 32 gives SPC instead of SPACE, and code 0
// gives NIL.
bool GameConfig::GetActionKeyShortName(int32_t action, std::wstring& name) const
{
    name.clear();
    int32_t code = 0;
    if (!GetActionKey(action, code)) return false;
    const KeyNameEntry* entry = keyNames_.FindByCode(code);
    if (!entry) return false;
    name = entry->shortName;
    return true;
}

bool GameConfig::GetKeyName(int32_t code, std::wstring& name) const
{
    name.clear();
    const KeyNameEntry* entry = keyNames_.FindByCode(code);
    if (!entry) return false;
    name = entry->name;
    return true;
}

std::vector<ActionKeyBinding> GameConfig::GetActionKeys() const
{
    std::vector<ActionKeyBinding> bindings;
    for (int32_t action = 0; action < kActionCount; ++action) {
        int32_t code = 0;
        // The result can be ignored, as a failure leaves 0. The list thus has one entry per
        // action, in index order, even when bindings are missing from the store.
        GetActionKey(action, code);
        bindings.push_back({action, code});
    }
    return bindings;
}

void GameConfig::SetActionKeys(const std::vector<ActionKeyBinding>& bindings)
{
    for (int32_t action = 0; action < kActionCount; ++action) {
        // The first binding wins if an action occurs twice. Actions the list leaves out keep their
        // keys, and entries with an index out of range match nothing. Two actions may share a
        // code.
        const auto found = std::find_if(bindings.begin(), bindings.end(),
                                        [action](const ActionKeyBinding& b) { return b.action == action; });
        if (found != bindings.end()) config_->SetInt(kActionKeys, ActionName(action), found->code);
    }
}

DisplaySettings GameConfig::GetDisplaySettings() const
{
    // Fields with no key in the file, such as instancing, shader model and shadow blur, keep the
    // starting values of the record.
    DisplaySettings settings;
    const std::vector<Platform::Dxut::AdapterInfo> adapters = Platform::Dxut::Adapters();
    // The adapter is stored by name and looked up among those present. If the name is empty or no
    // longer matches, ordinal 0 remains; among equal names the first one counts.
    if (const std::wstring name = GetAdapterName(); !name.empty()) {
        for (const Platform::Dxut::AdapterInfo& adapter : adapters) {
            if (adapter.description != name) continue;
            settings.adapter = adapter.ordinal;
            break;
        }
    }
    settings.shadowType = GetShadowType();
    settings.postProcessing = GetPostProcessing();
    settings.fullscreen = GetFullscreen();
    settings.windowMode = GetBorderlessWindowedFullscreen();
    settings.vsync = GetVSync();
    settings.textureFiltering = GetTextureFiltering();
    settings.antialias = GetAntialiasMode();
    settings.textureQuality = GetTextureQuality();
    Resolution resolution = GetResolution();
    // A size no back buffer of the adapter can have would leave the game without a
    // device: the defaults stand in for it, and the stored text stays for the user.
    const auto adapter = std::find_if(adapters.begin(), adapters.end(), [&](const Platform::Dxut::AdapterInfo& a) {
        return a.ordinal == static_cast<uint32_t>(settings.adapter);
    });
    // The positive test comes first, so the casts to unsigned cannot turn a negative size into a
    // huge one. If the adapter is not listed, its limits are unknown and any positive size passes.
    const bool fits = resolution.width > 0 && resolution.height > 0 &&
                      (adapter == adapters.end() || (static_cast<uint32_t>(resolution.width) <= adapter->maxWidth &&
                                                     static_cast<uint32_t>(resolution.height) <= adapter->maxHeight));
    if (!fits) {
        // With a maximum of 1920 x 1080, a stored 3840 x 2160 is answered with the default 1024 x
        // 768.
        Resolution fallback;
        defaults_.GetInt(kDisplay, L"resolution_width", fallback.width);
        defaults_.GetInt(kDisplay, L"resolution_height", fallback.height);
        // The record is read again and again, so a bad size is logged once and then only when a
        // different bad one turns up.
        if (reportedResolution_ != std::pair{resolution.width, resolution.height}) {
            reportedResolution_ = {resolution.width, resolution.height};
            LogMessage(L"The display resolution " + std::to_wstring(resolution.width) + L" x " +
                           std::to_wstring(resolution.height) + L" cannot be used; " +
                           std::to_wstring(fallback.width) + L" x " + std::to_wstring(fallback.height) +
                           L" is used instead",
                       0x2A05, LogLevel::Warn);
        }
        resolution = fallback;
    }
    settings.width = resolution.width;
    settings.height = resolution.height;
    return settings;
}

void GameConfig::SetDisplaySettings(const DisplaySettings& settings)
{
    SetShadowType(settings.shadowType);
    SetPostProcessing(settings.postProcessing);
    SetResolution({settings.width, settings.height});
    SetFullscreen(settings.fullscreen);
    SetBorderlessWindowedFullscreen(settings.windowMode);
    SetVSync(settings.vsync);
    SetTextureFiltering(settings.textureFiltering);
    SetAntialiasMode(settings.antialias);
    SetTextureQuality(settings.textureQuality);
    // The ordinal is turned back into the adapter's description. If no adapter has that ordinal
    // the name is stored empty, which reads back as ordinal 0.
    std::wstring adapterName;
    for (const Platform::Dxut::AdapterInfo& adapter : Platform::Dxut::Adapters()) {
        if (adapter.ordinal != settings.adapter) continue;
        adapterName = adapter.description;
        break;
    }
    SetAdapterName(adapterName);
}

void GameConfig::NotifyDisplaySettings()
{
    for (int32_t pass = 0; pass < kMaxDisplayPasses; ++pass) {
        // Read afresh on each pass, because what was stored may read back differently: window mode
        // 2 returns as 0. Fields that SetDisplaySettings does not store return to their starting
        // values, so a listener that keeps changing shadowBlur, for example, uses up all the
        // passes.
        const DisplaySettings current = GetDisplaySettings();
        DisplaySettings proposal = current;
        DisplaySettingsChanged.Invoke(proposal);
        // Settled once the listeners leave the proposal alone. Equals ignores the adapter, so a
        // proposal that differs in that alone is not stored.
        if (proposal.Equals(current)) return;
        SetDisplaySettings(proposal);
    }
    // A listener that changes every proposal would keep this going for ever.
    LogMessage(L"The display settings did not settle after " + std::to_wstring(kMaxDisplayPasses) + L" passes",
               0x2A03, LogLevel::Crit);
}

void GameConfig::ResetToDefaults()
{
    std::wstring auth;
    // The patching credential and the key folder survive a reset. Both are read before the store
    // is replaced, and the flags keep a value stored as empty apart from one that is absent.
    const bool hasAuth = config_->GetString(kPatching, L"auth", auth) == File::SettingsFile::kFound;
    std::wstring keyFolder;
    const bool hasKeyFolder = config_->GetString(kLogin, L"key_folder", keyFolder) == File::SettingsFile::kFound;
    File::SettingsFile wanted(defaults_);
    if (hasAuth) wanted.SetString(kPatching, L"auth", auth);
    if (hasKeyFolder) wanted.SetString(kLogin, L"key_folder", keyFolder);
    // The new content is complete before it is assigned, so the store is replaced once. The user
    // name and password digest are not part of it.
    config_->Assign(wanted);
    NotifyDisplaySettings();
}

void GameConfig::ReplaceFrom(const File::SettingsFile& source)
{
    source.CopyInto(*config_);
    // The display listeners are consulted only if the source brings display settings of its own.
    if (source.All().contains(kDisplay)) NotifyDisplaySettings();
}

void GameConfig::RestoreFrom(const File::SettingsFile& source)
{
    // Assigns the source as the store's new content, where ReplaceFrom copies the source's
    // settings into the existing one.
    config_->Assign(source);
    if (source.All().contains(kDisplay)) NotifyDisplaySettings();
}

bool GameConfig::Save()
{
    return config_->Save();
}

// True means the digest is no longer in the file: there is no file, it has no digest or an empty
// one, or it was rewritten without it. False means the file could not be read whole or could not
// be saved.
bool GameConfig::ForgetStoredPassword()
{
    // The live store keeps its changed flag: only the digest leaves the file here.
    const bool changed = config_->Changed();
    config_->SetString(kLogin, L"hashed_password", L"");
    config_->SetChanged(changed);
    // A second store is read from disk and saved back, because saving the live one would also
    // write the user's other pending changes.
    File::SettingsFile onDisk;
    // A file not read whole may hold the digest in a line that did not parse: it is left
    // as it is, and the answer says the digest may still be there.
    if (onDisk.Load(config_->Path()) != File::SettingsFile::kLoaded)
        return !File::PathExists(File::NormalisePath(config_->Path(), L'/'));
    std::wstring digest;
    if (onDisk.GetString(kLogin, L"hashed_password", digest) != File::SettingsFile::kFound || digest.empty())
        return true;
    onDisk.SetString(kLogin, L"hashed_password", L"");
    return onDisk.Save(config_->Path(), true);
}

}  // namespace Settings
