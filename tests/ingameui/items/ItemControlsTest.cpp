// The item control over test item content and a session without a socket: stack counts,
// the gem-ready badge and notice, the factory, the socket display (layout, links, glow,
// dimming, clicks), comparisons, dimming of unviewed items, the flask's liquid, and the
// item picture and preview.
#include "ingameui/items/ItemControls.h"

#include "BarePlayer.h"
#include "BatchQuads.h"
#include "ItemContentFixture.h"
#include "ingameui/items/ItemPicture.h"
#include "ingameui/items/ItemTooltip.h"
#include "ingameui/items/ItemTooltipGroup.h"
#include "ingameui/items/SocketDisplay.h"
#include "items/Components.h"
#include "network/instance/SessionFixture.h"
#include "objects/Stats.h"
#include "platform/Window.h"
#include "settings/GameConfig.h"
#include "objects/components/InventoryGrid.h"
#include "support/ui/UiHarness.h"
#include "ui/ControlTypes.h"
#include "ui/SpriteBatch.h"
#include "ui/UIManager.h"
#include "platform/Device.h"
#include "ui/ImageReference.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Kind = Items::ItemComponentKind;
using Items::Testing::TypeOf;

// --- pure rules ---

TEST(ItemControlRules, TheTooltipGroupGoesAboveTheItemElseBesideItAndStaysOnScreen)
{
    // Main tooltip 400 x 300 alone in its group (same rectangle), screen 1280 x 720.
    const UI::RectF group{0, 0, 400, 300};
    // Worked rows: the item centred at x 539 puts a main tooltip whose centre is 200 at 539 - 200
    // = 339, and the tooltip's bottom of 300 meets the item's top at 400 - 300 = 100. In the
    // second row the main tooltip's centre lies at 300 inside the group, so x is 239, and its own
    // bottom rather than the group's 350 gives y 100. The right edge clamps to 1280 - 400 + 1 =
    // 881.
    const struct {
        const char* what;
        UI::RectF item;
        UI::RectF main;
        UI::RectF group;
        float x, y;
    } cases[] = {
        {"centred above", {500, 400, 578, 478}, group, group, 339, 100},
        {"main tooltip off the group's centre", {500, 400, 578, 478}, {100, 50, 500, 300}, {0, 0, 600, 350}, 239, 100},
        {"clamped at x 0", {10, 400, 88, 478}, group, group, 0, 100},
        {"at the top edge, left of the item when it fits", {600, 100, 678, 178}, group, group, 200, 0},
        {"at the top edge, at its right without room", {300, 100, 378, 178}, group, group, 378, 0},
        {"right edge, with the + 1", {1200, 400, 1278, 478}, group, group, 881, 100},
        {"right and bottom edges beside the item", {1000, 100, 1078, 178}, {0, 0, 400, 800}, {0, 0, 400, 800}, 600, -79},
    };
    // The last row fits neither above nor within the screen's height: x is 1000 - 400 = 600 at the
    // item's left, and the bottom limit 720 - 800 + 1 = -79 wins over a top of 0. A group taller
    // than the screen therefore loses its top, not its bottom.
    for (const auto& c : cases) {
        const UI::PointF at = UI::PlaceTooltipGroup(c.item, c.main, c.group, {1280, 720});
        EXPECT_FLOAT_EQ(at.x, c.x) << c.what;
        EXPECT_FLOAT_EQ(at.y, c.y) << c.what;
    }
}

TEST(ItemControlRules, ClassesFallInTheirComparisonGroupsAndFlasksAreTheFiveFlaskClasses)
{
    // Equal classes are not enough: 4, 19 and 38 belong to no group and do not match even
    // themselves. The relation is not transitive either, since 3 matches both 1 and 2 while 1 and
    // 2 do not match, so it can't be replaced by one group number per class.
    const struct {
        int32_t a, b;
        bool same;
    } pairs[] = {{5, 5, true},   {7, 18, true},  {7, 33, true},  {18, 33, true}, {5, 6, false},
                 {21, 22, false}, {27, 27, true}, {1, 3, true},   {2, 3, true},   {1, 2, false},
                 {34, 35, true},  {4, 4, false},  {19, 19, false}, {38, 38, false}};
    for (const auto& p : pairs) EXPECT_EQ(UI::SameComparisonGroup(p.a, p.b), p.same) << p.a << " " << p.b;
    // The sweep over 0 to 39 also proves the negatives, so a class wrongly added to the flasks
    // fails here even if no other test uses it.
    for (int32_t c = 0; c < 40; ++c)
        EXPECT_EQ(UI::IsFlaskClass(c), c == 1 || c == 2 || c == 3 || c == 34 || c == 35) << c;
}

TEST(ItemControlRules, AFlaskFillsOnlyWhenItsChargesPayForOneUse)
{
    // The cost of a use is perUse raised or lowered by the percentage, and the fill is charges
    // over maximum once that cost is met. With 10 per use and 50 percent the cost is 15: 14
    // charges give 0, 15 give 15 / 60 = 0.25. At -50 percent the cost is 5, so 12 charges show 12
    // / 60 = 0.2.
    const struct {
        uint32_t charges, perUse;
        int32_t percent;
        uint32_t maximum;
        float fill;
    } cases[] = {
        {14, 10, 50, 60, 0.0f},          // 756 = 50: a use costs 15
        {15, 10, 50, 60, 0.25f},         // the first that pays
        {9, 10, 0, 60, 0.0f},            // charges above 0 but below one use
        {60, 10, 0, 60, 1.0f},           // full
        {30, 10, 0, 60, 0.5f},           // half
        {0, 0, 0, 60, 0.0f},             // empty
        {5, 1, 0, 0, 0.0f},              // no maximum: no liquid
        {12, 10, -50, 60, 0.2f},         // a cheaper use: 5 charges
    };
    // The row with a maximum of 0 must come out as 0 and not as a division by zero, although its 5
    // charges would pay for a use.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(UI::FlaskFill(c.charges, c.perUse, c.percent, c.maximum), c.fill)
            << c.charges << " of " << c.maximum << ", " << c.perUse << " per use at " << c.percent << "%";
}

TEST(ItemControlRules, TheLiquidRisesFromAboveTheBufferInProportionToTheFill)
{
    // W 24, B 64, H 48, buffer 8: the liquid column is rows 8 to 56 of the third column.
    const UI::FlaskRects rects = UI::ComputeFlaskRects(24, 64, 48, 8);
    // The art is one strip of three columns, each W wide, and the rectangles hold left, top,
    // right, bottom in art pixels. The liquid's bottom is the buffer plus its height, 8 + 48 = 56,
    // so it ends above the strip's own bottom of 64.
    EXPECT_EQ(rects.glass, (std::array<float, 4>{0, 0, 24, 64}));
    EXPECT_EQ(rects.content, (std::array<float, 4>{24, 0, 48, 64}));
    EXPECT_EQ(rects.liquid, (std::array<float, 4>{48, 8, 72, 56}));
    // The source rectangle holds edges, but the destination holds left, top, width and height,
    // although it is a RectF whose members are called right and bottom. Half full at three times
    // the art size: the source starts at 56 - 24 = 32, so the destination starts at 32 * 3 = 96
    // and is 24 * 3 = 72 high.
    const struct {
        const char* what;
        float fill;
        UI::PointF size;
        bool drawn;
        std::array<float, 4> source;
        UI::RectF destination;
    } cases[] = {
        {"full at art size", 1.0f, {24, 64}, true, {48, 8, 72, 56}, {0, 8, 24, 48}},
        {"half at art size", 0.5f, {24, 64}, true, {48, 32, 72, 56}, {0, 32, 24, 24}},
        {"half at three times", 0.5f, {72, 192}, true, {48, 32, 72, 56}, {0, 96, 72, 72}},
        {"a quarter at half size", 0.25f, {12, 32}, true, {48, 44, 72, 56}, {0, 22, 12, 6}},
        {"0.0001 draws none", 0.0001f, {24, 64}, false, {}, {}},
        {"NaN draws none", std::nanf(""), {24, 64}, false, {}, {}},
    };
    // The bottom edge of the source stays at 56 at any fill and the top moves, so the liquid sinks
    // and is not squeezed. At a quarter, 12 of 48 rows remain and the source starts at 44; at half
    // size that is drawn from 22 with a height of 6.
    for (const auto& c : cases) {
        UI::LiquidLayer liquid;
        // The return value says whether there is something to draw. A fill of 0.0001 is 0.0048 of
        // an art row and NaN compares false with everything, and both must give false; the layer's
        // contents are then not looked at.
        ASSERT_EQ(UI::FlaskLiquid(rects, c.fill, {0, 0}, c.size, liquid), c.drawn) << c.what;
        if (!c.drawn) continue;
        for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(liquid.source[i], c.source[i]) << c.what << " " << i;
        EXPECT_FLOAT_EQ(liquid.destination.left, c.destination.left) << c.what;
        EXPECT_FLOAT_EQ(liquid.destination.top, c.destination.top) << c.what;
        EXPECT_FLOAT_EQ(liquid.destination.right, c.destination.right) << c.what;
        EXPECT_FLOAT_EQ(liquid.destination.bottom, c.destination.bottom) << c.what;
    }
}

// --- controls over item content ---

struct ControlContent {
    // This sits in a base class so that it comes before the session: bases are built in the order
    // they are listed and destroyed in reverse, so the content exists before the session starts
    // and outlives it. As a plain member of the fixture it would be built after the session and
    // destroyed before it.
    Items::Testing::ItemContent content_;
};

// The harness with the content's constants and art, a session whose local player has
// stats, and a bag inventory (id 1) to put items in.
class ItemControlsUi : public ControlContent, public TestSessions::Sessions {
protected:
    // The order of the steps matters because they depend on the process's current directory. The
    // constants are loaded by a relative path before the directory changes, the player's type file
    // is read while the session's directory is current, and the earlier directory is restored
    // before a test asks for art.
    ItemControlsUi()
    {
        constants_.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
        const std::filesystem::path content = std::filesystem::current_path();
        std::filesystem::current_path(Dir());
        // The Player component named in Reader.ot needs its factory, so this comes before
        // EnterGame creates an object of that type.
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        Write("Metadata/Reader.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Stats { } Player { }");
        // The object and its stats component are kept as plain pointers; the fixture does not own
        // them. The flask tests change the player's stats through the second one.
        local_ = &EnterGame(L"Metadata/Reader");
        stats_ = Game::GetStatsComponent(*local_);
        std::filesystem::current_path(content);
        bag_ = AddInventory(1, 0, 12, 5);
    }
    // Teardown runs from the users to what they use: the cursor source, then the controls, then
    // the inventories they show, then the constants and image definitions. The session itself is
    // still alive here, since base classes are destroyed after this body and after the members.
    ~ItemControlsUi() override
    {
        // The source keeps a plain pointer to the held item, which is often a local of the test
        // body and already destroyed at this point. It is dropped before the controls are deleted,
        // so nothing can ask for that item during teardown.
        UI::SetHeldCursorSource(this, nullptr);
        UI::ClearHeldCursorSource(this);
        // Controls listen to the session's gem event and refer to items in its inventories, so
        // they are deleted while both still exist.
        harness.RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true);
        session_->Inventories(0).Clear();
        // The constants and image definitions are shared by the whole process. Clearing them keeps
        // values defined inside one test, such as the flask measures, from reaching the next.
        UI::ClearUiConstants();
        UI::ClearImageDefinitions();
    }

    // Registers a new grid with the session under the id, which is what lets a control find its
    // inventory and lets events name it. The session and the caller share ownership of it. A
    // restricted value of 1 is what the comparison test gives the inventories that hold worn
    // items.
    std::shared_ptr<Items::InventoryGrid> AddInventory(uint32_t id, uint32_t kind, uint32_t w, uint32_t h,
                                                       uint8_t restricted = 0)
    {
        Items::InventoryGrid::Header header;
        header.kind = kind;
        header.width = w;
        header.height = h;
        header.restricted = restricted;
        auto grid = std::make_shared<Items::InventoryGrid>(header);
        session_->Inventories(0).ApplyAdd(id, grid, 0, 0);
        return grid;
    }
    // A type of `w` x `h` cells of that class with these components after Base.
    Items::ItemObjectTypeHandle Type(const std::wstring& path, std::vector<Kind> kinds, int32_t itemClass = 38,
                                     int32_t w = 1, int32_t h = 1)
    {
        // Base goes in first because the size and class written below live in it, so callers list
        // just the further components. The default class 38 is neither a flask class nor in a
        // comparison group, which gives a plain control with nothing to compare against.
        kinds.insert(kinds.begin(), Kind::Base);
        auto type = content_.Types().Add(path, kinds, path);
        auto& base = TypeOf<Items::BaseType>(type);
        base.xSize = w;
        base.ySize = h;
        base.itemClass = itemClass;
        return type;
    }
    // Places the item at (x, y) under the id; the item object stays the grid's.
    const Items::Item& Put(Items::InventoryGrid& grid, std::unique_ptr<Items::Item> item, uint32_t id, int32_t x = 0,
                           int32_t y = 0)
    {
        // The cell is set before the grid sees the item, since the grid decides by position
        // whether it fits. Tests that share a grid must use distinct ids and cells that don't
        // overlap, or the expectation below fails.
        auto placed = std::make_shared<Items::PlacedItem>();
        placed->itemId = id;
        // Moving from unique to shared ownership keeps the item at its address. Tests rely on this
        // when they take a pointer to a component or a socketed gem first and change or compare it
        // after the item is in the grid.
        placed->item = std::shared_ptr<Items::Item>(std::move(item));
        placed->PlaceAt(x, y);
        EXPECT_TRUE(grid.PlaceItem(placed));
        return *grid.FindItem(id);
    }
    // An item control of the bag's item, under the root frame.
    UI::Item& Control(uint32_t id, bool withTooltip = false, bool showItemLevel = false,
                      std::shared_ptr<Items::InventoryGrid> grid = nullptr)
    {
        // Without a grid the bag is used. The item must have been put in place before, because the
        // factory returns null for an id the grid doesn't hold.
        auto control = UI::CreateItemControl(session_.get(), grid ? grid : bag_, id, withTooltip, false, showItemLevel);
        EXPECT_NE(control, nullptr);
        UI::Item* made = control.get();
        // The raw pointer was taken above because release empties the unique pointer. From here
        // the root frame owns the control, and the fixture's destructor deletes it with the other
        // children; a test that wants it gone sooner must delete it through the frame.
        harness.RootFrame().Children().Append(control.release());
        return *made;
    }
    // A 2 x 3 item of six sockets in these groups and colours.
    std::unique_ptr<Items::Item> Socketed(std::vector<uint8_t> groups, std::array<int32_t, 6> colours, int32_t w = 2,
                                          int32_t h = 3)
    {
        // The size is part of the path, so items of different sizes get types of their own. With
        // the default size and the 1 x 4 one, for example, the paths end in 23 and 14.
        auto item = std::make_unique<Items::Item>(
            Type(L"Metadata/Items/Armour/Socketed" + std::to_wstring(w) + std::to_wstring(h), {Kind::Sockets}, 7, w, h));
        auto* sockets = item->Get<Items::Sockets>();
        // Each number in the groups is how many consecutive sockets are linked, so {2, 2} means
        // four sockets with links 0-1 and 2-3. The colours are given for six sockets even if the
        // groups make fewer; the surplus entries are not used by the layout.
        sockets->groups = std::move(groups);
        sockets->colours = colours;
        return item;
    }
    // The modes used by the tests are 0 for an empty cursor, 1 for a held item, 2 for an item
    // being applied and 3 for a referenced one. The tag, id and value matter for mode 3, where the
    // click event reports the last two.
    void HoldOnCursor(int32_t mode, const Items::Item* item, uint32_t id = 0, bool tag = false, uint32_t value = 0)
    {
        // The arguments are copied into the source, so it can be asked long after this call
        // returns. The item is copied as a pointer, though, and must live as long as controls may
        // ask for the cursor.
        UI::SetHeldCursorSource(this, [=] { return UI::HeldCursor{mode, item, id, tag, value}; });
    }

    // Members are built after both bases, so the content and the session are ready before the
    // harness, and the harness is destroyed before either of them.
    UiTest::UiHarness harness;
    UI::Frame constants_;
    Game::GameObject* local_ = nullptr;
    Game::StatsComponent* stats_ = nullptr;
    std::shared_ptr<Items::InventoryGrid> bag_;
};

TEST_F(ItemControlsUi, AStackableTypeShowsItsCountEvenOneAndAOnePerStackTypeShowsNone)
{
    // The limit of the type decides whether a count shows, not the count: a single item shows 1 if
    // its type can stack to 40 and shows nothing if the limit is 1.
    const struct {
        const wchar_t* path;
        int32_t maxStack;
        uint32_t count;
        bool shown;
        const wchar_t* text;
    } cases[] = {{L"Metadata/Items/Currency/Shard", 40, 1, true, L"1"},
                 {L"Metadata/Items/Currency/Orb", 20, 17, true, L"17"},
                 {L"Metadata/Items/Currency/Single", 1, 1, false, L""}};
    uint32_t id = 10;
    for (const auto& c : cases) {
        auto type = Type(c.path, {Kind::Stack});
        TypeOf<Items::StackType>(type).maxStackSize = c.maxStack;
        auto item = std::make_unique<Items::Item>(type);
        item->Get<Items::Stack>()->value = c.count;
        // The column follows from the id, so the items land in cells 0, 1 and 2 and none overlaps.
        // Other tests in this fixture derive their columns in the same way.
        Put(*bag_, std::move(item), id, static_cast<int32_t>(id - 10));
        UI::Item& control = Control(id++);
        EXPECT_EQ(control.CornerLabel().IsVisible(), c.shown) << c.path;
        EXPECT_EQ(control.CornerLabel().GetText(), c.text) << c.path;
        // Position and outline are checked for the hidden label too, as they don't depend on the
        // count. The outline is opaque black.
        EXPECT_EQ(control.CornerLabel().GetX(), 8.0f);
        EXPECT_EQ(control.CornerLabel().GetOutlineColour(), 0xff000000u);
    }
    // An item with no stack component at all still has a corner label, which must be hidden rather
    // than absent.
    auto plain = Type(L"Metadata/Items/Armour/Plain", {});
    Put(*bag_, std::make_unique<Items::Item>(plain), 20, 5);
    EXPECT_FALSE(Control(20).CornerLabel().IsVisible());
}

TEST_F(ItemControlsUi, TheFactoryMakesFlasksForTheFlaskClassesAndNothingForAMissingId)
{
    const struct {
        int32_t itemClass;
        bool flask;
    } cases[] = {{1, true}, {2, true}, {3, true}, {34, true}, {35, true}, {4, false}, {5, false}, {38, false}};
    uint32_t id = 30;
    for (const auto& c : cases) {
        auto type = Type(L"Metadata/Items/Class" + std::to_wstring(c.itemClass), {Kind::Charges}, c.itemClass);
        Put(*bag_, std::make_unique<Items::Item>(type), id, static_cast<int32_t>(id - 30));
        // This control is not put under the root frame; its unique pointer destroys it at the end
        // of the round, while the session and bag are still there.
        auto control = UI::CreateItemControl(session_.get(), bag_, id++);
        ASSERT_NE(control, nullptr);
        // Two kinds of type test must agree: the C++ class found by the cast, and the UI's own
        // type ids. A flask has to answer to the id of a plain item as well, or code that searches
        // for item controls by id would miss it.
        EXPECT_EQ(dynamic_cast<UI::ItemFlask*>(control.get()) != nullptr, c.flask) << c.itemClass;
        EXPECT_TRUE(control->IsOfType(UI::Item::TypeId));
        EXPECT_EQ(control->IsOfType(UI::ItemFlask::TypeId), c.flask) << c.itemClass;
    }
    EXPECT_EQ(UI::CreateItemControl(session_.get(), bag_, 0), nullptr);
    EXPECT_EQ(UI::CreateItemControl(session_.get(), bag_, 999), nullptr);
    // Id 30 does exist in the bag, so this null comes from the absent grid alone.
    EXPECT_EQ(UI::CreateItemControl(session_.get(), nullptr, 30), nullptr);
}

TEST_F(ItemControlsUi, AGemOneShortOfItsNextLevelShowsTheBadgeAndNoticeNeverAtItsLastLevel)
{
    using Items::Testing::GemThreshold;
    // Ready means exactly one point short of the next level. The threshold itself is already the
    // new level, two short is too early, and at the last level no amount of experience makes the
    // gem ready because there is no level to reach.
    const struct {
        const char* what;
        uint32_t experience;
        bool ready;
    } cases[] = {{"one short of level 3", GemThreshold(3) - 1, true},
                 {"two short of level 3", GemThreshold(3) - 2, false},
                 {"just reached level 3", GemThreshold(3), false},
                 {"at the last level", GemThreshold(Items::Testing::GemLevels) + 500, false}};
    uint32_t id = 40;
    for (const auto& c : cases) {
        Put(*bag_, content_.Gem(c.experience), id, static_cast<int32_t>(id - 40));
        UI::Item& control = Control(id++, true);
        EXPECT_EQ(control.gemReady, c.ready) << c.what;
        // The note exists for each of these gems and only its visibility differs, so the null
        // check comes first and does not depend on readiness.
        ASSERT_NE(control.LevelUpNote(), nullptr) << c.what;
        EXPECT_EQ(control.LevelUpNote()->IsVisible(), c.ready) << c.what;
        EXPECT_EQ(control.LevelUpNote()->GetText(), L"This skill gem is ready to level up.");
        // The note is the tooltip group's corner part, which is why a gem without a tooltip group
        // can have none.
        EXPECT_EQ(control.TooltipGroup()->Corner(), control.LevelUpNote());
    }
    // Without a tooltip group a gem has no notice.
    Put(*bag_, content_.Gem(GemThreshold(3) - 1), 50, 6);
    EXPECT_EQ(Control(50).LevelUpNote(), nullptr);
}

TEST_F(ItemControlsUi, TheGemReadyEventShowsTheBadgeForThisItemOnly)
{
    // Ten points are not one short of a level, so both controls start out not ready and any change
    // below must come from the event.
    Put(*bag_, content_.Gem(10), 60, 0);
    Put(*bag_, content_.Gem(10), 61, 1);
    UI::Item& first = Control(60, true);
    UI::Item& second = Control(61, true);
    ASSERT_FALSE(first.gemReady);
    // The event carries the inventory id and then the item id, and a control reacts when both are
    // its own. Item 61 of inventory 1 is the second control.
    session_->GemLevelReady.Invoke(nullptr, 1, 61);
    EXPECT_FALSE(first.gemReady);
    EXPECT_TRUE(second.gemReady);
    EXPECT_TRUE(second.LevelUpNote()->IsVisible());
    session_->GemLevelReady.Invoke(nullptr, 2, 60);   // no inventory 2
    EXPECT_FALSE(first.gemReady);
    // A control that is gone leaves no handler behind.
    harness.RootFrame().Children().Delete(&second);
    // Nothing is asserted after this call. Its point is that it returns normally: a handler left
    // by the deleted control would run on freed memory.
    session_->GemLevelReady.Invoke(nullptr, 1, 61);
}

TEST_F(ItemControlsUi, TheHoverTooltipIsMadeAtTheFirstHoverAndTheGemNoteFollowsTheReadyEventEitherSide)
{
    // The tooltip is built late, so readiness can arrive on either side of its making. Before the
    // hover the control has to remember it and apply it when the note is made; after the hover it
    // has to change the note that already exists.
    const struct {
        const char* what;
        bool withTooltip;
        bool eventBeforeHover;
        bool eventAfterHover;
        bool noteShown;
    } cases[] = {{"ready before the first hover", true, true, false, true},
                 {"ready after the first hover", true, false, true, true},
                 {"never ready", true, false, false, false},
                 {"no tooltip", false, true, false, false}};
    uint32_t id = 70;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(*bag_, content_.Gem(10), id, static_cast<int32_t>(id - 70));
        UI::Item& control = Control(id, c.withTooltip);
        control.SetCellSize(78.0f);
        // Part 1 is null until the first hover, so asking for the part does not itself build the
        // group. Asking through Tooltip does, as the end of this test shows.
        EXPECT_EQ(control.GetTooltipPart(1), nullptr);
        if (c.eventBeforeHover) session_->GemLevelReady.Invoke(nullptr, 1, id);
        UI::MouseEvent event;
        control.OnMouseEnter(event);
        if (c.eventAfterHover) session_->GemLevelReady.Invoke(nullptr, 1, id);
        // Without a tooltip the hover builds nothing, does not claim the root's tooltip and leaves
        // the description empty. The ready flag is still set by the event, as the check after this
        // branch shows.
        if (!c.withTooltip) {
            EXPECT_EQ(control.GetTooltipPart(1), nullptr);
            EXPECT_NE(harness.Root().GetTooltipOwner(), &control);
            EXPECT_EQ(control.LevelUpNote(), nullptr);
            EXPECT_EQ(control.GetDescriptionText(), L"");
        } else {
            // The hover made the group as tooltip part 1 and showed it.
            ASSERT_NE(control.GetTooltipPart(1), nullptr);
            EXPECT_EQ(control.GetTooltipPart(1), control.TooltipGroup());
            EXPECT_EQ(harness.Root().GetTooltipOwner(), &control);
            EXPECT_EQ(control.TooltipGroup()->Corner(), control.LevelUpNote());
            ASSERT_NE(control.LevelUpNote(), nullptr);
            EXPECT_EQ(control.LevelUpNote()->IsVisible(), c.noteShown);
            // The description of the control is passed through from its tooltip, so it is empty
            // where there is no tooltip and filled where there is one.
            EXPECT_EQ(control.GetDescriptionText(), control.Tooltip()->GetDescriptionText());
            EXPECT_FALSE(control.GetDescriptionText().empty());
        }
        EXPECT_EQ(control.gemReady, c.eventBeforeHover || c.eventAfterHover);
        control.OnMouseLeave(event);
        ++id;
    }
    // Asked for before any hover, the tooltip is made then and the hover keeps it.
    Put(*bag_, content_.Gem(10), 80, 5);
    // Asking for the tooltip first builds it, and the hover must then reuse the same object.
    // Building a second one would leave this pointer stale.
    UI::Item& asked = Control(80, true);
    UI::ItemTooltip* tooltip = asked.Tooltip();
    ASSERT_NE(tooltip, nullptr);
    UI::MouseEvent event;
    asked.OnMouseEnter(event);
    EXPECT_EQ(asked.Tooltip(), tooltip);
    EXPECT_EQ(asked.TooltipGroup()->Main(), tooltip);
}

TEST_F(ItemControlsUi, TheItemLevelPopupAndTheHiddenSocketsNoteTakeTooltipPartZero)
{
    // The item has both a level and hidden sockets, so both notes compete for part 0. The first
    // control asks for the item level and gets that popup; the second, over the same item, does
    // not ask and gets the sockets note.
    auto type = Type(L"Metadata/Items/Armour/Levelled", {Kind::Mods, Kind::Sockets});
    auto item = std::make_unique<Items::Item>(type);
    item->Get<Items::Mods>()->itemLevel = 37;
    item->Get<Items::Sockets>()->hidden = 1;
    const Items::Item& held = Put(*bag_, std::move(item), 70, 0);
    UI::Item& levelled = Control(70, true, true);
    auto* level = dynamic_cast<UI::Popup*>(levelled.GetTooltipPart(0));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetText(), L"Level 37");
    // With no key bound to "highlight" the popup keeps its visibility; with one it shows
    // exactly while the key is held.
    Settings::GameConfig& config = Settings::GameConfig::Instance();
    // Key bindings and keyboard state are global to the process, so both are saved here and put
    // back after the loop. The checks inside the loop are EXPECT and not ASSERT, because an ASSERT
    // would leave the test before the restore.
    const auto bindings = config.GetActionKeys();
    const Platform::KeyboardState keys = Platform::GetKeyboardState();
    // A code of 0 means no key is bound. In those two rows the popup keeps whatever it had; in the
    // two with H it starts in the opposite state, so Update has to change it for the row to pass.
    const struct {
        int32_t code;
        bool held, before, after;
    } cases[] = {{0, false, true, true}, {0, true, false, false}, {'H', false, true, false}, {'H', true, false, true}};
    for (const auto& c : cases) {
        config.SetActionKeys({{13, c.code}});
        Platform::KeyboardState state = keys;
        state['H'] = c.held ? Platform::kKeyPressed : 0;
        Platform::SetKeyboardState(state);
        level->SetVisible(c.before);
        levelled.Update(0, 0);
        EXPECT_EQ(level->IsVisible(), c.after) << c.code << " held " << c.held;
    }
    Platform::SetKeyboardState(keys);
    config.SetActionKeys(bindings);
    // Without the item level the note on hidden sockets takes the part.
    UI::Item& plain = Control(70, true, false);
    auto* hidden = dynamic_cast<UI::Popup*>(plain.GetTooltipPart(0));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->GetText(), L"[Sockets not shown]");
    // The control refers to the grid's own item and not to a copy, which the dimming test depends
    // on when it changes flags behind the control.
    EXPECT_EQ(&plain.GetItem(), &held);
}

TEST_F(ItemControlsUi, UnviewedFlaggedAndBlockedItemsAreDrawnGreyAtFiftyFivePercent)
{
    Put(*bag_, std::make_unique<Items::Item>(Type(L"Metadata/Items/Armour/Dim", {})), 80, 0);
    UI::Item& control = Control(80);
    // Each of the three causes is enough alone to dim the item. The last row clears them all after
    // the item has been dim, which shows that the look is worked out anew on each Update and does
    // not stick.
    const struct {
        const char* what;
        uint8_t flags;
        bool viewed, blocked, dimmed;
    } cases[] = {{"plain", 0, true, false, false},
                 {"flag byte", 1, true, false, true},
                 {"not viewed", 0, false, false, true},
                 {"portal blocked", 0, true, true, true},
                 {"back to plain", 0, true, false, false}};
    for (const auto& c : cases) {
        // The control hands out its item as const, so the cast is needed to change the flag. The
        // object is the grid's and was not created const, which makes writing to it legal.
        const_cast<Items::Item&>(control.GetItem()).flags = c.flags;
        control.viewed = c.viewed;
        control.portalBlocked = c.blocked;
        control.Update(0, 0);
        EXPECT_FLOAT_EQ(control.GetSaturation(), c.dimmed ? 0.0f : 1.0f) << c.what;
        EXPECT_FLOAT_EQ(control.GetOpacity(), c.dimmed ? 0.55f : 1.0f) << c.what;
        // Dimming goes through saturation and opacity; brightness must stay at 1 in all rows.
        EXPECT_FLOAT_EQ(control.GetBrightness(), 1.0f) << c.what;
    }
}

// Socket positions (in cells) and their linked sockets.
using Placement = std::tuple<float, float, std::vector<uint32_t>>;

// Turns the display into plain values that can be compared with a table. Dividing by the cell size
// gives positions in cells, and sorting the links makes the result independent of the order in
// which they were added.
std::vector<Placement> Placements(const UI::SocketDisplay& display, float cell)
{
    std::vector<Placement> out;
    for (const UI::Socket* socket : display.AllSockets()) {
        std::vector<uint32_t> links;
        for (const UI::Socket* link : socket->Links()) links.push_back(link->Index());
        std::sort(links.begin(), links.end());
        out.emplace_back(socket->GetX() / cell, socket->GetY() / cell, links);
    }
    return out;
}

TEST_F(ItemControlsUi, SocketsSnakeAcrossTheItemsCellsInTheirLinkGroups)
{
    const std::array<int32_t, 6> colours{1, 2, 3, 4, 1, 2};
    // With two columns the first row runs left to right and the second right to left, so sockets 1
    // and 2 share the right column and 3 and 4 the left. Linked neighbours are then always one
    // cell apart. Groups {4, 4} keep the first four and cut the second group to sockets 4 and 5,
    // which stay linked to each other.
    const struct {
        const char* what;
        std::vector<uint8_t> groups;
        int32_t width;
        std::vector<Placement> expected;
    } cases[] = {
        {"2 x 3, six linked",
         {6},
         2,
         {{0, 0, {1}}, {1, 0, {0, 2}}, {1, 1, {1, 3}}, {0, 1, {2, 4}}, {0, 2, {3, 5}}, {1, 2, {4}}}},
        {"one cell wide: a column", {2, 2}, 1, {{0, 0, {1}}, {0, 1, {0}}, {0, 2, {3}}, {0, 3, {2}}}},
        {"groups past six stop at six", {4, 4}, 2,
         {{0, 0, {1}}, {1, 0, {0, 2}}, {1, 1, {1, 3}}, {0, 1, {2}}, {0, 2, {5}}, {1, 2, {4}}}},
        {"single sockets", {1, 1, 1}, 2, {{0, 0, {}}, {1, 0, {}}, {1, 1, {}}}},
    };
    uint32_t id = 90;
    for (const auto& c : cases) {
        // Columns advance by two because the items are up to two cells wide: 0, 2, 4 and 6.
        Put(*bag_, Socketed(c.groups, colours, c.width, c.width == 1 ? 4 : 3), id, static_cast<int32_t>(2 * (id - 90)));
        UI::Item& control = Control(id++);
        // Sockets are created when the cell size arrives. A caller that asks for them before
        // SetCellSize gets an empty list, so the other tests set the size first.
        EXPECT_TRUE(control.Sockets().AllSockets().empty()) << c.what << ": no cell size yet";
        control.SetCellSize(50.0f);
        // Positions are multiples of 50 divided by 50, so the exact comparison of floats holds
        // here; a cell size that divides less evenly could need a tolerance.
        EXPECT_EQ(Placements(control.Sockets(), 50.0f), c.expected) << c.what;
        for (const UI::Socket* socket : control.Sockets().AllSockets()) {
            // The socket is 60 pixels wide although a cell is 50 here, so neighbouring sockets
            // overlap at this size. Its centre is therefore 30 pixels from its corner, which later
            // tests use for hovering and clicking.
            EXPECT_EQ(socket->GetWidth(), 60.0f);
            EXPECT_EQ(socket->Colour(), colours[socket->Index()]);
        }
    }
}

TEST_F(ItemControlsUi, ALinkIsDrawnByBothOfItsSocketsAtOnePlace)
{
    Put(*bag_, Socketed({6}, {1, 2, 3, 4, 1, 2}), 100);
    UI::Item& control = Control(100);
    control.SetCellSize(78.0f);
    for (const UI::Socket* socket : control.Sockets().AllSockets())
        for (const UI::Socket* link : socket->Links()) {
            // LinkCentre is relative to the socket it is called on. Adding each socket's own
            // position must give one and the same point from both ends, or the two drawings of a
            // link would show side by side.
            bool vertical = false, back = false;
            const UI::PointF here = socket->LinkCentre(*link, vertical);
            const UI::PointF there = link->LinkCentre(*socket, back);
            EXPECT_EQ(vertical, back);
            EXPECT_FLOAT_EQ(socket->GetX() + here.x, link->GetX() + there.x) << socket->Index() << "-" << link->Index();
            EXPECT_FLOAT_EQ(socket->GetY() + here.y, link->GetY() + there.y) << socket->Index() << "-" << link->Index();
            // Between rows exactly when the two lie on different rows.
            EXPECT_EQ(vertical, socket->GetY() != link->GetY());
        }
}

TEST_F(ItemControlsUi, AHeldGemDimsTheSocketsThatCannotTakeIt)
{
    Put(*bag_, Socketed({6}, {1, 2, 3, 4, 5, 2}), 110);
    UI::Item& control = Control(110);
    control.SetCellSize(78.0f);
    // Away from the mouse, which would keep the sockets shown.
    control.SetPosition(800.0f, 500.0f);
    // A socket stays bright if its colour equals the held one or is 4, which takes any gem. For 2
    // that leaves sockets 1, 3 and 5 bright out of {1, 2, 3, 4, 5, 2}. A held 4 fits everywhere,
    // and a held 5 dims nothing, so it serves to show sockets without judging them.
    const struct {
        int32_t held;
        std::vector<bool> dimmed;
    } cases[] = {{2, {true, false, true, false, true, false}},
                 {1, {false, true, true, false, true, true}},
                 {4, {false, false, false, false, false, false}},
                 {5, {false, false, false, false, false, false}}};
    for (const auto& c : cases) {
        control.ShowSockets(true, c.held);
        EXPECT_TRUE(control.Sockets().IsVisible());
        std::vector<bool> dimmed;
        for (const UI::Socket* socket : control.Sockets().AllSockets()) {
            dimmed.push_back(socket->Dimmed());
            // Dimming is applied to the gem picture as a grey tint with saturation 0.7. An
            // undimmed picture has tint 0 and full saturation, so both must be reset when the held
            // colour changes.
            EXPECT_EQ(socket->GemPicture().GetTint(), socket->Dimmed() ? 0xff9f9f9fu : 0u);
            EXPECT_FLOAT_EQ(socket->GemPicture().GetSaturation(), socket->Dimmed() ? 0.7f : 1.0f);
        }
        EXPECT_EQ(dimmed, c.dimmed) << c.held;
    }
    // The colour passed along with a hide is ignored: 2 would dim three sockets, yet none stays
    // dimmed.
    control.ShowSockets(false, 2);
    EXPECT_FALSE(control.Sockets().IsVisible());
    for (const UI::Socket* socket : control.Sockets().AllSockets()) EXPECT_FALSE(socket->Dimmed());
}

TEST_F(ItemControlsUi, HoveringLightsSocketsThatTakeTheHeldGemAndGemsWithAnEmptyCursor)
{
    auto item = Socketed({3, 3}, {1, 2, 4, 3, 3, 3});
    auto& sockets = *item->Get<Items::Sockets>();
    // The reference is taken before the item goes into the bag. It stays valid because the gem is
    // owned by the socket and its item keeps its address.
    const Items::Item& socketedGem = *(sockets.items[3] = content_.Gem(10));
    Put(*bag_, std::move(item), 120);
    UI::Item& control = Control(120, true);
    control.SetCellSize(78.0f);
    auto all = control.Sockets().AllSockets();
    ASSERT_EQ(all.size(), 6u);
    // A socket with a gem has its own tooltip for that gem, and it must show the socketed gem
    // itself, not another of the same type.
    ASSERT_NE(all[3]->GemTooltip(), nullptr);
    EXPECT_EQ(all[3]->GemTooltip()->GetItem(), &socketedGem);
    // Only the socket holding a gem shows its gem's picture; the empty ones' are hidden.
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->GemPicture().IsVisible(), i == 3) << i;
        EXPECT_EQ(all[i]->GemPicture().GetImage().HasTexture(), i == 3) << i;
    }
    // Sockets are 60 pixels wide, so 30 from the corner is the middle. The point is in the
    // display's coordinates, as HoverAt expects.
    const auto centre = [&](size_t k) {
        return UI::PointF{all[k]->GetX() + 30.0f, all[k]->GetY() + 30.0f};
    };
    auto green = content_.Gem(10);
    // The colour is read from the gem's type and not stored in the item, so writing it here
    // recolours a gem that already exists. It also recolours the socketed one, which is of the
    // same type.
    TypeOf<Items::SkillGemType>(content_.GemType()).effectValue = 2;
    ASSERT_EQ(UI::GemColour(*green), 2);
    // With an empty cursor a socket lights if it holds a gem; with a gem in hand it lights if it
    // can take that gem. Colours are {1, 2, 4, 3, 3, 3}, so the green gem, colour 2, lights socket
    // 1 by match and socket 2 because 4 takes any.
    const struct {
        const char* what;
        int32_t mode;
        const Items::Item* held;
        size_t socket;
        bool glow;
    } cases[] = {{"empty cursor on a gem", 0, nullptr, 3, true},
                 {"empty cursor on an empty socket", 0, nullptr, 0, false},
                 {"green gem on green", 1, green.get(), 1, true},
                 {"green gem on white", 1, green.get(), 2, true},
                 {"green gem on red", 1, green.get(), 0, false},
                 {"a held item that is no gem", 1, &control.GetItem(), 1, false}};
    for (const auto& c : cases) {
        HoldOnCursor(c.mode, c.held);
        // The hover of the previous row is cleared first, so the glow checked below comes from
        // this row's cursor and point.
        control.Sockets().ClearHover();
        control.Sockets().HoverAt(centre(c.socket));
        EXPECT_EQ(all[c.socket]->Glow(), c.glow) << c.what;
        // The gem's tooltip appears when its socket is hovered with an empty cursor, and it must
        // stay hidden when a neighbour is hovered.
        EXPECT_EQ(all[3]->GemTooltip()->IsVisible(), c.socket == 3 && c.glow) << c.what;
    }
    // A white gem lights a red socket.
    TypeOf<Items::SkillGemType>(content_.GemType()).effectValue = 4;
    HoldOnCursor(1, green.get());
    control.Sockets().ClearHover();
    control.Sockets().HoverAt(centre(0));
    EXPECT_TRUE(all[0]->Glow());
    // Hiding the display clears the hover.
    control.Sockets().SetVisible(true);
    control.Sockets().SetVisible(false);
    EXPECT_FALSE(all[0]->Glow());
    TypeOf<Items::SkillGemType>(content_.GemType()).effectValue = 3;
}

TEST_F(ItemControlsUi, ClicksOnSocketsRaiseTheThreeEventsByCursorModeAndButton)
{
    auto item = Socketed({6}, {1, 2, 3, 4, 1, 2});
    item->Get<Items::Sockets>()->items[2] = content_.Gem(10);
    Put(*bag_, std::move(item), 130);
    UI::Item& control = Control(130);
    control.SetCellSize(100.0f);
    // The handlers write each event as text. Comparing the whole list catches a second event
    // raised by the same click as well as a wrong or absent one.
    std::vector<std::string> raised;
    control.socketHeldGemEvent.AddFixed(
        [&](uint32_t id, uint32_t k) { raised.push_back("held " + std::to_string(id) + " " + std::to_string(k)); });
    control.unsocketGemEvent.AddFixed(
        [&](uint32_t id, uint32_t k) { raised.push_back("unsocket " + std::to_string(id) + " " + std::to_string(k)); });
    control.socketReferencedGemEvent.AddFixed([&](uint32_t id, uint32_t k, uint32_t held, uint32_t value) {
        raised.push_back("referenced " + std::to_string(id) + " " + std::to_string(k) + " " + std::to_string(held) +
                         " " + std::to_string(value));
    });
    auto gem = content_.Gem(10);
    auto rock = std::make_unique<Items::Item>(Type(L"Metadata/Items/Currency/Rock", {}));
    // A held gem goes to the held event in modes 1 and 2. Mode 3 raises the referenced event if
    // the tag is set and falls back to the held event if not. A right click takes a gem out when
    // the socket has one and the cursor is empty, but not while an item is being applied.
    const struct {
        const char* what;
        int32_t mode;
        const Items::Item* held;
        bool tag;
        int32_t button;
        uint32_t socket;
        const char* event;
    } cases[] = {{"left with a held gem", 1, gem.get(), false, UI::kMouseLeft, 1, "held 130 1"},
                 {"left with a gem to apply", 2, gem.get(), false, UI::kMouseLeft, 0, "held 130 0"},
                 {"left with a referenced gem", 3, gem.get(), true, UI::kMouseLeft, 4, "referenced 130 4 77 9"},
                 {"reference hold without its tag", 3, gem.get(), false, UI::kMouseLeft, 4, "held 130 4"},
                 {"left with something else", 1, rock.get(), false, UI::kMouseLeft, 1, ""},
                 {"left with nothing", 0, nullptr, false, UI::kMouseLeft, 2, ""},
                 {"right on the gem", 0, nullptr, false, UI::kMouseRight, 2, "unsocket 130 2"},
                 {"right on the gem while applying", 2, gem.get(), false, UI::kMouseRight, 2, ""},
                 {"right on an empty socket", 0, nullptr, false, UI::kMouseRight, 1, ""}};
    for (const auto& c : cases) {
        raised.clear();
        // The id 77 and value 9 are given in each row and show up in the referenced event alone,
        // so the other events are seen to carry just the item and the socket.
        HoldOnCursor(c.mode, c.held, 77, c.tag, 9);
        UI::MouseEvent event;
        event.button = c.button;
        // The second argument tells whether the socket holds a gem, which is true for socket 2.
        // The click is passed straight to the display, so the mouse position plays no part.
        control.Sockets().OnSocketClicked(c.socket, c.socket == 2, event);
        EXPECT_EQ(raised, c.event[0] ? std::vector<std::string>{c.event} : std::vector<std::string>{}) << c.what;
        // A click is marked as handled exactly when it raised an event; otherwise it is left for
        // other controls to deal with.
        EXPECT_EQ(event.handled, c.event[0] != 0) << c.what;
    }
    // Within 0.3 cell of a centre a point is on the socket, farther it is on none.
    const UI::Socket* first = control.Sockets().AllSockets()[0];
    // The cell is 100 pixels, so the reach is 30. The centre of the first socket is at (30, 30):
    // 29 to the right is a hit, 31 is a miss, even though the socket image is close to that point.
    EXPECT_EQ(control.Sockets().SocketAt({30.0f + 29.0f, 30.0f}), first);
    EXPECT_EQ(control.Sockets().SocketAt({30.0f + 31.0f, 30.0f}), nullptr);
}

TEST_F(ItemControlsUi, FlaskInventorySocketsNeverShowOnHoverNorGlowAndAltKeepsThemShown)
{
    // The kind of the inventory, and not the class of the item, switches socket interaction off.
    // The item put here is the same sort of socketed item as the one in the bag further down,
    // which does react.
    auto flasks = AddInventory(2, Items::InventoryGrid::NeverAcceptsKind, 5, 1);
    Put(*flasks, Socketed({2}, {1, 1, 5, 5, 5, 5}, 1, 1), 140);
    UI::Item& flask = Control(140, false, false, flasks);
    flask.SetCellSize(78.0f);
    EXPECT_FALSE(flask.Sockets().Interactive());
    UI::MouseEvent event;
    flask.OnMouseEnter(event);
    EXPECT_FALSE(flask.Sockets().IsVisible());
    HoldOnCursor(0, nullptr);
    flask.Sockets().HoverAt({30.0f, 30.0f});
    EXPECT_FALSE(flask.Sockets().AllSockets()[0]->Glow());

    Put(*bag_, Socketed({2}, {1, 1, 5, 5, 5, 5}), 141);
    UI::Item& armour = Control(141);
    armour.SetCellSize(78.0f);
    // The same mouse event object is reused for entering and leaving, as these handlers are called
    // directly and its fields are not set by the test.
    armour.OnMouseEnter(event);
    EXPECT_TRUE(armour.Sockets().IsVisible());
    armour.OnMouseLeave(event);
    EXPECT_FALSE(armour.Sockets().IsVisible());
    // Held Alt keeps them after the mouse leaves; so does pinning them.
    const Platform::KeyboardState keys = Platform::GetKeyboardState();
    Platform::KeyboardState alt = keys;
    alt[Platform::VK_MENU] = Platform::kKeyPressed;
    // The leave that follows has to find Alt pressed, so the state is set before the hover. The
    // keyboard state is global and is put back before the next check.
    Platform::SetKeyboardState(alt);
    armour.OnMouseEnter(event);
    armour.OnMouseLeave(event);
    EXPECT_TRUE(armour.Sockets().IsVisible());
    Platform::SetKeyboardState(keys);
    // Releasing Alt hides nothing here by itself; it is the next leave that looks at the key again
    // and hides the sockets.
    armour.OnMouseLeave(event);
    EXPECT_FALSE(armour.Sockets().IsVisible());
    // Asked for this way, the sockets are pinned and survive a leave without Alt. The 5 dims none
    // of them.
    armour.ShowSockets(true, 5);
    armour.OnMouseLeave(event);
    EXPECT_TRUE(armour.Sockets().IsVisible());
}

TEST_F(ItemControlsUi, ComparisonsShowTheWornItemsOfTheSameGroupButNeverFlasks)
{
    // The last argument makes these two inventories restricted, which marks them as places for
    // worn items. The bag is not restricted, so its items are never offered as comparisons for
    // each other.
    auto worn = AddInventory(3, 0, 2, 3, 1);
    auto belt = AddInventory(4, 0, 2, 1, 1);
    Put(*worn, std::make_unique<Items::Item>(Type(L"Metadata/Items/Armour/WornChest", {}, 7, 2, 3)), 150);
    Put(*belt, std::make_unique<Items::Item>(Type(L"Metadata/Items/Flasks/WornFlask", {Kind::Charges}, 1)), 151);
    Put(*bag_, std::make_unique<Items::Item>(Type(L"Metadata/Items/Armour/BagChest", {}, 12, 2, 3)), 152, 0);
    Put(*bag_, std::make_unique<Items::Item>(Type(L"Metadata/Items/Flasks/BagFlask", {Kind::Charges}, 1)), 153, 3);
    Put(*bag_, std::make_unique<Items::Item>(Type(L"Metadata/Items/Rings/BagRing", {}, 5)), 154, 4);
    // The bag's body armour is class 12 and the worn one class 7, so the match goes by group and
    // not by equal class. The two flasks are both class 1 and still give nothing. An item that is
    // itself in a restricted inventory is not compared, which keeps it from being set against
    // itself.
    const struct {
        const char* what;
        uint32_t id;
        std::shared_ptr<Items::InventoryGrid> grid;
        bool compare;
        size_t comparisons;
    } cases[] = {{"body armour against the worn one", 152, bag_, true, 1},
                 {"not asked", 152, bag_, false, 0},
                 {"a flask is never compared", 153, bag_, true, 0},
                 {"nothing worn of its group", 154, bag_, true, 0},
                 {"an equipment slot's own item", 150, worn, true, 0}};
    for (const auto& c : cases) {
        UI::Item& control = Control(c.id, true, false, c.grid);
        // The flag is set after the control is made, so the list has to be refreshed by hand
        // before it is read.
        control.compareEquipped = c.compare;
        control.RefreshComparisons();
        EXPECT_EQ(control.TooltipGroup()->Comparisons().size(), c.comparisons) << c.what;
        if (c.comparisons == 1) {
            auto* tooltip = dynamic_cast<UI::ItemTooltip*>(control.TooltipGroup()->Comparisons()[0]);
            ASSERT_NE(tooltip, nullptr);
            EXPECT_EQ(tooltip->GetItem(), worn->FindItem(150));
        }
    }
    // The side of the comparisons follows the half of the screen the item lies in.
    UI::Item& chest = Control(152, true);
    chest.compareEquipped = true;
    chest.SetCellSize(10.0f);
    // At 10 pixels a cell the chest is 20 wide. From 940 it ends exactly at the middle, 960, and
    // counts as left, which puts the comparisons beside the main tooltip; from 965 it lies in the
    // right half and they are not.
    const float half = 1920.0f / 2.0f;
    chest.SetPosition(half - 20.0f, 100.0f);
    chest.RefreshComparisons();
    EXPECT_TRUE(chest.TooltipGroup()->ComparisonsBeside());
    chest.SetPosition(half + 5.0f, 100.0f);
    chest.RefreshComparisons();
    EXPECT_FALSE(chest.TooltipGroup()->ComparisonsBeside());
    // While a socketed gem's tooltip shows there are no comparisons.
    auto item = Socketed({1}, {1, 5, 5, 5, 5, 5});
    item->Get<Items::Sockets>()->items[0] = content_.Gem(10);
    Put(*bag_, std::move(item), 155, 6);
    UI::Item& gemmed = Control(155, true);
    gemmed.SetCellSize(78.0f);
    gemmed.compareEquipped = true;
    // The gem tooltip is made visible directly, without a hover. The item is class 7 like the worn
    // chest, so the visible gem tooltip is what the empty list is meant to show.
    gemmed.Sockets().AllSockets()[0]->GemTooltip()->SetVisible(true);
    gemmed.RefreshComparisons();
    EXPECT_TRUE(gemmed.TooltipGroup()->Comparisons().empty());
}

// The textured quads a control's border step draws: their rectangles (pixels) and
// whether their texture runs right to left.
struct DrawnQuad {
    // These are four edges, unlike the liquid layer's destination, which holds a width and height.
    // Liquid placed at 32 with a height of 24 therefore appears here with a bottom of 56.
    float left, top, right, bottom;
    bool mirrored;
};

// Runs just the border step of this one control with no offset and a scale of 1, so the rectangles
// are relative to the control's own corner. The quads keep the order in which they were drawn, and
// callers pick them by index.
std::vector<DrawnQuad> DrawBorderOf(Platform::Device& device, UI::Control& control)
{
    std::vector<DrawnQuad> quads;
    for (const ItemTest::BatchQuad& q :
         ItemTest::BatchQuadsOf(device, [&](UI::SpriteBatch& batch) { control.DrawBorder({{0, 0}, {1, 1}, &batch}); }))
        quads.push_back({q.left, q.top, q.right, q.bottom, q.mirrored});
    return quads;
}

TEST_F(ItemControlsUi, TheGemBadgeIsDrawnAtTheTopRightOnlyWhenTheGemIsReady)
{
    Put(*bag_, content_.Gem(Items::Testing::GemThreshold(3) - 1), 170, 0);
    Put(*bag_, content_.Gem(10), 171, 1);
    const UI::ImageReference badge = UI::GetImageReference(L"Art/2DArt/UIImages/GemPlus");
    const struct {
        uint32_t id;
        size_t quads;
    } cases[] = {{170, 1}, {171, 0}};
    for (const auto& c : cases) {
        UI::Item& control = Control(c.id, true);
        control.SetCellSize(78.0f);
        // The count is asserted before the first quad is read, since a gem that is not ready draws
        // nothing in this step and the list is empty.
        const auto quads = DrawBorderOf(harness.Device(), control);
        ASSERT_EQ(quads.size(), c.quads) << c.id;
        if (c.quads == 0) continue;
        // The badge keeps the size of its image and is aligned to the right: its left edge is the
        // control's 78 pixels less the image's width.
        EXPECT_FLOAT_EQ(quads[0].left, 78.0f - badge.Width());
        EXPECT_FLOAT_EQ(quads[0].right, 78.0f);
        EXPECT_FLOAT_EQ(quads[0].top, 0.0f);
        EXPECT_FLOAT_EQ(quads[0].bottom, badge.Height());
    }
}

// Each socket draws its image, then one link image centred between it and each socket it
// links to, wherever the sockets have been moved since the last draw.
TEST_F(ItemControlsUi, LinkImagesStayBetweenTheirSocketsWhenOneMoves)
{
    // Three linked sockets in two columns lie at (0, 0), (1, 0) and (1, 1). This gives one link
    // within a row and one between rows, so both orientations of the image are drawn.
    Put(*bag_, Socketed({3}, {1, 2, 3, 5, 5, 5}), 175);
    UI::Item& control = Control(175);
    control.SetCellSize(78.0f);
    std::vector<UI::Socket*> sockets = control.Sockets().AllSockets();
    ASSERT_EQ(sockets.size(), 3u);
    const UI::ImageReference image = UI::GetImageReference(L"Art/2DArt/UIImages/Items/SocketConnection");
    // The turned image is recognised by its width and height being swapped. With a square image
    // that check would pass for either orientation and prove nothing.
    ASSERT_NE(image.Width(), image.Height());
    // The list of sockets is captured by reference, so the later removal is seen by the next call.
    // A failed ASSERT in here leaves the lambda and not the test.
    const auto checkLinks = [&](const char* when) {
        for (UI::Socket* socket : sockets) {
            const auto quads = DrawBorderOf(harness.Device(), *socket);
            ASSERT_EQ(quads.size(), 1 + socket->Links().size()) << when << ", socket " << socket->Index();
            for (size_t k = 0; k < socket->Links().size(); ++k) {
                bool vertical = false;
                // Each socket is drawn at its own origin, and LinkCentre is relative to the same
                // socket, so the two can be compared without adding positions.
                const UI::PointF centre = socket->LinkCentre(*socket->Links()[k], vertical);
                // Quad 0 is the socket's own image; link k follows at 1 + k in the order of Links.
                const DrawnQuad& link = quads[1 + k];
                // Snapped to whole pixels at either edge.
                EXPECT_NEAR((link.left + link.right) / 2.0f, centre.x, 1.0f) << when << ", socket " << socket->Index();
                EXPECT_NEAR((link.top + link.bottom) / 2.0f, centre.y, 1.0f) << when << ", socket " << socket->Index();
                // Between rows the image is turned a quarter: its width runs down.
                EXPECT_NEAR(link.right - link.left, vertical ? image.Height() : image.Width(), 1.0f)
                    << when << ", socket " << socket->Index();
            }
        }
    };
    checkLinks("as built");
    // The middle socket moves: its own links and those of both neighbours follow it.
    sockets[1]->SetPosition(sockets[1]->GetX() + 7.0f, sockets[1]->GetY() + 3.0f);
    checkLinks("after a move");
    // The centre of a link depends on the sizes of both sockets as well as their positions, so a
    // resize must move the link too.
    sockets[2]->SetSize(40.0f, 40.0f);
    checkLinks("after a resize");
    // A socket removed leaves its neighbour's links: moving that one later touches only
    // the sockets still there.
    control.Sockets().Children().Delete(sockets[2]);
    // Deleting the child destroys the socket, so its pointer has to leave this list before the
    // checks walk it again.
    sockets.pop_back();
    EXPECT_EQ(sockets[1]->Links(), std::vector<UI::Socket*>{sockets[0]});
    sockets[1]->SetPosition(sockets[1]->GetX(), sockets[1]->GetY() + 40.0f);
    checkLinks("after a removal and a move");
}

TEST_F(ItemControlsUi, AFlaskDrawsContentLiquidAndGlassAndAMirroredOneMirrorsAllThree)
{
    // The same measures as in the rule test above: columns 24 wide, 64 high, with 48 rows of
    // liquid over a buffer of 8. They are defined before the art is set, because the art's
    // rectangles are computed from them.
    UI::DefineNumberConstant(L"$flask_width", 24.0f);
    UI::DefineNumberConstant(L"$flask_bottom", 64.0f);
    UI::DefineNumberConstant(L"$flask_content_height", 48.0f);
    UI::DefineNumberConstant(L"$flask_content_bottom_buffer", 8.0f);
    auto type = Type(L"Metadata/Items/Flasks/Mirrorable", {Kind::Charges, Kind::Mods}, 2, 1, 2);
    TypeOf<Items::ChargesType>(type).maxCharges = 60;
    TypeOf<Items::ChargesType>(type).chargesPerUse = 10;
    for (const bool mirrored : {false, true}) {
        auto item = std::make_unique<Items::Item>(type);
        // 30 of 60 charges, with 10 per use, give a fill of one half.
        item->Get<Items::Charges>()->value = 30;
        item->Get<Items::Mods>()->mirrored = mirrored;
        const uint32_t id = mirrored ? 181 : 180;
        Put(*bag_, std::move(item), id, mirrored ? 1 : 0);
        UI::Item& control = Control(id);
        control.SetArt(UI::GetImageReference(L"Art/2DArt/UIImages/Items/SampleFlask"));
        // One cell by two at 32 pixels makes the control 32 x 64. The height equals that of the
        // art, so vertical positions are unscaled, while the width is stretched from 24 to 32.
        control.SetCellSize(32.0f);
        // The fill is worked out in Update, so without this call the control would be drawn before
        // it had taken the charges into account.
        control.Update(0, 0);
        const auto quads = DrawBorderOf(harness.Device(), control);
        ASSERT_EQ(quads.size(), 3u) << mirrored;
        // Content and glass fill the control; the liquid's upper half is cut away.
        for (const size_t whole : {0u, 2u}) {
            EXPECT_FLOAT_EQ(quads[whole].top, 0.0f);
            EXPECT_FLOAT_EQ(quads[whole].bottom, 64.0f);
        }
        // The liquid's floor is at 8 + 48 = 56, and half of 48 rows leaves 24, so its top is at
        // 32. It is drawn second, between the content and the glass.
        EXPECT_FLOAT_EQ(quads[1].top, 32.0f);
        EXPECT_FLOAT_EQ(quads[1].bottom, 56.0f);
        for (const DrawnQuad& quad : quads) {
            EXPECT_FLOAT_EQ(quad.left, 0.0f);
            EXPECT_FLOAT_EQ(quad.right, 32.0f);
            // Mirroring turns the texture within each quad and leaves the rectangles where they
            // are, so both kinds share the position checks above.
            EXPECT_EQ(quad.mirrored, mirrored);
        }
    }
}

TEST_F(ItemControlsUi, AFlaskTakesTheUseCostStatOfTheLocalPlayer)
{
    auto type = Type(L"Metadata/Items/Flasks/Life", {Kind::Charges}, 1);
    TypeOf<Items::ChargesType>(type).maxCharges = 60;
    TypeOf<Items::ChargesType>(type).chargesPerUse = 10;
    auto item = std::make_unique<Items::Item>(type);
    // The pointer is taken before the item is handed to the bag and remains good afterwards, so
    // the loop can change the charges of the placed item.
    auto* charges = item->Get<Items::Charges>();
    Put(*bag_, std::move(item), 160);
    UI::Item& control = Control(160);
    auto& flask = dynamic_cast<UI::ItemFlask&>(control);
    const struct {
        int32_t stat;
        uint32_t charges;
        float fill;
    } cases[] = {{50, 14, 0.0f}, {50, 15, 0.25f}, {0, 30, 0.5f}, {0, 60, 1.0f}};
    for (const auto& c : cases) {
        // Contributions add up, so the row's target is reached by adding the difference from the
        // present value. Starting from 0, the four rows add 50, 0, -50 and 0.
        stats_->Type().BaseStats().AddContribution(UI::ItemFlask::UseCostStat, Stats::BaseStatSource,
                                                   c.stat - stats_->GetStat(UI::ItemFlask::UseCostStat));
        charges->value = c.charges;
        // Charges and the stat are read in Update. At 50 percent a use costs 15, so 14 charges
        // give 0 and 15 give a quarter.
        flask.Update(0, 0);
        EXPECT_FLOAT_EQ(flask.Fill(), c.fill) << c.stat << " " << c.charges;
    }
}

TEST_F(ItemControlsUi, APreviewSetsThePictureOnItsCellBackgroundAndTheTooltipAtItsRightEdge)
{
    const struct {
        int32_t itemClass;
        int32_t w, h;
        bool flask;
    } cases[] = {{1, 1, 2, true}, {2, 1, 2, true}, {3, 1, 2, true}, {34, 1, 2, true},
                 {35, 1, 2, true}, {7, 2, 3, false}, {5, 1, 1, false}};
    for (const auto& c : cases) {
        const Items::Item item(Type(L"Metadata/Items/Preview" + std::to_wstring(c.itemClass), {}, c.itemClass, c.w, c.h));
        // A preview needs no session and no inventory, just the item. The item is declared first
        // so that it is destroyed after the preview made from it.
        auto preview = UI::CreateItemPreview(nullptr, item, false, true);
        UI::ItemPicture& picture = preview->Picture();
        EXPECT_EQ(dynamic_cast<UI::FlaskItemPicture*>(&picture) != nullptr, c.flask) << c.itemClass;
        // Pictures in a preview use 78 pixels a cell, so a 2 x 3 item is 156 x 234.
        EXPECT_EQ(picture.GetWidth(), 78.0f * static_cast<float>(c.w));
        EXPECT_EQ(picture.GetHeight(), 78.0f * static_cast<float>(c.h));
        EXPECT_FALSE(picture.IsMouseEnabled());
        EXPECT_EQ(picture.GetBackgroundDisplayType(), UI::kBackgroundStretch);
        // The background is chosen by the item's size in cells, for example 1x2 for the flasks.
        // The images are told apart by their X and Y in the texture.
        const UI::ImageReference background = UI::GetImageReference(
            L"Art/2DArt/UIImages/Items/Background" + std::to_wstring(c.w) + L"x" + std::to_wstring(c.h));
        EXPECT_EQ(picture.GetBackgroundImage().X(), background.X()) << c.itemClass;
        EXPECT_EQ(picture.GetBackgroundImage().Y(), background.Y()) << c.itemClass;
        EXPECT_EQ(preview->Tooltip().GetX(), picture.GetX() + picture.GetWidth());
        EXPECT_EQ(preview->Tooltip().Flags(), uint32_t{UI::ItemTooltip::HideUnusableWarning});
    }
    UI::DefineNumberConstant(L"$flask_width", 24.0f);
    UI::DefineNumberConstant(L"$flask_bottom", 64.0f);
    const Items::Item flask(Type(L"Metadata/Items/Preview1", {}, 1, 1, 2));
    // The rectangles are in art pixels and do not grow with the cell size of 78: glass is the
    // first column of 24 x 64 and content the second.
    const UI::FlaskItemPicture picture(78.0f, flask);
    EXPECT_EQ(picture.GlassRect(), (std::array<float, 4>{0, 0, 24, 64}));
    EXPECT_EQ(picture.ContentRect(), (std::array<float, 4>{24, 0, 48, 64}));
}

}  // namespace
