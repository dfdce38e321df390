// Files of the older layout are converted once at start-up; current files pass through.
#include "SettingsFixture.h"

#include "settings/GameConfig.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using SettingsTesting::ConfigFolder;
using SettingsTesting::Stored;

// One setting to look up after the conversion. The value is compared as text, so a key code stands
// here in decimal, for instance L"70" for the F key.
struct Expect {
    const wchar_t* category;
    const wchar_t* key;
    const wchar_t* stored;   // "<missing>" for a removed setting
};

}  // namespace

// Each case is checked three times: in the object that converted the file, in the raw text on
// disk, and in a second object opened over the result. The last one shows that the converted file
// reads back the same.
TEST(Migration, ConvertsTheOlderLayoutOnce)
{
    const struct {
        const char* file;
        std::vector<Expect> expected;
    } cases[] = {
        {"[KEYBINDING]\nuse_bound_skill1=F\nopen_map=NUMEQUALS\n",
         {{L"ACTION_KEYS", L"use_bound_skill1", L"70"}, {L"ACTION_KEYS", L"open_map", L"146"}}},
        // Names of the older table only, exact case: unknown texts keep the default.
        {"[KEYBINDING]\nchat=space\nzoom_in=NUM=\nzoom_out=Not Set\n",
         {{L"ACTION_KEYS", L"chat", L"13"}, {L"ACTION_KEYS", L"zoom_in", L"33"}, {L"ACTION_KEYS", L"zoom_out", L"34"}}},
        {"[KEYBINDING]\nclose_panels=NOT SET\nweapon_swap=\\\nopen_quest_panel=Q\nno_such_action=A\n",
         {{L"ACTION_KEYS", L"close_panels", L"0"},
          {L"ACTION_KEYS", L"weapon_swap", L"220"},
          {L"KEYBINDING", L"open_quest_panel", L"<missing>"},
          {L"KEYBINDING", L"no_such_action", L"<missing>"}}},
        // An old binding replaces a current one.
        {"[ACTION_KEYS]\nchat=84\n[KEYBINDING]\nchat=F1\n", {{L"ACTION_KEYS", L"chat", L"112"}}},
        {"[LOGIN]\nremember_login=false\n",
         {{L"LOGIN", L"remember_password", L"false"}, {L"LOGIN", L"remember_login", L"<missing>"}}},
        {"[SOUND]\nmute_in_background=false\nmute_on_minimise=true\n",
         {{L"SOUND", L"mute_in_background", L"true"}, {L"SOUND", L"mute_on_minimise", L"<missing>"}}},
        {"[LOGIN]\nusername=Ren\npassword=hunter2\nserver=Far Away\n",
         {{L"LOGIN", L"username", L"Ren"}, {L"LOGIN", L"password", L"<missing>"}, {L"LOGIN", L"server", L"<missing>"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh folder for each case, so that no setting carries over from the case before.
        ConfigFolder folder;
        folder.Write(c.file);
        {
            // Opening is enough to convert. The inner block destroys this object before the file
            // is read, so the later checks see only what had reached the disk.
            auto config = folder.Open();
            for (const Expect& e : c.expected) EXPECT_EQ(Stored(*config, e.category, e.key), e.stored) << e.key;
            EXPECT_FALSE(config->GetConfigFile().Changed());   // written at once
        }
        // On disk as well, and nothing of the old layout is left there.
        const std::string text = TestSupport::ReadFileText(folder.path);
        // The line break in front of "password=" ties the search to the start of a line. Without
        // it the valid entry remember_password=false, which the remember_login case produces,
        // would match as well.
        for (const char* gone : {"[KEYBINDING]", "remember_login", "mute_on_minimise", "\npassword=", "\nserver="})
            EXPECT_EQ(text.find(gone), std::string::npos) << gone;
        auto reopened = folder.Open();
        for (const Expect& e : c.expected) EXPECT_EQ(Stored(*reopened, e.category, e.key), e.stored) << e.key;
    }
}

TEST(Migration, AFileInTheCurrentLayoutIsNotWrittenAgain)
{
    ConfigFolder folder;
    auto config = folder.Open();
    int saves = 0;
    struct Counter {
        int* saves;
        void Saved() { ++*saves; }
    } counter{&saves};
    // Subscribed after Open, so only saves made from here on are counted.
    config->GetConfigFile().saved.Add(&counter, &Counter::Saved);
    config->MigrateOldLayout();
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(config->GetConfigFile().Changed());

    // Puts one entry of the old layout back by hand. C has to arrive under ACTION_KEYS as 67, with
    // one save for the edit and the conversion together.
    config->GetConfigFile().SetString(L"KEYBINDING", L"chat", L"C");
    config->MigrateOldLayout();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(Stored(*config, L"ACTION_KEYS", L"chat"), L"67");
    // The counter is declared after config and is destroyed before it, so it is taken off the
    // event while both still exist.
    config->GetConfigFile().saved.Remove(&counter, &Counter::Saved);
}
