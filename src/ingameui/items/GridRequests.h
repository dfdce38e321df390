// The requests an item grid makes of the server: picking up, placing, socketing,
// merging, using, splitting, moving into and out of the stash, offering into a trade,
// applying one item to another and reclaiming cosmetic effects. The server decides every
// inventory change; a grid only sends and waits for its inventories to change. A few
// requests are guarded here by client-side checks with their own questions and chat
// lines (effects and socketed gems in trades, effects an applied item would destroy,
// reclaiming from an item without effects).
#pragma once

#include "audio/AudioDevice.h"
#include "data/BaseItemTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Items {
class Item;
}
namespace Network {
class InstanceSession;
struct StashTabRecord;
}

namespace UI {

class ConfirmationWindow;
class Control;
class TickDialog;

// What the requests read of the game cursor and tell it (the HUD's cursor is one).
class RequestCursor {
public:
    // The cursor holds an item of another inventory, at half size, to apply it.
    static constexpr int32_t BorrowedHalfMode = 2;

    virtual void SetHeldItem(uint32_t inventoryId, int32_t mode, bool own, uint32_t itemId, bool extraFlag,
                             uint32_t extraValue) = 0;
    // The held item, or null.
    virtual const Items::Item* GetHeldItem() const = 0;
    virtual uint32_t GetInventoryId() const = 0;
    virtual uint32_t GetItemId() const = 0;

protected:
    ~RequestCursor() = default;
};

// The texts of the guarded requests.
namespace GridRequestTexts {
inline constexpr const wchar_t* kEffectsNotTradable = L"Items with microtransaction effects cannot be traded.";
inline constexpr const wchar_t* kOk = L"Ok";
inline constexpr const wchar_t* kSocketedGem = L"<fg:rgb(255,0,0)>{Item has a socketed gem.}";
inline constexpr const wchar_t* kNpcGemsLost = L"<fg:rgb(255,0,0)>{Gems in items traded with an NPC will be lost.}";
inline constexpr const wchar_t* kPlaceAnyway = L"Place into trade anyway?";
inline constexpr const wchar_t* kYes = L"Yes";
inline constexpr const wchar_t* kNo = L"No";
inline constexpr const wchar_t* kNothingToReclaim = L"Item doesn't have any cosmetic effects to reclaim.";
inline constexpr const wchar_t* kAlreadyHas = L"Item already has ";
inline constexpr const wchar_t* kWouldDestroy = L"Applying this item will destroy these existing effects:";
inline constexpr const wchar_t* kApply = L"Apply";
inline constexpr const wchar_t* kCancel = L"Cancel";
}  // namespace GridRequestTexts

// What an item holds that stops or questions a trade: effects win over gems.
enum class TradeCheck { Clear, Effects, SocketedGem };

// Effects when the item or a gem in one of its first six sockets carries one; else a
// socketed gem when one of those sockets holds any item; else clear.
TradeCheck CheckTradeItem(const Items::Item& item);

// Whether the item or a gem in one of its first six sockets carries an effect.
bool HasCosmeticEffects(const Items::Item& item);

// Whether using the item should sound: an item without charges always does, one with
// charges only while it has at least a use's worth.
bool UseSounds(const Items::Item& item);

// The sound an item makes when used or applied (its type's base item sound), or none.
Audio::SoundHandle ItemUseSound(const Items::Item& item);

// The effect the item would apply, looked up by its base item type in the effect table
// of the default resource manager; none when the item has no base type or no row names it.
Data::RowRef<Data::ItemisedVisualEffect_Row> AppliedEffectOf(const Items::Item& item);

// What applying `effect` to `target` does to the effects already on it: the names of
// the effects it would destroy, newest first, and whether one of them is the same
// effect (then nothing is sent). Empty when the effect does not apply to the target's
// class.
struct EffectClash {
    std::vector<std::wstring> destroyed;
    std::optional<std::wstring> alreadyHas;
};
EffectClash FindEffectClash(const Data::ItemisedVisualEffect_Row& effect, const Items::Item& target);

// Where a Ctrl-click moves an item while no trade is open: nowhere while the stash panel
// is hidden (no tab); into the current tab from an ordinary inventory (kind 0); out of
// the stash when the grid shows the current tab's inventory; else nowhere.
enum class StashMove { None, IntoTab, OutOfTab };
StashMove ChooseStashMove(std::optional<uint16_t> tab, uint32_t inventoryKind, uint32_t inventoryId,
                          const std::vector<Network::StashTabRecord>& tabs);

// Everything outside the grid that the requests read or drive. Pointers may be null:
// a request whose session is null sends nothing; a question without its window, a chat
// line without its window and a sound without a player are dropped.
struct GridRequestContext {
    Network::InstanceSession* session = nullptr;
    RequestCursor* cursor = nullptr;
    ConfirmationWindow* confirmation = nullptr;
    // Adds a line of the local channel, without a sender, to the chat.
    std::function<void(const std::wstring&)> chatLine;
    TickDialog* splitStack = nullptr;
    // The open trade's id (0: the sale to a vendor); -1, or no function, while no trade
    // or sell window is open.
    std::function<int64_t()> openTradeId;
    // While the stash panel is shown: its current tab's index (0xFFFF without one);
    // nothing while it is hidden or there is no function.
    std::function<std::optional<uint16_t>()> stashPanelTab;
    // Plays an item's sound; without a function, the audio device plays it unpositioned.
    std::function<void(const Audio::SoundHandle&)> playSound;
};

// The requests of one grid: its inventory, whether that inventory is of the local
// player's own set, and the context. Questions asked here hold copies of the values they
// send, never the grid, so a grid may go while its question is shown.
class GridRequests {
public:
    GridRequests() = default;
    GridRequests(GridRequestContext context, uint32_t inventoryId, bool ownSet);

    GridRequestContext& Context() { return context_; }
    const GridRequestContext& Context() const { return context_; }
    uint32_t InventoryId() const { return inventoryId_; }
    bool OwnSet() const { return ownSet_; }
    // -1 without a trade function.
    int64_t OpenTradeId() const;

    // 17: the item of this inventory into the cursor.
    void SendPickUp(uint32_t itemId) const;
    // 19: the held item at the cell.
    void SendPlaceAt(uint32_t x, uint32_t y) const;
    // 20 and 21: the gem out of, or the held gem into, that socket of the item.
    void SendUnsocketGem(uint32_t itemId, uint32_t socket) const;
    void SendSocketGem(uint32_t itemId, uint32_t socket) const;
    // 28: the held stack onto the item under it.
    void SendMergeStack(uint32_t itemId) const;
    // 36 through the session's own checks; when sent, the item's sound unless its
    // charges are short of a use. Whether it was sent.
    bool SendUseItem(uint32_t itemId) const;
    // The cursor holds the item to be applied to another (mode 2, half size).
    void PickUpToApply(uint32_t itemId) const;
    // 48: the item the cursor holds by reference placed at the cell, with the value's
    // low byte.
    void SendTakeReferenced(uint32_t x, uint32_t y, uint32_t heldItemId, uint32_t value) const;
    // 49: the held-by-reference gem into that socket of the item.
    void SendSocketReferencedGem(uint32_t itemId, uint32_t socket, uint32_t heldGemItemId, uint32_t value) const;
    // 72: the item back out of the local trade offer.
    void SendWithdrawOffer(uint32_t itemId) const;
    // While no trade or sell window is open and the item stacks above one: the split
    // window opened on it, its box just above the control, whose tooltip closes.
    void OpenSplitStack(Control& itemControl, uint32_t itemId) const;
    // Ctrl-click: into or out of the current stash tab (98, 99) while no trade is open;
    // else into the trade (71 at any free cell) after the trade checks.
    void QuickMove(uint32_t itemId) const;
    // The cursor's item into the local trade offer at the cell (71), after the trade
    // checks.
    void OfferHeldItem(uint32_t x, uint32_t y) const;
    // 37: the source item (of the local player's set) applied to the target item of this
    // grid, after asking about the effects it would destroy.
    void ApplyItemToItem(uint32_t sourceInventoryId, uint32_t sourceItemId, uint32_t targetItemId) const;
    // 109 for an item with effects; else the chat line. Item id 0 does nothing.
    void ReclaimCosmetic(uint32_t itemId) const;

    // The item of this grid's inventory, or null.
    const Items::Item* FindItem(uint32_t itemId) const;

private:
    // The trade checks' notice or question; `send` runs at once when the item is clear.
    void OfferAfterChecks(const Items::Item& item, bool swapButtons, std::function<void()> send) const;
    void PlayUseSound(const Items::Item& item) const;
    void AddChatLine(const std::wstring& text) const;

    GridRequestContext context_;
    uint32_t inventoryId_ = 0;
    bool ownSet_ = true;
};

}  // namespace UI
