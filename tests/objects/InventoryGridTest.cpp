/*
 * Checks how items are placed in inventory grids, which placements and swaps an inventory set
 * allows, and how grids and changes survive being written and read back. The helpers build on each
 * other: an item type is registered with its components, an item is made from it, and the item is
 * wrapped in a placement with an id and cell bounds that a grid can take. Grids are used directly,
 * added to a set under an inventory id, or rebuilt from bytes. The registered types and visual
 * tables are shared by the whole run, while grids and sets belong to a single test. Several tests
 * reuse one grid or set across their steps, so the order of those steps matters.
 */
#include "support/MemoryStream.h"
#include "objects/components/InventoryGrid.h"
#include "items/VisibleEquipment.h"
#include "network/Exceptions.h"
#include "WorldFixture.h"
#include "ItemTypeFixture.h"
#include "ItemVisualFixture.h"

#include <gtest/gtest.h>

using namespace TestObjects;
using Items::InventoryGrid;
using Game::InventorySet;

namespace {

// The item types of this program, kept for the whole run.
Items::Testing::ItemTypes& Types()
{
    // The manager must exist before the static below is built. Statics are destroyed in reverse
    // order of construction, so the types then go before the manager at exit.
    Resource::GetDefaultResourceManager();
    RegisterItemVisualTables();
    static Items::Testing::ItemTypes types;
    return types;
}

using Kind = Items::ItemComponentKind;

// Builds the component list from the optional arguments, registers the type, then fills in the
// fields of the components it was given. The arguments are optionals because 0 is a real value:
// Sword passes weapon class 0 and must still get a Weapon component. Its list becomes Base,
// AttributeRequirements, LocalStats, Mods, Weapon.
Items::ItemObjectTypeHandle MakeType(const wchar_t* path, uint32_t w, uint32_t h, int32_t itemClass,
                                     std::optional<uint32_t> equip = {}, std::optional<int32_t> weapon = {},
                                     std::vector<Kind> more = {})
{
    std::vector<Kind> kinds = {Kind::Base};
    // Either argument brings in Mods, because the equip kind is stored in ModsType and can only be
    // written below if the type has that component.
    if (equip || weapon) kinds.insert(kinds.end(), {Kind::AttributeRequirements, Kind::LocalStats, Kind::Mods});
    if (weapon) kinds.push_back(Kind::Weapon);
    kinds.insert(kinds.end(), more.begin(), more.end());
    auto type = Types().Add(path, kinds);
    auto& base = Items::Testing::TypeOf<Items::BaseType>(type);
    base.xSize = static_cast<int32_t>(w);
    base.ySize = static_cast<int32_t>(h);
    base.itemClass = itemClass;
    if (equip) Items::Testing::TypeOf<Items::ModsType>(type).inventoryType = *equip;
    if (weapon) Items::Testing::TypeOf<Items::WeaponType>(type).settings.weaponClass = *weapon;
    return type;
}

// Identified, so that a character may equip it.
std::shared_ptr<Items::Item> NewItem(const Items::ItemObjectTypeHandle& type)
{
    auto item = std::make_shared<Items::Item>(type);
    // Types made without an equip kind or weapon class, such as Gem, have no Mods component, so
    // the pointer can be null here.
    if (auto* mods = item->Get<Items::Mods>()) mods->mods.identified = true;
    return item;
}

// Turns a top left cell into half-open bounds: x1 and y1 are one past the last covered cell. A 2
// by 3 Chestplate at (2, 1) gets x1 = 4 and y1 = 4, and its last cell is (3, 3).
Items::PlacedItemHandle Placed(std::shared_ptr<Items::Item> item, uint32_t id, int32_t x, int32_t y)
{
    auto placement = std::make_shared<Items::PlacedItem>();
    placement->x0 = x;
    placement->y0 = y;
    placement->x1 = x + static_cast<int32_t>(item->Width());
    placement->y1 = y + static_cast<int32_t>(item->Height());
    placement->itemId = id;
    // Moved last, because the width and height above are still read through this pointer.
    placement->item = std::move(item);
    return placement;
}

// The arguments follow the field order of the header. That is also the order of the first seven
// bytes of a written grid, as WrittenInventoryReadsBack checks.
std::shared_ptr<InventoryGrid> Grid(uint32_t kind, uint32_t slot, uint32_t w, uint32_t h, bool originOnly = false,
                                    bool restricted = false, bool noQuest = false)
{
    return std::make_shared<InventoryGrid>(InventoryGrid::Header{kind, slot, w, h, originOnly, restricted, noQuest});
}

// These run during static initialisation, before main. That works because Types() builds its
// storage on first use instead of depending on another global being ready.
const auto Gem = MakeType(L"Metadata/Items/Gem", 1, 1, 1);
const auto Chestplate = MakeType(L"Metadata/Items/Chestplate", 2, 3, 5);

}  // namespace

// CheckRegion answers true when a region is not free, whether an item covers it or it leaves the
// grid. The swap output separates the cases: it holds the item's id when exactly one item is
// covered, and 0 otherwise.
TEST(InventoryGrid, RegionsFitInsideTheGridAndSwapOnlyOneItem)
{
    InventoryGrid grid({0, 24, 12, 5, false, false, false});
    ASSERT_TRUE(grid.PlaceItem(Placed(NewItem(Gem), 7, 1, 1)));
    ASSERT_TRUE(grid.PlaceItem(Placed(NewItem(Gem), 8, 3, 0)));
    struct Case {
        int32_t x0, y0, x1, y1;
        bool occupied;
        uint32_t swap;
    } cases[] = {
        {0, 0, 1, 1, false, 0},    // an empty cell
        {0, 0, 2, 2, true, 7},     // over one item: it would be swapped
        {0, 0, 4, 3, true, 0},     // over two items: refused
        {10, 2, 12, 5, false, 0},  // x1 at the width and y1 at the height still fit
        {11, 0, 13, 1, true, 0},   // past the right edge
        {0, 4, 1, 6, true, 0},     // past the bottom edge
        {-1, 0, 1, 1, true, 0},    // before the left edge
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a row expecting 0 also proves that CheckRegion
        // wrote the output.
        uint32_t swap = 99;
        EXPECT_EQ(grid.CheckRegion(c.x0, c.y0, c.x1, c.y1, &swap), c.occupied) << c.x0 << "," << c.y0;
        EXPECT_EQ(swap, c.swap) << c.x0 << "," << c.y0;
    }
    EXPECT_EQ(grid.ItemIdAt(1, 1), 7u);
    // Cells outside the grid answer 0, the same as an empty cell. Column 12 is already outside,
    // since the columns run from 0 to 11.
    EXPECT_EQ(grid.ItemIdAt(-1, 1), 0u);
    EXPECT_EQ(grid.ItemIdAt(12, 0), 0u);

    // With originOnly set, a region that starts anywhere but (0, 0) counts as taken even though
    // this grid is empty.
    InventoryGrid originOnly({0, 24, 2, 4, true, false, false});
    EXPECT_FALSE(originOnly.CheckRegion(0, 0, 1, 1));
    EXPECT_TRUE(originOnly.CheckRegion(1, 0, 2, 1));
}

TEST(InventoryGrid, PlacementsOffTheGridAreRefused)
{
    // Records the notifications in order, so the test can show that refused placements send none.
    // It is declared before the grid that holds its address, and so outlives it.
    class Recorder : public Items::InventoryGridListener {
    public:
        void OnItemPlaced(InventoryGrid&, const Items::Item&, const Items::PlacedItem& p) override
        {
            calls.push_back("placed " + std::to_string(p.itemId));
        }
        void OnItemRemoved(InventoryGrid&, const Items::Item&) override { calls.push_back("removed"); }
        std::vector<std::string> calls;
    } recorder;
    InventoryGrid grid({0, 24, 4, 4, false, false, false});
    grid.AddListener(&recorder);
    // The Chestplate is 2 by 3 on a 4 by 4 grid. Here x1 = 3 + 2 = 5 passes the right edge, and in
    // the next line y1 = 2 + 3 = 5 passes the bottom.
    EXPECT_FALSE(grid.PlaceItem(Placed(NewItem(Chestplate), 1, 3, 0)));
    EXPECT_FALSE(grid.PlaceItem(Placed(NewItem(Chestplate), 2, 0, 2)));
    EXPECT_FALSE(grid.PlaceItem(Placed(NewItem(Gem), 3, -1, 0)));
    EXPECT_TRUE(grid.Placements().empty());
    // Both ends land exactly on 4, the largest bounds that still fit, so the item reaches the
    // corner cell (3, 3).
    EXPECT_TRUE(grid.PlaceItem(Placed(NewItem(Chestplate), 4, 2, 1)));
    EXPECT_EQ(grid.ItemIdAt(3, 3), 4u);
    grid.RemoveItem(4);
    EXPECT_EQ(grid.ItemIdAt(3, 3), 0u);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"placed 4", "removed"}));
}

TEST(InventorySet, EntriesStaySortedAndSlotsOf24OrMoreNameNothing)
{
    InventorySet set;
    // The ids are added as 5, 2, 9 and must be listed as 2, 5, 9. Only the first grid has a slot
    // below 24, so only slot 0 gets an inventory.
    set.ApplyAdd(5, Grid(0, 0, 12, 5), 0, 0);
    set.ApplyAdd(2, Grid(1, 24, 2, 3), 0, 0);
    set.ApplyAdd(9, Grid(2, 200, 2, 4), 0, 0);
    std::vector<uint32_t> ids;
    for (const auto& entry : set.Entries()) ids.push_back(entry.inventoryId);
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 5, 9}));
    EXPECT_EQ(set.SlotInventory(0), 5u);
    // The grids with slots 24 and 200 must not have been recorded under some other slot. An id of
    // 0 means the slot has no inventory.
    for (uint32_t slot = 1; slot < InventorySet::SlotCount; ++slot) EXPECT_EQ(set.SlotInventory(slot), 0u) << slot;
    EXPECT_EQ(set.GetInventoryBySlot(24), nullptr);
    EXPECT_EQ(set.GetInventoryBySlot(0), set.FindInventory(5));

    // EXPECT_THROW checks only the exception's type, so the inner handler compares the message and
    // throws again to let the outer check see it.
    EXPECT_THROW(
        {
            try {
                set.ApplyChange(3, {});
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Got an inventory set change for an inventory that isn't in the set");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_THROW(
        {
            try {
                set.ApplyRemove(3);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Got an inventory set remove for an inventory that isn't in the set");
                throw;
            }
        },
        std::runtime_error);
    set.ApplyRemove(9);
    set.ApplyRemove(5);
    // Removing inventory 5 must also clear the slot that pointed to it, or slot 0 would name an
    // inventory that is gone.
    EXPECT_EQ(set.SlotInventory(0), 0u);
    ASSERT_EQ(set.Entries().size(), 1u);

    // A change: the word, removals, then placements not already present.
    auto gem = Placed(NewItem(Gem), 11, 0, 0);
    // The second placement of id 11 is skipped even though its cell (1, 1) is free, because the id
    // is already in the grid. Id 12 is new and goes in beside it.
    set.ApplyChange(2, {3, {}, {gem, Placed(NewItem(Gem), 11, 1, 1), Placed(NewItem(Gem), 12, 1, 0)}});
    const auto grid = set.FindInventory(2);
    EXPECT_EQ(grid->ChangeWord(), 3u);
    EXPECT_EQ(grid->ItemIdAt(0, 0), 11u);
    EXPECT_EQ(grid->ItemIdAt(1, 1), 0u);
    set.ApplyChange(2, {4, {11}, {}});
    EXPECT_EQ(set.FindItem(2, 11), nullptr);
    EXPECT_NE(set.FindItem(2, 12), nullptr);
}

namespace {

// Inventory ids: 1 the bag, 10 the weapon hand (slot 2), 11 the off hand (slot 3),
// 12 the helm (slot 4, kind 4). Held items: 100 in the weapon hand, 200 in the off hand.
const auto Sword = MakeType(L"Sword", 1, 3, 3, 2, 0);
// After the path come width, height, item class, equip kind and weapon class. Equip kind 2 matches
// the kind of the weapon hand's grid, 3 that of the off hand and 4 that of the helm.
const auto Wand = MakeType(L"Wand", 1, 3, 9, 2, 6);
const auto Bow = MakeType(L"Bow", 2, 4, 14, 2, 9);
const auto Axe = MakeType(L"Axe", 2, 4, 8, 2, 8);
// Quiver and Shield have the same size and equip kind and no weapon class. Their item classes, 21
// and 27, are what sets them apart, and the table below expects different results for them.
const auto Quiver = MakeType(L"Quiver", 2, 3, 21, 3);
const auto Shield = MakeType(L"Shield", 2, 3, 27, 3);
const auto Helm = MakeType(L"Helm", 2, 2, 25, 4);
// Has neither equip kind nor weapon class, and so no Mods component. It stands for an item that
// cannot be matched to an equipment slot.
const auto Idol = MakeType(L"Idol", 1, 1, 30);
// An empty handle, which tests as false. In the table it marks a hand that holds nothing.
const Items::ItemObjectTypeHandle None;
constexpr uint32_t NoSwap = Game::InventorySwap::None;

// Holds a set with a bag, two hands and a helm slot. The hands are empty at the start, and a test
// fills them as it needs.
class EquipmentPlacement : public ::testing::Test, public WorldFixture {
protected:
    EquipmentPlacement()
    {
        set_.ApplyAdd(1, Grid(0, 0, 12, 5), 0, 0);
        // Each equipment grid has the same number as kind and slot, and is originOnly, so items go
        // in at (0, 0). The 2 by 4 size has room for the largest weapons here, Bow and Axe.
        set_.ApplyAdd(10, Grid(2, 2, 2, 4, true, true), 0, 0);
        set_.ApplyAdd(11, Grid(3, 3, 2, 4, true, true), 0, 0);
        set_.ApplyAdd(12, Grid(4, 4, 2, 3, true, true), 0, 0);
        // The set needs an owner before it accepts anything: without one, CanPlaceItem refuses
        // even an item meant for the bag, as the end of the next test shows.
        set_.SetOwner(&Make(Type("Metadata/Owner", L"Positioned { }")));
    }
    InventorySet set_;
};

}  // namespace

// At most one item can be sent away. An axe aimed at the weapon hand displaces a lone shield,
// giving 11 and 200. With a sword in the weapon hand as well, two items would have to go, so it is
// refused. The swap is filled in even then, here with 10 and 100, so a caller must check the
// result before acting on it. The swapped item can also sit in the other hand than the target: a
// bow aimed at the off hand names the sword in the weapon hand.
TEST_F(EquipmentPlacement, EquipKindSlotAndOccupiedTable)
{
    struct Case {
        const char* what;
        Items::ItemObjectTypeHandle item, main, off;
        uint32_t target;
        bool allowed;
        uint32_t swapInventory, swapItem;
    } cases[] = {
        // weapon-hand items into the weapon hand
        {"sword, hands empty", Sword, None, None, 10, true, NoSwap, 0},
        {"sword over an axe", Sword, Axe, None, 10, true, 10, 100},
        {"sword beside a shield", Sword, None, Shield, 10, true, NoSwap, 0},
        {"sword sends the quiver away", Sword, None, Quiver, 10, true, 11, 200},
        {"sword over a sword, quiver held", Sword, Sword, Quiver, 10, false, 10, 100},
        {"wand beside a sword", Wand, None, Sword, 10, false, NoSwap, 0},
        {"wand beside a wand", Wand, None, Wand, 10, true, NoSwap, 0},
        {"bow keeps its quiver", Bow, None, Quiver, 10, true, NoSwap, 0},
        {"bow over a sword keeps the quiver", Bow, Sword, Quiver, 10, true, 10, 100},
        {"axe sends the shield away", Axe, None, Shield, 10, true, 11, 200},
        {"axe over a sword, shield held", Axe, Sword, Shield, 10, false, 10, 100},
        // weapon-hand items into the off hand
        {"second sword", Sword, Sword, None, 11, true, NoSwap, 0},
        {"sword beside an axe", Sword, Axe, None, 11, true, 10, 100},
        {"sword over a shield beside an axe", Sword, Axe, Shield, 11, false, 11, 200},
        {"wand beside a sword", Wand, Sword, None, 11, false, NoSwap, 0},
        {"bow in the off hand", Bow, Sword, None, 11, true, 10, 100},
        {"bow over its quiver", Bow, Sword, Quiver, 11, true, 10, 100},
        {"axe over a shield", Axe, Sword, Shield, 11, false, 11, 200},
        // off-hand items into the off hand
        {"shield beside an axe", Shield, Axe, None, 11, true, 10, 100},
        {"shield over a quiver beside an axe", Shield, Axe, Quiver, 11, false, 11, 200},
        {"quiver beside a bow", Quiver, Bow, None, 11, true, NoSwap, 0},
        {"quiver over a shield beside a bow", Quiver, Bow, Shield, 11, true, 11, 200},
        {"quiver beside a sword", Quiver, Sword, None, 11, true, 10, 100},
        {"quiver over a shield beside a sword", Quiver, Sword, Shield, 11, false, 11, 200},
        {"shield beside a sword", Shield, Sword, None, 11, true, NoSwap, 0},
        // off-hand items into the weapon hand
        {"shield, hands empty", Shield, None, None, 10, true, NoSwap, 0},
        {"shield beside a quiver", Shield, None, Quiver, 10, true, 11, 200},
        {"quiver over a bow", Quiver, Bow, Shield, 10, true, 11, 200},
        {"shield over a sword", Shield, Sword, Quiver, 10, false, 10, 100},
        // any other pairing: the inventory's kind must be the equip kind
        {"helm", Helm, None, None, 12, true, NoSwap, 0},
        {"helm into the weapon hand", Helm, None, None, 10, false, NoSwap, 0},
        {"sword into the helm", Sword, None, None, 12, false, NoSwap, 0},
        {"no mods", Idol, None, None, 12, false, NoSwap, 0},
        {"bag", Axe, Sword, Shield, 1, true, NoSwap, 0},
    };
    for (const Case& c : cases) {
        auto main = set_.FindInventory(10);
        auto off = set_.FindInventory(11);
        // Clears what the previous row left in the hands. On the first row, or after an empty
        // hand, the ids are absent and the calls change nothing.
        main->RemoveItem(100);
        off->RemoveItem(200);
        // ASSERT ends the test on failure, since a row checked against wrongly filled hands would
        // tell nothing.
        if (c.main) ASSERT_TRUE(main->PlaceItem(Placed(NewItem(c.main), 100, 0, 0)));
        if (c.off) ASSERT_TRUE(off->PlaceItem(Placed(NewItem(c.off), 200, 0, 0)));
        // Made anew for each row, so a row that expects no swap also checks the default values and
        // cannot see an earlier row's result.
        Game::InventorySwap swap;
        EXPECT_EQ(set_.CanPlaceItem(*NewItem(c.item), c.target, 0, 0, swap), c.allowed) << c.what;
        EXPECT_EQ(swap.inventoryId, c.swapInventory) << c.what;
        EXPECT_EQ(swap.itemId, c.swapItem) << c.what;
    }
}

TEST_F(EquipmentPlacement, GridRulesBeforeTheEquipmentRules)
{
    // The empty braces leave out equip kind and weapon class, so this item differs from a plain
    // one only by its Quest component.
    const auto questScroll = NewItem(MakeType(L"QuestScroll", 1, 1, 32, {}, {}, {Kind::Quest}));
    const auto map = NewItem(MakeType(L"Map", 1, 1, 36, {}, {}, {Kind::Map}));
    // The last flag, noQuest, is what makes this grid refuse the scroll that the bag accepts.
    set_.ApplyAdd(20, Grid(0, 24, 4, 4, false, false, true), 0, 0);
    // A grid of kind 12 takes the item with the Map component and refuses the gem, while kind 11
    // refuses the gem too. Both are empty and large enough, so lack of room is not the reason.
    set_.ApplyAdd(21, Grid(12, 24, 4, 4), 0, 0);
    set_.ApplyAdd(22, Grid(11, 24, 4, 4), 0, 0);
    // Differs from an ordinary bag only in the third argument of ApplyAdd, which is 1 instead of
    // 0. That alone makes the set refuse the gem.
    set_.ApplyAdd(23, Grid(0, 24, 4, 4), 1, 0);
    Game::InventorySwap swap;
    EXPECT_TRUE(set_.CanPlaceItem(*questScroll, 1, 0, 0, swap));
    EXPECT_FALSE(set_.CanPlaceItem(*questScroll, 20, 0, 0, swap));
    EXPECT_TRUE(set_.CanPlaceItem(*map, 21, 0, 0, swap));
    EXPECT_FALSE(set_.CanPlaceItem(*NewItem(Gem), 21, 0, 0, swap));
    EXPECT_FALSE(set_.CanPlaceItem(*NewItem(Gem), 22, 0, 0, swap));
    EXPECT_FALSE(set_.CanPlaceItem(*NewItem(Gem), 23, 0, 0, swap));
    // No inventory has id 99. The answer is a plain refusal, not the exception that ApplyChange
    // and ApplyRemove throw for an unknown id.
    EXPECT_FALSE(set_.CanPlaceItem(*NewItem(Gem), 99, 0, 0, swap));
    // Column 11 plus width 2 gives 13, past the bag's 12 columns.
    EXPECT_FALSE(set_.CanPlaceItem(*NewItem(Chestplate), 1, 11, 0, swap));
    // Adding the item's size to these coordinates does not fit in 32 signed bits, so the bounds
    // must not wrap round to values that look valid.
    EXPECT_FALSE(set_.CanPlaceItem(*NewItem(Chestplate), 1, INT32_MAX, INT32_MAX, swap));
    // The scroll was accepted by the bag above and the helm fits its slot in the table, so the
    // missing owner is the only reason for these two refusals.
    set_.SetOwner(nullptr);
    EXPECT_FALSE(set_.CanPlaceItem(*questScroll, 1, 0, 0, swap));
    EXPECT_FALSE(set_.CanPlaceItem(*NewItem(Helm), 12, 0, 0, swap));
}

TEST(InventorySet, StacksAreTakenInIdOrderUntilTheAmountIsMet)
{
    const auto shard = MakeType(L"Metadata/Items/Currency/Shard", 1, 1, 31, {}, {}, {Kind::Stack});
    auto stackOf = [&](uint32_t size) {
        auto item = NewItem(shard);
        item->Get<Items::Stack>()->value = size;
        return item;
    };
    InventorySet set;
    // Inventory 4 is added before 3, and item 9 is placed before 8, so the expected order cannot
    // come from the order of insertion.
    set.ApplyAdd(4, Grid(0, 24, 12, 5), 0, 0);
    set.ApplyAdd(3, Grid(0, 24, 12, 5), 0, 0);
    ASSERT_TRUE(set.FindInventory(4)->PlaceItem(Placed(stackOf(10), 7, 0, 0)));
    // Has no Stack component and must be passed over, although its id 5 is the lowest in the set.
    ASSERT_TRUE(set.FindInventory(4)->PlaceItem(Placed(NewItem(Gem), 5, 1, 0)));
    ASSERT_TRUE(set.FindInventory(3)->PlaceItem(Placed(stackOf(10), 9, 0, 0)));
    ASSERT_TRUE(set.FindInventory(3)->PlaceItem(Placed(stackOf(10), 8, 1, 0)));

    std::vector<Game::StackTake> records;
    // The result is the number of records. For 25 shards the stacks give 10, 10 and then 5, so the
    // last one is only partly used.
    ASSERT_EQ(set.CollectFromStacks(*NewItem(shard), 25, records), 3u);
    ASSERT_EQ(records.size(), 3u);
    const uint32_t expected[][3] = {{3, 8, 10}, {3, 9, 10}, {4, 7, 5}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].inventoryId, expected[i][0]);
        EXPECT_EQ(records[i].itemId, expected[i][1]);
        EXPECT_EQ(records[i].amount, expected[i][2]);
    }
    // Emptied so that the check below shows the failed call added nothing.
    records.clear();
    // The stacks hold 30 in all, less than 40. The call then gives 0 and leaves no partial records
    // behind.
    EXPECT_EQ(set.CollectFromStacks(*NewItem(shard), 40, records), 0u);
    EXPECT_TRUE(records.empty());
}

TEST(InventoryGrid, WrittenInventoryReadsBack)
{
    const auto orb = MakeType(L"Metadata/Items/Currency/Orb", 1, 1, 31, {}, {}, {Kind::Stack});
    // Leaves room for the stack of 17 set below.
    Items::Testing::TypeOf<Items::StackType>(orb).maxStackSize = 20;
    const auto plate = MakeType(L"Metadata/Items/Armour/Plate", 2, 3, 25, {}, {}, {Kind::Quest});

    InventoryGrid grid({1, 5, 4, 3, false, true, false});
    auto orbs = NewItem(orb);
    orbs->Get<Items::Stack>()->value = 17;
    orbs->flags = 0xff;
    ASSERT_TRUE(grid.PlaceItem(Placed(orbs, 30, 3, 2)));
    auto armour = NewItem(plate);
    armour->Get<Items::Quest>()->value = 0x01020304;
    // Key 12 is the "Sword" row of the shared visual tables, which Types() registered when the
    // item types above were made.
    armour->Get<Items::Base>()->SetVisualIdentity(
        Data::GetItemVisualIdentityTable(Resource::GetDefaultResourceManager())->FindByKey32(12));
    ASSERT_TRUE(grid.PlaceItem(Placed(armour, 12, 0, 0)));
    auto out = TestSupport::WriteStream();
    grid.Write(*out);
    const std::vector<uint8_t> bytes = TestSupport::Written(*out);
    // Seven header bytes, then the entry count 2 as four bytes with the highest first, then the
    // first entry: id 12 in four bytes, column 0 and row 0. Item 12 comes first although item 30
    // was placed earlier, so entries are written in id order.
    const std::vector<uint8_t> head{1, 5, 4, 3, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 12, 0, 0};
    // Must stop the test if it fails, because std::equal would otherwise read past the end of the
    // bytes.
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));

    auto in = TestSupport::StreamOf(bytes);
    const auto read = Items::ReadInventoryGrid(*in);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Slot(), 5u);
    // The plate covers columns 0 to 1 and rows 0 to 2, so this cell shows that its size was
    // restored along with its origin.
    EXPECT_EQ(read->ItemIdAt(1, 2), 12u);
    ASSERT_NE(read->FindItem(30), nullptr);
    EXPECT_EQ(read->FindItem(30)->StackSize(), 17u);
    EXPECT_EQ(read->FindItem(30)->flags, 0xff);
    EXPECT_EQ(read->FindItem(12)->Get<Items::Quest>()->value, 0x01020304u);
    EXPECT_EQ(read->FindItem(12)->Get<Items::Base>()->VisualIdentity()->Id, L"Sword");

    // Every shorter prefix gives no inventory.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        auto shortStream = TestSupport::StreamOf(std::span(bytes).first(cut));
        EXPECT_EQ(Items::ReadInventoryGrid(*shortStream), nullptr) << cut;
    }
    // The armour at column 3 would reach past the 4-column grid: it is not placed.
    std::vector<uint8_t> moved = bytes;
    // Byte 15 is the column of the first entry, after 7 header bytes, 4 count bytes and 4 id
    // bytes. Column 3 plus width 2 gives 5.
    moved[15] = 3;
    auto movedStream = TestSupport::StreamOf(moved);
    // An entry that does not fit is dropped on its own. The rest of the record is still read, so
    // item 30 is present.
    const auto clipped = Items::ReadInventoryGrid(*movedStream);
    ASSERT_NE(clipped, nullptr);
    EXPECT_EQ(clipped->FindItem(12), nullptr);
    EXPECT_NE(clipped->FindItem(30), nullptr);
}

namespace {

// A grid record: the header, the entry count and each entry.
std::vector<uint8_t> GridRecord(uint8_t width, uint8_t height, const std::vector<Items::PlacedItemHandle>& entries)
{
    auto out = TestSupport::WriteStream();
    // Kind 2, slot 24, the size and three cleared flags. The explicit uint8_t values give the
    // braced list a single element type, which the loop needs.
    for (uint8_t byte : {uint8_t{2}, uint8_t{24}, width, height, uint8_t{0}, uint8_t{0}, uint8_t{0}}) out->WriteU8(byte);
    out->WriteU32(static_cast<uint32_t>(entries.size()));
    // Entries are written as given, without going through a grid, so a record can hold a repeated
    // id that a grid would have refused.
    for (const auto& entry : entries) Items::WritePlacedItem(*out, *entry);
    return TestSupport::Written(*out);
}

// Gives null when the bytes run out before the record is complete. An exception from the reader
// passes through to the caller.
std::shared_ptr<InventoryGrid> ReadGrid(const std::vector<uint8_t>& bytes)
{
    auto in = TestSupport::StreamOf(bytes);
    return Items::ReadInventoryGrid(*in);
}

}  // namespace

TEST(InventoryGrid, GridRecordsPlaceEachIdOnceWithAnExclusiveRightEdge)
{
    const auto empty = ReadGrid(GridRecord(12, 5, {}));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Info().width, 12u);
    EXPECT_EQ(empty->Info().height, 5u);
    EXPECT_TRUE(empty->Placements().empty());

    const auto grid = ReadGrid(GridRecord(12, 5, {Placed(NewItem(Gem), 4, 11, 2), Placed(NewItem(Gem), 4, 0, 0),
                                                   Placed(NewItem(Gem), 6, 10, 2)}));
    ASSERT_NE(grid, nullptr);
    // A gem in the last column has x1 = 12, equal to the width. It is accepted because the right
    // edge is exclusive.
    const Items::PlacedItem* edge = grid->PlacementAt(11, 2);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ((std::array{edge->x0, edge->y0, edge->x1, edge->y1}), (std::array{11, 2, 12, 3}));
    EXPECT_EQ(grid->ItemIdAt(10, 2), 6u);
    // The second entry of id 4 is not placed.
    EXPECT_EQ(grid->ItemIdAt(0, 0), 0u);
    EXPECT_EQ(grid->Placements().size(), 2u);

    // A count beyond the bytes there is reads nothing; one beyond any message is refused.
    std::vector<uint8_t> counted = GridRecord(12, 5, {Placed(NewItem(Gem), 4, 0, 0)});
    // Bytes 7 to 10 hold the count, highest byte first. This claims 100 entries where only one
    // follows, so the reader runs out of bytes and gives null.
    counted[10] = 100;
    EXPECT_EQ(ReadGrid(counted), nullptr);
    // The count is now 0xFF000064, over four billion. That is refused with an exception, not
    // treated as a short record.
    counted[7] = 0xFF;
    EXPECT_THROW(ReadGrid(counted), Network::DeserialisationFailure);
}

TEST(InventoryGrid, ChangeRecordsRemoveBeforeTheyAdd)
{
    auto grid = ReadGrid(GridRecord(4, 4, {Placed(NewItem(Gem), 5, 0, 0)}));
    ASSERT_NE(grid, nullptr);
    // The rows build on each other in the same grid: the second expects item 5 in column 2, where
    // the first row moved it.
    const struct {
        uint32_t remove;
        uint32_t addId;
        int32_t x;
        std::vector<uint32_t> idsOnRowZero;
    } cases[] = {
        {5, 5, 2, {0, 0, 5, 0}},  // removed and added again: the item moves
        {9, 7, 3, {0, 0, 5, 7}},  // an absent id: only the value and the addition
    };
    uint32_t value = 10;
    for (const auto& c : cases) {
        // The word is raised before use, so the two changes carry 11 and 12.
        Items::InventoryContents change{++value, {c.remove}, {Placed(NewItem(Gem), c.addId, c.x, 0)}};
        auto out = TestSupport::WriteStream();
        Items::WriteInventoryChange(*out, change);
        const std::vector<uint8_t> bytes = TestSupport::Written(*out);
        // A record cut anywhere is incomplete, and an incomplete record is never applied.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            Items::InventoryContents partial;
            auto in = TestSupport::StreamOf(std::span(bytes).first(cut));
            Items::ReadInventoryChange(*in, partial);
            // ReadInventoryChange reports a short record through the stream and may be given a
            // partly filled result, so callers must test Underflow before applying it.
            EXPECT_TRUE(in->Underflow()) << cut;
        }
        Items::InventoryContents read;
        auto in = TestSupport::StreamOf(bytes);
        Items::ReadInventoryChange(*in, read);
        ASSERT_FALSE(in->Underflow());
        // Removals have to come first. If the addition of id 5 were tried while the old item 5 was
        // still there, it would be skipped as a repeated id and the item would end up gone.
        Items::ApplyInventoryChange(*grid, read);
        EXPECT_EQ(grid->ChangeWord(), value);
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(grid->ItemIdAt(x, 0), c.idsOnRowZero[x]) << c.remove << " " << x;
    }
}

TEST(InventoryGrid, AnEmptyEquippedVisualIsTwoBytes)
{
    // Slot index 3, then a 0 for no visual. The third byte belongs to no record: it must stay
    // unread, which proves that the reader stops after two.
    const std::vector<uint8_t> bytes{3, 0, 0xAA};
    auto in = TestSupport::StreamOf(bytes);
    Items::VisibleEquipmentSlot slot;
    Items::ReadEquippedItemVisual(*in, slot);
    EXPECT_FALSE(in->Underflow());
    EXPECT_EQ(in->Unread(), 1u);
    EXPECT_EQ(slot.slotIndex, 3u);
    EXPECT_FALSE(slot.present);
    EXPECT_FALSE(slot.identity);
}
