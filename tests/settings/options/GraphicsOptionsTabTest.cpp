// The Graphics page: what it offers from a made-up capability record, when Apply is on,
// and the keep-or-revert flow on the UI clock, with a listener that stands in for the
// renderer.
#include "OptionsTesting.h"

#include "settings/options/GraphicsOptionsTab.h"
#include "settings/options/OptionsDialogs.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"

namespace {

using Settings::GraphicsOptionsTab;

// Copies the entry texts in list order, so that one comparison covers the content, the order and
// the number of entries.
std::vector<std::wstring> Texts(const UI::ComboBox& box)
{
    std::vector<std::wstring> texts;
    for (const UI::ComboBoxItem& item : box.items) texts.push_back(item.text);
    return texts;
}

// Closes the loop between settings and renderer: a record announced by the settings object is
// stored in graphics.applied, which the page reads as the settings in effect. Tests also write
// graphics.applied directly and call Refresh to stage a starting state.
class GraphicsTabTest : public OptionsTesting::OptionsFixture {
protected:
    GraphicsTabTest()
    {
        // The renderer puts every announced record into effect before the page hears it.
        Config().DisplaySettingsChanged.Add(this, &GraphicsTabTest::Apply);
        graphics.applied = Config().GetDisplaySettings();
        MakePanel();
        panel_->SelectTab(panel_->GraphicsIndex());
        tab = panel_->Graphics();
    }
    // The event holds a pointer to this object, so it is removed here, while the base fixture and
    // its settings object still exist.
    ~GraphicsTabTest() override { Config().DisplaySettingsChanged.Remove(this, &GraphicsTabTest::Apply); }
    void Apply(Settings::DisplaySettings& settings)
    {
        graphics.applied = settings;
        ++applied;
    }
    // What choosing an entry in the open list does.
    static void Choose(UI::ComboBox& box, const std::wstring& text)
    {
        // ASSERT_GE returns from this helper only, not from the calling test. A missing entry is
        // reported as a failure and index -1 is never selected.
        const int32_t index = box.FindItem(text);
        ASSERT_GE(index, 0) << "no entry";
        // The index is set before the handler is called, so that the handler works with the new
        // choice.
        box.SetSelectedIndex(index);
        box.OnSelectionChanged();
    }
    // What the settings object holds, as opposed to graphics.applied, which is what the renderer
    // has in effect.
    Settings::Resolution StoredResolution() { return Config().GetResolution(); }

    GraphicsOptionsTab* tab = nullptr;
    // Number of announced records so far. Tests compare it with an earlier reading, because other
    // steps may announce as well.
    int applied = 0;
};

TEST_F(GraphicsTabTest, OffersWhatTheDeviceCanDo)
{
    // The first three fields describe the device and the state in effect; the rest is what the
    // boxes have to offer for them.
    struct Case {
        uint32_t anisotropy;
        bool combinable;
        bool postProcessing;
        std::vector<std::wstring> filtering;
        std::vector<std::wstring> antialias;
        bool antialiasEnabled;
    };
    const std::vector<std::wstring> all{L"Trilinear Filtering", L"2x Anisotropic Filtering",
                                        L"4x Anisotropic Filtering", L"8x Anisotropic Filtering",
                                        L"16x Anisotropic Filtering"};
    // A filtering level is offered up to the device's limit: 12 gives 2x, 4x and 8x but not 16x,
    // and both 0 and 1 leave trilinear only. Antialiasing is lost only when it can't be combined
    // and post-processing is on; the third case can't combine either, but keeps it because
    // post-processing is off.
    for (const Case& c : {Case{16, true, true, all, {L"Off", L"1", L"2"}, true},
                          Case{1, true, false, {L"Trilinear Filtering"}, {L"Off", L"1", L"2"}, true},
                          Case{12, false, false, {all.begin(), all.end() - 1}, {L"Off", L"1", L"2"}, true},
                          Case{0, false, true, {L"Trilinear Filtering"}, {L"Off"}, false}}) {
        graphics.caps = OptionsTesting::FakeCapabilities(c.anisotropy, c.combinable);
        graphics.applied.postProcessing = c.postProcessing;
        // The same mode is in effect in every case, so the last case shows what becomes of a mode
        // that the page can't offer.
        graphics.applied.antialias = {true, 1};
        tab->Refresh();
        EXPECT_EQ(Texts(*tab->TextureFilteringBox()), c.filtering) << c.anisotropy;
        EXPECT_EQ(Texts(*tab->AntialiasBox()), c.antialias) << c.anisotropy;
        EXPECT_EQ(tab->AntialiasBox()->IsEnabled(), c.antialiasEnabled);
        const Settings::AntialiasMode expected =
            c.antialiasEnabled ? Settings::AntialiasMode{true, 1} : Settings::AntialiasMode{};
        // With the box reduced to "Off", the page reads back the default mode instead of the
        // {true, 1} in effect.
        EXPECT_EQ(tab->ReadChosenSettings().antialias, expected) << c.anisotropy;
        // Holds in the last case too, where the mode read from the page differs from the one in
        // effect: a forced fallback doesn't count as a change by the player.
        EXPECT_FALSE(tab->ApplyButton()->IsEnabled());
    }
    EXPECT_EQ(Texts(*tab->AdapterBox()), (std::vector<std::wstring>{L"First Adapter", L"Second Adapter"}));
    EXPECT_TRUE(tab->AdapterBox()->IsEnabled());
    EXPECT_EQ(Texts(*tab->ShadowTypeBox()),
              (std::vector<std::wstring>{L"No Shadows", L"Basic Shadow Mapping", L"Variance Shadow Mapping"}));
    EXPECT_EQ(Texts(*tab->TextureQualityBox()), (std::vector<std::wstring>{L"Medium", L"High"}));
}

TEST_F(GraphicsTabTest, TheBoxesShowTheSettingsInEffect)
{
    // Both values are run, so a box that merely keeps its initial state fails one of the rounds.
    // Screen shake is set through the settings object, the other two through the renderer's
    // record.
    for (const bool on : {true, false}) {
        graphics.applied.vsync = on;
        graphics.applied.postProcessing = on;
        Config().SetScreenShake(on);
        tab->Refresh();
        EXPECT_EQ(tab->VSyncBox()->checked, on);
        EXPECT_EQ(tab->PostProcessingBox()->checked, on);
        EXPECT_EQ(tab->ScreenShakeBox()->checked, on);
        EXPECT_FALSE(tab->ApplyButton()->IsEnabled());
    }
}

TEST_F(GraphicsTabTest, AResolutionTheDeviceDoesNotListIsShownOnceAsCustom)
{
    graphics.applied.width = 1024;
    graphics.applied.height = 768;
    tab->Refresh();
    EXPECT_EQ(Texts(*tab->ResolutionBox()), (std::vector<std::wstring>{L"1024x768", L"1280x720"}));
    EXPECT_EQ(tab->ResolutionBox()->GetSelectedIndex(), 0);
    // This size is not in the device's list, so it is appended as a third entry and selected at
    // index 2. The marked entry still reads back as a width of 1600, which leaves nothing to
    // apply.
    graphics.applied.width = 1600;
    graphics.applied.height = 900;
    tab->Refresh();
    EXPECT_EQ(Texts(*tab->ResolutionBox()), (std::vector<std::wstring>{L"1024x768", L"1280x720", L"1600x900 (Custom)"}));
    EXPECT_EQ(tab->ResolutionBox()->GetSelectedIndex(), 2);
    EXPECT_EQ(tab->ReadChosenSettings().width, 1600);
    EXPECT_FALSE(tab->ApplyButton()->IsEnabled());
    EXPECT_EQ(Settings::FormatResolution(1024, 768), L"1024x768");
}

TEST_F(GraphicsTabTest, WindowedFullscreenDisablesTheResolutionAndTheAdapterAloneNeverEnablesApply)
{
    Choose(*tab->DisplayModeBox(), L"Windowed Fullscreen");
    EXPECT_FALSE(tab->ResolutionBox()->IsEnabled());
    EXPECT_TRUE(tab->ApplyButton()->IsEnabled());
    EXPECT_EQ(tab->ReadChosenSettings().windowMode, 1);
    Choose(*tab->DisplayModeBox(), L"Fullscreen");
    EXPECT_TRUE(tab->ResolutionBox()->IsEnabled());
    EXPECT_TRUE(tab->ReadChosenSettings().fullscreen);
    // Back to the mode in effect, so Apply goes off again. The button follows the comparison with
    // the current settings, not the fact that a box was touched.
    Choose(*tab->DisplayModeBox(), L"Windowed");
    EXPECT_FALSE(tab->ApplyButton()->IsEnabled());

    // The choice is read back as index 1, yet it doesn't count as a difference for Apply.
    Choose(*tab->AdapterBox(), L"Second Adapter");
    EXPECT_EQ(tab->ReadChosenSettings().adapter, 1u);
    EXPECT_FALSE(tab->ApplyButton()->IsEnabled());

    // Screen shake bypasses Apply: the click goes straight to the settings object. Setting it
    // there afterwards moves the box without a Refresh.
    const bool shake = Config().GetScreenShake();
    Click(*tab->ScreenShakeBox());
    EXPECT_EQ(Config().GetScreenShake(), !shake) << "written at once";
    EXPECT_FALSE(tab->ApplyButton()->IsEnabled());
    Config().SetScreenShake(shake);
    EXPECT_EQ(tab->ScreenShakeBox()->checked, shake);
}

TEST_F(GraphicsTabTest, ApplyWaitsOneFrameThenAsksAndKeepingKeepsTheSettings)
{
    Choose(*tab->ResolutionBox(), L"1280x720");
    ASSERT_TRUE(tab->ApplyButton()->IsEnabled());
    Click(*tab->ApplyButton());
    Settings::KeepDisplaySettingsDialog* dialog = tab->KeepDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetName(), L"revert_screen");
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_FALSE(tab->ApplyButton()->IsEnabled());
    // The chosen settings are parked here until they are applied; the stored resolution is still
    // the old one.
    ASSERT_NE(tab->Pending(), nullptr);
    // Read after the click, so that only an announcement from the following frames can raise the
    // count.
    const int before = applied;

    ui.Root().Update(16);   // the frame that draws "Applying display settings."
    EXPECT_NE(tab->Pending(), nullptr);
    EXPECT_EQ(StoredResolution(), (Settings::Resolution{1024, 768}));
    // The second frame applies: the pending record is gone, the new size is stored and announced,
    // and the Keep button appears.
    ui.Root().Update(16);
    EXPECT_EQ(tab->Pending(), nullptr);
    EXPECT_EQ(StoredResolution(), (Settings::Resolution{1280, 720}));
    EXPECT_GT(applied, before);
    EXPECT_EQ(graphics.applied.width, 1280);
    EXPECT_TRUE(dialog->KeepButton()->IsVisible());
    EXPECT_EQ(ui.RootFrame().Children().List().back(), dialog);

    Click(*dialog->KeepButton());
    EXPECT_FALSE(dialog->IsVisible());
    // Twenty seconds in steps of one, longer than the fifteen-second limit. A countdown still
    // running after Keep would put 1024x768 back.
    for (int i = 0; i < 20; ++i) ui.Root().Update(1000);
    EXPECT_EQ(StoredResolution(), (Settings::Resolution{1280, 720}));
    EXPECT_TRUE(panel_->SaveButton()->IsEnabled()) << "kept settings reach the file only through Save";
}

TEST_F(GraphicsTabTest, NoAnswerForFifteenSecondsRevertsAndALongFrameCountsOneSecond)
{
    Choose(*tab->ResolutionBox(), L"1280x720");
    // The revert must restore the display settings alone, so this name has to survive it.
    Config().SetUsername(L"kept");   // outside the panel's categories, after nothing
    Click(*tab->ApplyButton());
    ui.Root().Update(16);
    ui.Root().Update(16);
    Settings::KeepDisplaySettingsDialog& dialog = *tab->KeepDialog();
    ASSERT_TRUE(dialog.KeepButton()->IsVisible());
    // Fourteen long frames count as 14 s, so the dialog is still open. At their full 3 s each they
    // would add up to 42 s and have passed the limit long before.
    for (int i = 0; i < 14; ++i) ui.Root().Update(3000);   // device resets: 1 s each
    EXPECT_TRUE(dialog.IsVisible());
    EXPECT_EQ(StoredResolution(), (Settings::Resolution{1280, 720}));
    // The fifteenth counted second ends the wait, and both the stored size and the renderer's go
    // back to 1024x768.
    ui.Root().Update(3000);
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_EQ(StoredResolution(), (Settings::Resolution{1024, 768}));
    EXPECT_EQ(graphics.applied.width, 1024) << "the renderer switched back";
    EXPECT_EQ(Config().GetUsername(), L"kept");
    EXPECT_EQ(tab->Pending(), nullptr);
    EXPECT_EQ(tab->ResolutionBox()->GetSelectedText(), L"1024x768");
}

TEST_F(GraphicsTabTest, EscapeWhileApplyingRevertsAndNothingIsAppliedBehindIt)
{
    Choose(*tab->TextureQualityBox(), L"Medium");
    Click(*tab->ApplyButton());
    // Escape arrives before any frame has run, so the chosen settings are still pending and have
    // to be dropped, not undone.
    input.Key(27);
    ui.Pump();
    EXPECT_FALSE(tab->KeepDialog()->IsVisible());
    EXPECT_EQ(tab->Pending(), nullptr);
    // Enough frames for a forgotten pending record to be applied or a leftover countdown to run
    // out. The quality stays at 0, its value before the choice.
    for (int i = 0; i < 20; ++i) ui.Root().Update(1000);
    EXPECT_EQ(Config().GetTextureQuality(), 0);
    EXPECT_EQ(graphics.applied.textureQuality, 0);
    EXPECT_FALSE(tab->KeepDialog()->IsVisible());
}

TEST_F(GraphicsTabTest, ApplyWithNothingChangedShowsNoDialog)
{
    // The handler is called directly, because the button is off while nothing differs. The dialog
    // is created only when there is something to apply, hence the null pointer.
    tab->OnApplyClicked();
    EXPECT_EQ(tab->KeepDialog(), nullptr);
    EXPECT_EQ(tab->Pending(), nullptr);
}

TEST_F(GraphicsTabTest, WithoutADeviceRefreshLeavesThePageAlone)
{
    graphics.hasDevice = false;
    // With a device this width would add a custom entry, as 1600x900 does above. The unchanged
    // list shows that Refresh left the boxes alone.
    graphics.applied.width = 1600;
    tab->Refresh();
    EXPECT_EQ(Texts(*tab->ResolutionBox()), (std::vector<std::wstring>{L"1024x768", L"1280x720"}));
}

TEST_F(GraphicsTabTest, CancelAnnouncesTheBaselineAndThePageFollows)
{
    Choose(*tab->ResolutionBox(), L"1280x720");
    Click(*tab->ApplyButton());
    ui.Root().Update(16);
    ui.Root().Update(16);
    // Keep ends the countdown but doesn't save, so Cancel can still go back to the size the panel
    // started with.
    Click(*tab->KeepDialog()->KeepButton());
    ASSERT_TRUE(panel_->SaveButton()->IsEnabled());
    Click(*panel_->CloseCancelButton());
    // The old size reaches the renderer's record through the announcement that Cancel causes.
    EXPECT_EQ(graphics.applied.width, 1024);
    EXPECT_EQ(tab->ResolutionBox()->GetSelectedText(), L"1024x768");
}

}  // namespace
