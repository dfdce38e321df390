// The options panel's baseline, its buttons and the question on closing, driven by
// clicks and keys over a real settings file.
#include "OptionsTesting.h"

#include "settings/options/KeysOptionsTab.h"
#include "settings/options/OptionsDialogs.h"
#include "settings/options/SoundOptionsTab.h"
#include "settings/options/UiOptionsTab.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/Popup.h"
#include "ui/controls/Slider.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/TabContainer.h"

#include <filesystem>

namespace {

using Settings::OptionsPanel;

// Plays the part of the panel's owner over the settings of a fresh documents folder. The counters
// record how often the panel asked to be closed and how often the display settings were announced.
class OptionsPanelTest : public OptionsTesting::OptionsFixture {
protected:
    OptionsPanelTest()
    {
        // The panel has to exist first, because `panel_` is null until MakePanel sets it and the
        // next line subscribes to its event.
        MakePanel();
        panel_->CloseListeners.Add(this, &OptionsPanelTest::OnClose);
        Config().DisplaySettingsChanged.Add(this, &OptionsPanelTest::OnDisplay);
    }
    // The settings object outlives this class, as `docs` in the base drops it last. A handler left
    // subscribed would point into a destroyed test.
    ~OptionsPanelTest() override { Config().DisplaySettingsChanged.Remove(this, &OptionsPanelTest::OnDisplay); }

    // The owner's close handler hides the panel.
    void OnClose(UI::Control* panel)
    {
        ++closes;
        panel->SetVisible(false);
    }
    void OnDisplay(Settings::DisplaySettings&) { ++announcements; }

    // The Save button's enabled state is how these tests read whether the panel sees unsaved
    // changes.
    bool SaveOn() const { return panel_->SaveButton()->IsEnabled(); }
    std::wstring Second() const { return panel_->CloseCancelButton()->GetText(); }
    // Equal times before and after a step show that the file was not written. last_write_time
    // throws when there is no file, so save once before calling this.
    std::filesystem::file_time_type Written() const { return std::filesystem::last_write_time(docs.ConfigPath()); }

    int closes = 0;
    int announcements = 0;
};

// Whether the panel is clean comes from comparing values with the baseline, not from remembering
// that something was touched: ticking and unticking the same box brings back Save off, "close" and
// no second tooltip part.
TEST_F(OptionsPanelTest, CleanPanelOffersCloseAndATickUndoneByHandStaysClean)
{
    EXPECT_FALSE(SaveOn());
    EXPECT_EQ(Second(), L"close");
    EXPECT_EQ(panel_->CloseCancelButton()->GetTooltipPart(1), nullptr);

    panel_->SelectTab(panel_->UiIndex());
    // The page was hidden until now; it needs a layout pass before the box has a centre to click.
    ui.Root().Update(16);
    UI::CheckBox& box = *panel_->Ui()->Box(3);   // "Always Show Sockets"
    Click(box);
    EXPECT_TRUE(SaveOn());
    EXPECT_EQ(Second(), L"cancel");
    // An ASSERT, because the next line calls through this pointer.
    ASSERT_NE(panel_->CloseCancelButton()->GetTooltipPart(1), nullptr);
    EXPECT_EQ(static_cast<UI::Popup*>(panel_->CloseCancelButton()->GetTooltipPart(1))->GetText(),
              L"Click to cancel all your changes");
    Click(box);
    EXPECT_FALSE(SaveOn());
    EXPECT_EQ(Second(), L"close");
    EXPECT_EQ(panel_->CloseCancelButton()->GetTooltipPart(1), nullptr);
}

// Changes one setting in each of DISPLAY, SOUND, UI and ACTION_KEYS and compares the stored texts,
// so a category left out of the restore fails on its own line.
TEST_F(OptionsPanelTest, CancelRestoresAllFourCategoriesStaysOpenAndASecondClickCloses)
{
    const std::wstring resolution = Stored(L"DISPLAY", L"resolution");
    const std::wstring music = Stored(L"SOUND", L"music_volume");
    const std::wstring highlight = Stored(L"UI", L"always_highlight");
    const std::wstring jump = Stored(L"ACTION_KEYS", Settings::ActionKeyNames[0]);

    Config().SetResolution({1280, 720});
    Config().SetMusicVolume(0.3f);
    Config().SetAlwaysHighlight(!Config().GetAlwaysHighlight());
    Config().SetActionKeys({{0, 'Q'}});
    EXPECT_TRUE(SaveOn());
    // Read after the changes, so that announcements caused by the setters are not taken for the
    // one Cancel must make.
    const int before = announcements;

    // One button has two roles. With changes pending this click restores the baseline and raises
    // no close event; the panel is then clean, so the same click further down closes it.
    Click(*panel_->CloseCancelButton());
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(panel_->IsVisible());
    EXPECT_EQ(Stored(L"DISPLAY", L"resolution"), resolution);
    EXPECT_EQ(Stored(L"SOUND", L"music_volume"), music);
    EXPECT_EQ(Stored(L"UI", L"always_highlight"), highlight);
    EXPECT_EQ(Stored(L"ACTION_KEYS", Settings::ActionKeyNames[0]), jump);
    // The folder is fresh, so the baseline's keys are the default ones and the rebinding of action
    // 0 to Q must be gone.
    EXPECT_EQ(Config().GetActionKeys(), Config().DefaultActionKeys());
    EXPECT_GT(announcements, before) << "the display settings are announced again";
    EXPECT_FALSE(SaveOn());
    EXPECT_EQ(Second(), L"close");
    EXPECT_FALSE(panel_->Dialog()->IsVisible());

    Click(*panel_->CloseCancelButton());
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(panel_->IsVisible());
    EXPECT_FALSE(panel_->Dialog()->IsVisible()) << "nothing to ask about";
}

TEST_F(OptionsPanelTest, SaveWithNothingChangedWritesNothingButTakesTheBaseline)
{
    // Makes sure that a file exists and matches the settings, so its time can be read and compared
    // later.
    ASSERT_TRUE(Config().Save());
    const auto written = Written();
    // A change made and undone at the level of the file leaves its changed flag set;
    // clearing it stands for a file that a save already wrote.
    Config().SetVSync(!Config().GetVSync());
    Config().GetConfigFile().SetChanged(false);
    // Save goes by the difference from the baseline, so it stays enabled even with the file's
    // changed flag cleared.
    EXPECT_TRUE(SaveOn());
    Click(*panel_->SaveButton());
    EXPECT_EQ(Written(), written);
    EXPECT_FALSE(SaveOn());
    // Although nothing was written, the baseline now holds the flipped value. Without that step
    // the panel would go on offering to save a change already on disk.
    EXPECT_EQ(panel_->Baseline().All().at(L"DISPLAY").at(L"vsync"), Stored(L"DISPLAY", L"vsync"));
}

// After a save three things have to agree: the panel is clean, the file's changed flag is clear,
// and the text on disk holds the new value.
TEST_F(OptionsPanelTest, SaveWritesTheFileAndCleansThePanel)
{
    Config().SetMouseWheelZoom(!Config().GetMouseWheelZoom());
    Click(*panel_->SaveButton());
    EXPECT_FALSE(SaveOn());
    EXPECT_FALSE(Config().GetConfigFile().Changed());
    const std::string text = TestSupport::ReadFileText(docs.ConfigPath());
    EXPECT_NE(text.find(Config().GetMouseWheelZoom() ? "mouse_wheel_zoom=true" : "mouse_wheel_zoom=false"),
              std::string::npos);
    // Masked to the permission bits and compared for equality, so a read bit for the group or
    // others fails too: the mode must be exactly 0600.
    EXPECT_EQ(std::filesystem::status(docs.ConfigPath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The username is stored in the same settings but is not among the categories that the baseline
// compares, so changing it neither enables Save nor turns "close" into "cancel".
TEST_F(OptionsPanelTest, ASettingOutsideTheFourCategoriesLeavesThePanelClean)
{
    Config().SetUsername(L"someone_else");
    EXPECT_FALSE(SaveOn());
    EXPECT_EQ(Second(), L"close");
}

// Closing from the title bar with unsaved changes asks; Enter saves and Escape discards,
// and neither closing nor hiding writes an unconfirmed change.
TEST_F(OptionsPanelTest, ClosingWithChangesAsksAndOnlyTheAnswerDecides)
{
    struct Case {
        Platform::WPARAM key;
        bool kept;
    };
    // The second pass starts from what the first left. If auto equip was b, Enter keeps !b; the
    // next pass changes it to b and Escape brings !b back, so both passes end with !b in the file.
    for (const Case& c : {Case{13, true}, Case{27, false}}) {
        // The previous pass left the panel hidden. Showing it takes the current settings as the
        // baseline, so this pass's flip is the one unsaved change.
        panel_->SetVisible(true);
        ui.Root().Update(16);
        const bool before = Config().GetAutoEquip();
        Config().SetAutoEquip(!before);
        ASSERT_TRUE(SaveOn());
        // Read after the setting changed, so the comparison below covers closing alone.
        const std::string fileBefore = TestSupport::ReadFileText(docs.ConfigPath());

        Click(*panel_->CloseButton());
        EXPECT_FALSE(panel_->IsVisible());
        Settings::DiscardChangesDialog& dialog = *panel_->Dialog();
        ASSERT_TRUE(dialog.IsVisible());
        EXPECT_EQ(ui.Root().GetFocus(), &dialog);
        // The question is a child of the root frame, not of the panel. It can therefore stay
        // visible when the close handler hides the panel, and it stands last among its siblings.
        EXPECT_EQ(ui.RootFrame().Children().List().back(), &dialog);
        EXPECT_EQ(TestSupport::ReadFileText(docs.ConfigPath()), fileBefore) << "nothing written on closing";

        input.Key(c.key);
        ui.Pump();
        EXPECT_FALSE(dialog.IsVisible());
        EXPECT_EQ(Config().GetAutoEquip(), c.kept ? !before : before) << c.key;
        // Both answers settle the matter: after a discard, too, the file object has no change
        // waiting that a later save would write.
        EXPECT_FALSE(Config().GetConfigFile().Changed()) << c.key;
        const std::string text = TestSupport::ReadFileText(docs.ConfigPath());
        const bool stored = c.kept ? !before : before;
        EXPECT_NE(text.find(stored ? "auto_equip=true" : "auto_equip=false"), std::string::npos) << c.key;
    }
    // One close for each pass; answering the question does not raise the event again.
    EXPECT_EQ(closes, 2);
}

// A change made elsewhere while the panel is hidden is not the panel's to cancel. The baseline is
// taken on showing, not only on construction, so the panel opens clean.
TEST_F(OptionsPanelTest, ShowingTakesChangesMadeMeanwhileAsTheNewBaseline)
{
    panel_->SetVisible(false);
    EXPECT_FALSE(panel_->Dialog()->IsVisible());
    Config().SetHideTradeChat(!Config().GetHideTradeChat());
    panel_->SetVisible(true);
    EXPECT_FALSE(SaveOn());
}

TEST_F(OptionsPanelTest, DefaultsStaysHiddenAndRestoringWritesNothing)
{
    EXPECT_FALSE(panel_->DefaultsButton()->IsVisible());
    EXPECT_FALSE(panel_->DefaultsButton()->IsEnabled());
    Config().SetShowCornerMap(!Config().GetShowCornerMap());
    EXPECT_FALSE(panel_->DiffersFromDefaults());
    // With the corner map flipped above, this gives the restore both a UI setting and a key
    // binding to put back.
    Config().SetActionKeys({{3, 'Z'}});
    // Taken after both changes and before the restore, so equal text shows that RestoreDefaults
    // left the disk alone.
    const std::string fileBefore = TestSupport::ReadFileText(docs.ConfigPath());
    panel_->RestoreDefaults();
    EXPECT_EQ(Config().GetActionKeys(), Config().DefaultActionKeys());
    EXPECT_EQ(Stored(L"UI", L"show_corner_map"), Config().GetDefaults().All().at(L"UI").at(L"show_corner_map"));
    EXPECT_EQ(TestSupport::ReadFileText(docs.ConfigPath()), fileBefore);
}

// In play the HUD bar covers the screen's bottom: with that reserve the buttons stand
// above it, the content still centred in the room left; without one, in the body.
TEST_F(OptionsPanelTest, AReserveAtTheBottomKeepsTheButtonsAboveIt)
{
    // The button bar, in the content layout, in the body: one with room to spare, as a
    // screen in play gives it.
    UI::Control& body = *panel_->SaveButton()->GetParent()->GetParent()->GetParent();
    body.SetHeight(1600.0f);
    panel_->SetBottomReserve(0.0f);
    // A function, because the edge moves with each change of the reserve. It measures in the same
    // units as the body height and the reserve.
    const auto bottom = [&] { return panel_->SaveButton()->GetScreenRectUnits().bottom; };
    const float centred = bottom();
    const float reserve = 205.0f;
    panel_->SetBottomReserve(reserve);
    const float raised = bottom();
    EXPECT_LT(raised, centred);
    // The body is 1600 high, so a reserve of 205 leaves 1395 for the content; the button's lower
    // edge must lie within that.
    EXPECT_LE(raised, body.GetScreenRectUnits().bottom - reserve);
    panel_->SetBottomReserve(0.0f);
    // Coming back to the first position shows that the layout is worked out from the current
    // reserve and not shifted a little further by each call.
    EXPECT_FLOAT_EQ(bottom(), centred);
}

// The index getters are pinned to 0 to 3 because callers pass them to SelectTab and use them to
// look up entries in the tab list.
TEST_F(OptionsPanelTest, TheTabsAreInTheirOrderAndSelectingOneRefreshesIt)
{
    EXPECT_EQ(panel_->GraphicsIndex(), 0);
    EXPECT_EQ(panel_->SoundIndex(), 1);
    EXPECT_EQ(panel_->UiIndex(), 2);
    EXPECT_EQ(panel_->KeysIndex(), 3);
    EXPECT_EQ(panel_->Keys()->RowCount(), 0) << "the keys page fills on its first showing";
    // Selecting the page is what fills it: the row count goes from 0 to one row per action without
    // an explicit Refresh.
    panel_->SelectTab(panel_->KeysIndex());
    EXPECT_EQ(panel_->Keys()->RowCount(), Settings::kActionCount);
    EXPECT_TRUE(panel_->Keys()->IsShownOnScreen());
    EXPECT_FALSE(panel_->Ui()->IsShownOnScreen());

    // The tab buttons switch pages as a person clicks them.
    ui.Root().Update(16);
    // Goes through the tab's own button instead of SelectTab, to show that both ways lead to the
    // same selected index and the same visible page.
    Click(*panel_->TabContainer()->Tabs().at(size_t(panel_->UiIndex())).button);
    EXPECT_EQ(panel_->SelectedTab(), panel_->UiIndex());
    EXPECT_TRUE(panel_->Ui()->IsShownOnScreen());
    EXPECT_FALSE(panel_->Keys()->IsShownOnScreen());
}

}  // namespace
