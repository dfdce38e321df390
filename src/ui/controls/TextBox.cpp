// The single-line text box: caret and anchor, scrolling by whole characters, the key
// and character tables, filters, clipboard, password rules and the caret blink.
#include "ui/controls/TextBox.h"

#include "platform/Clipboard.h"
#include "platform/Dxut.h"
#include "ui/ControlTypes.h"
#include "ui/DrawHelpers.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>

namespace UI {

namespace {

constexpr uint32_t kVCentre = 4;

}  // namespace

TextBox::TextBox()
{
    AddTypeId(kTextBoxTypeId);
    selection_box_colour_ = TextEditing::ColourConstant(L"$selectedInputTextBackgroundColour");
    selected_text_colour_ = TextEditing::ColourConstant(L"$selectedInputTextColour");
    caret_colour_ = TextEditing::ColourConstant(L"$caretColour");
    SetForegroundColour(TextEditing::ColourConstant(L"$inputTextColour"));
    SetBackgroundColour(0);
    SetPixelBorderColour(TextEditing::ColourConstant(L"$globalBorderColour"));
    SetTabStop(true);
    SetAcceptsFocus(true);
    SetMouseEnabled(true);
    SetKeyboardEnabled(true);
    // The blink time is in milliseconds and Update compares seconds, so 530 becomes 0.53.
    blink_period_ = static_cast<double>(Platform::GetCaretBlinkTime()) * 0.001;
    // The inset scales with the screen height and is cut to whole pixels: 1080 gives 3.375, hence
    // 3.
    text_inset_ = static_cast<int32_t>(static_cast<float>(GetUIManager().ScreenHeight()) * 0.003125f);
    buffer_.SetFont(&GetFont());
    buffer_.SetNeedsAnalysis();
}

TextBox::TextBox(const TextBox& source)
    : Frame(source),
      max_length(source.max_length),
      mode(source.mode),
      allow_white_space(source.allow_white_space),
      password_char(source.password_char),
      placeholder_text(source.placeholder_text),
      caret_suppressed(source.caret_suppressed),
      placeholder_font_(source.placeholder_font_),
      caret_shown_(source.caret_shown_),
      next_blink_time_(source.next_blink_time_),
      blink_period_(source.blink_period_),
      selection_box_colour_(source.caretInterface_.GetSelectionBoxColour()),
      selected_text_colour_(source.selectionInterface_.GetSelectionColour()),
      caret_colour_(source.caretInterface_.GetCaretColour()),
      text_inset_(source.text_inset_)
{
    // The buffer is not copied from the source. It is bound to this box's own font, so it does not
    // depend on the source staying alive, and then receives the mask and the text.
    buffer_.SetFont(&GetFont());
    buffer_.SetMaskCharacter(source.buffer_.MaskCharacter());
    textInterface_.SetText(source.GetText());
}

TextBox::~TextBox() = default;

std::unique_ptr<Control> TextBox::Clone() const
{
    return std::unique_ptr<Control>(new TextBox(*this));
}


void TextBox::SetEnabled(bool enabled)
{
    Frame::SetEnabled(enabled);
    const float saturation = enabled ? 1.0f : 0.0f;
    if (GetSaturation() != saturation) SetSaturation(saturation);
}

void TextBox::SetMode(int32_t value)
{
    mode = value;
    if (mode == kTextBoxPassword) {
        buffer_.SetMaskCharacter(password_char);
        // The placeholder font is built only in password mode, so entering the mode has to build
        // it.
        OnFontChanged();
    }
}

void TextBox::SetPasswordCharacter(wchar_t character)
{
    // The character is remembered in other modes too, and SetMode applies it when password mode
    // starts.
    password_char = character;
    if (mode == kTextBoxPassword) buffer_.SetMaskCharacter(character);
}

// --- text ---

void TextBox::SetText(const std::wstring& text)
{
    // Text longer than kLongestSetText is refused whole rather than cut, and the old text stays.
    // The positions still return to 0 and OnTextChanged still runs. No Inserted or Removed event
    // is raised here.
    if (text.size() <= kLongestSetText) {
        buffer_.Clear();
        buffer_.InsertText(0, text.c_str(), static_cast<int32_t>(text.size()));
        buffer_.SetNeedsAnalysis();
    }
    caret_ = anchor_ = first_visible_ = 0;
    OnTextChanged();
}

void TextBox::RaiseChange(Utility::CallbackList<Control*, TextChangeEvent*>& list, int32_t kind, int32_t index,
                          int32_t count)
{
    // The event lives on the stack, so listeners must copy what they need before returning.
    // Callers pass kind 0 for an insertion and 1 for a removal.
    TextChangeEvent event;
    event.kind = kind;
    event.index = index;
    event.count = count;
    list.Invoke(this, &event);
}

void TextBox::KeepPositionsInText()
{
    // The length itself is a valid position, the one after the last character. A caret at 8 in a
    // text cut to 5 characters moves to 5.
    const int32_t length = TextLength();
    caret_ = std::clamp(caret_, 0, length);
    anchor_ = std::clamp(anchor_, 0, length);
    first_visible_ = std::clamp(first_visible_, 0, length);
}

bool TextBox::RemoveCharacters(int32_t index, int32_t count)
{
    // The index stays the same because the rest of the text moves left after each removal: index 1
    // and count 2 turn "abcde" into "ade". If a removal fails, the earlier ones stand but no event
    // is raised. A count of 0 removes nothing and still reports a change.
    for (int32_t i = 0; i < count; ++i)
        if (!buffer_.RemoveChar(index)) {
            KeepPositionsInText();
            return false;
        }
    // An owner's removal may leave the caret past the shorter text.
    KeepPositionsInText();
    OnTextChanged();
    RaiseChange(Removed, 1, index, count);
    return true;
}

bool TextBox::RemoveCharacter(int32_t index)
{
    if (!buffer_.RemoveChar(index)) return false;
    KeepPositionsInText();
    OnTextChanged();
    RaiseChange(Removed, 1, index, 1);
    return true;
}

bool TextBox::InsertCharacter(int32_t index, wchar_t character)
{
    // A full box refuses the character. The caret is not moved here, so the caller has to place it
    // after a successful insertion.
    if (max_length == 0 || static_cast<uint32_t>(TextLength()) >= max_length) return false;
    if (!buffer_.InsertChar(index, character)) return false;
    OnTextChanged();
    RaiseChange(Inserted, 0, index, 1);
    return true;
}

bool TextBox::InsertText(int32_t index, const std::wstring& text)
{
    const uint32_t length = static_cast<uint32_t>(TextLength());
    // This test also protects the unsigned subtraction below, which would wrap if the text were
    // longer than max_length. With a limit of 10 and 8 characters present, a text of 5 is cut to
    // its first 2, and the event reports 2.
    if (length >= max_length) return false;
    const auto count = static_cast<int32_t>(std::min<size_t>(max_length - length, text.size()));
    if (!buffer_.InsertText(index, text.c_str(), count)) return false;
    OnTextChanged();
    RaiseChange(Inserted, 0, index, count);
    return true;
}

bool TextBox::IsAcceptedCharacter(wchar_t character) const
{
    return TextEditing::IsAcceptedCharacter(character, mode, allow_white_space);
}

std::wstring TextBox::FilterText(const std::wstring& text) const
{
    std::wstring kept;
    for (wchar_t c : text)
        if (IsAcceptedCharacter(c)) kept.push_back(c);
    return kept;
}

// --- caret ---

int32_t TextBox::XOf(int32_t position, bool trailing)
{
    int32_t x = 0;
    // A nonzero result means the conversion failed, and x 0 is used instead. With trailing set,
    // the result is the character's far edge rather than its near one.
    if (buffer_.CPtoX(x, position, trailing) != 0) return 0;
    return x;
}

RectF TextBox::TextArea() const
{
    RectF area = GetBorderRect(true, false);
    area.left += static_cast<float>(text_inset_);
    return area;
}

void TextBox::SetCaretPosition(int32_t index)
{
    const int32_t length = TextLength();
    // Positions outside the text are ignored, not clamped, so callers must pass a valid one. The
    // anchor is left alone: a caller that wants no selection sets it to the caret afterwards.
    if (index < 0 || index > length) return;
    caret_ = index;
    if (first_visible_ > length) first_visible_ = length;
    const int32_t firstX = XOf(first_visible_, false);
    // This is the far edge of the first visible character; a caret before it sits at or left of
    // the start of the visible text.
    const int32_t nextX = first_visible_ == length ? XOf(first_visible_, true) : XOf(first_visible_ + 1, false);
    const int32_t caretX = XOf(index, false);
    const int32_t caretEndX = index == length ? caretX : XOf(index, true);
    const RectF border = GetBorderRect(true, false);
    // Buffer positions are in scaled pixels, so the visible width is scaled before it is compared
    // with them.
    const int32_t width =
        static_cast<int32_t>((border.right - border.left) * GetScale().x - static_cast<float>(text_inset_));
    const float w = static_cast<float>(width);
    if (caretX < nextX) {
        // Near the start of the text the view returns to its beginning; otherwise it scrolls back
        // until the caret is about mid-box. With a width of 200, a caret at x 60 resets the view
        // to 0, while one at 300 makes the character at x 200 the first visible. At the end of the
        // text the limit is 150 instead of 100.
        if ((index == length && caretX < static_cast<int32_t>(w * 0.75f + 0.5f)) ||
            caretX < static_cast<int32_t>(w * 0.5f + 0.5f)) {
            first_visible_ = 0;
        } else {
            int32_t trailing = 0, position = 0;
            buffer_.XtoCP(trailing, static_cast<int32_t>(static_cast<float>(caretX) - w * 0.5f + 0.5f), position);
            first_visible_ = position;
        }
    } else if (int64_t{caretEndX} > int64_t{firstX} + width) {
        // The view moves just far enough to show the caret's character. With a width of 200 and an
        // end at 350 the target is 150; if the character found there starts before 150, the next
        // one is taken, or the end would still be cut off. The comparison above is 64-bit so that
        // the sum cannot overflow.
        const int32_t target = caretEndX - width;
        int32_t trailing = 0, position = 0;
        buffer_.XtoCP(trailing, target, position);
        if (XOf(position, false) < target) ++position;
        first_visible_ = std::clamp(position, 0, length);
    }
    RestartBlink();
}

void TextBox::SelectAll()
{
    // The caret ends up after the last character, so the view scrolls to the end of a long text.
    // An empty text gives an empty selection.
    anchor_ = 0;
    SetCaretPosition(TextLength());
}

void TextBox::MoveCaretRight()
{
    if (caret_ < TextLength()) SetCaretPosition(caret_ + 1);
}

void TextBox::DeleteSelection()
{
    // Both ends are read before the caret moves, since SetCaretPosition overwrites one of them. An
    // anchor at 5 and a caret at 2 remove 3 characters from index 2.
    const int32_t start = std::min(anchor_, caret_), end = std::max(anchor_, caret_);
    SetCaretPosition(start);
    anchor_ = caret_;
    RemoveCharacters(start, end - start);
}

// --- clipboard ---

void TextBox::CopySelection()
{
    // A password is not put on the clipboard, and an empty selection leaves the clipboard's
    // contents alone.
    if (mode == kTextBoxPassword || anchor_ == caret_) return;
    TextEditing::CopyToClipboard(GetText(), std::min(anchor_, caret_), std::max(anchor_, caret_));
}

void TextBox::Paste()
{
    // Deleting the selection first frees its room under max_length for the pasted text.
    DeleteSelection();
    TextEditing::WithClipboardText([this](const std::wstring& text) {
        // Filtering comes before the length limit, so refused characters do not use up the
        // remaining room.
        const std::wstring filtered = FilterText(text);
        if (InsertText(caret_, filtered))
            SetCaretPosition(std::min(TextLength(), caret_ + static_cast<int32_t>(filtered.size())));
        anchor_ = caret_;
    });
}

// --- keys ---

bool TextBox::ShiftHeld() const
{
    // The key state is negative while the key is down, because its top bit is set.
    return Platform::GetKeyState(TextEditing::kShiftKey) < 0;
}

bool TextBox::CtrlHeld() const
{
    return Platform::GetKeyState(TextEditing::kCtrlKey) < 0;
}

int32_t TextBox::PreviousStop(int32_t position) const
{
    // Starting from the position itself means that a lookup which finds nothing leaves the caret
    // where it is.
    int32_t stop = position;
    buffer_.PreviousWordStop(position, stop);
    return stop;
}

int32_t TextBox::NextStop(int32_t position) const
{
    int32_t stop = position;
    buffer_.NextWordStop(position, stop);
    return stop;
}

void TextBox::OnKeyDown(KeyEvent& event)
{
    TextEditing::HandleKey(*this, event);
}

// --- mouse ---

bool TextBox::IsHovered() const
{
    const UIRoot* root = GetRoot();
    return root && root->GetHover() == this;
}

int32_t TextBox::PositionAt(float localX)
{
    // Buffer coordinates run from the start of the whole text, so the scrolled-off part is added
    // to the mouse position.
    const int32_t x = static_cast<int32_t>(GetScale().y * localX) + XOf(first_visible_, false);
    int32_t trailing = 0, position = 0;
    buffer_.XtoCP(trailing, x, position);
    return std::clamp(position, 0, TextLength());
}

void TextBox::Capture()
{
    if (UIRoot* root = GetRoot()) root->SetCapture(this);
}

void TextBox::EndCapture()
{
    UIRoot* root = GetRoot();
    if (root && root->GetCapture()) root->ReleaseCapture();
}

void TextBox::OnMouseDown(MouseEvent& event)
{
    if (!IsHovered()) return;
    event.handled = true;
    selecting_ = true;
    SetCaretPosition(PositionAt(event.local.x));
    // Anchor and caret start together, so a plain click leaves no selection. Later moves shift
    // only the caret, and the range between the two grows.
    anchor_ = caret_;
    if (UIRoot* root = GetRoot()) root->SetFocus(this);
    // With the mouse captured, a drag that leaves the box keeps selecting and its release still
    // arrives here.
    Capture();
    RestartBlink();
    MouseDown.Invoke(this, &event);
}

void TextBox::OnMouseMove(MouseEvent& event)
{
    if (selecting_) {
        SetCaretPosition(PositionAt(event.local.x));
        event.handled = true;
    }
    Frame::OnMouseMove(event);
}

void TextBox::OnMouseUp(MouseEvent& event)
{
    if (selecting_) {
        event.handled = true;
        selecting_ = false;
        EndCapture();
    }
    Frame::OnMouseUp(event);
}

void TextBox::OnDoubleClick(MouseEvent& event)
{
    if (ShiftHeld() || !IsHovered()) return;
    event.handled = true;
    const int32_t position = PositionAt(event.local.x);
    int32_t start = position, end = position;
    buffer_.PreviousWordStop(position, start);
    buffer_.NextWordStop(position, end);
    SetCaretPosition(start);
    // SetCaretPosition leaves the anchor alone, so setting it to the word's end selects the word,
    // with the caret at its start.
    anchor_ = std::clamp(end, 0, TextLength());
    if (UIRoot* root = GetRoot()) root->SetFocus(this);
    RestartBlink();
    MouseDown.Invoke(this, &event);
}

// --- focus, time, font ---

void TextBox::OnFocusGained()
{
    RestartBlink();
    FocusGained.Invoke(this);
}

void TextBox::OnFocusLost()
{
    // Losing focus drops the selection but keeps the caret's place.
    anchor_ = caret_;
    FocusLost.Invoke(this);
}

void TextBox::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (caret_suppressed) return;
    // The next flip is timed from now, so a long frame causes one flip rather than a burst. With a
    // period of 0.53, a flip at 10.0 sets the next one for after 10.53. While the caret is
    // suppressed, this state stands still.
    if (next_blink_time_ < static_cast<double>(now)) {
        next_blink_time_ = static_cast<double>(now) + blink_period_;
        caret_shown_ = !caret_shown_;
    }
}

void TextBox::OnScreenResized(ScreenSize size)
{
    Frame::OnScreenResized(size);
    buffer_.SetNeedsAnalysis();
}

void TextBox::OnFontChanged()
{
    buffer_.SetNeedsAnalysis();
    if (mode != kTextBoxPassword) return;
    const FontDescription& font = GetFont();
    // The floor keeps a zero or negative scale from reaching the new font.
    const float factor = std::max(font.Scale(), 0.01f);
    placeholder_font_ = FontDescription(font.FaceName(), font.Bold(), true, font.PointSize(), factor, font.Fixed());
}

// --- drawing ---

void TextBox::DrawBorder(const DrawContext& context)
{
    Frame::DrawBorder(context);
    if (!GetFont().LoadedFont()) return;
    const RectF area = TextArea();
    const PointF scale = GetScale();
    // Buffer positions are scaled pixels, while drawing uses the control's own units, hence the
    // division.
    const float scrollX = static_cast<float>(XOf(first_visible_, false)) / scale.y;
    const int32_t length = TextLength();
    if (length > 0 && mode >= kTextBoxNormal && mode <= kTextBoxNumeric) {
        // The mask string has one character per real character, so the caret and selection indexes
        // fit it unchanged.
        std::wstring shown = mode == kTextBoxPassword
                                 ? std::wstring(static_cast<size_t>(length), buffer_.MaskCharacter() ? buffer_.MaskCharacter() : password_char)
                                 : GetText();
        DrawText(context, GetFont(), shown.substr(static_cast<size_t>(first_visible_)), -1, area, kVCentre,
                 GetForegroundColour(), 0, 0);
        if (anchor_ != caret_) {
            const int32_t start = std::min(anchor_, caret_), end = std::max(anchor_, caret_);
            RectF box = area;
            // The box is cut to the text area. At scale 1, with the area starting at 3 and 120
            // scrolled off, a selection from x 100 to 180 would start at -17 and is drawn from 3
            // to 63.
            box.left = std::max(area.left, static_cast<float>(XOf(start, false)) / scale.y - scrollX + area.left);
            box.right = std::min(area.right, static_cast<float>(XOf(end, false)) / scale.y - scrollX + area.left);
            if (box.right > box.left) {
                FillRect(selection_box_colour_, box, context);
                // The selected part is drawn again over the box in its own colour. It starts at
                // the first visible character, to match the cut left edge of the box.
                const int32_t from = std::max(start, first_visible_);
                if (end > from)
                    DrawText(context, GetFont(), shown.substr(static_cast<size_t>(from), static_cast<size_t>(end - from)),
                             -1, box, kVCentre, selected_text_colour_, 0, 0);
            }
        }
    } else if (length == 0 && mode == kTextBoxPassword && !HasFocus() && !placeholder_text.empty()) {
        DrawText(context, placeholder_font_.IsUsable() ? placeholder_font_ : GetFont(), placeholder_text, -1, area,
                 kVCentre, GetForegroundColour(), 0, 0);
    }
    if (HasFocus() && !caret_suppressed && caret_shown_) {
        const float x = static_cast<float>(XOf(caret_, false)) / scale.x - scrollX + area.left;
        // Dividing by the scale keeps the caret one screen pixel wide: at scale 2 it is 0.5 units.
        FillRect(caret_colour_, {x, area.top, x + 1.0f / scale.x, area.bottom}, context);
    }
}

}  // namespace UI
