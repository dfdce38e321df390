// Popups and context menus: the tooltip box, item widths, the hidden title and picking
// an item.
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Popup.h"
#include "ui/ControlTypes.h"
#include "ui/UIRoot.h"

#include "ControlsTesting.h"

namespace {

using ControlsTest::ControlsFixture;

// Adds nothing to the shared fixture. Some menus stand alone on the stack, where the layout can be
// read without input, while the click test attaches one to a control in the tree.
class Menus : public ControlsFixture {};

TEST_F(Menus, ItemsShareTheWidestWidthAndAnEmptyTitleTakesNoRoom)
{
    UI::ContextMenu menu(L"");
    // Without scaling, the sizes below are plain pixels and can be compared with MeasureText
    // directly.
    menu.SetScaleMode(UI::kScaleNone);
    auto invite = menu.AddItem(L"Invite to Party");
    auto whisper = menu.AddItem(L"Whisper this Player");
    ASSERT_TRUE(invite && whisper);
    const UI::FontDescription& font = invite->button->GetFont();
    // Both buttons take the width of the longer text plus 34. The measure uses the texts as they
    // were passed in, although the button shows its text in lower case.
    const float wider = std::max(UI::MeasureText(0, font, 0, L"Invite to Party").x,
                                 UI::MeasureText(0, font, 0, L"Whisper this Player").x);
    EXPECT_FLOAT_EQ(invite->button->GetWidth(), wider + 34);
    EXPECT_FLOAT_EQ(whisper->button->GetWidth(), wider + 34);
    EXPECT_EQ(invite->button->GetText(), L"invite to party");
    EXPECT_FALSE(menu.TitleLabel()->IsVisible());
    // Stacked from the top: the hidden title takes no room.
    EXPECT_EQ(invite->button->GetY(), 0.0f);
    EXPECT_FLOAT_EQ(whisper->button->GetY(), 48.0f) << "$buttonHeight";
    // Two items of 48 each; a hidden title that still took room would make this larger and push
    // the first button down.
    EXPECT_FLOAT_EQ(menu.Layout()->GetHeight(), 96.0f);
    EXPECT_FLOAT_EQ(menu.Layout()->GetWidth(), wider + 34);
    EXPECT_FLOAT_EQ(menu.GetHeight(), 96.0f) << "the menu follows its layout";

    EXPECT_TRUE(menu.RemoveItem(invite));
    // A second removal of the same item reports false and leaves the other item in place.
    EXPECT_FALSE(menu.RemoveItem(invite));
    EXPECT_EQ(menu.Items().size(), 1u);
    menu.ClearItems();
    EXPECT_TRUE(menu.Items().empty());
    // Clearing an empty menu has to be harmless, and the title label must survive both calls as
    // the layout's one child.
    menu.ClearItems();
    EXPECT_EQ(menu.Layout()->Children().Count(), 1) << "only the title is left";
}

TEST_F(Menus, ATitleShowsAboveTheItems)
{
    UI::ContextMenu menu(L"Player");
    menu.SetScaleMode(UI::kScaleNone);
    auto item = menu.AddItem(L"Trade");
    EXPECT_TRUE(menu.TitleLabel()->IsVisible());
    EXPECT_EQ(menu.TitleLabel()->GetText(), L"Player");
    // The padding alone is 7 + 7 = 14, so anything above that is the line of text. The item below
    // starts where this height ends.
    EXPECT_GT(menu.TitleLabel()->GetHeight(), 14.0f) << "padded 7 above and below";
    EXPECT_FLOAT_EQ(item->button->GetY(), menu.TitleLabel()->GetHeight());
    EXPECT_EQ(menu.GetTypeName(), L"ContextMenu");
    // A context menu cannot be made from its type id alone; the factory throws and does not return
    // null.
    EXPECT_THROW(UI::NewControl(UI::kContextMenuTypeId), std::logic_error);
}

TEST_F(Menus, AClickClosesTheMenuFirstThenSelectsOnce)
{
    auto& owner = Add<UI::Frame>(L"owner", 200, 200, 100, 40);
    owner.SetMouseEnabled(true);
    auto* menu = new UI::ContextMenu(L"");
    menu->SetScaleMode(UI::kScaleNone);
    auto item = menu->AddItem(L"Whisper this Player");
    owner.SetContextMenu(menu);
    owner.ShowContextMenu({400, 300}, true);
    ASSERT_EQ(ui.Root().GetPopupOwner(), &owner);
    int selected = 0;
    // Starts as the owner, so that a null value afterwards proves the callback ran and found the
    // popup already closed.
    UI::Control* ownerWhenSelected = &owner;
    item->Selected.AddFixed([&] {
        ++selected;
        ownerWhenSelected = ui.Root().GetPopupOwner();
    });
    // The point is taken from the button once the menu is open, because the button's place in the
    // window depends on where the menu was shown.
    const Platform::Point at = input.CentreOf(*item->button);
    input.ClickAt(at.x, at.y);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(ownerWhenSelected, nullptr) << "closed before the item's callbacks run";
    EXPECT_EQ(ui.Root().GetPopupOwner(), nullptr);
}

TEST_F(Menus, APopupIsATooltipBoxThatWrapsInsideItsPadding)
{
    auto& popup = Add<UI::Popup>(L"tip", 0, 0, 0, 0);
    // The last id is the popup's own, while IsOfType also accepts the label type it builds on.
    EXPECT_EQ(popup.GetTypeIds().back(), UI::kPopupTypeId);
    EXPECT_TRUE(popup.IsOfType(UI::kAdvancedLabelTypeId));
    EXPECT_EQ(popup.GetForegroundColour(), 0xFFFFFFFFu);
    EXPECT_EQ(popup.GetBackgroundColour(), 0xE0121218u) << "$globalBackgroundColour";
    EXPECT_EQ(popup.GetPadding(), (UI::Insets{4, 2, 4, 2}));
    EXPECT_EQ(popup.GetFont().FaceName(), ControlsTest::kFace);
    popup.SetMaxWidth(175);
    popup.SetDescriptionText(L"A long description of an item that has to wrap over several lines of the box");
    EXPECT_EQ(popup.GetDescriptionText(), popup.GetText());
    // The line count and width are read after a frame has been drawn with the new text and maximum
    // width.
    ui.DrawFrame();
    ASSERT_GT(popup.GetLineCount(), 2);
    EXPECT_LE(popup.GetWidth(), 175.0f);
    // The same lines as a rich label 167 wide without padding: 175 less 8 of padding.
    auto& same = Add<UI::AdvancedLabel>(L"same", 0, 300, 167, 0);
    same.SetAutoSize(false, true);
    same.SetFont(popup.GetFont());
    same.SetWidth(167);
    same.SetText(popup.GetText());
    // Has to stop the test on a difference, because the loop uses the popup's indices on the other
    // label's lines.
    ASSERT_EQ(same.GetLineCount(), popup.GetLineCount());
    for (size_t i = 0; i < popup.Lines().size(); ++i) {
        // Equal starts and counts show that both break the text at the same characters, so the
        // padding narrows the wrap width and nothing else.
        EXPECT_EQ(popup.Lines()[i].start, same.Lines()[i].start) << i;
        EXPECT_EQ(popup.Lines()[i].count, same.Lines()[i].count) << i;
    }
}

}  // namespace
