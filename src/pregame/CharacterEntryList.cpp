// CharacterEntryList.
#include "pregame/CharacterEntryList.h"

#include "ui/ControlTypes.h"
#include "ui/InputEvents.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Scrollbar.h"

#include <algorithm>

namespace States {

// Keeps a column of cloned template rows and turns its state into a scrollbar measured in rows,
// not pixels. AddEntry, Clear and each row's visibility event end in ApplyShownCount, directly or
// through Refresh, and it refits the bar to the number of visible rows. Indices count hidden rows
// too, while scroll positions do not, so ShownBefore translates between them. SetTemplate has to
// come before AddEntry. A press, Clear and a selection made by AddEntry raise SelectionChanged;
// Select stays silent, so its caller updates whatever depends on the selection.
UI::RectF CharacterEntryList::Rows::GetCellRect(uint32_t, uint32_t row) const
{
    const float pitch = list_.Pitch();
    // With a pitch of 50, row 2 spans 100 to 150. The pitch is read on each call, so a new
    // template takes effect without replacing this layout.
    return {0.0f, pitch * static_cast<float>(row), list_.GetWidth(), pitch * static_cast<float>(row + 1)};
}

CharacterEntryList::CharacterEntryList()
{
    SetMouseEnabled(true);
    horizontal_policy = UI::kScrollbarOff;
    vertical_always_shown = true;
    cell_layout = &rowsLayout_;
    VerticalBar()->SetVisible(true);
    UpdateScrollbars();
    auto content = std::make_unique<UI::VerticalLayout>();
    content_ = content.get();
    // The child collection takes the layout over; content_ stays behind as a plain pointer to it.
    Children().Append(content.release());
    content_->SetAutoSize(true, true);
}

CharacterEntryList::~CharacterEntryList() = default;

float CharacterEntryList::Pitch() const
{
    // Zero stands for "no template yet"; PageRows tests for it before dividing.
    if (!template_) return 0.0f;
    const UI::Frame* frame = dynamic_cast<const UI::Frame*>(template_.get());
    const UI::Insets margin = frame ? frame->GetMargin() : UI::Insets{};
    return template_->GetHeight() + margin.top + margin.bottom;
}

int32_t CharacterEntryList::PageRows() const
{
    const float pitch = Pitch();
    // The cast drops a partly visible row: a height of 500 over a pitch of 120 gives 4.
    return pitch > 0.0f ? static_cast<int32_t>(GetHeight() / pitch) : 0;
}

void CharacterEntryList::SetTemplate(std::unique_ptr<UI::Control> row)
{
    template_ = std::move(row);
    // The step is taken once, here, so the template needs its final height and margins before it
    // is handed over. Rows already added stay clones of the former one.
    VerticalBar()->step = static_cast<int32_t>(Pitch());
}

void CharacterEntryList::Dim(UI::Control& row, bool selected) const
{
    row.SetBrightness(selected ? 1.0f : kDimBrightness);
    row.SetSaturation(selected ? 1.0f : kDimSaturation);
}

std::shared_ptr<CharacterEntryList::Entry> CharacterEntryList::AddEntry(uint32_t value)
{
    if (!template_) return nullptr;
    content_->LockLayout();
    const int32_t before = selected_;
    auto entry = std::make_shared<Entry>();
    std::unique_ptr<UI::Control> row = template_->Clone();
    entry->control = row.get();
    entry->value = value;
    content_->Children().Append(row.release());
    rows_.push_back(entry);

    UI::Control& control = *entry->control;
    control.SetMouseEnabled(true);
    control.MouseDown.Add(this, &CharacterEntryList::OnEntryMouseDown);
    control.DoubleClick.Add(this, &CharacterEntryList::OnEntryDoubleClick);
    control.VisibilityChanged.Add(this, &CharacterEntryList::OnEntryVisibilityChanged);
    Dim(control, false);
    // The rows before this one are dimmed and counted already (each change of a row's
    // visibility refreshes the whole list): only the new row and a first selection change.
    if (shown_ < 0) {
        if (selected_ == -1) selected_ = 0;
        Refresh();
    } else {
        if (selected_ == -1) {
            // Rows can exist without a selection after Select(-1). The next row added then selects
            // row 0, not itself.
            selected_ = 0;
            if (UI::Control& first = *rows_.front()->control; first.IsVisible()) Dim(first, true);
        }
        ApplyShownCount(shown_ + (control.IsVisible() ? 1 : 0));
    }
    content_->UnlockLayout();
    // Raised last, when the row is stored, counted and laid out, so handlers find the list
    // complete.
    if (selected_ != before) SelectionChanged.Invoke(before);
    return entry;
}

void CharacterEntryList::Clear()
{
    const int32_t before = selected_;
    // One layout pass after the last row is gone, not one a row.
    content_->LockLayout();
    content_->Children().DeleteAllOfType(UI::kAnyControlType, true);
    content_->UnlockLayout();
    // Refresh follows the raw control pointers in rows_, so the entries must go before it runs.
    rows_.clear();
    selected_ = -1;
    Refresh();
    if (before != -1) SelectionChanged.Invoke(before);
}

void CharacterEntryList::Select(int32_t index)
{
    if (index == selected_ || rows_.empty()) return;
    const int32_t before = selected_;
    // With 5 rows, 9 becomes 4 and -3 becomes -1.
    selected_ = index < 0 ? -1 : std::min(index, Count() - 1);
    if (shown_ < 0) {
        Refresh();
        return;
    }
    // Only the rows that lose and gain the selection change their look.
    for (const int32_t changed : {before, selected_})
        if (const std::shared_ptr<Entry> entry = GetEntry(changed); entry && entry->control->IsVisible())
            Dim(*entry->control, changed == selected_);
    // The count is unchanged, so this asks for no layout and just refits the scrollbar.
    ApplyShownCount(shown_);
}

int32_t CharacterEntryList::ShownBefore(int32_t index) const
{
    const int32_t end = std::clamp(index, 0, Count());
    // With no row hidden, the index is already the answer. Otherwise, with rows 1 and 2 of five
    // hidden, index 4 gives 2.
    if (shown_ == Count()) return end;
    int32_t before = 0;
    for (int32_t i = 0; i < end; ++i)
        if (rows_[static_cast<size_t>(i)]->control->IsVisible()) ++before;
    return before;
}

std::shared_ptr<CharacterEntryList::Entry> CharacterEntryList::GetEntry(int32_t index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    return rows_[static_cast<size_t>(index)];
}

void CharacterEntryList::Refresh()
{
    int32_t shown = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        UI::Control& row = *rows_[i]->control;
        // A hidden row keeps its old look; showing it raises the visibility event, which comes
        // back here.
        if (!row.IsVisible()) continue;
        Dim(row, static_cast<int32_t>(i) == selected_);
        ++shown;
    }
    ApplyShownCount(shown);
}

void CharacterEntryList::ApplyShownCount(int32_t shown)
{
    if (shown != shown_) {
        shown_ = shown;
        content_->RequestLayout();
    }
    // The range counts shown rows; a page is as many whole rows as the list holds.
    UI::Scrollbar& bar = *VerticalBar();
    const int32_t page = PageRows();
    SetItemCounts(0, shown);
    bar.SetRange(0, shown);
    bar.SetPageSize(page, page);
    // Clamping needs the new range and page: a list that got shorter can leave the position past
    // its end. The offset is applied after that.
    bar.Clamp();
    bar.UpdateThumb();
    ApplyScrollOffset();
}

void CharacterEntryList::ScrollIntoView()
{
    const std::shared_ptr<Entry> selected = GetSelectedEntry();
    if (!selected || !selected->control->IsVisible()) return;
    const int32_t before = ShownBefore(selected_);
    UI::Scrollbar& bar = *VerticalBar();
    if (before < bar.position) {
        bar.position = before;
        bar.Clamp();
        bar.UpdateThumb();
    } else if (before >= bar.position + bar.page) {
        // Makes the row the last of the page: with a page of 6 at position 0, shown row 8 gives
        // position 3, so rows 3 to 8 are in view.
        bar.SetPosition(before - bar.page + 1);
    }
    ApplyScrollOffset();
}

int32_t CharacterEntryList::IndexOf(const UI::Control* row) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i]->control == row) return static_cast<int32_t>(i);
    return -1;
}

void CharacterEntryList::OnEntryMouseDown(UI::Control* row, UI::MouseEvent* event)
{
    if (event) event->handled = true;
    const int32_t index = IndexOf(row);
    if (index < 0 || index == selected_) return;
    const int32_t before = selected_;
    Dim(*row, true);
    if (const std::shared_ptr<Entry> former = GetEntry(before)) Dim(*former->control, false);
    // Set before the event, so handlers read the new index and receive the former one.
    selected_ = index;
    SelectionChanged.Invoke(before);
}

void CharacterEntryList::OnEntryDoubleClick(UI::Control*, UI::MouseEvent* event)
{
    if (event) event->handled = true;
    // The event names no row; listeners read the selection instead.
    Activated.Invoke();
}

}  // namespace States
