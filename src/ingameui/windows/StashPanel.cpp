// The stash panel.
#include "ingameui/windows/StashPanel.h"

#include "ingameui/items/ItemGrids.h"
#include "ingameui/windows/StashTabEditWindow.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/ImageReference.h"
#include "ui/ControlTypes.h"
#include "ui/UIRoot.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Popup.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/TabContainer.h"

#include <algorithm>

namespace UI {

// Turns a session's stash tab list into a tab bar with one item grid per page, and sends the
// player's tab moves back. Two numberings run through the code: a position on the bar, and a
// tabIndex into the session's list. entries_ maps the first to the second and must stay in the
// same order as the container's tabs, so whatever adds, swaps or clears one does the same to the
// other. SetSession builds both; a tab without a grid has its contents requested when it is shown,
// and their arrival leads to CreateGrid.
std::vector<uint16_t> ShownStashTabs(const std::vector<Network::StashTabRecord>& tabs)
{
    std::vector<uint16_t> shown;
    const auto count = static_cast<uint16_t>(tabs.size());
    for (uint16_t i = 0; i < count; ++i)
        if (tabs[i].hidden == 0) shown.push_back(i);
    // Sorts list indices, not records, so the result can still be used to look into the session's
    // list. With positions 2, 0, 1 and the second tab hidden, {0, 2} becomes {2, 0}.
    std::stable_sort(shown.begin(), shown.end(),
                     [&tabs](uint16_t a, uint16_t b) { return tabs[a].position < tabs[b].position; });
    return shown;
}

StashPanel::StashPanel()
    : InGamePanel(PanelPlacement::Left, L"Stash", UiArt(L"IconStashPanel"), false, true)
{
    SetName(L"StashPanel");
    const FontDescription font = WindowFont(L"$fontName", L"$globalFontSizeNormal");

    layout_ = AppendNew<VerticalLayout>(*ContentFrame());
    layout_->SetName(L"layout");
    layout_->SetAutoSize(true, true);
    layout_->SetHorizontalAnchor(kAnchorCentre, layout_->GetAnchorOffset());
    VerticalLayout* layout = layout_;
    layout_->Resized.AddFixed([layout](Control*) { layout->CentreVertically(); });
    layout_->LockLayout();

    tabs_ = AppendNew<TabContainerItemPopup>(*layout_);
    tabs_->SetName(L"tabs");
    tabs_->SetFont(font);
    tabs_->SetForegroundColour(WindowColour(L"$globalTextColour"));
    tabs_->tab_alignment = kTabsCentre;
    tabs_->drag_enabled = true;
    tabs_->TabSelected.Add(this, &StashPanel::OnTabSelectedEvent);
    tabs_->TabsSwapped.Add(this, &StashPanel::OnTabMoved);
    tabs_->TabClicked.Add(this, &StashPanel::OnTabButtonPressed);
    tabs_->SetHorizontalAnchor(kAnchorCentre, tabs_->GetAnchorOffset());

    auto* top = AppendNew<Frame>(*layout_);
    top->SetName(L"top");
    // The top piece is appended after the tabs, so it is moved to the head of the child list; the
    // column then runs top, tabs, bottom.
    layout_->Children().MoveToFront(top);
    const ImageReference topImage = GetImageReference(UiArt(L"PanelFrameTop"));
    top->SetBackgroundImage(topImage);
    top->SetSize(topImage.Width(), top->GetHeight());
    top->SetHorizontalAnchor(kAnchorCentre, top->GetAnchorOffset());

    auto* bottom = AppendNew<Frame>(*layout_);
    bottom->SetName(L"bottom");
    const ImageReference bottomImage = GetImageReference(UiArt(L"PanelFrameBottom"));
    bottom->SetBackgroundImage(bottomImage);
    bottom->SetSize(bottomImage.Width(), bottomImage.Height());
    bottom->SetHorizontalAnchor(kAnchorCentre, bottom->GetAnchorOffset());
    layout_->UnlockLayout();

    removeOnlyLabel_ = AppendNew<Label>(*this);
    removeOnlyLabel_->SetName(L"removeOnlyLabel");
    removeOnlyLabel_->SetFont(FontDescription(font.FaceName(), false, true, font.PointSize(), 1.0f, false));
    removeOnlyLabel_->SetForegroundColour(kNoticeColour);
    removeOnlyLabel_->SetHorizontalAnchor(kAnchorCentre, removeOnlyLabel_->GetAnchorOffset());
    const auto& resource = removeOnlyLabel_->GetFont().Font();
    const float lineHeight = resource ? static_cast<float>(resource->Height()) : 1.0f;
    // kNoticeY is the middle of the text line, not its top: a font 20 high puts the label at 1226.
    // Without a font resource the height counts as 1.
    removeOnlyLabel_->SetY(kNoticeY - lineHeight / 2.0f);
    removeOnlyLabel_->SetVisible(false);
    removeOnlyLabel_->SetText(kRemoveOnlyNotice);

    SizeTabs();
}

StashPanel::~StashPanel()
{
    // The session and the edit window both hold callbacks into this panel and can outlive it, so
    // both subscriptions are removed here. A bound session must still exist at this point.
    SetSession(nullptr);
    if (editWindow_ != nullptr) editWindow_->tabEdited.Remove(this, &StashPanel::OnTabEdited);
}

void StashPanel::SizeTabs()
{
    const Frame* bar = tabs_->ButtonsContainer();
    const float barHeight = bar != nullptr ? bar->GetHeight() : 0.0f;
    // The height of the tab buttons is added on top of the page, so the page area stays square: a
    // bar 30 high gives 946 by 976.
    tabs_->SetSize(kPageSize, barHeight + kPageSize);
}

void StashPanel::OnResized()
{
    InGamePanel::OnResized();
    if (tabs_ != nullptr) SizeTabs();
}

void StashPanel::OnScreenResized(ScreenSize size)
{
    InGamePanel::OnScreenResized(size);
    if (tabs_ != nullptr) SizeTabs();
}

void StashPanel::SetSession(Network::InstanceSession* session)
{
    // Binding the session that is already bound also passes through here, and so rebuilds its tabs
    // from the current list.
    if (session_ != nullptr) {
        session_->StashTabUpdated.Remove(this, &StashPanel::OnTabContentsArrived);
        tabs_->RemoveAllTabs();
        entries_.clear();
        tabsBuilt_ = false;
    }
    session_ = session;
    if (session == nullptr) return;
    session->StashTabUpdated.Add(this, &StashPanel::OnTabContentsArrived);
    // The list is read by index: building a tab may run handlers that read it again.
    const std::vector<Network::StashTabRecord> tabs = session->StashTabs();
    for (const uint16_t i : ShownStashTabs(tabs)) {
        const Network::StashTabRecord& tab = tabs[i];
        // The entry goes in before its tab: adding a tab may raise TabSelected, and OnTabSelected
        // looks the position up in entries_.
        entries_.push_back({nullptr, i, tab.position, tab.customisable != 0});
        tabs_->AddTab(DisplayName(i, tab.name));
        const int32_t position = tabs_->GetTabCount() - 1;
        if (tab.customisable != 0) {
            tabs_->SetTabColour(position, tab.colour);
            TabButton* button = tabs_->Tabs()[size_t(position)].button;
            // A Popup already in this tooltip slot is reused; only an empty slot or another kind
            // of control gets a new one.
            auto* hint = dynamic_cast<Popup*>(button->GetTooltipPart(1));
            if (hint == nullptr) {
                hint = new Popup();
                button->SetTooltipPart(1, hint);
            }
            hint->SetText(kCustomiseHint);
        }
        // An inventoryId of 0 leaves the entry's grid null, and that null is what later makes
        // OnTabSelected or OnVisibilityChanged request the contents. CreateGrid needs both the
        // entry and the tab's page, so this comes after both are added.
        if (tab.inventoryId != 0)
            CreateGrid(i);
        else
            RemoveGrid(i);
    }
    SizeTabs();
    tabsBuilt_ = true;
}

// Takes the name from the caller but the remove-only flag from the session, so a name still being
// typed keeps its suffix: "Maps" shows as "Maps (Remove-only)". Callers make sure that session_ is
// set.
std::wstring StashPanel::DisplayName(uint16_t tabIndex, const std::wstring& name) const
{
    const auto& tabs = session_->StashTabs();
    const bool removeOnly = tabIndex < tabs.size() && tabs[tabIndex].removeOnly != 0;
    return removeOnly ? name + kRemoveOnlySuffix : name;
}

// Null for a hidden tab, which has no entry. The pointer goes into entries_, so it must not be
// kept across a change to that vector.
StashTabEntry* StashPanel::EntryOf(uint16_t tabIndex)
{
    for (StashTabEntry& entry : entries_)
        if (entry.tabIndex == tabIndex) return &entry;
    return nullptr;
}

void StashPanel::OnTabContentsArrived(uint16_t tabIndex)
{
    CreateGrid(tabIndex);
}

// Also runs when contents arrive for a tab that already has a grid; the old grid is deleted first,
// so a page does not hold two. Contents of a hidden tab are ignored, as it has no entry.
void StashPanel::CreateGrid(uint16_t tabIndex)
{
    if (session_ == nullptr || tabIndex >= session_->StashTabs().size()) return;
    StashTabEntry* entry = EntryOf(tabIndex);
    if (entry == nullptr) return;
    if (entry->grid != nullptr) RemoveGrid(tabIndex);
    // The entry's offset in entries_ is its position on the bar, which picks the page to fill.
    // This holds only while both are in the same order.
    const auto position = static_cast<size_t>(entry - entries_.data());
    auto* grid = new InventoryGridControl(*session_, true, session_->StashTabs()[tabIndex].inventoryId, false, false,
                                          nullptr);
    grid->SetPosition(kGridInset, kGridInset);
    grid->SetSocketDisplayMask(kSocketDisplayMask);
    grid->RefreshSocketDisplay();
    tabs_->Tabs()[position].page->Children().Append(grid);
    entry->grid = grid;
}

void StashPanel::RemoveGrid(uint16_t tabIndex)
{
    StashTabEntry* entry = EntryOf(tabIndex);
    if (entry == nullptr) return;
    const auto position = static_cast<size_t>(entry - entries_.data());
    // SetSession adds the entry shortly before the tab, so an entry can briefly have no page.
    if (position < tabs_->Tabs().size())
        tabs_->Tabs()[position].page->Children().DeleteAllOfType(kAnyControlType, true);
    entry->grid = nullptr;
}

void StashPanel::OnTabSelected(int32_t position)
{
    if (position < 0 || static_cast<size_t>(position) >= entries_.size()) return;
    const StashTabEntry& entry = entries_[size_t(position)];
    // Nothing is requested while the panel is hidden; OnVisibilityChanged makes up for it once the
    // panel is shown. The remove-only notice below is updated in both cases.
    if (IsVisible() && entry.grid == nullptr && session_ != nullptr) session_->RequestStashTab(entry.tabIndex);
    // Without a session an empty list stands in, which hides the notice. The const reference keeps
    // that temporary alive until the function ends.
    const auto& tabs = session_ != nullptr ? session_->StashTabs() : std::vector<Network::StashTabRecord>{};
    removeOnlyLabel_->SetVisible(entry.tabIndex < tabs.size() && tabs[entry.tabIndex].removeOnly != 0);
}

void StashPanel::OnVisibilityChanged()
{
    InGamePanel::OnVisibilityChanged();
    if (!IsVisible() || session_ == nullptr || entries_.empty()) return;
    const int32_t selected = tabs_->GetSelectedTab();
    if (selected < 0 || static_cast<size_t>(selected) >= entries_.size()) return;
    const StashTabEntry& entry = entries_[size_t(selected)];
    if (entry.grid == nullptr) session_->RequestStashTab(entry.tabIndex);
}

void StashPanel::OnTabMoved(int32_t from, int32_t to)
{
    const auto count = static_cast<int32_t>(entries_.size());
    if (from < 0 || to < 0 || from >= count || to >= count) return;
    // The container has swapped its tabs, so the entries must follow before anything looks up a
    // position again.
    std::swap(entries_[size_t(from)], entries_[size_t(to)]);
    // The container reports a moved selection before the move itself, while the entries
    // still stood in their old places: the selected tab is asked for again.
    const int32_t selected = tabs_->GetSelectedTab();
    if (selected == from || selected == to) OnTabSelected(selected);
    // Sends only the tabs whose last known order differs from where they now stand. Orders 0, 1, 2
    // with the outer two swapped send two moves. Gaps are closed as well: orders 0, 2, 5 with the
    // first two swapped become 2, 0, 5, and all three are sent as 0, 1, 2.
    for (size_t p = 0; p < entries_.size(); ++p) {
        StashTabEntry& entry = entries_[p];
        const auto position = static_cast<uint16_t>(p);
        if (entry.displayOrder == position) continue;
        if (session_ != nullptr) session_->MoveStashTab(entry.tabIndex, position);
        entry.displayOrder = position;
    }
}

void StashPanel::OnTabButtonPressed(int32_t position, int32_t button)
{
    if (button != kRightButton || position < 0 || static_cast<size_t>(position) >= entries_.size()) return;
    // A copy, because SelectTab may run handlers before the tabIndex is used below.
    const StashTabEntry entry = entries_[size_t(position)];
    if (!entry.customisable) return;
    tabs_->SelectTab(position);
    // The window is fetched on first use and then kept, so tabEdited is subscribed once. If the
    // source has none yet, the next right click tries again.
    if (editWindow_ == nullptr) {
        editWindow_ = editWindowSource_ ? editWindowSource_() : nullptr;
        if (editWindow_ == nullptr) return;
        editWindow_->tabEdited.Add(this, &StashPanel::OnTabEdited);
    }
    editWindow_->OpenForTab(position, entry.tabIndex);
    const TabButton* tab = tabs_->Tabs()[size_t(position)].button;
    const Frame* page = tabs_->Tabs()[size_t(position)].page;
    const RectF rect = tab->GetScreenRectUnits();
    const FrameBorder* border = page->GetBorder();
    const float borderTop = border != nullptr ? border->TopEdge() : 0.0f;
    // The point is the middle of the button's lower edge, moved down by the page's top border. A
    // button at (100, 50), 80 by 30, with a border of 4 gives (140, 84).
    editWindow_->PlaceAt(rect.left + tab->GetWidth() / 2.0f, rect.top + tab->GetHeight() + borderTop);
    if (UIRoot* root = GetRoot()) root->SetTooltipOwner(nullptr);
}

// Changes only what the tab bar shows. The session's record keeps the stored name and colour,
// which the edit window reads again when it cancels.
void StashPanel::OnTabEdited(uint16_t tabIndex, int32_t position, const std::wstring& name, uint32_t colour)
{
    if (session_ == nullptr || position < 0 || position >= tabs_->GetTabCount()) return;
    tabs_->SetTabName(position, DisplayName(tabIndex, name));
    tabs_->SetTabColour(position, colour);
}

uint16_t StashPanel::CurrentTabIndex() const
{
    const int32_t selected = tabs_->GetSelectedTab();
    if (selected < 0 || static_cast<size_t>(selected) >= entries_.size()) return 0xFFFF;
    return entries_[size_t(selected)].tabIndex;
}

}  // namespace UI
