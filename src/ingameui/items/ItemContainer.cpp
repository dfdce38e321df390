/*
 * Shows one inventory as a grid of cells and turns mouse input on it into item actions. Inventory
 * changes are queued, and Update makes the queued item controls once the grid is on screen, then
 * works out the hovered cell and what dropping the held item there would do. Drawing and the
 * mouse-up handler both read that stored hover state, so they act on the result of the last
 * Update. The held item itself lives with a shared host, which also receives holds and drops. All
 * grids are kept in one list, so a change in one can refresh the tooltips of others.
 */
#include "ingameui/items/ItemContainer.h"

#include "app/MathHelpers.h"
#include "audio/AudioDevice.h"
#include "ingameui/ClientItemRegistration.h"
#include "ingameui/items/ItemTooltip.h"
#include "items/Item.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/Stats.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Clipboard.h"
#include "platform/Window.h"
#include "settings/GameConfig.h"
#include "ui/Colour.h"
#include "ui/SpriteBatch.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

// Returned by reference so that the setter and the clearer below can assign the one shared
// pointer. It is null until a host is set, so callers test it first.
ItemGridHost*& Host()
{
    static ItemGridHost* host = nullptr;
    return host;
}

// The grids add and remove themselves here in their constructor and destructor; the pointers own
// nothing.
std::vector<ItemContainer*>& Containers()
{
    static std::vector<ItemContainer*> containers;
    return containers;
}

// Truncation toward zero, checked: a NaN or an out-of-range value gives 0 or the limit.
int32_t Truncate(float value)
{
    return Utility::CheckedFloatToInt<int32_t>(static_cast<double>(value));
}

// The local player's level and stats, for requirements.
struct PlayerFacts {
    uint32_t level = 0;
    // Borrowed from the player's stats component, so the facts are built afresh for each check and
    // not kept. Null counts as zero in every attribute.
    const Stats::StatLookup* stats = nullptr;
};

// Without a local player the result is level 0 and no stats, so any requirement above zero fails.
// The level is clamped before it becomes unsigned: a level of -1 would otherwise turn into
// 4294967295 and pass every level check.
PlayerFacts LocalPlayerFacts(Network::InstanceSession& session)
{
    PlayerFacts facts;
    Game::GameObject* player = session.World().LocalPlayer();
    if (player == nullptr) return facts;
    if (const auto* component = Game::GetPlayerComponent(*player))
        facts.level = static_cast<uint32_t>(std::max(component->Level(), 0));
    if (const Game::StatsComponent* stats = Game::GetStatsComponent(*player)) facts.stats = &stats->Lookup();
    return facts;
}

// The player's strength, dexterity and intelligence.
constexpr std::array<Stats::StatId, 3> AttributeStats = {584, 590, 587};

// The attribute must be 0, 1 or 2, as it indexes AttributeStats directly. Negative stats are
// raised to 0 before the unsigned conversion, for the same reason as the level.
uint32_t PlayerAttribute(const PlayerFacts& facts, uint32_t attribute)
{
    if (facts.stats == nullptr) return 0;
    return static_cast<uint32_t>(std::max(facts.stats->GetStat(AttributeStats[attribute]), 0));
}

bool GemRequirementsMet(const Items::SkillGem& gem, const PlayerFacts& facts)
{
    if (facts.level < gem.RequiredLevel(0)) return false;
    for (uint32_t a = 0; a < 3; ++a)
        if (PlayerAttribute(facts, a) < gem.AttributeRequirement(a, 0)) return false;
    return true;
}

// A gem is judged by its own level and attribute needs, so it is tested before the general path.
// An item that is not a gem and has no Mods component has nothing to meet and is always usable.
bool Usable(const Items::Item& item, const PlayerFacts& facts)
{
    if (const auto* gem = item.Get<Items::SkillGem>()) return GemRequirementsMet(*gem, facts);
    if (item.Get<Items::Mods>() == nullptr) return true;
    return Items::MeetsItemRequirements(item, facts.level, facts.stats);
}

// Whether the item goes in the inventory: its inventory type, or the two hands for a
// weapon.
bool EquipsInto(const Items::Item& item, uint32_t inventoryId, bool weaponIds2And3)
{
    if (item.EquipKind() == inventoryId) return true;
    if (!item.HasWeapon()) return false;
    return inventoryId == 3 || (weaponIds2And3 && inventoryId == 2);
}

// Tests position only; the callers check that the control is on screen first. The right and bottom
// edges are excluded, so of two controls that touch, only one contains the shared edge. A mouse x
// of 99.7 counts as 99.
bool ShownAndContains(const Control& control, PointF mouse)
{
    const RectF rect = control.GetScreenRect();
    const auto x = static_cast<float>(Truncate(mouse.x));
    const auto y = static_cast<float>(Truncate(mouse.y));
    return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

}  // namespace

void SetItemGridHost(ItemGridHost* host)
{
    Host() = host;
}

// Clears the pointer only if it still names this host, so an old host that goes away after a new
// one was set does not unset the new one.
void ClearItemGridHost(ItemGridHost* host)
{
    if (Host() == host) Host() = nullptr;
}

ItemGridHost* GetItemGridHost()
{
    return Host();
}

// Finds two cells: x and y are the top left cell of the held item when it is centred on the mouse,
// rawX and rawY the cell right under the mouse. The snapped corner comes in from the last call and
// goes out unchanged in modes 0 and 4.
HoveredCell ComputeHoveredCell(PointF mouse, float scale, PointF position, float cellSize, uint32_t heldWidth,
                               uint32_t heldHeight, uint32_t gridWidth, uint32_t gridHeight, int32_t cursorMode,
                               bool singleSlot, PointF snapped)
{
    HoveredCell cell;
    cell.snapped = snapped;
    // A single slot has no cells to choose from, so the item snaps to the origin and the cell
    // keeps its initial values.
    if (singleSlot) {
        cell.snapped = {};
        return cell;
    }
    // A zero scale or cell size is replaced by 1 so that the divisions below stay finite.
    const float s = scale != 0.0f ? scale : 1.0f;
    const float size = cellSize != 0.0f ? cellSize : 1.0f;
    const float lx = mouse.x / s - position.x;
    const float ly = mouse.y / s - position.y;
    const auto w = static_cast<int32_t>(heldWidth);
    const auto h = static_cast<int32_t>(heldHeight);
    // Shifts back by half of the item's extra width. With a cell size of 50 and the mouse 120
    // units in, lx / size is 2.4: an item one cell wide lands in column 2, while one two cells
    // wide gives 1.9 and starts in column 1. The raw column is 2 in both cases.
    cell.x = Truncate(lx / size - static_cast<float>(w - 1) * 0.5f);
    cell.y = Truncate(ly / size - static_cast<float>(h - 1) * 0.5f);
    cell.rawX = Truncate(lx / size);
    cell.rawY = Truncate(ly / size);
    cell.x = std::max(cell.x, 0);
    cell.y = std::max(cell.y, 0);
    cell.rawX = std::max(cell.rawX, 0);
    cell.rawY = std::max(cell.rawY, 0);
    // Pulls the item back so that its far edge stays in the grid: in 12 columns, a two-wide item
    // at column 11 would end at 13, so it moves to column 10. The sum is taken in 64 bits so that
    // it cannot overflow.
    if (static_cast<int64_t>(cell.x) + w > static_cast<int64_t>(gridWidth)) cell.x = static_cast<int32_t>(gridWidth) - w;
    if (static_cast<int64_t>(cell.y) + h > static_cast<int64_t>(gridHeight)) cell.y = static_cast<int32_t>(gridHeight) - h;
    if (cursorMode != 0 && cursorMode != 4) {
        cell.snapped.x = std::max(static_cast<float>(Truncate(static_cast<float>(cell.x) * cellSize)), 0.0f);
        cell.snapped.y = std::max(static_cast<float>(Truncate(static_cast<float>(cell.y) * cellSize)), 0.0f);
    }
    return cell;
}

// A result of 0 means that no highlight is drawn, which is the case for applying to an item and
// for merging stacks.
uint32_t HoverStateColour(int32_t state)
{
    switch (state) {
    case ItemContainer::CannotPlace: return GridColours::CannotPlace;
    case ItemContainer::PlaceFree:
    case ItemContainer::PlaceSwap: return GridColours::Place;
    default: return 0;
    }
}

const wchar_t* ItemClickName(ItemClick click)
{
    switch (click) {
    case ItemClick::SplitStack: return L"SplitStack";
    case ItemClick::OnItemClicked: return L"OnItemClicked";
    case ItemClick::QuickMoveItem: return L"QuickMoveItem";
    case ItemClick::PickUp: return L"PickUp";
    case ItemClick::UseItem: return L"UseItem";
    case ItemClick::PickUpToApply: return L"PickUpToApply";
    case ItemClick::None: break;
    }
    return L"none";
}

// Holding an item or a flagged item rules out every click action. On the left button shift wins
// over alt, and alt over ctrl, so shift and ctrl together split the stack. On the right button a
// negative useType does nothing, 0 uses the item at once, and a higher value picks it up to be
// applied to another.
ItemClick DecideItemClick(int32_t button, bool shift, bool alt, bool ctrl, bool flagged, bool holding,
                          int32_t useType)
{
    if (holding || flagged) return ItemClick::None;
    if (button == kMouseLeft) {
        if (shift) return ItemClick::SplitStack;
        if (alt) return ItemClick::OnItemClicked;
        if (ctrl) return ItemClick::QuickMoveItem;
        return ItemClick::PickUp;
    }
    if (button == kMouseRight && useType >= 0) return useType == 0 ? ItemClick::UseItem : ItemClick::PickUpToApply;
    return ItemClick::None;
}

// Gives -1 for an item without a usable type, which DecideItemClick takes as no right-click
// action.
int32_t ItemUseType(const Items::Item& item)
{
    const auto* usable = item.TypeOf<Items::UsableType>();
    if (usable == nullptr) return -1;
    return usable->useType == L"Usable" ? 0 : 1;
}

// --- the grid ---

const std::vector<ItemContainer*>& ItemContainer::All()
{
    return Containers();
}

// The defaults come first because the size is computed from cellSize_. Items already in the
// inventory are only queued here; their controls are made by the first Update that finds the grid
// on screen. If the inventory is not found, the grid stays empty and the other methods test
// inventory_ before they use it or are reached only when it is set.
ItemContainer::ItemContainer(Network::InstanceSession& session, bool ownSet, uint32_t inventoryId, bool showCost,
                             bool showItemLevel, Control* ghostTarget)
    : showCost_(showCost), showItemLevel_(showItemLevel), session_(&session), ownSet_(ownSet),
      inventoryId_(inventoryId), ghostTarget_(ghostTarget)
{
    AddTypeId(TypeId);
    SetDefaults();
    inventory_ = session.Inventories(ownSet ? 0 : 1).FindInventory(inventoryId);
    if (inventory_) {
        inventory_->AddListener(this);
        drawCells_ = inventory_->Info().originOnly == 0;
        SetSize(cellSize_ * static_cast<float>(Columns()), cellSize_ * static_cast<float>(Rows()));
        RebuildItemControls();
    }
    Containers().push_back(this);
}

ItemContainer::~ItemContainer()
{
    // Takes this object out of everything that could still call it: the root's key handlers, the
    // inventory's listeners and the shared list. Leaving any of these behind would leave a pointer
    // to a destroyed grid.
    if (keyRoot_ != nullptr) keyRoot_->PostFocusHandlers().keyDown.Remove(this, &ItemContainer::CopyHoveredItemText);
    if (inventory_) inventory_->RemoveListener(this);
    auto& containers = Containers();
    containers.erase(std::remove(containers.begin(), containers.end(), this), containers.end());
    pending_.clear();
    controls_.clear();
    ids_.clear();
}

void ItemContainer::SetDefaults()
{
    SetAcceptsFocus(false);
    SetMouseEnabled(true);
    SetPropagateProperties(false);
    SetScaleMode(kScaleY);
    cellSize_ = DefaultCellSize;
    glowColour_ = GridColours::GlowMet;
    SetGlowBorder(std::wstring(BorderFolder) + L"InventoryGlow", DefaultGlowInset);
    cellImage_ = GetImageReference(CellImageName);
    // Half a cell, scaled to the screen because the press and move positions compared with it are
    // window positions. A cell size of 50 at scale 1 gives 25.
    dragThreshold_ = cellSize_ * 0.5f * GetScale().y;
}

void ItemContainer::SetGlowBorder(const std::wstring& prefix, float inset)
{
    // The order of the names fixes which image sits at which index of glowBorder_, the array that
    // DrawGlowBorder hands on whole.
    static constexpr const wchar_t* GlowNames[8] = {L"TopLeft", L"Top", L"TopRight", L"Left",
                                                    L"Right", L"BottomLeft", L"Bottom", L"BottomRight"};
    for (size_t i = 0; i < glowBorder_.size(); ++i) glowBorder_[i] = GetImageReference(prefix + GlowNames[i]);
    glowInset_ = inset;
}

void ItemContainer::LoadGridBorder(const std::wstring& sizeName)
{
    const std::wstring base = std::wstring(BorderFolder) + sizeName;
    // DrawGridBorder relies on this order: 0 is left, 1 right, 2 top and 3 bottom.
    static constexpr const wchar_t* Sides[4] = {L"_InventoryBorderLeft", L"_InventoryBorderRight",
                                                L"_InventoryBorderTop", L"_InventoryBorderBottom"};
    for (size_t i = 0; i < border_.size(); ++i) border_[i] = GetImageReference(base + Sides[i]);
    borderLoaded_ = true;
}

void ItemContainer::SetCellSize(float size)
{
    SetSize(size * static_cast<float>(Columns()), size * static_cast<float>(Rows()));
    // Must be set before the loop, as PlaceItemControl sizes and positions each control from
    // cellSize_.
    cellSize_ = size;
    for (const auto& [id, control] : controls_) PlaceItemControl(*control);
}

// In a single slot the control fills the grid from its origin, whatever the item's placement.
// Otherwise its position is its first column and row times the cell size: column 3 at a cell size
// of 40 gives x 120. An item with no placement is resized but keeps its position.
void ItemContainer::PlaceItemControl(Item& control) const
{
    if (SingleSlot()) {
        control.SetCellSizeWithin(cellSize_, {GetWidth(), GetHeight()});
        control.SetPosition(0.0f, 0.0f);
        return;
    }
    control.SetCellSize(cellSize_);
    const auto found = inventory_->Placements().find(control.ItemId());
    if (found == inventory_->Placements().end()) return;
    control.SetPosition(cellSize_ * static_cast<float>(found->second->x0),
                        cellSize_ * static_cast<float>(found->second->y0));
}

// Null also for an item that is in the inventory but still queued, since its control does not
// exist yet.
Item* ItemContainer::ItemControl(uint32_t itemId) const
{
    const auto found = controls_.find(itemId);
    return found != controls_.end() ? found->second : nullptr;
}

Item* ItemContainer::ItemControlAt(uint32_t column, uint32_t row) const
{
    if (!inventory_) return nullptr;
    return ItemControl(inventory_->ItemIdAt(static_cast<int32_t>(column), static_cast<int32_t>(row)));
}

// Starts over from the inventory's placements. The pointers to controls are cleared first, because
// the controls they name are about to be deleted.
void ItemContainer::RebuildItemControls()
{
    hoverTarget_ = nullptr;
    hoverState_ = CannotPlace;
    activeItem_ = nullptr;
    dragCandidate_ = nullptr;
    // The controls are gathered before any is deleted, so the child list does not change while it
    // is being walked.
    std::vector<Control*> old;
    Children().ForEachOfType(Item::TypeId, true, [&](Control* child) { old.push_back(child); });
    for (Control* child : old) Children().Delete(child);
    controls_.clear();
    ids_.clear();
    pending_.clear();
    if (!inventory_) return;
    for (const auto& [id, placement] : inventory_->Placements())
        if (placement && placement->item) pending_.push_back({placement->item.get(), id});
}

void ItemContainer::CreatePendingControls()
{
    if (pending_.empty()) return;
    // The sockets' look is the same for every control made in one update: the settings
    // and the cursor are read once.
    SocketLook look;
    look.shown = SocketsShownFor(CurrentHeldCursor(), look.colour);
    while (!pending_.empty()) {
        const Pending next = pending_.front();
        pending_.pop_front();
        MakeItemControl(next, look);
    }
}

// Makes the control for one queued item, wires its events to the grid and hands it to the child
// list, which owns it from then on; controls_ keeps a plain pointer. An item may have left the
// inventory while queued, so its pointer is only compared with what the inventory holds now, never
// followed.
void ItemContainer::MakeItemControl(const Pending& pending, const SocketLook& look)
{
    // A queued id that is 0 or no longer the item's makes nothing.
    if (pending.itemId == 0 || inventory_->FindItem(pending.itemId) != pending.item) return;
    // The same id can be queued twice, for instance by a rebuild and an insertion; the second
    // entry makes nothing.
    if (controls_.count(pending.itemId) != 0) return;
    std::unique_ptr<Item> made =
        CreateItemControl(session_, inventory_, pending.itemId, true, showCost_, showItemLevel_);
    if (!made) return;
    Item& control = *made;
    PlaceItemControl(control);
    controls_[pending.itemId] = &control;
    ids_[pending.item] = pending.itemId;
    control.MouseEnter.AddFixed([this](Control* c, MouseEvent* e) {
        SetActiveItem(static_cast<Item*>(c));
        OnMouseEnter(*e);
    });
    control.MouseLeave.AddFixed([this](Control* c, MouseEvent* e) {
        if (activeItem_ == c) activeItem_ = nullptr;
        OnMouseLeave(*e);
    });
    control.MouseDown.Add(this, &ItemContainer::BeginItemPress);
    // The order matters. With an empty cursor OnItemMouseUp marks the event as handled, so if the
    // click picks the item up, OnMouseUp does not drop it again in the same event. With an item
    // held it leaves the event alone, and OnMouseUp does the drop.
    control.MouseUp.AddFixed([this](Control* c, MouseEvent* e) {
        OnItemMouseUp(c, e);
        OnMouseUp(*e);
    });
    control.MouseMove.AddFixed([this](Control*, MouseEvent* e) { OnMouseMove(*e); });
    Children().Append(made.release());
    control.ShowSockets(look.shown, look.colour);
    control.socketHeldGemEvent.AddFixed([this](uint32_t id, uint32_t socket) { SocketHeldGem(id, socket); });
    control.unsocketGemEvent.AddFixed([this](uint32_t id, uint32_t socket) { UnsocketGem(id, socket); });
    control.socketReferencedGemEvent.AddFixed([this](uint32_t id, uint32_t socket, uint32_t held, uint32_t value) {
        SocketReferencedGem(id, socket, held, value);
    });
    UIRoot* root = GetRoot();
    // The rest only matters for a control that has appeared under a resting mouse: no move took
    // place, so the active item is set here. An enter event is sent as well if enterNewItems_ is
    // set and the root already hovers this control.
    if (root == nullptr || !control.IsShownOnScreen()) return;
    const PointF mouse = root->GetMousePosition();
    if (ShownAndContains(control, mouse)) activeItem_ = &control;
    if (enterNewItems_ && root->GetHover() == &control) {
        MouseEvent enter;
        enter.window = mouse;
        enter.local = control.ScreenToLocal(mouse);
        control.OnMouseEnter(enter);
    }
}

void ItemContainer::OnItemPlaced(Items::InventoryGrid& grid, const Items::Item& item, const Items::PlacedItem& area)
{
    ItemAdded(grid, item, area);
}

void ItemContainer::OnItemRemoved(Items::InventoryGrid& grid, const Items::Item& item)
{
    ItemRemoved(grid, item);
}

// Only queues the item, with the id read back from the first cell of its area. The control follows
// in the next Update while the grid is shown, but the sound plays now.
void ItemContainer::ItemAdded(Items::InventoryGrid& inventory, const Items::Item& item, const Items::PlacedItem& area)
{
    pending_.push_back({&item, inventory.ItemIdAt(area.x0, area.y0)});
    if (const auto* render = item.Get<RenderItem>(); render != nullptr && render->Sound())
        Audio::GetAudioDevice().PlayUnpositioned(render->Sound());
    CostClassChanged(item);
    OnItemAdded();
}

void ItemContainer::ItemRemoved(Items::InventoryGrid&, const Items::Item& item)
{
    OnItemRemoved(item);
    // An item still in the queue has no control yet, so dropping its entry is enough. Otherwise
    // ids_ leads from the item to its id, and from there to the control.
    const auto queued = std::find_if(pending_.begin(), pending_.end(),
                                     [&](const Pending& p) { return p.item == &item; });
    if (queued != pending_.end()) {
        pending_.erase(queued);
    } else if (const auto found = ids_.find(&item); found != ids_.end()) {
        RemoveItemControl(found->second);
    }
    CostClassChanged(item);
}

// Every pointer to the control, including those in the root, is dropped before the control is
// deleted. The id is passed by value because the caller reads it from an ids_ entry that is erased
// here.
void ItemContainer::RemoveItemControl(uint32_t itemId)
{
    const auto found = controls_.find(itemId);
    if (found == controls_.end()) return;
    Item* control = found->second;
    if (dragCandidate_ == control) dragCandidate_ = nullptr;
    if (hoverTarget_ == control) hoverTarget_ = nullptr;
    if (activeItem_ == control) activeItem_ = nullptr;
    controls_.erase(found);
    // ids_ is keyed by item, not by id, so the whole map is searched for entries with this id.
    for (auto at = ids_.begin(); at != ids_.end();) at = at->second == itemId ? ids_.erase(at) : std::next(at);
    if (UIRoot* root = GetRoot()) root->ForgetControl(control);
    Children().Delete(control);
}

void ItemContainer::CostClassChanged(const Items::Item& item)
{
    const int32_t itemClass = item.ItemClass();
    if (itemClass != 4 && itemClass != 31) return;
    // Goes through every grid that shows costs, not just this one, since a change here can alter
    // what the costs shown elsewhere should say.
    for (ItemContainer* grid : Containers())
        if (grid->showCost_) grid->RefreshCostTooltips();
}

void ItemContainer::RefreshCostTooltips()
{
    // A tooltip not made yet composes the costs as they are when it is made.
    for (const auto& [id, control] : controls_)
        if (ItemTooltip* tooltip = control->TooltipIfMade(); tooltip != nullptr && (tooltip->Flags() & ItemTooltip::ShowCost) != 0)
            tooltip->Recompose(false);
}

// Each reason to show sockets has its own bit: 1 for always highlighting, 2 for always showing
// sockets, 4 while the key bound to action 13 is down, 8 while a gem is held. The grid's
// socketMask_ picks the reasons it reacts to: with a mask of 8, the always-show setting gives 2 &
// 8 = 0 and the sockets stay hidden. The colour is 5 unless a gem is held.
bool ItemContainer::SocketsShownFor(const HeldCursor& cursor, int32_t& colour) const
{
    uint32_t bits = 0;
    Settings::GameConfig& config = Settings::GameConfig::Instance();
    if (config.GetAlwaysHighlight()) bits |= 1;
    if (config.GetAlwaysShowSockets()) bits |= 2;
    int32_t key = 0;
    // GetKeyState sets the top bit of its signed result while the key is down, so a negative value
    // means pressed.
    if (config.GetActionKey(13, key) && key != 0 && Platform::GetKeyState(static_cast<Platform::WPARAM>(key)) < 0)
        bits |= 4;
    colour = 5;
    if (cursor.mode != 0 && cursor.item != nullptr && cursor.item->Get<Items::SkillGem>() != nullptr) {
        bits |= 8;
        colour = GemColour(*cursor.item);
    }
    return (bits & socketMask_) != 0;
}

void ItemContainer::RefreshSocketDisplay()
{
    ++socketRefreshes_;
    int32_t colour = 5;
    const bool shown = SocketsShownFor(CurrentHeldCursor(), colour);
    // The current hover target is skipped and keeps the socket look it has.
    for (const auto& [id, control] : controls_)
        if (control != hoverTarget_) control->ShowSockets(shown, colour);
}

GridRequests ItemContainer::Requests() const
{
    ItemGridHost* host = GetItemGridHost();
    // With no host set the context starts empty; the session is filled in from this grid in either
    // case.
    GridRequestContext context = host != nullptr ? host->RequestContext() : GridRequestContext{};
    context.session = session_;
    return GridRequests(std::move(context), inventoryId_, ownSet_);
}

void ItemContainer::Hold(uint32_t itemId, int32_t mode, bool tag, uint32_t value) const
{
    if (ItemGridHost* host = GetItemGridHost()) host->HoldItem(inventoryId_, mode, ownSet_, itemId, tag, value);
}

void SetItemOverlayFlag(const std::vector<ItemContainer*>& containers, bool flag)
{
    for (ItemContainer* grid : containers) {
        UIRoot* root = grid->GetRoot();
        grid->Children().ForEachOfType(Item::TypeId, true, [&](Control* child) {
            auto* control = static_cast<Item*>(child);
            // Controls that already have the flag are passed over, so calling this again with the
            // same value costs little. Comparisons are refreshed only for the control under the
            // mouse.
            if (control->compareEquipped == flag) return;
            control->compareEquipped = flag;
            if (root != nullptr && root->GetHover() == control) control->RefreshComparisons();
        });
    }
}

void ItemContainer::OnActiveItemChanged(Item*) {}

// The only path that calls OnActiveItemChanged. Code that assigns activeItem_ directly, as on
// mouse leave or removal, does not run that hook.
void ItemContainer::SetActiveItem(Item* control)
{
    activeItem_ = control;
    OnActiveItemChanged(control);
}

// DecideItemClick leads here on alt, and this asks for ctrl as well, so linking an item in chat
// takes alt and ctrl together without shift.
void ItemContainer::OnItemClicked(Item& control)
{
    if (!IsCtrlKeyDown()) return;
    if (ItemGridHost* host = GetItemGridHost()) host->LinkItemInChat(ownSet_, inventoryId_, control.ItemId());
}

// --- update ---

void ItemContainer::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (!inventory_) return;
    // Runs before the hover step, so that an item queued since the last update can already be
    // found as a target.
    if (IsShownOnScreen()) CreatePendingControls();
    // Hover state and glow are worked out from nothing in each update. An early return in the
    // steps below therefore means that the item cannot be placed, or that there is no glow.
    hoverState_ = CannotPlace;
    hoverTarget_ = nullptr;
    glow_ = false;
    const HeldCursor cursor = CurrentHeldCursor();
    UIRoot* root = GetRoot();
    mouseOver_ = root != nullptr && IsShownOnScreen() && ShownAndContains(*this, root->GetMousePosition());
    if (mouseOver_)
        UpdateHover(cursor);
    else
        UpdateEquipmentGlow(cursor);
}

// Decides what a drop at the mouse would do and leaves the answer in hoverState_ and hoverTarget_.
// With nothing held only the hovered cell is updated.
void ItemContainer::UpdateHover(const HeldCursor& cursor)
{
    const Items::Item* held = cursor.mode != 0 ? cursor.item : nullptr;
    const uint32_t w = held != nullptr ? held->Width() : 0;
    const uint32_t h = held != nullptr ? held->Height() : 0;
    const RectF at = GetScreenRectUnits();
    hovered_ = ComputeHoveredCell(GetRoot()->GetMousePosition(), GetScale().y, {at.left, at.top}, cellSize_, w, h,
                                  Columns(), Rows(), cursor.mode, SingleSlot(), hovered_.snapped);
    if (held == nullptr) return;
    const int32_t x0 = hovered_.x, y0 = hovered_.y;
    // In mode 2 the held item is applied and not placed, so no room is needed; the target is the
    // control of the item found under the held item's area.
    if (cursor.mode == 2) {
        hoverState_ = ApplyToItem;
        uint32_t covered = 0;
        inventory_->CheckRegion(x0, y0, x0 + static_cast<int32_t>(w), y0 + static_cast<int32_t>(h), &covered);
        hoverTarget_ = ItemControl(covered);
        return;
    }
    if (cursor.mode == 3 && inventory_->Info().restricted != 0) return;
    Game::InventorySwap swap;
    if (!session_->Inventories(ownSet_ ? 0 : 1).CanPlaceItem(*held, inventoryId_, x0, y0, swap)) return;
    // The placement is possible and nothing has to move out of the way.
    if (swap.inventoryId == Game::InventorySwap::None) {
        hoverState_ = PlaceFree;
        return;
    }
    // The item in the way is in this grid, so it can be marked as the target. If both are stacks
    // of the very same type they merge, and no swap is needed. An item in the way in another
    // inventory leaves the target null.
    if (swap.inventoryId == inventoryId_) {
        hoverTarget_ = ItemControl(swap.itemId);
        const Items::Item* target = inventory_->FindItem(swap.itemId);
        if (target != nullptr && held->HasStack() && target->HasStack() && &held->Type() == &target->Type()) {
            hoverState_ = MergeStacks;
            return;
        }
    }
    // A tagged cursor may fill free cells or merge, but may not swap.
    hoverState_ = cursor.tag ? CannotPlace : PlaceSwap;
}

// Runs while the mouse is elsewhere and lights up a restricted inventory that would take the held
// item. The colour tells whether the player meets the item's requirements.
void ItemContainer::UpdateEquipmentGlow(const HeldCursor& cursor)
{
    if (SingleSlot() && cursor.mode == 3) return;
    if (inventory_->Info().restricted == 0 || cursor.hidden || cursor.mode == 0 || cursor.item == nullptr) return;
    const Items::Item& held = *cursor.item;
    if (held.Get<Items::Mods>() == nullptr) return;
    glow_ = EquipsInto(held, inventoryId_, false);
    if (!glow_) return;
    const PlayerFacts facts = LocalPlayerFacts(*session_);
    glowColour_ = Items::MeetsItemRequirements(held, facts.level, facts.stats) ? GridColours::GlowMet
                                                                              : GridColours::GlowUnmet;
}

// --- drawing ---

void ItemContainer::DrawCells(const DrawContext& context)
{
    const float size = cellSize_;
    // A size of zero would keep the loops below from ever advancing; written this way, the test
    // also turns away NaN.
    if (!(size > 0.0f)) return;
    const float iw = cellImage_.Width() != 0 ? static_cast<float>(cellImage_.Width()) : 1.0f;
    const float ih = cellImage_.Height() != 0 ? static_cast<float>(cellImage_.Height()) : 1.0f;
    const float width = size * static_cast<float>(Columns());
    const float height = size * static_cast<float>(Rows());
    for (float y = 0.0f; y < height; y += size)
        for (float x = 0.0f; x < width; x += size)
            DrawImageSized(cellImage_, context, x, y, iw * (size / iw), ih * (size / ih));
}

void ItemContainer::DrawGlowFill(const DrawContext& context, bool shown) const
{
    if (shown) FillRect(glowColour_, {0.0f, 0.0f, GetWidth(), GetHeight()}, context);
}

// The side images start above the grid by the height of the top image, so they run past the
// corners, while the top and bottom images begin at the grid's left edge.
void ItemContainer::DrawGridBorder(const DrawContext& context) const
{
    if (!borderLoaded_) return;
    const auto w = [](const ImageReference& i) { return static_cast<float>(i.Width()); };
    const auto h = [](const ImageReference& i) { return static_cast<float>(i.Height()); };
    const float top = h(border_[2]);
    DrawImageAt(context, border_[0], -w(border_[0]), -top);
    DrawImageAt(context, border_[1], GetWidth(), -top);
    DrawImageAt(context, border_[2], 0.0f, -top);
    DrawImageAt(context, border_[3], 0.0f, GetHeight());
}

void ItemContainer::DrawHoverHighlight(const DrawContext& context) const
{
    const HeldCursor cursor = CurrentHeldCursor();
    if (!mouseOver_ || cursor.mode == 0) return;
    const uint32_t colour = HoverStateColour(hoverState_);
    if (colour == 0) return;
    if (SingleSlot()) {
        FillRect(colour, {0.0f, 0.0f, GetWidth(), GetHeight()}, context);
        return;
    }
    const Items::Item* held = cursor.item;
    const float w = held != nullptr ? static_cast<float>(held->Width()) : 0.0f;
    const float h = held != nullptr ? static_cast<float>(held->Height()) : 0.0f;
    RectF rect{hovered_.snapped.x, hovered_.snapped.y, hovered_.snapped.x + w * cellSize_,
               hovered_.snapped.y + h * cellSize_};
    if (rect.right > GetWidth())
        rect.right = GetWidth();
    else if (rect.bottom > GetHeight())
        rect.bottom = GetHeight();
    FillRect(colour, rect, context);
}

// The first rule that matches wins: the item now held from this grid, then the swap or merge
// target, then the active item, and last whether the player can use the item.
uint32_t ItemContainer::ItemTint(const Item& control) const
{
    const HeldCursor cursor = CurrentHeldCursor();
    if (cursor.mode != 0 && cursor.inventoryId == inventoryId_ && cursor.own == ownSet_ &&
        cursor.itemId == control.ItemId())
        return GridColours::HeldOrigin;
    if (&control == hoverTarget_ && hoverState_ != ApplyToItem) return GridColours::SwapTarget;
    const Items::Item& item = control.GetItem();
    const PlayerFacts facts = LocalPlayerFacts(*session_);
    if (activeItem_ != nullptr && &activeItem_->GetItem() == &item) {
        const Items::Item* held = cursor.mode != 0 ? cursor.item : nullptr;
        const auto* sockets = item.Get<Items::Sockets>();
        const auto* gem = held != nullptr ? held->Get<Items::SkillGem>() : nullptr;
        if (gem != nullptr && sockets != nullptr) {
            const int32_t colour = GemColour(*held);
            const uint32_t count = std::min<uint32_t>(sockets->SocketCount(), Items::Sockets::MaxSockets);
            // Colour 4 fits a socket of any colour; other gems need one of their own. A gem that
            // finds a socket still shows as a misfit if the player does not meet its level or
            // attributes.
            bool fits = false;
            for (uint32_t s = 0; s < count; ++s)
                if (colour == 4 || sockets->colours[s] == colour) fits = true;
            return fits && GemRequirementsMet(*gem, facts) ? GridColours::GemFits : GridColours::GemMisfit;
        }
        return hoverState_ != CannotPlace || cursor.mode == 0 ? GridColours::GemFits : GridColours::GemMisfit;
    }
    return Usable(item, facts) ? GridColours::Usable : GridColours::Unusable;
}

void ItemContainer::DrawItemTints(const DrawContext& context) const
{
    for (const auto& [id, control] : controls_) {
        const uint32_t colour = ItemTint(*control);
        if (colour == 0) continue;
        const RectF rect = SingleSlot() ? RectF{0.0f, 0.0f, GetWidth(), GetHeight()}
                                        : RectF{control->GetX(), control->GetY(), control->GetX() + control->GetWidth(),
                                                control->GetY() + control->GetHeight()};
        FillRect(colour, rect, context);
    }
}

// Draws the border of a two-handed weapon over the ghost target as well, so that the other control
// shows it too. Only an inventory of kind 2 does this, and weapon type 9 is left out. The pushed
// state must be popped, or later drawing in that batch would keep the ghost colour.
void ItemContainer::DrawWeaponGhost() const
{
    if (ghostTarget_ == nullptr || inventory_->Kind() != 2) return;
    Item* weapon = ItemControl(inventory_->ItemIdAt(0, 0));
    if (weapon == nullptr) return;
    const Items::Item& item = weapon->GetItem();
    if (!item.IsTwoHanded() || item.WeaponType() == 9) return;
    // The target's own draw context: its origin in units, as every draw takes it.
    const DrawContext ghost = ghostTarget_->GetDrawContext();
    ghost.batch->PushState(GridColours::WeaponGhost);
    weapon->DrawBorder(ghost);
    ghost.batch->PopState();
}

void ItemContainer::DrawBackground(const DrawContext& context)
{
    Frame::DrawBackground(context);
    if (!inventory_) return;
    if (drawCells_) DrawCells(context);
    DrawGlowFill(context, glow_ || tradeGlow_);
    DrawGridBorder(context);
    DrawHoverHighlight(context);
    DrawItemTints(context);
    DrawWeaponGhost();
}

void ItemContainer::DrawGlowBorder(const DrawContext& context, bool shown) const
{
    if (!shown || context.batch == nullptr) return;
    // The top byte is forced to full for the border, while DrawGlowFill uses the colour as it is:
    // 0x40112233 becomes 0xFF112233 here.
    context.batch->PushState(glowColour_ | 0xFF000000u);
    DrawBorderImagesGrown(glowBorder_, {0.0f, 0.0f, GetWidth(), GetHeight()}, context, glowInset_);
    context.batch->PopState();
}

void ItemContainer::DrawForeground(const DrawContext& context)
{
    Frame::DrawForeground(context);
    DrawGlowBorder(context, glow_ || tradeGlow_);
}

// --- input ---

void ItemContainer::BeginItemPress(Control* item, MouseEvent* event)
{
    if (event->handled || CurrentHeldCursor().mode != 0) return;
    event->handled = true;
    if (event->button != kMouseLeft) return;
    dragCandidate_ = static_cast<Item*>(item);
    pressPosition_ = event->window;
    if (UIRoot* root = GetRoot()) root->SetCapture(item);
}

void ItemContainer::OnMouseMove(MouseEvent& event)
{
    Frame::OnMouseMove(event);
    event.handled = true;
    if (dragCandidate_ == nullptr) return;
    const float dx = event.window.x - pressPosition_.x;
    const float dy = event.window.y - pressPosition_.y;
    // The mouse must travel more than the threshold. With a threshold of 25, a move of 15 and 20
    // gives exactly 25 and is not yet a drag.
    if (!(std::sqrt(dx * dx + dy * dy) > dragThreshold_)) return;
    // The drag state and the capture are cleared before the pick-up, so further moves do not start
    // it again. If the pick-up leaves the item on the cursor, letting go of the button then drops
    // it through OnMouseUp.
    Item* candidate = dragCandidate_;
    if (UIRoot* root = GetRoot(); root != nullptr && root->GetCapture() == candidate) root->ReleaseCapture();
    dragCandidate_ = nullptr;
    pressPosition_ = {};
    const uint32_t id = candidate->ItemId();
    const Items::Item* item = inventory_ ? inventory_->FindItem(id) : nullptr;
    // The item is looked up again, since it may have gone since the press. Items with any flag set
    // cannot be dragged, just as they cannot be clicked.
    if (id != 0 && item != nullptr && item->flags == 0) PickUp(id);
}

void ItemContainer::OnItemMouseUp(Control* item, MouseEvent* event)
{
    if (event->button == kMouseLeft)
        if (UIRoot* root = GetRoot(); root != nullptr && root->GetCapture() == item) root->ReleaseCapture();
    dragCandidate_ = nullptr;
    // Past this point the cursor is known to be empty, which is why DecideItemClick is told that
    // nothing is held.
    const HeldCursor cursor = CurrentHeldCursor();
    if (event->handled || cursor.mode != 0) return;
    event->handled = true;
    auto& control = *static_cast<Item*>(item);
    const Items::Item* found = control.FindItem();
    if (found == nullptr) return;
    switch (DecideItemClick(event->button, IsShiftKeyDown(), IsAltKeyDown(), IsCtrlKeyDown(), found->flags != 0, false,
                            ItemUseType(*found))) {
    case ItemClick::SplitStack: SplitStack(control); break;
    case ItemClick::OnItemClicked: OnItemClicked(control); break;
    case ItemClick::QuickMoveItem: QuickMoveItem(control); break;
    case ItemClick::PickUp: PickUp(control.ItemId()); break;
    case ItemClick::UseItem: UseItem(control.ItemId()); break;
    case ItemClick::PickUpToApply: PickUpToApply(control.ItemId()); break;
    case ItemClick::None: break;
    }
}

void ItemContainer::OnMouseUp(MouseEvent& event)
{
    Frame::OnMouseUp(event);
    const HeldCursor cursor = CurrentHeldCursor();
    if (event.handled || event.button != kMouseLeft || cursor.mode == 0) return;
    event.handled = true;
    DropHeldItem(cursor);
}

// Carries out what the last Update decided, using its hoverState_ and cells without working them
// out again.
void ItemContainer::DropHeldItem(const HeldCursor& cursor)
{
    if (!inventory_) return;
    if (cursor.mode == 4) {
        Requests().ReclaimCosmetic(inventory_->ItemIdAt(hovered_.rawX, hovered_.rawY));
    } else {
        switch (hoverState_) {
        case PlaceFree:
            // Mode 3 with the tag set takes an item by reference and passes on the cursor's value;
            // any other hold is placed in the usual way.
            if (cursor.mode == 3 && cursor.tag)
                TakeReferencedItem(hovered_.x, hovered_.y, cursor.itemId, cursor.value);
            else
                PlaceHeldItem(hovered_.x, hovered_.y);
            break;
        case PlaceSwap: SwapWithHeldItem(hovered_.x, hovered_.y); break;
        case MergeStacks:
            if (hoverTarget_ != nullptr) MergeStack(hoverTarget_->ItemId());
            break;
        case ApplyToItem: {
            // Uses the cell under the mouse, not the item's centred corner. Applying an item to
            // itself is ruled out: a target with the held item's id is accepted only if the item
            // came from another inventory.
            const uint32_t target = inventory_->ItemIdAt(hovered_.rawX, hovered_.rawY);
            if (target != 0 && cursor.inventoryId != 0 &&
                (cursor.inventoryId != inventoryId_ || target != cursor.itemId))
                ApplyHeldItem(cursor.inventoryId, cursor.itemId, target);
            break;
        }
        default: break;
        }
    }
    // The old target may not outlive the drop, so nothing may use it until the next Update finds a
    // new one.
    hoverTarget_ = nullptr;
    hoverState_ = CannotPlace;
    // In every mode but 1 the hold ends here, even if nothing could be done with it, by asking the
    // host for mode 0. In mode 1 this method leaves the cursor alone. The cursor is then read
    // again for the hint, which acts only in mode 1.
    if (cursor.mode != 1)
        if (ItemGridHost* host = GetItemGridHost()) host->HoldItem(0xFFFFFFFFu, 0, true, 0, false, 0);
    AttributeHint(CurrentHeldCursor());
}

// Plays one voice hint for the first attribute that keeps the player from equipping the held item,
// in the order strength, dexterity, intelligence. If strength and intelligence both fall short,
// only LowSTR is heard. The level is not considered.
void ItemContainer::AttributeHint(const HeldCursor& cursor)
{
    if (inventory_->Info().restricted == 0 || cursor.mode != 1 || cursor.item == nullptr) return;
    const Items::Item& item = *cursor.item;
    if (item.Get<Items::Mods>() == nullptr || !EquipsInto(item, inventoryId_, true)) return;
    const PlayerFacts facts = LocalPlayerFacts(*session_);
    static constexpr const wchar_t* Hints[3] = {L"LowSTR", L"LowDEX", L"LowINT"};
    const auto firstUnmet = [&](auto requirement) -> int32_t {
        for (uint32_t a = 0; a < 3; ++a)
            if (PlayerAttribute(facts, a) < requirement(a)) return static_cast<int32_t>(a);
        return -1;
    };
    int32_t unmet = -1;
    if (const auto* gem = item.Get<Items::SkillGem>()) {
        unmet = firstUnmet([&](uint32_t a) { return gem->AttributeRequirement(a, 0); });
    } else {
        unmet = firstUnmet([&](uint32_t a) { return Items::AttributeRequirement(item, a); });
        // Gems in the sockets are checked only when the item's own needs are met, in socket order,
        // and the search stops at the first shortfall.
        if (const auto* sockets = item.Get<Items::Sockets>(); unmet < 0 && sockets != nullptr) {
            for (size_t s = 0; s < Items::Sockets::MaxSockets && unmet < 0; ++s) {
                const Items::Item* socketed = sockets->items[s].get();
                const auto* gem = socketed != nullptr ? socketed->Get<Items::SkillGem>() : nullptr;
                if (gem != nullptr) unmet = firstUnmet([&](uint32_t a) { return gem->AttributeRequirement(a, 0); });
            }
        }
    }
    if (unmet < 0) return;
    if (ItemGridHost* host = GetItemGridHost()) host->PlayCharacterAudio(Hints[unmet]);
}

void ItemContainer::OnMouseEnter(MouseEvent& event)
{
    Frame::OnMouseEnter(event);
    mouseOver_ = true;
    event.handled = true;
}

void ItemContainer::OnMouseLeave(MouseEvent& event)
{
    Frame::OnMouseLeave(event);
    const RectF rect = GetScreenRect();
    const PointF at = event.window;
    // A leave is also sent when the mouse moves between an item and the grid around it. While the
    // pointer is still inside the grid the hover state is kept and the event is left unhandled.
    if (rect.left <= at.x && at.x < rect.right && rect.top <= at.y && at.y < rect.bottom) return;
    mouseOver_ = false;
    hoverTarget_ = nullptr;
    hoverState_ = CannotPlace;
    activeItem_ = nullptr;
    event.handled = true;
}

void ItemContainer::OnRootChanged(UIRoot* newRoot, UIRoot* oldRoot)
{
    Frame::OnRootChanged(newRoot, oldRoot);
    if (oldRoot != nullptr) oldRoot->PostFocusHandlers().keyDown.Remove(this, &ItemContainer::CopyHoveredItemText);
    if (newRoot != nullptr) newRoot->PostFocusHandlers().keyDown.Add(this, &ItemContainer::CopyHoveredItemText);
    // Remembered so that the destructor can remove the handler from the root that holds it.
    keyRoot_ = newRoot;
}

void ItemContainer::CopyHoveredItemText(UIRoot*, KeyEvent* event)
{
    // 0x43 is the key code of C, so this is ctrl and C over an active item. The handler sits on
    // the root and is called whichever grid the mouse is over, so a grid with no active item must
    // leave the event alone.
    if (event->key != 0x43 || !event->ctrl || activeItem_ == nullptr || !IsShownOnScreen()) return;
    event->handled = true;
    const std::wstring text = activeItem_->GetDescriptionText();
    // Only the text goes over, as UTF-16 units; the clipboard keeps its copy.
    std::u16string units;
    units.reserve(text.size());
    for (const wchar_t unit : text) units.push_back(static_cast<char16_t>(unit));
    // If the clipboard cannot be opened nothing is copied, though the key still counts as handled.
    // Once opened it must be closed again, or other programs could not use it.
    if (!Platform::OpenClipboard(nullptr)) return;
    Platform::EmptyClipboard();
    Platform::SetClipboardText(units);
    Platform::CloseClipboard();
}

}  // namespace UI
