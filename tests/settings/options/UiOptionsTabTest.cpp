// The UI page: every box writes its setting, the map transparency slider rounds as the
// settings store it, and the corpse-targeting choices name the bound key.
#include "OptionsTesting.h"

#include "settings/options/UiOptionsTab.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/Slider.h"

namespace {

using Settings::UIOptionsTab;

// Opens the UI page inside a real panel, so clicks travel through the window's messages and the
// boxes act on the stored settings.
class UiTabTest : public OptionsTesting::OptionsFixture {
protected:
    UiTabTest()
    {
        MakePanel();
        panel_->SelectTab(panel_->UiIndex());
        ui.Root().Update(16);
        tab = panel_->Ui();
    }
    UIOptionsTab* tab = nullptr;
};

TEST_F(UiTabTest, EveryBoxWritesItsSetting)
{
    // The order is that of the box indexes, and `Box(i)` is checked against it by name. Other
    // tests rely on it too: box 3 in the panel test and box 6 below.
    const std::array<const wchar_t*, UIOptionsTab::kBoxCount> keys{
        L"show_corner_map", L"auto_recenter_map", L"always_highlight", L"always_show_sockets",
        L"key_pickup",      L"auto_equip",        L"ground_item_descriptions", L"show_life_levels",
        L"hide_global_chat", L"hide_trade_chat",  L"mouse_wheel_zoom"};
    for (size_t i = 0; i < keys.size(); ++i) {
        UI::CheckBox& box = *tab->Box(i);
        EXPECT_EQ(box.GetName(), keys[i]);
        const std::wstring before = Stored(L"UI", keys[i]);
        const bool ticked = box.checked;
        Click(box);
        EXPECT_EQ(box.checked, !ticked) << i;
        // Asks only for a different text, because the boxes do not share one pair of values: the
        // item descriptions box stores "mini" and "both".
        EXPECT_NE(Stored(L"UI", keys[i]), before) << i;
        Click(box);
        EXPECT_EQ(box.checked, ticked) << i;
    }
}

// The setting has three values but a box has two states. Full shows as ticked, like Both, and once
// the box is clicked it moves between mini and both, so Full cannot be reached again from here.
TEST_F(UiTabTest, FullDescriptionsShowTickedAndTheBoxWritesMiniOrBoth)
{
    Config().SetGroundItemDescriptions(Settings::GroundItemDescriptionMode::Full);
    UI::CheckBox& box = *tab->Box(6);
    EXPECT_TRUE(box.checked);
    Click(box);
    EXPECT_EQ(Stored(L"UI", L"ground_item_descriptions"), L"mini");
    Click(box);
    EXPECT_EQ(Stored(L"UI", L"ground_item_descriptions"), L"both");
}

TEST_F(UiTabTest, TheMapSliderWritesHundredthsAndShowsTheTruncatedStoredValue)
{
    UI::Slider& slider = *tab->MapTransparencySlider();
    struct Case {
        int32_t moved;
        const wchar_t* stored;
        int32_t shown;
    };
    // The stored text is exact but the slider reads back a float. 0.53 as a float is about
    // 0.52999997, so times 100 it is cut to 52; 0.37 is about 0.37000000 and slightly above, so it
    // stays 37.
    for (const Case& c : {Case{53, L"0.53", 52}, Case{59, L"0.59", 58}, Case{37, L"0.37", 37}}) {
        slider.SetValue(c.moved, true);
        EXPECT_EQ(Stored(L"UI", L"minimap_alpha"), c.stored) << c.moved;
        EXPECT_EQ(slider.GetValue(), c.shown) << c.moved;
    }
    struct Shown {
        float alpha;
        int32_t value;
    };
    // The shown value is held between 20 and 100: 0.1 would be 10 and shows 20, and 1.5 would be
    // 150 and shows 100.
    for (const Shown& c : {Shown{0.55f, 55}, Shown{0.1f, 20}, Shown{1.5f, 100}}) {
        Config().SetMinimapAlpha(c.alpha);
        EXPECT_EQ(slider.GetValue(), c.value) << c.alpha;
    }
}

// Action 15 is the one whose key the second choice names. Key 0 means unbound and reads "Not Set",
// while 999 is a code without a name, which leaves the brackets empty.
TEST_F(UiTabTest, CorpseChoicesNameTheBoundKey)
{
    Config().SetActionKeys({{15, 'A'}});
    EXPECT_EQ(tab->CorpseChoiceTexts(), (std::vector<std::wstring>{L"Always Enabled", L"When key held (A)"}));
    Config().SetActionKeys({{15, 0}});
    EXPECT_EQ(tab->CorpseChoiceTexts().at(1), L"When key held (Not Set)");
    Config().SetActionKeys({{15, 999}});
    EXPECT_EQ(tab->CorpseChoiceTexts().at(1), L"When key held ()");
}

TEST_F(UiTabTest, TheCorpseChoiceWritesItsSettingAndKeepsItThroughARename)
{
    UI::ComboBox& box = *tab->CorpseTargetingBox();
    EXPECT_EQ(box.GetDropHeight(), 244);
    box.SetSelectedIndex(0);
    // The test raises the change itself after setting the index, and the stored text is checked
    // after that.
    box.OnSelectionChanged();
    EXPECT_EQ(Stored(L"UI", L"corpse_targeting"), L"always");
    box.SetSelectedIndex(1);
    box.OnSelectionChanged();
    EXPECT_EQ(Stored(L"UI", L"corpse_targeting"), L"key");
    Config().SetActionKeys({{15, 'B'}});
    // Rebinding the key rewrites the choice's text; the selection must survive this, or the
    // setting would seem to jump back to the first choice.
    EXPECT_EQ(box.GetSelectedText(), L"When key held (B)");
    // A stored text of neither kind shows "Always Enabled".
    Config().GetConfigFile().SetString(L"UI", L"corpse_targeting", L"sometimes");
    // The text was put straight into the file object, past the settings' setters, so the page is
    // told to read it again.
    tab->Refresh();
    EXPECT_EQ(box.GetSelectedIndex(), 0);
}

}  // namespace
