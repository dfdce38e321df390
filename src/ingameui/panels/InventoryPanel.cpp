// The inventory panel's grids, their places and the weapon swap buttons.
#include "ingameui/panels/InventoryPanel.h"

#include "ingameui/items/GemLevelUp.h"
#include "ingameui/items/ItemGrids.h"
#include "network/instance/InstanceSession.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/layout/UiConstants.h"

#include <array>
#include <span>

namespace UI {

namespace {

// The order the grids are made in: the off-hand before the main hand, which ghosts its
// two-handed weapons into it.
constexpr InventoryPanel::Slot kMadeOrder[] = {
    InventoryPanel::Helmet,    InventoryPanel::Amulet, InventoryPanel::OffHand,   InventoryPanel::MainHand,
    InventoryPanel::BodyArmour, InventoryPanel::LeftRing, InventoryPanel::RightRing, InventoryPanel::Gloves,
    InventoryPanel::Belt,      InventoryPanel::Boots,  InventoryPanel::Flasks,    InventoryPanel::MainInventory,
};
// The order they become children (drawing order).
constexpr InventoryPanel::Slot kChildOrder[] = {
    InventoryPanel::Helmet,   InventoryPanel::Amulet,    InventoryPanel::BodyArmour, InventoryPanel::OffHand,
    InventoryPanel::MainHand, InventoryPanel::LeftRing,  InventoryPanel::RightRing,  InventoryPanel::Gloves,
    InventoryPanel::Belt,     InventoryPanel::Boots,     InventoryPanel::Flasks,     InventoryPanel::MainInventory,
};

// Whether the order names every slot once: then indexing the grids by its slots stays
// inside them and every grid is made and adopted.
constexpr bool EverySlotOnce(std::span<const InventoryPanel::Slot> order)
{
    std::array<bool, InventoryPanel::GridCount> seen{};
    for (const InventoryPanel::Slot slot : order) {
        // The range test stands first, so the lookup in seen is reached just for 0 to GridCount -
        // 1. A slot named a second time finds its flag already set and fails.
        if (slot < 0 || slot >= InventoryPanel::GridCount || seen[static_cast<size_t>(slot)]) return false;
        seen[static_cast<size_t>(slot)] = true;
    }
    // With repeats ruled out, a length equal to GridCount means no slot is missing: eleven
    // distinct slots pass the loop but fail here.
    return order.size() == seen.size();
}
static_assert(EverySlotOnce(kMadeOrder) && EverySlotOnce(kChildOrder));

struct SlotPlace {
    InventoryPanel::Slot slot;
    const wchar_t* constant;
};
// MainInventory and Flasks are left out because Layout works out their places from their own
// border and width. An entry whose constant is missing still gets a place, through PointConstant.
constexpr SlotPlace kPlacements[] = {
    {InventoryPanel::Helmet, L"$helmetLoc"},       {InventoryPanel::Amulet, L"$amuletLoc"},
    {InventoryPanel::BodyArmour, L"$bodyArmorLoc"}, {InventoryPanel::MainHand, L"$leftWeaponLoc"},
    {InventoryPanel::OffHand, L"$rightWeaponLoc"},  {InventoryPanel::LeftRing, L"$leftRingLoc"},
    {InventoryPanel::RightRing, L"$rightRingLoc"},  {InventoryPanel::Gloves, L"$glovesLoc"},
    {InventoryPanel::Belt, L"$beltLoc"},            {InventoryPanel::Boots, L"$bootsLoc"},
};

constexpr float kGemListX = 28.0f, kGemListY = 1296.0f, kGemListWidth = 930.0f, kGemListHeight = 223.0f;

// An undefined constant gives a default point instead of an error, so its grid lands at the origin
// that Layout adds.
PointF PointConstant(const wchar_t* name)
{
    const PointF* point = FindPointConstant(name);
    return point != nullptr ? *point : PointF{};
}

// Moves only when a coordinate changes; the horizontal one only without an anchor.
void MoveTo(Control& control, float x, float y)
{
    const PointF at = control.GetPosition();
    // Under an anchor the present x is kept, so the test below can then be met by a change of y
    // alone.
    const float newX = control.GetAnchorMode() == kAnchorNone ? x : at.x;
    if (newX != at.x || y != at.y) control.SetPosition(newX, y);
}

}  // namespace

// The gem list and the two swap buttons live as long as the panel, while the grids come and go
// with the session. Children own the controls; the members are plain pointers taken before
// release.
InventoryPanel::InventoryPanel()
    : InGamePanel(PanelPlacement::Right, L"Inventory", L"Art/2DArt/UIImages/IconInventoryPanel", false, true,
                  L"Art/2DArt/UIImages/InventoryPanel/UpperBackground")
{
    SetName(L"InventoryPanel");
    auto gems = std::make_unique<GemLevelUpButtonList>();
    gems->SetName(L"GemLevelUpList");
    gemList_ = gems.get();
    Children().Append(gems.release());
    for (ButtonBase** button : {&leftSwap_, &rightSwap_}) {
        auto made = std::make_unique<ButtonBase>(true);
        *button = made.get();
        Children().Append(made.release());
        (*button)->Clicked.Add(this, &InventoryPanel::OnWeaponSwapClicked);
    }
    leftSwap_->SetName(L"leftWeaponSwap");
    rightSwap_->SetName(L"rightWeaponSwap");
    // Attached once gemList_ is set, because Layout uses that pointer without a null test.
    Resized.Add(this, &InventoryPanel::OnLayoutNeeded);
    ScreenResized.Add(this, &InventoryPanel::OnLayoutNeeded);
    Layout();
}

InventoryPanel::~InventoryPanel()
{
    // Takes this panel's handler off the session, which may live on after the panel, while the gem
    // list is still there to be told.
    SetSession(nullptr);
}

const wchar_t* InventoryPanel::SwapImageFor(uint8_t weaponSet)
{
    // Set 0 has the first image; any other value shows the second.
    return weaponSet == 0 ? SwapImage1 : SwapImage2;
}

void InventoryPanel::SetSession(Network::InstanceSession* session)
{
    // Binding the same session again also passes through here, so the grids are rebuilt with the
    // ids the slots hold now.
    if (session_ != nullptr) {
        session_->WeaponSetChanged.Remove(this, &InventoryPanel::OnWeaponSetChanged);
        Children().DeleteAllOfType(ItemContainer::TypeId, true);
        // These pointers do not own the grids just deleted. Layout takes a null main grid as the
        // sign that there is nothing to place.
        grids_.fill(nullptr);
    }
    session_ = session;
    if (session_ == nullptr) {
        // With session_ null this places just the gem list.
        Layout();
        gemList_->SetPlayer(nullptr);
        return;
    }
    session_->WeaponSetChanged.Add(this, &InventoryPanel::OnWeaponSetChanged);
    const Game::InventorySet& set = session_->Inventories(0);
    std::array<std::unique_ptr<ItemContainer>, GridCount> made;
    for (Slot slot : kMadeOrder) {
        // The enum value is itself the index into the set's slot table, so renumbering Slot would
        // bind grids to other inventories.
        const uint32_t id = set.SlotInventory(static_cast<uint32_t>(slot));
        // Checked access: g++ -O2 loses the table's bound (above) in this loop and warns
        // of an index past the end on the plain subscript.
        auto& grid = made.at(static_cast<size_t>(slot));
        // kMadeOrder puts OffHand ahead of MainHand, so made[OffHand] is already filled when the
        // main hand takes it. The other inventory grids get null there.
        if (slot == Flasks)
            grid = std::make_unique<PanelFlaskGrid>(*session_, id);
        else
            grid = std::make_unique<InventoryGridControl>(*session_, true, id, false, false,
                                                          slot == MainHand ? made[OffHand].get() : nullptr);
        grids_[static_cast<size_t>(slot)] = grid.get();
    }
    // Comes before the Layout call below, which adds this grid's border sizes to its position.
    grids_[MainInventory]->LoadGridBorder(MainBorderName);
    // Named for a testing master's questions about where its cells are drawn.
    grids_[MainInventory]->SetName(L"MainInventory");
    grids_[MainHand]->SetName(L"MainHand");
    // No null test is needed: the static_assert on kMadeOrder has proved that the loop above
    // filled each place.
    for (ItemContainer* grid : grids_) {
        grid->SetSocketDisplayMask(SocketDisplayMask);
        grid->RefreshSocketDisplay();
    }
    // The buttons go to the end of the child list and the grids are then appended after them, so
    // the tail reads left button, right button, then the grids in kChildOrder.
    Children().MoveToBack(leftSwap_);
    Children().MoveToBack(rightSwap_);
    // Ownership passes to the children here; grids_ keeps the plain pointers.
    for (Slot slot : kChildOrder) Children().Append(made[static_cast<size_t>(slot)].release());
    Layout();
    gemList_->SetPlayer(session_);
}

void InventoryPanel::Layout()
{
    // MainInventory is the last slot in kMadeOrder, so a main grid that is set means the other
    // eleven are too. A resize that arrives while SetSession is still making grids therefore
    // places just the gem list.
    if (session_ != nullptr && grids_[MainInventory] != nullptr) {
        // The buttons take their image's size first, since their width and height enter the
        // positions computed below.
        UpdateWeaponSwapButton(*leftSwap_, session_->WeaponSet());
        UpdateWeaponSwapButton(*rightSwap_, session_->WeaponSet());
        const FrameBorder* border = GetBorder();
        const float x0 = border != nullptr ? border->LeftEdge() : 0.0f;
        // The constants count from inside the frame and below the title bar. Without a border its
        // edges count as 0.
        const float y0 = (border != nullptr ? border->TopEdge() : 0.0f) + TitleBarImage().Height();
        for (const SlotPlace& placement : kPlacements) {
            const PointF at = PointConstant(placement.constant);
            MoveTo(*grids_[static_cast<size_t>(placement.slot)], x0 + at.x, y0 + at.y);
        }
        ItemContainer& main = *grids_[MainInventory];
        const PointF at = PointConstant(L"$inventoryLoc");
        // The constant gives the outer corner of the grid's border, so the border is added to
        // reach the cells. With x0 5, a constant x of 20 and a left border 10 wide, the grid goes
        // to x 35.
        MoveTo(main, x0 + at.x + main.GetBorderLeft().Width(), y0 + at.y + main.GetBorderTop().Height());
        ItemContainer& flasks = *grids_[Flasks];
        const float* flaskY = FindNumberConstant(L"$flaskLocY");
        // Centres the flasks on the panel's width: a panel 900 wide and a grid 300 wide give x0 +
        // 450 - 150, that is x0 + 300. A missing height constant counts as 0.
        MoveTo(flasks, x0 + GetWidth() / 2 - flasks.GetWidth() / 2, y0 + (flaskY != nullptr ? *flaskY : 0.0f));
        // Must follow the weapon grids' own placement, since it reads their positions. Each button
        // is centred over its grid with its bottom edge on the grid's top.
        for (auto [button, slot] : {std::pair{leftSwap_, MainHand}, std::pair{rightSwap_, OffHand}}) {
            const ItemContainer& grid = *grids_[static_cast<size_t>(slot)];
            MoveTo(*button, grid.GetPosition().x + grid.GetWidth() / 2 - button->GetWidth() / 2,
                   grid.GetPosition().y - button->GetHeight());
        }
    }
    gemList_->SetPosition(kGemListX, kGemListY);
    gemList_->SetSize(kGemListWidth, kGemListHeight);
}

void InventoryPanel::UpdateWeaponSwapButton(ButtonBase& button, uint8_t weaponSet)
{
    const wchar_t* name = SwapImageFor(weaponSet);
    // The three image slots share one picture, so the button's look tells the weapon set and
    // nothing else.
    for (ButtonImageSlot slot = 0; slot < 3; ++slot) button.SetButtonImage(name, slot);
    const ImageReference image = GetImageReference(name);
    button.SetSize(image.Width(), image.Height());
}

// Works from the set the event carries and does not ask the session again. The buttons exist from
// the constructor on, so no null test is needed.
void InventoryPanel::OnWeaponSetChanged(const uint8_t& weaponSet)
{
    UpdateWeaponSwapButton(*leftSwap_, weaponSet);
    UpdateWeaponSwapButton(*rightSwap_, weaponSet);
}

void InventoryPanel::OnWeaponSwapClicked(Control*)
{
    // This just sends the request. The images stay as they are until the session raises
    // WeaponSetChanged.
    if (session_ != nullptr) session_->RequestWeaponSwap();
}

}  // namespace UI
