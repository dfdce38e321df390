// The purchase window.
#include "ingameui/windows/PurchaseWindow.h"

#include "ingameui/items/ItemGrids.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/TabContainer.h"

#include <algorithm>

namespace UI {

PurchaseWindow::PurchaseWindow()
    : InGameWindow(L"Purchase", UiArt(L"IconPurchasesPanel"), true, true, true, true)
{
    SetName(L"PurchaseWindow");
    captionLabel_ = AppendNew<Label>(*this);
    captionLabel_->SetName(L"caption");
    captionLabel_->SetText(kCaption);
    captionLabel_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    captionLabel_->SetForegroundColour(WindowColour(L"$globalLabelTextColour"));
    CloseButton()->Clicked.AddFixed([this](Control*) { Close(true); });
}

PurchaseWindow::~PurchaseWindow() = default;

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
        if (session_ == nullptr) continue;
        auto* grid = new ShopItemGrid(*session_, inventoryIds[i], true, false);
        grid->SetTagValue(static_cast<uint32_t>(i));
        page->Children().Append(grid);
        grids_.push_back(grid);
    }
    SetVisible(true);
    LayOut();
}

void PurchaseWindow::LayOut()
{
    if (tabs_ == nullptr) return;
    const Frame* titleBar = TitleBar();
    const float titleBottom = titleBar != nullptr ? titleBar->GetY() + titleBar->GetHeight() : 0.0f;
    captionLabel_->SetPosition(kSpacing, titleBottom + kSpacing);
    float widest = 0.0f, highest = 0.0f;
    for (const ShopItemGrid* grid : grids_) {
        widest = std::max(widest, grid->GetWidth());
        highest = std::max(highest, grid->GetHeight());
    }
    const Frame* bar = tabs_->ButtonsContainer();
    const float barHeight = bar != nullptr ? bar->GetHeight() : 0.0f;
    tabs_->SetPosition(0.0f, captionLabel_->GetY() + captionLabel_->GetHeight() + kSpacing);
    tabs_->SetSize(widest + kSpacing, highest + barHeight + kSpacing);
    for (ShopItemGrid* grid : grids_) grid->SetPosition(kGridInset, kGridInset);
    SetSize(tabs_->GetWidth(), tabs_->GetY() + tabs_->GetHeight());
}

void PurchaseWindow::OnScreenResized(ScreenSize size)
{
    InGameWindow::OnScreenResized(size);
    LayOut();
}

void PurchaseWindow::Close(bool sendEnd)
{
    if (!IsShownOnScreen()) return;
    SetVisible(false);
    Clear();
    if (sendEnd && session_ != nullptr) session_->SendEndInteraction();
    ReleaseReferencedHold();
}

}  // namespace UI
