// The Keys page: capturing a key for a row by clicking it and pressing keys, as the
// window's messages bring them, over the live settings.
#include "OptionsTesting.h"

#include "settings/options/KeysOptionsTab.h"
#include "ui/controls/Label.h"
#include "ui/controls/Table.h"

namespace {

using Settings::KeysOptionsTab;

// Virtual-key code of the left arrow, used as a key that has no entry in the key name table and so
// can't be bound.
constexpr Platform::WPARAM kLeftArrow = 37;

// Drives the page through window messages and watches the settings object next to it. Row numbers
// and action numbers are the same here, so Text(n) and Code(n) speak of the same binding.
class KeysTabTest : public OptionsTesting::OptionsFixture {
protected:
    KeysTabTest()
    {
        MakePanel();
        panel_->SelectTab(panel_->KeysIndex());
        ui.Root().Update(16);
        tab = panel_->Keys();
        // Added after the page is built and filled, so the count covers only what the test itself
        // causes.
        Config().SettingChanged.Add(this, &KeysTabTest::OnSetting);
    }
    // Unsubscribes while the base fixture's settings object still exists; the event would
    // otherwise keep a pointer to a destroyed listener.
    ~KeysTabTest() override { Config().SettingChanged.Remove(this, &KeysTabTest::OnSetting); }
    void OnSetting(const std::wstring& category, const std::wstring&)
    {
        if (category == L"ACTION_KEYS") ++keyWrites;
    }

    std::wstring Text(int32_t row) { return tab->KeyLabel(row)->GetText(); }
    uint32_t Colour(int32_t row) { return tab->KeyLabel(row)->GetForegroundColour(); }
    // Key down and key up are sent separately, each followed by a pump that delivers it, so a test
    // can look at the row while the key is held.
    void Press(Platform::WPARAM key)
    {
        input.KeyDown(key);
        ui.Pump();
    }
    void Release(Platform::WPARAM key)
    {
        input.KeyUp(key);
        ui.Pump();
    }
    int32_t Code(int32_t action)
    {
        // Starts at 0, which is also the code of an action without a key.
        int32_t code = 0;
        Config().GetActionKey(action, code);
        return code;
    }
    // A row whose default key is not the one to bind, and another row that has it.
    KeysOptionsTab* tab = nullptr;
    // Counts announced changes in ACTION_KEYS; zero means that a capture has left the stored
    // bindings alone.
    int keyWrites = 0;
};

TEST_F(KeysTabTest, RowsShowTheBoundKeyNames)
{
    ASSERT_EQ(tab->RowCount(), Settings::kActionCount);
    for (int32_t row = 0; row < tab->RowCount(); ++row) {
        // A code without a name gives a null entry, and its row must show an empty text.
        const Settings::KeyNameEntry* entry = Config().GetKeyNameTable().FindByCode(Code(row));
        EXPECT_EQ(Text(row), entry ? entry->name : L"") << row;
        EXPECT_EQ(tab->RowKeyCode(row), Code(row));
        EXPECT_EQ(tab->Row(row)->GetBackgroundColour(), row % 2 == 0 ? Settings::kRowEvenBackground : 0u);
    }
}

TEST_F(KeysTabTest, CaptureBindsTheReleasedKeyAndUnbindsTheRowThatHadIt)
{
    // Action 0 takes the key of action 1.
    const int32_t taken = Code(1);
    // The test needs a key to take away: action 1 must have one, and action 0 a different one.
    ASSERT_NE(taken, 0);
    ASSERT_NE(Code(0), taken);
    // Kept now, because row 1 shows "Not Set" once its key has moved.
    const std::wstring takenName = Text(1);

    Click(*tab->Row(0));
    EXPECT_EQ(Text(0), L"...");
    EXPECT_EQ(Colour(0), Settings::kKeyWaitingColour);
    // The row gives up its code for the time of the capture, while the settings keep the old
    // binding until a valid key comes.
    EXPECT_EQ(tab->RowKeyCode(0), 0);
    EXPECT_TRUE(tab->Prompt(0)->IsVisible());
    EXPECT_EQ(ui.Root().GetFocus(), tab->Row(0));

    // An unnamed key: "Invalid Key" while held, "..." after, the capture goes on.
    Press(kLeftArrow);
    EXPECT_EQ(Text(0), L"Invalid Key");
    EXPECT_EQ(Colour(0), Settings::kKeyUnboundColour);
    Release(kLeftArrow);
    EXPECT_EQ(Text(0), L"...");
    EXPECT_EQ(ui.Root().GetFocus(), tab->Row(0));
    // Neither starting the capture nor the rejected key has written anything.
    EXPECT_EQ(keyWrites, 0);

    Press(static_cast<Platform::WPARAM>(taken));
    Release(static_cast<Platform::WPARAM>(taken));
    EXPECT_EQ(ui.Root().GetFocus(), nullptr);
    EXPECT_FALSE(tab->Prompt(0)->IsVisible());
    EXPECT_EQ(Code(0), taken);
    // A key belongs to one action at a time, so action 1 is left with 0.
    EXPECT_EQ(Code(1), 0);
    // Two bindings change here, and the test leaves open how many announcements that takes.
    EXPECT_GE(keyWrites, 1);
    EXPECT_EQ(Text(0), takenName);
    EXPECT_EQ(Colour(0), Settings::kKeyChangedColour);
    EXPECT_EQ(tab->Row(0)->GetBackgroundColour(), Settings::kRowChangedBackground);
    EXPECT_EQ(Text(1), L"Not Set");
    EXPECT_EQ(Colour(1), Settings::kKeyUnboundColour);
    EXPECT_EQ(tab->Row(1)->GetBackgroundColour(), Settings::kRowChangedBackground);
    // The other 28 bindings are as they were.
    for (int32_t action = 2; action < Settings::kActionCount; ++action)
        EXPECT_EQ(Code(action), Config().DefaultActionKeys()[size_t(action)].code) << action;
}

TEST_F(KeysTabTest, EscapeEndsTheCaptureAndKeepsTheBinding)
{
    const int32_t before = Code(4);
    const std::wstring name = Text(4);
    Click(*tab->Row(4));
    // 27 is Escape. It ends the capture instead of being bound, and the row gets its old name,
    // code and colour back without a write.
    Press(27);
    Release(27);
    EXPECT_EQ(ui.Root().GetFocus(), nullptr);
    EXPECT_EQ(Text(4), name);
    EXPECT_EQ(Colour(4), Settings::kKeyBoundColour);
    EXPECT_EQ(tab->RowKeyCode(4), before);
    EXPECT_EQ(Code(4), before);
    EXPECT_EQ(keyWrites, 0);
    EXPECT_TRUE(tab->Row(4)->IsMouseEnabled());
}

TEST_F(KeysTabTest, ClickingASecondRowEndsTheFirstCapture)
{
    const std::wstring first = Text(2);
    Click(*tab->Row(2));
    // Only one row can wait for a key. The second click gives row 2 its old name back and moves
    // the focus to row 3.
    Click(*tab->Row(3));
    EXPECT_EQ(Text(2), first);
    EXPECT_FALSE(tab->Prompt(2)->IsVisible());
    EXPECT_EQ(Text(3), L"...");
    EXPECT_EQ(ui.Root().GetFocus(), tab->Row(3));
}

TEST_F(KeysTabTest, BindingTheKeyARowAlreadyHasKeepsItUnchanged)
{
    const int32_t code = Code(5);
    Click(*tab->Row(5));
    Press(static_cast<Platform::WPARAM>(code));
    Release(static_cast<Platform::WPARAM>(code));
    EXPECT_EQ(Code(5), code);
    // The colour compares the binding with the snapshot, not with whether a key was pressed.
    EXPECT_EQ(Colour(5), Settings::kKeyBoundColour) << "refilled against the snapshot";
}

TEST_F(KeysTabTest, ResetWritesTheDefaultsAndHighlightsWhatDiffersFromTheSnapshot)
{
    // Written past the page and then taken over by Refresh as the new snapshot, so row 6 looks
    // unchanged although J is not its default. Reset then turns that round: the default is back,
    // but it differs from the snapshot and is highlighted.
    Config().SetActionKeys({{6, 'J'}});
    tab->Refresh();
    EXPECT_EQ(tab->Row(6)->GetBackgroundColour(), Settings::kRowEvenBackground);
    Click(*tab->ResetButton());
    EXPECT_EQ(Config().GetActionKeys(), Config().DefaultActionKeys());
    EXPECT_EQ(tab->Row(6)->GetBackgroundColour(), Settings::kRowChangedBackground);
    EXPECT_EQ(Colour(6), Settings::kKeyChangedColour);
    EXPECT_EQ(tab->Row(7)->GetBackgroundColour(), 0u);
}

TEST_F(KeysTabTest, FillingTrimsAndGrowsTheRows)
{
    // Two bindings leave two rows, and code 0 shows as "Not Set". Filling with the full list
    // afterwards has to bring the removed rows back.
    tab->FillBindings({{0, 'A'}, {1, 0}});
    ASSERT_EQ(tab->RowCount(), 2);
    EXPECT_EQ(Text(1), L"Not Set");
    EXPECT_EQ(Colour(1), Settings::kKeyUnboundColour);
    tab->FillBindings(Config().GetActionKeys());
    EXPECT_EQ(tab->RowCount(), Settings::kActionCount);
}

}  // namespace
