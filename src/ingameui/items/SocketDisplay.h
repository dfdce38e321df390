// The sockets of one item, laid over its art: coloured sockets in their link groups, the
// gems socketed in them and the links between neighbours of a group. Hovering lights a
// socket (and shows its gem's tooltip beside the item's), sockets that cannot take the
// gem on the cursor are dimmed, and clicks on sockets come out as three events.
#pragma once

#include "app/CallbackList.h"
#include "ui/DrawHelpers.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"
#include "ui/controls/Picture.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Items {
class Item;
class Sockets;
}  // namespace Items

namespace Network {
class InstanceSession;
}

namespace UI {

class Item;
class ItemTooltip;

// What the game cursor holds, as sockets see it.
struct HeldCursor {
    // 0 empty, 1 held, 2 held to be applied, 3 held by reference.
    int32_t mode = 0;
    const Items::Item* item = nullptr;
    uint32_t itemId = 0;
    // The tag byte and value of a reference hold.
    bool tag = false;
    uint32_t value = 0;
    // Where the held item is: its inventory (0xFFFFFFFF none) in the session's own set
    // or the other party's; and whether the cursor is hidden.
    uint32_t inventoryId = 0xFFFFFFFFu;
    bool own = true;
    bool hidden = false;
};
// The in-game UI's game cursor registers how to read it (the newest owner wins); without
// one the cursor is empty. Clearing forgets the source only when that owner set it.
void SetHeldCursorSource(const void* owner, std::function<HeldCursor()> source);
void ClearHeldCursorSource(const void* owner);
HeldCursor CurrentHeldCursor();

// Which event a click on a socket raises: a left click while a skill gem is held
// (referenced: held by reference with its tag set), a right click on a socketed gem
// unless an item is held to be applied, else none.
enum class SocketClick { None, SocketHeldGem, SocketReferencedGem, UnsocketGem };
SocketClick DecideSocketClick(const HeldCursor& cursor, int32_t button, bool hasGem);

// The gem colour of a skill gem's type (1 red, 2 green, 3 blue, 4 white), 5 for
// anything else.
int32_t GemColour(const Items::Item& gem);
// Whether a socket of that colour lights up for a held gem of that colour.
bool SocketTakesGem(int32_t socketColour, int32_t gemColour);

// The sockets of an item as the display builds them: link-group sizes, colours and the
// socketed gems (null for empty sockets).
struct SocketLayout {
    std::vector<uint8_t> groups;
    std::array<int32_t, 6> colours{5, 5, 5, 5, 5, 5};
    std::array<const Items::Item*, 6> gems{};
};

class Socket final : public Picture {
public:
    Socket();
    ~Socket() override;

    void DrawBackground(const DrawContext& context) override;
    void DrawBorder(const DrawContext& context) override;
    void OnMoved() override;
    void OnResized() override;
    void OnAnchored() override;

    // 1-4 show their socket image, anything else none.
    void SetColour(int32_t colour);
    void SetGem(const Items::Item* gem);
    void SetDimmed(bool dimmed);

    int32_t Colour() const { return colour_; }
    const Items::Item* Gem() const { return gem_; }
    Picture& GemPicture() const { return *gemPicture_; }
    uint32_t Index() const { return index_; }
    bool HasGem() const { return gem_ != nullptr; }
    bool Dimmed() const { return dimmed_; }
    bool Glow() const { return glow_; }
    const std::vector<Socket*>& Links() const { return links_; }
    ItemTooltip* GemTooltip() const { return gemTooltip_; }
    // Where a link to the other socket is drawn (its image centred there, in this
    // socket's coordinates), and whether it runs between rows.
    PointF LinkCentre(const Socket& other, bool& vertical) const;

private:
    friend class SocketDisplay;

    // The link images stand between this socket and its neighbours: placed again only
    // when this socket or one it links to moves or changes size, or a link is made.
    void LinksMoved();
    void PlaceLinks();

    int32_t colour_ = 0;
    const Items::Item* gem_ = nullptr;
    Picture* gemPicture_ = nullptr;
    ImageReference glowImage_;
    ImageReference linkImage_;
    uint32_t index_ = 0;
    bool interactive_ = true;
    bool glow_ = false;
    bool dimmed_ = false;
    Item* owner_ = nullptr;
    ItemTooltip* gemTooltip_ = nullptr;
    std::vector<Socket*> links_;
    std::vector<PlacedImage> placedLinks_;
    bool linksPlaced_ = false;
};

class SocketDisplay final : public Frame {
public:
    // The ratio of a cell within which a point counts as on a socket's centre.
    static constexpr float HitRadius = 0.5f * 0.6f;
    static constexpr float SocketSize = 60.0f;

    explicit SocketDisplay(bool withTooltips);
    ~SocketDisplay() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void SetItem(Network::InstanceSession* session, uint32_t itemId, const Items::Item* item, bool interactive);
    // Sockets of no item (tools): the layout for an item that many cells wide.
    void SetSocketLayout(const SocketLayout& layout, uint32_t itemWidth);
    // Rebuilds at the new size.
    void SetCellSize(float size);
    float CellSize() const { return cellSize_; }
    // Builds every socket anew (nothing without sockets or a cell size).
    void Rebuild();
    void DimIncompatible(int32_t heldColour);
    // Every socket undimmed.
    void Undim();

    // The socket whose centre is nearest to the point and within HitRadius cells, or null.
    Socket* SocketAt(PointF local) const;
    void UpdateHover();
    // The hover step for a point in the display's units (after ClearHover).
    void HoverAt(PointF local);
    void ClearHover();
    void OnVisibilityChanged() override;
    // A click on the socket: raises one of the three events (or none).
    void OnSocketClicked(uint32_t index, bool hasGem, MouseEvent& event);

    // Sets the control whose tooltip group takes the gem tooltips.
    void SetOwner(Item* owner) { owner_ = owner; }
    bool Interactive() const { return interactive_; }
    uint32_t ItemWidth() const { return itemWidth_; }
    const std::array<uint8_t, 5>& ColourPresent() const { return colourPresent_; }
    const std::vector<std::vector<Socket*>>& LinkGroups() const { return linkGroups_; }
    std::vector<Socket*> AllSockets() const;

    Utility::CallbackList<uint32_t, uint32_t> socketHeldGemEvent;
    Utility::CallbackList<uint32_t, uint32_t> unsocketGemEvent;
    Utility::CallbackList<uint32_t, uint32_t, uint32_t, uint32_t> socketReferencedGemEvent;

private:
    void AddSocket(uint32_t index, uint32_t group, int32_t colour, const Items::Item* gem);
    void ForwardClick(MouseEvent& event);
    void RemoveSockets();

    std::array<uint8_t, 5> colourPresent_{};
    float cellSize_ = 0.0f;
    uint32_t itemWidth_ = 1;
    bool interactive_ = false;
    Network::InstanceSession* session_ = nullptr;
    uint32_t itemId_ = 0;
    const Items::Item* item_ = nullptr;
    const Items::Sockets* sockets_ = nullptr;
    std::optional<SocketLayout> layout_;
    bool leftToRight_ = true;
    float nextX_ = 0.0f;
    float nextY_ = 0.0f;
    std::vector<std::vector<Socket*>> linkGroups_;
    bool withTooltips_;
    Item* owner_ = nullptr;
};

}  // namespace UI
