// TradeWindow: the "Trade" window, one tab per open trade with another player, each
// holding that trade's panel. It follows the session's trade updates and ends: the
// first update of a trade opens its tab, later ones update its panel, an active trade
// brings its tab forward. Choosing a tab tells the server which trade is active; the
// close button cancels the selected trade only. The vendor sale (trade id 0) is the
// sell window's.
#pragma once

#include "ingameui/windows/InGameWindow.h"
#include "ingameui/windows/TradePanel.h"
#include "network/SharedRecords.h"

#include <cstdint>
#include <vector>

namespace Network {
class InstanceSession;
}

namespace UI {

class TabContainerItemPopup;

class TradeWindow : public InGameWindow {
public:
    static constexpr const wchar_t* AcceptTradeSound = L"Audio/Sound Effects/UI/Trade/AcceptTrade.ogg";
    static constexpr const wchar_t* SuccessfulTradeSound = L"Audio/Sound Effects/UI/Trade/SuccessfulTrade.ogg";
    static constexpr const wchar_t* CancelTradeSound = L"Audio/Sound Effects/UI/Trade/CancelTrade.ogg";
    static inline const std::wstring Hint = L"Place items you want to trade here";

    struct Entry {
        uint32_t tradeId = 0;
        // The record the trade's tab was made with; never replaced.
        Network::TradeRequestRecord first;
        TradePanel* panel = nullptr;
    };

    // Missing art throws Resource::Exception.
    explicit TradeWindow(InterfaceSound sound = {});
    ~TradeWindow() override;

    // Moves the trade subscriptions to the session (null: none) and drops every trade.
    void SetSession(Network::InstanceSession* session);
    Network::InstanceSession* Session() const { return session_; }

    void OnTradeUpdate(const Network::TradeRequestRecord& record);
    // Takes the trade's tab; the window hides when no trade is left.
    void OnTradeClosed(const uint32_t& tradeId, const uint8_t& success);

    // The selected trade's id, -1 while none.
    int64_t SelectedTrade() const { return selected_; }
    const std::vector<Entry>& Entries() const { return entries_; }
    TradePanel* PanelOf(uint32_t tradeId) const;
    TabContainerItemPopup& Tabs() const { return *tabs_; }

private:
    void OnTabSelected(int32_t index, Frame* page);
    void OnCloseClicked(Control*);
    void RemoveAllTrades();

    InterfaceSound sound_;
    Network::InstanceSession* session_ = nullptr;
    std::vector<Entry> entries_;
    int64_t selected_ = -1;
    TabContainerItemPopup* tabs_ = nullptr;
    // Set while a tab goes or the server's active trade comes forward: the selection that
    // moves then is not the player's choice and is not sent.
    bool quiet_ = false;
};

}  // namespace UI
