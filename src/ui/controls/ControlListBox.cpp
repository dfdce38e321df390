// The control list: inserting and clearing rows, the item layout and its cells, the
// selection, and the activation modes of the mouse and keys.
#include "ui/controls/ControlListBox.h"

#include "platform/Window.h"
#include "ui/ControlTypes.h"
#include "ui/UIRoot.h"

#include <algorithm>

namespace UI {

namespace {

// A value other than centre or right, even one outside the enum, anchors the row to the left.
int32_t AnchorOfAlignment(int32_t alignment)
{
    return alignment == kListAlignCentre ? kAnchorCentre : alignment == kListAlignRight ? kAnchorInsideRight
                                                                                         : kAnchorInsideLeft;
}

}  // namespace

// The column is ignored because the rows form a single stack. With the second of three items
// hidden, row 1 is the third item.
RectF ControlListBox::Cells::GetCellRect(uint32_t, uint32_t row) const
{
    return row < list_.cells_.size() ? list_.cells_[row] : RectF{};
}

ControlListBox::ControlListBox()
{
    AddTypeId(kControlListBoxTypeId);
    cell_layout = &cells_layout_;
    SetAcceptsFocus(true);
    SetMouseEnabled(true);
    SetKeyboardEnabled(true);
    auto main = std::make_unique<Frame>();
    main->SetName(L"main_frame");
    main->SetAutoSize(true, true);
    main_frame_ = main.get();
    Children().Append(main.release());
    // A main frame that changes size marks the layout dirty, so the next Update places a centred
    // or right-aligned frame again.
    main_frame_->Resized.Add(this, &ControlListBox::MarkDirty);
}

ControlListBox::ControlListBox(const ControlListBox& source)
    : ScrollableFrame(source), activation_mode(source.activation_mode), alignment(source.alignment)
{
    // The pointer has to lead to this object's own member, which reads this list's cells; the
    // source's would describe the source's rows and dangle once the source is gone.
    cell_layout = &cells_layout_;
    SetAcceptsFocus(source.AcceptsFocus());
    SetMouseEnabled(source.IsMouseEnabled());
    SetKeyboardEnabled(source.IsKeyboardEnabled());
    main_frame_ = dynamic_cast<Frame*>(Children().FindByName(L"main_frame"));
    if (!main_frame_ || !source.main_frame_) return;
    main_frame_->Resized.Add(this, &ControlListBox::MarkDirty);
    // The frame's copy brought plain copies of the owned rows; the rows are cloned once
    // more below as items, so those first copies go (the list would show each twice).
    // Owned children are the ones copied, in order: an owned row's place among them is
    // its copy's place in this main frame.
    std::vector<int32_t> copies;
    // Counts owned children only. With an owned A, a B that is not owned and an owned C, the place
    // of C is 1.
    int32_t place = 0;
    for (const Control* child : source.main_frame_->Children().List()) {
        if (!child->IsOwnedByParent()) continue;
        for (const ControlListItem& item : source.items_)
            if (item.control == child) copies.push_back(place);
        ++place;
    }
    // Highest place first, because each removal shifts the children behind it. With places 0 and
    // 2, removing 0 first would move the second copy to place 1.
    std::sort(copies.rbegin(), copies.rend());
    for (const int32_t at : copies)
        if (at < main_frame_->Children().Count()) main_frame_->Children().RemoveAt(at);
    SetItemCounts(0, 0);
    for (const ControlListItem& item : source.items_) {
        if (!item.control) continue;
        // Passing the count as the index appends, which keeps the source's order. Rows the source
        // list does not own are cloned here too.
        InsertControl(GetItemCount(), item.control->Clone().release(), item.value);
    }
    if (!items_.empty()) SetSelectedIndex(source.selected_index_);
    else selected_index_ = source.selected_index_;
}

ControlListBox::~ControlListBox()
{
    // The callbacks hold a pointer to this list, and a row that is not owned can outlive it, so
    // they are all taken off before the list goes.
    if (main_frame_) main_frame_->Resized.Remove(this, &ControlListBox::MarkDirty);
    for (const ControlListItem& item : items_)
        if (item.control) Disconnect(*item.control);
}

std::unique_ptr<Control> ControlListBox::Clone() const
{
    return std::unique_ptr<Control>(new ControlListBox(*this));
}

void ControlListBox::SetPropagateProperties(bool propagate)
{
    ScrollableFrame::SetPropagateProperties(propagate);
    if (main_frame_) main_frame_->SetPropagateProperties(propagate);
}

// --- items ---

void ControlListBox::Connect(Control& control)
{
    // Each pair added here needs its match in Disconnect. The mouse handlers can take a row's
    // event unchanged because ItemAt works from the window point, not from one local to the row.
    // Releases are not forwarded, since OnMouseDown captures the mouse for the list.
    control.Resized.Add(this, &ControlListBox::MarkDirty);
    control.VisibilityChanged.Add(this, &ControlListBox::MarkDirty);
    control.MouseMove.Add(this, &ControlListBox::ForwardMouseMove);
    control.MouseDown.Add(this, &ControlListBox::ForwardMouseDown);
    control.DoubleClick.Add(this, &ControlListBox::ForwardDoubleClick);
}

void ControlListBox::Disconnect(Control& control)
{
    control.Resized.Remove(this, &ControlListBox::MarkDirty);
    control.VisibilityChanged.Remove(this, &ControlListBox::MarkDirty);
    control.MouseMove.Remove(this, &ControlListBox::ForwardMouseMove);
    control.MouseDown.Remove(this, &ControlListBox::ForwardMouseDown);
    control.DoubleClick.Remove(this, &ControlListBox::ForwardDoubleClick);
}

void ControlListBox::SyncRowCount()
{
    // One scroll row for each cell, so a hidden item takes no scroll step. This has to run after
    // cells_ changes, or the row count and GetCellRect disagree.
    SetItemCounts(0, static_cast<int32_t>(cells_.size()));
}

int32_t ControlListBox::InsertControl(int32_t index, Control* control, int32_t value)
{
    if (!control || !main_frame_) return -1;
    const int32_t count = GetItemCount();
    // With 3 items, an index of -1 or 7 becomes 3 and appends; an index of 1 pushes the old item 1
    // to 2.
    const int32_t at = index < 0 || index > count ? count : index;
    // Provisionally where the displaced item was, or below the last visible one before.
    float y = 0.0f;
    if (at < count && items_[static_cast<size_t>(at)].control) {
        y = items_[static_cast<size_t>(at)].control->GetY();
    } else {
        // Hidden rows are stepped over because they take no height. After a visible row at 40 with
        // height 20 and then a hidden one, the new row starts at 60.
        for (int32_t i = at - 1; i >= 0; --i) {
            const Control* before = items_[static_cast<size_t>(i)].control;
            if (before && before->IsVisible()) {
                y = before->GetY() + before->GetHeight();
                break;
            }
        }
    }
    items_.insert(items_.begin() + at, ControlListItem{control, value, false, true});
    // The control goes to the end of the frame's children whatever its index; the order of the
    // rows comes from items_ alone.
    main_frame_->Children().Append(control);
    control->SetY(y);
    Connect(*control);
    if (control->IsVisible()) {
        // The cell is appended even for a row inserted in the middle. That gives the right count
        // at once, and the dirty mark below makes LayoutItems rebuild the cells in item order.
        cells_.push_back({control->GetX(), y, control->GetX() + control->GetWidth(), y + control->GetHeight()});
        SyncRowCount();
    }
    layout_dirty_ = true;
    return at;
}

void ControlListBox::Clear()
{
    if (ColumnCount() != 0 || RowCount() != 0) SetItemCounts(0, 0);
    cells_.clear();
    for (const ControlListItem& item : items_) {
        if (!item.control) continue;
        Disconnect(*item.control);
        if (item.control->IsOwnedByParent() && main_frame_) main_frame_->Children().Delete(item.control);
    }
    items_.clear();
    // The pressed row may just have been destroyed, so the pointer must not survive to the next
    // release.
    pressed_ = nullptr;
    selected_index_ = -1;
    if (main_frame_) main_frame_->AutoSizeToChildren(true, true);
}

void ControlListBox::SetSelectedIndex(int32_t index)
{
    // As unsigned, -1 becomes 4294967295 and fails the range test, so a miss from ItemAt leaves
    // the selection as it was. Removing the selection takes ClearSelection.
    if (static_cast<uint32_t>(index) >= items_.size() || index == selected_index_) return;
    if (selected_index_ >= 0 && static_cast<size_t>(selected_index_) < items_.size()) {
        ControlListItem& previous = items_[static_cast<size_t>(selected_index_)];
        if (previous.selected) {
            previous.selected = false;
            // Raised while selected_index_ still names the old item; ItemSelected comes after the
            // index has moved.
            ItemDeselected.Invoke(this);
        }
    }
    selected_index_ = index;
    ControlListItem& item = items_[static_cast<size_t>(index)];
    // The index has already moved, so the arrow keys can step past a row that is not selectable.
    // From 1, Down goes to such a row 2 without ItemSelected, and Down again reaches 3.
    if (!item.selectable) return;
    item.selected = true;
    ItemSelected.Invoke(this);
}

void ControlListBox::ClearSelection()
{
    // The upper bound matters because the index can lie past the items: a copy made without rows
    // keeps the source's index, and owners can change the vector through Items().
    if (selected_index_ >= 0 && static_cast<size_t>(selected_index_) < items_.size()) {
        ControlListItem& item = items_[static_cast<size_t>(selected_index_)];
        if (item.selected) {
            item.selected = false;
            ItemDeselected.Invoke(this);
        }
    }
    selected_index_ = -1;
}

void ControlListBox::ScrollToSelection()
{
    // The frame's size and then the layout and scrollbars are brought up to date first, so that
    // ScrollIntoView works with current cells.
    if (main_frame_) main_frame_->AutoSizeToChildren(true, true);
    Update(0.0f, 0.0f);
    // Nothing selected (an empty list): nothing to show.
    if (selected_index_ < 0) return;
    if (HorizontalBar()) HorizontalBar()->ScrollIntoView(selected_index_);
    if (VerticalBar()) VerticalBar()->ScrollIntoView(selected_index_);
}

// --- layout ---

void ControlListBox::LayoutItems()
{
    if (layout_dirty_) {
        cells_.clear();
        float y = 0.0f;
        for (const ControlListItem& item : items_) {
            Control* control = item.control;
            if (!control) continue;
            control->SetHorizontalAnchor(AnchorOfAlignment(alignment), 0.0f);
            if (control->GetY() != y) control->SetY(y);
            // A hidden row gets a position but adds neither height nor a cell. With heights 20, 30
            // (hidden) and 10, the tops are 0, 20 and 20, and two cells result.
            if (!control->IsVisible()) continue;
            const float top = y;
            y += control->GetHeight();
            cells_.push_back({control->GetX(), top, control->GetX() + control->GetWidth(), top + control->GetHeight()});
        }
        SyncRowCount();
        // Cleared last, so a mark raised by moving the rows above is dropped as well and does not
        // ask for another layout.
        layout_dirty_ = false;
    }
    // Runs even when the rows are up to date, because OnResized comes here with a new list width
    // that shifts a centred or right-aligned frame.
    PlaceMainFrame();
}

void ControlListBox::PlaceMainFrame()
{
    if (!main_frame_) return;
    float x = 0.0f;
    // For a list 200 wide and a frame of 120, centring gives 40 and right alignment 80. A frame
    // wider than the list gets a negative x.
    if (alignment == kListAlignCentre) x = GetWidth() * 0.5f - main_frame_->GetWidth() * 0.5f;
    else if (alignment == kListAlignRight) x = GetWidth() - main_frame_->GetWidth();
    if (main_frame_->GetX() != x && main_frame_->GetAnchorMode() == kAnchorNone) main_frame_->SetX(x);
}

void ControlListBox::Update(float, float)
{
    // Rows come first, since their cells and count feed the automatic sizing and scrollbar steps
    // that follow.
    if (layout_dirty_) LayoutItems();
    const AutoSizeInterface::Flags size = AutoSizePending(), span = AutoSpanPending();
    if (size.width || size.height || span.width || span.height) ApplyAutoLayout();
    if (IsDirty()) {
        UpdateScrollbars();
        ApplyScrollOffset();
    }
}

void ControlListBox::OnResized()
{
    ScrollableFrame::OnResized();
    LayoutItems();
}

void ControlListBox::OnScreenResized(ScreenSize size)
{
    ScrollableFrame::OnScreenResized(size);
    layout_dirty_ = true;
}

// --- mouse and keys ---

int32_t ControlListBox::ItemAt(PointF window) const
{
    if (items_.empty()) return -1;
    const RectF view = GetScaledViewRect(false);
    // Rows scrolled out of the view still have screen rectangles, so without this test a point
    // beside the list could hit one of them.
    if (!(window.x >= view.left && window.x < view.right && window.y >= view.top && window.y < view.bottom)) return -1;
    for (size_t i = 0; i < items_.size(); ++i) {
        const Control* control = items_[i].control;
        if (!control) continue;
        const RectF rect = control->GetScreenRect();
        // The right and bottom edges are excluded, so a point on the border of two stacked rows
        // belongs to the lower one.
        if (window.x >= rect.left && window.x < rect.right && window.y >= rect.top && window.y < rect.bottom)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void ControlListBox::Activate(int32_t index)
{
    // Hovering has often selected the row already; this call then returns early and ItemActivated
    // is still raised.
    SetSelectedIndex(index);
    ItemActivated.Invoke(this);
}

void ControlListBox::OnMouseDown(MouseEvent& event)
{
    MouseDown.Invoke(this, &event);
    if (event.button != kMouseLeft) return;
    // Capture brings the release to the list even when it happens outside, and it also stops hover
    // selection in OnMouseMove until then.
    if (UIRoot* root = GetRoot()) root->SetCapture(this);
    const int32_t index = ItemAt(event.window);
    // The control is kept rather than its index, because an insertion before the release could
    // shift the index.
    pressed_ = index >= 0 ? items_[static_cast<size_t>(index)].control : nullptr;
    if (index < 0) return;
    if (activation_mode == kActivateOnDoubleClick) {
        SetSelectedIndex(index);
        event.handled = true;
    } else if (activation_mode == kActivateOnPress && items_[static_cast<size_t>(index)].selectable) {
        Activate(index);
        event.handled = true;
    }
}

void ControlListBox::OnMouseUp(MouseEvent& event)
{
    ScrollableFrame::OnMouseUp(event);
    if (event.button != kMouseLeft) return;
    if (UIRoot* root = GetRoot()) root->ReleaseCapture();
    const int32_t index = ItemAt(event.window);
    // The release must fall on the row that took the press: pressing row 2 and letting go over row
    // 3 activates nothing.
    if (activation_mode == kActivateOnRelease && index >= 0 && pressed_ &&
        items_[static_cast<size_t>(index)].control == pressed_ && items_[static_cast<size_t>(index)].selectable) {
        Activate(index);
        event.handled = true;
    }
    pressed_ = nullptr;
}

void ControlListBox::OnMouseMove(MouseEvent& event)
{
    ScrollableFrame::OnMouseMove(event);
    const UIRoot* root = GetRoot();
    // The double-click modes ignore hovering.
    if ((root && root->GetCapture() == this) ||
        (activation_mode != kActivateOnPress && activation_mode != kActivateOnRelease))
        return;
    SetSelectedIndex(ItemAt(event.window));
}

void ControlListBox::OnDoubleClick(MouseEvent& event)
{
    DoubleClick.Invoke(this, &event);
    if (event.button != kMouseLeft ||
        (activation_mode != kActivateOnDoubleClick && activation_mode != kActivateOnDoubleClickOnly))
        return;
    const int32_t index = ItemAt(event.window);
    if (index < 0) return;
    Activate(index);
    event.handled = true;
}

void ControlListBox::OnKeyDown(KeyEvent& event)
{
    KeyDown.Invoke(this, &event);
    const int32_t count = GetItemCount();
    if (event.key == static_cast<int32_t>(Platform::VK_RETURN)) {
        if (selected_index_ < 0 || selected_index_ >= count) return;
        ItemActivated.Invoke(this);
        event.handled = true;
        return;
    }
    if (event.character != 0) return;
    if (event.key == static_cast<int32_t>(Platform::VK_UP)) {
        if (selected_index_ > 0) SetSelectedIndex(selected_index_ - 1);
    } else if (event.key == static_cast<int32_t>(Platform::VK_DOWN)) {
        // Without a selection the index is -1, so Down picks item 0 if there is one; with no
        // items, -1 < -1 fails and nothing changes.
        if (selected_index_ < count - 1) SetSelectedIndex(selected_index_ + 1);
    } else {
        return;
    }
    // Reached at either end of the list too, so an arrow key that cannot move still scrolls the
    // selected row into view and counts as handled.
    ScrollToSelection();
    event.handled = true;
}

}  // namespace UI
