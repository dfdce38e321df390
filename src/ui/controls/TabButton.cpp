// Tab buttons (images, contrast colours, sizing to the name) and the tab list.
#include "ui/controls/TabButton.h"

#include "ui/SpriteBatch.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

// Keeps just the second half of the pair that GetConstantColour returns; the first half is ignored
// here.
uint32_t Colour(const wchar_t* name)
{
    return GetConstantColour(name).second;
}

}  // namespace

float PerceivedLightness(uint32_t argb)
{
    // The three weights add up to 1, so white gives 1 and black 0. Green counts most: pure green
    // gives sqrt(0.691), about 0.83, pure red about 0.49 and pure blue about 0.26. Against the 0.5
    // limit in SetSelected, pure red and pure blue therefore count as dark and pure green as
    // light.
    const float r = static_cast<float>((argb >> 16) & 0xFFu) / 255.0f;
    const float g = static_cast<float>((argb >> 8) & 0xFFu) / 255.0f;
    const float b = static_cast<float>(argb & 0xFFu) / 255.0f;
    return std::sqrt(0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

// --- TabButton ---

TabButton::TabButton(const ImageReference& left, const ImageReference& middle, const ImageReference& right)
{
    SetPropagateProperties(false);
    SetMouseEnabled(true);
    auto label = std::make_unique<AdvancedLabel>();
    // label_ is a plain pointer to a child that the child list takes over below. It must be set
    // before SetSelected runs, which dereferences it.
    label_ = label.get();
    label_->SetName(L"label");
    Children().Append(label.release());
    label_->SetFont(GlobalUiFont());
    label_->SetAutoSize(true, true);
    label_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    label_->Resized.Add(this, &TabButton::OnLabelResized);
    SetSelected(false);
    SetImages(left, middle, right);
}

TabButton::~TabButton() = default;

void TabButton::SetImages(const ImageReference& left, const ImageReference& middle, const ImageReference& right)
{
    left_image = left;
    middle_image = middle;
    right_image = right;
    // The tallest of the three parts sets the height, so parts of 30, 32 and 30 give a tab 32
    // high.
    const float height = static_cast<float>(std::max({left.Height(), middle.Height(), right.Height()}));
    SetHeight(height);
    SetMaxHeight(height);
    SetMinWidth(static_cast<float>(left.Width() + middle.Width() + right.Width()));
}

void TabButton::OnLabelResized(Control*)
{
    // The label is anchored to the centre, so the extra 50 leaves 25 on either side of the name.
    // Its middle sits at 55% of the height, a little below the true centre: in a tab 32 high, a
    // label 16 high gets y = 17.6 - 8 = 9.6 instead of 8.
    SetWidth(label_->GetWidth() + 50.0f);
    label_->SetY(GetHeight() * 0.55f - label_->GetHeight() * 0.5f);
}

void TabButton::SetSelected(bool selected)
{
    // There is no early return for an unchanged state, because callers repeat the current state to
    // show a new tab_colour or inactive_brightness.
    selected_ = selected;
    const bool dark = PerceivedLightness(tab_colour) < 0.5f;
    TextStyle& style = label_->OwnFormatter().BaseStyle();
    style.outlineColour = Colour(dark ? L"$tabNameOutlineColourLight" : L"$tabNameOutlineColourDark");
    style.shadowColour = Colour(dark ? L"$tabNameGlowColourLight" : L"$tabNameGlowColourDark");
    // text_colour replaces the fill of the name and nothing else; outline and glow still follow
    // the lightness of the tab colour.
    label_->SetForegroundColour(text_colour != 0 ? text_colour
                                                 : Colour(dark ? L"$tabNameColourLight" : L"$tabNameColourDark"));
    // The outline and glow live in the text style: the text is laid out again for them.
    label_->OnBackgroundColourChanged();
    label_->MarkAutoSizePending();
    SetBrightness(selected ? 1.0f : inactive_brightness);
}

void TabButton::DrawBorder(const DrawContext& context)
{
    // The pushed tint also covers what the base class draws. The push and the pop test the same
    // pointer, so they stay paired, and an early return between them would leave the tint on the
    // batch.
    if (context.batch) context.batch->PushState(tab_colour);
    Frame::DrawBorder(context);
    const float width = GetWidth();
    // A missing cap counts as width 0, so the middle then reaches that side of the tab. With caps
    // of 12 in a tab 200 wide, the middle starts at 12 and is 176 wide.
    const float leftWidth = left_image.IsEmpty() ? 0.0f : left_image.Width();
    const float rightWidth = right_image.IsEmpty() ? 0.0f : right_image.Width();
    if (!left_image.IsEmpty()) DrawImageAt(context, left_image, 0.0f, 0.0f);
    if (!right_image.IsEmpty()) DrawImageAt(context, right_image, width - rightWidth, 0.0f);
    if (!middle_image.IsEmpty())
        DrawImageTiled(middle_image, context, leftWidth, 0.0f, width - leftWidth - rightWidth, middle_image.Height());
    if (context.batch) context.batch->PopState();
}

void TabButton::OnCaptureLost()
{
    Frame::OnCaptureLost();
    CaptureLost.Invoke(this);
}

// --- TabList ---

TabList::TabList()
{
    // Points at a member that measures this very list, which is why Clone clears the pointer in
    // the copy.
    cell_layout = &itemLayout_;
    horizontal_policy = kScrollbarOff;
    vertical_policy = kScrollbarAsNeeded;
    SetAutoSize(false, false);
    SetBackgroundColour(Colour(L"$globalBackgroundColour"));
    SetMouseEnabled(true);
    auto layout = std::make_unique<VerticalLayout>();
    layout_ = layout.get();
    layout_->SetName(L"layout");
    Children().Append(layout.release());
    layout_->SetPadding(item_padding, item_padding, item_padding, item_padding);
    layout_->SetMinWidth(120.0f);
    layout_->SetAutoSize(true, true);
    // From here on the list follows its layout: when the rows change the layout's size,
    // FitToContent resizes the list.
    layout_->Resized.Add(this, &TabList::FitToContent);
}

TabList::~TabList() = default;

std::unique_ptr<Control> TabList::Clone() const
{
    std::unique_ptr<Control> copy = ScrollableFrame::Clone();
    // The item layout measures this list's labels, not the copy's.
    static_cast<ScrollableFrame&>(*copy).cell_layout = nullptr;
    return copy;
}

void TabList::FitToContent(Control*)
{
    // With a maximum height of 300 and a bar 16 wide, a layout of 150 by 500 gives a list of 166
    // by 300, while one of 150 by 200 gives 150 by 200 with no room kept for the bar.
    const float limit = GetMaxHeight();
    const float height = layout_->GetHeight();
    const float bar = height > limit ? VerticalBar()->GetWidth() : 0.0f;
    SetSize(layout_->GetWidth() + bar, std::min(height, limit));
}

void TabList::AddItem(const std::wstring& name)
{
    // The lock spans the child list and the label's setup, so the explicit pass at the end sees
    // the finished row.
    layout_->LockLayout();
    auto label = std::make_unique<UI::Label>();
    UI::Label* raw = label.get();
    layout_->Children().Append(label.release());
    raw->SetFont(GlobalUiFont());
    raw->SetForegroundColour(Colour(L"$inputTextColour"));
    raw->SetText(name);
    items_.push_back(raw);
    layout_->UnlockLayout();
    layout_->ApplyAutoLayout();
    SetItemCounts(0, static_cast<int32_t>(items_.size()));
}

void TabList::RemoveItem(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) return;
    layout_->LockLayout();
    // The pointer is read from items_ for the deletion, so the erase has to come after it.
    layout_->Children().Delete(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    SetItemCounts(0, static_cast<int32_t>(items_.size()));
    // Losing the selected row moves the selection to row 0, or to -1 once the list is empty. If
    // row 0 itself was selected, the index stays and now names the row that moved up.
    if (index == selected_item_) {
        if (items_.empty()) {
            selected_item_ = -1;
            VerticalBar()->ScrollIntoView(-1);
            UpdateItemColours(-1);
        } else if (selected_item_ != 0) {
            selected_item_ = 0;
            VerticalBar()->ScrollIntoView(0);
            UpdateItemColours(0);
        }
    }
    layout_->UnlockLayout();
    layout_->ApplyAutoLayout();
}

void TabList::RemoveAllItems()
{
    layout_->LockLayout();
    for (UI::Label* item : items_) layout_->Children().Delete(item);
    layout_->UnlockLayout();
    layout_->ApplyAutoLayout();
    items_.clear();
    selected_item_ = -1;
    SetItemCounts(0, 0);
}

void TabList::SetItemText(int32_t index, const std::wstring& name)
{
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) return;
    items_[static_cast<size_t>(index)]->SetText(name);
    layout_->ApplyAutoLayout();
}

void TabList::Select(int32_t index)
{
    // Raises no event: ItemChosen comes from OnMouseDown alone, so the tab container can set the
    // selection from SelectTab without being called back.
    selected_item_ = index;
    VerticalBar()->ScrollIntoView(index);
    UpdateItemColours(index);
}

void TabList::SetSelectedIndex(int32_t index)
{
    if (index != selected_item_) Select(index);
}

void TabList::SwapItems(int32_t a, int32_t b)
{
    const int32_t count = static_cast<int32_t>(items_.size());
    if (a == b || a < 0 || b < 0 || a >= count || b >= count) return;
    layout_->LockLayout();
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
    Control* moved = layout_->Children().At(a);
    layout_->Children().Remove(moved);
    layout_->Children().Add(b, moved);
    // The selection stays with the item, not the position: with row 1 selected, swapping 1 and 2
    // leaves row 2 selected.
    if (selected_item_ == a) selected_item_ = b;
    else if (selected_item_ == b) selected_item_ = a;
    layout_->UnlockLayout();
    layout_->ApplyAutoLayout();
}

void TabList::UpdateItemColours(int32_t hover)
{
    for (size_t i = 0; i < items_.size(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        // Passing -1 as hover matches no row, so just the selected one stays lit.
        const bool lit = index == hover || index == selected_item_;
        items_[i]->SetBackgroundColour(lit ? Colour(L"$selectedInputTextBackgroundColour") : 0u);
        items_[i]->SetForegroundColour(Colour(lit ? L"$selectedInputTextColour" : L"$inputTextColour"));
    }
}

RectF TabList::GetCellRect(uint32_t, uint32_t row) const
{
    // The column is ignored, as the list has one. A row at (20, 40) sized 100 by 18 gives the
    // edges 20, 40, 120 and 58.
    if (row >= items_.size()) return {};
    const UI::Label& item = *items_[row];
    return {item.GetX(), item.GetY(), item.GetX() + item.GetWidth(), item.GetY() + item.GetHeight()};
}

int32_t TabList::ItemAt(const MouseEvent& event) const
{
    // The window position is tested against the part of the layout that is really in view;
    // otherwise a row scrolled out of sight could be hit.
    const RectF layout = layout_->GetScreenRect();
    const RectF view = GetScaledViewRect(true);
    const RectF clipped{std::max(layout.left, view.left), std::max(layout.top, view.top),
                        std::min(layout.right, view.right), std::min(layout.bottom, view.bottom)};
    if (event.window.x < clipped.left || event.window.x >= clipped.right || event.window.y < clipped.top ||
        event.window.y >= clipped.bottom)
        return -1;
    // Removes the scroll offset: with the client origin at -60, a local y of 10 is 70 in the rows'
    // own coordinates.
    const float y = event.local.y - GetClientOrigin().y;
    for (size_t i = 0; i < items_.size(); ++i) {
        const float top = items_[i]->GetY();
        // The bottom edge is excluded, so where two rows touch, the shared edge belongs to the
        // lower one. Padding belongs to no row.
        if (top <= y && y < top + items_[i]->GetHeight()) return static_cast<int32_t>(i);
    }
    return -1;
}

void TabList::OnVisibilityChanged()
{
    ScrollableFrame::OnVisibilityChanged();
    // Runs on showing as well as hiding, so a hover highlight does not survive until the list is
    // next opened.
    UpdateItemColours(-1);
}

void TabList::OnMouseMove(MouseEvent& event)
{
    ScrollableFrame::OnMouseMove(event);
    const int32_t item = ItemAt(event);
    // Over padding the last hovered row keeps its highlight; leaving the list clears it.
    if (item >= 0) UpdateItemColours(item);
}

void TabList::OnMouseLeave(MouseEvent& event)
{
    ScrollableFrame::OnMouseLeave(event);
    UpdateItemColours(-1);
}

void TabList::OnMouseDown(MouseEvent& event)
{
    // Raised before the filters below, for presses of other buttons and outside the rows too: the
    // tab container uses it to close the list on an outside press.
    MouseDown.Invoke(this, &event);
    if (event.button != kMouseLeft) return;
    const int32_t item = ItemAt(event);
    if (item < 0) return;
    // Choosing the row already selected is still reported, and the container then scrolls to that
    // tab. The list is hidden before the event, and nothing here touches it after the handlers
    // have run.
    if (item != selected_item_) Select(item);
    SetVisible(false);
    ItemChosen.Invoke(item);
}

}  // namespace UI
