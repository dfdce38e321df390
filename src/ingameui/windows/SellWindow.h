// SellWindow: the "Sell" window, the vendor sale (trade id 0) as a trade panel into which
// the player puts the items to sell. The first sale update makes the panel, later ones
// update it, the sale's end removes it. Its close button asks the server to cancel the
// sale and leaves the window open until the server ends it.
#pragma once

#include "ingameui/windows/InGameWindow.h"
#include "ingameui/windows/TradePanel.h"
#include "network/SharedRecords.h"

#include <cstdint>
#include <string>

namespace Network {
class InstanceSession;
}

namespace UI {

class SellWindow : public InGameWindow {
public:
    static inline const std::wstring Hint = L"Place your items here to offer them to the vendor";

    // Missing art throws Resource::Exception.
    explicit SellWindow(InterfaceSound sound = {});
    ~SellWindow() override;

    // Moves the trade subscriptions to the session (null: none) and drops the panel.
    void SetSession(Network::InstanceSession* session);
    Network::InstanceSession* Session() const { return session_; }

    void OnTradeUpdate(const Network::TradeRequestRecord& record);
    void OnTradeClosed(const uint32_t& tradeId, const uint8_t& success);
    // The close button: message 70 with 0 while a session is bound.
    void CancelSale(Control* = nullptr);

    // Null while there is no sale.
    TradePanel* Panel() const { return panel_; }

private:
    void RemovePanel();

    InterfaceSound sound_;
    Network::InstanceSession* session_ = nullptr;
    TradePanel* panel_ = nullptr;
};

}  // namespace UI
