// The keep-or-revert and discard questions: the countdown on the UI clock, the keys and
// the buttons, as a person meets them.
#include "OptionsTesting.h"

#include "settings/options/OptionsDialogs.h"
#include "ui/controls/Label.h"

namespace {

using Settings::DiscardChangesDialog;
using Settings::KeepDisplaySettingsDialog;

// Counts rather than flags: the tests compare exact totals, so an answer raised twice shows up as
// 2 instead of hiding behind a value that is already true.
struct Answers {
    int kept = 0;
    int reverted = 0;
    void Kept() { ++kept; }
    void Reverted() { ++reverted; }
};

// Hosts the dialog directly under the root frame with no options panel made, so `panel_` stays
// null in these tests.
class KeepDialogTest : public OptionsTesting::OptionsFixture {
protected:
    KeepDialogTest()
    {
        auto made = std::make_unique<KeepDisplaySettingsDialog>();
        dialog = made.get();
        // The root frame takes over the released pointer, and `dialog` stays behind as a plain
        // pointer. The base fixture's destructor deletes the frame's children, so a test must not
        // delete the dialog itself.
        ui.RootFrame().Children().Append(made.release());
        dialog->SetVisible(false);
        dialog->Kept.Add(&answers, &Answers::Kept);
        dialog->Reverted.Add(&answers, &Answers::Reverted);
    }
    KeepDisplaySettingsDialog* dialog = nullptr;
    Answers answers;
};

TEST_F(KeepDialogTest, CountsDownFifteenSecondsOfTheUiClockThenReverts)
{
    dialog->ShowApplying();
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(ui.Root().GetFocus(), dialog);
    EXPECT_FALSE(dialog->KeepButton()->IsVisible());
    EXPECT_EQ(dialog->Message()->GetText(), L"Applying display settings.\nPlease wait...");
    // While applying nothing counts down.
    input.Tick(5000);
    EXPECT_TRUE(dialog->IsVisible());

    dialog->AskToKeep();
    EXPECT_EQ(dialog->Message()->GetText(), L"Do you want to keep these display settings?");
    EXPECT_TRUE(dialog->KeepButton()->IsVisible());
    input.Tick(250);
    // 15 - 0.25 leaves 14.75 seconds, which the label shows as 15.
    EXPECT_EQ(dialog->CountdownLabel()->GetText(), L"Reverting to previous settings in: 15");
    // A 3-second frame (a device reset) takes one second off.
    input.Tick(3000);
    // 14.75 - 1 = 13.75: a long frame is cut to one second, so a stall cannot use up the time a
    // person has to answer.
    EXPECT_FLOAT_EQ(dialog->Countdown(), 13.75f);
    EXPECT_EQ(dialog->CountdownLabel()->GetText(), L"Reverting to previous settings in: 14");
    // Thirteen whole seconds bring 13.75 down to 0.75, so the question still stands. The
    // fourteenth crosses zero and reverts.
    for (int i = 0; i < 13; ++i) input.Tick(1000);
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(answers.reverted, 0);
    input.Tick(1000);
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_EQ(answers.reverted, 1);
    // The last tick would have left -0.25; the countdown rests at zero instead, and the tick after
    // it raises no second answer.
    EXPECT_EQ(dialog->Countdown(), 0.0f);
    input.Tick(1000);
    EXPECT_EQ(answers.reverted, 1);
    EXPECT_EQ(answers.kept, 0);
}

TEST_F(KeepDialogTest, EscapeWhileApplyingRevertsAtOnceAndOtherKeysAreSwallowed)
{
    dialog->ShowApplying();
    input.Key('A');
    ui.Pump();
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(answers.reverted, 0);
    input.Key(27);
    ui.Pump();
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_EQ(answers.reverted, 1);
}

TEST_F(KeepDialogTest, TheButtonsKeepOrRevert)
{
    // The same dialog serves both passes, so the second also shows that an answered dialog can be
    // asked again. The totals after the loop prove that neither button raised the other's event.
    for (const bool keep : {true, false}) {
        dialog->ShowApplying();
        dialog->AskToKeep();
        // AskToKeep has only just shown the buttons; the layout has to run before Click can aim at
        // a button's centre.
        ui.Root().Update(16);
        Click(keep ? *dialog->KeepButton() : *dialog->RevertButton());
        EXPECT_FALSE(dialog->IsVisible());
        EXPECT_EQ(dialog->Countdown(), 0.0f);
    }
    EXPECT_EQ(answers.kept, 1);
    EXPECT_EQ(answers.reverted, 1);
}

TEST_F(KeepDialogTest, CoversTheWholeScreen)
{
    dialog->ShowApplying();
    const UI::RectF rect = dialog->GetScreenRect();
    EXPECT_FLOAT_EQ(rect.left, 0.0f);
    EXPECT_FLOAT_EQ(rect.top, 0.0f);
    EXPECT_FLOAT_EQ(rect.right, float(UiTest::UiHarness::kWidth));
    EXPECT_FLOAT_EQ(rect.bottom, float(UiTest::UiHarness::kHeight));
    // Nothing behind it takes the click.
    input.MoveTo(5, 5);
    EXPECT_EQ(ui.Root().GetHover(), dialog);
}

using DiscardDialogTest = OptionsTesting::OptionsFixture;

TEST_F(DiscardDialogTest, AnswersEnterWithSaveAndEscapeWithDontSave)
{
    auto made = std::make_unique<DiscardChangesDialog>();
    DiscardChangesDialog* dialog = made.get();
    ui.RootFrame().Children().Append(made.release());
    struct Counter {
        int saves = 0, discards = 0;
        void Save(UI::Control*) { ++saves; }
        void Discard(UI::Control*) { ++discards; }
    } counter;
    // The handlers hang on the buttons' own Clicked events, so a key is counted only when it acts
    // through its button.
    dialog->SaveButton()->Clicked.Add(&counter, &Counter::Save);
    dialog->DontSaveButton()->Clicked.Add(&counter, &Counter::Discard);
    EXPECT_EQ(dialog->Message()->GetText(), L"Do you want to save the changes made to the options?");

    struct Case {
        Platform::WPARAM key;
        bool hides;
        int saves, discards;
    };
    // The counters run on from case to case, so the expected numbers are totals: Enter makes saves
    // 1, and Escape then adds a discard while saves stays at 1.
    for (const Case& c : {Case{'X', false, 0, 0}, Case{13, true, 1, 0}, Case{27, true, 1, 1}}) {
        dialog->ShowFocused();
        input.Key(c.key);
        ui.Pump();
        EXPECT_EQ(dialog->IsVisible(), !c.hides) << c.key;
        EXPECT_EQ(counter.saves, c.saves) << c.key;
        EXPECT_EQ(counter.discards, c.discards) << c.key;
    }
}

}  // namespace
