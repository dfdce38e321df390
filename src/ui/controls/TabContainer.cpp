// The tab container: tabs and pages, selection, the overflow strip with its arrows and
// tab list, wheel scrolling, and reordering by drag.
#include "ui/controls/TabContainer.h"

#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Popup.h"
#include "ui/controls/TabButton.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace UI {

namespace {

const std::wstring kArt = L"Art/2DArt/UIImages/";
constexpr const wchar_t* kTabSound = L"Audio/Sound Effects/UI/click_01_down.ogg";
// Shortest gap between two swaps while the dragged tab is near an edge of the strip, in the unit
// of the clock passed to Update.
constexpr float kSwapInterval = 0.2f;

uint32_t DefaultTabColour()
{
    return GetConstantColour(L"$defaultTabColour").second;
}

// A button with the default art and three state images, sized to its normal image.
std::unique_ptr<ButtonBase> ArtButton(const std::wstring& normal, const std::wstring& hover, const std::wstring& pressed)
{
    auto button = std::make_unique<ButtonBase>(true);
    button->SetButtonImage(kArt + normal, kButtonNormal);
    button->SetButtonImage(kArt + hover, kButtonHover);
    button->SetButtonImage(kArt + pressed, kButtonPressed);
    // The size comes from the normal image, so that image has to be set before this point.
    const ImageReference& image = button->Images(kButtonNormal).middle;
    button->SetSize(image.Width(), image.Height());
    return button;
}

template <class T> T* Append(Control& parent, std::unique_ptr<T> child, const wchar_t* name)
{
    // The parent's child list takes over the object; the returned pointer is for access and must
    // not be deleted by the caller. A null name leaves the control unnamed.
    T* raw = child.get();
    if (name) raw->SetName(name);
    parent.Children().Append(child.release());
    return raw;
}

// Places a control without disturbing a horizontal anchor, telling it only of a change.
void Place(Control& control, float x, float y)
{
    // The tab list button is anchored to the right, for example, so the x that Layout passes for
    // it goes unused.
    if (control.GetAnchorMode() == kAnchorNone) control.SetPosition(x, y);
    else control.SetY(y);
}

}  // namespace

TabContainerItemPopup::TabContainerItemPopup()
{
    SetPropagateProperties(false);

    buttons_container_ = Append(*this, std::make_unique<Frame>(), L"buttons_container");
    // Tabs scrolled past either end of the strip must not draw over the arrows beside it.
    buttons_container_->SetClip(true);
    buttons_container_->MouseWheel.Add(this, &TabContainerItemPopup::OnWheel);

    // The bar is a sibling of the tab buttons. SelectTab and Layout reorder the children so that
    // it lies between the selected button and the others.
    fade_bar_ = Append(*buttons_container_, std::make_unique<Frame>(), L"fade_bar");
    fade_bar_->SetAutoSpan(false, true);
    fade_bar_->SetBackgroundImage(GetImageReference(kArt + L"TabFadeBottom"));
    fade_bar_->SetBackgroundDisplayType(kBackgroundStretch);

    pages_container_ = Append(*this, std::make_unique<Frame>(), L"pages_container");

    tab_list_button_ = Append(*this, ArtButton(L"Buttons/ExpandButtonNormal", L"Buttons/ExpandButtonHover",
                                               L"Buttons/ExpandButtonPressed"),
                              L"tab_list_button");
    tab_list_button_->SetHorizontalAnchor(kAnchorInsideRight, 0.0f);
    tab_list_button_->SetVisible(false);
    tab_list_button_->Clicked.Add(this, &TabContainerItemPopup::OnButtonClicked);
    auto tooltip = std::make_unique<Popup>();
    tooltip->SetText(L"Click to show the tab list");
    // The button takes over the popup. UpdateTabListTooltip later fetches it from the same slot to
    // change its text.
    tab_list_button_->SetTooltipPart(0, tooltip.release());

    tab_list_ = Append(*this, std::make_unique<TabList>(), nullptr);
    // The list must be able to hold the focus, because losing it is one of the ways the list gets
    // closed.
    tab_list_->SetAcceptsFocus(true);
    tab_list_->SetHorizontalAnchor(kAnchorOutsideRight, 0.0f);
    tab_list_->SetVisible(false);
    tab_list_->MouseDown.Add(this, &TabContainerItemPopup::HideListOnOutsidePress);
    tab_list_->FocusLost.Add(this, &TabContainerItemPopup::HideList);
    tab_list_->ItemChosen.Add(this, &TabContainerItemPopup::OnTabListChosen);
    tab_list_->VisibilityChanged.Add(this, &TabContainerItemPopup::UpdateTabListTooltip);

    auto left = ArtButton(L"Buttons/TriangleButtonNormal", L"Buttons/TriangleButtonHover",
                          L"Buttons/TriangleButtonPressed");
    left->rotation = 1;
    left->auto_repeat = true;
    left->repeat_interval = 0.2f;
    left->SetVisible(false);
    // The right arrow is a copy of the left one, taken before any handler is attached, and differs
    // in its rotation. The loop below then connects both in the same way.
    auto right = std::unique_ptr<ButtonBase>(static_cast<ButtonBase*>(left->Clone().release()));
    right->rotation = 0;
    scroll_left_button_ = Append(*this, std::move(left), L"scroll_left_button");
    scroll_right_button_ = Append(*this, std::move(right), L"scroll_right_button");
    for (ButtonBase* arrow : {scroll_left_button_, scroll_right_button_}) {
        arrow->Clicked.Add(this, &TabContainerItemPopup::OnButtonClicked);
        arrow->MouseWheel.Add(this, &TabContainerItemPopup::OnWheel);
    }

    // CreateTabButton reads these three, so they must be set before the first AddTab.
    left_tab_image_ = GetImageReference(kArt + L"TabLabelLeft");
    middle_tab_image_ = GetImageReference(kArt + L"TabLabelMiddle");
    right_tab_image_ = GetImageReference(kArt + L"TabLabelRight");
    tab_press_sound_ = LoadButtonSound(kTabSound);
    tab_swap_sound_ = LoadButtonSound(kTabSound);
}

TabContainerItemPopup::~TabContainerItemPopup()
{
    // The list outlives this part of the object while the children go: it must not call
    // back into it (losing the focus as it leaves the tree hides the list).
    tab_list_->MouseDown.Remove(this, &TabContainerItemPopup::HideListOnOutsidePress);
    // The removals mirror the handlers the constructor adds to the list; a further handler on the
    // list needs its removal here as well.
    tab_list_->FocusLost.Remove(this, &TabContainerItemPopup::HideList);
    tab_list_->ItemChosen.Remove(this, &TabContainerItemPopup::OnTabListChosen);
    tab_list_->VisibilityChanged.Remove(this, &TabContainerItemPopup::UpdateTabListTooltip);
}

// --- tabs ---

Frame* TabContainerItemPopup::AddTab(const std::wstring& name)
{
    // Rows of the list and entries of tabs_ share their indices. The row is added first so that it
    // exists when SelectTab passes the index on to the list.
    tab_list_->AddItem(name);
    TabButton* button = CreateTabButton(name);
    Frame* page = CreateTabPage();
    tabs_.push_back({page, button, name});
    // The first tab selects itself. SelectTab ignores the current index, so this relies on
    // selected_tab_ being -1 while there are no tabs.
    if (tabs_.size() == 1) SelectTab(0);
    Layout();
    return page;
}

TabButton* TabContainerItemPopup::CreateTabButton(const std::wstring& name)
{
    TabButton* button = Append(*buttons_container_,
                               std::make_unique<TabButton>(left_tab_image_, middle_tab_image_, right_tab_image_), nullptr);
    button->SetMouseEnabled(true);
    button->SetVisible(true);
    button->inactive_brightness = fade_bar_->IsVisible() ? 0.85f : 0.65f;
    button->SetSelected(button->IsSelected());
    // The handlers go on before the name is set, so a resize caused by the name already reaches
    // OnTabResized.
    button->MouseDown.Add(this, &TabContainerItemPopup::OnTabMouseDown);
    button->MouseUp.Add(this, &TabContainerItemPopup::OnTabMouseUp);
    button->CaptureLost.Add(this, &TabContainerItemPopup::EndDrag);
    button->Resized.Add(this, &TabContainerItemPopup::OnTabResized);
    button->Label()->SetText(name);
    // The contrast colours are worked out inside SetSelected, so it has to run again once the
    // colour is set.
    button->tab_colour = DefaultTabColour();
    button->SetSelected(button->IsSelected());
    return button;
}

Frame* TabContainerItemPopup::CreateTabPage()
{
    auto created = std::make_unique<Frame>();
    Frame* page = created.get();
    page->SetAutoSpan(true, true);
    page->SetSize(pages_container_->GetSize());
    page->SetBackgroundImage(GetImageReference(kArt + L"Background1"));
    page->SetBackgroundDisplayType(kBackgroundTile);
    // A new page starts disabled and hidden; SelectTab is what turns it on.
    page->SetEnabled(false);
    page->SetVisible(false);
    pages_container_->Children().Append(created.release());
    const std::wstring border = kArt + L"Borders/Border3";
    FrameBorder frameBorder = MakeFrameBorder({border + L"TopLeft", border + L"Top", border + L"TopRight",
                                               border + L"Left", border + L"Right", border + L"BottomLeft",
                                               border + L"Bottom", border + L"BottomRight"});
    frameBorder.tint = DefaultTabColour();
    // The padding equals the border's edges, which keeps the page's contents inside the border.
    page->SetPadding(frameBorder.LeftEdge(), frameBorder.TopEdge(), frameBorder.RightEdge(), frameBorder.BottomEdge());
    page->SetBorder(frameBorder);
    return page;
}

void TabContainerItemPopup::SelectTab(int32_t index)
{
    // Selecting the current tab does nothing, not even scrolling, so callers that want it in view
    // call ScrollToTab themselves. An index out of range is ignored here, whereas RemoveTab and
    // SetTabName throw.
    if (index == selected_tab_ || index < 0 || index >= GetTabCount()) return;
    bool raised = false;
    // A handler may change the tabs: the loop reads the vector afresh each step.
    for (size_t i = 0; i < tabs_.size(); ++i) {
        // A copy, because a handler that adds or removes tabs can move or destroy the vector's
        // elements. The loop goes on after the event: with four tabs and index 1, tab 0 is
        // switched off before TabSelected and tabs 2 and 3 after it.
        const TabEntry entry = tabs_[i];
        if (static_cast<int32_t>(i) != index) {
            entry.page->SetEnabled(false);
            entry.page->SetVisible(false);
            entry.button->SetSelected(false);
            buttons_container_->Children().MoveToFront(entry.button);
            continue;
        }
        entry.page->SetEnabled(true);
        entry.page->SetVisible(true);
        entry.button->SetSelected(true);
        buttons_container_->Children().MoveToBack(fade_bar_);
        buttons_container_->Children().MoveToBack(entry.button);
        if (!raised) {
            raised = true;
            // Set before the event, so handlers that ask for the selection get the new one.
            selected_tab_ = index;
            ScrollToTab(index);
            if (static_cast<int32_t>(tab_list_->Items().size()) > index) tab_list_->SetSelectedIndex(index);
            TabSelected.Invoke(index, entry.page);
        }
    }
}

void TabContainerItemPopup::SelectNextTab()
{
    // Stops at the last tab instead of wrapping round; with nothing selected it starts at the
    // first.
    if (tabs_.empty()) return;
    if (selected_tab_ < 0) SelectTab(0);
    else if (selected_tab_ + 1 < GetTabCount()) SelectTab(selected_tab_ + 1);
}

void TabContainerItemPopup::SelectPreviousTab()
{
    // The mirror of SelectNextTab: stops at tab 0, and with nothing selected starts from the last
    // tab.
    if (tabs_.empty()) return;
    if (selected_tab_ < 0) SelectTab(GetTabCount() - 1);
    else if (selected_tab_ > 0) SelectTab(selected_tab_ - 1);
}

void TabContainerItemPopup::RemoveTab(int32_t index)
{
    if (index < 0 || index >= GetTabCount())
        throw std::out_of_range("tab container: no tab " + std::to_string(index));
    tab_list_->RemoveItem(index);
    // The copy keeps both pointers usable for the deletions and beyond the erase.
    const TabEntry entry = tabs_[static_cast<size_t>(index)];
    // Ends a drag of this tab before its button is deleted, as Update and OnTabMouseUp go by this
    // pointer.
    if (entry.button == dragged_button_) dragged_button_ = nullptr;
    buttons_container_->Children().Delete(entry.button);
    pages_container_->Children().Delete(entry.page);
    tabs_.erase(tabs_.begin() + index);
    Layout();
    // Only a removed last tab moves the selection; a removal elsewhere keeps the index.
    if (index == selected_tab_ && index == GetTabCount()) {
        // The count is already the reduced one: with three tabs, removing the selected tab 2
        // leaves a count of 2, and tab 1 is selected. If no tab remains, the selection stays at
        // -1.
        selected_tab_ = -1;
        if (!tabs_.empty()) SelectTab(GetTabCount() - 1);
    }
}

void TabContainerItemPopup::RemoveAllTabs()
{
    tab_list_->RemoveAllItems();
    while (!tabs_.empty()) {
        const TabEntry entry = tabs_.back();
        buttons_container_->Children().Delete(entry.button);
        pages_container_->Children().Delete(entry.page);
        tabs_.pop_back();
    }
    Layout();
    // Without this the next AddTab could find index 0 still current, and SelectTab would skip the
    // new first tab.
    selected_tab_ = -1;
}

void TabContainerItemPopup::SetTabName(int32_t index, const std::wstring& name)
{
    if (index < 0 || index >= GetTabCount())
        throw std::out_of_range("tab container: no tab " + std::to_string(index));
    TabEntry& entry = tabs_[static_cast<size_t>(index)];
    entry.name = name;
    entry.button->Label()->SetText(name);
    tab_list_->SetItemText(index, name);
    // A new name can change the tab's width and shift those after it, so the selected tab is
    // brought back into view.
    if (selected_tab_ >= 0) ScrollToTab(selected_tab_);
}

void TabContainerItemPopup::SetTabColour(int32_t index, uint32_t colour)
{
    if (index < 0 || index >= GetTabCount())
        throw std::out_of_range("tab container: no tab " + std::to_string(index));
    // A colour of 0 stands for the default tab colour, so it cannot be used as a colour of its
    // own.
    if (colour == 0) colour = DefaultTabColour();
    const TabEntry& entry = tabs_[static_cast<size_t>(index)];
    entry.button->tab_colour = colour;
    entry.button->SetSelected(entry.button->IsSelected());
    // The border is only readable through this pointer, so a tinted copy is set in its place. A
    // page without a border is left as it is.
    if (const FrameBorder* border = entry.page->GetBorder()) {
        FrameBorder tinted = *border;
        tinted.tint = colour;
        entry.page->SetBorder(tinted);
    }
}

void TabContainerItemPopup::SetTabImage(const ImageReference& image)
{
    // The stored images serve tabs added later, and the loop updates those that exist. With both
    // caps empty, the tiled middle covers the tab's whole width.
    left_tab_image_ = ImageReference();
    middle_tab_image_ = image;
    right_tab_image_ = ImageReference();
    for (const TabEntry& entry : tabs_) entry.button->SetImages({}, image, {});
    Layout();
}

void TabContainerItemPopup::SetInactiveTabBrightness(bool fadeBarShown)
{
    for (const TabEntry& entry : tabs_) {
        // The same two values are used in CreateTabButton for new tabs, so the two places have to
        // be changed together.
        entry.button->inactive_brightness = fadeBarShown ? 0.85f : 0.65f;
        entry.button->SetSelected(entry.button->IsSelected());
    }
}

void TabContainerItemPopup::SwapTabs(int32_t a, int32_t b)
{
    if (a < 0 || b < 0 || a >= GetTabCount() || b >= GetTabCount()) return;
    tab_list_->SwapItems(a, b);
    std::swap(tabs_[static_cast<size_t>(a)], tabs_[static_cast<size_t>(b)]);
    // The selected page stays the same but its index changes, so TabSelected is raised with the
    // new index. With tab 1 selected, swapping 1 and 2 reports index 2. Both events come after
    // Layout, when the buttons are in their new places.
    const bool selectedMoved = selected_tab_ == a || selected_tab_ == b;
    if (selected_tab_ == a) selected_tab_ = b;
    else if (selected_tab_ == b) selected_tab_ = a;
    Layout();
    if (selectedMoved) TabSelected.Invoke(selected_tab_, tabs_[static_cast<size_t>(selected_tab_)].page);
    TabsSwapped.Invoke(a, b);
}

// --- the strip ---

float TabContainerItemPopup::ScrollOffset() const
{
    // A button at x shows at x plus this offset, so scrolling towards later tabs makes it
    // negative: at -50, a button at 120 shows at 70.
    return buttons_container_->GetClientOrigin().x;
}

void TabContainerItemPopup::SetScrollOffset(float x)
{
    buttons_container_->SetClientOrigin({x, 0.0f});
}

bool TabContainerItemPopup::IsOverflowing() const
{
    // Layout shows this button exactly when the visible tabs are wider than the control, so its
    // visibility doubles as the overflow flag.
    return tab_list_button_->IsVisible();
}

std::optional<int32_t> TabContainerItemPopup::LeftEdgeTab() const
{
    const float o = ScrollOffset();
    for (size_t i = 0; i < tabs_.size(); ++i) {
        const float x = tabs_[i].button->GetX(), w = tabs_[i].button->GetWidth();
        // Finds the tab cut by the left edge. With tabs 100 wide and an offset of -130, tab 1
        // spans -30 to 70 and is the one. A tab ending exactly at 0 also counts, so with the
        // offset at -100 the left arrow can still reach tab 0.
        if (x + o < 0.0f && x + w + o >= 0.0f) return static_cast<int32_t>(i);
    }
    return std::nullopt;
}

std::optional<int32_t> TabContainerItemPopup::RightEdgeTab() const
{
    const float o = ScrollOffset(), strip = buttons_container_->GetWidth();
    for (size_t i = 0; i < tabs_.size(); ++i) {
        const float x = tabs_[i].button->GetX(), w = tabs_[i].button->GetWidth();
        // Finds the tab that reaches or crosses the right edge while starting before it. In a
        // strip 300 wide at offset 0, with tabs 100 wide, that is tab 2, although it ends exactly
        // at 300.
        if (x + w + o >= strip && x + o < strip) return static_cast<int32_t>(i);
    }
    return std::nullopt;
}

void TabContainerItemPopup::UpdateArrowStates()
{
    // Uses the same lookups as the arrow clicks, so an arrow is enabled just when a click on it
    // has a tab to scroll to.
    scroll_left_button_->SetEnabled(LeftEdgeTab().has_value());
    scroll_right_button_->SetEnabled(RightEdgeTab().has_value());
}

void TabContainerItemPopup::ScrollToTab(int32_t index)
{
    if (index < 0 || index >= GetTabCount()) return;
    const TabButton& button = *tabs_[static_cast<size_t>(index)].button;
    const float x = button.GetX(), w = button.GetWidth(), strip = buttons_container_->GetWidth();
    float o = ScrollOffset();
    // Scrolls no further than needed. In a strip 300 wide, a tab from 300 to 400 gives an offset
    // of -101 and shows from 199 to 299. The spare pixel lets the next tab start inside the strip,
    // where RightEdgeTab finds it; without it the same tab would be found again and the right
    // arrow would not advance.
    if (x + o < 0.0f) o = -x;
    else if (strip <= x + w + o) o = strip - (x + w) - 1.0f;
    SetScrollOffset(o);
    UpdateArrowStates();
}

void TabContainerItemPopup::Layout()
{
    // The size changes below can raise resize notifications, and OnResized calls Layout again.
    // Such nested calls are dropped, not queued.
    if (laying_out_) return;
    laying_out_ = true;
    const float width = GetWidth();
    float total = 0.0f, stripHeight = 0.0f;
    for (size_t i = 0; i < tabs_.size(); ++i) {
        const TabEntry& entry = tabs_[i];
        Place(*entry.page, 0.0f, 0.0f);
        entry.page->SetSize(pages_container_->GetSize());
        const bool selected = static_cast<int32_t>(i) == selected_tab_;
        // Applied before the width is read below, because SetSelected marks the name for a new
        // layout, which can change the button's width.
        entry.button->SetSelected(selected);
        if (selected) {
            buttons_container_->Children().MoveToBack(fade_bar_);
            buttons_container_->Children().MoveToBack(entry.button);
        }
        if (entry.button->IsVisible()) {
            total += entry.button->GetWidth();
            stripHeight = std::max(stripHeight, entry.button->GetHeight());
        }
    }

    // Compared with the full width of the control, not the strip left between the arrows. Tabs
    // that fit exactly do not overflow.
    const bool overflow = width < total;
    const float stripBottom = buttons_container_->GetHeight();
    if (overflow) {
        tab_list_button_->SetVisible(true);
        scroll_left_button_->SetVisible(true);
        scroll_right_button_->SetVisible(true);
        UpdateArrowStates();
        // The list button is placed first because the right arrow takes its x from it.
        Place(*tab_list_button_, width - tab_list_button_->GetWidth(), stripBottom - tab_list_button_->GetHeight());
        Place(*scroll_left_button_, 0.0f, stripBottom - scroll_left_button_->GetHeight());
        Place(*scroll_right_button_, tab_list_button_->GetX() - scroll_right_button_->GetWidth(),
              stripBottom - scroll_right_button_->GetHeight());
    } else {
        tab_list_button_->SetVisible(false);
        // The list has to go along with its button, which would otherwise leave it open with
        // nothing to toggle it.
        tab_list_->SetVisible(false);
        scroll_left_button_->SetVisible(false);
        scroll_right_button_->SetVisible(false);
    }

    fade_bar_->SetWidth(std::max(total, width));

    if (tab_alignment == kTabsRight) {
        // Works backwards from the right edge: in a width of 400, tabs of 100 and 120 land at 180
        // and 280. Hidden tabs take no room.
        float x = width;
        for (auto entry = tabs_.rbegin(); entry != tabs_.rend(); ++entry) {
            if (!entry->button->IsVisible()) continue;
            x -= entry->button->GetWidth();
            Place(*entry->button, x, 0.0f);
        }
    } else {
        // In a width of 400, tabs totalling 220 start at 90. When they overflow, centring would
        // give a negative start, so they begin at 0.
        float x = tab_alignment == kTabsCentre && !overflow ? width * 0.5f - total * 0.5f : 0.0f;
        for (const TabEntry& entry : tabs_) {
            if (!entry.button->IsVisible()) continue;
            Place(*entry.button, x, 0.0f);
            x += entry.button->GetWidth();
        }
    }

    Place(*buttons_container_, 0.0f, 0.0f);
    if (tab_list_button_->IsVisible()) {
        // From left to right the row is left arrow, strip, right arrow, list button. With a width
        // of 400, arrows of 16 and a list button of 20, the strip is 348 wide and starts at 16.
        buttons_container_->SetSize(width - tab_list_button_->GetWidth() - scroll_left_button_->GetWidth() -
                                        scroll_right_button_->GetWidth(),
                                    stripHeight);
        buttons_container_->SetX(scroll_left_button_->GetWidth());
    } else {
        buttons_container_->SetSize(width, stripHeight);
    }

    // The pages get the height the strip leaves: with a control 300 high and a strip of 32, they
    // start at 32 and are 268 high.
    const float pagesTop = buttons_container_->GetY() + buttons_container_->GetHeight();
    Place(*pages_container_, 0.0f, pagesTop);
    pages_container_->SetSize(width, GetHeight() - pagesTop);

    if (!tabs_.empty()) {
        const TabButton& last = *tabs_.back().button;
        // Closes a gap left when tabs shrink or go, or the strip grows. With a strip of 300, a
        // last tab ending at 400 and an offset of -150, that tab shows its end at 250, so the
        // offset becomes -100. Without overflow the strip returns to 0.
        const float right = last.GetX() + last.GetWidth(), strip = buttons_container_->GetWidth();
        const float o = ScrollOffset();
        if (overflow) {
            if (o > 0.0f) SetScrollOffset(0.0f);
            else if (strip > o + right) SetScrollOffset(strip - right);
        } else if (o != 0.0f) {
            SetScrollOffset(0.0f);
        }
    }
    tab_list_->SetMaxHeight(GetHeight());
    // Repeated because the strip's size, the buttons' places and the offset may all have changed
    // since the call above.
    UpdateArrowStates();
    laying_out_ = false;
}

// --- input ---

void TabContainerItemPopup::OnButtonClicked(Control* button)
{
    if (button == scroll_left_button_) {
        // Brings the cut tab fully into view, which puts its neighbour at the edge for the next
        // click or auto-repeat.
        if (const auto tab = LeftEdgeTab()) ScrollToTab(*tab);
    } else if (button == scroll_right_button_) {
        if (const auto tab = RightEdgeTab()) ScrollToTab(*tab);
    } else if (button == tab_list_button_) {
        tab_list_->SetVisible(!tab_list_->IsVisible());
        // With the focus on the open list, moving the focus elsewhere closes it through HideList.
        if (tab_list_->IsVisible())
            if (UIRoot* root = GetRoot()) root->SetFocus(tab_list_);
    }
}

void TabContainerItemPopup::OnWheel(Control*, MouseEvent* event)
{
    // One wheel event moves by one tab, however many notches it carries.
    if (event->wheelNotches < 0) OnButtonClicked(scroll_left_button_);
    else if (event->wheelNotches > 0) OnButtonClicked(scroll_right_button_);
}

void TabContainerItemPopup::OnTabListChosen(int32_t index)
{
    if (index == -1) return;
    // SelectTab ignores the current tab, so choosing it again just scrolls it into view.
    if (index == selected_tab_) ScrollToTab(index);
    else SelectTab(index);
}

void TabContainerItemPopup::HideListOnOutsidePress(Control*, MouseEvent* event)
{
    if (!tab_list_->IsVisible()) return;
    const RectF list = tab_list_->GetScaledViewRect(true);
    const RectF button = tab_list_button_->GetScreenRect();
    auto inside = [&](const RectF& r) {
        return event->window.x >= r.left && event->window.x < r.right && event->window.y >= r.top &&
               event->window.y < r.bottom;
    };
    // The list button is left out because its own click toggles the list: hiding it here would
    // make that click open it again.
    if (!inside(list) && !inside(button)) tab_list_->SetVisible(false);
}

void TabContainerItemPopup::HideList(Control*)
{
    tab_list_->SetVisible(false);
}

void TabContainerItemPopup::UpdateTabListTooltip(Control*)
{
    // Does nothing when the slot is empty or holds something other than a Popup.
    if (auto* tooltip = dynamic_cast<Popup*>(tab_list_button_->GetTooltipPart(0)))
        tooltip->SetText(tab_list_->IsVisible() ? L"Click to hide the tab list" : L"Click to show the tab list");
}

int32_t TabContainerItemPopup::IndexOfButton(const Control* button) const
{
    // Looked up afresh each time, as swaps and removals change a button's index.
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].button == button) return static_cast<int32_t>(i);
    return -1;
}

void TabContainerItemPopup::OnTabMouseDown(Control* sender, MouseEvent* event)
{
    const int32_t index = IndexOfButton(sender);
    if (index < 0) return;
    if (event->button == kMouseLeft) {
        event->handled = true;
        dragged_button_ = tabs_[static_cast<size_t>(index)].button;
        // With the capture, the release is received even outside the button, and losing the
        // capture ends the drag through EndDrag.
        if (UIRoot* root = GetRoot()) root->SetCapture(dragged_button_);
        PlayClickSound(tab_press_sound_);
        if (index == selected_tab_) ScrollToTab(index);
        else SelectTab(index);
    }
    // Raised for other mouse buttons too, which neither select nor drag. For the left button it
    // follows the selection and carries the index found before it.
    TabClicked.Invoke(index, event->button);
}

void TabContainerItemPopup::OnTabMouseUp(Control*, MouseEvent* event)
{
    if (event->button != kMouseLeft) return;
    event->handled = true;
    // If the drag has already ended, the capture is left alone, since it may belong to another
    // control by now.
    if (!dragged_button_) return;
    // Cleared before the release, so a capture-lost callback already finds the drag finished.
    dragged_button_ = nullptr;
    if (UIRoot* root = GetRoot(); root && root->GetCapture()) root->ReleaseCapture();
}

void TabContainerItemPopup::EndDrag(TabButton*)
{
    dragged_button_ = nullptr;
    // Lets the next drag make its first swap at an edge without waiting.
    next_swap_time_ = 0.0f;
}

void TabContainerItemPopup::OnResized()
{
    Frame::OnResized();
    Layout();
}

void TabContainerItemPopup::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    // Reordering runs from the update rather than from mouse moves, so a pointer held still near
    // an edge keeps carrying the tab along.
    if (!drag_enabled || !dragged_button_) return;
    UIRoot* root = GetRoot();
    const int32_t a = IndexOfButton(dragged_button_);
    if (!root || a < 0) return;
    const float pointer = static_cast<float>(static_cast<int32_t>(root->GetMousePosition().x));
    const std::optional<int32_t> left = LeftEdgeTab(), right = RightEdgeTab();
    // The dragged tab counts as at the edge when it is the cut tab, its inner neighbour or beyond:
    // with tab 1 cut on the left and tab 6 on the right, that means up to 2 or from 5. Swaps there
    // can scroll the strip, so they are spaced out; otherwise one could follow on each update.
    const bool atEdge = (left && a <= *left + 1) || (right && a >= *right - 1);
    if (atEdge && now < next_swap_time_) return;
    next_swap_time_ = now + kSwapInterval;

    int32_t target = a;
    const int32_t count = GetTabCount();
    const std::optional<RectF> previous =
        a > 0 ? std::optional(tabs_[static_cast<size_t>(a - 1)].button->GetScreenRect()) : std::nullopt;
    const std::optional<RectF> next =
        a + 1 < count ? std::optional(tabs_[static_cast<size_t>(a + 1)].button->GetScreenRect()) : std::nullopt;
    // Away from the edges the pointer must pass the neighbour's middle; near them it is enough to
    // reach the neighbour, whose middle may lie out of view. For a next tab from 100 to 200, that
    // means beyond 150 in the first case and from 100 in the second.
    if (!atEdge) {
        if (previous && pointer < (previous->left + previous->right) * 0.5f) target = a - 1;
        else if (next && pointer > (next->left + next->right) * 0.5f) target = a + 1;
    } else {
        if (previous && pointer < previous->right) target = a - 1;
        else if (next && pointer >= next->left) target = a + 1;
    }
    if (target == a || target < 0 || target >= count) return;
    SwapTabs(a, target);
    // The edges are measured again because SwapTabs has laid the strip out. Scrolling to the tab
    // once it reaches an edge exposes further neighbours to swap with.
    const std::optional<int32_t> newLeft = LeftEdgeTab(), newRight = RightEdgeTab();
    if ((newLeft && target <= *newLeft) || (newRight && target >= *newRight)) ScrollToTab(target);
    PlayClickSound(tab_swap_sound_);
    // The tabs have moved under a pointer that may be still, so the hover state is refreshed
    // without waiting for a mouse move.
    root->UpdateHover();
}

}  // namespace UI
