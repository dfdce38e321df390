// ControlListBox: a vertical, scrollable list whose rows are controls its owner supplies
// (labels, pictures, buttons). The rows live in a child frame, stacked top-down by the
// visible ones and aligned left, centred or right; the list scrolls a row at a time and
// keeps one selected row. What activates a row (a press, a release, a double click, or
// a press after hovering) is the owner's choice.
#pragma once

#include "ui/controls/ScrollableFrame.h"

#include "app/CallbackList.h"

#include <vector>

namespace UI {

struct ControlListItem {
    Control* control = nullptr;  // the row, not owned by the record
    int32_t value = 0;
    bool selected = false;
    bool selectable = true;
};

// What activates an item (ItemActivated): 0 a press after hover selection, 1 a release
// on the pressed item after hover selection, 2 a double click after press selection,
// 3 a double click only.
enum ControlListActivation : int32_t {
    kActivateOnPress = 0,
    kActivateOnRelease = 1,
    kActivateOnDoubleClick = 2,
    kActivateOnDoubleClickOnly = 3,
};

enum ControlListAlignment : int32_t { kListAlignLeft = 0, kListAlignCentre = 1, kListAlignRight = 2 };

class ControlListBox : public ScrollableFrame {
public:
    ControlListBox();
    ~ControlListBox() override;

    std::unique_ptr<Control> Clone() const override;
    void Update(float now, float elapsed) override;
    void SetPropagateProperties(bool propagate) override;
    void OnResized() override;
    void OnScreenResized(ScreenSize size) override;
    void OnDoubleClick(MouseEvent& event) override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseUp(MouseEvent& event) override;
    void OnMouseMove(MouseEvent& event) override;
    void OnKeyDown(KeyEvent& event) override;

    // Inserts the row before the index (the count appends); its position, or -1 for a
    // null control.
    int32_t InsertControl(int32_t index, Control* control, int32_t value);
    // Every item goes: owned row controls are destroyed, the others stay in the main
    // frame. No events.
    void Clear();
    int32_t GetItemCount() const { return static_cast<int32_t>(items_.size()); }
    void SetSelectedIndex(int32_t index);
    void ClearSelection();
    void ScrollToSelection();
    // The item whose row holds the point of the window (pixels) inside the view, or -1.
    int32_t ItemAt(PointF window) const;

    int32_t GetSelectedIndex() const { return selected_index_; }
    std::vector<ControlListItem>& Items() { return items_; }
    const std::vector<ControlListItem>& Items() const { return items_; }
    const std::vector<RectF>& CellRects() const { return cells_; }
    Frame* MainFrame() const { return main_frame_; }
    bool IsLayoutDirty() const { return layout_dirty_; }
    // The item layout now (what Update does when it is due).
    void LayoutItems();

    Utility::CallbackList<ControlListBox*> ItemActivated;
    Utility::CallbackList<ControlListBox*> ItemSelected;
    Utility::CallbackList<ControlListBox*> ItemDeselected;

    // Owners set these directly.
    int32_t activation_mode = kActivateOnDoubleClick;
    int32_t alignment = kListAlignLeft;

protected:
    ControlListBox(const ControlListBox& source);

private:
    // Cell numbers count the visible items; a number past them gives an empty rectangle.
    class Cells final : public CellLayout {
    public:
        explicit Cells(const ControlListBox& list) : list_(list) {}
        RectF GetCellRect(uint32_t column, uint32_t row) const override;

    private:
        const ControlListBox& list_;
    };

    void Connect(Control& control);
    void Disconnect(Control& control);
    // A row resized or shown or hidden, or the main frame resized (its place follows).
    void MarkDirty(Control*) { layout_dirty_ = true; }
    void ForwardMouseDown(Control*, MouseEvent* event) { OnMouseDown(*event); }
    void ForwardMouseMove(Control*, MouseEvent* event) { OnMouseMove(*event); }
    void ForwardDoubleClick(Control*, MouseEvent* event) { OnDoubleClick(*event); }
    void SyncRowCount();
    void PlaceMainFrame();
    void Activate(int32_t index);

    Cells cells_layout_{*this};
    Frame* main_frame_ = nullptr;
    int32_t selected_index_ = -1;
    std::vector<ControlListItem> items_;
    std::vector<RectF> cells_;
    // The control under the last left press (null: none).
    Control* pressed_ = nullptr;
    bool layout_dirty_ = false;
};

}  // namespace UI
