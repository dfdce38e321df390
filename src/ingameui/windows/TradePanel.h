// TradePanel: one trade as the player sees it: the other party's offer above the player's
// own, both 12 x 5 grids on the session's second inventory set, the accept and cancel
// buttons and a status line. The server's flags drive the accept button; an item taken
// out of the partner's offer holds acceptance back for two seconds with a countdown.
// The trade window shows one per trade, the sell window one for the vendor sale.
#pragma once

#include "items/InventoryGrid.h"
#include "network/SharedRecords.h"
#include "ui/Frame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Network {
class InstanceSession;
}

namespace UI {

class Button;
class ItemContainer;
class Label;
class PartnerOfferGrid;
class TimerControl;
class TradeOfferGrid;

// Plays a sound file unpositioned; the default loads it from the default resource
// manager and logs a file that cannot be played.
using InterfaceSound = std::function<void(const std::wstring& path)>;
void PlayInterfaceSound(const std::wstring& path);

// Moves a trade-showing window's handlers (its OnTradeUpdate and OnTradeClosed) from the
// bound session to `next` (null: none); `drop` forgets what the window showed in between.
template <class Window, class Session>
void RebindTradeHandlers(Window& window, Session*& bound, Session* next, void (Window::*drop)())
{
    if (bound != nullptr) {
        bound->TradeRequestUpdated.Remove(&window, &Window::OnTradeUpdate);
        bound->TradeEnded.Remove(&window, &Window::OnTradeClosed);
    }
    (window.*drop)();
    bound = next;
    if (bound == nullptr) return;
    bound->TradeRequestUpdated.Add(&window, &Window::OnTradeUpdate);
    bound->TradeEnded.Add(&window, &Window::OnTradeClosed);
}

// The bits of a trade record's flags.
namespace TradeFlags {
inline constexpr uint32_t Active = 1u << 0;
inline constexpr uint32_t RequestAccepted = 1u << 1;
inline constexpr uint32_t LocalAccepted = 1u << 2;
inline constexpr uint32_t PartnerAccepted = 1u << 3;
inline constexpr uint32_t HasRoom = 1u << 4;
}  // namespace TradeFlags

namespace TradeTexts {
inline const std::wstring Accept = L"Accept";
inline const std::wstring CancelAccept = L"Cancel Accept";
inline const std::wstring Accepted = L"Accepted!";
inline const std::wstring Cancel = L"Cancel";
inline const std::wstring NoRoom = L"Not enough space to accept this trade";
inline const std::wstring MustView = L"Mouse over each item to enable accept";
inline const std::wstring YourOffer = L"Your Offer";
inline const std::wstring PartnerOffer = L"'s Offer";
}  // namespace TradeTexts

// The panel's four switches, fixed when it is made.
struct TradePanelFlags {
    bool mustView = false;           // every partner item hovered before accepting
    bool partnerItemLevels = false;  // the partner's items show their item level
    bool acceptGlow = false;         // the grids glow green for whoever accepted
    bool acceptDelay = false;        // a removal from the partner's offer holds accepting back
};

class TradePanel : public Frame, private Items::InventoryGridListener {
public:
    static constexpr uint32_t AcceptedGlow = 0x0500BA00u;
    static constexpr uint32_t RemovedGlow = 0x05BA0000u;
    static constexpr uint32_t StatusColour = 0xFFFF0000u;
    static constexpr float AcceptDelaySeconds = 2.0f;
    static constexpr float ButtonWidth = 215.0f;
    static constexpr float GlowInset = -24.0f;
    static constexpr const wchar_t* RemoveItemSound = L"Audio/Sound Effects/UI/Trade/RemoveItem.ogg";
    static constexpr const wchar_t* GlowArt = L"Art/2DArt/UIImages/Borders/TradeInventoryGlow";

    // The grids on the record's own (value1) and partner (value2) offer inventories of
    // the session's second set. Missing art throws Resource::Exception.
    TradePanel(Network::InstanceSession& session, const Network::TradeRequestRecord& state, const std::wstring& hint,
               const TradePanelFlags& flags, InterfaceSound sound = {});
    ~TradePanel() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Runs the timer, then shows the countdown while it runs.
    void Update(float now, float elapsed) override;

    // The panel's update: keeps the state and sets buttons, status, glows and the delay.
    // `partnerRemoved`: an item just left the partner's offer.
    void Apply(const Network::TradeRequestRecord& state, bool partnerRemoved = false);

    const Network::TradeRequestRecord& State() const { return state_; }
    const TradePanelFlags& Flags() const { return flags_; }
    TradeOfferGrid& OwnGrid() const { return *ownGrid_; }
    PartnerOfferGrid& PartnerGrid() const { return *partnerGrid_; }
    Button& AcceptButton() const { return *acceptButton_; }
    Button& CancelButton() const { return *cancelButton_; }
    Label& StatusLabel() const { return *status_; }
    Label& PartnerLabel() const { return *partnerLabel_; }
    Label& OwnLabel() const { return *ownLabel_; }
    // The accept button's text as set (the button shows it lower-cased).
    const std::wstring& AcceptText() const { return acceptText_; }
    // Whether the accept delay runs (never without the delay flag).
    bool DelayRunning() const;

private:
    void OnItemPlaced(Items::InventoryGrid& grid, const Items::Item& item, const Items::PlacedItem& area) override;
    void OnItemRemoved(Items::InventoryGrid& grid, const Items::Item& item) override;
    void OnViewedChanged();
    void OnDelayOver();
    void OnButtonClicked(Control* button);
    void SetAcceptText(const std::wstring& text);
    void SetStatus(const std::wstring& text);
    size_t ItemCount(const ItemContainer& grid) const;

    Network::InstanceSession* session_;
    Network::TradeRequestRecord state_;
    TradePanelFlags flags_;
    InterfaceSound sound_;
    TradeOfferGrid* ownGrid_ = nullptr;
    PartnerOfferGrid* partnerGrid_ = nullptr;
    // The offers' inventories, kept so that the panel leaves them as listener even after
    // the session dropped them.
    std::shared_ptr<Items::InventoryGrid> ownInventory_;
    std::shared_ptr<Items::InventoryGrid> partnerInventory_;
    Label* partnerLabel_ = nullptr;
    Label* ownLabel_ = nullptr;
    Label* status_ = nullptr;
    Button* acceptButton_ = nullptr;
    Button* cancelButton_ = nullptr;
    TimerControl* timer_ = nullptr;
    std::wstring acceptText_;
};

}  // namespace UI
