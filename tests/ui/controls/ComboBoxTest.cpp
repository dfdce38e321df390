// Combo boxes: items and the choice, the list's rectangles and opening side, the wheel,
// keys and type-ahead, mouse choices, combo mode's text field, and the layout and
// clone paths.
#include "ui/controls/ComboBox.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/TextBox.h"

#include "ControlsTesting.h"
#include "ui/UIManager.h"

namespace {

using ControlsTest::ControlsFixture;

// Drives one combo box through code, keys, wheel and mouse, and checks its choice, its highlight
// and the place of its list. The highlight is the row under consideration and the selection is the
// choice that counts: keys and hovering move the first, while Enter or a row click turns it into
// the second. Counters hooked to the events show which paths report a change and which stay
// silent. Most tests add items, open the list, send input and compare both indices with the
// counters. The last ones check creation by type, cloning and properties set by a layout.
class ComboBoxes : public ControlsFixture {
protected:
    ComboBoxes()
    {
        // The row geometry expected in the tests counts on rows 16 high, the size given to this
        // font.
        combo.SetFont(UI::FontDescription(ControlsTest::kFace, false, false, 16, 1.0f, false));
        combo.SelectionChanged.AddFixed([this] { ++selectionChanges; });
        combo.HighlightChanged.AddFixed([this](UI::ComboBox*) { ++highlightChanges; });
        combo.ItemAdded.AddFixed([this] { ++added; });
    }

    // Gives the items the values 0, 1, 2 and so on in the order of the texts, so in an empty box a
    // value equals its index.
    void AddItems(std::initializer_list<const wchar_t*> texts)
    {
        int32_t value = 0;
        for (const wchar_t* text : texts) combo.AddItem(text, value++);
    }

    // Opens the list with Down from the keyboard and lets a frame pass.
    void Open()
    {
        // Keys go to the focused control, and Enter, Escape and a press outside all drop the
        // focus, so it is set again for each opening.
        ui.Root().SetFocus(&combo);
        input.Key(Platform::VK_DOWN);
        input.Tick(16);
        // A failed ASSERT in a helper leaves the helper and not the test, so the calling test runs
        // on after the failure is recorded.
        ASSERT_TRUE(combo.IsOpen());
    }

    // A point of the window at a local point of the combo box.
    Platform::Point At(float x, float y) const
    {
        const UI::PointF screen = combo.LocalToScreen(x, y);
        // The casts cut off fractions, so callers pick points well inside a row and not on its
        // edge.
        return {static_cast<int16_t>(screen.x), static_cast<int16_t>(screen.y)};
    }

    UI::ComboBox& combo = Add<UI::ComboBox>(L"combo", 100, 100, 200, 24);
    int selectionChanges = 0;
    int highlightChanges = 0;
    int added = 0;
};

TEST_F(ComboBoxes, TheFirstItemIsChosenSilently)
{
    EXPECT_EQ(combo.GetSelectedIndex(), -1);
    // The first item moves the selection from -1 to 0 without an event; the second one leaves it
    // there.
    EXPECT_EQ(combo.AddItem(L"", 7), 0);
    EXPECT_EQ(combo.AddItem(L"Beta", 8), 1);
    EXPECT_EQ(combo.GetSelectedIndex(), 0);
    EXPECT_EQ(combo.GetHighlightedIndex(), 0);
    EXPECT_EQ(selectionChanges, 0);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(combo.FindItem(L""), -1) << "an empty text finds nothing, though item 0 has it";
    EXPECT_EQ(combo.FindItem(L"beta"), -1) << "case matters";
    EXPECT_EQ(combo.FindItem(L"Beta"), 1);
    // With two items the valid indices are 0 and 1. Both calls are refused and leave the choice as
    // it was.
    EXPECT_FALSE(combo.SetSelectedIndex(-1));
    EXPECT_FALSE(combo.SetSelectedIndex(2));
    EXPECT_FALSE(combo.SelectItemByText(L"Gamma"));
    EXPECT_TRUE(combo.SelectItemByText(L"Beta"));
    EXPECT_EQ(combo.GetSelectedText(), L"Beta");
    EXPECT_EQ(combo.GetText(), L"Beta") << "list mode shows the chosen item";
    EXPECT_EQ(selectionChanges, 0) << "choosing in code raises nothing";
}

TEST_F(ComboBoxes, TheListIsAsHighAsItsRowsUpToTheDropHeight)
{
    struct Case {
        int32_t items;
        int32_t height, page;
        bool scrollbar;
    };
    // The list has a margin of 10 above and below its 16-high rows. Three items need 10 + 48 + 10
    // = 68. Ten would need 180, so the list stops at 100, where (100 - 20) / 16 = 5 rows fit and
    // the scrollbar appears. With no items the two margins remain, 20.
    const Case cases[] = {{3, 68, 3, false}, {10, 100, 5, true}, {0, 20, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        combo.Clear();
        for (int32_t i = 0; i < c.items; ++i) combo.AddItem(L"Item " + std::to_wstring(i), i);
        Open();
        const UI::IntRect& list = combo.ListRect();
        EXPECT_EQ(list.top, 24) << "below the box";
        EXPECT_EQ(list.bottom - list.top, c.height);
        EXPECT_EQ(combo.RowArea().top, list.top + 10);
        EXPECT_EQ(combo.RowArea().left, 20);
        EXPECT_EQ(combo.ListScrollbar()->page, c.page);
        EXPECT_EQ(combo.ListScrollbar()->IsVisible(), c.scrollbar);
        // The scrollbar takes its width out of the list, so the list's right edge moves in from
        // 200 when the bar shows.
        EXPECT_EQ(list.right, c.scrollbar ? 200 - static_cast<int32_t>(combo.ListScrollbar()->GetWidth()) : 200);
        int32_t shown = 0;
        for (const UI::ComboBoxItem& item : combo.items) {
            if (!item.visible) continue;
            // Rows are placed by their order among the visible items: the first starts 10 below
            // the list's top, the second 26 below it.
            EXPECT_EQ(item.row.top, list.top + 10 + 16 * shown);
            EXPECT_EQ(item.row.bottom - item.row.top, 16);
            ++shown;
        }
        EXPECT_EQ(shown, std::min(c.items, 5));
        // The list must be closed before the next round, because Open sends Down, which in an open
        // list moves the highlight.
        input.Key(Platform::VK_ESCAPE);
        input.Tick(16);
        EXPECT_FALSE(combo.IsOpen());
        EXPECT_FALSE(combo.ListScrollbar()->IsVisible()) << "the bar hides with the list";
    }
}

TEST_F(ComboBoxes, TheListOpensOnTheSideWithRoom)
{
    // Taken from the manager so that the last case stays 100 above the bottom whatever the
    // screen's height.
    const int32_t screen = static_cast<int32_t>(UI::GetUIManager().ScreenHeight());
    struct Case {
        int32_t dropHeight;
        float y;
        int32_t top, bottom;
    };
    // A negative drop height asks for a list above the box, with its size as the height. The
    // rectangles are local to the box: a list below starts at 24, the box's height, and one above
    // ends at 0. In the last case the box takes 24 of the remaining 100, which leaves 76 for a
    // list of 100, so it goes above.
    const Case cases[] = {
        {-60, 300.0f, -60, 0},                                 // upwards, as asked
        {-60, 30.0f, 24, 84},                                  // 30 + 24 < 60: below
        {100, 300.0f, 24, 124},                                // downwards, as asked
        {100, static_cast<float>(screen - 100), -100, 0},      // past the screen's bottom: above
    };
    // Ten rows and the margins would need 180, more than both drop heights, so the list takes the
    // full height asked for.
    for (int32_t i = 0; i < 10; ++i) combo.AddItem(L"Item", i);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dropHeight << " at " << c.y);
        combo.SetPosition(100.0f, c.y);
        combo.SetDropHeight(c.dropHeight);
        // The rectangle follows the setters at once; the list is neither opened nor given an
        // update here.
        EXPECT_EQ(combo.ListRect().top, c.top);
        EXPECT_EQ(combo.ListRect().bottom, c.bottom);
    }
}

TEST_F(ComboBoxes, TheWheelOfAClosedBoxStepsThroughTheItems)
{
    // Items put in without AddItem: nothing is chosen yet.
    combo.items = {{L"A", 0, false, {}}, {L"B", 1, false, {}}};
    ASSERT_TRUE(input.Wheel(L"combo", 1));
    EXPECT_TRUE(ui.LastResult()) << "away from the user at the top: nothing moves, still handled";
    EXPECT_EQ(combo.GetSelectedIndex(), -1);
    EXPECT_EQ(selectionChanges, 0);
    ASSERT_TRUE(input.Wheel(L"combo", -1));
    EXPECT_EQ(combo.GetSelectedIndex(), 0);
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_EQ(highlightChanges, 1);
    // Two steps with one item left: the first goes from 0 to 1, the second moves nothing and
    // raises nothing, so the total is 2.
    ASSERT_TRUE(input.Wheel(L"combo", -1));
    ASSERT_TRUE(input.Wheel(L"combo", -1));
    EXPECT_EQ(combo.GetSelectedIndex(), 1) << "not past the last item";
    EXPECT_EQ(selectionChanges, 2);
    ASSERT_TRUE(input.Wheel(L"combo", 1));
    EXPECT_EQ(combo.GetSelectedIndex(), 0);
}

TEST_F(ComboBoxes, KeysMoveTheHighlightAndEnterOrEscapeEndIt)
{
    AddItems({L"One", L"Two", L"Three"});
    Open();
    EXPECT_EQ(highlightChanges, 0) << "opening moves nothing";
    // The highlight starts at the chosen item 0, goes to 1 and 2, and stays at 2 for the third
    // key.
    input.Key(Platform::VK_DOWN);
    input.Key(Platform::VK_DOWN);
    input.Key(Platform::VK_DOWN);
    EXPECT_EQ(combo.GetHighlightedIndex(), 2) << "not past the last item";
    EXPECT_EQ(combo.GetSelectedIndex(), 0);
    // Kept to show that Escape puts the highlight back without adding to the count.
    const int before = highlightChanges;
    input.Key(Platform::VK_ESCAPE);
    EXPECT_FALSE(combo.IsOpen());
    EXPECT_EQ(combo.GetHighlightedIndex(), 0) << "Escape restores the highlight";
    EXPECT_EQ(highlightChanges, before) << "without HighlightChanged";
    EXPECT_EQ(selectionChanges, 0);
    EXPECT_EQ(ui.Root().GetFocus(), nullptr);

    // Opens again with the highlight back on item 0, so one Down followed by Enter chooses item 1.
    Open();
    input.Key(Platform::VK_DOWN);
    input.Key(Platform::VK_RETURN);
    EXPECT_FALSE(combo.IsOpen());
    EXPECT_EQ(combo.GetSelectedIndex(), 1);
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_EQ(ui.Root().GetFocus(), nullptr) << "Enter drops the focus";
}

TEST_F(ComboBoxes, TypeAheadCyclesThroughMatchingFirstLetters)
{
    AddItems({L"Apple", L"banana", L"Blueberry", L"", L"cherry"});
    Open();
    // The steps build on one another, since each search starts after the present highlight, wraps
    // round and ignores case. From 0, "b" finds 1, then 2, then wraps back to 1. "C" finds cherry
    // at 4, "z" finds nothing and stays, and "a" wraps to 0.
    const struct {
        const wchar_t* typed;
        int32_t highlight;
    } steps[] = {{L"b", 1}, {L"b", 2}, {L"b", 1}, {L"C", 4}, {L"z", 4}, {L"a", 0}};
    for (const auto& step : steps) {
        input.Type(step.typed);
        EXPECT_EQ(combo.GetHighlightedIndex(), step.highlight) << "after " << step.typed;
    }
    EXPECT_EQ(combo.GetSelectedIndex(), 0) << "type-ahead only highlights";
    EXPECT_TRUE(combo.IsOpen());
}

TEST_F(ComboBoxes, ARowClickChoosesAndAPressOutsideRestores)
{
    AddItems({L"One", L"Two", L"Three"});
    ASSERT_TRUE(input.Click(L"combo"));
    // The update lets the open list be laid out before the mouse is sent to its rows.
    input.Tick(16);
    ASSERT_TRUE(combo.IsOpen()) << "a press on a list-mode box opens it";
    EXPECT_EQ(ui.Root().GetFocus(), &combo);
    // Rows start 10 below the list's top, 16 high: the third row's middle.
    const Platform::Point third = At(60.0f, 24.0f + 10.0f + 2 * 16.0f + 8.0f);
    // Hovering jumps from item 0 to item 2, which counts as one highlight change, and chooses
    // nothing before the click.
    input.MoveTo(third.x, third.y);
    EXPECT_EQ(combo.GetHighlightedIndex(), 2) << "the highlight follows the mouse";
    EXPECT_EQ(highlightChanges, 1);
    input.ClickAt(third.x, third.y);
    EXPECT_FALSE(combo.IsOpen());
    EXPECT_EQ(combo.GetSelectedIndex(), 2);
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_EQ(ui.Root().GetFocus(), nullptr);

    ASSERT_TRUE(input.Click(L"combo"));
    input.Tick(16);
    ASSERT_TRUE(combo.IsOpen());
    const Platform::Point first = At(60.0f, 24.0f + 10.0f + 8.0f);
    // Moves the highlight off the chosen item 2 first; otherwise the restoring by the outside
    // press could not be seen.
    input.MoveTo(first.x, first.y);
    EXPECT_EQ(combo.GetHighlightedIndex(), 0);
    input.ClickAt(600, 600);
    EXPECT_FALSE(combo.IsOpen()) << "a press outside closes";
    EXPECT_EQ(combo.GetSelectedIndex(), 2) << "and keeps the choice";
    EXPECT_EQ(combo.GetHighlightedIndex(), 2);
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_EQ(ui.Root().GetFocus(), nullptr);

    ASSERT_TRUE(input.Click(L"combo"));
    ASSERT_TRUE(combo.IsOpen());
    // Called while the list is open, so Clear has to close it as well as reset the choice and the
    // text.
    combo.Clear();
    EXPECT_FALSE(combo.IsOpen()) << "Clear closes";
    EXPECT_EQ(combo.GetSelectedIndex(), -1);
    EXPECT_EQ(combo.GetText(), L"");
}

TEST_F(ComboBoxes, ComboModeSelectsByTextAndKeepsOtherTexts)
{
    combo.SetMode(UI::kComboCombo);
    AddItems({L"North", L"South"});
    UI::TextBox& field = *combo.TextField();
    EXPECT_TRUE(field.IsVisible());
    EXPECT_EQ(field.GetText(), L"North");
    // The caret stands after the five letters of "North". Caret and anchor at the same place mean
    // an empty selection.
    EXPECT_EQ(field.Caret(), 5);
    EXPECT_EQ(field.Anchor(), 5) << "nothing selected";
    EXPECT_EQ(field.GetX(), static_cast<float>(combo.TextRect().left));
    EXPECT_EQ(field.GetWidth(), static_cast<float>(combo.TextRect().right - combo.TextRect().left));

    // Setting the text also looks for an item with that text and chooses it, again without an
    // event.
    combo.GetTextInterface()->SetText(L"South");
    EXPECT_EQ(combo.GetSelectedIndex(), 1);
    EXPECT_EQ(combo.GetText(), L"South");
    // From here the two getters differ: GetText reads the field, while GetSelectedText still reads
    // the chosen item.
    combo.GetTextInterface()->SetText(L"West");
    EXPECT_EQ(combo.GetSelectedIndex(), 1) << "a text no item has changes only the field";
    EXPECT_EQ(combo.GetText(), L"West");
    EXPECT_EQ(combo.GetSelectedText(), L"South");
    EXPECT_EQ(selectionChanges, 0);

    // Typing reaches the field; Down there opens the list through the forwarded key.
    ui.Root().SetFocus(&field);
    input.Type(L"!");
    EXPECT_EQ(field.GetText(), L"West!") << "typed at the caret";
    // Opening from the field also moves the focus to the combo box, so later keys go to the list
    // and not to the text.
    input.Key(Platform::VK_DOWN);
    EXPECT_TRUE(combo.IsOpen());
    EXPECT_EQ(ui.Root().GetFocus(), &combo);
}

TEST_F(ComboBoxes, MadeByTypeAndCloned)
{
    const std::unique_ptr<UI::Control> made = UI::NewControl(UI::kComboBoxTypeId);
    EXPECT_EQ(made->GetTypeName(), L"ComboBox");
    EXPECT_TRUE(made->IsOfType(UI::kButtonTypeId));
    ASSERT_NE(made->FindChildByPath(L"button"), nullptr);
    EXPECT_FALSE(made->FindChildByPath(L"button")->IsMouseEnabled()) << "presses reach the box";
    ASSERT_NE(made->GetCaretColourInterface(), nullptr);
    // The combo box has no caret of its own to colour here: the interface passes the colour on to
    // its text field.
    made->GetCaretColourInterface()->SetCaretColour(0xFF123456u);
    EXPECT_EQ(static_cast<UI::ComboBox&>(*made).TextField()->GetCaretColour(), 0xFF123456u);

    AddItems({L"One", L"Two"});
    combo.SetSelectedIndex(1);
    combo.SetDropHeight(-80);
    const std::unique_ptr<UI::Control> copy = combo.Clone();
    auto& clone = static_cast<UI::ComboBox&>(*copy);
    ASSERT_EQ(clone.items.size(), 2u);
    EXPECT_EQ(clone.items[1].text, L"Two");
    EXPECT_EQ(clone.GetSelectedIndex(), 1);
    EXPECT_EQ(clone.GetDropHeight(), -80);
    // The clone must point at its own button, scrollbar and field. Pointers taken over from the
    // source would make it act on the other box's children, and would dangle once that box is
    // gone.
    EXPECT_EQ(clone.DropButton(), clone.FindChildByPath(L"button")) << "the clone's own children";
    EXPECT_EQ(clone.ListScrollbar(), clone.FindChildByPath(L"scrollbar"));
    EXPECT_EQ(clone.TextField(), clone.FindChildByPath(L"textField"));
}

// The sample layout's combo boxes and list box: each property reaches its control.
TEST_F(ComboBoxes, LayoutPropertiesReachTheControls)
{
    UI::Frame& target = ui.Add<UI::Frame>(L"", L"target", 0, 0, 1920, 1080);
    target.LoadUiFile(L"Metadata/UI/Test/Controls/Lists.ui");
    // The cast gives null both for a missing child and for one of another class; the ASSERT after
    // these lookups ends the test before any of them is used.
    auto* down = dynamic_cast<UI::ComboBox*>(target.FindChildByPath(L"lists.opensDown"));
    auto* up = dynamic_cast<UI::ComboBox*>(target.FindChildByPath(L"lists.opensUp"));
    auto* typed = dynamic_cast<UI::ComboBox*>(target.FindChildByPath(L"lists.typed"));
    auto* names = dynamic_cast<UI::ListBox*>(target.FindChildByPath(L"lists.names"));
    ASSERT_TRUE(down && up && typed && names);
    EXPECT_EQ(down->GetTextAlignInterface()->GetTextAlign(), 4);
    EXPECT_EQ(down->GetMode(), UI::kComboList);
    EXPECT_FALSE(down->TextField()->IsVisible());
    EXPECT_EQ(up->GetDropHeight(), -89);
    EXPECT_EQ(up->dropdown_background_colour, 0xF5141E3Cu);
    // With no items the list is its two margins of 10, so above the box it runs from -20 to 0 in
    // spite of the drop height of -89.
    EXPECT_EQ(up->ListRect().top, -20) << "no items yet: 20 high, above";
    EXPECT_EQ(typed->GetMode(), UI::kComboCombo);
    EXPECT_TRUE(typed->TextField()->IsVisible());
    // The margin and one screen pixel (1.5 units at the harness's scale of 2/3), rounded.
    ASSERT_FLOAT_EQ(typed->GetScale().x, 720.0f / 1080.0f);
    EXPECT_EQ(typed->TextRect().left, 8);
    EXPECT_EQ(typed->TextField()->GetX(), 8.0f);
    EXPECT_EQ(names->ScrollbarWidth(), 36);
    EXPECT_EQ(names->SelectionTextColour(), 0xFFFFFFFFu);
}

}  // namespace
