// TextBox: a single-line text entry field. The text lives in an edit buffer that shapes
// the line; the box adds a caret and a selection anchor, horizontal scrolling by whole
// characters, keyboard editing, clipboard copy, cut and paste, a password mode with a
// mask character and a placeholder, a digits-only mode, a maximum length and change
// events.
#pragma once

#include "ui/ControlInterfaces.h"
#include "ui/Frame.h"
#include "ui/controls/Label.h"
#include "ui/controls/TextEditing.h"
#include "ui/text/TextEditBuffer.h"

#include "app/CallbackList.h"

#include <string>

namespace UI {

enum TextBoxMode : int32_t { kTextBoxNormal = 0, kTextBoxPassword = 1, kTextBoxNumeric = 2 };

// What an edit changed: kind 0 insertion, 1 removal; phase 1 after the change.
struct TextChangeEvent {
    bool handled = false;
    int32_t phase = 1;
    int32_t kind = 0;
    int32_t index = 0;
    int32_t count = 0;
    int32_t reserved = 0;
    bool reservedFlag = false;
};

class TextBox : public Frame {
public:
    TextBox();
    ~TextBox() override;

    void SetEnabled(bool enabled) override;
    TextInterface* GetTextInterface() override { return &textInterface_; }
    CaretColourInterface* GetCaretColourInterface() override { return &caretInterface_; }
    SelectionColourInterface* GetSelectionColourInterface() override { return &selectionInterface_; }
    std::unique_ptr<Control> Clone() const override;
    void OnTabFocus() override { SelectAll(); }
    void Update(float now, float elapsed) override;
    void DrawBorder(const DrawContext& context) override;
    void OnScreenResized(ScreenSize size) override;
    void OnDoubleClick(MouseEvent& event) override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseUp(MouseEvent& event) override;
    void OnMouseMove(MouseEvent& event) override;
    void OnKeyDown(KeyEvent& event) override;
    void OnFocusGained() override;
    void OnFocusLost() override;
    void OnFontChanged() override;

    virtual void ClearText() { textInterface_.SetText(L""); }
    virtual void OnTextChanged() { TextChanged.Invoke(this); }

    std::wstring GetText() const { return buffer_.Text(); }
    // Texts longer than kLongestSetText are refused (the old text stays); caret, anchor
    // and scroll go to 0.
    static constexpr size_t kLongestSetText = 65533;
    void SetText(const std::wstring& text);
    int32_t TextLength() const { return buffer_.TextLength(); }

    void SetCaretPosition(int32_t index);
    // The caret after the last character, with no selection.
    void MoveCaretToEnd()
    {
        SetCaretPosition(TextLength());
        anchor_ = caret_;
    }
    void SelectAll();
    void MoveCaretRight();
    void DeleteSelection();
    bool RemoveCharacters(int32_t index, int32_t count);
    bool RemoveCharacter(int32_t index);
    bool InsertCharacter(int32_t index, wchar_t character);
    bool InsertText(int32_t index, const std::wstring& text);
    bool IsAcceptedCharacter(wchar_t character) const;
    std::wstring FilterText(const std::wstring& text) const;
    void CopySelection();
    void Paste();
    // Password mode with the mask character taken into the buffer (what the layout
    // property "mode" does).
    void SetMode(int32_t value);
    void SetPasswordCharacter(wchar_t character);

    int32_t Caret() const { return caret_; }
    int32_t Anchor() const { return anchor_; }
    int32_t FirstVisible() const { return first_visible_; }
    bool IsCaretShown() const { return caret_shown_; }
    bool IsSelecting() const { return selecting_; }
    double BlinkPeriod() const { return blink_period_; }
    int32_t TextInset() const { return text_inset_; }
    const FontDescription& PlaceholderFont() const { return placeholder_font_; }
    uint32_t GetCaretColour() const { return caret_colour_; }
    uint32_t GetSelectionBoxColour() const { return selection_box_colour_; }
    uint32_t GetSelectedTextColour() const { return selected_text_colour_; }
    TextEditBuffer& Buffer() { return buffer_; }

    Event TextChanged;
    Utility::CallbackList<Control*, TextChangeEvent*> Inserted;
    Utility::CallbackList<Control*, TextChangeEvent*> Removed;

    // Owners set these directly.
    uint32_t max_length = 65535;
    int32_t mode = kTextBoxNormal;
    bool allow_white_space = true;
    wchar_t password_char = L'*';
    std::wstring placeholder_text = L"[Password]";
    bool caret_suppressed = false;

protected:
    TextBox(const TextBox& source);
    // The shaped line's x of a position (0 when it cannot be measured).
    int32_t XOf(int32_t position, bool trailing);
    // The character under a local x, from the first visible one on.
    int32_t PositionAt(float localX);
    void RestartBlink()
    {
        next_blink_time_ = 0.0;
        caret_shown_ = false;
    }
    bool IsHovered() const;
    void Capture();
    void EndCapture();
    void RaiseChange(Utility::CallbackList<Control*, TextChangeEvent*>& list, int32_t kind, int32_t index,
                     int32_t count);
    bool ShiftHeld() const;
    bool CtrlHeld() const;
    // Caret, anchor and scroll back inside the text.
    void KeepPositionsInText();

    TextEditBuffer buffer_;
    int32_t caret_ = 0;
    int32_t anchor_ = 0;
    int32_t first_visible_ = 0;
    bool selecting_ = false;

private:
    template <class> friend class TextEditing::CaretColours;
    template <class> friend class TextEditing::SelectionColour;
    template <class Box> friend void TextEditing::HandleKey(Box&, KeyEvent&);
    template <class Box> friend void TextEditing::HandleCharacter(Box&, KeyEvent&);
    // What the key tables drive besides the operations above.
    void SetAnchor(int32_t anchor) { anchor_ = anchor; }
    int32_t TextEnd() const { return TextLength(); }
    void StepCaretLeft() { SetCaretPosition(caret_ - 1); }
    int32_t PreviousStop(int32_t position) const;
    int32_t NextStop(int32_t position) const;
    void RemoveAtCaret() { RemoveCharacter(caret_); }
    void RaiseKeyDown(KeyEvent& event) { KeyDown.Invoke(this, &event); }
    // The area the text is drawn in: the inner border rectangle less the inset.
    RectF TextArea() const;

    ForwardText<TextBox> textInterface_{*this};
    TextEditing::CaretColours<TextBox> caretInterface_{*this};
    TextEditing::SelectionColour<TextBox> selectionInterface_{*this};
    FontDescription placeholder_font_;
    bool caret_shown_ = true;
    double next_blink_time_ = 0.0;
    double blink_period_ = 0.0;
    uint32_t selection_box_colour_ = 0;
    uint32_t selected_text_colour_ = 0;
    uint32_t caret_colour_ = 0;
    int32_t text_inset_ = 0;
};

}  // namespace UI
