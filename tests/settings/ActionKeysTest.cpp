// The action bindings and the key names.
#include "SettingsFixture.h"

#include "settings/ActionKeys.h"
#include "settings/GameConfig.h"

#include <gtest/gtest.h>

namespace {

using Settings::ActionKeyBinding;
using SettingsTesting::ConfigFolder;
using SettingsTesting::Stored;

// Checks the config's 30 action bindings from the stored text through to codes, key names and
// change notices. Each test opens a config in a folder of its own, and text meant to be read must
// be written before Open. An action's number is also its position in the default and current
// lists, which is why the tests index them with this constant.
constexpr int32_t kClosePanels = 26;

// Records change notices in the order they arrive, as "category key". It stays subscribed for its
// whole life and unsubscribes through the stored reference, so the config must outlive it.
struct Changes {
    explicit Changes(Settings::GameConfig& config_) : config(config_)
    {
        config.SettingChanged.Add(this, &Changes::On);
    }
    ~Changes() { config.SettingChanged.Remove(this, &Changes::On); }
    void On(const std::wstring& category, const std::wstring& key) { seen.push_back(category + L" " + key); }
    Settings::GameConfig& config;
    std::vector<std::wstring> seen;
};

}  // namespace

TEST(ActionKeys, AFreshFileBindsEveryActionToItsDefault)
{
    ConfigFolder folder;
    auto config = folder.Open();
    const std::vector<ActionKeyBinding>& defaults = config->DefaultActionKeys();
    ASSERT_EQ(defaults.size(), 30u);
    // Lookups by position elsewhere in these tests rely on this match of index and action.
    for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(defaults[size_t(i)].action, i);
    EXPECT_EQ(defaults[kClosePanels].code, 32);
    EXPECT_EQ(defaults[27].code, 119);
    EXPECT_EQ(config->GetActionKeys(), defaults);
}

TEST(ActionKeys, BoundCodesAreNamedFromTheKeyNameTable)
{
    // Having a code and having a name are separate answers. 999 is read as a code but has no name,
    // 0 is a real binding named "Not Set", and the text SPACE is no number, so it yields false
    // with code 0.
    const struct {
        const char* stored;   // close_panels=<stored>
        bool hasCode;
        int32_t code;
        bool named;
        std::wstring name, shortName;
    } cases[] = {
        {"32", true, 32, true, L"SPACE", L"SPC"},
        {"0", true, 0, true, L"Not Set", L"NIL"},
        {"119", true, 119, true, L"F8", L"F8"},
        {"146", true, 146, true, L"NUM=", L"N="},
        {"220", true, 220, true, L"\\", L"\\"},
        {"999", true, 999, false, L"", L""},
        {"SPACE", false, 0, false, L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ConfigFolder folder;
        folder.Write(std::string("[ACTION_KEYS]\nclose_panels=") + c.stored + "\n");
        auto config = folder.Open();
        // Starts at -1 so that the 0 expected for unreadable text must have been written by the
        // call.
        int32_t code = -1;
        EXPECT_EQ(config->GetActionKey(kClosePanels, code), c.hasCode);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(config->GetActionKeys()[kClosePanels].code, c.code);
        std::wstring name, shortName;
        EXPECT_EQ(config->GetActionKeyName(kClosePanels, name), c.named);
        EXPECT_EQ(config->GetActionKeyShortName(kClosePanels, shortName), c.named);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(shortName, c.shortName);
    }
}

TEST(ActionKeys, KeyNameTableHoldsTheBindableKeysOnceEach)
{
    Settings::KeyNameTable table;
    Settings::BuildKeyNames(table);
    EXPECT_EQ(table.Size(), 78u);
    // Unique by code and, separately, by name.
    EXPECT_FALSE(table.Insert(32, L"BLANK"));
    // Refused for its name alone: code 7 is still free, as the next insert shows, so a refused
    // insert leaves nothing behind.
    EXPECT_FALSE(table.Insert(7, L"SPACE"));
    EXPECT_TRUE(table.Insert(7, L"BELL"));
    EXPECT_EQ(table.FindByCode(32)->name, L"SPACE");

    ConfigFolder folder;
    auto config = folder.Open();
    std::wstring name;
    for (const auto& [code, expected] : std::vector<std::pair<int32_t, std::wstring>>{
             {146, L"NUM="}, {220, L"\\"}, {96, L"NUM0"}, {123, L"F12"}, {189, L"-"}, {65, L"A"}, {57, L"9"}}) {
        EXPECT_TRUE(config->GetKeyName(code, name));
        EXPECT_EQ(name, expected);
    }
    // 124 lies just past F12 at 123, and 145 and 147 sit on either side of NUM= at 146, so gaps in
    // the table are not filled from neighbours.
    for (const int32_t code : {1, 91, 124, 145, 147, 999, -1}) EXPECT_FALSE(config->GetKeyName(code, name)) << code;
}

TEST(ActionKeys, SettingBindingsAnnouncesEachChangedOneAndKeepsActionsTheListLacks)
{
    ConfigFolder folder;
    auto config = folder.Open();
    Changes changes(*config);
    // Action 0 already has 49 and is not announced, and 42 is no action and is ignored. The
    // notices come in action order, 5 before 26, although the list names 26 first.
    config->SetActionKeys({{kClosePanels, 0}, {kClosePanels, 65}, {0, 49}, {5, 70}, {42, 1}});
    EXPECT_EQ(changes.seen, (std::vector<std::wstring>{L"ACTION_KEYS use_bound_skill1", L"ACTION_KEYS close_panels"}));
    std::vector<ActionKeyBinding> expected = config->DefaultActionKeys();
    expected[5].code = 70;
    expected[kClosePanels].code = 0;   // the first pair of an action wins
    EXPECT_EQ(config->GetActionKeys(), expected);

    config->SetActionKeys(config->DefaultActionKeys());
    EXPECT_EQ(config->GetActionKeys(), config->DefaultActionKeys());
    EXPECT_EQ(Stored(*config, L"ACTION_KEYS", L"close_panels"), L"32");
}

TEST(ActionKeys, ActionIndexesOutsideTheTableAnswerFalse)
{
    ConfigFolder folder;
    auto config = folder.Open();
    // Both outputs start with other values to show that a failed lookup clears them; 30 is the
    // first index past the table.
    int32_t code = 5;
    std::wstring name = L"x";
    for (const int32_t action : {-1, 30, 1000}) {
        EXPECT_FALSE(config->GetActionKey(action, code));
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(config->GetActionKeyName(action, name));
        EXPECT_FALSE(config->GetActionKeyShortName(action, name));
        EXPECT_EQ(name, L"");
    }
}
