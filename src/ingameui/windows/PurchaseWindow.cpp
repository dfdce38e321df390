// The purchase window.
#include "ingameui/windows/PurchaseWindow.h"

#include "ingameui/items/ItemGrids.h"
#include "ingameui/windows/WindowConstants.h"
#include "ui/controls/TabContainer.h"

#include <algorithm>

namespace UI {

PurchaseWindow::PurchaseWindow() : OfferWindow(L"Purchase", UiArt(L"IconPurchasesPanel"), kCaption)
{
    SetName(L"PurchaseWindow");
}

PurchaseWindow::~PurchaseWindow() = default;

// The grids are children of the tab pages and go with the container; grids_ holds plain pointers
// to them and has to be emptied in the same step, or LayOut would walk deleted grids.
void PurchaseWindow::Clear()
{
    if (tabs_ != nullptr) Children().Delete(tabs_);
    tabs_ = nullptr;
    grids_.clear();
}

void PurchaseWindow::Open(const std::vector<uint32_t>& inventoryIds)
{
    Clear();
    tabs_ = AppendNew<TabContainerItemPopup>(*this);
    tabs_->SetName(L"tabs");
    tabs_->tab_alignment = kTabsCentre;
    for (size_t i = 0; i < inventoryIds.size(); ++i) {
        Frame* page = tabs_->AddTab(L"-" + std::to_wstring(i + 1) + L"-");
        page->SetAutoSpan(true, true);
        // The tab has already been added by now, so without a session the pages exist but grids_
        // stays empty.
        if (session_ == nullptr) continue;
        auto* grid = new ShopItemGrid(*session_, inventoryIds[i], true, false);
        // Tags and names count from 0 while the tab captions count from 1: the tab "-1-" holds
        // "ShopGrid0" with tag 0.
        grid->SetTagValue(static_cast<uint32_t>(i));
        grid->SetName(L"ShopGrid" + std::to_wstring(i));
        page->Children().Append(grid);
        grids_.push_back(grid);
    }
    SetVisible(true);
    LayOut();
}

// Sizes the tabs for the largest width and height among all grids, so one size fits every page.
// With grids up to 300 by 400 and a bar of 40, the tabs become 310 by 450: the added 10 leaves the
// inset of 5 on both sides of the grid.
void PurchaseWindow::LayOut()
{
    // A screen resize can come while the window is empty.
    if (tabs_ == nullptr) return;
    const float captionBottom = PlaceCaption();
    float widest = 0.0f, highest = 0.0f;
    for (const ShopItemGrid* grid : grids_) {
        widest = std::max(widest, grid->GetWidth());
        highest = std::max(highest, grid->GetHeight());
    }
    const Frame* bar = tabs_->ButtonsContainer();
    const float barHeight = bar != nullptr ? bar->GetHeight() : 0.0f;
    tabs_->SetPosition(0.0f, captionBottom + kSpacing);
    tabs_->SetSize(widest + kSpacing, highest + barHeight + kSpacing);
    for (ShopItemGrid* grid : grids_) grid->SetPosition(kGridInset, kGridInset);
    SetSize(tabs_->GetWidth(), tabs_->GetY() + tabs_->GetHeight());
}

void PurchaseWindow::OnScreenResized(ScreenSize size)
{
    OfferWindow::OnScreenResized(size);
    LayOut();
}

}  // namespace UI
