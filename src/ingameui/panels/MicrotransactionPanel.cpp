// The microtransaction panel's tabs, their order, the shop page and reclaim mode.
#include "ingameui/panels/MicrotransactionPanel.h"

#include "app/Strings.h"
#include "app/WebHost.h"
#include "ingameui/items/ItemGrids.h"
#include "network/instance/InstanceSession.h"
#include "ui/DrawHelpers.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/TabContainer.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace UI {

namespace {

// kTabsBottom is the line where the tab strip ends and the pages begin, not the container's
// bottom; UpdateLayout derives the container's top from it.
constexpr float kTabsX = 103.0f, kTabsBottom = 265.0f, kTabsWidth = 780.0f, kPagesHeight = 826.0f;
constexpr float kButtonY = 154.0f, kButtonWidth = 255.0f, kShopX = 63.0f, kReclaimX = 655.0f;
constexpr float kGridY = 46.0f;
constexpr float kBackgroundX = 5.0f, kBackgroundY = 133.0f;

// The parent owns the button; the pointer returned is for use while the parent lives.
Button* MakeButton(Control& parent, float x, const wchar_t* label, const wchar_t* tooltip)
{
    auto button = std::make_unique<Button>();
    button->SetPosition(x, kButtonY);
    button->SetWidth(kButtonWidth);
    button->SetText(label);
    auto popup = std::make_unique<Popup>();
    popup->SetText(tooltip);
    // Part 1 is also where OnCursorModeChanged looks for the popup when it changes the reclaim
    // text, so the two numbers must agree.
    button->SetTooltipPart(1, popup.release());
    Button* raw = button.get();
    parent.Children().Append(button.release());
    return raw;
}

}  // namespace

MicrotransactionPanel::MicrotransactionPanel()
    : InGamePanel(PanelPlacement::Left, L"Microtransactions", L"Art/2DArt/UIImages/IconPurchasesPanel", false, true)
{
    SetName(L"MicrotransactionPanel");
    background_ = GetImageReference(BackgroundImage);

    auto tabs = std::make_unique<TabContainerItemPopup>();
    tabs->SetName(L"tabs");
    // The size is cut to whole points, 18.7 becoming 18. A missing or non-positive constant gives
    // 0.
    const float* size = FindNumberConstant(L"$globalFontSizeNormal");
    tabs->SetFont(FontDescription(GetConstantText(L"$fontName").second, false, false,
                                  static_cast<uint16_t>(size != nullptr && *size > 0 ? std::trunc(*size) : 0.0f), 1.0f,
                                  false));
    tabs->SetForegroundColour(GetConstantColour(L"$globalTextColour").second);
    tabs->tab_alignment = kTabsCentre;
    tabs_ = tabs.get();
    Children().Append(tabs.release());
    tabs_->Layout();
    // These are connected before there are any tabs. The handlers check their indexes against
    // entries_, so an event without a matching entry does nothing.
    tabs_->TabSelected.Add(this, &MicrotransactionPanel::OnTabSelected);
    tabs_->TabsSwapped.Add(this, &MicrotransactionPanel::OnTabMoved);
    tabs_->drag_enabled = true;

    shopButton_ = MakeButton(*this, kShopX, ShopLabel, ShopTooltip);
    shopButton_->SetName(L"shopButton");
    shopButton_->Clicked.AddFixed([this](Control*) { OpenShop(); });
    reclaimButton_ = MakeButton(*this, kReclaimX, ReclaimLabel, ReclaimTooltip);
    reclaimButton_->Clicked.AddFixed([this](Control*) { ToggleReclaimMode(); });
    UpdateLayout();
}

MicrotransactionPanel::~MicrotransactionPanel()
{
    // Takes the handler off the session, which would otherwise keep calling a panel that is gone.
    SetSession(nullptr);
}

std::wstring MicrotransactionPanel::ShopAddress()
{
    return L"https://" + Utility::WidenString(Utility::GameWebHost()) + L"/shop/";
}

void MicrotransactionPanel::OpenShop()
{
    Utility::OpenWebPage(ShopAddress());
}

void MicrotransactionPanel::SetSession(Network::InstanceSession* session)
{
    if (session_ != nullptr) {
        session_->StashTabUpdated.Remove(this, &MicrotransactionPanel::OnTabInventoryChanged);
        // The grids belong to the tab pages and go with them, so the entries, which hold plain
        // pointers to those grids, are emptied in the same step.
        tabs_->RemoveAllTabs();
        entries_.clear();
    }
    session_ = session;
    if (session_ == nullptr) return;
    session_->StashTabUpdated.Add(this, &MicrotransactionPanel::OnTabInventoryChanged);
    const std::vector<Network::StashTabRecord>& records = session_->StashTabs();
    std::vector<uint16_t> listed;
    // Stops below kNoStashTab so that a real record never carries that number. Hidden tabs are
    // left out here and so get no entry at all.
    for (size_t i = 0; i < records.size() && i < Network::InstanceSession::kNoStashTab; ++i)
        if (records[i].hidden == 0) listed.push_back(static_cast<uint16_t>(i));
    // Stable, so tabs with equal positions keep record order: records 0, 1 and 2 at positions 2, 0
    // and 2 are listed as 1, 0, 2.
    std::stable_sort(listed.begin(), listed.end(),
                     [&](uint16_t a, uint16_t b) { return records[a].position < records[b].position; });
    for (uint16_t record : listed) {
        const Network::StashTabRecord& tab = records[record];
        // Entry i must describe tab i, as the other methods use one index for both. The entry goes
        // in before its tab, so a selection raised by adding the tab already finds it.
        entries_.push_back({nullptr, record, tab.position});
        Frame* page = tabs_->AddTab(tab.removeOnly != 0 ? tab.name + RemoveOnlySuffix : tab.name);
        const int32_t index = tabs_->GetTabCount() - 1;
        tabs_->SetTabColour(index, TabColour);
        page->ClearBorder();
        page->SetBackgroundImage(ImageReference());
        page->SetAutoSize(true, true);
        page->SetHorizontalAnchor(kAnchorCentre, 0.0f);
        // A colour of 0 means the tab has none of its own and keeps the default look.
        if (tab.colour != 0) {
            // The button keeps the colour: the container re-applies every tab's look
            // whenever it lays the strip out or the selection moves.
            TabButton& button = *tabs_->Tabs()[static_cast<size_t>(index)].button;
            button.text_colour = tab.colour;
            button.SetSelected(button.IsSelected());
        }
        // An inventory id of 0 means there is nothing to show yet. The entry's grid stays null,
        // which is what makes RequestTabOf ask for the tab when it is selected.
        if (tab.inventoryId != 0)
            CreateTabGrid(record);
        else
            RemoveTabGrid(record);
    }
    UpdateLayout();
}

// Turns a record number into its entry. The place written to at doubles as the tab index; when
// nothing is found, at is left untouched.
MicrotransactionTabEntry* MicrotransactionPanel::EntryOf(uint16_t record, size_t* at)
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].record == record) {
            if (at != nullptr) *at = i;
            return &entries_[i];
        }
    return nullptr;
}

void MicrotransactionPanel::CreateTabGrid(uint16_t record)
{
    size_t at = 0;
    MicrotransactionTabEntry* entry = EntryOf(record, &at);
    // Updates also arrive for records that have no tab here, such as hidden ones, and end at this
    // test.
    if (entry == nullptr || session_ == nullptr || record >= session_->StashTabs().size()) return;
    // A later update for the same tab replaces the grid, so a page never holds two.
    if (entry->grid != nullptr) RemoveTabGrid(record);
    auto grid = std::make_unique<InventoryGridControl>(*session_, true, session_->StashTabs()[record].inventoryId);
    Frame* page = tabs_->Tabs()[at].page;
    page->SetPadding(0, 0, 0, 0);
    // Only the height is set; x stays as the grid's own constructor left it.
    grid->SetPosition(grid->GetPosition().x, kGridY);
    entry->grid = grid.get();
    page->Children().Append(grid.release());
    UpdateLayout();
}

void MicrotransactionPanel::RemoveTabGrid(uint16_t record)
{
    size_t at = 0;
    MicrotransactionTabEntry* entry = EntryOf(record, &at);
    if (entry == nullptr) return;
    Frame* page = tabs_->Tabs()[at].page;
    while (page->Children().Count() > 0) page->Children().Delete(page->Children().At(0));
    // The grid was deleted with the page's children. Null also makes the tab count as not yet
    // loaded, so selecting it asks the server again.
    entry->grid = nullptr;
}

void MicrotransactionPanel::UpdateLayout()
{
    // Lays the strip out first because its height is needed next. A strip 30 high puts the
    // container at y 235 with height 856, so the pages still start at 265 whatever the strip's
    // height.
    tabs_->Layout();
    const float strip = tabs_->ButtonsContainer() != nullptr ? tabs_->ButtonsContainer()->GetHeight() : 0.0f;
    tabs_->SetPosition(kTabsX, kTabsBottom - strip);
    tabs_->SetSize(kTabsWidth, strip + kPagesHeight);
}

void MicrotransactionPanel::OnTabMoved(const int32_t& index, const int32_t& other)
{
    if (index < 0 || other < 0 || static_cast<size_t>(index) >= entries_.size() ||
        static_cast<size_t>(other) >= entries_.size())
        return;
    // Repeats the swap the container made with its tabs, which keeps entry i and tab i together.
    std::swap(entries_[static_cast<size_t>(index)], entries_[static_cast<size_t>(other)]);
    SendTabPositions();
}

// Reports just the entries whose stored position differs from their place. After swapping the ends
// of 0, 1, 2 the entries hold 2, 1, 0, so two messages go out and the middle tab is not sent.
// Positions with gaps, such as 0, 3, 5, are closed up to 0, 1, 2 by the first move.
void MicrotransactionPanel::SendTabPositions()
{
    if (session_ == nullptr) return;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].position == i) continue;
        session_->MoveStashTab(entries_[i].record, static_cast<uint16_t>(i));
        // Storing the new position keeps the next call from sending the same move again.
        entries_[i].position = static_cast<uint16_t>(i);
    }
}

void MicrotransactionPanel::RequestTabOf(int32_t index)
{
    if (session_ == nullptr || index < 0 || static_cast<size_t>(index) >= entries_.size()) return;
    const MicrotransactionTabEntry& entry = entries_[static_cast<size_t>(index)];
    // A tab that has its grid is not asked for again. The answer comes back through
    // StashTabUpdated and OnTabInventoryChanged, which makes the grid.
    if (entry.grid == nullptr) session_->RequestStashTab(entry.record);
}

void MicrotransactionPanel::OnTabSelected(const int32_t& index, Frame* const&)
{
    // A hidden panel asks for nothing. OnVisibilityChanged makes up for it by asking for the
    // selected tab when the panel is shown.
    if (IsVisible()) RequestTabOf(index);
}

void MicrotransactionPanel::OnVisibilityChanged()
{
    InGamePanel::OnVisibilityChanged();
    if (IsVisible() && !entries_.empty()) RequestTabOf(tabs_->GetSelectedTab());
}

void MicrotransactionPanel::OnTabInventoryChanged(const uint16_t& record)
{
    CreateTabGrid(record);
}

void MicrotransactionPanel::ToggleReclaimMode()
{
    // Both cursor functions are needed, one to read the mode and one to set it. The chat line is
    // optional and tested where it is used.
    if (session_ == nullptr || !cursor_.mode || !cursor_.setMode) return;
    const int32_t mode = cursor_.mode();
    if (mode == 0) {
        cursor_.setMode(ReclaimMode);
        if (cursor_.chatLine) cursor_.chatLine(ReclaimHint);
    } else if (mode == ReclaimMode) {
        cursor_.setMode(0);
    } else if (cursor_.chatLine) {
        // The cursor is busy with something else: its mode is left alone and the player is told to
        // empty it first.
        cursor_.chatLine(EmptyCursorHint);
    }
}

// The button's text follows the mode reported here and not the click, so it is also right when
// reclaim mode ends by some other way.
void MicrotransactionPanel::OnCursorModeChanged(int32_t mode)
{
    const bool reclaiming = mode == ReclaimMode;
    reclaimButton_->SetText(reclaiming ? CancelReclaimLabel : ReclaimLabel);
    if (auto* popup = dynamic_cast<Popup*>(reclaimButton_->GetTooltipPart(1)))
        popup->SetText(reclaiming ? CancelReclaimTooltip : ReclaimTooltip);
}

void MicrotransactionPanel::DrawBackground(const DrawContext& context)
{
    InGamePanel::DrawBackground(context);
    // Drawn after the base class's background, so the image lies over it.
    DrawImageAt(context, background_, kBackgroundX, kBackgroundY);
}

void MicrotransactionPanel::OnResized()
{
    InGamePanel::OnResized();
    // A resize can reach this override while the constructor is still running and the container is
    // not made yet.
    if (tabs_ != nullptr) UpdateLayout();
}

void MicrotransactionPanel::OnScaleChanged()
{
    InGamePanel::OnScaleChanged();
    if (tabs_ != nullptr) UpdateLayout();
}

}  // namespace UI
