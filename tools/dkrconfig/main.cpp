// dkrconfig: looks at and changes the settings file through the game's settings object.
//   dkrconfig show DOCS               start-up on the documents folder DOCS: every getter,
//                                     every action key, whether the file was bad, then
//                                     the file as it is left on disk
//   dkrconfig set DOCS KEY VALUE...   calls the setters and saves, printing the events
//   dkrconfig defaults                the file a first start writes
//   dkrconfig walk DOCS SCRIPT        the options panel on DOCS driven by a line script
//                                     (tab, row, down, up, slider, tick, save, close,
//                                     defaults, reset-keys, dump), then the file on disk
//   dkrconfig render TAB --png FILE   a picture of the options panel showing that page
// Exit 0; 1 when the settings folder cannot be written or a script line fails; 2 on bad
// usage.
#include "Walk.h"
#include "support/ToolArgs.h"
#include "app/Strings.h"
#include "file/FileAccess.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "settings/GameConfig.h"
#include "support/ToolPack.h"
#include "support/ToolUsage.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Settings::GameConfig;

// Printed by Help and Bad. The dispatch in main is written separately, so a new command has to be
// added in both places.
const Tools::ToolUsage kUsage("dkrconfig", {
    {"show DOCS", "start-up on the documents folder DOCS: every getter and action key, then the file"},
    {"set DOCS KEY VALUE...", "calls the setters and saves, printing the events"},
    {"defaults", "the file a first start writes"},
    {"walk DOCS SCRIPT", "the options panel driven by a line script, then the file"},
    {"render TAB --png FILE", "a picture of the options panel showing that page"},
});

// Not derived from std::exception, so main catches it in a handler of its own, prints the text and
// then the usage. Parsers and commands throw it for input the user has to correct.
struct UsageError {
    std::string text;
};

std::string Utf8(std::wstring_view text)
{
    return Platform::Utf8FromWide(text);
}

// An empty text prints as "-", so that the value's place on the line is never blank.
std::string Text(const std::wstring& text)
{
    return text.empty() ? "-" : Utf8(text);
}

std::string Bool(bool value)
{
    return value ? "true" : "false";
}

// The shortest decimal text that reads back as the same float.
std::string Float(float value)
{
    // The buffer is far longer than the shortest form of a float, so the error code is not
    // checked. No terminating null is written, hence the length is taken from result.ptr. For
    // example 0.1f gives "0.1", not the longer digits of its exact value.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Takes exactly the words that Bool prints, so shown values can be given back to set. "True" and
// "1" are refused.
bool ParseBool(const std::string& word)
{
    if (word == "true") return true;
    if (word == "false") return false;
    throw UsageError{"not true or false: " + word};
}

// The bounds are those of int32_t, so the cast loses nothing: "3000000000" is refused, not
// wrapped.
int32_t ParseInt(const std::string& word)
{
    const auto value = Tools::WholeNumber(word, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (!value) throw UsageError{"not a whole number: " + word};
    return static_cast<int32_t>(*value);
}

float ParseFloat(const std::string& word)
{
    float value = 0.0f;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be used up: "0.5x" parses as 0.5 but stops at the x and is refused. An
    // empty word fails with an error code. from_chars ignores the locale, so the decimal sign is a
    // point everywhere.
    if (result.ec != std::errc() || result.ptr != word.data() + word.size()) throw UsageError{"not a number: " + word};
    return value;
}

using Words = std::vector<std::string>;

using Call = std::function<void(GameConfig&)>;
// Reads a setter's words (failing with a UsageError) into the call to make.
using Binder = std::function<Call(const Words&)>;

// One getter (what `show` prints after the key) and its setter with the number of
// words it takes (none for a getter without setter).
struct Setting {
    // The name typed after set and printed by show. Set takes the first entry that matches, so
    // keys have to be unique.
    const char* key;
    std::function<std::string(const GameConfig&)> get;
    // How many words Set cuts off for the binder, which indexes them without checking the count
    // itself.
    size_t words;
    // Empty for a setting that can be shown but not set. Set tests for this before it uses the
    // entry.
    Binder set;
};

// The table behind both show and set; its order is the order in which show prints. A setter works
// in two stages: the binder parses the words at once and may throw, then returns a call holding
// the parsed value, which runs later on the settings object. New settings must keep parsing out of
// the returned call, or a bad word would surface after earlier changes were made.
std::vector<Setting> SettingTable()
{
    using C = GameConfig;
    const auto boolean = [](const char* key, bool (C::*get)() const, void (C::*set)(bool)) {
        Binder bind;
        // Without a setter the binder stays empty. That is how filter_white_items appears in show
        // while set refuses it.
        if (set)
            bind = [set](const Words& w) -> Call {
                const bool v = ParseBool(w[0]);
                // The value is captured by copy, because the words are a temporary that is gone
                // when the call runs.
                return [set, v](C& c) { (c.*set)(v); };
            };
        return Setting{key, [get](const C& c) { return Bool((c.*get)()); }, size_t{1}, bind};
    };
    // Just the number's form is checked here. The value goes to the setter as parsed.
    const auto volume = [](const char* key, float (C::*get)() const, void (C::*set)(float)) {
        return Setting{key, [get](const C& c) { return Float((c.*get)()); }, 1,
                       [set](const Words& w) -> Call {
                           const float v = ParseFloat(w[0]);
                           return [set, v](C& c) { (c.*set)(v); };
                       }};
    };
    const auto integer = [](const char* key, int32_t (C::*get)() const, void (C::*set)(int32_t)) {
        return Setting{key, [get](const C& c) { return std::to_string((c.*get)()); }, 1,
                       [set](const Words& w) -> Call {
                           const int32_t v = ParseInt(w[0]);
                           return [set, v](C& c) { (c.*set)(v); };
                       }};
    };
    // The word goes to the setter as it is. Show prints "-" for an empty text, but a "-" given to
    // set is passed on as that character.
    const auto text = [](const char* key, std::wstring (C::*get)() const, void (C::*set)(const std::wstring&)) {
        return Setting{key, [get](const C& c) { return Text((c.*get)()); }, 1,
                       [set](const Words& w) -> Call {
                           const std::wstring v = Platform::WideFromUtf8(w[0]);
                           return [set, v](C& c) { (c.*set)(v); };
                       }};
    };
    return {
        boolean("remember_password", &C::GetRememberPassword, &C::SetRememberPassword),
        text("username", &C::GetUsername, &C::SetUsername),
        Setting{"hashed_password",
                [](const C& c) { return c.GetHashedPassword().empty() ? std::string("-") : std::string("<digest>"); },
                1, [](const Words& w) -> Call {
                    // No hashing happens here; the setter gets the word as typed. The getter above
                    // prints a placeholder in place of the value.
                    const std::wstring v = Platform::WideFromUtf8(w[0]);
                    return [v](C& c) { c.SetHashedPassword(v); };
                }},
        text("gateway", &C::GetGateway, &C::SetGateway),
        Setting{"resolution",
                [](const C& c) {
                    // One key with two values, printed in the order in which set takes them:
                    // "resolution 1280 720".
                    const Settings::Resolution r = c.GetResolution();
                    return std::to_string(r.width) + " " + std::to_string(r.height);
                },
                2, [](const Words& w) -> Call {
                    // Braces evaluate from left to right, so with two bad words the error names
                    // the first.
                    const Settings::Resolution v{ParseInt(w[0]), ParseInt(w[1])};
                    return [v](C& c) { c.SetResolution(v); };
                }},
        boolean("fullscreen", &C::GetFullscreen, &C::SetFullscreen),
        integer("borderless_windowed_fullscreen", &C::GetBorderlessWindowedFullscreen,
                &C::SetBorderlessWindowedFullscreen),
        text("adapter_name", &C::GetAdapterName, &C::SetAdapterName),
        integer("shadow_type", &C::GetShadowType, &C::SetShadowType),
        Setting{"antialias_mode",
                [](const C& c) {
                    const Settings::AntialiasMode mode = c.GetAntialiasMode();
                    return Bool(mode.enabled) + " " + std::to_string(mode.level);
                },
                2, [](const Words& w) -> Call {
                    // A mixed pair: "antialias_mode true 3" gives enabled and level 3, and show
                    // prints it back as "true 3".
                    const Settings::AntialiasMode v{ParseBool(w[0]), ParseInt(w[1])};
                    return [v](C& c) { c.SetAntialiasMode(v); };
                }},
        boolean("vsync", &C::GetVSync, &C::SetVSync),
        integer("texture_filtering", &C::GetTextureFiltering, &C::SetTextureFiltering),
        boolean("post_processing", &C::GetPostProcessing, &C::SetPostProcessing),
        boolean("screen_shake", &C::GetScreenShake, &C::SetScreenShake),
        integer("texture_quality", &C::GetTextureQuality, &C::SetTextureQuality),
        volume("sound_effects_volume", &C::GetSoundEffectsVolume, &C::SetSoundEffectsVolume),
        volume("music_volume", &C::GetMusicVolume, &C::SetMusicVolume),
        volume("dialogue_volume", &C::GetDialogueVolume, &C::SetDialogueVolume),
        boolean("mute_in_background", &C::GetMuteInBackground, &C::SetMuteInBackground),
        boolean("always_highlight", &C::GetAlwaysHighlight, &C::SetAlwaysHighlight),
        boolean("always_show_sockets", &C::GetAlwaysShowSockets, &C::SetAlwaysShowSockets),
        boolean("filter_white_items", &C::GetFilterWhiteItems, nullptr),
        boolean("show_corner_map", &C::GetShowCornerMap, &C::SetShowCornerMap),
        boolean("auto_recenter_map", &C::GetAutoRecenterMap, &C::SetAutoRecenterMap),
        boolean("show_life_levels", &C::GetShowLifeLevels, &C::SetShowLifeLevels),
        Setting{"ground_item_descriptions",
                [](const C& c) { return std::to_string(static_cast<int32_t>(c.GetGroundItemDescriptions())); }, 1,
                [](const Words& w) -> Call {
                    // The mode is read and printed as its number, so show's output can be used as
                    // input.
                    const auto v = static_cast<Settings::GroundItemDescriptionMode>(ParseInt(w[0]));
                    return [v](C& c) { c.SetGroundItemDescriptions(v); };
                }},
        Setting{"corpse_targeting",
                [](const C& c) { return std::to_string(static_cast<int32_t>(c.GetCorpseTargeting())); }, 1,
                [](const Words& w) -> Call {
                    const auto v = static_cast<Settings::CorpseTargetingMode>(ParseInt(w[0]));
                    return [v](C& c) { c.SetCorpseTargeting(v); };
                }},
        Setting{"corpse_targeting_text", [](const C& c) { return Text(c.GetCorpseTargetingText()); }, 0, nullptr},
        boolean("hide_global_chat", &C::GetHideGlobalChat, &C::SetHideGlobalChat),
        boolean("hide_trade_chat", &C::GetHideTradeChat, &C::SetHideTradeChat),
        boolean("mouse_wheel_zoom", &C::GetMouseWheelZoom, &C::SetMouseWheelZoom),
        boolean("key_pickup", &C::GetKeyPickup, &C::SetKeyPickup),
        Setting{"minimap_alpha", [](const C& c) { return Float(c.GetMinimapAlpha()); }, 1,
                [](const Words& w) -> Call {
                    const float v = ParseFloat(w[0]);
                    return [v](C& c) { c.SetMinimapAlpha(v); };
                }},
        boolean("auto_equip", &C::GetAutoEquip, &C::SetAutoEquip),
    };
}

// The settings object of the documents folder, as the program's start-up makes it.
GameConfig& StartUp(const std::string& docs)
{
    // Tested before the environment is changed. The folder reaches the settings object just
    // through that variable, so it has to be set before the Instance() call that makes the object.
    if (docs.empty()) throw UsageError{"empty documents folder"};
    ::setenv("DUSKREACH_DOCUMENTS", docs.c_str(), 1);
    return GameConfig::Instance();
}

// An empty folder of its own for this run, under the system's temporary folder.
std::string FreshFolder()
{
    // mkdtemp replaces the six X characters in place, which is why the pattern is a writable
    // string and is itself returned as the new folder's path.
    std::string pattern = (std::filesystem::temp_directory_path() / "dkrconfig-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

// The file's lines as they are on disk; a stored digest is never shown.
void PrintFile(const std::wstring& path)
{
    // A file that cannot be read prints nothing and is not an error here; the callers choose their
    // exit code by other means.
    const auto bytes = Platform::ReadWholeFile(path);
    if (!bytes) return;
    const std::span<const uint8_t> all(*bytes);
    // The bytes FF FE at the start mark little-endian UTF-16 and are skipped before decoding. Any
    // other file is widened from its bytes. The size is tested first, so an empty or one-byte file
    // takes the second way without reading past its end.
    const std::wstring text =
        bytes->size() >= 2 && (*bytes)[0] == 0xFF && (*bytes)[1] == 0xFE
            ? Platform::WideFromUtf16Le(all.subspan(2))
            : Utility::WidenString(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    std::wistringstream lines(text);
    for (std::wstring line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        // The whole line is replaced, even when nothing follows the equals sign, so an empty entry
        // looks the same as a filled one.
        if (line.starts_with(L"hashed_password=")) line = L"hashed_password=<digest>";
        // The "| " sets the file's lines apart from the other output of show and walk.
        std::cout << "| " << Utf8(line) << "\n";
    }
}

// Prints what start-up read, then saves and prints the file. The order matters: the getters, the
// keys and the load result are read before Save, and the object is dropped before the file is read
// back. The file is printed even when saving failed.
int Show(const std::string& docs)
{
    GameConfig& config = StartUp(docs);
    for (const Setting& setting : SettingTable()) std::cout << "get " << setting.key << " " << setting.get(config) << "\n";
    for (const Settings::ActionKeyBinding& binding : config.GetActionKeys()) {
        std::wstring name, shortName;
        // Both calls fill the string given and report whether there was a name; without one the
        // line shows "-". The strings are declared inside the loop, so nothing carries over from
        // the previous key.
        const bool hasName = config.GetActionKeyName(binding.action, name);
        const bool hasShort = config.GetActionKeyShortName(binding.action, shortName);
        // The action's number is its index in ActionKeyNames. Set makes the same step backwards,
        // from name to index.
        std::cout << "key " << Utf8(Settings::ActionKeyNames[static_cast<size_t>(binding.action)]) << " "
                  << binding.code << " " << (hasName ? Utf8(name) : "-") << " " << (hasShort ? Utf8(shortName) : "-")
                  << "\n";
    }
    std::cout << "bad " << (config.LoadFailed() ? "yes" : "no") << "\n";
    const bool saved = config.Save();
    // Copied now, because config is a dangling reference once the instance is dropped.
    const std::wstring path = config.GetConfigFile().Path();
    GameConfig::DropInstance();
    PrintFile(path);
    return saved ? 0 : 1;
}

// Prints the settings object's events as they fire.
struct EventPrinter {
    // Floats are printed in the same form as by show, so an event can be compared with a getter's
    // line.
    void Sound(const float& effects, const float& music, const float& dialogue)
    {
        std::cout << "event sound " << Float(effects) << " " << Float(music) << " " << Float(dialogue) << "\n";
    }
    void Setting(const std::wstring& category, const std::wstring& key)
    {
        std::cout << "event setting " << Utf8(category) << " " << Utf8(key) << "\n";
    }
};

// Works in three steps: parse all words into calls, make the settings object and run the calls,
// then save. A mistake in the last word therefore leaves the settings untouched.
int Set(const std::string& docs, const Words& words)
{
    if (words.empty()) throw UsageError{"nothing to set"};
    const std::vector<Setting> table = SettingTable();
    // Every word is read before the settings object is made.
    std::vector<Call> calls;
    // Each round takes one key and its values. For "resolution 1280 720 vsync true" the key at 0
    // needs two words, so the next round starts at 3 with vsync, and the loop ends at 5.
    for (size_t at = 0; at < words.size();) {
        const std::string& key = words[at++];
        const auto setting = std::find_if(table.begin(), table.end(), [&](const Setting& s) { return key == s.key; });
        Binder bind;
        size_t count = 1;
        // A key missing from the table, or there without a setter, is tried as an action key name
        // next. Such a name takes one word, the key code, hence the count of 1 above.
        if (setting != table.end() && setting->set) {
            bind = setting->set;
            count = setting->words;
        } else {
            const auto& names = Settings::ActionKeyNames;
            const std::wstring wide = Platform::WideFromUtf8(key);
            const auto action = std::find_if(names.begin(), names.end(), [&](const wchar_t* name) { return wide == name; });
            if (action == names.end()) throw UsageError{"no setter for " + key};
            // The place in the array is the action's number.
            const int32_t index = static_cast<int32_t>(action - names.begin());
            bind = [index](const Words& w) -> Call {
                const int32_t code = ParseInt(w[0]);
                return [index, code](GameConfig& c) { c.SetActionKeys({{index, code}}); };
            };
        }
        // The key was just stepped over, so at is no larger than the size and the unsigned
        // subtraction cannot wrap. "resolution 1280" leaves 2 - 1 = 1 word where 2 are needed and
        // is refused.
        if (words.size() - at < count) throw UsageError{"too few values for " + key};
        // The binder gets a copy of exactly its own words and parses them now, so its UsageError
        // comes before anything is changed.
        calls.push_back(bind(Words(words.begin() + static_cast<std::ptrdiff_t>(at),
                                   words.begin() + static_cast<std::ptrdiff_t>(at + count))));
        at += count;
    }
    GameConfig& config = StartUp(docs);
    // Attached after start-up, so what is printed comes from the calls and the save, not from
    // loading.
    EventPrinter printer;
    config.SoundVolumesChanged.Add(&printer, &EventPrinter::Sound);
    config.SettingChanged.Add(&printer, &EventPrinter::Setting);
    // Run in the order given. A key named twice is set twice, and the later value stands.
    for (const Call& call : calls) call(config);
    const bool saved = config.Save();
    // The handlers point at a local object, so they are taken off before it goes out of scope.
    config.SoundVolumesChanged.Remove(&printer, &EventPrinter::Sound);
    config.SettingChanged.Remove(&printer, &EventPrinter::Setting);
    GameConfig::DropInstance();
    // Goes to the error stream, which leaves the events alone on standard output.
    if (!saved) std::cerr << "dkrconfig: cannot write the settings file\n";
    return saved ? 0 : 1;
}

// Writes the default settings into memory and prints them as UTF-8. It uses neither a documents
// folder nor the settings object, so nothing on disk changes. The lines have no "| " in front,
// unlike those of PrintFile.
int Defaults()
{
    std::wostringstream text;
    Settings::DefaultSettings().Write(text);
    std::istringstream lines(Utf8(text.str()));
    for (std::string line; std::getline(lines, line);) {
        // The carriage return is dropped so that the output has plain line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::cout << line << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Answered before the content is set up and before the arguments are judged.
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    // The sample content wherever the tool runs from: the working folder's own, else the
    // build's pack.
    const Tools::ProcessPackScope content(L"");
    // The program's name is left out, so the counts below start with the command: "show DOCS" is
    // 2.
    const Words args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "show") return Show(args[1]);
        // Accepts "set DOCS" without pairs too, so that Set can answer with "nothing to set"
        // instead of the general message.
        if (args.size() >= 2 && args[0] == "set") return Set(args[1], Words(args.begin() + 2, args.end()));
        if (args.size() == 1 && args[0] == "defaults") return Defaults();
        if (args.size() == 3 && args[0] == "walk") {
            const std::string docs = args[1];
            // The lambda refers to the local docs, which is fine because Walk calls it before it
            // returns.
            return ConfigWalk::Walk([&]() -> GameConfig& { return StartUp(docs); }, args[2], PrintFile);
        }
        if (args.size() == 4 && args[0] == "render" && args[2] == "--png") {
            // The picture's settings are the defaults of a fresh folder, never the user's.
            struct Removed {
                // The folder is made as the object is constructed and removed by its destructor.
                // That happens after Render has returned or thrown, when the settings object's use
                // of the folder is over.
                std::string folder = FreshFolder();
                ~Removed() { std::filesystem::remove_all(folder); }
            } docs;
            return ConfigWalk::Render([&]() -> GameConfig& { return StartUp(docs.folder); }, args[1], args[3]);
        }
        // A known command with the wrong number of arguments ends here as well.
        throw UsageError{"unknown command"};
    } catch (const UsageError& error) {
        std::cerr << "dkrconfig: " << error.text << "\n";
        return kUsage.Bad();
    } catch (const std::invalid_argument& error) {
        // This handler has to stand before the one for std::exception, its base class, or an
        // unreadable script and an unknown page would count as failures with exit 1 instead of bad
        // usage.
        std::cerr << "dkrconfig: " << error.what() << "\n";
        return kUsage.Bad();
    } catch (const std::exception& error) {
        // Flushed first so that output already printed appears ahead of the error when both
        // streams go to the same place.
        std::cout.flush();
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
}
