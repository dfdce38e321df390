// The scrollable frame: content measurement, bar policies, pixel and cell ranges and the
// client origin they give.
#include "ui/controls/ScrollableFrame.h"

#include "ui/ControlTypes.h"
#include "ui/controls/Truncate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace UI {

namespace {

// Position over (range - page) times range; 0 when range - page is 0.
float ScrollValue(const Scrollbar& bar)
{
    // Widened to 64 bits before subtracting, so that extreme limits cannot overflow int32_t.
    const long double range = static_cast<long double>(int64_t{bar.maximum} - bar.minimum);
    const long double span = range - static_cast<long double>(bar.page);
    if (span == 0.0L) return 0.0f;
    // Stretches the reachable positions over the whole range: with maximum 300 and page 200 the
    // span is 100, so position 100 gives 300. The position is counted from 0, which fits the
    // minimum that SetBarRange sets.
    return static_cast<float>(static_cast<long double>(static_cast<uint32_t>(bar.position)) / span * range);
}

}  // namespace

// With cells of 50 by 20, column 2 and row 3 give left 100, top 60, right 150 and bottom 80.
RectF UniformCellLayout::GetCellRect(uint32_t column, uint32_t row) const
{
    const float left = static_cast<float>(column) * cell_width;
    const float top = static_cast<float>(row) * cell_height;
    return {left, top, left + cell_width, top + cell_height};
}

ScrollableFrame::ScrollableFrame()
{
    AddTypeId(kScrollableFrameTypeId);
    SetClip(true);
    auto makeBar = [this](const wchar_t* name, int32_t style) {
        auto bar = std::make_unique<Scrollbar>();
        // The copy constructor finds the bars again by these names, so both places must change
        // together.
        bar->SetName(name);
        // Keeps the bar in place while the client origin moves the other children.
        bar->SetUseClientOrigin(false);
        Scrollbar* raw = bar.get();
        Children().Append(bar.release());
        raw->SetArrowStyle(style);
        return raw;
    };
    horizontal_ = makeBar(L"horizontalScrollbar", kScrollbarHorizontal);
    vertical_ = makeBar(L"verticalScrollbar", kScrollbarVertical);
    Connect();
}

// Subscribers of the source's HorizontalScrolled and VerticalScrolled are not carried over. With
// dirty_ false, Update leaves the bars alone until a change of size, children or item counts sets
// it.
ScrollableFrame::ScrollableFrame(const ScrollableFrame& source)
    : Frame(source),
      horizontal_policy(source.horizontal_policy),
      vertical_policy(source.vertical_policy),
      cell_layout(source.cell_layout),
      horizontal_placement(source.horizontal_placement),
      vertical_placement(source.vertical_placement),
      horizontal_always_shown(source.horizontal_always_shown),
      vertical_always_shown(source.vertical_always_shown),
      columns_(source.columns_),
      rows_(source.rows_),
      dirty_(false)
{
    // A layout pointing at the source's own default layout would outlive it.
    if (cell_layout == &source.default_cell_layout) cell_layout = &default_cell_layout;
    // A missing child, or one of another type, gives null here, which is why several methods test
    // both pointers first.
    horizontal_ = dynamic_cast<Scrollbar*>(Children().FindByName(L"horizontalScrollbar"));
    vertical_ = dynamic_cast<Scrollbar*>(Children().FindByName(L"verticalScrollbar"));
    Connect();
}

ScrollableFrame::~ScrollableFrame() = default;

std::unique_ptr<Control> ScrollableFrame::Clone() const
{
    return std::unique_ptr<Control>(new ScrollableFrame(*this));
}

void ScrollableFrame::Connect()
{
    if (horizontal_) horizontal_->Scrolled.Add(this, &ScrollableFrame::OnScrollbarScrolled);
    if (vertical_) vertical_->Scrolled.Add(this, &ScrollableFrame::OnScrollbarScrolled);
}

void ScrollableFrame::OnScrollbarScrolled(Scrollbar* bar, ScrollEvent* event)
{
    event->handled = true;
    // Applied before the event is passed on, so subscribers already see the new client origin.
    ApplyScrollOffset();
    if (bar == horizontal_) HorizontalScrolled.Invoke(bar, event);
    else VerticalScrolled.Invoke(bar, event);
}

void ScrollableFrame::Update(float now, float elapsed)
{
    const AutoSizeInterface::Flags size = AutoSizePending(), span = AutoSpanPending();
    // Pending auto layout and the base update run before dirty_ is tested, so changes they make to
    // the children are picked up in this same call.
    if (size.width || size.height || span.width || span.height) ApplyAutoLayout();
    Frame::Update(now, elapsed);
    if (dirty_) {
        UpdateScrollbars();
        ApplyScrollOffset();
    }
}

void ScrollableFrame::OnResized()
{
    Frame::OnResized();
    // Null is not one of the bars, so this marks the frame dirty.
    OnChildLayoutChanged(nullptr);
}

void ScrollableFrame::OnChildLayoutChanged(Control* child)
{
    if (horizontal_policy == kScrollbarAutoSize || vertical_policy == kScrollbarAutoSize) {
        SetAutoSize(horizontal_policy == kScrollbarAutoSize, vertical_policy == kScrollbarAutoSize);
        MarkAutoSizePending();
    }
    // Changes to the bars themselves do not count as content changes, because UpdateScrollbars
    // shows, moves and sizes them itself.
    if (!child || (child != horizontal_ && child != vertical_)) dirty_ = true;
}

// Turning auto size on for an axis also replaces its policy, so the as-needed test no longer shows
// a bar there. Turning it off leaves the policy as it is.
void ScrollableFrame::SetAutoSize(bool width, bool height)
{
    Frame::SetAutoSize(width, height);
    if (width) horizontal_policy = kScrollbarAutoSize;
    if (height) vertical_policy = kScrollbarAutoSize;
}

void ScrollableFrame::AutoSizeToChildren(bool width, bool height)
{
    UpdateScrollbars();
    Frame::AutoSizeToChildren(width, height);
}

void ScrollableFrame::OnMouseWheel(MouseEvent& event)
{
    // Subscribers hear of the wheel first, but their setting handled does not stop the scrolling
    // below. Without a visible vertical bar, this method leaves handled alone.
    MouseWheel.Invoke(this, &event);
    if (vertical_ && vertical_->IsVisible()) {
        vertical_->ScrollBy(event.wheelLines);
        event.handled = true;
    }
}

RectF ScrollableFrame::GetViewRect(bool whole) const
{
    RectF rect = GetScreenRectUnits();
    if (!whole) {
        if (horizontal_ && horizontal_->IsVisible()) rect.bottom -= horizontal_->GetHeight();
        if (vertical_ && vertical_->IsVisible()) rect.right -= vertical_->GetWidth();
    }
    return rect;
}

RectF ScrollableFrame::GetScaledViewRect(bool whole) const
{
    RectF rect = GetScreenRect();
    if (!whole) {
        // The rectangle is in pixels, so the bar's thickness is scaled to match: 16 units at scale
        // 1.5 take off 24.
        if (horizontal_ && horizontal_->IsVisible()) rect.bottom -= horizontal_->GetHeight() * horizontal_->GetScale().y;
        if (vertical_ && vertical_->IsVisible()) rect.right -= vertical_->GetWidth() * vertical_->GetScale().x;
    }
    return rect;
}

float ScrollableFrame::ScreenWidthOf(const Scrollbar& bar) const
{
    const RectF r = bar.GetScreenRect();
    return r.right - r.left;
}

float ScrollableFrame::ScreenHeightOf(const Scrollbar& bar) const
{
    const RectF r = bar.GetScreenRect();
    return r.bottom - r.top;
}

void ScrollableFrame::SetItemCounts(int32_t columns, int32_t rows)
{
    // Equal counts return before dirty_ is set, so a change of cell sizes alone does not trigger
    // an update through this method.
    if (columns == columns_ && rows == rows_) return;
    columns_ = columns;
    rows_ = rows;
    // A counted axis moves one whole column or row per step.
    if (columns != 0) horizontal_->step = 1;
    if (rows != 0) vertical_->step = 1;
    dirty_ = true;
}

void ScrollableFrame::SetBarRange(Scrollbar& bar, int32_t maximum, int32_t page, int32_t endPage)
{
    bar.SetRange(0, maximum);
    bar.page = page;
    // An endPage of 0 falls back to page. Clamping waits until all the limits are set, and the
    // thumb is updated last so that it follows the clamped position.
    bar.end_page = endPage != 0 ? endPage : page;
    bar.Clamp();
    bar.UpdateThumb();
}

// Measures the visible children, decides which bars show, sets where the content starts, then
// ranges and places each shown bar. Keep this order: the later stages read the visibility settled
// before them, and each bar's range and length depend on whether the other one shows.
void ScrollableFrame::UpdateScrollbars()
{
    if (!horizontal_ || !vertical_) return;
    const PointF scale = GetScale();
    const float viewWidth = GetWidth() * scale.x, viewHeight = GetHeight() * scale.y;

    bool any = false;
    RectF content{};
    for (int32_t i = 0; i < Children().Count(); ++i) {
        const Control* child = Children().At(i);
        if (child == horizontal_ || child == vertical_ || !child->IsVisible()) continue;
        const PointF s = child->GetScale();
        const RectF box{child->GetX() * s.x, child->GetY() * s.y, (child->GetX() + child->GetWidth()) * s.x,
                        (child->GetY() + child->GetHeight()) * s.y};
        // The first box replaces the zero rectangle instead of being merged with it. A single
        // child from 50 to 150 thus measures 100 wide, not 150.
        if (!any) content = box;
        else content = {std::min(content.left, box.left), std::min(content.top, box.top),
                        std::max(content.right, box.right), std::max(content.bottom, box.bottom)};
        any = true;
    }
    content_ = content;
    const float contentWidth = content.right - content.left, contentHeight = content.bottom - content.top;
    // These read the visibility at each call, so the tests below see a bar that was shown only a
    // moment earlier.
    auto verticalRoom = [&] { return vertical_->IsVisible() ? ScreenWidthOf(*vertical_) : 0.0f; };
    auto horizontalRoom = [&] { return horizontal_->IsVisible() ? ScreenHeightOf(*horizontal_) : 0.0f; };

    if (!vertical_always_shown) vertical_->SetVisible(false);
    if (!horizontal_always_shown) {
        horizontal_->SetVisible(false);
        // One bar can force the other. With a 200 by 100 view, bars 16 thick and content of 210 by
        // 90, the horizontal bar is needed and leaves a height of 84, so the vertical one shows
        // too.
        if (horizontal_policy == kScrollbarAsNeeded && contentWidth > viewWidth - verticalRoom()) {
            horizontal_->SetVisible(true);
            if (vertical_policy == kScrollbarAsNeeded && contentHeight > viewHeight - horizontalRoom())
                vertical_->SetVisible(true);
        } else {
            horizontal_->ScrollIntoView(0);
        }
    }
    if (!vertical_always_shown) {
        // The same check the other way round: content of 190 by 110 needs the vertical bar, which
        // leaves a width of 184, so the horizontal bar hidden above is shown after all.
        if (vertical_policy == kScrollbarAsNeeded && contentHeight > viewHeight - horizontalRoom()) {
            vertical_->SetVisible(true);
            if (horizontal_policy == kScrollbarAsNeeded && contentWidth > viewWidth - verticalRoom())
                horizontal_->SetVisible(true);
        } else {
            vertical_->ScrollIntoView(0);
        }
    }

    // A bar on the left or top (placement 1) pushes the start of the content past itself; on the
    // other sides the content starts at 0.
    if (vertical_->IsVisible()) content_origin_.x = vertical_placement == 1 ? vertical_->GetWidth() : 0.0f;
    if (horizontal_->IsVisible()) content_origin_.y = horizontal_placement == 1 ? horizontal_->GetHeight() : 0.0f;

    // The content was measured in scaled pixels; dividing by the frame's scale makes it comparable
    // with GetWidth and GetHeight. A zero scale counts as 1 to avoid dividing by zero.
    const float unitWidth = contentWidth / (scale.x != 0.0f ? scale.x : 1.0f);
    const float unitHeight = contentHeight / (scale.y != 0.0f ? scale.y : 1.0f);
    const float width = GetWidth(), height = GetHeight();
    const CellLayout& cells = cell_layout ? *cell_layout : default_cell_layout;

    if (horizontal_->IsVisible()) {
        int32_t maximum = 0, page = 0;
        if (columns_ == 0) {
            // Without a column count the maximum is the overflow, plus the width the vertical bar
            // covers: content 500, view 200 and a bar of 16 give 316.
            maximum = std::max(0, TruncateToInt(unitWidth - width + (vertical_->IsVisible() ? vertical_->GetWidth() : 0.0f)));
            page = TruncateToInt(width);
            // A page above the maximum would make the span in ScrollValue negative. Content 250 in
            // a view of 200 gives maximum 50, so the page drops from 200 to 45, leaving a span of
            // 5 that ScrollValue stretches over 50.
            if (page > maximum && maximum > 0) page = TruncateToInt(static_cast<float>(maximum) * 0.9f);
        } else {
            float sum = 0.0f;
            for (int32_t i = 0; i < columns_; ++i) {
                const RectF r = cells.GetCellRect(static_cast<uint32_t>(i), 0);
                sum += r.right - r.left;
            }
            // Columns may differ in width, so the page uses their mean: 40, 60 and 50 average 50,
            // and a view of 200 gives a page of 4.
            const float average = sum / static_cast<float>(columns_);
            page = TruncateToInt(width / average);
            maximum = columns_;
        }
        PositionScrollbar(*horizontal_, true);
        SetBarRange(*horizontal_, maximum, page, page);
        Children().MoveToBack(horizontal_);
    } else {
        // Only this axis returns to the content start; the other coordinate is kept.
        PointF origin = GetClientOrigin();
        origin.x = content_origin_.x;
        SetClientOrigin(origin);
    }

    if (vertical_->IsVisible()) {
        int32_t maximum = 0, page = 0, endPage = 0;
        if (rows_ == 0) {
            maximum = std::max(0, TruncateToInt(unitHeight - height + (horizontal_->IsVisible() ? horizontal_->GetHeight() : 0.0f)));
            page = TruncateToInt(height);
            if (page > maximum && maximum > 0) page = TruncateToInt(static_cast<float>(maximum) * 0.9f);
            endPage = page;
        } else {
            const RectF last = cells.GetCellRect(0, static_cast<uint32_t>(rows_ - 1));
            // The last row's bottom serves as the total height, so rows are taken to start at 0
            // and follow one another without a break.
            const float average = last.bottom / static_cast<float>(rows_);
            page = endPage = TruncateToInt(height / average);
            const float target = last.bottom - height;
            // Counts the rows that fit whole at the end of the list, which differs from page when
            // heights vary. Ten rows of 20 in a view of 50 give target 150; row 7, with top 140,
            // is the first from the end to reach it, so endPage is 2. If no row from 1 up matches,
            // endPage keeps the value of page.
            for (int32_t i = rows_ - 1; i >= 1; --i) {
                if (target >= cells.GetCellRect(0, static_cast<uint32_t>(i)).top) {
                    endPage = rows_ - 1 - i;
                    break;
                }
            }
            maximum = rows_;
        }
        PositionScrollbar(*vertical_, false);
        SetBarRange(*vertical_, maximum, page, endPage);
        Children().MoveToBack(vertical_);
    } else {
        PointF origin = GetClientOrigin();
        origin.y = content_origin_.y;
        SetClientOrigin(origin);
    }
    dirty_ = false;
}

void ScrollableFrame::PositionScrollbar(Scrollbar& bar, bool horizontal)
{
    const float width = GetWidth(), height = GetHeight();
    const bool verticalShown = vertical_->IsVisible(), horizontalShown = horizontal_->IsVisible();
    float x = 0.0f, y = 0.0f;
    if (horizontal) {
        y = horizontal_placement == 1 ? 0.0f : height - bar.GetHeight();
        x = verticalShown && vertical_placement == 1 ? vertical_->GetWidth() : 0.0f;
    } else {
        x = vertical_placement == 1 ? 0.0f : width - bar.GetWidth();
        y = horizontalShown && horizontal_placement == 1 ? horizontal_->GetHeight() : 0.0f;
    }
    // A compact bar keeps its own length, and its y comes from the vertical bar's height. Other
    // bars are shortened to leave the corner free: 300 wide beside a vertical bar of 16 gives 284.
    if (bar.style == kScrollbarCompact) {
        y = height - vertical_->GetHeight();
    } else if (horizontal) {
        bar.SetWidth(width - (verticalShown ? vertical_->GetWidth() : 0.0f));
    } else {
        bar.SetHeight(height - (horizontalShown ? horizontal_->GetHeight() : 0.0f));
    }
    // With an anchor mode set, only y is written, so the bar's x stays as it was.
    if (bar.GetAnchorMode() == 0) bar.SetPosition(x, y);
    else bar.SetY(y);
}

void ScrollableFrame::ApplyScrollOffset()
{
    if (!horizontal_ || !vertical_) return;
    // Negative because scrolling forward moves the content left or up. A hidden bar contributes no
    // offset.
    PointF origin{horizontal_->IsVisible() ? -ScrollValue(*horizontal_) : 0.0f,
                  vertical_->IsVisible() ? -ScrollValue(*vertical_) : 0.0f};
    // Cell offsets need cell_layout to be set, at least one counted axis, and every counted
    // position below its count; otherwise the values above stand.
    if (cell_layout && (columns_ == 0 || horizontal_->position < columns_) &&
        (rows_ == 0 || vertical_->position < rows_) && !(columns_ == 0 && rows_ == 0)) {
        const RectF rect = cell_layout->GetCellRect(static_cast<uint32_t>(horizontal_->position),
                                                    static_cast<uint32_t>(vertical_->position));
        // Only a counted axis takes its offset from the cell: position 3 with rows of 20 gives y
        // -60. An uncounted axis keeps its pixel offset.
        if (columns_ != 0) origin.x = -rect.left;
        if (rows_ != 0) origin.y = -rect.top;
    }
    origin.x += content_origin_.x;
    origin.y += content_origin_.y;
    SetClientOrigin(origin);
}

void ScrollableFrame::ResetScroll()
{
    // Runs with the old positions, so the client origin does not yet reflect the reset below.
    ApplyScrollOffset();
    for (Scrollbar* bar : {horizontal_, vertical_}) {
        if (!bar) continue;
        bar->position = 0;
        bar->Clamp();
        bar->UpdateThumb();
    }
}

}  // namespace UI
