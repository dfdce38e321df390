// ComboBox: one chosen item of a list of texts, and a drop-down list that opens below
// (or above) the box to choose another. In list mode the box draws the chosen text
// itself; in combo mode a text box child shows it and takes typing. The open list
// follows the mouse, the arrow keys, the wheel and type-ahead on first letters; a click
// or Enter commits the highlighted row, Escape and a press outside restore the choice.
#pragma once

#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Scrollbar.h"

#include "app/CallbackList.h"

#include <string>
#include <vector>

namespace UI {

class TextBox;

enum ComboBoxMode : int32_t { kComboList = 0, kComboCombo = 1 };

struct ComboBoxItem {
    std::wstring text;
    int32_t value = 0;
    // The row lies in the visible window of the open list (set as the rows are laid out).
    bool visible = false;
    // The row's rectangle relative to the combo box.
    IntRect row;
};

class ComboBox : public Button {
public:
    ComboBox();
    ~ComboBox() override;

    std::unique_ptr<Control> Clone() const override;
    void Update(float now, float elapsed) override;
    void DrawBorder(const DrawContext& context) override;
    void DrawForeground(const DrawContext& context) override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseUp(MouseEvent& event) override;
    void OnMouseMove(MouseEvent& event) override;
    void OnMouseWheel(MouseEvent& event) override;
    void OnKeyDown(KeyEvent& event) override;
    void OnFocusGained() override;
    void OnFocusLost() override;
    void OnTabFocus() override;
    void OnAnchored() override;
    void OnScreenResized(ScreenSize size) override;
    void OnBackgroundColourChanged() override;
    void OnBackgroundDisplayTypeChanged() override;
    void OnBackgroundImageChanged() override;
    void OnForegroundColourChanged() override;
    TextInterface* GetTextInterface() override { return &text_; }
    CaretColourInterface* GetCaretColourInterface() override;
    ScrollbarWidthInterface* GetScrollbarWidthInterface() override { return &scrollbarWidth_; }

    virtual void OnSelectionChanged();
    virtual void OnHighlightChanged() { HighlightChanged.Invoke(this); }
    virtual void OnItemAdded() { ItemAdded.Invoke(); }

    // The new item's index. The first item becomes the choice without SelectionChanged.
    int32_t AddItem(const std::wstring& text, int32_t value);
    // No items, nothing chosen, the list closed; no event, the text field keeps its text.
    void Clear();
    // The first item whose text is exactly the text; -1 when none or the text is empty.
    int32_t FindItem(const std::wstring& text) const;
    bool SelectItemByText(const std::wstring& text);
    // False for an index outside the items (compared unsigned, so -1 too); no event.
    bool SetSelectedIndex(int32_t index);
    std::wstring GetSelectedText() const;
    // Combo mode: the item's text into the focused text field, caret at its end.
    void ShowInTextField(int32_t index);
    // The shown text: the text field's in combo mode, the chosen item's in list mode.
    std::wstring GetText() const;
    // Combo mode selects an item of that text; the text field takes the text either way.
    void SetText(const std::wstring& text);

    // What the layout properties do: each re-runs the layout.
    void SetMode(int32_t value);
    void SetDropHeight(int32_t height);
    void SetTextFieldMargin(float margin);

    bool IsOpen() const { return open_; }
    int32_t GetSelectedIndex() const { return selected_index_; }
    int32_t GetHighlightedIndex() const { return highlighted_index_; }
    int32_t GetMode() const { return mode_; }
    int32_t GetDropHeight() const { return drop_height_; }
    float GetScrollbarWidth() const { return scrollbar_width_; }
    const IntRect& TextRect() const { return text_rect_; }
    const IntRect& ButtonRect() const { return button_rect_; }
    const IntRect& ListRect() const { return list_rect_; }
    const IntRect& RowArea() const { return row_area_; }
    ButtonBase* DropButton() const { return button_; }
    UI::Scrollbar* ListScrollbar() const { return scrollbar_; }
    TextBox* TextField() const { return text_field_; }

    Utility::CallbackList<> SelectionChanged;
    Utility::CallbackList<> ItemAdded;
    Utility::CallbackList<ComboBox*> HighlightChanged;

    // Owners read these directly (and tests may fill the items without AddItem).
    std::vector<ComboBoxItem> items;
    uint32_t dropdown_background_colour = 0xF5000000u;
    uint32_t highlight_background_colour = 0;
    uint32_t highlight_text_colour = 0;

protected:
    ComboBox(const ComboBox& source);

private:
    class Width final : public ScrollbarWidthInterface {
    public:
        explicit Width(ComboBox& box) : box_(box) {}
        int32_t GetScrollbarWidth() const override { return static_cast<int32_t>(box_.scrollbar_width_); }
        void SetScrollbarWidth(int32_t) override { box_.OnAnchored(); }

    private:
        ComboBox& box_;
    };

    void FindChildren();
    void ConnectTextField();
    void ForwardKey(Control*, KeyEvent* event) { OnKeyDown(*event); }
    // The scroll range 0 .. count with the position clamped.
    void SetScrollRange();
    // Marks the rows from the scroll position that fit the row area as visible and
    // gives each its rectangle; the rest become not visible.
    void PlaceRows();
    // The first visible row whose rectangle holds the local point, or -1.
    int32_t RowAt(PointF local);
    bool InList(PointF local) const;
    bool InBox(PointF local) const;
    void Choose(int32_t index);
    void MoveHighlight(int32_t index);
    void TypeAhead(wchar_t character);
    void DropFocusIfHeld();
    int32_t FontSize() const { return GetFont().PointSize(); }

    ForwardText<ComboBox> text_{*this};
    Width scrollbarWidth_{*this};
    int32_t mode_ = kComboList;
    ButtonBase* button_ = nullptr;
    TextBox* text_field_ = nullptr;
    UI::Scrollbar* scrollbar_ = nullptr;
    ImageReference button_image_;
    Resource::Handle<Audio::SoundResource> release_sound_;
    Resource::Handle<Audio::SoundResource> open_press_sound_;
    Resource::Handle<Audio::SoundResource> list_press_sound_;
    int32_t selected_index_ = -1;
    int32_t highlighted_index_ = -1;
    int32_t drop_height_ = 100;
    float scrollbar_width_ = 0.0f;
    bool open_ = false;
    uint32_t items_seen_ = 0;
    IntRect text_rect_;
    IntRect button_rect_;
    IntRect list_rect_;
    IntRect row_area_;
    float text_field_margin_ = 0.0f;
};

}  // namespace UI
