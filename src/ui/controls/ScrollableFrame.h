// ScrollableFrame: a frame whose children move together under one client origin, with a
// horizontal and a vertical scroll bar of its own shown as the content needs them. Each
// axis scrolls in pixels, or, with an item count, by whole columns or rows whose
// rectangles a cell layout supplies.
#pragma once

#include "ui/Frame.h"
#include "ui/controls/Scrollbar.h"

namespace UI {

// Supplies cell rectangles in content coordinates.
class CellLayout {
public:
    virtual ~CellLayout() = default;
    virtual RectF GetCellRect(uint32_t column, uint32_t row) const = 0;
};

// A cell layout answered by its owner's own GetCellRect (controls that embed one).
template <class Owner> class OwnerCellLayout final : public CellLayout {
public:
    explicit OwnerCellLayout(const Owner& owner) : owner_(owner) {}
    RectF GetCellRect(uint32_t column, uint32_t row) const override { return owner_.GetCellRect(column, row); }

private:
    const Owner& owner_;
};

// Cells of one size.
class UniformCellLayout final : public CellLayout {
public:
    RectF GetCellRect(uint32_t column, uint32_t row) const override;

    float cell_width = 0.0f;
    float cell_height = 0.0f;
};

enum ScrollbarPolicy : int32_t { kScrollbarOff = 0, kScrollbarAutoSize = 1, kScrollbarAsNeeded = 2 };

class ScrollableFrame : public Frame {
public:
    ScrollableFrame();
    ~ScrollableFrame() override;

    std::unique_ptr<Control> Clone() const override;
    AutoSizeInterface* GetAutoSizeInterface() override { return &autoSize_; }
    void Update(float now, float elapsed) override;
    void OnResized() override;
    void OnMouseWheel(MouseEvent& event) override;
    void SetAutoSize(bool width, bool height) override;
    void AutoSizeToChildren(bool width, bool height) override;
    void OnChildLayoutChanged(Control* child) override;

    // The frame's screen rectangle in units (or pixels), less the visible bars unless whole.
    virtual RectF GetViewRect(bool whole) const;
    virtual RectF GetScaledViewRect(bool whole) const;
    // The client origin from the bar positions.
    virtual void ApplyScrollOffset();

    void UpdateScrollbars();
    void SetItemCounts(int32_t columns, int32_t rows);
    // Positions back to the minimum without an event; the offset follows at the next apply.
    void ResetScroll();
    bool IsDirty() const { return dirty_; }
    int32_t ColumnCount() const { return columns_; }
    int32_t RowCount() const { return rows_; }
    // The bounding box of the visible children at the last update (pixels, frame-local).
    const RectF& ContentRect() const { return content_; }

    Scrollbar* HorizontalBar() const { return horizontal_; }
    Scrollbar* VerticalBar() const { return vertical_; }

    Utility::CallbackList<Scrollbar*, ScrollEvent*> HorizontalScrolled;
    Utility::CallbackList<Scrollbar*, ScrollEvent*> VerticalScrolled;

    // Owners write these directly.
    int32_t horizontal_policy = kScrollbarAsNeeded;
    int32_t vertical_policy = kScrollbarAsNeeded;
    UniformCellLayout default_cell_layout;
    CellLayout* cell_layout = nullptr;
    // 0 bottom, 1 top; 0 right, 1 left.
    int32_t horizontal_placement = 0;
    int32_t vertical_placement = 0;
    bool horizontal_always_shown = false;
    bool vertical_always_shown = false;

protected:
    ScrollableFrame(const ScrollableFrame& source);

private:
    class AutoSize final : public AutoSizeInterface {
    public:
        explicit AutoSize(ScrollableFrame& frame) : frame_(frame) {}
        Flags GetAutoSize() const override { return frame_.Frame::GetAutoSize(); }
        void SetAutoSize(Flags flags) override { frame_.SetAutoSize(flags.width, flags.height); }
        Flags GetAutoSpan() const override { return frame_.Frame::GetAutoSpan(); }
        void SetAutoSpan(Flags flags) override { frame_.Frame::SetAutoSpan(flags.width, flags.height); }

    private:
        ScrollableFrame& frame_;
    };

    void Connect();
    void OnScrollbarScrolled(Scrollbar* bar, ScrollEvent* event);
    void PositionScrollbar(Scrollbar& bar, bool horizontal);
    // The bar's range, then its page and end page, each under the clamp.
    static void SetBarRange(Scrollbar& bar, int32_t maximum, int32_t page, int32_t endPage);
    float ScreenWidthOf(const Scrollbar& bar) const;
    float ScreenHeightOf(const Scrollbar& bar) const;

    AutoSize autoSize_{*this};
    int32_t columns_ = 0;
    int32_t rows_ = 0;
    PointF content_origin_{};
    Scrollbar* horizontal_ = nullptr;
    Scrollbar* vertical_ = nullptr;
    bool dirty_ = true;
    RectF content_{};
};

}  // namespace UI
