// The label of an item lying on the ground: its name in the rarity's colour beside a
// small diagram of its sockets and links and, while the item is allocated to a player
// for a limited time, that player's name under a countdown bar. Another player's
// allocation dims the label. The world-object labels create, place and highlight it.
#pragma once

#include "items/ItemDescription.h"
#include "ui/Frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Game {
class Player;
class WorldItem;
}  // namespace Game
namespace Items {
class Item;
}
namespace Network {
class InstanceSession;
}

namespace UI {

class AdvancedLabel;
class HorizontalLayout;
class ProgressBar;
class VerticalLayout;

// The four 8-bit channels of two ARGB colours added one by one, each sum held at 255.
uint32_t ColourAddSaturate(uint32_t a, uint32_t b);

// The name colour of a rarity (0 normal ... 6 quest item); normal for any other value.
uint32_t GroundRarityColour(int32_t rarity);
// The fill colour of a socket colour (1 red, 2 green, 3 blue, 4 white); 0 (nothing drawn)
// for any other.
uint32_t DiagramSocketColour(int32_t colour);

// The sockets and links of an item in miniature, drawn in whole pixels: one column for
// an item one cell wide, else two columns run as a snake (left to right, right to left,
// left to right).
class SocketDiagram final : public Frame {
public:
    static constexpr int32_t TypeId = -1;
    static constexpr uint32_t kLinkColour = 0xFFC3C3C3u;
    static constexpr uint32_t kFillColour = 0xFF000000u;
    static constexpr uint32_t kMaxSockets = 6;

    struct Sizes {
        uint32_t socket = 0, link = 0, spacing = 0, linkOffset = 0, fillInset = 0;
    };
    // A square or bar in pixels from the control's position.
    struct Piece {
        enum Kind { Link, Socket, Fill } kind = Link;
        uint32_t index = 0;
        int32_t x = 0, y = 0, width = 0, height = 0;
        uint32_t colour = 0;
    };

    // The pixel sizes at a vertical UI scale.
    static Sizes SizesAt(float scaleY);
    // The diagram's size in UI units for `count` sockets (at most six count).
    static PointF SizeInUnits(const Sizes& sizes, float scaleY, uint32_t count, bool oneColumn);
    // What is drawn, links first, then each socket followed by its fill when it holds a
    // gem.
    static std::vector<Piece> Pieces(const Sizes& sizes, const Items::ItemDescription& description, bool oneColumn);

    // The description is not owned and outlives the diagram.
    SocketDiagram(const Items::ItemDescription& description, uint32_t widthInCells);
    std::unique_ptr<Control> Clone() const override { return nullptr; }
    void DrawBorder(const DrawContext& context) override;
    void OnScreenResized(ScreenSize size) override;

    const Sizes& PixelSizes() const { return sizes_; }
    bool OneColumn() const { return oneColumn_; }

private:
    // The sizes at the control's scale, and the control's size from them.
    void Measure();

    const Items::ItemDescription& description_;
    bool oneColumn_ = false;
    Sizes sizes_;
};

class WorldObjectPopup final : public Frame {
public:
    static constexpr int32_t TypeId = 31;
    // The bar colours and the dimming of another player's allocation.
    static constexpr uint32_t kBarBackground = 0xFF646464u;
    static constexpr uint32_t kBarColour = 0xFFFFFFFFu;
    static constexpr float kOtherBrightness = 0.45f;
    static constexpr float kOtherSaturation = 0.4f;
    static constexpr uint32_t kHighlightAdd = 0x002B2B2Bu;

    // The item is described once, for the session's local player (none: level 0, no
    // attributes). The item outlives the popup.
    WorldObjectPopup(Network::InstanceSession* owner, const Items::Item& item);
    ~WorldObjectPopup() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }
    void Update(float now, float elapsed) override;
    void OnScreenResized(ScreenSize size) override;

    // Builds the children from the description.
    void Rebuild();
    // The background brightened while highlighted.
    void SetHighlighted(bool highlighted);
    // Shows the allocation of the ground item while it runs (`own`: the local player's).
    void SetAllocation(const std::wstring& name, const Game::WorldItem* ground, bool own);
    // The countdown's step, with the tick count given (Update passes the system's).
    void UpdateAllocation(uint32_t now);
    void SetAllocation(const std::wstring& name, const Game::WorldItem* ground, bool own, uint32_t now);
    // The centre of the name row, in the popup's units. Kept from one call to the next
    // until the column or the row moves, changes size, is anchored again or is made anew.
    PointF GetNameRowCentre() const;
    // Drops the kept centre: the parts call it when they change.
    void ForgetNameRowCentre() { nameRowCentreKept_ = false; }

    const Items::ItemDescription& Description() const { return *description_; }
    const Game::WorldItem* Allocation() const { return allocation_; }
    const std::wstring& AllocationName() const { return allocationName_; }
    bool AllocationIsOwn() const { return allocationIsOwn_; }
    VerticalLayout* Column() const { return column_; }
    HorizontalLayout* NameRow() const { return nameRow_; }
    AdvancedLabel* NameLabel() const { return nameLabel_; }
    SocketDiagram* Diagram() const { return diagram_; }
    VerticalLayout* AllocationBlock() const { return allocationBlock_; }
    ProgressBar* AllocationBar() const { return allocationBar_; }
    AdvancedLabel* AllocationLabel() const { return allocationLabel_; }

private:
    const Game::WorldItem* allocation_ = nullptr;
    std::unique_ptr<Items::ItemDescription> description_;
    uint32_t widthInCells_ = 1;
    VerticalLayout* column_ = nullptr;
    HorizontalLayout* nameRow_ = nullptr;
    // The labels over the world stand every label by this centre every frame; the row and
    // its column are read only when they have changed.
    mutable PointF nameRowCentre_;
    mutable bool nameRowCentreKept_ = false;
    AdvancedLabel* nameLabel_ = nullptr;
    SocketDiagram* diagram_ = nullptr;
    VerticalLayout* allocationBlock_ = nullptr;
    ProgressBar* allocationBar_ = nullptr;
    AdvancedLabel* allocationLabel_ = nullptr;
    std::wstring allocationName_;
    bool allocationIsOwn_ = false;
};

}  // namespace UI
