// The item grid over the UI harness, test item content and a session whose requests
// are read back: the hovered cell, lazy item controls, removal of queued items, drags,
// the click dispatch, the drawing's fills, Ctrl+C, and the concrete grids' flask bar,
// trade hint and partner offer rules.
#include "ingameui/items/ItemContainer.h"

#include "BarePlayer.h"
#include "BatchQuads.h"
#include "ItemContentFixture.h"
#include "ingameui/items/ItemGrids.h"
#include "items/Components.h"
#include "items/ItemComponentTypes.h"
#include "network/instance/SessionFixture.h"
#include "objects/Stats.h"
#include "objects/components/InventoryGrid.h"
#include "platform/Clipboard.h"
#include "platform/Device.h"
#include "platform/Window.h"
#include "support/ui/UiHarness.h"
#include "ui/ControlTypes.h"
#include "ui/DrawHelpers.h"
#include "ui/ImageReference.h"
#include "ui/SpriteBatch.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = Items::ItemComponentKind;
using Items::Testing::TypeOf;

// --- pure rules ---

TEST(ItemGridRules, TheHeldItemIsCentredOnTheMouseAndKeptInsideTheGrid)
{
    // A 12 x 5 grid of 78-unit cells at (100, 50) units.
    const struct {
        const char* what;
        float scale;
        UI::PointF mouse;  // pixels
        uint32_t w, h;
        // Modes 1 and 3 snap the held item to a cell. Modes 0 and 4 leave the snapped position as
        // it was passed in.
        int32_t mode;
        bool single;
        // x and y are the cell the held item's top-left corner would take, while rawX and rawY are
        // the cell under the mouse itself. For the 2 x 3 item over the right edge the mouse is 928
        // units in, so rawX is 928 / 78 = 11. The item's corner is one cell further left at 850,
        // which rounds to 11 and is pulled back to 12 - 2 = 10.
        int32_t x, y, rawX, rawY;
        // In units from the grid's corner and free of the scale: column 3 gives 3 * 78 = 234 at
        // scale 0.75 just as it would at 1.0.
        float snappedX, snappedY;
    } cases[] = {
        {"1 x 1 in the rightmost cell", 1.0f, {100 + 11 * 78 + 40, 50 + 10}, 1, 1, 1, false, 11, 0, 11, 0, 858, 0},
        {"2 x 3 over the right edge", 1.0f, {100 + 11 * 78 + 70, 50 + 2 * 78 + 5}, 2, 3, 1, false, 10, 1, 11, 2, 780, 78},
        {"2 x 3 over the bottom edge", 1.0f, {100 + 5, 50 + 4 * 78 + 70}, 2, 3, 1, false, 0, 2, 0, 4, 0, 156},
        {"left of the grid: cell 0", 1.0f, {90, 60}, 1, 1, 1, false, 0, 0, 0, 0, 0, 0},
        {"nothing held: rounds to the nearer cell edge", 1.0f, {100 + 78 + 50, 50 + 30}, 0, 0, 0, false, 2, 0, 1, 0, 0, 0},
        {"scale 0.75", 0.75f, {(100 + 3 * 78 + 10) * 0.75f, (50 + 2 * 78 + 10) * 0.75f}, 1, 1, 1, false, 3, 2, 3, 2, 234, 156},
        {"scale 1.35", 1.35f, {(100 + 7 * 78 + 77) * 1.35f, (50 + 4 * 78 + 1) * 1.35f}, 1, 1, 3, false, 7, 4, 7, 4, 546, 312},
        {"mode 4 keeps the snapped position", 1.0f, {100 + 5 * 78 + 1, 50 + 1}, 1, 1, 4, false, 5, 0, 5, 0, -1, -1},
        {"single slot always (0, 0)", 1.35f, {900, 400}, 2, 3, 1, true, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The mouse comes in pixels and the grid's corner in units, so the scale has to be divided
        // out before cells are counted. The last argument is the earlier snapped position; passing
        // (-1, -1), which no cell yields, shows whether the function replaced it.
        const UI::HoveredCell cell = UI::ComputeHoveredCell(c.mouse, c.scale, {100, 50}, 78.0f, c.w, c.h, 12, 5, c.mode,
                                                            c.single, {-1, -1});
        EXPECT_EQ(cell.x, c.x) << c.what;
        EXPECT_EQ(cell.y, c.y) << c.what;
        EXPECT_EQ(cell.rawX, c.rawX) << c.what;
        EXPECT_EQ(cell.rawY, c.rawY) << c.what;
        // Nothing is snapped in these modes, so the table's snapped columns don't apply and the
        // (-1, -1) passed in must come back.
        if (c.mode == 0 || c.mode == 4) {
            EXPECT_EQ(cell.snapped.x, c.single ? 0.0f : -1.0f) << c.what;
            continue;
        }
        EXPECT_EQ(cell.snapped.x, c.snappedX) << c.what;
        EXPECT_EQ(cell.snapped.y, c.snappedY) << c.what;
    }
}

// The rows with several modifiers fix the order: shift with alt and ctrl still splits, and alt
// with ctrl goes to OnItemClicked instead of the quick move. A flagged item gives None for either
// button, and so does a left click while something is held.
TEST(ItemGridRules, ClicksTryShiftThenAltThenCtrlAndRightClicksGoByUseType)
{
    using C = UI::ItemClick;
    const struct {
        int32_t button;
        bool shift, alt, ctrl, flagged, holding;
        // Matters for the right button alone: 0 uses the item at once, 1 picks it up to be applied
        // to another, and -1 means it has no use. Shift and ctrl don't change a right click, as
        // the row with both shows.
        int32_t useType;
        C click;
    } cases[] = {
        {1, false, false, false, false, false, -1, C::PickUp},
        {1, true, true, false, false, false, -1, C::SplitStack},
        {1, false, true, true, false, false, -1, C::OnItemClicked},
        {1, false, true, false, false, false, -1, C::OnItemClicked},
        {1, false, false, true, false, false, -1, C::QuickMoveItem},
        {1, true, true, true, false, false, -1, C::SplitStack},
        {1, false, false, false, true, false, -1, C::None},
        {1, false, false, false, false, true, -1, C::None},
        {2, false, false, false, false, false, 0, C::UseItem},
        {2, false, false, false, false, false, 1, C::PickUpToApply},
        {2, true, false, true, false, false, 0, C::UseItem},
        {2, false, false, false, false, false, -1, C::None},
        {2, false, false, false, true, false, 0, C::None},
        {4, false, false, false, false, false, 0, C::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UI::DecideItemClick(c.button, c.shift, c.alt, c.ctrl, c.flagged, c.holding, c.useType), c.click)
            << c.button << c.shift << c.alt << c.ctrl << c.flagged << c.holding << " " << c.useType;
}

TEST(ItemGridRules, TheHighlightColourFollowsTheHoverState)
{
    // The top byte is the alpha, so states 0 to 2 are faint tints at 0x33, with 1 and 2 sharing
    // one colour. States 3 and 4 give 0, which is wholly transparent.
    EXPECT_EQ(UI::HoverStateColour(0), 0x33460000u);
    EXPECT_EQ(UI::HoverStateColour(1), 0x33004600u);
    EXPECT_EQ(UI::HoverStateColour(2), 0x33004600u);
    EXPECT_EQ(UI::HoverStateColour(3), 0u);
    EXPECT_EQ(UI::HoverStateColour(4), 0u);
}

// --- grids over item content ---

// A grid that writes down which of its operations ran.
class RecordingGrid final : public UI::ItemContainer {
public:
    using ItemContainer::ItemContainer;
    // The overrides replace the real operations instead of calling them, so no request leaves the
    // session and no cursor changes. A test therefore sees which operation the grid chose, not its
    // effect.
    void PickUp(uint32_t id) override { Note(L"PickUp " + std::to_wstring(id)); }
    void SplitStack(UI::Item& c) override { Note(L"SplitStack " + std::to_wstring(c.ItemId())); }
    void QuickMoveItem(UI::Item& c) override { Note(L"QuickMoveItem " + std::to_wstring(c.ItemId())); }
    void UseItem(uint32_t id) override { Note(L"UseItem " + std::to_wstring(id)); }
    void PlaceHeldItem(int32_t x, int32_t y) override { Note(L"PlaceHeldItem " + Cell(x, y)); }
    // The notes carry the cell but leave out the ids, so a test that needs the source inventory or
    // item has to look elsewhere.
    void TakeReferencedItem(int32_t x, int32_t y, uint32_t, uint32_t) override { Note(L"TakeReferencedItem " + Cell(x, y)); }
    void SocketReferencedGem(uint32_t, uint32_t, uint32_t, uint32_t) override { Note(L"SocketReferencedGem"); }
    void MergeStack(uint32_t id) override { Note(L"MergeStack " + std::to_wstring(id)); }
    void SwapWithHeldItem(int32_t x, int32_t y) override { Note(L"SwapWithHeldItem " + Cell(x, y)); }
    void PickUpToApply(uint32_t id) override { Note(L"PickUpToApply " + std::to_wstring(id)); }
    void ApplyHeldItem(uint32_t, uint32_t, uint32_t target) override { Note(L"ApplyHeldItem " + std::to_wstring(target)); }
    void SocketHeldGem(uint32_t, uint32_t) override { Note(L"SocketHeldGem"); }
    void UnsocketGem(uint32_t, uint32_t) override { Note(L"UnsocketGem"); }
    // A null control is noted as 0, which tells leaving an item apart from entering one. Frames
    // and mouse moves can add these notes, so tests clear the list just before the action they
    // check.
    void OnActiveItemChanged(UI::Item* c) override { Note(L"Active " + std::to_wstring(c ? c->ItemId() : 0)); }
    void OnItemClicked(UI::Item& c) override { Note(L"OnItemClicked " + std::to_wstring(c.ItemId())); }

    // In call order. Comparing the whole vector also proves that nothing else ran.
    std::vector<std::wstring> calls;

private:
    void Note(std::wstring call) { calls.push_back(std::move(call)); }
    static std::wstring Cell(int32_t x, int32_t y) { return std::to_wstring(x) + L"," + std::to_wstring(y); }
};

// The in-game interface as the grids see it: what they held, linked and voiced.
class TestHost final : public UI::ItemGridHost {
public:
    // The grids reach their host through a global registration, so a host has to exist for as long
    // as they may call it. The destructor passes itself along to name which registration is to go.
    TestHost() { UI::SetItemGridHost(this); }
    ~TestHost() override { UI::ClearItemGridHost(this); }
    void HoldItem(uint32_t inventoryId, int32_t mode, bool own, uint32_t itemId, bool tag, uint32_t value) override
    {
        // Recording the request doesn't change the cursor. What the grids see as held comes from
        // the source that HoldOnCursor sets.
        holds.push_back({inventoryId, mode, own, itemId, tag, value});
    }
    bool InventoryPanelOpen() const override { return panelOpen; }
    void LinkItemInChat(bool, uint32_t inventoryId, uint32_t itemId) override { links.push_back({inventoryId, itemId}); }
    void PlayCharacterAudio(const std::wstring& name) override { voices.push_back(name); }
    UI::GridRequestContext RequestContext() const override { return {}; }

    struct Hold {
        uint32_t inventoryId;
        int32_t mode;
        bool own;
        uint32_t itemId;
        bool tag;
        uint32_t value;
    };
    std::vector<Hold> holds;
    std::vector<std::pair<uint32_t, uint32_t>> links;
    std::vector<std::wstring> voices;
    bool panelOpen = false;
};

// A base class instead of a member so that it can be listed before Sessions: bases are built in
// order and destroyed in reverse, so the item types exist before the session and outlive it.
struct GridContent {
    Items::Testing::ItemContent content_;
};

class ItemGrids : public GridContent, public TestSessions::Sessions {
protected:
    ItemGrids()
    {
        // The current path belongs to the whole process, so it is saved here and put back once the
        // game is entered. Left changed, it would shift every relative path used later.
        const std::filesystem::path content = std::filesystem::current_path();
        std::filesystem::current_path(Dir());
        // Registered before EnterGame, because the player object made there is built from the
        // components its type names.
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        Write("Metadata/Reader.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Stats { } Player { }");
        EnterGame(L"Metadata/Reader");
        std::filesystem::current_path(content);
        // Inventory 1 in set 0, the one most tests show by passing 1u to their grid.
        bag_ = AddInventory(1, 0, 12, 5);
        // Reading takes the bytes out, so this throws away what entering the game sent and leaves
        // each test with its own requests alone.
        Sent();
    }
    ~ItemGrids() override
    {
        // The source is a callback that may hold a raw pointer to an item in one of the
        // inventories, so it goes before they are emptied.
        UI::ClearHeldCursorSource(this);
        // The grids refer to the session and its inventories. They are deleted first so that
        // clearing the inventories below finds no grid still showing them.
        harness.RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true);
        session_->Inventories(0).Clear();
        session_->Inventories(1).Clear();
    }

    // The set picks one of the session's inventory groups: the tests put the player's own
    // inventories in 0 and the trade and shop ones in 1. The shared pointer lets a test go on
    // changing the inventory after the session has taken it.
    std::shared_ptr<Items::InventoryGrid> AddInventory(uint32_t id, uint32_t kind, uint32_t w, uint32_t h,
                                                       uint32_t set = 0, uint8_t originOnly = 0)
    {
        Items::InventoryGrid::Header header;
        header.kind = kind;
        header.width = w;
        header.height = h;
        header.originOnly = originOnly;
        auto grid = std::make_shared<Items::InventoryGrid>(header);
        session_->Inventories(set).ApplyAdd(id, grid, 0, 0);
        return grid;
    }
    Items::ItemObjectTypeHandle Type(const std::wstring& path, std::vector<Kind> kinds, int32_t w = 1, int32_t h = 1)
    {
        // Every item needs the Base component, where its size in cells is kept, so callers list
        // just the kinds they add to it.
        kinds.insert(kinds.begin(), Kind::Base);
        auto type = content_.Types().Add(path, kinds, path);
        auto& base = TypeOf<Items::BaseType>(type);
        base.xSize = w;
        base.ySize = h;
        base.itemClass = 38;
        return type;
    }
    // The cells must be free and the id unused in this grid, since the lookup at the end relies on
    // the placing having worked. The returned item belongs to the inventory, and the reference
    // ends when the item is removed.
    const Items::Item& Put(Items::InventoryGrid& grid, const Items::ItemObjectTypeHandle& type, uint32_t id, int32_t x,
                           int32_t y, uint8_t flags = 0)
    {
        auto placed = std::make_shared<Items::PlacedItem>();
        placed->itemId = id;
        placed->item = std::make_shared<Items::Item>(type);
        // Set before the item is placed, so a grid that hears of the new item already finds its
        // flags.
        placed->item->flags = flags;
        placed->PlaceAt(x, y);
        EXPECT_TRUE(grid.PlaceItem(placed));
        return *grid.FindItem(id);
    }
    template <class G, class... Args> G& AddGrid(float x, float y, Args&&... args)
    {
        auto grid = std::make_unique<G>(*session_, std::forward<Args>(args)...);
        G& made = *grid;
        made.SetPosition(x, y);
        // The root frame owns the grid from here on. The returned reference holds until the
        // frame's children are deleted, in a test or in the fixture's destructor.
        harness.RootFrame().Children().Append(grid.release());
        return made;
    }
    void HoldOnCursor(int32_t mode, const Items::Item* item, uint32_t inventoryId, uint32_t id, bool tag = false)
    {
        // Everything is captured by value, including the bare item pointer, so the item must stay
        // in its inventory while grids may still ask for the cursor. Modes used in the tests: 0
        // empty, 1 holding the item, 2 holding it to apply, 3 holding it by reference.
        UI::SetHeldCursorSource(this, [=] {
            UI::HeldCursor held{mode, item, id, tag, 0};
            held.inventoryId = inventoryId;
            return held;
        });
    }
    // The pixel position of a point of the grid (units).
    Platform::Point At(const UI::Control& grid, float x, float y) const
    {
        const UI::PointF scale = grid.GetScale();
        const UI::RectF rect = grid.GetScreenRectUnits();
        // The cast cuts off the fraction, so a result can lie up to a pixel short of the exact
        // spot. Tests aim some units inside a cell, such as 78 + 10, and not at its edge.
        return {static_cast<int>((rect.left + x) * scale.x), static_cast<int>((rect.top + y) * scale.y)};
    }
    // Tests draw a frame after placing items or moving the mouse, so that queued items get their
    // controls and the hover state catches up.
    void Frame() { harness.DrawFrame(16); }

    UiTest::UiHarness harness;
    // Holds a reference to the harness, which must therefore be declared above it.
    UiTest::UiDriver input{harness};
    TestHost host_;
    std::shared_ptr<Items::InventoryGrid> bag_;
    // These initialisers call Type, which needs content_. That is ready by then, because the
    // GridContent base is built before any member here.
    Items::ItemObjectTypeHandle ring_ = Type(L"Metadata/Items/Rings/Ring", {});
    Items::ItemObjectTypeHandle chest_ = Type(L"Metadata/Items/Armour/Chest", {}, 2, 3);
};

TEST_F(ItemGrids, ControlsAreMadeOnceTheGridIsShownAndAnItemUnderTheRestingMouseIsActiveAtOnce)
{
    Put(*bag_, ring_, 5, 0, 0);
    Put(*bag_, chest_, 6, 3, 1);
    auto& grid = AddGrid<RecordingGrid>(20, 20, true, 1u);
    // Hidden before the first frame, so both items, present since before the grid was made, stay
    // in the queue.
    grid.SetVisible(false);
    Frame();
    EXPECT_EQ(grid.ItemControl(5), nullptr);
    EXPECT_EQ(grid.PendingCount(), 2u);

    // The mouse rests over the chest's cells before the grid shows.
    const Platform::Point over = At(grid, 3 * 78 + 40, 2 * 78 + 10);
    input.MoveTo(over.x, over.y);
    grid.SetVisible(true);
    Frame();
    ASSERT_NE(grid.ItemControl(5), nullptr);
    ASSERT_NE(grid.ItemControl(6), nullptr);
    EXPECT_EQ(grid.PendingCount(), 0u);
    EXPECT_EQ(grid.ItemControl(6)->GetX(), 3 * 78.0f);
    EXPECT_EQ(grid.ItemControl(6)->GetWidth(), 2 * 78.0f);
    // The mouse hasn't moved since the grid was shown, so the frame that makes the control must
    // also look at what lies under the mouse.
    EXPECT_EQ(grid.ActiveItem(), grid.ItemControl(6));
    // The chest's last cell, at the far corner from its origin: the lookup has to answer for each
    // cell an item covers.
    EXPECT_EQ(grid.ItemControlAt(4, 3), grid.ItemControl(6));
}

TEST_F(ItemGrids, WithoutEnteringNewItemsTheActiveItemIsSetWithoutTheHook)
{
    auto& grid = AddGrid<RecordingGrid>(20, 20, true, 1u);
    grid.SetEnterNewItems(false);
    Frame();
    const Platform::Point over = At(grid, 78 + 10, 10);
    // The mouse is put over the empty cell (1, 0) first, so the ring then arrives beneath a mouse
    // at rest.
    input.MoveTo(over.x, over.y);
    Put(*bag_, ring_, 9, 1, 0);
    Frame();
    ASSERT_NE(grid.ItemControl(9), nullptr);
    EXPECT_EQ(grid.ActiveItem(), grid.ItemControl(9));
    // With the hook run, the recorder would hold \"Active 9\". The active item changes all the
    // same, so it alone doesn't prove that OnActiveItemChanged was called.
    EXPECT_TRUE(grid.calls.empty());
}

TEST_F(ItemGrids, AnItemRemovedWhileQueuedOnlyLeavesTheQueueAndAGoneIdMakesNoControl)
{
    auto& grid = AddGrid<RecordingGrid>(20, 20, true, 1u);
    grid.SetVisible(false);
    Put(*bag_, ring_, 11, 0, 0);
    Put(*bag_, ring_, 12, 1, 0);
    EXPECT_EQ(grid.PendingCount(), 2u);
    // Item 11 has no control yet, so there is nothing to delete but its entry in the queue. If the
    // entry stayed, the next shown frame would look for an item that is gone.
    bag_->RemoveItem(11);
    EXPECT_EQ(grid.PendingCount(), 1u);
    grid.SetVisible(true);
    Frame();
    EXPECT_EQ(grid.ItemControl(11), nullptr);
    ASSERT_NE(grid.ItemControl(12), nullptr);
    int32_t items = 0;
    // Counts the real children as well as asking ItemControl, because a control could be missing
    // from the lookup and yet still sit in the grid.
    grid.Children().ForEachOfType(UI::Item::TypeId, true, [&](UI::Control*) { ++items; });
    EXPECT_EQ(items, 1);

    // A made control goes with its item; the maps forget it.
    bag_->RemoveItem(12);
    EXPECT_EQ(grid.ItemControl(12), nullptr);
    items = 0;
    grid.Children().ForEachOfType(UI::Item::TypeId, true, [&](UI::Control*) { ++items; });
    EXPECT_EQ(items, 0);
}

TEST_F(ItemGrids, ADragStartsOnlyPastHalfACellTimesTheScaleAndFlaggedItemsIgnoreClicks)
{
    Put(*bag_, ring_, 21, 2, 2);
    Put(*bag_, ring_, 22, 4, 2, 1);
    auto& grid = AddGrid<RecordingGrid>(0, 0, true, 1u);
    Frame();
    const float threshold = grid.DragThreshold();
    // Half of a 78-unit cell is 39 units; times the scale it becomes pixels, the measure the mouse
    // events use.
    EXPECT_FLOAT_EQ(threshold, 78.0f * 0.5f * grid.GetScale().y);
    const struct {
        uint32_t id;
        // Pixels moved past the threshold. A move of exactly the threshold, 0 here, must not start
        // a drag.
        float beyond;
        bool picked;
    } cases[] = {{21, 0.0f, false}, {21, 1.0f, true}, {22, 1.0f, false}};
    for (const auto& c : cases) {
        grid.calls.clear();
        UI::Item& control = *grid.ItemControl(c.id);
        const UI::RectF rect = control.GetScreenRect();
        UI::MouseEvent press;
        press.button = UI::kMouseLeft;
        press.window = {rect.left + 5, rect.top + 5};
        // The events go straight to the item's control, so the test doesn't depend on hit testing
        // or on where the harness thinks the mouse is.
        control.OnMouseDown(press);
        EXPECT_EQ(grid.DragCandidate(), &control);
        UI::MouseEvent move;
        move.window = {press.window.x + threshold + c.beyond, press.window.y};
        control.OnMouseMove(move);
        // Checked before the release below, because letting go of the plain ring without a drag is
        // a click and would add a PickUp of its own.
        EXPECT_EQ(grid.calls.size(), c.picked ? 1u : 0u) << c.id << " " << c.beyond;
        if (c.picked) {
            EXPECT_EQ(grid.calls[0], L"PickUp 21");
        }
        // Passing the threshold uses up the candidate even for the flagged ring, which is not
        // picked up. Further movement then can't try the drag again.
        EXPECT_EQ(grid.DragCandidate() == nullptr, c.beyond > 0.0f);
        UI::MouseEvent release;
        release.button = UI::kMouseLeft;
        // Ends the press in every row, whether or not a drag began, so no candidate is carried
        // into the next one.
        control.OnMouseUp(release);
        EXPECT_EQ(grid.DragCandidate(), nullptr);
    }
    // The flagged ring's release picked nothing up; the plain one's release is a click.
    grid.calls.clear();
    UI::MouseEvent release;
    release.button = UI::kMouseLeft;
    grid.ItemControl(22)->OnMouseUp(release);
    EXPECT_TRUE(grid.calls.empty());
    UI::MouseEvent right;
    right.button = UI::kMouseRight;
    // The ring has no use, so the right click runs no operation, yet the event counts as handled
    // and goes no further.
    grid.ItemControl(21)->OnMouseUp(right);
    EXPECT_TRUE(grid.calls.empty());
    EXPECT_TRUE(right.handled);
}

TEST_F(ItemGrids, AReleaseDropsTheHeldItemByHoverStateAndEmptiesABorrowingCursor)
{
    Put(*bag_, ring_, 31, 0, 0);
    Put(*bag_, chest_, 32, 5, 0);
    // The held ring lives in an inventory of its own, apart from the grid under test, so it covers
    // none of the cells it is dropped on.
    auto& cursorBag = *AddInventory(2, 12, 1, 1);
    const Items::Item& held = Put(cursorBag, ring_, 33, 0, 0);
    auto& grid = AddGrid<RecordingGrid>(0, 0, true, 1u);
    Frame();
    const struct {
        const char* what;
        int32_t mode;
        float x, y;  // units in the grid
        std::wstring call;
        // How often the host is asked to change the cursor. A borrowing cursor, mode 2, is emptied
        // even when the release hits no item; with mode 1 the grid leaves the cursor to the
        // operation it calls.
        size_t holds;
    } cases[] = {
        {"free cells", 1, 2 * 78 + 10, 10, L"PlaceHeldItem 2,0", 0},
        {"over the chest", 1, 5 * 78 + 10, 10, L"SwapWithHeldItem 5,0", 0},
        {"apply onto the ring", 2, 10, 10, L"ApplyHeldItem 31", 1},
        {"apply onto nothing", 2, 3 * 78 + 10, 3 * 78 + 10, L"", 1},
    };
    for (const auto& c : cases) {
        grid.calls.clear();
        host_.holds.clear();
        // Set before the mouse move and the frame, because the hover state that decides the drop
        // is worked out from what is held and where.
        HoldOnCursor(c.mode, &held, 2, 33);
        const Platform::Point at = At(grid, c.x, c.y);
        input.MoveTo(at.x, at.y);
        Frame();
        // Cleared a second time, since moving over an item may have noted a change of the active
        // one.
        grid.calls.clear();
        UI::MouseEvent release;
        release.button = UI::kMouseLeft;
        grid.OnMouseUp(release);
        EXPECT_TRUE(release.handled) << c.what;
        if (c.call.empty())
            EXPECT_TRUE(grid.calls.empty()) << c.what;
        else
            EXPECT_EQ(grid.calls, std::vector<std::wstring>{c.call}) << c.what;
        // An assertion, as the next lines index the list and must not run when it is shorter than
        // expected.
        ASSERT_EQ(host_.holds.size(), c.holds) << c.what;
        if (c.holds != 0) {
            EXPECT_EQ(host_.holds[0].mode, 0) << c.what;
        }
    }
}

// The coloured fills the grid's background draws: rectangle (pixels) and colour.
struct Fill {
    float left, top, right, bottom;
    uint32_t colour;
};

// The default argument is given here and may not be repeated, which is why the definition further
// down takes foreground without one.
std::vector<Fill> FillsOf(Platform::Device& device, UI::ItemContainer& grid, bool foreground = false);

// A colour as the batch records a fill of it.
uint32_t Drawn(Platform::Device& device, uint32_t colour)
{
    UI::SpriteBatch& batch = UI::GetUIManager().GetSpriteBatch();
    device.ClearStream();
    EXPECT_EQ(device.BeginScene(), Platform::S_OK);
    EXPECT_EQ(batch.Begin(), Platform::S_OK);
    // Sending the expected colour through the same batch applies whatever conversion the batch
    // makes, so tests can compare recorded colours exactly. This clears the device's stream, so
    // earlier results must already have been copied out of it.
    UI::FillRect(colour, {0, 0, 1, 1}, {{0, 0}, {1, 1}, &batch});
    batch.End();
    EXPECT_EQ(device.EndScene(), Platform::S_OK);
    for (const Platform::Record& r : device.Stream()) {
        // Plain fills reach the device as DrawPrimitiveUP, with their vertices copied into the
        // stream's bytes at offset r.d. Textured quads go through the vertex buffer and are passed
        // over here.
        if (r.command != Platform::Command::DrawPrimitiveUP) continue;
        UI::StripVertex strip[4];
        std::memcpy(strip, device.StreamBytes().data() + r.d, sizeof strip);
        return strip[0].colour;
    }
    // Reached when no fill was recorded. It equals a fully transparent colour, so it can't be told
    // apart from one.
    return 0;
}

std::vector<Fill> FillsOf(Platform::Device& device, UI::ItemContainer& grid, bool foreground)
{
    UI::SpriteBatch& batch = UI::GetUIManager().GetSpriteBatch();
    device.ClearStream();
    EXPECT_EQ(device.BeginScene(), Platform::S_OK);
    EXPECT_EQ(batch.Begin(), Platform::S_OK);
    // Offset 0 and scale 1, so a cell of a grid at the origin comes out 78 wide, whatever the
    // interface's scale.
    const UI::DrawContext context{{0, 0}, {1, 1}, &batch};
    if (foreground)
        grid.DrawForeground(context);
    else
        grid.DrawBackground(context);
    batch.End();
    EXPECT_EQ(device.EndScene(), Platform::S_OK);
    std::vector<Fill> fills;
    for (const Platform::Record& r : device.Stream()) {
        if (r.command != Platform::Command::DrawPrimitiveUP) continue;
        UI::StripVertex strip[4];
        std::memcpy(strip, device.StreamBytes().data() + r.d, sizeof strip);
        // The strip keeps left and top in vertex 1, the right edge in vertex 2 and the bottom in
        // vertex 0. Its corners are recorded half a pixel up and to the left, so adding 0.5 gives
        // whole edges: -0.5 becomes 0 and 77.5 becomes 78.
        fills.push_back({strip[1].x + 0.5f, strip[1].y + 0.5f, strip[2].x + 0.5f, strip[0].y + 0.5f, strip[0].colour});
    }
    return fills;
}

TEST_F(ItemGrids, TintsTellUsableItemsTheHeldOriginAndTheSwapTarget)
{
    auto requirement = Type(L"Metadata/Items/Armour/Helmet", {Kind::Mods});
    Put(*bag_, ring_, 41, 0, 0);         // no Mods: usable
    Put(*bag_, requirement, 42, 1, 0);   // unidentified Mods item: not usable
    Put(*bag_, ring_, 43, 2, 0);         // held by reference from this grid
    Put(*bag_, chest_, 44, 6, 0);        // under the held ring
    auto& grid = AddGrid<RecordingGrid>(0, 0, true, 1u);
    Frame();
    const Items::Item* held = bag_->FindItem(43);
    // Inventory 1 and id 43 name an item of this very grid, which is what marks its cell as the
    // origin.
    HoldOnCursor(3, held, 1, 43);
    // Cell (6, 2) is the chest's lowest row. The one-cell highlight lands there and leaves the
    // chest's top cell, read below, with its tint alone.
    const Platform::Point at = At(grid, 6 * 78 + 10, 2 * 78 + 10);
    input.MoveTo(at.x, at.y);
    Frame();
    ASSERT_EQ(grid.GetHoverState(), UI::ItemContainer::PlaceSwap);
    const auto fills = FillsOf(harness.Device(), grid);
    const auto colourAt = [&](float x, float y) {
        uint32_t found = 0;
        for (const Fill& f : fills)
            if (f.left <= x && x < f.right && f.top <= y && y < f.bottom && f.right - f.left <= 2 * 78) found = f.colour;
        return found;
    };
    EXPECT_EQ(colourAt(10, 10), Drawn(harness.Device(), UI::GridColours::Usable));
    EXPECT_EQ(colourAt(78 + 10, 10), Drawn(harness.Device(), UI::GridColours::Unusable));
    EXPECT_EQ(colourAt(2 * 78 + 10, 10), Drawn(harness.Device(), UI::GridColours::HeldOrigin));
    EXPECT_EQ(colourAt(6 * 78 + 10, 10), Drawn(harness.Device(), UI::GridColours::SwapTarget));
    // The highlight: the held ring's one cell at the hovered cell, in the place colour.
    bool highlight = false;
    // Drawn clears the device's stream on each pass, which does no harm as the fills are a copy.
    for (const Fill& f : fills)
        if (f.colour == Drawn(harness.Device(), UI::GridColours::Place) && f.left == 6 * 78 && f.top == 2 * 78 &&
            f.right == 7 * 78 && f.bottom == 3 * 78)
            highlight = true;
    EXPECT_TRUE(highlight);

    // The origin stays tinted while the mouse is over another grid.
    auto& other = *AddInventory(7, 0, 4, 4);
    // At 1100 the second grid lies clear of the first, which ends at 12 * 78 = 936, so moving onto
    // it surely leaves the first.
    auto& second = AddGrid<RecordingGrid>(1100, 0, true, 7u);
    (void)other;
    Frame();
    const Platform::Point away = At(second, 10, 10);
    input.MoveTo(away.x, away.y);
    Frame();
    EXPECT_FALSE(grid.MouseOver());
    bool origin = false;
    for (const Fill& f : FillsOf(harness.Device(), grid))
        if (f.colour == Drawn(harness.Device(), UI::GridColours::HeldOrigin) && f.left == 2 * 78) origin = true;
    EXPECT_TRUE(origin);
}

TEST_F(ItemGrids, ASingleSlotGridFillsItsWholeControlAndTheGlowIsFaintWithAnOpaqueBorder)
{
    // Built by hand because AddInventory has no parameter for restricted.
    Items::InventoryGrid::Header header;
    header.width = 2;
    header.height = 3;
    header.originOnly = 1;
    header.restricted = 1;
    auto slot = std::make_shared<Items::InventoryGrid>(header);
    session_->Inventories(0).ApplyAdd(5, slot, 0, 0);
    Put(*slot, ring_, 51, 0, 0);
    auto& grid = AddGrid<RecordingGrid>(0, 0, true, 5u);
    Frame();
    // Mouse elsewhere, nothing held: only the item's tint, over the whole control.
    auto fills = FillsOf(harness.Device(), grid);
    // Exactly one fill: neither a highlight nor a glow may be drawn. The ring is 1 x 1, yet its
    // tint spans the slot's 156 x 234 units.
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].left, 0.0f);
    EXPECT_EQ(fills[0].right, 2 * 78.0f);
    EXPECT_EQ(fills[0].bottom, 3 * 78.0f);

    grid.SetTradeGlow(true);
    fills = FillsOf(harness.Device(), grid);
    ASSERT_EQ(fills.size(), 2u);
    // The glow is the first fill and so lies beneath the item's tint. Its alpha is 5 of 255.
    EXPECT_EQ(fills[0].colour, Drawn(harness.Device(), 0x0500BA00u));
    EXPECT_EQ(fills[0].right, 2 * 78.0f);
}

TEST_F(ItemGrids, AnEquipmentSlotGlowsForAHeldItemOfItsKindInTheRequirementColour)
{
    auto helmet = Type(L"Metadata/Items/Armour/GlowHelmet", {Kind::Mods});
    // Matches the id of the slot's inventory, 5. The second slot has the same shape and flags and
    // differs in its id, 6, so it must stay dark in every row.
    TypeOf<Items::ModsType>(helmet).inventoryType = 5;
    Items::InventoryGrid::Header header;
    header.width = 2;
    header.height = 2;
    header.originOnly = 1;
    header.restricted = 1;
    session_->Inventories(0).ApplyAdd(5, std::make_shared<Items::InventoryGrid>(header), 0, 0);
    session_->Inventories(0).ApplyAdd(6, std::make_shared<Items::InventoryGrid>(header), 0, 0);
    const Items::Item& held = Put(*bag_, helmet, 100, 0, 0);
    auto& slot = AddGrid<RecordingGrid>(0, 0, true, 5u);
    auto& other = AddGrid<RecordingGrid>(200, 0, true, 6u);
    // Away from both slots: the glow depends on what the cursor holds, not on the mouse being over
    // the slot.
    input.MoveTo(1200, 700);
    const struct {
        const char* what;
        int32_t mode;
        bool hidden;
        bool glow;
    } cases[] = {
        {"held", 1, false, true},
        {"held to apply", 2, false, true},
        {"by reference over a single slot", 3, false, false},
        {"hidden cursor", 1, true, false},
        {"empty cursor", 0, false, false},
    };
    for (const auto& c : cases) {
        // Set directly because HoldOnCursor can't hide the cursor. The row is copied into the
        // callback, while held is taken by reference so that its address is that of the item in
        // the bag.
        UI::SetHeldCursorSource(this, [&, c] {
            UI::HeldCursor cursor{c.mode, c.mode != 0 ? &held : nullptr, 100, false, 0};
            cursor.inventoryId = 1;
            cursor.hidden = c.hidden;
            return cursor;
        });
        Frame();
        EXPECT_EQ(slot.Glow(), c.glow) << c.what;
        EXPECT_FALSE(other.Glow()) << c.what;
        if (!c.glow) continue;
        // An unidentified helmet: requirements not met.
        EXPECT_EQ(slot.GlowColour(), UI::GridColours::GlowUnmet) << c.what;
        // The border: eight pieces (the edges tiled), fully opaque.
        UI::SpriteBatch& batch = UI::GetUIManager().GetSpriteBatch();
        harness.Device().ClearStream();
        ASSERT_EQ(harness.Device().BeginScene(), Platform::S_OK);
        ASSERT_EQ(batch.Begin(), Platform::S_OK);
        slot.DrawForeground({{0, 0}, {1, 1}, &batch});
        batch.End();
        ASSERT_EQ(harness.Device().EndScene(), Platform::S_OK);
        size_t vertices = 0;
        uint32_t stride = 0;
        const auto& bytes = batch.GetVertexBuffer()->Bytes();
        for (const Platform::Record& r : harness.Device().Stream()) {
            // A draw names no vertex size itself, so the stride of the latest stream source tells
            // whether it reads the batch's vertices. Draws with another stride are skipped.
            if (r.command == Platform::Command::SetStreamSource) stride = r.c;
            if (r.command != Platform::Command::DrawPrimitive || stride != sizeof(UI::BatchVertex)) continue;
            // r.c is the number of triangles and r.b the first vertex, so the draw covers r.c * 3
            // vertices from r.b on.
            std::vector<UI::BatchVertex> v(size_t(r.c) * 3);
            std::memcpy(v.data(), bytes.data() + size_t(r.b) * sizeof(UI::BatchVertex), v.size() * sizeof(UI::BatchVertex));
            for (const UI::BatchVertex& vertex : v) EXPECT_EQ(vertex.colour >> 24, 0xFFu) << c.what;
            vertices += v.size();
        }
        // Eight pieces of two triangles make 8 * 6 = 48 vertices. Tiling the edges can add more,
        // hence a lower bound.
        EXPECT_GE(vertices, 8u * 6u) << c.what;
    }
}

// The textured quads a draw of the grid's background put through the batch: rectangle
// (pixels) and the colour they carry.
std::vector<Fill> QuadsOf(Platform::Device& device, UI::ItemContainer& grid)
{
    std::vector<Fill> quads;
    for (const ItemTest::BatchQuad& q :
         ItemTest::BatchQuadsOf(device, [&](UI::SpriteBatch& batch) { grid.DrawBackground({{0, 0}, {1, 1}, &batch}); }))
        quads.push_back({q.left, q.top, q.right, q.bottom, q.colour});
    return quads;
}

// The colour the batch gives the vertices of `art` drawn under the tint.
uint32_t DrawnArt(Platform::Device& device, const UI::ImageReference& art, uint32_t tint)
{
    UI::SpriteBatch& batch = UI::GetUIManager().GetSpriteBatch();
    device.ClearStream();
    EXPECT_EQ(device.BeginScene(), Platform::S_OK);
    EXPECT_EQ(batch.Begin(), Platform::S_OK);
    // The tint is pushed as batch state and not given as a colour, so the vertices carry what the
    // batch makes of art and tint together. The push must be undone before the batch ends.
    batch.PushState(tint);
    UI::DrawImageAt({{0, 0}, {1, 1}, &batch}, art, 0.0f, 0.0f);
    batch.PopState();
    batch.End();
    EXPECT_EQ(device.EndScene(), Platform::S_OK);
    uint32_t stride = 0;
    for (const Platform::Record& r : device.Stream()) {
        if (r.command == Platform::Command::SetStreamSource) stride = r.c;
        if (r.command != Platform::Command::DrawPrimitive || stride != sizeof(UI::BatchVertex)) continue;
        UI::BatchVertex vertex;
        // The first matching draw holds the art, as nothing else is drawn in this scene, and one
        // vertex is enough for the colour.
        std::memcpy(&vertex, batch.GetVertexBuffer()->Bytes().data() + size_t(r.b) * sizeof vertex, sizeof vertex);
        return vertex.colour;
    }
    return 0;
}

// A weapon slot's two-handed weapon shows faintly in the other hand's slot (the ghost
// target): its art drawn there under the ghost colour. A one-handed weapon, the class
// that is two-handed yet leaves the other hand free (9), a slot that is not a weapon
// slot and a grid without a target draw nothing there.
TEST_F(ItemGrids, ATwoHandedWeaponShowsItsGhostInTheOtherHandsSlot)
{
    const struct {
        const char* what;
        uint32_t kind;      // the inventory's kind; 2: a weapon slot
        int32_t weaponClass;
        bool target;
        bool ghost;
    } cases[] = {
        {"two-handed in a weapon slot", 2, 4, true, true},
        {"another two-handed class", 2, 11, true, true},
        {"one-handed", 2, 3, true, false},
        {"two-handed class 9", 2, 9, true, false},
        {"not a weapon slot", 0, 4, true, false},
        {"no ghost target", 2, 4, false, false},
    };
    const UI::ImageReference art = UI::GetImageReference(L"Art/2DArt/UIImages/Items/SampleFlask");
    // Without a texture nothing might be drawn, and the rows that expect no ghost would then pass
    // without proving anything.
    ASSERT_TRUE(art.Texture());
    uint32_t id = 200;
    for (const auto& c : cases) {
        // One fresh number per row serves as the id of both the inventory and its item, so no row
        // meets what an earlier one left.
        ++id;
        auto weapon = Type(L"Metadata/Items/Weapons/Class" + std::to_wstring(c.weaponClass),
                           {Kind::AttributeRequirements, Kind::LocalStats, Kind::Mods, Kind::Weapon}, 2, 3);
        TypeOf<Items::WeaponType>(weapon).settings.weaponClass = c.weaponClass;
        Items::InventoryGrid::Header header;
        header.kind = c.kind;
        header.width = 2;
        header.height = 3;
        header.originOnly = 1;
        header.restricted = 1;
        auto slot = std::make_shared<Items::InventoryGrid>(header);
        session_->Inventories(0).ApplyAdd(id, slot, 0, 0);
        Put(*slot, weapon, id, 0, 0);
        // The other hand's slot, well apart from the weapon's.
        auto* other = new UI::Frame();
        other->SetPosition(800, 100);
        other->SetSize(2 * 78, 3 * 78);
        harness.RootFrame().Children().Append(other);
        auto& grid = AddGrid<RecordingGrid>(0, 0, true, id, false, false, c.target ? other : nullptr);
        Frame();
        ASSERT_NE(grid.ItemControl(id), nullptr) << c.what;
        // The test type has no art of its own set here, so the control is handed a known image,
        // which DrawnArt can draw again for the expected colour.
        grid.ItemControl(id)->SetArt(art);
        const UI::RectF target = other->GetScreenRect();
        std::vector<Fill> ghosts;
        // Everything drawn right of the weapon's slot (at 0, two cells wide) is the ghost.
        for (const Fill& quad : QuadsOf(harness.Device(), grid))
            if (quad.right > grid.GetScreenRect().right + 1.0f) ghosts.push_back(quad);
        if (!c.ghost) {
            EXPECT_TRUE(ghosts.empty()) << c.what;
        } else {
            ASSERT_EQ(ghosts.size(), 1u) << c.what;
            EXPECT_EQ(ghosts[0].colour, DrawnArt(harness.Device(), art, UI::GridColours::WeaponGhost)) << c.what;
            // The art at the weapon's size over the target, where the target is on the screen.
            EXPECT_NEAR(ghosts[0].left, target.left, 1.0f) << c.what;
            EXPECT_NEAR(ghosts[0].top, target.top, 1.0f) << c.what;
            EXPECT_NEAR(ghosts[0].right, target.right, 1.0f) << c.what;
            EXPECT_NEAR(ghosts[0].bottom, target.bottom, 1.0f) << c.what;
        }
        // The grid goes first, as it was given a pointer to the other frame and shows the
        // inventory removed last.
        harness.RootFrame().Children().Delete(&grid);
        harness.RootFrame().Children().Delete(other);
        session_->Inventories(0).ApplyRemove(id);
    }
}

// Dropping a held item on an equipment slot whose requirements the character does not
// meet voices the first attribute short: strength, then dexterity, then intelligence.
// Nothing when all are met, when the cursor does not hold the item itself, when the slot
// is not an equipment slot, or when the item does not go into it.
TEST_F(ItemGrids, ADropOnAnEquipmentSlotVoicesTheFirstAttributeTheCharacterLacks)
{
    Game::StatsComponent* stats = Game::GetStatsComponent(*session_->World().LocalPlayer());
    ASSERT_NE(stats, nullptr);
    // Strength, dexterity and intelligence of 20 each.
    for (const Stats::StatId attribute : {584u, 590u, 587u})
        stats->Type().BaseStats().AddContribution(attribute, Stats::BaseStatSource, 20 - stats->GetStat(attribute));
    Items::InventoryGrid::Header header;
    header.width = 2;
    header.height = 2;
    header.originOnly = 1;
    header.restricted = 1;
    session_->Inventories(0).ApplyAdd(5, std::make_shared<Items::InventoryGrid>(header), 0, 0);
    // The same slot but for the restricted flag, which is what makes an inventory an equipment
    // slot in these tests.
    Items::InventoryGrid::Header loose = header;
    loose.restricted = 0;
    session_->Inventories(0).ApplyAdd(6, std::make_shared<Items::InventoryGrid>(loose), 0, 0);
    auto& slot = AddGrid<RecordingGrid>(0, 0, true, 5u);
    auto& unrestricted = AddGrid<RecordingGrid>(300, 0, true, 6u);
    const struct {
        const char* what;
        int32_t strength, dexterity, intelligence;
        // The item goes into the slot whose inventory id this equals. The last row uses 6, the
        // unrestricted slot's own id, so nothing but the missing flag can keep it silent.
        uint32_t equips;   // the item's inventory type
        int32_t mode;
        bool restricted;
        const wchar_t* voice;  // empty: none
    } cases[] = {
        {"strength short", 30, 0, 0, 5, 1, true, L"LowSTR"},
        {"dexterity short", 0, 21, 0, 5, 1, true, L"LowDEX"},
        {"intelligence short", 10, 20, 40, 5, 1, true, L"LowINT"},
        {"strength before intelligence", 25, 0, 25, 5, 1, true, L"LowSTR"},
        {"dexterity before intelligence", 0, 90, 90, 5, 1, true, L"LowDEX"},
        {"all met", 20, 20, 20, 5, 1, true, L""},
        {"held to apply", 30, 0, 0, 5, 2, true, L""},
        {"held by reference", 30, 0, 0, 5, 3, true, L""},
        {"goes elsewhere", 30, 0, 0, 4, 1, true, L""},
        {"not an equipment slot", 30, 0, 0, 6, 1, false, L""},
    };
    uint32_t id = 300;
    for (const auto& c : cases) {
        // A new id gives each row a type path of its own, so no requirements carry over from the
        // row before.
        ++id;
        auto type = Type(L"Metadata/Items/Armour/Needs" + std::to_wstring(id), {Kind::AttributeRequirements, Kind::Mods});
        auto& needs = TypeOf<Items::AttributeRequirementsType>(type);
        needs.strength = c.strength;
        needs.dexterity = c.dexterity;
        needs.intelligence = c.intelligence;
        TypeOf<Items::ModsType>(type).inventoryType = c.equips;
        const Items::Item& held = Put(*bag_, type, id, 0, 0);
        HoldOnCursor(c.mode, &held, 1, id);
        host_.voices.clear();
        RecordingGrid& grid = c.restricted ? slot : unrestricted;
        UI::MouseEvent release;
        release.button = UI::kMouseLeft;
        // No frame is drawn first, so the check has to read the cursor at the time of the release.
        // A value of 20 against 20 counts as met, while 21 falls short.
        grid.OnMouseUp(release);
        if (*c.voice == L'\0')
            EXPECT_TRUE(host_.voices.empty()) << c.what;
        else
            EXPECT_EQ(host_.voices, std::vector<std::wstring>{c.voice}) << c.what;
        // Frees cell (0, 0), where the next row puts its item.
        bag_->RemoveItem(id);
    }
}

TEST_F(ItemGrids, CtrlCCopiesTheHoveredItemsDescriptionAndNothingWithoutOne)
{
    Put(*bag_, ring_, 61, 0, 0);
    auto& grid = AddGrid<RecordingGrid>(0, 0, true, 1u);
    // Below the grid, which is 5 * 78 = 390 units high, so no item becomes active in the frame.
    input.MoveTo(1000, 600);
    Frame();
    // Nothing under the mouse: the key passes on.
    UI::KeyEvent key;
    key.key = 0x43;
    key.ctrl = true;
    grid.CopyHoveredItemText(&harness.Root(), &key);
    EXPECT_FALSE(key.handled);

    // Made active directly, without the mouse. The copy goes by the active item, so this is enough
    // to count as hovering.
    grid.SetActiveItem(grid.ItemControl(61));
    const std::wstring text = grid.ItemControl(61)->GetDescriptionText();
    ASSERT_FALSE(text.empty());
    // The same key without ctrl must pass on, even though an item is now active.
    UI::KeyEvent plain = key;
    plain.ctrl = false;
    grid.CopyHoveredItemText(&harness.Root(), &plain);
    EXPECT_FALSE(plain.handled);
    grid.CopyHoveredItemText(&harness.Root(), &key);
    EXPECT_TRUE(key.handled);
    ASSERT_TRUE(Platform::OpenClipboard(nullptr));
    const auto copied = Platform::GetClipboardText();
    Platform::CloseClipboard();
    ASSERT_TRUE(copied.has_value());
    // The clipboard holds UTF-16 units and the description wide characters, so the text is widened
    // unit by unit before the comparison.
    EXPECT_EQ(std::wstring(copied->begin(), copied->end()), text);

    // A clipboard another program holds open takes nothing and keeps what it had.
    ASSERT_TRUE(Platform::OpenClipboard(nullptr));
    Platform::EmptyClipboard();
    Platform::SetClipboardText(u"theirs");
    UI::KeyEvent again = key;
    // The copied event was already marked as handled by the earlier copy, which would make the
    // check below pass by itself.
    again.handled = false;
    grid.CopyHoveredItemText(&harness.Root(), &again);
    EXPECT_TRUE(again.handled);
    EXPECT_EQ(Platform::GetClipboardText(), std::u16string(u"theirs"));
    Platform::CloseClipboard();
}

TEST_F(ItemGrids, AnAltCtrlClickLinksTheItemIntoChatAndAltAloneDoesNothingInTheBase)
{
    Put(*bag_, ring_, 71, 0, 0);
    auto& grid = AddGrid<UI::InventoryGridControl>(0, 0, true, 1u);
    Frame();
    UI::Item& ring = *grid.ItemControl(71);
    input.KeyDown(Platform::VK_CONTROL);
    // The qualified name skips virtual dispatch, so the base's rule runs and not an override in
    // the inventory's own grid.
    grid.UI::ItemContainer::OnItemClicked(ring);
    input.KeyUp(Platform::VK_CONTROL);
    // The ctrl key is up again, so this second call must add no link; the size check below covers
    // both calls.
    grid.UI::ItemContainer::OnItemClicked(ring);
    ASSERT_EQ(host_.links.size(), 1u);
    EXPECT_EQ(host_.links[0], (std::pair<uint32_t, uint32_t>{1, 71}));
}

TEST_F(ItemGrids, AFlaskClickedWithThePanelClosedIsDrunkAndADropThereSendsNothing)
{
    auto flask = Type(L"Metadata/Items/Flasks/Flask", {Kind::Charges});
    auto& flasks = *AddInventory(40, 11, 5, 1);
    Put(flasks, flask, 81, 0, 0);
    auto& grid = AddGrid<UI::FlaskBarGrid>(0, 0, 40u);
    Frame();
    const struct {
        bool panelOpen;
        // With the panel closed a click drinks the flask and sends message 36; with it open the
        // flask is picked up by message 17.
        uint8_t pick;   // first byte sent by a click
        size_t placed;  // bytes sent by a drop
    } cases[] = {{false, 36, 0}, {true, 17, 13}};
    for (const auto& c : cases) {
        host_.panelOpen = c.panelOpen;
        // Called directly, so neither a mouse event nor the click rules come into play.
        grid.PickUp(81);
        const auto sent = Sent();
        ASSERT_FALSE(sent.empty()) << c.panelOpen;
        EXPECT_EQ(sent[0], c.pick) << c.panelOpen;
        // Reading the click's bytes above emptied the buffer, so the size below is the drop's
        // alone: 0 with the panel closed, 13 with it open.
        grid.PlaceHeldItem(2, 0);
        EXPECT_EQ(Sent().size(), c.placed) << c.panelOpen;
    }
}

TEST_F(ItemGrids, TheTradeHintShowsWhileTheOfferIsEmpty)
{
    auto& offer = *AddInventory(90, 0, 12, 5, 1);
    auto& grid = AddGrid<UI::TradeOfferGrid>(0, 0, 90u, std::wstring(L"Place items you want to trade here"));
    // No frame is drawn anywhere in this test, so the hint has to follow the inventory's changes
    // as they happen.
    EXPECT_TRUE(grid.Hint().IsVisible());
    Put(offer, ring_, 91, 0, 0);
    Put(offer, ring_, 92, 1, 0);
    EXPECT_FALSE(grid.Hint().IsVisible());
    // One of the two items is still offered, so the hint must wait for the last one to go.
    offer.RemoveItem(91);
    EXPECT_FALSE(grid.Hint().IsVisible());
    offer.RemoveItem(92);
    EXPECT_TRUE(grid.Hint().IsVisible());
    // Withdrawing from the offer is message 72.
    grid.PickUp(92);
    const auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], 72);
}

TEST_F(ItemGrids, APartnerItemReAddedMustBeHoveredAgain)
{
    auto& offer = *AddInventory(95, 0, 12, 5, 1);
    Put(offer, ring_, 96, 0, 0);
    // Made by hand because this constructor takes the inventory id before the session, while
    // AddGrid passes the session first.
    auto made = std::make_unique<UI::PartnerOfferGrid>(95u, *session_, true, false);
    auto& partner = *made;
    harness.RootFrame().Children().Append(made.release());
    int changes = 0;
    partner.viewedChanged.AddFixed([&] { ++changes; });
    Frame();
    partner.SetActiveItem(partner.ItemControl(96));
    EXPECT_EQ(partner.Viewed().size(), 1u);
    EXPECT_EQ(changes, 1);
    // The viewed set changes at once, but the control's own mark is read after another frame.
    Frame();
    EXPECT_TRUE(partner.ItemControl(96)->viewed);
    offer.RemoveItem(96);
    // Removing an item also forgets that it was viewed. Otherwise an item put back under the same
    // id would count as seen without being looked at.
    EXPECT_TRUE(partner.Viewed().empty());
    Put(offer, ring_, 96, 0, 0);
    Frame();
    EXPECT_FALSE(partner.ItemControl(96)->viewed);
    // One change came from the hover. The removal, the return of the item and the frame after it
    // add two more between them.
    EXPECT_EQ(changes, 3);
}

TEST_F(ItemGrids, AShopClickHoldsTheItemByReferenceWithTheWindowsTag)
{
    auto& shop = *AddInventory(97, 0, 12, 5, 1);
    Put(shop, ring_, 98, 0, 0);
    auto& grid = AddGrid<UI::ShopItemGrid>(0, 0, 97u);
    // Handed on with each item this grid puts on the cursor, and found again as the hold's value.
    grid.SetTagValue(7);
    grid.PickUp(98);
    ASSERT_EQ(host_.holds.size(), 1u);
    EXPECT_EQ(host_.holds[0].inventoryId, 97u);
    EXPECT_EQ(host_.holds[0].mode, 3);
    EXPECT_FALSE(host_.holds[0].own);
    EXPECT_TRUE(host_.holds[0].tag);
    EXPECT_EQ(host_.holds[0].value, 7u);
    // A shop click changes just the cursor: the item is held by reference, so nothing is asked of
    // the server yet.
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
