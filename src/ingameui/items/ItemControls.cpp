/*
 * Builds and runs the control that shows one inventory item: its art, stack count, sockets,
 * dimming and tooltips, with a flask variant that draws a liquid level. The constructor looks the
 * item up once and keeps the raw pointer beside a weak reference to the grid, so the control must
 * be removed when its item goes. Tooltips are made on first need, usually when the mouse enters,
 * and comparisons with worn items are rebuilt at each entry. The socket display is a child that
 * receives the item's mouse events and whose requests are raised again as the item's own. Drawing
 * goes through an overridable art step, which the flask replaces using the fill worked out in its
 * last update.
 */
#include "ingameui/items/ItemControls.h"

#include "app/MathHelpers.h"
#include "ingameui/ClientItemRegistration.h"
#include "ingameui/items/ItemTooltip.h"
#include "ingameui/items/ItemTooltipGroup.h"
#include "ingameui/items/SocketDisplay.h"
#include "items/Item.h"
#include "objects/Stats.h"
#include "platform/Window.h"
#include "settings/GameConfig.h"
#include "ui/DrawHelpers.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include "network/instance/InstanceSession.h"
#include "ui/controls/Label.h"

#include <algorithm>
#include <stdexcept>

namespace UI {

namespace {

// Life flasks, mana flasks, utility flasks, then the comparison groups.
const std::vector<std::vector<int32_t>>& ComparisonGroups()
{
    // Class 3 stands in both of the first two groups, so it matches 1 as well as 2 although 1 and
    // 2 do not match each other.
    static const std::vector<std::vector<int32_t>> groups = {
        {1, 3}, {2, 3}, {34, 35}, {5}, {6}, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 33},
        {21}, {22}, {23}, {24}, {25}, {26}, {27}};
    return groups;
}

bool InGroup(const std::vector<int32_t>& group, int32_t itemClass)
{
    return std::find(group.begin(), group.end(), itemClass) != group.end();
}

// A missing constant counts as 0 instead of failing; flask rectangles built from a zero height
// then simply draw no liquid.
float NumberConstant(const wchar_t* name)
{
    const float* value = FindNumberConstant(name);
    return value != nullptr ? *value : 0.0f;
}

bool KeyHeld(int32_t code)
{
    // The key state is negative while its high bit is set, which means the key is down; the toggle
    // bit alone does not count.
    return Platform::GetKeyState(static_cast<Platform::WPARAM>(code)) < 0;
}

}  // namespace

// Gives an empty image when the item has no render component or its art handle is empty.
ImageReference ItemArt(const Items::Item& item)
{
    const auto* render = item.Get<RenderItem>();
    if (render == nullptr) return {};
    const ItemArtHandle art = render->GetArtHandle();
    if (!art) return {};
    return ImageReference::FromTexture(art->Image());
}

bool IsFlaskClass(int32_t itemClass)
{
    return itemClass == 1 || itemClass == 2 || itemClass == 3 || itemClass == 34 || itemClass == 35;
}

// Returns the first group holding the class, or -1. Equal indices are not the same test as
// SameComparisonGroup: class 2 gives 1 and class 3 gives 0, yet the two share a group.
int32_t ComparisonGroup(int32_t itemClass)
{
    const auto& groups = ComparisonGroups();
    for (size_t g = 0; g < groups.size(); ++g)
        if (InGroup(groups[g], itemClass)) return static_cast<int32_t>(g);
    return -1;
}

bool SameComparisonGroup(int32_t a, int32_t b)
{
    for (const auto& group : ComparisonGroups())
        if (InGroup(group, a) && InGroup(group, b)) return true;
    return false;
}

// Works out the top left corner for the whole group so that the main tooltip, not the group, is
// centred over the item with its bottom edge on the item's top. The main and group rectangles are
// used only for their sizes and relative offsets, so it does not matter where the group currently
// is.
PointF PlaceTooltipGroup(const RectF& item, const RectF& mainTooltip, const RectF& group, PointF screen)
{
    const float itemWidth = item.right - item.left;
    const float groupWidth = group.right - group.left;
    const float groupHeight = group.bottom - group.top;
    const float mainCentre = (mainTooltip.left + mainTooltip.right) * 0.5f;
    // For an item spanning 500 to 578 and a main tooltip whose centre lies 200 right of the
    // group's left edge, x is 539 - 200 = 339.
    float x = item.left + itemWidth * 0.5f - (mainCentre - group.left);
    float y = item.top - groupHeight + (group.bottom - mainTooltip.bottom);
    if (x < 0.0f) x = 0.0f;
    // With no room above, the group goes to the top of the screen and beside the item instead, so
    // that it does not cover it: on the left if it fits there, otherwise on the right.
    if (y < 0.0f) {
        y = 0.0f;
        x = item.left - groupWidth > 0.0f ? item.left - groupWidth : item.right;
    }
    // These limits come last and override the earlier ones, so a group larger than the screen
    // loses its left or top part.
    if (x + groupWidth > screen.x) x = screen.x - groupWidth + 1.0f;
    if (y + groupHeight > screen.y) y = screen.y - groupHeight + 1.0f;
    return {x, y};
}

// True when the gem stands exactly one point short of its next threshold. With thresholds 1000 and
// 3000, 2999 is ready and 2998 is not. The threshold check before it rejects gems with no span
// left to fill.
bool GemReadyToLevel(const Items::Item& item)
{
    const auto* gem = item.Get<Items::SkillGem>();
    if (gem == nullptr || gem->AtMaxLevel()) return false;
    if (gem->nextThreshold <= gem->currentThreshold) return false;
    return gem->experience - gem->currentThreshold == gem->nextThreshold - gem->currentThreshold - 1;
}

Item::Item(Network::InstanceSession* session, std::shared_ptr<Items::InventoryGrid> inventory, uint32_t itemId,
           bool withTooltip, bool showCost, bool showItemLevel)
    : session_(session), inventory_(inventory), itemId_(itemId),
      item_(inventory ? inventory->FindItem(itemId) : nullptr), withTooltip_(withTooltip), showCost_(showCost),
      showItemLevel_(showItemLevel)
{
    // The rest of the class uses item_ without a null check, so construction has to fail here.
    if (item_ == nullptr) throw std::invalid_argument("An item control needs an item its inventory holds");
    AddTypeId(TypeId);
    SetMouseEnabled(true);
    SetPropagateProperties(false);

    // The child list takes ownership through release(); the member is only a borrowed pointer for
    // later access.
    auto stack = std::make_unique<Label>();
    stackLabel_ = stack.get();
    Children().Append(stack.release());
    if (stackLabel_->GetAnchorMode() == kAnchorNone) stackLabel_->SetX(8.0f);
    stackLabel_->SetY(0.0f);
    const FontDescription font = GlobalUiFont();
    stackLabel_->SetFont(font);
    stackLabel_->SetForegroundColour(0xffffffffu);
    stackLabel_->SetTextAlign(0);
    stackLabel_->SetOutlineColour(0xff000000u);
    stackLabel_->SetMouseEnabled(false);

    art_ = ItemArt(*item_);

    auto sockets = std::make_unique<SocketDisplay>(withTooltip);
    socketDisplay_ = sockets.get();
    socketDisplay_->SetOwner(this);
    Children().Append(sockets.release());

    // The count is shown only for a stack type of more than one; the label is measured
    // once, with its text, and stays shown.
    if (const auto* stackType = item_->TypeOf<Items::StackType>(); stackType != nullptr && stackType->maxStackSize > 1)
        stackLabel_->SetText(std::to_wstring(item_->StackSize()));
    else
        stackLabel_->SetVisible(false);
    const auto* mods = item_->Get<Items::Mods>();
    if (mods != nullptr) mirrored_ = mods->mirrored;

    // Tooltip part 0 is a single slot. The item level claims it first, and the hidden-sockets text
    // further down is set only if it is still empty.
    if (withTooltip && showItemLevel && mods != nullptr) {
        auto popup = std::make_unique<Popup>();
        popup->SetText(L"Level " + std::to_wstring(mods->itemLevel));
        SetTooltipPart(0, popup.release());
    }
    if (withTooltip && item_->Get<Items::SkillGem>() != nullptr) {
        // The state is also kept in levelUpShown_ because the note it controls does not exist
        // until the tooltip is made.
        gemReady = GemReadyToLevel(*item_);
        levelUpShown_ = gemReady;
        gemPlusImage_ = GetImageReference(L"Art/2DArt/UIImages/GemPlus");
    }

    // The lock cannot fail here: the item was found in this grid, and the constructor's own
    // parameter still holds the grid alive.
    const auto inventoryGrid = inventory_.lock();
    socketDisplay_->SetItem(session_, itemId_, item_, inventoryGrid->Kind() != Items::InventoryGrid::NeverAcceptsKind);

    const auto* itemSockets = item_->Get<Items::Sockets>();
    if (GetTooltipPart(0) == nullptr && itemSockets != nullptr && itemSockets->hidden != 0) {
        auto popup = std::make_unique<Popup>();
        popup->SetText(HiddenSocketsText);
        SetTooltipPart(0, popup.release());
    }

    // A portal scroll is marked only when the current area's row has Byte123 set; Update then dims
    // it. The test is made once, at construction, so it holds for the area the control was made
    // in.
    portalBlocked = false;
    if (session_ != nullptr) {
        const auto area = session_->World().AreaRow();
        if (area && area->Byte123 != 0 && item_->Path() == PortalScrollPath) portalBlocked = true;
    }

    // The item passes its mouse events on with the socket display as the sender, so the display's
    // handlers see them as their own.
    MouseMove.AddFixed([this](Control*, MouseEvent* event) { socketDisplay_->MouseMove.Invoke(socketDisplay_, event); });
    MouseLeave.AddFixed(
        [this](Control*, MouseEvent* event) { socketDisplay_->MouseLeave.Invoke(socketDisplay_, event); });
    MouseUp.AddFixed([this](Control*, MouseEvent* event) { socketDisplay_->MouseUp.Invoke(socketDisplay_, event); });
    // The display's requests are raised again from the item, so a grid subscribes to the item
    // control alone and need not know about the display.
    socketDisplay_->socketHeldGemEvent.AddFixed(
        [this](uint32_t id, uint32_t socket) { socketHeldGemEvent.Invoke(id, socket); });
    socketDisplay_->unsocketGemEvent.AddFixed(
        [this](uint32_t id, uint32_t socket) { unsocketGemEvent.Invoke(id, socket); });
    socketDisplay_->socketReferencedGemEvent.AddFixed(
        [this](uint32_t id, uint32_t socket, uint32_t held, uint32_t value) {
            socketReferencedGemEvent.Invoke(id, socket, held, value);
        });

    if (session_ != nullptr) session_->GemLevelReady.Add(this, &Item::OnGemLevelUpAvailable);
}

Item::~Item()
{
    // Undoes the constructor's subscription, so the session must outlive the control and cannot
    // call into it afterwards.
    if (session_ != nullptr) session_->GemLevelReady.Remove(this, &Item::OnGemLevelUpAvailable);
    gemPlusImage_.Release();
    art_.Release();
    // The sockets go before the tooltip group they take their gem tooltips out of.
    Children().Delete(socketDisplay_);
    socketDisplay_ = nullptr;
}

// Looks the item up afresh by id, so unlike item_ it yields null once the grid or the item is
// gone.
const Items::Item* Item::FindItem() const
{
    const auto inventory = inventory_.lock();
    return inventory ? inventory->FindItem(itemId_) : nullptr;
}

void Item::OnGemLevelUpAvailable(const Items::Item*, uint32_t inventoryId, uint32_t itemId)
{
    if (session_ == nullptr) return;
    // The session announces every gem, so this control reacts only if the ids lead to its own
    // item. The comparison is by address and in set 0, so a control for an item of another set
    // ignores the call.
    if (session_->Inventories(0).FindItem(inventoryId, itemId) != item_) return;
    gemReady = true;
    // Remembered for a tooltip made later; the note itself is updated only if it already exists.
    levelUpShown_ = true;
    if (levelUpNote_ != nullptr) levelUpNote_->SetVisible(true);
}

// Builds the tooltip group once, on first need; later calls return at once. Without withTooltip
// nothing is made, so the accessors below can return null.
void Item::MakeTooltip()
{
    if (!withTooltip_ || tooltipGroup_ != nullptr) return;
    auto group = std::make_unique<ItemTooltipGroup>();
    tooltipGroup_ = group.get();
    tooltip_ = new ItemTooltip(session_, item_, nullptr, ItemTooltip::Live | (showCost_ ? ItemTooltip::ShowCost : 0u));
    tooltipGroup_->SetMain(tooltip_);
    SetTooltipPart(1, group.release());
    // Only skill gems get the corner note, so LevelUpNote() stays null for other items.
    if (item_->Get<Items::SkillGem>() != nullptr) {
        auto note = std::make_unique<AdvancedLabel>();
        levelUpNote_ = note.get();
        levelUpNote_->SetMaxSize(360.0f, levelUpNote_->GetMaxSize().y);
        levelUpNote_->SetFont(GlobalUiFont());
        levelUpNote_->SetForegroundColour(0xffffffffu);
        levelUpNote_->SetBackgroundColour(0xe6000000u);
        levelUpNote_->SetText(LevelUpText);
        levelUpNote_->SetVisible(levelUpShown_);
        tooltipGroup_->SetCorner(note.release());
    }
}

ItemTooltip* Item::Tooltip()
{
    MakeTooltip();
    return tooltip_;
}

ItemTooltipGroup* Item::TooltipGroup()
{
    MakeTooltip();
    return tooltipGroup_;
}

AdvancedLabel* Item::LevelUpNote()
{
    MakeTooltip();
    return levelUpNote_;
}

void Item::Update(float now, float elapsed)
{
    const AutoSizeInterface::Flags size = GetAutoSizeInterface()->GetAutoSize();
    const AutoSizeInterface::Flags span = GetAutoSpan();
    // The layout is applied again each update only if some dimension is sized or spanned
    // automatically.
    if (size.width || size.height || span.width || span.height) ApplyAutoLayout();
    // Any one of the three causes greys the item out. Each property is compared before it is set,
    // so an unchanged state calls no setters.
    const bool dimmed = item_->flags != 0 || !viewed || portalBlocked;
    if (dimmed) {
        if (GetSaturation() != 0.0f) SetSaturation(0.0f);
        if (GetOpacity() != DimmedOpacity) SetOpacity(DimmedOpacity);
    } else {
        if (GetOpacity() != 1.0f) SetOpacity(1.0f);
        if (GetSaturation() != 1.0f) SetSaturation(1.0f);
        if (GetBrightness() != 1.0f) SetBrightness(1.0f);
    }
    Control* level = GetTooltipPart(0);
    if (showItemLevel_ && level != nullptr) {
        int32_t code = 0;
        // The level popup shows only while the key bound to action 13 is down. With no key bound
        // its visibility is left as it was.
        if (Settings::GameConfig::Instance().GetActionKey(13, code) && code != 0) level->SetVisible(KeyHeld(code));
    }
    (void)now;
    (void)elapsed;
}

// The step that a flask replaces: here the whole image is stretched to the given size.
void Item::DrawItemArt(const DrawContext& context, const ImageReference& image, PointF position, PointF size,
                       bool mirrored)
{
    DrawImageRegionSized({}, image, {}, context, position.x, position.y, size.x, size.y, 0.0f, mirrored, false);
}

void Item::DrawBorder(const DrawContext& context)
{
    Frame::DrawBorder(context);
    // The art keeps its own size and is centred in the control. A 78 by 156 item in a 156 by 156
    // control is drawn 39 units from the left.
    DrawItemArt(context, art_, {(GetWidth() - artSize_.x) * 0.5f, (GetHeight() - artSize_.y) * 0.5f}, artSize_,
                mirrored_);
    if (gemReady) DrawImageAt(context, gemPlusImage_, GetWidth() - gemPlusImage_.Width(), 0.0f);
}

// Handles only the tooltip group in part 1; false means this method has placed nothing.
bool Item::PlaceTooltipPart(Control* part, int32_t index)
{
    if (index != 1 || part == nullptr || part != tooltipGroup_ || tooltip_ == nullptr) return false;
    const UIManager& manager = GetUIManager();
    const PointF screen{static_cast<float>(manager.ScreenWidth()), static_cast<float>(manager.ScreenHeight())};
    const PointF at = PlaceTooltipGroup(GetScreenRect(), tooltip_->GetScreenRect(), tooltipGroup_->GetScreenRect(), screen);
    tooltipGroup_->SetScreenPosition(at);
    return true;
}

void Item::RefreshComparisons()
{
    MakeTooltip();
    if (!withTooltip_ || tooltipGroup_ == nullptr) return;
    const auto own = inventory_.lock();
    // Items in restricted grids are the ones others are compared with, so they get no comparisons
    // themselves.
    if (own && own->Info().restricted != 0) return;
    tooltipGroup_->ClearComparisons();
    // A side tooltip that is still visible after the clearing suppresses the comparisons. This
    // check must stay ahead of LockLayout, since returning after it would leave the layout locked.
    for (Control* side : tooltipGroup_->SideTooltips())
        if (side->IsVisible()) return;
    tooltipGroup_->LockLayout();
    if (GetParent() != nullptr) {
        const RectF rect = GetScreenRect();
        const auto width = static_cast<float>(GetUIManager().ScreenWidth());
        // True when the item's centre lies in the left half of the screen.
        tooltipGroup_->SetComparisonsBeside((rect.left + rect.right) * 0.5f < width * 0.5f);
    }
    if (compareEquipped && session_ != nullptr) {
        // Goes through the restricted grids of set 0 and adds a tooltip for each worn item sharing
        // a group with this one. Class 7 is compared with a worn 33, but not with a worn 5. Flasks
        // are left out on either side, so the flask groups have no effect here.
        const int32_t ownClass = item_->ItemClass();
        for (const auto& entry : session_->Inventories(0).Entries()) {
            if (!entry.grid || entry.grid->Info().restricted == 0) continue;
            for (const auto& [id, placement] : entry.grid->Placements()) {
                const Items::Item* worn = entry.grid->FindItem(id);
                if (worn == nullptr || worn == item_ || IsFlaskClass(worn->ItemClass()) || IsFlaskClass(ownClass))
                    continue;
                if (!SameComparisonGroup(ownClass, worn->ItemClass())) continue;
                tooltipGroup_->AddComparison(new ItemTooltip(session_, worn));
            }
        }
    }
    tooltipGroup_->UnlockLayout();
    tooltipGroup_->RequestLayout();
}

std::wstring Item::GetDescriptionText()
{
    MakeTooltip();
    return tooltip_ != nullptr ? tooltip_->GetDescriptionText() : std::wstring();
}

void Item::OnMouseEnter(MouseEvent& event)
{
    // The tooltip parts must exist before the base class handles the entry, and the comparisons
    // need the group.
    MakeTooltip();
    Frame::OnMouseEnter(event);
    RefreshComparisons();
    if (socketDisplay_->Interactive()) socketDisplay_->SetVisible(true);
}

void Item::OnMouseLeave(MouseEvent& event)
{
    // The root's tooltip is given up only if this item still owns it, so another control that has
    // taken it over keeps its own.
    if (UIRoot* root = GetRoot(); root != nullptr && root->GetTooltipOwner() == this) {
        root->SetTooltipOwner(nullptr);
        HideTooltip();
    }
    MouseLeave.Invoke(this, &event);
    // Sockets stay visible after the mouse leaves if ShowSockets pinned them or Alt is down.
    if (socketDisplay_->Interactive() && !socketsPinned_ && !KeyHeld(Platform::VK_MENU))
        socketDisplay_->SetVisible(false);
}

void Item::ShowSockets(bool show, int32_t heldColour)
{
    if (socketDisplay_ == nullptr) return;
    // Stores what the caller asked for, before the mouse test below may turn `show` on. Sockets
    // shown only because the mouse is over the item are thus not pinned and disappear when it
    // leaves.
    socketsPinned_ = show;
    heldColour_ = heldColour;
    if (IsShownOnScreen() && socketDisplay_->Interactive() && GetRoot() != nullptr) {
        const PointF scale = GetScale();
        const PointF mouse = GetRoot()->GetMousePosition();
        const RectF rect = GetScreenRectUnits();
        // The mouse is in pixels and the rectangle in units, so the position is divided by the
        // scale: 300 pixels at scale 1.5 is 200 units. A zero scale would divide by zero. The
        // right and bottom edges are excluded, so a point on the border of two adjoining items
        // belongs to just one.
        if (scale.x > 0.0f && scale.y > 0.0f) {
            const float x = mouse.x / scale.x;
            const float y = mouse.y / scale.y;
            show = show || (rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom);
        }
    }
    socketDisplay_->SetVisible(show);
    if (show)
        socketDisplay_->DimIncompatible(heldColour);
    else
        socketDisplay_->Undim();
}

void Item::SetCellSize(float size)
{
    SetCellSizeWithin(size, {static_cast<float>(item_->Width()) * size, static_cast<float>(item_->Height()) * size});
}

// Keeps the art at cells times size while the control may be larger, as when an item sits in a
// bigger slot; DrawBorder centres the difference.
void Item::SetCellSizeWithin(float size, PointF controlSize)
{
    cellSize_ = size;
    artSize_ = {static_cast<float>(item_->Width()) * size, static_cast<float>(item_->Height()) * size};
    SetSize(controlSize.x, controlSize.y);
    socketDisplay_->SetCellSize(size);
}

// --- ItemFlask ---

FlaskRects ComputeFlaskRects(float width, float bottom, float contentHeight, float contentBottomBuffer)
{
    // The flask image holds three columns of equal width: glass, content and liquid. With width
    // 78, bottom 156, content height 100 and buffer 10, the liquid spans 156 to 234 across and 46
    // to 146 down.
    FlaskRects rects;
    rects.glass = {0.0f, 0.0f, width, bottom};
    rects.content = {width, 0.0f, 2.0f * width, bottom};
    rects.liquid = {2.0f * width, bottom - contentBottomBuffer - contentHeight, 3.0f * width,
                    bottom - contentBottomBuffer};
    rects.contentBottomBuffer = contentBottomBuffer;
    return rects;
}

FlaskRects FlaskRectsFromConstants()
{
    return ComputeFlaskRects(NumberConstant(L"$flask_width"), NumberConstant(L"$flask_bottom"),
                             NumberConstant(L"$flask_content_height"),
                             NumberConstant(L"$flask_content_bottom_buffer"));
}

float FlaskFill(uint32_t charges, uint32_t chargesPerUse, int32_t usePercent, uint32_t maxCharges)
{
    // Unsigned arithmetic as the charges are counted; the percentage wraps like them.
    const uint32_t needed = (static_cast<uint32_t>(usePercent) + 100u) * chargesPerUse / 100u;
    // Too few charges for one use show as empty. With 30 per use and -20 percent, 80 * 30 / 100 =
    // 24 are needed, so 23 of 60 gives 0 and 24 of 60 gives 0.4.
    if (charges < needed || maxCharges == 0) return 0.0f;
    const float fill = static_cast<float>(charges) / static_cast<float>(maxCharges);
    return fill == fill ? fill : 0.0f;
}

// Works out which part of the liquid column to draw and where, measured up from its bottom. It
// returns false and leaves `out` alone when there is nothing to draw; the negated comparison also
// turns away a NaN fill.
bool FlaskLiquid(const FlaskRects& rects, float fill, PointF position, PointF size, LiquidLayer& out)
{
    if (!(fill > 0.0001f)) return false;
    const float glassHeight = rects.glass[3] - rects.glass[1];
    if (!(glassHeight != 0.0f)) return false;
    // Screen units per art unit. With a glass 156 high drawn at 312, the scale is 2, a liquid of
    // 100 gives a column of 200, and a fill of 0.4 shows 80. If the liquid spans 46 to 146, the
    // source starts at 46 + 120 / 2 = 106.
    const float s = size.y / glassHeight;
    const float column = (rects.liquid[3] - rects.liquid[1]) * s;
    const float shown = fill * column;
    // The part of the column left empty is cut off in art units, so the level drawn
    // matches the fill at any height of the control.
    out.source = {rects.liquid[0], rects.liquid[1] + (column - shown) / s, rects.liquid[2], rects.liquid[3]};
    // The last two values are width and height, not the right and bottom edges; DrawImagePart
    // reads them that way.
    out.destination = {position.x, position.y + size.y - shown - rects.contentBottomBuffer * s, size.x, shown};
    return true;
}

void DrawImagePart(const DrawContext& context, const ImageReference& image, const std::array<float, 4>& source,
                   const RectF& destination, bool mirrored)
{
    // Cut to whole texels; a NaN or out-of-range corner gives 0 or the texel limit.
    const auto texel = [](float v) {
        return Utility::CheckedFloatToInt<uint16_t>(static_cast<double>(v));
    };
    const ImageRegion region{texel(source[0]), texel(source[1]), texel(source[2]), texel(source[3])};
    // A region that counts as whole would draw the entire sheet, all three columns at once, so it
    // is skipped.
    if (region.IsWhole()) return;
    DrawImageRegionSized(region, image, {}, context, destination.left, destination.top, destination.right,
                         destination.bottom, 0.0f, mirrored, false);
}

ItemFlask::ItemFlask(Network::InstanceSession* session, std::shared_ptr<Items::InventoryGrid> inventory,
                     uint32_t itemId, bool withTooltip, bool showCost, bool showItemLevel)
    : Item(session, std::move(inventory), itemId, withTooltip, showCost, showItemLevel),
      rects_(FlaskRectsFromConstants())
{
    AddTypeId(TypeId);
}

// Refreshes the fill that the next draw uses, since charges and the player's charge cost can
// change at any time. Without a session, player or stats the cost is unmodified; without a charges
// type one charge per use is assumed, and without charges the flask is empty.
void ItemFlask::Update(float now, float elapsed)
{
    Item::Update(now, elapsed);
    const Items::Item& item = GetItem();
    const auto* charges = item.Get<Items::Charges>();
    const auto* type = item.TypeOf<Items::ChargesType>();
    int32_t usePercent = 0;
    if (Session() != nullptr)
        if (Game::GameObject* player = Session()->World().LocalPlayer())
            if (const Game::StatsComponent* stats = Game::GetStatsComponent(*player))
                usePercent = stats->GetStat(UseCostStat);
    fill_ = charges != nullptr ? FlaskFill(charges->value, type != nullptr ? static_cast<uint32_t>(type->chargesPerUse) : 1u,
                                           usePercent, Items::MaxCharges(item))
                               : 0.0f;
}

void DrawFlaskLayers(const DrawContext& context, const ImageReference& image, const FlaskRects& rects, float fill,
                     PointF position, PointF size, bool mirrored)
{
    // The order matters: the liquid covers the content, and the glass goes over both.
    DrawImagePart(context, image, rects.content, {position.x, position.y, size.x, size.y}, mirrored);
    LiquidLayer liquid;
    if (FlaskLiquid(rects, fill, position, size, liquid))
        DrawImagePart(context, image, liquid.source, liquid.destination, mirrored);
    DrawImagePart(context, image, rects.glass, {position.x, position.y, size.x, size.y}, mirrored);
}

void ItemFlask::DrawItemArt(const DrawContext& context, const ImageReference& image, PointF position, PointF size,
                            bool mirrored)
{
    DrawFlaskLayers(context, image, rects_, fill_, position, size, mirrored);
}

// Returns null for a missing grid, id 0 or an unknown item, where the constructors would throw.
// Flask classes get the control with a liquid level.
std::unique_ptr<Item> CreateItemControl(Network::InstanceSession* session,
                                        const std::shared_ptr<Items::InventoryGrid>& inventory, uint32_t itemId,
                                        bool withTooltip, bool showCost, bool showItemLevel)
{
    const Items::Item* item = inventory && itemId != 0 ? inventory->FindItem(itemId) : nullptr;
    if (item == nullptr) return nullptr;
    if (IsFlaskClass(item->ItemClass()))
        return std::make_unique<ItemFlask>(session, inventory, itemId, withTooltip, showCost, showItemLevel);
    return std::make_unique<Item>(session, inventory, itemId, withTooltip, showCost, showItemLevel);
}

}  // namespace UI
