/*
 * Gives the flask bar, inventory, trade and shop grids their reactions to clicks, drops and
 * drawing. Most actions become requests sent through Requests(), and a few make the cursor hold an
 * item by reference; the inventories themselves are not changed here. The flask bar also asks the
 * shared grid host whether the inventory panel is open, which decides between using a flask and
 * moving it. The two offer grids react to items coming and going: one shows or hides its hint, the
 * other keeps track of which items have been viewed.
 */
#include "ingameui/items/ItemGrids.h"

#include "items/Item.h"
#include "network/instance/InstanceSession.h"
#include "ui/UIRoot.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <cmath>
#include <memory>

namespace UI {

namespace {

bool InventoryPanelOpen()
{
    // Without a host the panel counts as closed, so a click on the flask bar uses the flask.
    const ItemGridHost* host = GetItemGridHost();
    return host != nullptr && host->InventoryPanelOpen();
}

}  // namespace

// --- the flask bar ---

FlaskBarGrid::FlaskBarGrid(Network::InstanceSession& session, uint32_t inventoryId)
    : PassiveItemGrid(session, true, inventoryId)
{
}

bool FlaskBarGrid::GlowShown() const
{
    // The grid's own glow needs the open panel, as items can be placed here only then; the trade
    // glow shows either way.
    return (Glow() && InventoryPanelOpen()) || TradeGlow();
}

void FlaskBarGrid::DrawBackground(const DrawContext& context)
{
    if (!Inventory()) return;
    DrawGlowFill(context, GlowShown());
    DrawHoverHighlight(context);
}

void FlaskBarGrid::DrawForeground(const DrawContext& context)
{
    DrawGlowBorder(context, GlowShown());
}

void FlaskBarGrid::PickUp(uint32_t itemId)
{
    // The same click has two meanings: it moves the flask while the panel is open and uses it
    // while the panel is closed.
    if (InventoryPanelOpen())
        Requests().SendPickUp(itemId);
    else
        UseItem(itemId);
}

void FlaskBarGrid::SplitStack(Item& control)
{
    Requests().OpenSplitStack(control, control.ItemId());
}

void FlaskBarGrid::OnItemClicked(Item& control)
{
    // Ctrl clicks are left to the base class, so they never reach PickUp from here.
    if (IsCtrlKeyDown())
        ItemContainer::OnItemClicked(control);
    else
        PickUp(control.ItemId());
}

void FlaskBarGrid::QuickMoveItem(Item& control)
{
    Requests().QuickMove(control.ItemId());
}

void FlaskBarGrid::UseItem(uint32_t itemId)
{
    Requests().SendUseItem(itemId);
}

void FlaskBarGrid::PlaceHeldItem(int32_t cellX, int32_t cellY)
{
    // With the panel closed the drop is ignored, and so is a swap, since SwapWithHeldItem comes
    // through here too.
    if (InventoryPanelOpen()) Requests().SendPlaceAt(static_cast<uint32_t>(cellX), static_cast<uint32_t>(cellY));
}

void FlaskBarGrid::SwapWithHeldItem(int32_t cellX, int32_t cellY)
{
    PlaceHeldItem(cellX, cellY);
}

// --- inventory grids ---

InventoryGridControl::InventoryGridControl(Network::InstanceSession& session, bool ownSet, uint32_t inventoryId,
                                           bool showCost, bool showItemLevel, Control* ghostTarget)
    : ItemContainer(session, ownSet, inventoryId, showCost, showItemLevel, ghostTarget)
{
}

void InventoryGridControl::PickUp(uint32_t itemId)
{
    const GridRequests requests = Requests();
    // With a trade or sell window open the item stays; the cursor holds it by reference
    // so that it can be dropped into the offer.
    if (requests.OpenTradeId() == -1)
        requests.SendPickUp(itemId);
    else
        Hold(itemId, 3, false, 0);
}

void InventoryGridControl::SplitStack(Item& control)
{
    Requests().OpenSplitStack(control, control.ItemId());
}

void InventoryGridControl::OnItemClicked(Item& control)
{
    if (IsCtrlKeyDown())
        ItemContainer::OnItemClicked(control);
    else
        PickUp(control.ItemId());
}

void InventoryGridControl::QuickMoveItem(Item& control)
{
    Requests().QuickMove(control.ItemId());
}

void InventoryGridControl::UseItem(uint32_t itemId)
{
    Requests().SendUseItem(itemId);
}

void InventoryGridControl::PlaceHeldItem(int32_t cellX, int32_t cellY)
{
    Requests().SendPlaceAt(static_cast<uint32_t>(cellX), static_cast<uint32_t>(cellY));
}

void InventoryGridControl::TakeReferencedItem(int32_t cellX, int32_t cellY, uint32_t itemId, uint32_t tag)
{
    Requests().SendTakeReferenced(static_cast<uint32_t>(cellX), static_cast<uint32_t>(cellY), itemId, tag);
}

void InventoryGridControl::SocketReferencedGem(uint32_t itemId, uint32_t socketIndex, uint32_t heldItemId,
                                               uint32_t value)
{
    Requests().SendSocketReferencedGem(itemId, socketIndex, heldItemId, value);
}

void InventoryGridControl::MergeStack(uint32_t itemId)
{
    Requests().SendMergeStack(itemId);
}

void InventoryGridControl::SwapWithHeldItem(int32_t cellX, int32_t cellY)
{
    // A swap sends the same request as a placement: only the cell is named, not the item lying
    // there.
    PlaceHeldItem(cellX, cellY);
}

void InventoryGridControl::PickUpToApply(uint32_t itemId)
{
    Requests().PickUpToApply(itemId);
}

void InventoryGridControl::ApplyHeldItem(uint32_t sourceInventoryId, uint32_t sourceItemId, uint32_t targetItemId)
{
    // The source is named by inventory and item id, the target by its item id alone.
    Requests().ApplyItemToItem(sourceInventoryId, sourceItemId, targetItemId);
}

void InventoryGridControl::SocketHeldGem(uint32_t itemId, uint32_t socketIndex)
{
    Requests().SendSocketGem(itemId, socketIndex);
}

void InventoryGridControl::UnsocketGem(uint32_t itemId, uint32_t socketIndex)
{
    Requests().SendUnsocketGem(itemId, socketIndex);
}

PanelFlaskGrid::PanelFlaskGrid(Network::InstanceSession& session, uint32_t inventoryId)
    : InventoryGridControl(session, true, inventoryId)
{
}

void PanelFlaskGrid::DrawBackground(const DrawContext& context)
{
    if (!Inventory()) return;
    // Unlike on the flask bar, the glow does not depend on the panel being open. The tints are
    // drawn last, over the glow and the hover highlight.
    DrawGlowFill(context, Glow() || TradeGlow());
    DrawHoverHighlight(context);
    DrawItemTints(context);
}

// --- trade offers ---

TradeOfferGrid::TradeOfferGrid(Network::InstanceSession& session, uint32_t inventoryId, const std::wstring& hint)
    : PassiveItemGrid(session, false, inventoryId)
{
    // The child list takes the label over below; hint_ only points to it and must not delete it.
    auto label = std::make_unique<AdvancedLabel>();
    hint_ = label.get();
    const float* size = FindNumberConstant(L"$globalFontSizeNormal");
    // The size is cut to a whole number before the test, so 12.7 gives 12 while 10.9 becomes 10
    // and then 11. A missing constant also ends at 11, and no negative value reaches the unsigned
    // cast.
    float points = size != nullptr ? std::trunc(*size) : 0.0f;
    if (points <= 10.0f) points = 11.0f;
    hint_->SetFont(FontDescription(GetConstantText(L"$fontNameSmallcaps").second, false, false,
                                   static_cast<uint16_t>(points), 1.0f, false));
    hint_->SetForegroundColour(HintColour);
    hint_->SetText(hint);
    // The hint lies over the grid, so it must not take the mouse from the cells beneath it.
    hint_->SetMouseEnabled(false);
    Children().Append(label.release());
    hint_->ApplyHorizontalAnchor(kAnchorCentre, 0.0f);
    // This comes after the font and text are set, because the position depends on the label's
    // height.
    CentreHint();
    // The inventory may already hold items when the grid is made; later changes arrive through
    // OnItemAdded and OnItemRemoved.
    hint_->SetVisible(!Inventory() || Inventory()->Placements().empty());
}

void TradeOfferGrid::CentreHint()
{
    if (hint_ == nullptr) return;
    // A grid 200 high with a hint 20 high puts the hint at y 90. OnResized repeats this because
    // the result depends on the grid's height.
    hint_->SetY((GetHeight() - hint_->GetHeight()) * 0.5f);
}

void TradeOfferGrid::OnResized()
{
    PassiveItemGrid::OnResized();
    CentreHint();
}

void TradeOfferGrid::OnItemAdded()
{
    hint_->SetVisible(false);
}

void TradeOfferGrid::OnItemRemoved(const Items::Item&)
{
    // The listener is told after the item has left the inventory.
    if (Inventory() && Inventory()->Placements().empty()) hint_->SetVisible(true);
}

void TradeOfferGrid::PickUp(uint32_t itemId)
{
    // Taking an item out of the offer withdraws it, and a quick move does the same through this
    // method.
    Requests().SendWithdrawOffer(itemId);
}

void TradeOfferGrid::QuickMoveItem(Item& control)
{
    PickUp(control.ItemId());
}

void TradeOfferGrid::PlaceHeldItem(int32_t cellX, int32_t cellY)
{
    Requests().OfferHeldItem(static_cast<uint32_t>(cellX), static_cast<uint32_t>(cellY));
}

PartnerOfferGrid::PartnerOfferGrid(uint32_t inventoryId, Network::InstanceSession& session, bool mustView,
                                   bool showItemLevel)
    : PassiveItemGrid(session, false, inventoryId, false, showItemLevel), mustView_(mustView)
{
}

void PartnerOfferGrid::OnActiveItemChanged(Item* control)
{
    if (!mustView_ || control == nullptr) return;
    // Items are remembered by the address of the item object, not by id. The event fires on every
    // activation, even for an item already in the set.
    viewed_.insert(&control->GetItem());
    viewedChanged.Invoke();
}

void PartnerOfferGrid::OnItemAdded()
{
    // A new item starts out as not viewed, so listeners have to check again. This fires whether or
    // not viewing is required.
    viewedChanged.Invoke();
}

void PartnerOfferGrid::OnItemRemoved(const Items::Item& item)
{
    // The entry must leave with its item: a later item object at the same address would otherwise
    // count as viewed already. An item that was never viewed fires nothing.
    if (mustView_ && viewed_.erase(&item) != 0) viewedChanged.Invoke();
}

void PartnerOfferGrid::Update(float now, float elapsed)
{
    PassiveItemGrid::Update(now, elapsed);
    // Without the viewing rule the controls keep their own flag, which starts as true.
    if (!mustView_) return;
    Children().ForEachOfType(Item::TypeId, true, [&](Control* child) {
        auto* control = static_cast<Item*>(child);
        // The flag is copied from the set on each update, so a control made later for a viewed
        // item gets the right state too.
        control->viewed = viewed_.count(&control->GetItem()) != 0;
    });
}

// --- shop and reward grids ---

ShopItemGrid::ShopItemGrid(Network::InstanceSession& session, uint32_t inventoryId, bool showCost,
                           bool showItemLevel)
    : PassiveItemGrid(session, false, inventoryId, showCost, showItemLevel)
{
}

void ShopItemGrid::PickUp(uint32_t itemId)
{
    // No request is sent; the cursor holds the item by reference, together with this grid's tag
    // value.
    Hold(itemId, 3, true, tagValue_);
}

void ReleaseReferencedHold()
{
    ItemGridHost* host = GetItemGridHost();
    // A cursor in mode 1 is left as it is; in other modes the hold is replaced by the call below.
    if (host == nullptr || CurrentHeldCursor().mode == 1) return;
    host->HoldItem(0xFFFFFFFFu, 0, true, 0, false, 0);
}

}  // namespace UI
