// The trade window: a tab per trade, created, updated, brought forward and closed as the
// session reports trades.
#include "ingameui/windows/TradeWindow.h"

#include "network/instance/InstanceSession.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/TabContainer.h"
#include "ui/text/MarkupFormatter.h"

#include <algorithm>

namespace UI {

TradeWindow::TradeWindow(InterfaceSound sound)
    : InGameWindow(L"Trade", L"", true, true, true, true),
      sound_(sound ? std::move(sound) : InterfaceSound(PlayInterfaceSound))
{
    SetName(L"TradeWindow");
    auto tabs = std::make_unique<TabContainerItemPopup>();
    tabs_ = tabs.get();
    Children().Append(tabs.release());
    tabs_->SetPosition(0.0f, (TitleBar() != nullptr ? TitleBar()->GetHeight() : 0.0f) + 15.0f);
    tabs_->TabSelected.Add(this, &TradeWindow::OnTabSelected);
    if (CloseButton() != nullptr) CloseButton()->Clicked.Add(this, &TradeWindow::OnCloseClicked);
}

TradeWindow::~TradeWindow()
{
    SetSession(nullptr);
}

void TradeWindow::SetSession(Network::InstanceSession* session)
{
    RebindTradeHandlers(*this, session_, session, &TradeWindow::RemoveAllTrades);
}

void TradeWindow::RemoveAllTrades()
{
    quiet_ = true;
    tabs_->RemoveAllTabs();
    quiet_ = false;
    entries_.clear();
    selected_ = -1;
}

TradePanel* TradeWindow::PanelOf(uint32_t tradeId) const
{
    for (const Entry& entry : entries_)
        if (entry.tradeId == tradeId) return entry.panel;
    return nullptr;
}

void TradeWindow::OnTradeUpdate(const Network::TradeRequestRecord& record)
{
    // Trade id 0 is the vendor sale, the sell window's.
    if (record.requestId == 0 || session_ == nullptr) return;
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry& entry) { return entry.tradeId == record.requestId; });
    if (found == entries_.end()) {
        const TradePanelFlags flags{true, true, true, true};
        auto panel = std::make_unique<TradePanel>(*session_, record, Hint, flags, sound_);
        TradePanel* made = panel.get();
        const int32_t index = tabs_->GetTabCount();
        Frame* page = tabs_->AddTab(record.text);
        // Partner names come from other players: the tab shows them as they are.
        if (TabButton* button = tabs_->Tabs()[static_cast<size_t>(index)].button) {
            button->Label()->SetFormatter(std::make_shared<PlainTextFormatter>());
            button->Label()->SetText(record.text);
        }
        page->Children().Append(panel.release());
        made->SetY(18.0f);
        made->SetHorizontalAnchor(kAnchorCentre, 0.0f);
        const float bar = tabs_->ButtonsContainer()->GetHeight();
        tabs_->SetSize(made->GetWidth() + 36.0f, bar + 18.0f + made->GetHeight() + 18.0f);
        SetSize(tabs_->GetWidth(), tabs_->GetY() + tabs_->GetHeight());
        made->ApplyHorizontalAnchor();
        entries_.push_back({record.requestId, record, made});
        made->Apply(record, false);
        found = entries_.end() - 1;
    } else {
        if ((record.flags & TradeFlags::PartnerAccepted) != 0 &&
            (found->first.flags & TradeFlags::PartnerAccepted) == 0)
            sound_(AcceptTradeSound);
        found->panel->Apply(record, false);
    }
    // The server made this trade the active one: its tab comes forward, and the tab change is
    // answered as any other. The first trade's tab is in front from its creation, before the
    // trade had an entry: nothing changes then, and nothing is sent.
    if ((record.flags & TradeFlags::Active) != 0 && selected_ != static_cast<int64_t>(record.requestId)) {
        const auto index = static_cast<int32_t>(found - entries_.begin());
        if (tabs_->GetSelectedTab() == index) selected_ = record.requestId;
        else tabs_->SelectTab(index);
    }
}

void TradeWindow::OnTradeClosed(const uint32_t& tradeId, const uint8_t& success)
{
    if (tradeId == 0) return;
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.tradeId == tradeId; });
    if (found == entries_.end()) return;
    sound_(success != 0 ? SuccessfulTradeSound : CancelTradeSound);
    const auto index = static_cast<int32_t>(found - entries_.begin());
    entries_.erase(found);
    quiet_ = true;
    tabs_->RemoveTab(index);
    quiet_ = false;
    if (selected_ == static_cast<int64_t>(tradeId)) selected_ = -1;
    // An empty window would only offer a close button that cancels nothing.
    if (entries_.empty()) SetVisible(false);
}

void TradeWindow::OnTabSelected(int32_t index, Frame*)
{
    if (quiet_ || index < 0 || static_cast<size_t>(index) >= entries_.size()) return;
    const uint32_t tradeId = entries_[static_cast<size_t>(index)].tradeId;
    selected_ = tradeId;
    if (session_ != nullptr) session_->AcceptTradeRequest(tradeId);
}

void TradeWindow::OnCloseClicked(Control*)
{
    if (selected_ != -1 && session_ != nullptr) session_->SendValue70(static_cast<uint32_t>(selected_));
}

}  // namespace UI
