// The item grids' requests and their client-side checks.
#include "ingameui/items/GridRequests.h"

#include "Resource/ResourceManager.h"
#include "data/DataTable.h"
#include "ingameui/ClientItemRegistration.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "ingameui/windows/TickDialog.h"
#include "items/Components.h"
#include "items/Item.h"
#include "network/instance/InstanceSession.h"
#include "ui/UIRoot.h"

#include <algorithm>
#include <climits>

namespace UI {

namespace {

// The gems held in the item's first six sockets (null for an empty socket).
std::vector<const Items::Item*> SocketedItems(const Items::Item& item)
{
    // An empty socket stays in the list as null, so a position here equals the socket's index and
    // callers have to test each entry.
    std::vector<const Items::Item*> held;
    const auto* sockets = item.Get<Items::Sockets>();
    if (sockets == nullptr) return held;
    // The cap bounds the index into `items`: a larger socket count still reads only the first
    // MaxSockets entries.
    const size_t count = std::min<size_t>(sockets->SocketCount(), Items::Sockets::MaxSockets);
    for (size_t i = 0; i < count; ++i) held.push_back(sockets->items[i].get());
    return held;
}

// Looks at the item's own effect list only; gems inside it have to be passed in separately, as
// HasCosmeticEffects does. An item without the Base component counts as carrying none.
bool CarriesEffects(const Items::Item& item)
{
    const auto* base = item.Get<Items::Base>();
    return base != nullptr && !base->effects.empty();
}

// A row without a base item type gives an empty name, so an empty string here does not mean that
// there is no effect.
std::wstring EffectName(const Data::ItemisedVisualEffect_Row& effect)
{
    return effect.BaseItemType ? std::wstring(effect.BaseItemType->Name) : std::wstring();
}

}  // namespace

// The effects test runs first and covers the gems too, so a socketed gem that carries an effect
// gives Effects, not SocketedGem. The order matters to OfferAfterChecks: Effects refuses the offer
// outright, while SocketedGem can still be confirmed.
TradeCheck CheckTradeItem(const Items::Item& item)
{
    if (HasCosmeticEffects(item)) return TradeCheck::Effects;
    for (const Items::Item* gem : SocketedItems(item))
        if (gem != nullptr) return TradeCheck::SocketedGem;
    return TradeCheck::Clear;
}

bool HasCosmeticEffects(const Items::Item& item)
{
    if (CarriesEffects(item)) return true;
    for (const Items::Item* gem : SocketedItems(item))
        if (gem != nullptr && CarriesEffects(*gem)) return true;
    return false;
}

bool UseSounds(const Items::Item& item)
{
    const auto* charges = item.Get<Items::Charges>();
    if (charges == nullptr) return true;
    const auto* type = item.TypeOf<Items::ChargesType>();
    // Without a charges type one charge counts as a use. With 30 per use, an item holding 25 stays
    // silent and one holding exactly 30 sounds.
    const int64_t perUse = type != nullptr ? type->chargesPerUse : 1;
    return static_cast<int64_t>(charges->value) >= perUse;
}

Audio::SoundHandle ItemUseSound(const Items::Item& item)
{
    const auto* render = item.Get<RenderItem>();
    return render != nullptr ? render->Type().BaseItemSound() : Audio::SoundHandle();
}

// An empty result makes ApplyItemToItem send its request without looking for clashes.
Data::RowRef<Data::ItemisedVisualEffect_Row> AppliedEffectOf(const Items::Item& item)
{
    const auto* base = item.TypeOf<Items::BaseType>();
    if (base == nullptr || !base->baseItemType) return {};
    const auto table = Data::GetTable<Data::ItemisedVisualEffect_Row>(Resource::GetDefaultResourceManager());
    return table->FindByRowRef(base->baseItemType);
}

EffectClash FindEffectClash(const Data::ItemisedVisualEffect_Row& effect, const Items::Item& target)
{
    EffectClash clash;
    // A row naming a base type applies only to targets of that type's class.
    if (effect.BaseItemType2 && target.ItemClass() != static_cast<int32_t>(effect.BaseItemType2->ItemClass))
        return clash;
    const auto* base = target.Get<Items::Base>();
    if (base == nullptr) return clash;
    // The mask of the new effect picks the indices of the existing effects it would override;
    // effects outside that selection are left out of the clash altogether.
    for (const size_t index : Items::Base::OverriddenEffects(base->effects, Items::Base::EffectMask(effect))) {
        const Items::Base::EffectRow& existing = base->effects[index];
        if (!existing) continue;
        // Sameness is decided by the address of the table row, not by the name, so two different
        // rows that share a name count as one destroying the other.
        if (existing.Get() == &effect) {
            // The optional is set even when the name is empty, which is why callers test whether
            // it holds a value and not its text.
            if (!clash.alreadyHas) clash.alreadyHas = EffectName(effect);
        } else {
            clash.destroyed.push_back(EffectName(*existing));
        }
    }
    return clash;
}

StashMove ChooseStashMove(std::optional<uint16_t> tab, uint32_t inventoryKind, uint32_t inventoryId,
                          const std::vector<Network::StashTabRecord>& tabs)
{
    if (!tab) return StashMove::None;
    // Tested before the tab's record, so an ordinary inventory never reaches the comparison of ids
    // below.
    if (inventoryKind == 0) return StashMove::IntoTab;
    // The bound is checked before indexing: with 4 tabs, index 4 falls through to None. The same
    // test covers the 0xFFFF index of a panel without a current tab.
    if (*tab < tabs.size() && tabs[*tab].inventoryId == inventoryId) return StashMove::OutOfTab;
    return StashMove::None;
}

GridRequests::GridRequests(GridRequestContext context, uint32_t inventoryId, bool ownSet)
    : context_(std::move(context)), inventoryId_(inventoryId), ownSet_(ownSet)
{
}

// Callers have to compare with -1, since 0 is a valid id that stands for an open vendor sale.
int64_t GridRequests::OpenTradeId() const
{
    return context_.openTradeId ? context_.openTradeId() : -1;
}

const Items::Item* GridRequests::FindItem(uint32_t itemId) const
{
    if (context_.session == nullptr) return nullptr;
    // Set 0 is the local player's and set 1 the other one; the grid's inventory id is looked up in
    // just one of them, chosen by `ownSet_`.
    return context_.session->Inventories(ownSet_ ? 0 : 1).FindItem(inventoryId_, itemId);
}

void GridRequests::SendPickUp(uint32_t itemId) const
{
    if (context_.session != nullptr) context_.session->PickUpItem(inventoryId_, itemId);
}

void GridRequests::SendPlaceAt(uint32_t x, uint32_t y) const
{
    if (context_.session != nullptr) context_.session->PlaceItemAt(inventoryId_, x, y);
}

void GridRequests::SendUnsocketGem(uint32_t itemId, uint32_t socket) const
{
    if (context_.session != nullptr) context_.session->UnsocketGem(inventoryId_, itemId, socket);
}

void GridRequests::SendSocketGem(uint32_t itemId, uint32_t socket) const
{
    if (context_.session != nullptr) context_.session->SocketGem(inventoryId_, itemId, socket);
}

void GridRequests::SendMergeStack(uint32_t itemId) const
{
    if (context_.session != nullptr) context_.session->MergeStack(inventoryId_, itemId);
}

bool GridRequests::SendUseItem(uint32_t itemId) const
{
    // The sound depends on the session having accepted the use; a refusal returns before the item
    // is looked up.
    if (context_.session == nullptr || !context_.session->UseItem(inventoryId_, itemId)) return false;
    // An item no longer found at this point only costs the sound; the result is still true because
    // the request went out.
    if (const Items::Item* item = FindItem(itemId)) PlayUseSound(*item);
    return true;
}

// Nothing is sent here, so no session is needed: only the cursor changes, and ApplyItemToItem
// makes the request once there is a target.
void GridRequests::PickUpToApply(uint32_t itemId) const
{
    if (context_.cursor != nullptr)
        context_.cursor->SetHeldItem(inventoryId_, RequestCursor::BorrowedHalfMode, ownSet_, itemId, false, 0);
}

void GridRequests::SendTakeReferenced(uint32_t x, uint32_t y, uint32_t heldItemId, uint32_t value) const
{
    // The cast drops the higher bits: a value of 0x0102 goes out as 0x02.
    if (context_.session != nullptr)
        context_.session->PlaceReferencedItem(heldItemId, inventoryId_, x, y, static_cast<uint8_t>(value));
}

void GridRequests::SendSocketReferencedGem(uint32_t itemId, uint32_t socket, uint32_t heldGemItemId,
                                           uint32_t value) const
{
    // The session takes the held gem's id first, whereas this method takes it third; all of these
    // ids are plain uint32_t, so the compiler would not notice a swap.
    if (context_.session != nullptr)
        context_.session->SocketReferencedGem(heldGemItemId, inventoryId_, itemId, socket, static_cast<uint8_t>(value));
}

void GridRequests::SendWithdrawOffer(uint32_t itemId) const
{
    if (context_.session != nullptr) context_.session->WithdrawTradeItem(itemId);
}

void GridRequests::OpenSplitStack(Control& itemControl, uint32_t itemId) const
{
    if (OpenTradeId() != -1 || context_.splitStack == nullptr) return;
    const Items::Item* item = FindItem(itemId);
    // HasStack is asked before StackSize, and a stack of one is turned away because there is
    // nothing to split.
    if (item == nullptr || !item->HasStack() || item->StackSize() <= 1) return;
    context_.splitStack->Open(inventoryId_, itemId, item->StackSize());
    const RectF rect = itemControl.GetScreenRectUnits();
    // Centres on the control's top edge: with left 100 and right 140 the x is 120.
    context_.splitStack->PlaceAt(rect.left + (rect.right - rect.left) / 2.0f, rect.top);
    if (UIRoot* root = itemControl.GetRoot()) root->ForgetControl(&itemControl);
}

void GridRequests::QuickMove(uint32_t itemId) const
{
    Network::InstanceSession* session = context_.session;
    if (session == nullptr) return;
    if (OpenTradeId() == -1) {
        const std::optional<uint16_t> tab = context_.stashPanelTab ? context_.stashPanelTab() : std::nullopt;
        const auto inventory = session->Inventories(ownSet_ ? 0 : 1).FindInventory(inventoryId_);
        // Without its inventory the grid is no ordinary one: only the stash rule can hold.
        const uint32_t kind = inventory ? inventory->Kind() : UINT32_MAX;
        // The tab may be dereferenced in the two move cases because ChooseStashMove returns None
        // whenever it is unset.
        switch (ChooseStashMove(tab, kind, inventoryId_, session->StashTabs())) {
        case StashMove::IntoTab: session->MoveItemToStashTab(*tab, itemId); break;
        case StashMove::OutOfTab: session->MoveItemFromStashTab(*tab, itemId); break;
        case StashMove::None: break;
        }
        // Returns even when no move was chosen, so a Ctrl-click without an open trade never
        // reaches the offer below.
        return;
    }
    const Items::Item* item = FindItem(itemId);
    if (item == nullptr) return;
    // Copied into a local so that the lambda captures no `this`; it may run long after this call,
    // when the question is answered.
    const uint32_t inventoryId = inventoryId_;
    OfferAfterChecks(*item, true, [session, inventoryId, itemId] { session->OfferTradeItem(inventoryId, itemId); });
}

void GridRequests::OfferHeldItem(uint32_t x, uint32_t y) const
{
    Network::InstanceSession* session = context_.session;
    if (session == nullptr || context_.cursor == nullptr) return;
    const Items::Item* held = context_.cursor->GetHeldItem();
    if (held == nullptr) return;
    // Both ids come from the cursor, as the held item belongs to the cursor's inventory and not to
    // this grid's. Reading them now also fixes the offer to this item, whatever the cursor holds
    // when the question is answered.
    const uint32_t inventoryId = context_.cursor->GetInventoryId();
    const uint32_t itemId = context_.cursor->GetItemId();
    const auto cellX = static_cast<uint8_t>(x), cellY = static_cast<uint8_t>(y);
    OfferAfterChecks(*held, false, [session, inventoryId, itemId, cellX, cellY] {
        session->OfferTradeItem(inventoryId, itemId, cellX, cellY);
    });
}

// Each path either runs `send` here, hands it to the confirmation window or drops it. Without a
// window a questioned item is therefore not offered, rather than offered unasked.
void GridRequests::OfferAfterChecks(const Items::Item& item, bool swapButtons, std::function<void()> send) const
{
    using namespace GridRequestTexts;
    switch (CheckTradeItem(item)) {
    case TradeCheck::Effects:
        if (context_.confirmation != nullptr)
            context_.confirmation->Show(kEffectsNotTradable, L"", L"", kOk, false, nullptr);
        return;
    case TradeCheck::SocketedGem:
        if (context_.confirmation != nullptr)
            context_.confirmation->Show(OpenTradeId() == 0 ? kNpcGemsLost : kSocketedGem, kPlaceAnyway, kYes, kNo,
                                        swapButtons, std::move(send));
        return;
    case TradeCheck::Clear: send(); return;
    }
}

void GridRequests::ApplyItemToItem(uint32_t sourceInventoryId, uint32_t sourceItemId, uint32_t targetItemId) const
{
    Network::InstanceSession* session = context_.session;
    if (session == nullptr) return;
    // The source is looked up in set 0 whatever set this grid shows, while FindItem looks for the
    // target in the grid's own set.
    const Items::Item* source = session->Inventories(0).FindItem(sourceInventoryId, sourceItemId);
    const Items::Item* target = FindItem(targetItemId);
    if (source == nullptr || target == nullptr) return;
    const uint32_t targetInventoryId = inventoryId_;
    // The sound is settled while the source pointer is at hand. The lambda below then needs only
    // ids and copies, and no item pointer has to last until the question is answered.
    const Audio::SoundHandle sound = UseSounds(*source) ? ItemUseSound(*source) : Audio::SoundHandle();
    const auto play = context_.playSound;
    const auto send = [session, sourceInventoryId, sourceItemId, targetInventoryId, targetItemId, sound, play] {
        if (sound) {
            if (play) play(sound);
            else Audio::GetAudioDevice().PlayUnpositioned(sound);
        }
        session->ApplyItem(sourceInventoryId, sourceItemId, targetInventoryId, targetItemId);
    };
    const auto effect = AppliedEffectOf(*source);
    if (!effect) return send();
    const EffectClash clash = FindEffectClash(*effect, *target);
    // Tested ahead of the destroyed list: when the target has this very effect, the chat line is
    // the whole outcome, even if other effects would be overridden too.
    if (clash.alreadyHas) {
        AddChatLine(GridRequestTexts::kAlreadyHas + (L"\"" + *clash.alreadyHas + L"\""));
        return;
    }
    if (clash.destroyed.empty()) return send();
    std::wstring list;
    // The line break goes in front of every name but the first, so names A and B give two lines
    // with no trailing break.
    for (const std::wstring& name : clash.destroyed) list += (list.empty() ? L"" : L"\n") + name;
    // `send` is passed to the window and not called, so without a window nothing is applied.
    if (context_.confirmation != nullptr)
        context_.confirmation->Show(GridRequestTexts::kWouldDestroy, list, GridRequestTexts::kApply,
                                    GridRequestTexts::kCancel, false, send);
}

void GridRequests::ReclaimCosmetic(uint32_t itemId) const
{
    if (itemId == 0 || context_.session == nullptr) return;
    const Items::Item* item = FindItem(itemId);
    if (item == nullptr) return;
    // Gems count here as well: an item whose only effect sits on a socketed gem is still sent,
    // under the id of the item holding the gem.
    if (HasCosmeticEffects(*item)) context_.session->ReclaimCosmeticEffect(inventoryId_, itemId);
    else AddChatLine(GridRequestTexts::kNothingToReclaim);
}

void GridRequests::PlayUseSound(const Items::Item& item) const
{
    // Shares UseSounds and ItemUseSound with ApplyItemToItem, so using and applying follow the
    // same charge rule. An empty handle stops before either player is called.
    if (!UseSounds(item)) return;
    const Audio::SoundHandle sound = ItemUseSound(item);
    if (!sound) return;
    if (context_.playSound) context_.playSound(sound);
    else Audio::GetAudioDevice().PlayUnpositioned(sound);
}

void GridRequests::AddChatLine(const std::wstring& text) const
{
    if (context_.chatLine) context_.chatLine(text);
}

}  // namespace UI
