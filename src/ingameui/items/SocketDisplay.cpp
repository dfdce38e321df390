/*
 * Shows an item's sockets with their gems and links, and turns hovering and clicks on them into
 * glows, gem tooltips and socketing events. A new item, layout or cell size goes through Rebuild,
 * which throws the old sockets away and makes each one anew in AddSocket. The sockets take no
 * mouse input themselves: the display finds the one nearest the mouse and sets its glow or invokes
 * its MouseUp. What a hover or click means depends on the held cursor, read from one source shared
 * by all displays. Sockets point at their link neighbours and gem tooltips, so the order in which
 * things are torn down matters.
 */
#include "ingameui/items/SocketDisplay.h"

#include "ingameui/items/ItemControls.h"
#include "ingameui/items/ItemTooltip.h"
#include "ingameui/items/ItemTooltipGroup.h"
#include "items/Item.h"
#include "ui/DrawHelpers.h"
#include "ui/UIRoot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace UI {

namespace {

// A function-local static is made on first use, so a source can be set during static
// initialisation of another file.
std::function<HeldCursor()>& CursorSource()
{
    static std::function<HeldCursor()> source;
    return source;
}

const void*& CursorOwner()
{
    static const void* owner = nullptr;
    return owner;
}

constexpr const wchar_t* ColourNames[] = {L"Red", L"Green", L"Blue", L"White"};
constexpr uint32_t DimColour = 0xff9f9f9fu;
constexpr float DimSaturation = 0.7f;
// Three quarters of a turn: the link image runs down between rows.
constexpr float VerticalLinkRotation = 4.71239f;

const wchar_t* ColourName(int32_t colour)
{
    // Colours count from 1 and the table from 0: colour 1 is Red, 4 is White. Others, such as the
    // 5 GemColour gives, have no name and so no image.
    return colour >= 1 && colour <= 4 ? ColourNames[colour - 1] : nullptr;
}

}  // namespace

void SetHeldCursorSource(const void* owner, std::function<HeldCursor()> source)
{
    CursorOwner() = owner;
    CursorSource() = std::move(source);
}

void ClearHeldCursorSource(const void* owner)
{
    // Only the owner that set the current source may clear it: when a second owner has replaced
    // the first, a late clear by the first leaves the second's source in place.
    if (CursorOwner() != owner) return;
    CursorOwner() = nullptr;
    CursorSource() = nullptr;
}

HeldCursor CurrentHeldCursor()
{
    return CursorSource() ? CursorSource()() : HeldCursor{};
}

// Gives 1 to 4, or 5 for an item that is no skill gem or whose type holds another value.
// SocketTakesGem lets a 5 into a socket of colour 4 but not into 1, 2 or 3.
int32_t GemColour(const Items::Item& gem)
{
    const auto* type = gem.TypeOf<Items::SkillGemType>();
    if (type == nullptr) return 5;
    return type->effectValue >= 1 && type->effectValue <= 4 ? type->effectValue : 5;
}

bool SocketTakesGem(int32_t socketColour, int32_t gemColour)
{
    return socketColour == 4 || gemColour == 4 || socketColour == gemColour;
}

// --- Socket ---

Socket::Socket()
{
    auto gem = std::make_unique<Picture>();
    gemPicture_ = gem.get();
    // With the mouse off for both the picture and the socket, the display around them handles the
    // mouse and picks the socket by distance.
    gemPicture_->SetMouseEnabled(false);
    gemPicture_->SetVisible(false);
    Children().Append(gem.release());
    glowImage_ = GetImageReference(L"Art/2DArt/UIImages/Glow01");
    linkImage_ = GetImageReference(L"Art/2DArt/UIImages/Items/SocketConnection");
    SetMouseEnabled(false);
}

Socket::~Socket()
{
    // The sockets it links to forget it: a move of one of them re-places their links.
    for (Socket* link : links_) {
        std::erase(link->links_, this);
        link->linksPlaced_ = false;
    }
    // The tooltip is not owned by the group that lists it, so the socket takes it out first and
    // then deletes it. TooltipGroupIfMade is asked, as there is nothing to leave when no group was
    // made.
    if (owner_ != nullptr && gemTooltip_ != nullptr) {
        if (ItemTooltipGroup* group = owner_->TooltipGroupIfMade()) group->RemoveSideTooltip(gemTooltip_);
        delete gemTooltip_;
    }
}

void Socket::SetColour(int32_t colour)
{
    colour_ = colour;
    const wchar_t* name = ColourName(colour);
    const ImageReference image =
        name != nullptr ? GetImageReference(std::wstring(L"Art/2DArt/UIImages/Items/Socket") + name) : ImageReference();
    const ImageReference current = GetImage();
    // Same texture and same rectangle mean the same image, so setting a colour again leaves the
    // picture alone.
    if (image.Texture().Get() == current.Texture().Get() && image.X() == current.X() && image.Y() == current.Y() &&
        image.Width() == current.Width() && image.Height() == current.Height())
        return;
    SetImage(image, true);
}

void Socket::SetGem(const Items::Item* gem)
{
    gem_ = gem;
    // An empty socket's picture is hidden: the walk that draws the item passes it by.
    gemPicture_->SetVisible(gem != nullptr);
    if (gem == nullptr) {
        gemPicture_->SetImage(ImageReference(), true);
        return;
    }
    // A support gem's level row names no active skill.
    const auto* skill = gem->Get<Items::SkillGem>();
    const auto row = skill != nullptr ? skill->EffectiveLevelRow(nullptr) : Data::RowRef<Data::GrantedEffectsPerLevel_Row>();
    // Without a level row the gem counts as active. A support gem of colour 1 thus shows
    // "SupportSocketedRed", an active one "ActiveSocketedRed".
    const bool support = row && !row->ActiveSkill;
    if (const wchar_t* colour = ColourName(GemColour(*gem))) {
        gemPicture_->SetImage(GetImageReference(std::wstring(L"Art/2DArt/UIImages/Items/") +
                                                (support ? L"Support" : L"Active") + L"Socketed" + colour),
                              true);
        gemPicture_->CentreInParent();
    }
}

void Socket::SetDimmed(bool dimmed)
{
    dimmed_ = dimmed;
    gemPicture_->SetTint(dimmed ? DimColour : 0u);
    gemPicture_->SetSaturation(dimmed ? DimSaturation : 1.0f);
}

void Socket::DrawBackground(const DrawContext& context)
{
    if (!interactive_ || !glow_) return;
    // The offset turns negative when the glow is larger than the socket: a 60 wide glow on a 40
    // wide socket starts at -10 and spills over evenly.
    DrawImageAt(context, glowImage_, (GetWidth() - glowImage_.Width()) / 2.0f,
                (GetHeight() - glowImage_.Height()) / 2.0f);
}

// The midpoint between the two socket centres, in this socket's own coordinates and for sockets of
// equal size. With width 30 and the other socket 40 to the right, the centres lie at 15 and 55 and
// the result is 35. Any difference in y makes the link vertical and ignores x, which fits because
// linked neighbours in different rows share a column.
PointF Socket::LinkCentre(const Socket& other, bool& vertical) const
{
    const float w = GetWidth();
    const float h = GetHeight();
    vertical = std::fabs(GetY() - other.GetY()) >= 0.001f;
    if (!vertical) return {(other.GetX() - GetX() + w) / 2.0f, h / 2.0f};
    return {w / 2.0f, (other.GetY() - GetY() + h) / 2.0f};
}

// A link's place depends on both of its ends, so a move of this socket also outdates what its
// neighbours have cached. The next DrawBorder places the links again.
void Socket::LinksMoved()
{
    linksPlaced_ = false;
    for (Socket* link : links_) link->linksPlaced_ = false;
}

void Socket::OnMoved()
{
    Picture::OnMoved();
    LinksMoved();
}

void Socket::OnResized()
{
    Picture::OnResized();
    LinksMoved();
}

void Socket::OnAnchored()
{
    Picture::OnAnchored();
    LinksMoved();
}

void Socket::PlaceLinks()
{
    placedLinks_.clear();
    const float lw = linkImage_.Width();
    const float lh = linkImage_.Height();
    for (const Socket* link : links_) {
        bool vertical = false;
        const PointF centre = LinkCentre(*link, vertical);
        placedLinks_.push_back(PlaceImage({}, linkImage_, {lw / 2.0f, lh / 2.0f}, centre, {1.0f, 1.0f},
                                          vertical ? VerticalLinkRotation : 0.0f, vertical, false));
    }
    linksPlaced_ = true;
}

void Socket::DrawBorder(const DrawContext& context)
{
    // The tint and saturation must be popped in reverse order and before the links are drawn,
    // which keeps the links undimmed. The gem picture is dimmed separately, in SetDimmed.
    if (dimmed_ && context.batch != nullptr) {
        context.batch->PushState(DimColour);
        context.batch->PushSaturation(DimSaturation);
    }
    Picture::DrawBorder(context);
    if (dimmed_ && context.batch != nullptr) {
        context.batch->PopSaturation();
        context.batch->PopState();
    }
    if (!linksPlaced_) PlaceLinks();
    for (const PlacedImage& link : placedLinks_) DrawTexturedQuad(linkImage_, link.corners, context, link.texture);
}

// --- SocketDisplay ---

SocketDisplay::SocketDisplay(bool withTooltips) : withTooltips_(withTooltips)
{
    SetAutoSize(true, true);
    SetVisible(false);
    // New sockets or a new cell size change the display's size, so it is centred again, and the
    // hover is worked out anew because another socket may now lie under a resting mouse.
    Resized.AddFixed([this](Control*) {
        CentreInParent();
        UpdateHover();
    });
    MouseLeave.AddFixed([this](Control*, MouseEvent*) { ClearHover(); });
    MouseMove.AddFixed([this](Control*, MouseEvent*) { UpdateHover(); });
    MouseUp.AddFixed([this](Control*, MouseEvent* event) {
        if (event != nullptr) ForwardClick(*event);
    });
}

SocketDisplay::~SocketDisplay()
{
    // The sockets go first: a socket with a gem tooltip takes it out of the owner's group.
    linkGroups_.clear();
    RemoveSockets();
}

// The item is kept as a plain pointer, as are its sockets, and handed to the gem tooltips as their
// parent item. Resetting the layout matters because Rebuild falls back on it when the item has no
// sockets.
void SocketDisplay::SetItem(Network::InstanceSession* session, uint32_t itemId, const Items::Item* item,
                            bool interactive)
{
    session_ = session;
    itemId_ = itemId;
    item_ = item;
    interactive_ = interactive;
    sockets_ = item != nullptr ? item->Get<Items::Sockets>() : nullptr;
    layout_.reset();
    itemWidth_ = item != nullptr ? item->Width() : 1;
    Rebuild();
}

void SocketDisplay::SetSocketLayout(const SocketLayout& layout, uint32_t itemWidth)
{
    // Rebuild prefers an item's sockets, so they must be cleared for the given layout to be used.
    sockets_ = nullptr;
    layout_ = layout;
    itemWidth_ = itemWidth;
    Rebuild();
}

void SocketDisplay::SetCellSize(float size)
{
    cellSize_ = size;
    Rebuild();
}

std::vector<Socket*> SocketDisplay::AllSockets() const
{
    std::vector<Socket*> all;
    for (Control* child : Children().List())
        if (auto* socket = dynamic_cast<Socket*>(child)) all.push_back(socket);
    return all;
}

void SocketDisplay::RemoveSockets()
{
    while (Children().Count() > 0) Children().RemoveAt(Children().Count() - 1);
}

void SocketDisplay::Rebuild()
{
    // Needs both something to show and a cell size, so the two can be set in either order and the
    // later call builds. The negated comparison also turns away NaN.
    if ((sockets_ == nullptr && !layout_) || !(cellSize_ > 0.0f)) return;
    SocketLayout layout;
    if (sockets_ != nullptr) {
        layout.groups = sockets_->groups;
        layout.colours = sockets_->colours;
        for (size_t k = 0; k < Items::Sockets::MaxSockets; ++k) layout.gems[k] = sockets_->items[k].get();
    } else {
        layout = *layout_;
    }
    colourPresent_ = {};
    // The link groups hold plain pointers to the sockets, so they are emptied before the sockets
    // go.
    linkGroups_.clear();
    linkGroups_.resize(layout.groups.size());
    RemoveSockets();
    leftToRight_ = true;
    nextX_ = 0.0f;
    nextY_ = 0.0f;
    // Group sizes that add up past the six sockets an item has stop at the sixth.
    uint32_t group = 0;
    uint32_t placed = 0;
    // Deals the sockets out to the groups in order. Sizes 2, 0 and 3 put sockets 0 and 1 in group
    // 0, skip group 1 and put 2, 3 and 4 in group 2; socket 5 is not made.
    for (uint32_t k = 0; k < Items::Sockets::MaxSockets && group < layout.groups.size();) {
        if (layout.groups[group] == 0) {
            ++group;
            continue;
        }
        AddSocket(k, group, layout.colours[k], layout.gems[k]);
        ++k;
        if (++placed == layout.groups[group]) {
            ++group;
            placed = 0;
        }
    }
}

void SocketDisplay::AddSocket(uint32_t index, uint32_t group, int32_t colour, const Items::Item* gem)
{
    auto made = std::make_unique<Socket>();
    Socket* socket = made.get();
    Children().Append(made.release());
    if (colour >= 0 && colour <= 4) colourPresent_[static_cast<size_t>(colour)] = 1;
    socket->index_ = index;
    socket->SetColour(colour);
    socket->SetGem(gem);
    socket->SetSize(SocketSize, SocketSize);
    // SetGem centred the picture before the socket had its size, so it is centred once more.
    if (gem != nullptr) socket->gemPicture_->CentreInParent();

    if (withTooltips_ && session_ != nullptr && gem != nullptr) {
        auto* tooltip = new ItemTooltip(session_, gem, item_, ItemTooltip::Live);
        // Keeps the group from deleting the tooltip, which the socket deletes itself.
        tooltip->SetOwnedByParent(false);
        tooltip->SetVisible(false);
        socket->gemTooltip_ = tooltip;
        if (owner_ != nullptr) {
            if (ItemTooltipGroup* owned = owner_->TooltipGroup()) {
                owned->AddSideTooltip(tooltip);
                // The callback captures the item control through a local copy, so it does not
                // depend on this display or on the socket.
                Item* owner = owner_;
                tooltip->VisibilityChanged.AddFixed([owner](Control*) { owner->RefreshComparisons(); });
            }
        }
        socket->owner_ = owner_;
    }

    socket->interactive_ = interactive_;
    const bool hasGem = gem != nullptr;
    // The index and hasGem are copied at this moment, so a gem put in or taken out shows in clicks
    // only after a Rebuild.
    socket->MouseUp.AddFixed([this, index, hasGem](Control*, MouseEvent* event) {
        if (event != nullptr) OnSocketClicked(index, hasGem, *event);
    });

    if (socket->GetAnchorMode() == kAnchorNone) socket->SetX(nextX_);
    socket->SetY(nextY_);
    // The sockets run in a snake. With cells of 50 and an item two wide they go to (0,0), (50,0),
    // (50,50), (0,50), (0,100) and (50,100): at a row's end only y and the direction change, so
    // the next socket lies straight below. An item one wide turns at each socket and makes a
    // single column.
    const float next = leftToRight_ ? nextX_ + cellSize_ : nextX_ - cellSize_;
    if (next >= cellSize_ * static_cast<float>(itemWidth_) || next < 0.0f) {
        leftToRight_ = !leftToRight_;
        nextY_ += cellSize_;
    } else {
        nextX_ = next;
    }

    // Links join neighbours only: three sockets in a group get links 0-1 and 1-2 but none between
    // 0 and 2. Both ends record the link, which LinkCentre, LinksMoved and the destructor rely on.
    std::vector<Socket*>& members = linkGroups_[group];
    if (!members.empty()) {
        members.back()->links_.push_back(socket);
        socket->links_.push_back(members.back());
        socket->LinksMoved();
    }
    members.push_back(socket);
}

void SocketDisplay::DimIncompatible(int32_t heldColour)
{
    // A held colour above 4 dims nothing. With colour 2 held, sockets of colour 1 and 3 dim while
    // 2 and 4 stay bright.
    for (Socket* socket : AllSockets())
        socket->SetDimmed(!(heldColour > 4 || SocketTakesGem(socket->Colour(), heldColour)));
}

void SocketDisplay::Undim()
{
    for (Socket* socket : AllSockets()) socket->SetDimmed(false);
}

// Picks the socket whose centre is nearest, provided it lies within HitRadius cells. The
// comparisons are strict, so the earlier of two equally near sockets wins; with none in reach the
// result is null.
Socket* SocketDisplay::SocketAt(PointF local) const
{
    Socket* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    const float radius = cellSize_ * HitRadius;
    for (Socket* socket : AllSockets()) {
        const float dx = socket->GetX() + socket->GetWidth() / 2.0f - local.x;
        const float dy = socket->GetY() + socket->GetHeight() / 2.0f - local.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance < radius && distance < best) {
            best = distance;
            nearest = socket;
        }
    }
    return nearest;
}

void SocketDisplay::UpdateHover()
{
    // Cleared first, so that the old glow and tooltip are gone even when one of the checks below
    // returns early.
    ClearHover();
    const UIRoot* root = GetRoot();
    if (root == nullptr) return;
    const PointF scale = GetScale();
    if (!(scale.x > 0.0f) || !(scale.y > 0.0f)) return;
    const PointF mouse = root->GetMousePosition();
    const RectF screen = GetScreenRectUnits();
    // The mouse position is divided by the scale before the display's corner is taken off: mouse x
    // 300 at scale 2 with the left edge at 100 gives a local x of 50.
    HoverAt({mouse.x / scale.x - screen.left, mouse.y / scale.y - screen.top});
}

// Only ever marks the socket it finds; UpdateHover has cleared the others before. An empty cursor
// lights a socket that has a gem, a held skill gem lights one that takes its colour, and the gem's
// tooltip follows the glow.
void SocketDisplay::HoverAt(PointF local)
{
    Socket* socket = SocketAt(local);
    if (socket == nullptr) return;
    const HeldCursor cursor = CurrentHeldCursor();
    bool glow = false;
    if (cursor.mode == 0) {
        glow = socket->HasGem();
    } else if (cursor.item != nullptr && cursor.item->Get<Items::SkillGem>() != nullptr) {
        glow = SocketTakesGem(socket->Colour(), GemColour(*cursor.item));
    }
    socket->glow_ = glow;
    if (socket->gemTooltip_ != nullptr) socket->gemTooltip_->SetVisible(glow);
}

void SocketDisplay::ClearHover()
{
    for (Socket* socket : AllSockets()) {
        socket->glow_ = false;
        if (socket->gemTooltip_ != nullptr) socket->gemTooltip_->SetVisible(false);
    }
}

void SocketDisplay::OnVisibilityChanged()
{
    if (!IsVisible()) ClearHover();
}

void SocketDisplay::ForwardClick(MouseEvent& event)
{
    // The event may come from the item control: its position is taken from the window.
    const PointF scale = GetScale();
    if (!(scale.x > 0.0f) || !(scale.y > 0.0f)) return;
    const RectF screen = GetScreenRectUnits();
    const PointF local{event.window.x / scale.x - screen.left, event.window.y / scale.y - screen.top};
    // Invoked by hand because the socket gets no mouse events; this reaches the handler AddSocket
    // attached. A click near no socket is left unhandled.
    if (Socket* socket = SocketAt(local)) socket->MouseUp.Invoke(socket, &event);
}

// Looks only at the cursor, the button and whether a gem is there; the socket's colour plays no
// part. In mode 0 the cursor's item is ignored. A right click takes a gem out in any mode but 2,
// while a left click without a held skill gem does nothing.
SocketClick DecideSocketClick(const HeldCursor& cursor, int32_t button, bool hasGem)
{
    const Items::Item* held = cursor.mode != 0 ? cursor.item : nullptr;
    if (button == kMouseLeft && held != nullptr && held->Get<Items::SkillGem>() != nullptr)
        return cursor.mode == 3 && cursor.tag ? SocketClick::SocketReferencedGem : SocketClick::SocketHeldGem;
    if (button == kMouseRight && hasGem && cursor.mode != 2) return SocketClick::UnsocketGem;
    return SocketClick::None;
}

void SocketDisplay::OnSocketClicked(uint32_t index, bool hasGem, MouseEvent& event)
{
    // The cursor is read at the click, not at the last hover, since what is held may have changed
    // in between.
    const HeldCursor cursor = CurrentHeldCursor();
    if (session_ == nullptr) return;
    switch (DecideSocketClick(cursor, event.button, hasGem)) {
    case SocketClick::SocketHeldGem: socketHeldGemEvent.Invoke(itemId_, index); break;
    case SocketClick::SocketReferencedGem:
        socketReferencedGemEvent.Invoke(itemId_, index, cursor.itemId, cursor.value);
        break;
    case SocketClick::UnsocketGem: unsocketGemEvent.Invoke(itemId_, index); break;
    // Returns before the event is marked handled, so a click that means nothing here stays open to
    // other handlers.
    case SocketClick::None: return;
    }
    event.handled = true;
}

}  // namespace UI
