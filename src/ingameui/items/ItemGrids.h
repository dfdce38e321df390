// The six concrete item grids: the HUD's flask bar, the inventory panel's flask slots,
// the ordinary inventory grid (equipment slots, the main inventory, stash and
// microtransaction tabs, the map receptacle), the local and partner trade offers, and the
// shop and reward grids. They differ in which requests their operations send and in a
// few drawing details.
#pragma once

#include "app/CallbackList.h"
#include "ingameui/items/ItemContainer.h"

#include <cstdint>
#include <set>
#include <string>

namespace UI {

class AdvancedLabel;

// A grid whose requests do nothing: the grids below override the few they send.
class PassiveItemGrid : public ItemContainer {
public:
    using ItemContainer::ItemContainer;

    void PickUp(uint32_t) override {}
    void SplitStack(Item&) override {}
    void QuickMoveItem(Item&) override {}
    void UseItem(uint32_t) override {}
    void PlaceHeldItem(int32_t, int32_t) override {}
    void TakeReferencedItem(int32_t, int32_t, uint32_t, uint32_t) override {}
    void SocketReferencedGem(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void MergeStack(uint32_t) override {}
    void SwapWithHeldItem(int32_t, int32_t) override {}
    void PickUpToApply(uint32_t) override {}
    void ApplyHeldItem(uint32_t, uint32_t, uint32_t) override {}
    void SocketHeldGem(uint32_t, uint32_t) override {}
    void UnsocketGem(uint32_t, uint32_t) override {}
};

// The flask bar under the HUD: picks flasks up only while the inventory panel is open,
// else a click drinks the flask; a drop does nothing while the panel is closed. Draws
// no cells, border or tints.
class FlaskBarGrid final : public PassiveItemGrid {
public:
    FlaskBarGrid(Network::InstanceSession& session, uint32_t inventoryId);

    void DrawBackground(const DrawContext& context) override;
    void DrawForeground(const DrawContext& context) override;
    void PickUp(uint32_t itemId) override;
    void SplitStack(Item& control) override;
    void OnItemClicked(Item& control) override;
    void QuickMoveItem(Item& control) override;
    void UseItem(uint32_t itemId) override;
    void PlaceHeldItem(int32_t cellX, int32_t cellY) override;
    void SwapWithHeldItem(int32_t cellX, int32_t cellY) override;

private:
    bool GlowShown() const;
};

// An inventory of the local player (or a stash tab) with every request of a grid the
// player owns. While a trade or sell window is open a click holds the item by
// reference instead of picking it up.
class InventoryGridControl : public ItemContainer {
public:
    InventoryGridControl(Network::InstanceSession& session, bool ownSet, uint32_t inventoryId, bool showCost = false,
                         bool showItemLevel = false, Control* ghostTarget = nullptr);

    void PickUp(uint32_t itemId) override;
    void SplitStack(Item& control) override;
    void OnItemClicked(Item& control) override;
    void QuickMoveItem(Item& control) override;
    void UseItem(uint32_t itemId) override;
    void PlaceHeldItem(int32_t cellX, int32_t cellY) override;
    void TakeReferencedItem(int32_t cellX, int32_t cellY, uint32_t itemId, uint32_t tag) override;
    void SocketReferencedGem(uint32_t itemId, uint32_t socketIndex, uint32_t heldItemId, uint32_t value) override;
    void MergeStack(uint32_t itemId) override;
    void SwapWithHeldItem(int32_t cellX, int32_t cellY) override;
    void PickUpToApply(uint32_t itemId) override;
    void ApplyHeldItem(uint32_t sourceInventoryId, uint32_t sourceItemId, uint32_t targetItemId) override;
    void SocketHeldGem(uint32_t itemId, uint32_t socketIndex) override;
    void UnsocketGem(uint32_t itemId, uint32_t socketIndex) override;
};

// The inventory panel's flask slots: as an inventory grid, drawn without frame
// background, cells or border.
class PanelFlaskGrid final : public InventoryGridControl {
public:
    PanelFlaskGrid(Network::InstanceSession& session, uint32_t inventoryId);
    void DrawBackground(const DrawContext& context) override;
};

// The local player's offer in a trade: items come in through drops, leave through
// clicks; a hint shows while the offer is empty.
class TradeOfferGrid final : public PassiveItemGrid {
public:
    static constexpr uint32_t HintColour = 0xFFFFFFFFu;

    TradeOfferGrid(Network::InstanceSession& session, uint32_t inventoryId, const std::wstring& hint);

    void OnResized() override;
    void PickUp(uint32_t itemId) override;
    void QuickMoveItem(Item& control) override;
    void PlaceHeldItem(int32_t cellX, int32_t cellY) override;

    AdvancedLabel& Hint() const { return *hint_; }

protected:
    void OnItemAdded() override;
    void OnItemRemoved(const Items::Item& item) override;

private:
    void CentreHint();
    AdvancedLabel* hint_ = nullptr;
};

// The other party's offer: read-only; with the must-view flag every item has to be
// hovered before the trade can be accepted.
class PartnerOfferGrid final : public PassiveItemGrid {
public:
    PartnerOfferGrid(uint32_t inventoryId, Network::InstanceSession& session, bool mustView, bool showItemLevel);

    void Update(float now, float elapsed) override;
    void OnActiveItemChanged(Item* control) override;

    bool MustView() const { return mustView_; }
    const std::set<const Items::Item*>& Viewed() const { return viewed_; }
    Utility::CallbackList<> viewedChanged;

protected:
    void OnItemAdded() override;
    void OnItemRemoved(const Items::Item& item) override;

private:
    bool mustView_;
    std::set<const Items::Item*> viewed_;
};

// The purchase and reward windows' items: a click holds the item by reference with the
// window's tag value, which a drop on an inventory grid turns into a take request.
class ShopItemGrid final : public PassiveItemGrid {
public:
    ShopItemGrid(Network::InstanceSession& session, uint32_t inventoryId, bool showCost = true,
                 bool showItemLevel = false);

    void SetTagValue(uint32_t value) { tagValue_ = value; }
    uint32_t TagValue() const { return tagValue_; }

    void PickUp(uint32_t itemId) override;

private:
    uint32_t tagValue_ = 0;
};

// When a shop or reward window closes: empties the game cursor unless it holds an item
// of the cursor inventory (mode 1), so that an item held by reference does not stay.
void ReleaseReferencedHold();

}  // namespace UI
