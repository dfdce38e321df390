// AdvancedTextBox: a single-line entry field for rich text. It edits its rich label's
// markup directly, so the line keeps its formatting and its tooltip ranges stay
// hoverable while the user types; it adds a caret and selection, horizontal scrolling,
// the text box key table, clipboard copy, cut and paste, a digits-only mode, a maximum
// length and change events raised before and after every edit.
#pragma once

#include "ui/controls/Label.h"
#include "ui/controls/TextBox.h"

#include "app/CallbackList.h"

namespace UI {

class AdvancedTextBox : public AdvancedLabel {
public:
    AdvancedTextBox();
    ~AdvancedTextBox() override;

    TextInterface* GetTextInterface() override { return &textInterface_; }
    CaretColourInterface* GetCaretColourInterface() override { return &caretInterface_; }
    SelectionColourInterface* GetSelectionColourInterface() override { return &selectionInterface_; }
    std::unique_ptr<Control> Clone() const override;
    void OnTabFocus() override { SelectAll(); }
    void Update(float now, float elapsed) override;
    void DrawBorder(const DrawContext& context) override;
    void DrawForeground(const DrawContext& context) override;
    void OnDoubleClick(MouseEvent& event) override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseUp(MouseEvent& event) override;
    void OnMouseMove(MouseEvent& event) override;
    void OnKeyDown(KeyEvent& event) override;
    void OnFocusGained() override;
    void OnFocusLost() override;
    // One line: the whole text's width and its tallest font.
    bool MeasureLines() override;
    // One frame per range over the unscrolled line; the scroll moves them.
    void PlaceTooltipRanges() override;

    virtual void SetCaretPosition(int32_t index);
    // The caret (scrolled into view) and the selection's other end, both kept in the text.
    void SetSelection(int32_t caret, int32_t anchor);
    // The x (units, inside the box) of a caret at `index`; relative: less the scroll.
    virtual bool GetCharacterX(int32_t index, bool trailing, float& x, bool relative);
    virtual bool HitTest(float localX, int32_t& index, int32_t& trailing);
    virtual void OnCaretMoved() {}

    // Sets the markup (raising TextChanged); caret, anchor and scroll go to 0.
    void SetText(const std::wstring& markup);
    int32_t PlainLength();
    void SelectAll();
    void MoveCaretLeft();
    void MoveCaretRight();
    bool IsAcceptedCharacter(wchar_t character) const;
    std::wstring FilterText(const std::wstring& text) const;
    bool InsertCharacter(int32_t index, wchar_t character);
    // Refused whole (no event) when it does not fit in the maximum length.
    bool InsertText(int32_t count, int32_t index, const std::wstring& text);
    bool RemoveCharacters(int32_t index, int32_t count);
    void DeleteSelection();
    void CopySelection();
    void Paste();

    int32_t Caret() const { return caret_; }
    int32_t Anchor() const { return anchor_; }
    int32_t FirstVisible() const { return first_visible_; }
    bool IsCaretShown() const { return caret_shown_; }
    bool IsSelecting() const { return selecting_; }
    int32_t GetTextInset() const { return text_inset_; }
    void SetTextInset(int32_t inset) { text_inset_ = inset; }
    uint32_t GetCaretColour() const { return caret_colour_; }
    uint32_t GetSelectionBoxColour() const { return selection_box_colour_; }
    uint32_t GetSelectedTextColour() const { return selected_text_colour_; }

    // Raised before every edit (phase 0), after an insertion and after a removal (phase 1).
    Utility::CallbackList<Control*, TextChangeEvent*> Changing;
    Utility::CallbackList<Control*, TextChangeEvent*> Inserted;
    Utility::CallbackList<Control*, TextChangeEvent*> Removed;

    // Owners set these directly. Password mode only forbids copying: the text is not masked.
    uint32_t max_length = 65535;
    int32_t mode = kTextBoxNormal;
    bool allow_white_space = true;
    wchar_t password_char = L'*';
    bool caret_suppressed = false;

protected:
    AdvancedTextBox(const AdvancedTextBox& source);
    // Scrolls so that the line is drawn from `first` (kept in the text); the caret stays.
    void SetFirstVisible(int32_t first);
    // The text box less the inset, aligned by row when `aligned`.
    RectF TextBoxRect(bool aligned) const;

private:
    template <class> friend class TextEditing::CaretColours;
    template <class> friend class TextEditing::SelectionColour;
    template <class Box> friend void TextEditing::HandleKey(Box&, KeyEvent&);
    template <class Box> friend void TextEditing::HandleCharacter(Box&, KeyEvent&);
    // What the key tables drive besides the operations above.
    void SetAnchor(int32_t anchor) { anchor_ = anchor; }
    int32_t TextEnd() { return PlainLength(); }
    void StepCaretLeft() { MoveCaretLeft(); }
    int32_t PreviousStop(int32_t position) { return Rich().PreviousWordStop(position); }
    int32_t NextStop(int32_t position) { return Rich().NextWordStop(position); }
    void RemoveAtCaret() { RemoveCharacters(caret_, 1); }
    void RaiseKeyDown(KeyEvent& event) { KeyDown.Invoke(this, &event); }

    // The laid-out line's x of a position; false when the text cannot be laid out.
    bool XOf(int32_t position, bool trailing, int32_t& x);
    int32_t ScrollX();
    // The position under a local x, nearer edge, limited to the plain text.
    int32_t PositionAt(float localX);
    void RestartBlink()
    {
        next_blink_time_ = 0.0f;
        caret_shown_ = false;
    }
    bool IsHoveredOrInside() const;
    bool ShiftHeld() const;
    bool CtrlHeld() const;
    void RaiseChange(Utility::CallbackList<Control*, TextChangeEvent*>& list, int32_t phase, int32_t kind,
                     int32_t index, int32_t count);
    // After an edit: sized, measured and ranges placed again.
    void Relayout();
    // Caret, anchor and scroll back inside the plain text.
    void KeepPositionsInText();
    void ForwardFromRange(MouseEvent& event, void (AdvancedTextBox::*handler)(MouseEvent&));

    ForwardText<AdvancedTextBox> textInterface_{*this};
    TextEditing::CaretColours<AdvancedTextBox> caretInterface_{*this};
    TextEditing::SelectionColour<AdvancedTextBox> selectionInterface_{*this};
    bool selecting_ = false;
    bool caret_shown_ = true;
    float next_blink_time_ = 0.0f;
    float blink_period_ = 0.0f;
    int32_t caret_ = 0;
    int32_t anchor_ = 0;
    int32_t first_visible_ = 0;
    uint32_t selection_box_colour_ = 0;
    uint32_t selected_text_colour_ = 0;
    uint32_t caret_colour_ = 0;
    int32_t text_inset_ = 0;
};

}  // namespace UI
