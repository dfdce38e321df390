// ListBox: a framed, scrollable list of single-line texts with one current row, drawn
// over a stretched background image with a selection bar behind the current row. A
// press picks a row and a drag past either end scrolls; the arrow keys move the current
// row and the wheel scrolls.
#pragma once

#include "ui/ControlInterfaces.h"
#include "ui/Frame.h"
#include "ui/controls/Scrollbar.h"

#include "app/CallbackList.h"

#include <string>
#include <vector>

namespace UI {

struct ListBoxItem {
    std::wstring text;
    int32_t value = 0;
};

class ListBox : public Frame {
public:
    ListBox();
    ~ListBox() override;

    std::unique_ptr<Control> Clone() const override;
    void Update(float now, float elapsed) override;
    void DrawBorder(const DrawContext& context) override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseUp(MouseEvent& event) override;
    void OnMouseMove(MouseEvent& event) override;
    void OnMouseWheel(MouseEvent& event) override;
    void OnKeyDown(KeyEvent& event) override;
    void OnAnchored() override;
    // The page follows the font: the layout runs again.
    void OnFontChanged() override;
    SelectionColourInterface* GetSelectionColourInterface() override { return &selectionColour_; }
    ScrollbarWidthInterface* GetScrollbarWidthInterface() override { return &scrollbarWidth_; }

    virtual void OnItemAdded() { ItemAdded.Invoke(); }
    virtual void OnSelectionChanged() { SelectionChanged.Invoke(); }
    virtual void OnSelectionFinished() { SelectionFinished.Invoke(); }

    // Appends the item; the current row stays. Always true.
    bool AddItem(const std::wstring& text, int32_t value);
    // Clamped to the items (nothing on an empty list); a new current row takes the
    // anchor and is scrolled into view. SelectionChanged either way.
    void SetCurrentIndex(int32_t index);

    UI::Scrollbar* ListScrollbar() const { return scrollbar_; }
    const IntRect& TextRect() const { return text_rect_; }
    const IntRect& InnerRect() const { return inner_rect_; }
    int32_t RowHeight() const { return row_height_; }
    int32_t ScrollbarWidth() const { return scrollbar_width_; }
    bool IsDragging() const { return dragging_; }
    uint32_t SelectionTextColour() const { return selection_text_colour_; }
    // The rows the last drawing showed: from the scroll position, this many.
    int32_t DrawnRows() const { return drawn_rows_; }

    Utility::CallbackList<> ItemAdded;
    Utility::CallbackList<> SelectionChanged;
    Utility::CallbackList<> SelectionFinished;

    // Owners read these directly.
    int32_t current_index = -1;
    int32_t anchor_index = 0;
    std::vector<ListBoxItem> items;

protected:
    ListBox(const ListBox& source);

private:
    class Width final : public ScrollbarWidthInterface {
    public:
        explicit Width(ListBox& box) : box_(box) {}
        int32_t GetScrollbarWidth() const override { return box_.scrollbar_width_; }
        void SetScrollbarWidth(int32_t width) override
        {
            box_.scrollbar_width_ = width;
            box_.OnAnchored();
        }

    private:
        ListBox& box_;
    };
    class Selection final : public SelectionColourInterface {
    public:
        explicit Selection(ListBox& box) : box_(box) {}
        uint32_t GetSelectionColour() const override { return box_.selection_text_colour_; }
        void SetSelectionColour(uint32_t colour) override { box_.selection_text_colour_ = colour; }

    private:
        ListBox& box_;
    };

    // The scroll range 0 .. count with the position clamped, and the thumb refreshed.
    void SetScrollRange();
    // The row under a point of the window (pixels), -1 without a row height.
    int32_t RowAt(PointF window) const;
    // The rows from the position that fit the page and the items: [position, end).
    int32_t VisibleEnd() const;
    void MakeCurrent(int32_t row);

    Width scrollbarWidth_{*this};
    Selection selectionColour_{*this};
    ImageReference background_image_;
    ImageReference selection_image_;
    IntRect text_rect_;
    IntRect inner_rect_;
    UI::Scrollbar* scrollbar_ = nullptr;
    int32_t scrollbar_width_ = 0;
    int32_t inset_ = 6;
    int32_t text_inset_ = 5;
    int32_t row_height_ = 0;
    bool dragging_ = false;
    uint32_t selection_text_colour_ = 0;
    int32_t drawn_rows_ = 0;
};

}  // namespace UI
