// The item grid: one inventory of the instance session shown as square cells with an
// item control per item, made lazily while the grid is on screen. It follows the
// inventory through its listener, works out the cell under the mouse and what the held
// item would do there, draws cells, glow, placement highlight and tints, and turns
// clicks, drags and drops into its request operations, which the concrete grids supply.
// Every grid is in one process-wide list so that cursor, highlight and cost changes
// reach them all.
#pragma once

#include "ingameui/items/GridRequests.h"
#include "ingameui/items/ItemControls.h"
#include "ingameui/items/SocketDisplay.h"
#include "items/InventoryGrid.h"
#include "ui/DrawHelpers.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Network {
class InstanceSession;
}

namespace UI {

// What the grids ask of the in-game interface that holds them: holding an item on the
// game cursor, whether the inventory panel is open, the chat link, and the character's
// voice. The HUD registers itself; without a host the grids hold nothing, see the panel
// closed and link nothing.
class ItemGridHost {
public:
    virtual ~ItemGridHost() = default;
    // GameCursor::SetHeldItem (mode 0 with no inventory empties the cursor).
    virtual void HoldItem(uint32_t inventoryId, int32_t mode, bool own, uint32_t itemId, bool tag, uint32_t value) = 0;
    virtual bool InventoryPanelOpen() const = 0;
    // Opens the chat input when it is closed and inserts the item's link.
    virtual void LinkItemInChat(bool own, uint32_t inventoryId, uint32_t itemId) = 0;
    // A character audio event by name ("LowSTR", "LowDEX", "LowINT").
    virtual void PlayCharacterAudio(const std::wstring& name) = 0;
    // What the grids' requests read and drive (cursor, questions, chat, split window,
    // open trade, stash tab); the grid puts its own session in.
    virtual GridRequestContext RequestContext() const = 0;
};
// The newest host wins; clearing forgets it only when that host is the one set.
void SetItemGridHost(ItemGridHost* host);
void ClearItemGridHost(ItemGridHost* host);
ItemGridHost* GetItemGridHost();

// The colours of the grid's tints and glow (ARGB).
namespace GridColours {
inline constexpr uint32_t Usable = 0x33000046u;
inline constexpr uint32_t Unusable = 0x33640000u;
inline constexpr uint32_t CannotPlace = 0x33460000u;
inline constexpr uint32_t Place = 0x33004600u;
inline constexpr uint32_t GemFits = 0x33004600u;
inline constexpr uint32_t GemMisfit = 0x33460000u;
inline constexpr uint32_t SwapTarget = 0x33464600u;
inline constexpr uint32_t HeldOrigin = 0x33808000u;
inline constexpr uint32_t GlowMet = 0x0500BA00u;
inline constexpr uint32_t GlowUnmet = 0x05DC0000u;
inline constexpr uint32_t WeaponGhost = 0x80DCDCDCu;
}  // namespace GridColours

// The cell under the mouse for a held item of w x h cells ((0, 0) when none): the
// item is centred on the mouse, kept inside the grid; the raw cell is the one directly
// under the mouse. The snapped position (the cell times the size, never negative) is
// only worked out in cursor modes other than 0 and 4; otherwise `snapped` stays.
struct HoveredCell {
    int32_t x = 0, y = 0;
    int32_t rawX = 0, rawY = 0;
    PointF snapped{};
};
// `mouse` in root pixels, `scale` the grid's UI scale, `position` the grid's absolute
// position in units.
HoveredCell ComputeHoveredCell(PointF mouse, float scale, PointF position, float cellSize, uint32_t heldWidth,
                               uint32_t heldHeight, uint32_t gridWidth, uint32_t gridHeight, int32_t cursorMode,
                               bool singleSlot, PointF snapped = {});

// The colour of the placement highlight by hover state (0 for states 3 and 4).
uint32_t HoverStateColour(int32_t state);

// What the release of a mouse button over an item does.
enum class ItemClick { None, SplitStack, OnItemClicked, QuickMoveItem, PickUp, UseItem, PickUpToApply };
const wchar_t* ItemClickName(ItemClick click);
// Left (1): Shift, then Alt, then Ctrl, else a pick-up; right (2): items with a Usable
// component by use type (0 use, any other pick up to apply). Nothing while the cursor
// holds anything or for a flagged item. `useType` -1: no Usable component.
ItemClick DecideItemClick(int32_t button, bool shift, bool alt, bool ctrl, bool flagged, bool holding,
                          int32_t useType);
// An item's use type: -1 without a Usable component, 0 "Usable", 1 any other.
int32_t ItemUseType(const Items::Item& item);

class ItemContainer : public Frame, private Items::InventoryGridListener {
public:
    static constexpr int32_t TypeId = 22;
    static constexpr float DefaultCellSize = 78.0f;
    static constexpr float DefaultGlowInset = -16.0f;
    static constexpr uint32_t DefaultSocketMask = 15;
    static constexpr const wchar_t* CellImageName = L"Art/2DArt/UIImages/InventorySquare";
    static constexpr const wchar_t* BorderFolder = L"Art/2DArt/UIImages/Borders/";

    // Hover states: what dropping the held item here does.
    enum HoverState : int32_t { CannotPlace = 0, PlaceFree = 1, PlaceSwap = 2, MergeStacks = 3, ApplyToItem = 4 };

    // Bound to the inventory of that id in the session's own set (`ownSet`) or its second
    // set. Without such an inventory the grid stays empty and its update does nothing.
    ItemContainer(Network::InstanceSession& session, bool ownSet, uint32_t inventoryId, bool showCost = false,
                  bool showItemLevel = false, Control* ghostTarget = nullptr);
    ~ItemContainer() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void Update(float now, float elapsed) override;
    void DrawBackground(const DrawContext& context) override;
    void DrawForeground(const DrawContext& context) override;
    void OnMouseUp(MouseEvent& event) override;
    void OnMouseMove(MouseEvent& event) override;
    void OnMouseEnter(MouseEvent& event) override;
    void OnMouseLeave(MouseEvent& event) override;
    void OnRootChanged(UIRoot* newRoot, UIRoot* oldRoot) override;

    // --- the grid's own operations ---
    virtual void DrawCells(const DrawContext& context);
    virtual void PickUp(uint32_t itemId) = 0;
    virtual void SplitStack(Item& control) = 0;
    // Alt-click: with Ctrl also held, links the item into chat.
    virtual void OnItemClicked(Item& control);
    virtual void QuickMoveItem(Item& control) = 0;
    virtual void UseItem(uint32_t itemId) = 0;
    virtual void PlaceHeldItem(int32_t cellX, int32_t cellY) = 0;
    virtual void TakeReferencedItem(int32_t cellX, int32_t cellY, uint32_t itemId, uint32_t tag) = 0;
    virtual void SocketReferencedGem(uint32_t itemId, uint32_t socketIndex, uint32_t heldItemId, uint32_t value) = 0;
    virtual void MergeStack(uint32_t itemId) = 0;
    virtual void SwapWithHeldItem(int32_t cellX, int32_t cellY) = 0;
    virtual void PickUpToApply(uint32_t itemId) = 0;
    virtual void ApplyHeldItem(uint32_t sourceInventoryId, uint32_t sourceItemId, uint32_t targetItemId) = 0;
    virtual void SocketHeldGem(uint32_t itemId, uint32_t socketIndex) = 0;
    virtual void UnsocketGem(uint32_t itemId, uint32_t socketIndex) = 0;
    virtual void OnActiveItemChanged(Item* control);
    virtual void SetActiveItem(Item* control);

    // --- binding and geometry ---
    Network::InstanceSession& Session() const { return *session_; }
    bool OwnSet() const { return ownSet_; }
    uint32_t InventoryId() const { return inventoryId_; }
    const std::shared_ptr<Items::InventoryGrid>& Inventory() const { return inventory_; }
    uint32_t Columns() const { return inventory_ ? inventory_->Info().width : 0; }
    uint32_t Rows() const { return inventory_ ? inventory_->Info().height : 0; }
    bool SingleSlot() const { return inventory_ && inventory_->Info().originOnly != 0; }
    // Columns x size wide, rows x size high; every item control is placed again.
    void SetCellSize(float size);
    float CellSize() const { return cellSize_; }
    float DragThreshold() const { return dragThreshold_; }

    // "Borders/<sizeName>_InventoryBorderLeft" (Right, Top, Bottom).
    void LoadGridBorder(const std::wstring& sizeName);
    ImageReference GetBorderLeft() const { return border_[0]; }
    ImageReference GetBorderRight() const { return border_[1]; }
    ImageReference GetBorderTop() const { return border_[2]; }
    ImageReference GetBorderBottom() const { return border_[3]; }

    // Shows the sockets of every item control but the hover target when the conditions
    // met (always highlight 1, always show sockets 2, highlight key 4, a held gem 8)
    // meet the socket-display mask.
    void RefreshSocketDisplay();
    void SetSocketDisplayMask(uint32_t mask) { socketMask_ = mask; }
    uint32_t SocketDisplayRefreshes() const { return socketRefreshes_; }
    // Forgets every item control and queues every item of the inventory again.
    void RebuildItemControls();
    // Re-composes the tooltips that show a cost (show-cost grids).
    void RefreshCostTooltips();

    // The control of an item id, or null (not made yet or gone).
    Item* ItemControl(uint32_t itemId) const;
    // The control of the item covering the cell, or null.
    Item* ItemControlAt(uint32_t column, uint32_t row) const;
    size_t PendingCount() const { return pending_.size(); }

    int32_t GetHoverState() const { return hoverState_; }
    Item* HoverTarget() const { return hoverTarget_; }
    Item* ActiveItem() const { return activeItem_; }
    Item* DragCandidate() const { return dragCandidate_; }
    const HoveredCell& Hovered() const { return hovered_; }
    bool MouseOver() const { return mouseOver_; }
    bool Glow() const { return glow_; }
    void SetTradeGlow(bool on) { tradeGlow_ = on; }
    bool TradeGlow() const { return tradeGlow_; }
    uint32_t GlowColour() const { return glowColour_; }
    void SetGlowColour(uint32_t colour) { glowColour_ = colour; }
    // The eight glow border pieces "<prefix>TopLeft" ... "<prefix>BottomRight" (names under
    // the UI image folder), drawn `inset` units grown outward (negative: outward).
    void SetGlowBorder(const std::wstring& prefix, float inset);
    float GlowInset() const { return glowInset_; }
    void SetEnterNewItems(bool enter) { enterNewItems_ = enter; }

    // The controls whose item was pressed: subscribed to every item control made.
    void BeginItemPress(Control* item, MouseEvent* event);
    void OnItemMouseUp(Control* item, MouseEvent* event);
    // The Ctrl+C handler of the root's key-down handlers.
    void CopyHoveredItemText(UIRoot* root, KeyEvent* event);

    // Every grid that exists, in the order made.
    static const std::vector<ItemContainer*>& All();

protected:
    // The requests of this grid over the host's context and the grid's session.
    GridRequests Requests() const;
    // Holds an item on the game cursor through the host.
    void Hold(uint32_t itemId, int32_t mode, bool tag, uint32_t value) const;
    // The parts of the background the concrete grids pick from.
    void DrawGlowFill(const DrawContext& context, bool shown) const;
    void DrawGridBorder(const DrawContext& context) const;
    void DrawHoverHighlight(const DrawContext& context) const;
    void DrawItemTints(const DrawContext& context) const;
    void DrawWeaponGhost() const;
    void DrawGlowBorder(const DrawContext& context, bool shown) const;
    // The tint of one item control (0: none).
    uint32_t ItemTint(const Item& control) const;

    void ItemAdded(Items::InventoryGrid& inventory, const Items::Item& item, const Items::PlacedItem& area);
    void ItemRemoved(Items::InventoryGrid& inventory, const Items::Item& item);
    // What the concrete grids add to the listener's calls.
    virtual void OnItemAdded() {}
    virtual void OnItemRemoved(const Items::Item& item) { (void)item; }

    bool showCost_ = false;
    bool showItemLevel_ = false;

private:
    struct Pending {
        const Items::Item* item = nullptr;
        uint32_t itemId = 0;
    };
    // Whether new item controls show their sockets, and in which colour.
    struct SocketLook {
        bool shown = false;
        int32_t colour = 5;
    };

    void OnItemPlaced(Items::InventoryGrid& grid, const Items::Item& item, const Items::PlacedItem& area) final;
    void OnItemRemoved(Items::InventoryGrid& grid, const Items::Item& item) final;
    void SetDefaults();
    void CreatePendingControls();
    void MakeItemControl(const Pending& pending, const SocketLook& look);
    void PlaceItemControl(Item& control) const;
    void RemoveItemControl(uint32_t itemId);
    void UpdateHover(const HeldCursor& cursor);
    void UpdateEquipmentGlow(const HeldCursor& cursor);
    void DropHeldItem(const HeldCursor& cursor);
    void AttributeHint(const HeldCursor& cursor);
    bool SocketsShownFor(const HeldCursor& cursor, int32_t& colour) const;
    static void CostClassChanged(const Items::Item& item);

    Network::InstanceSession* session_;
    bool ownSet_;
    uint32_t inventoryId_;
    bool drawCells_ = false;
    ImageReference cellImage_;
    uint32_t socketMask_ = DefaultSocketMask;
    std::shared_ptr<Items::InventoryGrid> inventory_;
    float cellSize_ = DefaultCellSize;
    Item* hoverTarget_ = nullptr;
    int32_t hoverState_ = CannotPlace;
    Item* activeItem_ = nullptr;
    HoveredCell hovered_;
    bool mouseOver_ = false;
    bool glow_ = false;
    bool tradeGlow_ = false;
    uint32_t glowColour_ = GridColours::GlowMet;
    BorderImages glowBorder_;
    float glowInset_ = DefaultGlowInset;
    Item* dragCandidate_ = nullptr;
    PointF pressPosition_{};
    float dragThreshold_ = 0.0f;
    std::deque<Pending> pending_;
    std::unordered_map<uint32_t, Item*> controls_;
    std::unordered_map<const Items::Item*, uint32_t> ids_;
    Control* ghostTarget_ = nullptr;
    std::array<ImageReference, 4> border_;
    bool borderLoaded_ = false;
    bool enterNewItems_ = true;
    uint32_t socketRefreshes_ = 0;
    UIRoot* keyRoot_ = nullptr;
};

// For every item control of every grid: sets its compareEquipped flag to `flag`, and
// refreshes the comparisons of the control the root has under the mouse.
void SetItemOverlayFlag(const std::vector<ItemContainer*>& containers, bool flag);

}  // namespace UI
