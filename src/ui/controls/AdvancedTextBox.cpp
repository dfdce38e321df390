// The rich single-line text box: caret and scrolling over the laid-out line, the shared
// key tables, edits of the markup with their events, the clipboard, the mouse (also
// through the tooltip range frames) and drawing of highlight, text and caret.
#include "ui/controls/AdvancedTextBox.h"

#include "platform/Clipboard.h"
#include "ui/ControlTypes.h"
#include "ui/DrawHelpers.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>

namespace UI {

AdvancedTextBox::AdvancedTextBox()
{
    AddTypeId(kAdvancedTextBoxTypeId);
    SetClip(true);
    SetAutoSize(false, false);
    SetTabStop(true);
    SetAcceptsFocus(true);
    SetMouseEnabled(true);
    SetKeyboardEnabled(true);
    SetForegroundColour(TextEditing::ColourConstant(L"$inputTextColour"));
    SetPixelBorderColour(TextEditing::ColourConstant(L"$globalBorderColour"));
    SetTextAlign(kMiddleLeft);
    // The system gives milliseconds while Update compares seconds: 500 becomes 0.5.
    blink_period_ = static_cast<float>(Platform::GetCaretBlinkTime()) * 0.001f;
    selection_box_colour_ = TextEditing::ColourConstant(L"$selectedInputTextBackgroundColour");
    selected_text_colour_ = TextEditing::ColourConstant(L"$selectedInputTextColour");
    caret_colour_ = TextEditing::ColourConstant(L"$caretColour");
    // The inset grows with the screen height and is cut to a whole number: 1080 gives 3.375 and so
    // 3, 720 gives 2.
    text_inset_ = static_cast<int32_t>(static_cast<float>(GetUIManager().ScreenHeight()) * 0.003125f);
}

AdvancedTextBox::AdvancedTextBox(const AdvancedTextBox& source)
    : AdvancedLabel(source),
      max_length(source.max_length),
      mode(source.mode),
      allow_white_space(source.allow_white_space),
      password_char(source.password_char),
      caret_suppressed(source.caret_suppressed),
      selecting_(source.selecting_),
      caret_shown_(source.caret_shown_),
      next_blink_time_(source.next_blink_time_),
      blink_period_(source.blink_period_),
      caret_(source.caret_),
      anchor_(source.anchor_),
      first_visible_(source.first_visible_),
      selection_box_colour_(source.selection_box_colour_),
      selected_text_colour_(source.selected_text_colour_),
      caret_colour_(source.caret_colour_),
      text_inset_(source.text_inset_)
{
    // The label part starts without text: the positions copied must not point past it.
    KeepPositionsInText();
    // The label placed the copied ranges its own way: ours forward the mouse to the box.
    PlaceTooltipRanges();
}

AdvancedTextBox::~AdvancedTextBox()
{
    // The callbacks on the range frames hold a plain pointer to this box, so the ranges are given
    // up while the box still exists.
    DiscardTooltipRanges(true);
}

std::unique_ptr<Control> AdvancedTextBox::Clone() const
{
    return std::unique_ptr<Control>(new AdvancedTextBox(*this));
}

void AdvancedTextBox::SetText(const std::wstring& markup)
{
    AdvancedLabel::SetText(markup, false);
    // Positions in the old text mean nothing in the new one, so caret, anchor and scrolling return
    // to the start together; only the vertical origin is kept.
    caret_ = anchor_ = first_visible_ = 0;
    SetClientOrigin({0.0f, GetClientOrigin().y});
}

// Rebuilds first when the markup has changed, so the length belongs to the current text. Caret,
// anchor and first visible position are clamped to this count of plain characters, not to the
// length of the markup.
int32_t AdvancedTextBox::PlainLength()
{
    RichText& rich = Rich();
    if (rich.dirty) rich.Rebuild();
    return static_cast<int32_t>(rich.plain_text.size());
}

// --- positions and scrolling ---

bool AdvancedTextBox::XOf(int32_t position, bool trailing, int32_t& x)
{
    // Cleared first because ScrollX ignores the result and uses x as it stands.
    x = 0;
    return GetCaretX(position, trailing, x);
}

// The scroll offset in layout pixels, which is the left edge of the first visible character.
// Callers divide by the scale to get control units.
int32_t AdvancedTextBox::ScrollX()
{
    int32_t x = 0;
    XOf(first_visible_, false, x);
    return x;
}

void AdvancedTextBox::KeepPositionsInText()
{
    const int32_t length = PlainLength();
    // The length itself is a valid position: it stands behind the last character.
    caret_ = std::clamp(caret_, 0, length);
    anchor_ = std::clamp(anchor_, 0, length);
    first_visible_ = std::clamp(first_visible_, 0, length);
}

void AdvancedTextBox::SetSelection(int32_t caret, int32_t anchor)
{
    // Moving the caret also scrolls it into view but leaves the anchor alone, so the anchor can be
    // set independently afterwards.
    SetCaretPosition(caret);
    anchor_ = std::clamp(anchor, 0, PlainLength());
}

// Moves the caret and scrolls by whole characters until it is visible. The anchor stays, so the
// selection grows or shrinks with the caret; callers that want no selection set the anchor to the
// caret afterwards.
void AdvancedTextBox::SetCaretPosition(int32_t index)
{
    const int32_t length = PlainLength();
    // Owners may pass any index: the caret never leaves the text.
    caret_ = std::clamp(index, 0, length);
    first_visible_ = std::clamp(first_visible_, 0, length);
    int32_t firstX = 0, nextX = 0, caretX = 0, caretEndX = 0;
    // All edges must be known before scrolling is decided. If one look-up fails, as with a line
    // that has no layout, the first visible position stays as clamped above.
    const bool laidOut = XOf(first_visible_, false, firstX) &&
                         XOf(first_visible_ == length ? first_visible_ : first_visible_ + 1,
                             first_visible_ == length, nextX) &&
                         XOf(caret_, false, caretX) && (caret_ == length || XOf(caret_, true, caretEndX));
    // Behind the last character there is nothing to show in full, so the caret's end is its own
    // position.
    if (caret_ == length) caretEndX = caretX;
    if (laidOut) {
        const RectF inner = GetBorderRect(true, false);
        // Converted to pixels, because the edges from the layout are pixels too.
        const int32_t width = static_cast<int32_t>(GetScale().x * (inner.right - inner.left - float(text_inset_)));
        const float w = static_cast<float>(width);
        // The caret is at or before the first visible character, so the view goes back far enough
        // to put it near the middle. With a width of 200, a caret at 260 makes the character at
        // pixel 160 the first one. A caret below 100, or below 150 at the end of the text, shows
        // the line from its start.
        if (caretX < nextX) {
            if ((caret_ == length && caretX < static_cast<int32_t>(w * 0.75f + 0.5f)) ||
                caretX < static_cast<int32_t>(w * 0.5f + 0.5f)) {
                first_visible_ = 0;
            } else {
                int32_t position = 0, trailing = 0;
                HitTestX(static_cast<int32_t>(float(caretX) - w * 0.5f + 0.5f), position, trailing);
                first_visible_ = std::clamp(position, 0, length);
            }
        } else if (int64_t{caretEndX} > int64_t{firstX} + width) {
            const int32_t target = caretEndX - width;
            int32_t position = 0, trailing = 0, leading = 0;
            HitTestX(target, position, trailing);
            // If the character hit starts before the target, say at 146 for 150, the next one
            // becomes the first; otherwise the caret's character would still be cut off by 4
            // pixels.
            if (XOf(position, false, leading) && leading < target) ++position;
            first_visible_ = std::clamp(position, 0, length);
        }
    }
    // Computed after first_visible_ has its final value, since ScrollX reads it. The origin moves
    // left as the text scrolls: 150 pixels at scale 1.5 give -100.
    const float scroll = first_visible_ < 1 ? 0.0f : -float(ScrollX()) / GetScale().x;
    SetClientOrigin({scroll, GetClientOrigin().y});
    OnCaretMoved();
    RestartBlink();
}

// Scrolls without moving the caret, which may therefore end up outside the view until
// SetCaretPosition runs again.
void AdvancedTextBox::SetFirstVisible(int32_t first)
{
    first_visible_ = std::clamp(first, 0, PlainLength());
    const float scroll = first_visible_ < 1 ? 0.0f : -float(ScrollX()) / GetScale().x;
    SetClientOrigin({scroll, GetClientOrigin().y});
}

// Turns a text position into a control coordinate. With relative set, the scrolling is taken off
// first: pixel 90 with 30 scrolled at scale 1.5 gives 40, plus the left border edge and the inset.
bool AdvancedTextBox::GetCharacterX(int32_t index, bool trailing, float& x, bool relative)
{
    int32_t pixels = 0;
    if (!XOf(index, trailing, pixels)) return false;
    if (relative) pixels -= ScrollX();
    x = float(pixels) / GetScale().x + GetBorderRect(true, false).left + float(text_inset_);
    return true;
}

bool AdvancedTextBox::HitTest(float localX, int32_t& index, int32_t& trailing)
{
    const float inner = GetBorderRect(true, false).left + float(text_inset_);
    // The reverse of GetCharacterX with relative set: 40 units past the inset at scale 1.5 are 60
    // pixels, and 30 scrolled pixels lead to pixel 90 of the line.
    const int32_t pixel = static_cast<int32_t>(GetScale().x * (localX - inner) + 0.5f) + ScrollX();
    return HitTestX(pixel, index, trailing);
}

int32_t AdvancedTextBox::PositionAt(float localX)
{
    int32_t index = 0, trailing = 0;
    HitTest(localX, index, trailing);
    // A trailing hit belongs to the position after the character, so the caret lands on the nearer
    // side of it.
    return std::clamp(index + trailing, 0, PlainLength());
}

void AdvancedTextBox::SelectAll()
{
    // Sets the positions directly instead of through SetCaretPosition, so the view does not jump
    // to the end of the text.
    anchor_ = 0;
    caret_ = PlainLength();
}

void AdvancedTextBox::MoveCaretLeft()
{
    if (caret_ > 0) SetCaretPosition(caret_ - 1);
}

void AdvancedTextBox::MoveCaretRight()
{
    if (caret_ < PlainLength()) SetCaretPosition(caret_ + 1);
}

// --- edits ---

bool AdvancedTextBox::IsAcceptedCharacter(wchar_t character) const
{
    return TextEditing::IsAcceptedCharacter(character, mode, allow_white_space);
}

std::wstring AdvancedTextBox::FilterText(const std::wstring& text) const
{
    // Characters that are not accepted drop out one by one; the rest of the text is kept in order.
    std::wstring kept;
    for (wchar_t c : text)
        if (IsAcceptedCharacter(c)) kept.push_back(c);
    return kept;
}

// Phase 0 announces an edit and phase 1 reports it done; kind 0 is an insertion and kind 1 a
// removal. The event lives on the stack, so a handler must not keep the pointer.
void AdvancedTextBox::RaiseChange(Utility::CallbackList<Control*, TextChangeEvent*>& list, int32_t phase,
                                  int32_t kind, int32_t index, int32_t count)
{
    TextChangeEvent event;
    event.phase = phase;
    event.kind = kind;
    event.index = index;
    event.count = count;
    list.Invoke(this, &event);
}

void AdvancedTextBox::Relayout()
{
    MeasureNow();
}

bool AdvancedTextBox::RemoveCharacters(int32_t index, int32_t count)
{
    RaiseChange(Changing, 0, 1, index, count);
    // Fewer characters than asked for may go. Changing carried the requested count, Removed
    // carries the real one, and the result is true only when they agree.
    const int32_t removed = Rich().RemoveCharacters(index, count);
    const int64_t end = int64_t{index} + removed;
    // A position strictly inside the removed stretch falls back to its start: removing 3
    // characters at 2 ends at 5, so a caret at 3 or 4 moves to 2.
    if (caret_ > index && caret_ < end) caret_ = index;
    if (anchor_ > index && anchor_ < end) anchor_ = index;
    Relayout();
    // A caret past the removed stretch would otherwise point beyond the shorter text.
    KeepPositionsInText();
    RaiseChange(Removed, 1, 1, index, removed);
    OnTextChanged();
    return removed == count;
}

bool AdvancedTextBox::InsertText(int32_t count, int32_t index, const std::wstring& text)
{
    std::wstring& markup = Rich().markup_text;
    // max_length limits the markup, tags included, not the visible text. The sum is made in 64
    // bits so that it cannot wrap.
    if (count < 0 || uint64_t{markup.size()} + uint64_t(count) > max_length) return false;
    RaiseChange(Changing, 0, 0, index, count);
    // Checked after the Changing event, against the markup as its handlers left it. A refusal here
    // means that Changing is not followed by Inserted.
    if (index < 0 || size_t(index) > markup.size()) return false;
    // A single character may fill the markup only up to one below kMaxLength, while a longer
    // insertion may reach it exactly.
    if (count == 1 && markup.size() + 1 >= RichText::kMaxLength) return false;
    if (markup.size() + size_t(count) > RichText::kMaxLength) return false;
    markup.insert(size_t(index), text, 0, size_t(count));
    // Has to be set before the layout is measured, since MeasureLines rebuilds the rich text only
    // when it is marked dirty.
    Rich().dirty = true;
    Relayout();
    RaiseChange(Inserted, 1, 0, index, count);
    OnTextChanged();
    return true;
}

bool AdvancedTextBox::InsertCharacter(int32_t index, wchar_t character)
{
    if (uint64_t{Rich().markup_text.size()} + 1 > max_length) return false;
    return InsertText(1, index, std::wstring(1, character));
}

// Start and count are taken before the caret moves, because collapsing the selection loses them:
// anchor 7 and caret 3 remove 4 characters at 3. Without a selection the count is 0, and the
// change events are still raised.
void AdvancedTextBox::DeleteSelection()
{
    const int32_t start = std::min(anchor_, caret_);
    const int32_t count = std::abs(anchor_ - caret_);
    SetCaretPosition(start);
    anchor_ = caret_;
    RemoveCharacters(start, count);
}

void AdvancedTextBox::CopySelection()
{
    // The content of a password box must not reach the clipboard.
    if (mode == kTextBoxPassword || anchor_ == caret_) return;
    const std::wstring plain = GetPlainText();
    TextEditing::CopyToClipboard(plain, std::min(anchor_, caret_), std::max(anchor_, caret_));
}

void AdvancedTextBox::Paste()
{
    DeleteSelection();
    TextEditing::WithClipboardText([this](const std::wstring& text) {
        const std::wstring filtered = FilterText(text);
        const auto count = static_cast<int32_t>(std::min<size_t>(filtered.size(), RichText::kMaxLength));
        // Text that does not fit is refused whole, not shortened: with a max_length of 10 and 8
        // characters present, pasting 5 inserts nothing and the caret stays. The clamp matters
        // because pasted markup can yield fewer plain characters than were inserted.
        if (InsertText(count, caret_, filtered)) SetCaretPosition(std::min(PlainLength(), caret_ + count));
        anchor_ = caret_;
    });
}

// --- keys ---

bool AdvancedTextBox::ShiftHeld() const
{
    // The sign bit of the key state means that the key is down.
    return Platform::GetKeyState(TextEditing::kShiftKey) < 0;
}

bool AdvancedTextBox::CtrlHeld() const
{
    return Platform::GetKeyState(TextEditing::kCtrlKey) < 0;
}

void AdvancedTextBox::OnKeyDown(KeyEvent& event)
{
    TextEditing::HandleKey(*this, event);
}

// --- mouse ---

bool AdvancedTextBox::IsHoveredOrInside() const
{
    const UIRoot* root = GetRoot();
    const Control* hover = root ? root->GetHover() : nullptr;
    // The hover may be on a control inside the box, such as a range frame that forwards its mouse
    // events here.
    return hover && (hover == this || hover->IsDescendantOf(this));
}

void AdvancedTextBox::OnMouseDown(MouseEvent& event)
{
    if (!IsHoveredOrInside()) return;
    event.handled = true;
    selecting_ = true;
    SetCaretPosition(PositionAt(event.local.x));
    // With Shift held the old anchor stays, so the click extends the selection to the new caret.
    if (!ShiftHeld()) anchor_ = caret_;
    if (UIRoot* root = GetRoot()) {
        root->SetFocus(this);
        // The capture keeps the moves and the release coming when the mouse leaves the box during
        // a drag.
        root->SetCapture(this);
    }
    RestartBlink();
    MouseDown.Invoke(this, &event);
}

void AdvancedTextBox::OnMouseMove(MouseEvent& event)
{
    if (selecting_) {
        // Only the caret follows the mouse; the anchor set on mouse down marks the other end of
        // the selection.
        SetCaretPosition(PositionAt(event.local.x));
        event.handled = true;
    }
    AdvancedLabel::OnMouseMove(event);
}

void AdvancedTextBox::OnMouseUp(MouseEvent& event)
{
    if (selecting_) {
        event.handled = true;
        // Cleared before the capture ends, because ReleaseCapture notifies the control that held
        // it, and the drag is over by then.
        selecting_ = false;
        UIRoot* root = GetRoot();
        if (root && root->GetCapture()) root->ReleaseCapture();
    }
    AdvancedLabel::OnMouseUp(event);
}

void AdvancedTextBox::OnDoubleClick(MouseEvent& event)
{
    if (ShiftHeld() || !IsHoveredOrInside()) return;
    event.handled = true;
    const int32_t position = PositionAt(event.local.x);
    // Selects the word around the click with the caret at its start and the anchor at the next
    // word stop.
    SetCaretPosition(Rich().PreviousWordStop(position));
    anchor_ = std::clamp(Rich().NextWordStop(position), 0, PlainLength());
    if (UIRoot* root = GetRoot()) root->SetFocus(this);
    RestartBlink();
    DoubleClick.Invoke(this, &event);
}

// Passes an event of a range frame to the box. Its local point is relative to that frame, so it is
// worked out again from the window position: 300 pixels at scale 1.5 with the box at 120 give 80.
// The handler gets a copy, and only the handled flag comes back.
void AdvancedTextBox::ForwardFromRange(MouseEvent& event, void (AdvancedTextBox::*handler)(MouseEvent&))
{
    MouseEvent forwarded = event;
    const PointF scale = GetScale(), screen = GetScreenPosition();
    forwarded.local = {event.window.x / scale.x - screen.x, event.window.y / scale.y - screen.y};
    (this->*handler)(forwarded);
    event.handled = event.handled || forwarded.handled;
}

// --- layout ---

bool AdvancedTextBox::MeasureLines()
{
    RichText& rich = Rich();
    if (rich.dirty) rich.Rebuild();
    LayoutLine line;
    line.height = 0;
    const auto& runs = rich.layout.Runs();
    // Every segment goes on the same line, so the widths add up and the tallest font sets the
    // height.
    for (const ShapedSegment& segment : rich.layout.Segments()) {
        line.count += static_cast<int32_t>(segment.length);
        line.width += segment.width;
        // A run without a loaded font counts as one pixel high.
        int32_t height = 1, ascent = 1;
        if (segment.run < runs.size() && runs[segment.run].font.LoadedFont() != nullptr) {
            height = runs[segment.run].font.Font()->MetricHeight();
            ascent = runs[segment.run].font.Font()->Ascent();
        }
        // Height and ascent are taken together from the same font, so the baseline fits the line
        // height; among equal heights the first segment wins.
        if (height > line.height) {
            line.height = height;
            line.ascent = ascent;
        }
    }
    std::vector<LayoutLine>& lines = MutableLines();
    // There is exactly one line even for empty text, which replaces whatever an earlier
    // measurement left.
    lines.assign(1, line);
    const UIManager& manager = GetUIManager();
    // The horizontal scale serves both axes unless the scale mode asks for the vertical one, on
    // both axes or only for the height.
    float horizontal = manager.ScaleX(), vertical = manager.ScaleX();
    if (GetScaleMode() == kScaleY) horizontal = vertical = manager.ScaleY();
    else if (GetScaleMode() == kScaleBoth) vertical = manager.ScaleY();
    const float factor = GetScaleFactor();
    // One pixel is added to each side length before the conversion to control units: a width of
    // 149 at factor 1 and scale 1.5 measures 100.
    SetMeasuredSize(float(line.width + 1) / (factor * horizontal), float(line.height + 1) / (factor * vertical));
    return true;
}

void AdvancedTextBox::PlaceTooltipRanges()
{
    // Frames of the previous layout go first, otherwise each call would add another set over the
    // same text.
    RemoveRangeFrames();
    const RectF inner = GetBorderRect(true, false);
    for (const TooltipRange& range : TooltipRanges()) {
        float x0 = 0.0f, x1 = 0.0f;
        // A range whose ends have no place in the layout gets no frame. The positions are taken
        // without the scroll offset.
        if (!GetCharacterX(range.first, false, x0, false) || !GetCharacterX(range.end, false, x1, false)) continue;
        Control* frame = AddRangeFrameAt(range, {x0, 0.0f, x1, inner.bottom - inner.top});
        frame->SetAcceptsFocus(true);
        frame->MouseDown.AddFixed(
            [this](Control*, MouseEvent* event) { ForwardFromRange(*event, &AdvancedTextBox::OnMouseDown); });
        frame->MouseUp.AddFixed(
            [this](Control*, MouseEvent* event) { ForwardFromRange(*event, &AdvancedTextBox::OnMouseUp); });
        frame->MouseMove.AddFixed(
            [this](Control*, MouseEvent* event) { ForwardFromRange(*event, &AdvancedTextBox::OnMouseMove); });
    }
}

// --- time and focus ---

void AdvancedTextBox::Update(float now, float elapsed)
{
    AdvancedLabel::Update(now, elapsed);
    // While the caret is suppressed its blink phase stands still.
    if (caret_suppressed) return;
    if (now > next_blink_time_) {
        next_blink_time_ = now + blink_period_;
        caret_shown_ = !caret_shown_;
    }
}

void AdvancedTextBox::OnFocusGained()
{
    FocusGained.Invoke(this);
    RestartBlink();
}

void AdvancedTextBox::OnFocusLost()
{
    FocusLost.Invoke(this);
    // Collapsed after the event, so FocusLost handlers still see the selection.
    anchor_ = caret_;
}

// --- drawing ---

RectF AdvancedTextBox::TextBoxRect(bool aligned) const
{
    RectF box = GetBorderRect(true, false);
    box.left += float(text_inset_);
    const float height = GetHeight();
    const float measured = MeasuredSize().y;
    if (aligned && !GetAutoSize().height && height > measured) {
        // Alignments are numbered in rows of three: row 0 is top, 1 middle and 2 bottom. Text 20
        // high in a box of 30 shifts by 5 in the middle row and by 10 in the bottom row.
        const int32_t row = GetTextAlign() / 3;
        float shift = 0.0f;
        if (row == 1) shift = height * 0.5f - measured * 0.5f;
        else if (row == 2) shift = height - measured;
        if (row == 1 || row == 2) {
            box.top = shift;
            box.bottom += shift;
        }
    }
    return box;
}

// Draws the highlight and then the text over it. The caret follows in DrawForeground and so lies
// on top of both.
void AdvancedTextBox::DrawBorder(const DrawContext& context)
{
    Frame::DrawBorder(context);
    const RectF box = TextBoxRect(true);
    const float scale = GetScale().y;
    const float scrollX = float(ScrollX()) / scale;
    const int32_t length = PlainLength();
    RichText& rich = Rich();
    if (rich.dirty || length == 0 || MutableLines().empty()) return;
    if (anchor_ != caret_) {
        int32_t startX = 0, endX = 0;
        if (XOf(std::min(anchor_, caret_), false, startX) && XOf(std::max(anchor_, caret_), false, endX)) {
            RectF highlight = GetBorderRect(true, false);
            // Cut to the text box, so a selection that starts in the scrolled-out part is
            // highlighted from the left edge.
            highlight.left = std::max(box.left, float(startX) / scale - scrollX + box.left);
            highlight.right = std::min(box.right, float(endX) / scale - scrollX + box.left);
            if (highlight.right > highlight.left) FillRect(selection_box_colour_, highlight, context);
        }
    }
    const int32_t first = std::clamp(first_visible_, 0, length);
    DrawLaidOutText(length - first, context, rich.layout, MutableLines().data(),
                    static_cast<int32_t>(MutableLines().size()), rich.plain_text, first, box, GetTextAlign(), 0);
}

void AdvancedTextBox::DrawForeground(const DrawContext& context)
{
    AdvancedLabel::DrawForeground(context);
    if (!HasFocus() || caret_suppressed || !caret_shown_) return;
    int32_t caretX = 0;
    // An empty line has nothing laid out: its caret stands at the start.
    if (!XOf(caret_, false, caretX) && PlainLength() != 0) return;
    const RectF box = TextBoxRect(false);
    const float scaleX = GetScale().x;
    const float x = float(caretX) / scaleX - float(ScrollX()) / GetScale().y + box.left;
    // Dividing by the scale makes the caret one pixel wide at any size. Its box is the unaligned
    // one, so it spans the full inner height rather than the height of the text.
    FillRect(caret_colour_, {x, box.top, x + 1.0f / scaleX, box.bottom}, context);
}

}  // namespace UI
