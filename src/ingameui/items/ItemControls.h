// The item controls: the control that shows one item of an inventory (Item, or
// ItemFlask for flasks, made through CreateItemControl) with its art, stack count, gem
// badge, sockets and hover tooltips. The grids that hold them are in ItemContainer.h.
#pragma once

#include "app/CallbackList.h"
#include "items/InventoryGrid.h"
#include "stats/StatLookup.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Network {
class InstanceSession;
}

namespace UI {

class AdvancedLabel;
class ItemTooltip;
class ItemTooltipGroup;
class Label;
class SocketDisplay;

// The item class groups of the item controls.
bool IsFlaskClass(int32_t itemClass);
// The comparison group of a class (life flasks, mana flasks, utility flasks, then the
// comparison groups in order), or -1 for none; a flask class gives its first group.
int32_t ComparisonGroup(int32_t itemClass);
// Whether two classes share a group, tested group by group.
bool SameComparisonGroup(int32_t a, int32_t b);

// Where an item control places its tooltip group (screen units): the main tooltip
// centred above the item, its bottom on the item's top edge; kept inside the screen;
// beside the item (left when it fits, else right) when it would leave the top.
PointF PlaceTooltipGroup(const RectF& item, const RectF& mainTooltip, const RectF& group, PointF screen);

// The texture of the item's "RenderItem" art as an image (empty without art).
ImageReference ItemArt(const Items::Item& item);

// Whether a gem is one experience short of its next level and not at its last.
bool GemReadyToLevel(const Items::Item& item);

class Item : public Frame {
public:
    static constexpr int32_t TypeId = 20;
    static constexpr const wchar_t* LevelUpText = L"This skill gem is ready to level up.";
    static constexpr const wchar_t* HiddenSocketsText = L"[Sockets not shown]";
    static constexpr const wchar_t* PortalScrollPath = L"Metadata/Items/Currency/CurrencyPortal";
    static constexpr float DimmedOpacity = 0.55f;

    // The item is the inventory's item of that id (it must be there). A session may be
    // null (pictures and tools): no tooltips, gem events or area check then.
    Item(Network::InstanceSession* session, std::shared_ptr<Items::InventoryGrid> inventory, uint32_t itemId,
         bool withTooltip = false, bool showCost = false, bool showItemLevel = false);
    ~Item() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void Update(float now, float elapsed) override;
    void DrawBorder(const DrawContext& context) override;
    bool PlaceTooltipPart(Control* part, int32_t index) override;
    void OnMouseEnter(MouseEvent& event) override;
    void OnMouseLeave(MouseEvent& event) override;
    // The whole image scaled to the size at the position, mirrored when asked.
    virtual void DrawItemArt(const DrawContext& context, const ImageReference& image, PointF position, PointF size,
                             bool mirrored);

    uint32_t ItemId() const { return itemId_; }
    std::shared_ptr<Items::InventoryGrid> Inventory() const { return inventory_.lock(); }
    // The item object, or null once it has left the inventory.
    const Items::Item* FindItem() const;
    const Items::Item& GetItem() const { return *item_; }
    // The stack count at the control's top-left corner.
    Label& CornerLabel() const { return *stackLabel_; }
    SocketDisplay& Sockets() const { return *socketDisplay_; }
    // The hover tooltips are made when first needed (the first hover or the first ask);
    // these make them. Null without a tooltip (and the note for an item not a gem).
    ItemTooltip* Tooltip();
    ItemTooltipGroup* TooltipGroup();
    AdvancedLabel* LevelUpNote();
    // The tooltip and group when made already, else null (nothing is made).
    ItemTooltip* TooltipIfMade() const { return tooltip_; }
    ItemTooltipGroup* TooltipGroupIfMade() const { return tooltipGroup_; }
    const ImageReference& Art() const { return art_; }
    // In place of the item's own art (tools and benchmarks whose items name no art file).
    void SetArt(const ImageReference& art) { art_ = art; }
    PointF ArtSize() const { return artSize_; }
    bool Mirrored() const { return mirrored_; }

    // Shows the sockets (also while the mouse is on the item) dimming those that cannot
    // take a gem of the held colour; hides them (undimmed) otherwise.
    void ShowSockets(bool show, int32_t heldColour);
    bool SocketsShown() const { return socketsPinned_; }
    int32_t SocketMode() const { return heldColour_; }
    // The control becomes the item's cells times the size.
    void SetCellSize(float size);
    // The art the item's cells times the size, centred in a control of the given size.
    void SetCellSizeWithin(float size, PointF controlSize);
    float CellSize() const { return cellSize_; }
    void RefreshComparisons();
    // The item as its tooltip writes it; empty without a tooltip.
    std::wstring GetDescriptionText();
    // The session's gem-ready event.
    void OnGemLevelUpAvailable(const Items::Item* gem, uint32_t inventoryId, uint32_t itemId);

    Utility::CallbackList<uint32_t, uint32_t> socketHeldGemEvent;
    Utility::CallbackList<uint32_t, uint32_t> unsocketGemEvent;
    Utility::CallbackList<uint32_t, uint32_t, uint32_t, uint32_t> socketReferencedGemEvent;

    // Plain fields the grids may set.
    bool compareEquipped = false;
    bool gemReady = false;
    bool viewed = true;
    bool portalBlocked = false;

protected:
    Network::InstanceSession* Session() const { return session_; }

private:
    // The tooltip group with the item's live tooltip and a gem's level-up note, as tooltip
    // part 1; nothing without a tooltip or once made.
    void MakeTooltip();

    Network::InstanceSession* session_;
    std::weak_ptr<Items::InventoryGrid> inventory_;
    uint32_t itemId_;
    const Items::Item* item_;
    ItemTooltip* tooltip_ = nullptr;
    ItemTooltipGroup* tooltipGroup_ = nullptr;
    AdvancedLabel* levelUpNote_ = nullptr;
    ImageReference art_;
    PointF artSize_{};
    bool mirrored_ = false;
    Label* stackLabel_ = nullptr;
    ImageReference gemPlusImage_;
    bool socketsPinned_ = false;
    int32_t heldColour_ = 5;
    SocketDisplay* socketDisplay_ = nullptr;
    bool withTooltip_;
    bool showCost_;
    bool showItemLevel_;
    // Whether the level-up note shows once made: the gem was ready when the control was
    // made, or its ready event came since.
    bool levelUpShown_ = false;
    float cellSize_ = 0.0f;
};

// The liquid of a flask: the fraction of its column shown, and the three source
// rectangles (left, top, right, bottom) of its art's columns.
struct FlaskRects {
    std::array<float, 4> glass{};
    std::array<float, 4> content{};
    std::array<float, 4> liquid{};
    float contentBottomBuffer = 0.0f;
};
// W "$flask_width", B "$flask_bottom", H "$flask_content_height", the buffer
// "$flask_content_bottom_buffer": glass (0, 0, W, B), content (W, 0, 2W, B), liquid
// (2W, B - buffer - H, 3W, B - buffer).
FlaskRects ComputeFlaskRects(float width, float bottom, float contentHeight, float contentBottomBuffer);
FlaskRects FlaskRectsFromConstants();
// 0 when the charges do not pay for one use (the use costs per use raised by the
// percentage), else charges / maximum; a maximum of 0 or a NaN gives 0.
float FlaskFill(uint32_t charges, uint32_t chargesPerUse, int32_t usePercent, uint32_t maxCharges);
struct LiquidLayer {
    std::array<float, 4> source{};
    RectF destination{};   // left, top, width, height
};
// The liquid drawn for the fill at (x, y) in w x h; none at a fill of 0.0001 or less.
bool FlaskLiquid(const FlaskRects& rects, float fill, PointF position, PointF size, LiquidLayer& out);

// Content, then the liquid at the fill, then the glass, each scaled into the rectangle.
void DrawFlaskLayers(const DrawContext& context, const ImageReference& image, const FlaskRects& rects, float fill,
                     PointF position, PointF size, bool mirrored);

class ItemFlask final : public Item {
public:
    static constexpr int32_t TypeId = 21;
    static constexpr Stats::StatId UseCostStat = 756;

    ItemFlask(Network::InstanceSession* session, std::shared_ptr<Items::InventoryGrid> inventory, uint32_t itemId,
              bool withTooltip = false, bool showCost = false, bool showItemLevel = false);
    void Update(float now, float elapsed) override;
    void DrawItemArt(const DrawContext& context, const ImageReference& image, PointF position, PointF size,
                     bool mirrored) override;

    float Fill() const { return fill_; }
    const FlaskRects& Rects() const { return rects_; }

private:
    float fill_ = 0.0f;
    FlaskRects rects_;
};

// Draws the part of the image (texels, cut to whole texels) into the rectangle.
void DrawImagePart(const DrawContext& context, const ImageReference& image, const std::array<float, 4>& source,
                   const RectF& destination, bool mirrored);

// An ItemFlask for the flask classes (1, 2, 3, 34, 35), else an Item; none for id 0 or
// an id the inventory does not hold (the caller skips it).
std::unique_ptr<Item> CreateItemControl(Network::InstanceSession* session,
                                        const std::shared_ptr<Items::InventoryGrid>& inventory, uint32_t itemId,
                                        bool withTooltip = false, bool showCost = false, bool showItemLevel = false);

}  // namespace UI
