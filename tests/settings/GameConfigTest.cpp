// The settings object: the file of a first start, what getters make of stored texts,
// what setters store, the change events, saving and the failures around the file.
#include "SettingsFixture.h"

#include "platform/Text.h"
#include "settings/GameConfig.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

namespace {

using Settings::GameConfig;
using SettingsTesting::ConfigFolder;
using SettingsTesting::Stored;

// Follows a GameConfig from start-up to its end: loading adds missing defaults and writes the
// file, getters turn stored texts into typed values, setters turn values back into texts, and Save
// or destruction writes what changed. Most tests open it through ConfigFolder and look at raw
// texts with Stored, so that a getter and a setter can't hide each other's mistakes. EventLog is
// attached after start-up and turns the change events into lines whose order can be compared. This
// constant is the expected first-start file, with categories and keys sorted; WithCrLf gives it
// the line ends used on disk.
constexpr const char* kDefaultFile =
    "[ACTION_KEYS]\n"
    "attack_in_place=16\nchat=13\nclose_panels=32\ndetonate_mines=68\nenable_corpse_targeting=65\n"
    "highlight=18\nhighlight_toggle=90\nopen_character_panel=67\nopen_inventory_panel=73\n"
    "open_ladder_panel=76\nopen_map=9\nopen_microtransaction_panel=77\nopen_options=79\n"
    "open_passive_skills_panel=80\nopen_social_panel=83\nopen_world_panel=85\ntake_screenshot=119\n"
    "use_bound_skill1=81\nuse_bound_skill2=87\nuse_bound_skill3=69\nuse_bound_skill4=82\nuse_bound_skill5=84\n"
    "use_flask_in_slot1=49\nuse_flask_in_slot2=50\nuse_flask_in_slot3=51\nuse_flask_in_slot4=52\n"
    "use_flask_in_slot5=53\nweapon_swap=88\nzoom_in=33\nzoom_out=34\n"
    "[DISPLAY]\n"
    "antialias_mode=0\nborderless_windowed_fullscreen=false\nfullscreen=false\npost_processing=true\n"
    "resolution_height=768\nresolution_width=1024\nscreen_shake=true\nshadow_type=variance_mapping\n"
    "texture_filtering=2\ntexture_quality=0\nvsync=true\n"
    "[LOGIN]\n"
    "remember_password=true\n"
    "[SOUND]\n"
    "dialogue_volume=100\nmusic_volume=100\nmute_in_background=false\nsound_effects_volume=50\n"
    "[UI]\n"
    "always_highlight=false\nalways_show_sockets=false\nauto_equip=true\nauto_recenter_map=false\n"
    "corpse_targeting=key\nfilter_white_items=false\nground_item_descriptions=full\nhide_global_chat=false\n"
    "hide_trade_chat=true\nkey_pickup=false\nminimap_alpha=0.55\nmouse_wheel_zoom=true\nshow_corner_map=false\n"
    "show_life_levels=false\n";

// Adds a CR before each LF, so the text must not hold any CR yet or it would be doubled.
std::string WithCrLf(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

unsigned Mode(const std::filesystem::path& path)
{
    struct stat st {};
    // 0 for a missing file never equals 0600, so a failed look-up shows as a failed expectation.
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Records the settings object's events as text, in order.
struct EventLog {
    // Takes a settings object that is already running, so what happened during its start-up is
    // never in the log.
    explicit EventLog(GameConfig& config_) : config(config_)
    {
        config.SoundVolumesChanged.Add(this, &EventLog::Sound);
        config.SettingChanged.Add(this, &EventLog::Setting);
        config.DisplaySettingsChanged.Add(this, &EventLog::Display);
    }
    // The handlers are bound to this object and have to go before it does; the tests declare the
    // log after the settings object, which therefore still exists here.
    ~EventLog()
    {
        config.SoundVolumesChanged.Remove(this, &EventLog::Sound);
        config.SettingChanged.Remove(this, &EventLog::Setting);
        config.DisplaySettingsChanged.Remove(this, &EventLog::Display);
    }
    // The volumes come in the order effects, music, dialogue and print without trailing zeros, so
    // the defaults read "sound 0.5 1 1".
    void Sound(const float& effects, const float& music, const float& dialogue)
    {
        std::ostringstream line;
        line << "sound " << effects << " " << music << " " << dialogue;
        lines.push_back(line.str());
    }
    void Setting(const std::wstring& category, const std::wstring& key)
    {
        lines.push_back("setting " + std::string(category.begin(), category.end()) + " " +
                        std::string(key.begin(), key.end()));
    }
    // Leaves the record as it came, which accepts it, so a round of announcements adds a single
    // line.
    void Display(Settings::DisplaySettings&) { lines.push_back("display"); }

    GameConfig& config;
    std::vector<std::string> lines;
};

}  // namespace

TEST(GameConfig, FirstStartWritesEveryDefaultSortedAndPrivate)
{
    TestSupport::TempDir docs;
    const std::filesystem::path path = docs / "My Games" / "Duskreach" / "production_Config.ini";
    {
        GameConfig config(path.wstring());
        // A missing file is a first start and not a failed load, and since the defaults are
        // written during construction nothing is left unsaved.
        EXPECT_FALSE(config.LoadFailed());
        EXPECT_FALSE(config.GetConfigFile().Changed());
        EXPECT_EQ(Settings::OperatingSystemBits(), 64u);
    }
    EXPECT_EQ(TestSupport::ReadFileText(path), WithCrLf(kDefaultFile));
    EXPECT_EQ(Mode(path), 0600u);
}

TEST(GameConfig, TheFileIsMadePrivateAtEveryWrite)
{
    ConfigFolder folder;
    folder.Write("[LOGIN]\nhashed_password=" + std::string(64, 'c') + "\n");
    ::chmod(folder.path.c_str(), 0644);
    auto config = folder.Open();   // adds the defaults and writes
    EXPECT_EQ(Mode(folder.path), 0600u);
    ::chmod(folder.path.c_str(), 0666);
    // A real change is needed here: Save leaves the file alone when nothing changed, and the mode
    // would stay at 0666.
    config->SetGateway(L"Far Away");
    EXPECT_TRUE(config->Save());
    EXPECT_EQ(Mode(folder.path), 0600u);
}

TEST(GameConfig, GettersReadStoredTextsAsTheirTypesSay)
{
    using C = const GameConfig&;
    const auto num = [](auto v) {
        std::ostringstream out;
        out << v;
        return out.str();
    };
    const auto aa = [](C c) {
        const Settings::AntialiasMode m = c.GetAntialiasMode();
        return std::string(m.enabled ? "on " : "off ") + std::to_string(m.level);
    };
    // Each case stores or removes one setting; start-up fills in the rest, which is why a width of
    // 1280 comes with the default height 768. Volumes are hundredths held between 0 and 1, so 150
    // reads as 1, -5 as 0, and x, which is no number, as 0. An antialias_mode of 3 means on at
    // level 2. Words must match in case, and an unknown one gives a fixed fallback: 0 for
    // shadow_type, 1 for ground_item_descriptions, 0 for corpse_targeting.
    const struct {
        const char* line;   // under its category; "-KEY" removes the setting after start-up
        const char* category;
        std::function<std::string(C)> read;
        std::string expected;
    } cases[] = {
        {"music_volume=150", "SOUND", [&](C c) { return num(c.GetMusicVolume()); }, "1"},
        {"music_volume=-5", "SOUND", [&](C c) { return num(c.GetMusicVolume()); }, "0"},
        {"music_volume=x", "SOUND", [&](C c) { return num(c.GetMusicVolume()); }, "0"},
        {"dialogue_volume=37", "SOUND", [&](C c) { return num(c.GetDialogueVolume()); }, "0.37"},
        {"antialias_mode=3", "DISPLAY", aa, "on 2"},
        {"antialias_mode=0", "DISPLAY", aa, "off 0"},
        {"antialias_mode=-2", "DISPLAY", aa, "off 0"},
        {"antialias_mode=many", "DISPLAY", aa, "off 0"},
        {"-antialias_mode", "DISPLAY", aa, "off 0"},
        {"shadow_type=basic_mapping", "DISPLAY", [&](C c) { return num(c.GetShadowType()); }, "1"},
        {"shadow_type=Variance_mapping", "DISPLAY", [&](C c) { return num(c.GetShadowType()); }, "0"},
        {"shadow_type=", "DISPLAY", [&](C c) { return num(c.GetShadowType()); }, "0"},
        {"ground_item_descriptions=mini", "UI", [&](C c) { return num(int(c.GetGroundItemDescriptions())); }, "0"},
        {"ground_item_descriptions=both", "UI", [&](C c) { return num(int(c.GetGroundItemDescriptions())); }, "2"},
        {"ground_item_descriptions=tiny", "UI", [&](C c) { return num(int(c.GetGroundItemDescriptions())); }, "1"},
        {"corpse_targeting=KEY", "UI",
         [&](C c) {
             // KEY isn't the word key, so the mode falls back to always, and the text is made from
             // the mode and not from what was stored.
             const std::wstring text = c.GetCorpseTargetingText();
             return num(int(c.GetCorpseTargeting())) + " " + std::string(text.begin(), text.end());
         },
         "0 always"},
        {"corpse_targeting=always", "UI", [&](C c) { return num(int(c.GetCorpseTargeting())); }, "0"},
        {"fullscreen=TRUE", "DISPLAY", [&](C c) { return num(c.GetFullscreen()); }, "0"},
        {"fullscreen=true", "DISPLAY", [&](C c) { return num(c.GetFullscreen()); }, "1"},
        {"borderless_windowed_fullscreen=true", "DISPLAY",
         [&](C c) { return num(c.GetBorderlessWindowedFullscreen()); }, "1"},
        {"-remember_password", "LOGIN", [&](C c) { return num(c.GetRememberPassword()); }, "0"},
        {"minimap_alpha=0.3", "UI", [&](C c) { return num(c.GetMinimapAlpha()); }, "0.3"},
        {"resolution_width=1280", "DISPLAY",
         [&](C c) { return num(c.GetResolution().width) + "x" + num(c.GetResolution().height); }, "1280x768"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ConfigFolder folder;
        const bool remove = c.line[0] == '-';
        if (!remove) folder.Write("[" + std::string(c.category) + "]\n" + c.line + "\n");
        auto config = folder.Open();
        if (remove) {
            const std::string key = c.line + 1;
            // Removed only now because Open adds missing settings: leaving the key out of the file
            // would bring back its default.
            config->GetConfigFile().Remove(std::wstring(c.category, c.category + std::strlen(c.category)),
                                           std::wstring(key.begin(), key.end()));
        }
        EXPECT_EQ(c.read(*config), c.expected);
    }
}

TEST(GameConfig, SettersStoreTheTextsTheFileKeeps)
{
    using Settings::CorpseTargetingMode;
    using Settings::GroundItemDescriptionMode;
    // Volumes are cut and not rounded, so 0.999 gives 99. Switching antialiasing off loses its
    // level: {false, 3} stores 0. Borderless is stored as true for 1 but as false for 2. A mode
    // outside the enum, such as 7, is stored as full, and minimap_alpha keeps three decimals,
    // 0.123456 becoming 0.123.
    const struct {
        std::function<void(GameConfig&)> set;
        const wchar_t* category;
        const wchar_t* key;
        const wchar_t* stored;
    } cases[] = {
        {[](GameConfig& c) { c.SetMusicVolume(0.999f); }, L"SOUND", L"music_volume", L"99"},
        {[](GameConfig& c) { c.SetSoundEffectsVolume(1.0f); }, L"SOUND", L"sound_effects_volume", L"100"},
        {[](GameConfig& c) { c.SetDialogueVolume(0.0f); }, L"SOUND", L"dialogue_volume", L"0"},
        {[](GameConfig& c) { c.SetAntialiasMode({true, 0}); }, L"DISPLAY", L"antialias_mode", L"1"},
        {[](GameConfig& c) { c.SetAntialiasMode({false, 3}); }, L"DISPLAY", L"antialias_mode", L"0"},
        {[](GameConfig& c) { c.SetBorderlessWindowedFullscreen(2); }, L"DISPLAY", L"borderless_windowed_fullscreen",
         L"false"},
        {[](GameConfig& c) { c.SetBorderlessWindowedFullscreen(1); }, L"DISPLAY", L"borderless_windowed_fullscreen",
         L"true"},
        {[](GameConfig& c) { c.SetShadowType(1); }, L"DISPLAY", L"shadow_type", L"basic_mapping"},
        {[](GameConfig& c) { c.SetShadowType(0); }, L"DISPLAY", L"shadow_type", L"no_shadows"},
        {[](GameConfig& c) { c.SetGroundItemDescriptions(GroundItemDescriptionMode::Both); }, L"UI",
         L"ground_item_descriptions", L"both"},
        {[](GameConfig& c) { c.SetGroundItemDescriptions(GroundItemDescriptionMode(7)); }, L"UI",
         L"ground_item_descriptions", L"full"},
        {[](GameConfig& c) { c.SetCorpseTargeting(CorpseTargetingMode::Always); }, L"UI", L"corpse_targeting",
         L"always"},
        {[](GameConfig& c) { c.SetMinimapAlpha(0.123456f); }, L"UI", L"minimap_alpha", L"0.123"},
        {[](GameConfig& c) { c.SetCharacterCreationDone(); }, L"UI", L"character_creation_done", L"true"},
        {[](GameConfig& c) { c.SetTextureQuality(1); }, L"DISPLAY", L"texture_quality", L"1"},
    };
    ConfigFolder folder;
    auto config = folder.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(Platform::Utf8FromWide(c.key));
        c.set(*config);
        EXPECT_EQ(Stored(*config, c.category, c.key), c.stored);
    }
}

TEST(GameConfig, EveryStoredVolumeSurvivesAReadAndAWrite)
{
    // The sound page writes back what it read: no volume may creep down by one.
    ConfigFolder folder;
    auto config = folder.Open();
    for (int volume = 0; volume <= 100; ++volume) {
        // Written past the setter, so the number in the file is exact before the round trip. A
        // fraction such as 29 / 100 has no exact float, and as the setter cuts, a product just
        // under 29 would be stored as 28.
        config->GetConfigFile().SetInt(L"SOUND", L"music_volume", volume);
        config->SetMusicVolume(config->GetMusicVolume());
        EXPECT_EQ(Stored(*config, L"SOUND", L"music_volume"), std::to_wstring(volume));
    }
}

TEST(GameConfig, OnlyRealChangesAreAnnouncedAndSoundChangesAnnounceTheVolumes)
{
    ConfigFolder folder;
    auto config = folder.Open();
    EventLog events(*config);

    config->SetMuteInBackground(false);   // the text it already has
    config->SetGateway(L"");              // a missing text set to empty
    EXPECT_TRUE(events.lines.empty());

    config->SetMuteInBackground(true);
    config->SetMusicVolume(0.25f);
    config->SetHideTradeChat(false);
    // The volumes are announced before the setting's name and already hold the new value, as in
    // 0.25. Muting prints unchanged volumes, so a listener can't learn the mute flag from them.
    // The UI setting has no sound line.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"sound 0.5 1 1", "setting SOUND mute_in_background",
                                                      "sound 0.5 0.25 1", "setting SOUND music_volume",
                                                      "setting UI hide_trade_chat"}));
}

TEST(GameConfig, StartUpChangesAreNotAnnouncedAndLeaveNothingUnsaved)
{
    ConfigFolder folder;
    folder.Write("[SOUND]\nmute_on_minimise=true\nmusic_volume=10\n[KEYBINDING]\nchat=T\n");
    auto config = folder.Open();
    EXPECT_FALSE(config->GetConfigFile().Changed());
    EventLog events(*config);
    config->SetDialogueVolume(0.5f);
    // Only the call after the subscription is logged; the 0.1 shows that the music volume of 10
    // was read from the file.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"sound 0.5 0.1 0.5", "setting SOUND dialogue_volume"}));
}

TEST(GameConfig, SaveWritesOnlyAChangedFileAndTheEndWritesWhatIsLeft)
{
    ConfigFolder folder;
    auto config = folder.Open();
    // Written by someone else in between: an unchanged settings object leaves it alone.
    folder.Write("[LOGIN]\nusername=other\n");
    EXPECT_TRUE(config->Save());
    // Exactly these two lines: a write would have added the defaults.
    EXPECT_EQ(folder.Lines(), (std::vector<std::string>{"[LOGIN]", "username=other"}));

    config->SetUsername(L"Ren");
    EXPECT_TRUE(config->GetConfigFile().Changed());
    // Destroying the object writes the pending change without a call to Save.
    config.reset();
    auto again = folder.Open();
    EXPECT_EQ(again->GetUsername(), L"Ren");
}

// A bad line costs that line (a bad category line, its section); the rest is read, the
// missing settings take their defaults, and the file as it was is kept aside. A file too
// large to be settings is not read at all: it is moved aside and the defaults replace it.
TEST(GameConfig, ABadLineCostsOnlyItselfAndTheFileAsItWasIsKeptAside)
{
    struct Case {
        std::string text;
        std::wstring username;   // what survives of the LOGIN section
        std::wstring problem;    // in the load's warning
    };
    // A setting needs a category above it and an equals sign. In the fourth case the good username
    // above the broken line survives; in the last the unclosed [UI takes always_highlight with it,
    // but [LOGIN] starts afresh.
    const Case cases[] = {
        {"[LOGIN\nusername=Ren\n", L"", L"Line 1: Bad category specification"},
        {"username=Ren\n", L"", L"Line 1: No categories have been specified"},
        {"[LOGIN]\nusername\n", L"", L"Line 2: Failed to parse setting"},
        {"[LOGIN]\nusername=Ren\nbroken\n[SOUND]\nmusic_volume=10\n", L"Ren", L"Line 3: Failed to parse setting"},
        {"[UI\nalways_highlight=true\n[LOGIN]\nusername=Ren\n", L"Ren", L"Line 1: Bad category specification"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ConfigFolder folder;
        folder.Write(c.text);
        // Read before Open, which rewrites the file; the copy kept aside must match these bytes.
        const std::string original = TestSupport::ReadFileText(folder.path);
        auto config = folder.Open();
        EXPECT_TRUE(config->LoadFailed());
        EXPECT_EQ(TestSupport::ReadFileText(folder.dir / "production_Config.ini.bad"), original);
        EXPECT_EQ(config->GetUsername(), c.username);
        EXPECT_FALSE(config->GetAlwaysHighlight());
        EXPECT_FLOAT_EQ(config->GetSoundEffectsVolume(), 0.5f);
        // One bad line gives one note, which carries the line number counted from 1.
        ASSERT_EQ(config->LoadNotes().size(), 1u);
        EXPECT_NE(config->LoadNotes()[0].find(c.problem), std::wstring::npos);
        // The good lines and the defaults were written back.
        EXPECT_EQ(TestSupport::ReadFileText(folder.path).find("broken"), std::string::npos);
        EXPECT_NE(TestSupport::ReadFileText(folder.path).find("remember_password=true"), std::string::npos);
    }

    ConfigFolder huge;
    // The run of x alone reaches the limit and the lines before it put the file over. Those lines
    // are well formed, so the username is lost for the size alone.
    huge.Write("[LOGIN]\nusername=Ren\n;" + std::string(File::SettingsFile::kMaxFileBytes, 'x') + "\n");
    auto config = huge.Open();
    EXPECT_TRUE(config->LoadFailed());
    EXPECT_TRUE(std::filesystem::exists(huge.dir / "production_Config.ini.bad"));
    EXPECT_EQ(config->GetUsername(), L"");
    EXPECT_TRUE(config->Save());
    EXPECT_EQ(TestSupport::ReadFileText(huge.path), WithCrLf(kDefaultFile));
}

TEST(GameConfig, AnUnwritableFolderFailsTheSaveAndTheNextSaveTriesAgain)
{
    TestSupport::TempDir dir;
    // A file where the settings folder should be: nothing can be written below it.
    TestSupport::WriteFileText(dir / "Duskreach", "not a folder");
    const std::filesystem::path path = dir / "Duskreach" / "production_Config.ini";
    GameConfig config(path.wstring());
    EXPECT_FALSE(config.LoadFailed());   // there was no file to keep aside
    EXPECT_EQ(config.GetMusicVolume(), 1.0f);
    config.SetUsername(L"Ren");
    EXPECT_FALSE(config.Save());
    // A failed save must keep the change marked as unsaved, or the next Save would find nothing to
    // do.
    EXPECT_TRUE(config.GetConfigFile().Changed());

    // With the file out of the way and a real folder in its place, the same object can write
    // without being opened again.
    std::filesystem::remove(dir / "Duskreach");
    std::filesystem::create_directory(dir / "Duskreach");
    EXPECT_TRUE(config.Save());
    EXPECT_FALSE(config.GetConfigFile().Changed());
    const std::string written = TestSupport::ReadFileText(path);
    EXPECT_NE(written.find("username=Ren\r\n"), std::string::npos);
    EXPECT_NE(written.find("remember_password=true\r\n"), std::string::npos);
}

TEST(GameConfig, ResetToDefaultsForgetsTheAccountButKeepsTheProjectsCredentials)
{
    ConfigFolder folder;
    folder.Write("[LOGIN]\nusername=Ren\nhashed_password=" + std::string(64, 'd') +
                 "\ngateway=Far Away\nkey_folder=/keys\n[DISPLAY]\nadapter_name=Other\nresolution_width=640\n"
                 "[PATCHING]\nauth=user:secret\n[UI]\ncharacter_creation_done=true\n[SOUND]\nmusic_volume=5\n");
    auto config = folder.Open();
    EventLog events(*config);
    config->ResetToDefaults();

    // These have no default, so resetting removes them. Stored tells an absent key from an empty
    // text, which GetUsername, giving an empty text for both, could not.
    for (const auto& [category, key] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"LOGIN", L"username"},
             {L"LOGIN", L"hashed_password"},
             {L"LOGIN", L"gateway"},
             {L"DISPLAY", L"adapter_name"},
             {L"UI", L"character_creation_done"}})
        EXPECT_EQ(Stored(*config, category, key), L"<missing>") << key;
    EXPECT_EQ(config->GetPatchingAuth(), L"user:secret");
    EXPECT_EQ(config->GetLoginKeyFolder(), L"/keys");
    EXPECT_EQ(config->GetResolution(), (Settings::Resolution{1024, 768}));
    EXPECT_EQ(config->GetMusicVolume(), 1.0f);
    // The reset touches several display settings, yet the record is announced once.
    EXPECT_EQ(std::count(events.lines.begin(), events.lines.end(), "display"), 1);
    // Nothing is written until someone saves.
    EXPECT_TRUE(config->GetConfigFile().Changed());
    // Checked while the object is alive, since its end would write the reset settings.
    EXPECT_NE(TestSupport::ReadFileText(folder.path).find("username=Ren"), std::string::npos);
}

TEST(GameConfig, ReplaceKeepsWhatTheSourceLacksAndRestoreDoesNot)
{
    File::SettingsFile source;
    // The source has a single setting, so the username shows what each call does with settings the
    // source doesn't have.
    source.SetString(L"SOUND", L"music_volume", L"20");
    for (const bool restore : {false, true}) {
        ConfigFolder folder;
        auto config = folder.Open();
        config->SetUsername(L"Ren");
        EventLog events(*config);
        // Both calls take over the music volume; RestoreFrom also drops the username, while
        // ReplaceFrom lays the source over what is there.
        if (restore) config->RestoreFrom(source);
        else config->ReplaceFrom(source);
        EXPECT_FLOAT_EQ(config->GetMusicVolume(), 0.2f);
        EXPECT_EQ(config->GetUsername(), restore ? L"" : L"Ren");
        // No DISPLAY category in the source: no display announcement.
        EXPECT_EQ(std::count(events.lines.begin(), events.lines.end(), "display"), 0);
    }
}

TEST(GameConfig, LoginTextsWithALineBreakAreRefused)
{
    ConfigFolder folder;
    auto config = folder.Open();
    config->SetUsername(L"Ren");
    // The file holds one setting per line, so a break would end the value early and leave the rest
    // as a line of its own. Either character is enough for a refusal, and the earlier text stays.
    for (const std::wstring bad : {L"two\nlines", L"carriage\rreturn"}) {
        config->SetUsername(bad);
        config->SetGateway(bad);
        config->SetHashedPassword(bad);
    }
    EXPECT_EQ(config->GetUsername(), L"Ren");
    EXPECT_EQ(config->GetGateway(), L"");
    EXPECT_EQ(config->GetHashedPassword(), L"");
    EXPECT_TRUE(config->Save());
}

TEST(GameConfig, ASettingNoWriteCouldHoldIsDroppedSoThatLaterChangesAreKept)
{
    ConfigFolder folder;
    // A carriage return inside a value or a key: the file loads, but written back as it
    // is, the text would not read back.
    folder.Write("[LOGIN]\nusername=Ren\n[UI]\nnote=a\rb\nkey\rname=x\n");
    auto config = folder.Open();
    // An unstorable setting is dropped without counting as a failed load.
    EXPECT_FALSE(config->LoadFailed());
    EXPECT_EQ(Stored(*config, L"UI", L"note"), L"<missing>");
    EXPECT_EQ(Stored(*config, L"UI", L"key\rname"), L"<missing>");
    EXPECT_FALSE(config->GetConfigFile().Changed());   // the start-up write worked
    config->SetGateway(L"Far Away");
    EXPECT_TRUE(config->Save());
    config.reset();
    // A second start has to read both texts: the username from the first file and the gateway set
    // after the bad settings were dropped.
    auto again = folder.Open();
    EXPECT_EQ(again->GetUsername(), L"Ren");
    EXPECT_EQ(again->GetGateway(), L"Far Away");
}

// A password that is not to be remembered leaves the file as it stands on disk: only the
// digest goes, changes not saved yet stay unsaved, the file stays private, and a file
// that is missing or unreadable is neither created nor touched.
TEST(GameConfig, ForgettingThePasswordRewritesOnlyTheDigestOnDisk)
{
    ConfigFolder folder;
    folder.Write("[LOGIN]\nusername=Ren\nhashed_password=" + std::string(64, 'e') + "\n");
    auto config = folder.Open();
    // A change that must stay pending: ForgetStoredPassword edits the file on disk apart from the
    // settings in memory.
    config->SetGateway(L"Not Saved");
    EXPECT_TRUE(config->ForgetStoredPassword());
    EXPECT_EQ(config->GetHashedPassword(), L"");
    // Forgetting also clears the digest in memory, but mustn't mark the gateway as saved.
    EXPECT_TRUE(config->GetConfigFile().Changed());
    auto onDisk = folder.Open();
    // The key stays in the file with an empty text, where a reset would have removed it.
    EXPECT_EQ(Stored(*onDisk, L"LOGIN", L"hashed_password"), L"");
    EXPECT_EQ(onDisk->GetUsername(), L"Ren");
    EXPECT_EQ(onDisk->GetGateway(), L"");
    EXPECT_EQ(Mode(folder.path), 0600u);

    std::filesystem::remove(folder.path);
    // With no file there is no digest to remove, which counts as success and must not create one.
    EXPECT_TRUE(config->ForgetStoredPassword());
    EXPECT_FALSE(std::filesystem::exists(folder.path));
    folder.Write("[LOGIN\nhashed_password=" + std::string(64, 'e') + "\n");
    const std::string unreadable = TestSupport::ReadFileText(folder.path);
    // The unclosed category line makes the file unreadable, so the call reports failure and leaves
    // its text as it was, digest included.
    EXPECT_FALSE(config->ForgetStoredPassword());
    EXPECT_EQ(TestSupport::ReadFileText(folder.path), unreadable);
}
