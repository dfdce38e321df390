// The sell window: the vendor sale's trade panel, made by the first sale update.
#include "ingameui/windows/SellWindow.h"

#include "network/instance/InstanceSession.h"
#include "ui/controls/ClickableFrame.h"

namespace UI {

SellWindow::SellWindow(InterfaceSound sound)
    : InGameWindow(L"Sell", L"Art/2DArt/UIImages/IconPurchasesPanel", true, true, true, true), sound_(std::move(sound))
{
    SetName(L"SellWindow");
    if (CloseButton() != nullptr) CloseButton()->Clicked.Add(this, &SellWindow::CancelSale);
}

SellWindow::~SellWindow()
{
    SetSession(nullptr);
}

void SellWindow::SetSession(Network::InstanceSession* session)
{
    RebindTradeHandlers(*this, session_, session, &SellWindow::RemovePanel);
}

void SellWindow::RemovePanel()
{
    if (panel_ == nullptr) return;
    Children().Delete(panel_);
    panel_ = nullptr;
}

void SellWindow::OnTradeUpdate(const Network::TradeRequestRecord& record)
{
    // Trades with other players are the trade window's.
    if (record.requestId != 0 || session_ == nullptr) return;
    if (panel_ != nullptr) {
        panel_->Apply(record, false);
        return;
    }
    // The vendor's offer needs no viewing, shows no item levels, and neither grid glows
    // nor does a delay run.
    auto panel = std::make_unique<TradePanel>(*session_, record, Hint, TradePanelFlags{}, sound_);
    panel_ = panel.get();
    Children().Append(panel.release());
    panel_->SetHorizontalAnchor(kAnchorCentre, panel_->GetX());
    const Frame* bar = TitleBar();
    panel_->SetY(bar != nullptr ? bar->GetY() + bar->GetHeight() + 10.0f : 10.0f);
    SetSize(panel_->GetWidth(), panel_->GetY() + panel_->GetHeight());
    panel_->ApplyHorizontalAnchor();
    panel_->Apply(record, false);
}

void SellWindow::OnTradeClosed(const uint32_t& tradeId, const uint8_t&)
{
    if (tradeId == 0) RemovePanel();
}

void SellWindow::CancelSale(Control*)
{
    if (session_ != nullptr) session_->SendValue70(0);
}

}  // namespace UI
