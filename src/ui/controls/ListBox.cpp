// The list box: items and the current row, the inner and text rectangles, drawing from
// the scroll position, presses and drags over the rows, keys and the wheel.
#include "ui/controls/ListBox.h"

#include "platform/gfx/D3DXFont.h"
#include "ui/ControlTypes.h"
#include "ui/DrawHelpers.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"

#include <algorithm>

namespace UI {

namespace {

// Keeps a list whose first visible row is the scrollbar's position, and turns mouse and key input
// into a current row. OnAnchored derives the rectangles and the page from the control's size and
// font; DrawBorder and RowAt both start from those rectangles and that position, so a press finds
// the row drawn under it. Update supplies the row height, and until it is set RowAt finds no row.
// SetCurrentIndex moves the current and anchor rows together, while a drag moves only the current
// one, and owners hear of both through the callbacks.
constexpr int32_t kListUpKey = 38;
constexpr int32_t kListDownKey = 40;

}  // namespace

ListBox::ListBox()
{
    AddTypeId(kListBoxTypeId);
    SetAcceptsFocus(true);
    SetMouseEnabled(true);
    background_image_ = GetImageReference(L"imgListBoxMain");
    selection_image_ = GetImageReference(L"imgListBoxSelection");
    // The bar's width follows the screen: a height of 768 gives 768 >> 5 = 24.
    scrollbar_width_ = static_cast<int32_t>(GetUIManager().ScreenHeight() >> 5);
    auto scrollbar = std::make_unique<UI::Scrollbar>();
    // The copy constructor looks the bar up by this name, so the two must match.
    scrollbar->SetName(L"scrollbar");
    scrollbar_ = scrollbar.get();
    Children().Append(scrollbar.release());
    OnAnchored();
}

ListBox::ListBox(const ListBox& source)
    : Frame(source),
      background_image_(source.background_image_),
      selection_image_(source.selection_image_),
      inset_(source.inset_),
      text_inset_(source.text_inset_),
      row_height_(source.row_height_)
{
    SetAcceptsFocus(source.AcceptsFocus());
    SetMouseEnabled(source.IsMouseEnabled());
    // Points at the copy's own bar, not the source's. It has to be found before the width is set
    // below, because SetScrollbarWidth runs OnAnchored, which places the bar.
    scrollbar_ = dynamic_cast<UI::Scrollbar*>(FindChildByPath(L"scrollbar"));
    scrollbarWidth_.SetScrollbarWidth(source.scrollbar_width_);
    selectionColour_.SetSelectionColour(source.selection_text_colour_);
    // Items are added one by one so that the bar's range grows with them. The callback lists are
    // not copied from the source, so its subscribers hear nothing of this.
    for (const ListBoxItem& item : source.items) AddItem(item.text, item.value);
    if (!items.empty()) SetCurrentIndex(source.current_index);
}

ListBox::~ListBox() = default;

std::unique_ptr<Control> ListBox::Clone() const
{
    return std::unique_ptr<Control>(new ListBox(*this));
}

// --- items ---

void ListBox::SetScrollRange()
{
    if (scrollbar_) scrollbar_->SetRange(0, static_cast<int32_t>(items.size()));
}

bool ListBox::AddItem(const std::wstring& text, int32_t value)
{
    items.push_back({text, value});
    SetScrollRange();
    OnItemAdded();
    return true;
}

void ListBox::SetCurrentIndex(int32_t index)
{
    if (items.empty()) return;
    // With 5 items, 9 becomes 4 and -1 becomes 0.
    const int32_t clamped = std::clamp(index, 0, static_cast<int32_t>(items.size()) - 1);
    if (clamped != current_index) {
        current_index = anchor_index = clamped;
        if (scrollbar_) scrollbar_->ScrollIntoView(clamped);
    }
    OnSelectionChanged();
}

// --- layout ---

void ListBox::OnAnchored()
{
    Frame::OnAnchored();
    const PointF screen = GetScreenPosition();
    const float w = GetWidth(), h = GetHeight();
    // The rectangles hold absolute positions, so they hold good only until the list moves or is
    // resized. With x 10, width 200, a 24 wide bar and an inset of 6, the inner rectangle runs
    // from 16 to 210 - 24 - 6 = 180; a text inset of 5 narrows the text to 21..175.
    inner_rect_ = {static_cast<int32_t>(screen.x) + inset_, static_cast<int32_t>(screen.y) + inset_,
                   static_cast<int32_t>(screen.x + w) - scrollbar_width_ - inset_,
                   static_cast<int32_t>(screen.y + h) - inset_};
    text_rect_ = {inner_rect_.left + text_inset_, inner_rect_.top, inner_rect_.right - text_inset_,
                  inner_rect_.bottom};
    if (!scrollbar_) return;
    const float barX = w - static_cast<float>(scrollbar_width_);
    if (scrollbar_->GetX() != barX && scrollbar_->GetAnchorMode() == kAnchorNone) scrollbar_->SetX(barX);
    if (scrollbar_->GetY() != 0.0f) scrollbar_->SetY(0.0f);
    scrollbar_->SetSize(static_cast<float>(scrollbar_width_), h);
    const uint16_t size = GetFont().PointSize();
    // Without a loaded font the page and range stay as they were; the zero test also guards the
    // division below.
    if (!GetFont().LoadedFont() || size == 0) return;
    // Only whole rows count: a text height of 188 with a 20 point font gives a page of 9.
    scrollbar_->SetPageSize((text_rect_.bottom - text_rect_.top) / size, 0);
    SetScrollRange();
    // Nothing current: the list stays where it is.
    if (current_index >= 0) scrollbar_->ScrollIntoView(current_index);
}

void ListBox::OnFontChanged()
{
    Frame::OnFontChanged();
    OnAnchored();
}

void ListBox::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (GetFont().LoadedFont() && !items.empty()) row_height_ = GetFont().PointSize();
}

// --- drawing ---

void ListBox::DrawBorder(const DrawContext& context)
{
    Frame::DrawBorder(context);
    DrawContext absolute = context;
    // The positions below are already absolute, so the context's origin would be added a second
    // time.
    absolute.origin = {0.0f, 0.0f};
    const PointF screen = GetScreenPosition();
    DrawImageSized(background_image_, absolute, screen.x, screen.y, GetWidth(), GetHeight());
    // Reset before the early return, so that a drawing without rows reports 0.
    drawn_rows_ = 0;
    const uint16_t size = GetFont().PointSize();
    if (!GetFont().LoadedFont() || items.empty() || !scrollbar_) return;
    float top = static_cast<float>(text_rect_.top);
    for (size_t i = static_cast<size_t>(std::max(scrollbar_->position, 0)); i < items.size(); ++i) {
        const RectF row{static_cast<float>(text_rect_.left), top, static_cast<float>(text_rect_.right),
                        top + static_cast<float>(size)};
        // A row that would be cut off at the bottom is left out, in step with the rounded-down
        // page size.
        if (row.bottom > static_cast<float>(text_rect_.bottom)) break;
        uint32_t colour = GetForegroundColour();
        if (static_cast<int32_t>(i) == current_index) {
            // The bar spans the wider inner rectangle and is drawn before the text, which would
            // otherwise be covered.
            DrawImageSized(selection_image_, absolute, static_cast<float>(inner_rect_.left), row.top,
                           static_cast<float>(inner_rect_.right - inner_rect_.left), row.bottom - row.top);
            colour = selection_text_colour_;
        }
        if (!items[i].text.empty())
            DrawText(absolute, GetFont(), items[i].text, -1, row, Platform::DT_SINGLELINE, colour, 0, 0);
        ++drawn_rows_;
        top += static_cast<float>(row_height_);
    }
}

// --- mouse and keys ---

int32_t ListBox::RowAt(PointF window) const
{
    if (row_height_ == 0 || !scrollbar_) return -1;
    const PointF point = ToUnits(window.x, window.y);
    // With the top at 6, rows of 20 and position 3, a point at y 50 gives 44 / 20 + 3 = 5.
    // Division truncates toward zero, so a point less than one row above the top still gives the
    // first visible row. The result may lie outside the items; callers check it against the
    // position and VisibleEnd.
    return static_cast<int32_t>(point.y - static_cast<float>(text_rect_.top)) / row_height_ + scrollbar_->position;
}

int32_t ListBox::VisibleEnd() const
{
    // Summed in 64 bits so that a large position plus the page cannot overflow.
    const int64_t end = scrollbar_ ? int64_t{scrollbar_->position} + scrollbar_->page : 0;
    return static_cast<int32_t>(std::min<int64_t>(end, static_cast<int64_t>(items.size())));
}

void ListBox::MakeCurrent(int32_t row)
{
    // Unlike SetCurrentIndex, this leaves the anchor and the scroll position alone, which lets a
    // drag keep the row it began on.
    current_index = row;
    OnSelectionChanged();
}

void ListBox::OnMouseDown(MouseEvent& event)
{
    if (event.button != kMouseLeft || !IsShownOnScreen()) return;
    UIRoot* root = GetRoot();
    // Focus is taken before the inside test, so a press on the border or an empty list also gives
    // focus.
    if (root && !HasFocus()) root->SetFocus(this);
    const PointF point = ToUnits(event.window.x, event.window.y);
    const bool inside = point.x >= static_cast<float>(inner_rect_.left) &&
                        point.x < static_cast<float>(inner_rect_.right) &&
                        point.y >= static_cast<float>(inner_rect_.top) && point.y < static_cast<float>(inner_rect_.bottom);
    if (items.empty() || !inside) return;
    event.handled = true;
    const int32_t row = RowAt(event.window);
    // A press below the last item is handled but changes no row and starts no drag.
    if (!scrollbar_ || row < scrollbar_->position || row >= VisibleEnd()) return;
    if (root) root->SetCapture(this);
    dragging_ = true;
    current_index = row;
    // With shift held the anchor stays at the earlier row, so anchor and current row can differ
    // after a single press.
    if (!IsShiftKeyDown()) anchor_index = row;
    OnSelectionChanged();
}

void ListBox::OnMouseMove(MouseEvent& event)
{
    if (!dragging_ || !IsShownOnScreen() || !scrollbar_) return;
    event.handled = true;
    const int32_t row = RowAt(event.window);
    if (row >= scrollbar_->position && row < VisibleEnd()) {
        MakeCurrent(row);
    } else if (row >= int64_t{scrollbar_->position} + scrollbar_->page) {
        scrollbar_->ScrollBy(1);
        // Read after the scroll: from position 3 with a page of 9 and 20 items, one step gives
        // position 4, and row 12 becomes current. Each move event scrolls by one row at most.
        MakeCurrent(VisibleEnd() - 1);
    } else if (row < scrollbar_->position) {
        scrollbar_->ScrollBy(-1);
        MakeCurrent(scrollbar_->position);
    }
}

void ListBox::OnMouseUp(MouseEvent& event)
{
    if (event.button != kMouseLeft || !IsShownOnScreen()) return;
    if (UIRoot* root = GetRoot()) root->ReleaseCapture();
    dragging_ = false;
    if (current_index < 0) return;
    // Owners get one more change notice before the finish when the selection ended away from its
    // anchor.
    if (current_index != anchor_index) OnSelectionChanged();
    OnSelectionFinished();
}

void ListBox::OnMouseWheel(MouseEvent& event)
{
    if (!IsShownOnScreen()) return;
    if (scrollbar_) scrollbar_->ScrollBy(event.wheelLines);
    event.handled = true;
}

void ListBox::OnKeyDown(KeyEvent& event)
{
    if (!IsShownOnScreen() || event.character != 0) return;
    if (event.key == kListUpKey) {
        if (current_index >= 1) SetCurrentIndex(current_index - 1);
    } else if (event.key == kListDownKey) {
        // The signed cast makes an empty list compare -1 with -1 and do nothing, where an unsigned
        // size would wrap. With items but no current row, down picks row 0.
        if (int64_t{current_index} < static_cast<int64_t>(items.size()) - 1) SetCurrentIndex(current_index + 1);
    } else {
        return;
    }
    // Both arrows count as handled even at the ends of the list, where the row does not move.
    event.handled = true;
}

}  // namespace UI
