// The item grids' requests over a recording session: the bytes each sends, the trade
// checks with their notices and questions, the stash moves of a Ctrl-click, the effects
// an applied item would destroy, the reclaim line, the use sound's charges rule, the
// split window and the apply cursor.
#include "ingameui/items/GridRequests.h"

#include "ItemTypeFixture.h"
#include "TableFixtures.h"
#include "ingameui/hud/GameCursor.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "ingameui/windows/TickDialog.h"
#include "items/Components.h"
#include "network/instance/InstanceSession.h"
#include "support/ui/StubPanels.h"
#include "support/ui/UiHarness.h"
#include "ui/ControlTypes.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Slider.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = Items::ItemComponentKind;
using UI::GridRequestTexts::kApply;

// Drives the item grids' requests against a recording session and compares the exact bytes sent,
// the chat lines and the windows shown. The fixture builds small data tables, a UI tree with the
// confirmation window, split window and cursor, and two grids over one shared context: bag_ and
// stash_. A test puts items into the session's inventories, sets trade_ or stashTab_ to choose the
// surroundings, calls a grid and then takes the recorded bytes. Taking empties the recording, so
// each check sees only what was sent since the last one.
constexpr uint32_t kBag = 1;      // an ordinary inventory (kind 0) of the local player
constexpr uint32_t kStash = 2;    // a stash tab's inventory (kind 6)
constexpr uint32_t kRing = 7;     // the item class the gold skin is for

// Base item types naming the effects: 0 "Red Glow", 1 "Blue Glow", 2 "Gold Skin",
// 3 a ring base (class 7), 4 "Violet Glow", 5 a plain orb naming no effect. Effects: row
// 0 red (its visual effect), 1 blue (visual effect), 2 gold skin (first identity, rings
// only), 3 violet (visual effect).
struct EffectTables {
    // The number given to each TableWriter is the size of a row in bytes, and the numbers in the
    // writes are offsets into it: in the 128-byte base type row, the key at 124 fills the last
    // four bytes. A changed row layout means changing both.
    EffectTables()
    {
        Data::TableWriter stats(28);
        stats.String(stats.AddRow(), 0, L"stat");
        tables.Put<Data::Stats_Row>(stats);
        Data::TableWriter visuals(56);
        visuals.String(visuals.AddRow(), 0, L"Glow");
        tables.Put<Data::ItemVisualEffect_Row>(visuals);
        Items::Testing::PutLooks(tables, {1});
        Data::TableWriter types(128);
        const std::pair<const wchar_t*, uint32_t> bases[] = {{L"Red Glow", 5},  {L"Blue Glow", 5},
                                                             {L"Gold Skin", 5}, {L"Ring", kRing},
                                                             {L"Violet Glow", 5}, {L"Orb", 5}};
        uint32_t key = 100;
        for (auto [name, itemClass] : bases) {
            const uint32_t r = types.AddRow();
            types.String(r, 0, L"Metadata/Items/Effects/" + std::to_wstring(key));
            types.U32(r, 4, itemClass);
            types.String(r, 16, name);
            types.String(r, 20, L"");
            // Links that are not used have to be written as NoRowIndex, because 0 is a real link
            // to the first row.
            for (uint32_t at : {28u, 56u, 64u, 116u}) types.Ref(r, at, Data::NoRowIndex);
            for (uint32_t at : {36u, 72u, 80u, 88u, 96u, 104u}) types.RefList(r, at, {});
            // The step comes after both uses, so a row's path and its key carry the same number,
            // 100 to 105 over the six rows, and no two rows share one.
            types.U32(r, 124, key++);
        }
        baseTypes = tables.Put<Data::BaseItemTypes_Row>(types);
        Data::TableWriter effects(60);
        struct Effect {
            uint32_t base;
            uint32_t visualEffect, identity, forClass;
        };
        // The fields are base, visualEffect, identity and forClass. The base is a row of the base
        // types, not of this table: violet is effect row 3 but has base row 4, since base row 3 is
        // the ring. Gold skin's forClass of 3 points at that ring row, whose class is kRing.
        const Effect rows[] = {{0, 0, Data::NoRowIndex, Data::NoRowIndex},
                               {1, 0, Data::NoRowIndex, Data::NoRowIndex},
                               {2, Data::NoRowIndex, 0, 3},
                               {4, 0, Data::NoRowIndex, Data::NoRowIndex}};
        for (const Effect& e : rows) {
            const uint32_t r = effects.AddRow();
            effects.Ref(r, 0, e.base);
            effects.Ref(r, 8, e.visualEffect);
            effects.Ref(r, 16, e.identity);
            effects.Ref(r, 24, Data::NoRowIndex);
            effects.Ref(r, 32, Data::NoRowIndex);
            effects.Ref(r, 52, e.forClass);
        }
        // The local writer has the same name as the member and hides it, so the handle needs
        // this-> to be reached.
        this->effects = tables.Put<Data::ItemisedVisualEffect_Row>(effects);
    }

    Data::Testing::Tables tables{Resource::GetDefaultResourceManager()};
    Data::TableHandle<Data::BaseItemTypes_Row> baseTypes;
    Data::TableHandle<Data::ItemisedVisualEffect_Row> effects;
};

// Owns everything a grid request touches. The grids hold a context of pointers and callbacks into
// this object, so the windows have to exist before the context is filled, and the context before
// the grids are made.
class GridRequestsTest : public ::testing::Test {
protected:
    GridRequestsTest()
    {
        // The UI constants are shared by the whole process. They are cleared before loading and
        // again in the destructor, so that one test's values don't reach the next.
        UI::ClearUiConstants();
        UI::Frame constants;
        constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
        confirmation_ = Adopt(std::make_unique<UI::ConfirmationWindow>());
        split_ = Adopt(std::make_unique<UI::TickDialog>());
        cursor_ = Adopt(std::make_unique<UI::GameCursor>());
        cursor_->SetSession(&session());
        UI::GridRequestContext context;
        context.session = &session();
        context.cursor = cursor_;
        context.confirmation = confirmation_;
        context.chatLine = [this](const std::wstring& text) { chat_.AddMessage(text, UI::ChatWindow::Local, L""); };
        context.splitStack = split_;
        // This callback and the next read the members when a grid asks, not now, so a test opens a
        // trade or a stash tab by assigning trade_ or stashTab_ after the grids are built.
        context.openTradeId = [this] { return trade_; };
        context.stashPanelTab = [this] { return stashTab_; };
        context.playSound = [](const Audio::SoundHandle&) {};
        bag_ = UI::GridRequests(context, kBag, true);
        stash_ = UI::GridRequests(context, kStash, true);
        // The two inventories differ in kind as well as in id: kind 0 makes a Ctrl-click move into
        // the stash tab, kind 6 out of it.
        session().Inventories(0).ApplyAdd(kBag, Grid(0), 0, 0);
        session().Inventories(0).ApplyAdd(kStash, Grid(6), 0, 0);
        ui_.Root().Update(16);
        // Drops whatever the setup sent, so a test's first TakeHex returns only bytes of its own.
        recording_.TakeHex();
    }
    ~GridRequestsTest() override
    {
        // The adopted windows go while the members are still alive. Members are destroyed in
        // reverse order, so recording_ goes before ui_, and a cursor left in the tree would
        // outlive the session it points to.
        ui_.RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true);
        UI::ClearUiConstants();
    }

    // Hands the control to the root frame, which deletes it in the destructor; the returned
    // pointer does not own it. The control starts hidden, so a window seen later was opened by the
    // code under test, and a test that needs its control on screen must show it.
    template <class T>
    T* Adopt(std::unique_ptr<T> made)
    {
        T* added = made.get();
        ui_.RootFrame().Children().Append(made.release());
        added->SetVisible(false);
        return added;
    }
    Network::InstanceSession& session() { return recording_.Session(); }

    static std::shared_ptr<Items::InventoryGrid> Grid(uint32_t kind)
    {
        Items::InventoryGrid::Header header;
        header.kind = kind;
        header.width = 12;
        header.height = 5;
        return std::make_shared<Items::InventoryGrid>(header);
    }
    // A new item of a type made once per path, placed in the inventory under `id`.
    Items::Item& Put(uint32_t inventory, uint32_t id, const std::wstring& path, std::vector<Kind> kinds,
                     int32_t itemClass = 5)
    {
        // The kinds and the class count only when a path is first seen; a later call with the same
        // path gets the existing type and ignores them. Items that need another class or other
        // components need another path.
        auto& type = types_[path];
        if (!type) {
            std::vector<Kind> all = {Kind::Base};
            all.insert(all.end(), kinds.begin(), kinds.end());
            type = itemTypes_.Add(path, all);
            Items::Testing::TypeOf<Items::BaseType>(type).itemClass = itemClass;
        }
        auto placed = std::make_shared<Items::PlacedItem>();
        placed->itemId = id;
        placed->item = std::make_shared<Items::Item>(type);
        // The cell follows from the id in a grid of 12 by 5: item 40 lands in column 40 % 12 = 4,
        // row 40 / 12 = 3. Ids that are 60 apart would fall on the same cell, so keep a test's ids
        // within one run of 60.
        placed->PlaceAt(static_cast<int32_t>(id % 12), static_cast<int32_t>(id / 12 % 5));
        // The inventory must already have been added, as the constructor does for kBag and kStash,
        // because the result is used without a null check.
        session().Inventories(0).FindInventory(inventory)->PlaceItem(placed);
        return *placed->item;
    }
    // An item of the bag with one socket group holding gems (null: an empty socket),
    // each gem with `gemEffects` effects.
    Items::Item& Socketed(uint32_t id, std::vector<bool> gems, size_t gemEffects)
    {
        Items::Item& item = Put(kBag, id, L"Metadata/Items/Rings/Socketed", {Kind::Sockets}, kRing);
        auto& sockets = *item.Get<Items::Sockets>();
        // One entry makes one group, and its value is the number of sockets in it, so {false,
        // true} gives a group of two with a gem in the second.
        sockets.groups = {static_cast<uint8_t>(gems.size())};
        for (size_t i = 0; i < gems.size(); ++i) {
            if (!gems[i]) continue;
            // All gems share one type, kept under a short key that is not its metadata path.
            // Effects are added to the gem item and not to its type, so gems with and without
            // effects can stand side by side.
            auto& type = types_[L"gem"];
            if (!type) type = itemTypes_.Add(L"Metadata/Items/Gems/Spark", {Kind::Base, Kind::SkillGem});
            sockets.items[i] = std::make_unique<Items::Item>(type);
            for (size_t e = 0; e < gemEffects; ++e)
                sockets.items[i]->Get<Items::Base>()->effects.push_back(tables_.effects->RowAt(0));
        }
        return item;
    }
    // The rows index the effect table: 0 red, 1 blue, 2 gold skin, 3 violet. They are appended in
    // the order given, so the last one is the newest, which the question's list of names depends
    // on. Put gives its types a Base component, so Get finds one here.
    void AddEffects(Items::Item& item, std::vector<uint32_t> rows)
    {
        for (uint32_t row : rows) item.Get<Items::Base>()->effects.push_back(tables_.effects->RowAt(row));
    }
    // The source item type names that base item type (so the effect table finds its row).
    Items::Item& Applied(uint32_t id, const std::wstring& path, uint32_t baseRow)
    {
        Items::Item& item = Put(kBag, id, path, {});
        // Put has to run first, since it creates the entry in types_. The base item type is set on
        // the shared type, so each source needs a path of its own, or a later call would change
        // what the earlier item names.
        Items::Testing::TypeOf<Items::BaseType>(types_[path]).baseItemType = tables_.baseTypes->RowAt(baseRow);
        return item;
    }
    void Click(const UI::Control& control)
    {
        // Lays the tree out first, so that a window shown just before has its final place when its
        // centre is taken.
        ui_.Root().Update(16);
        // A failed ASSERT returns from Click alone and the calling test goes on, so a hidden
        // button also shows up as missing bytes in the check that follows.
        ASSERT_TRUE(control.IsShownOnScreen());
        const Platform::Point at = input_.CentreOf(control);
        input_.ClickAt(at.x, at.y);
        ui_.Pump();
    }
    std::wstring Text(const UI::Control* control)
    {
        // The text interface is reached only through a non-const control, while the callers hold
        // const ones. Nothing is changed through the cast.
        return const_cast<UI::Control*>(control)->GetTextInterface()->GetText();
    }
    std::vector<std::wstring> ChatLines()
    {
        std::vector<std::wstring> lines;
        // The sender is kept in front of a bar, so an expected line that starts with "|" also
        // checks that the message has no sender.
        for (const auto& message : chat_.messages) lines.push_back(message.sender + L"|" + message.text);
        // Reading empties the list, so each case of a loop sees only its own messages.
        chat_.messages.clear();
        return lines;
    }
    // A message's fields as hex: the id, then each (value, width in bytes) big-endian.
    static std::string Hex(uint8_t id, std::vector<std::pair<uint32_t, int>> fields)
    {
        // Four characters hold a space, two hex digits and the terminating zero, the longest piece
        // written here. The mask with 0xFF below keeps each byte to two digits.
        char text[4];
        std::snprintf(text, sizeof text, "%02x", id);
        std::string hex = text;
        // The highest byte comes first: Hex(98, {{2, 2}, {40, 4}}) gives "62 00 02 00 00 00 28".
        for (auto [value, width] : fields)
            for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
                std::snprintf(text, sizeof text, " %02x", (value >> shift) & 0xFF);
                hex += text;
            }
        return hex;
    }

    // The cursor loads its sound: a loopback device of the test's own.
    Audio::AudioDevice audio_{Audio::AudioDeviceOptions{.loopback = true}};
    // The device and its scope stand before ui_ because members are built in this order and
    // destroyed in reverse: both are there before the cursor is made and go only after the UI tree
    // has gone.
    Audio::ScopedAudioDevice useAudio_{audio_};
    UiTest::UiHarness ui_;
    UiTest::UiDriver input_{ui_};
    HudTest::RecordingSession recording_;
    HudTest::RecordingChatWindow chat_;
    EffectTables tables_;
    Items::Testing::ItemTypes itemTypes_;
    std::map<std::wstring, Items::ItemObjectTypeHandle> types_;
    UI::ConfirmationWindow* confirmation_ = nullptr;
    UI::TickDialog* split_ = nullptr;
    UI::GameCursor* cursor_ = nullptr;
    // Empty until the constructor's body assigns them, because their context needs the adopted
    // windows.
    UI::GridRequests bag_, stash_;
    // -1 means no trade is open, 0 a trade with an NPC and a positive id one with a player.
    int64_t trade_ = -1;
    std::optional<uint16_t> stashTab_;
};

TEST_F(GridRequestsTest, PlainRequestsSendTheGridsInventoryAndTheLowByteOfTheirValues)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string sent;
    };
    // Picking up sends the item before the inventory, unlike most of the others. The last field of
    // the two referenced requests is one byte wide, so 0x1FF goes out as 0xFF and 0x102 as 2.
    const Case cases[] = {
        {"pick up", [&] { bag_.SendPickUp(40); }, Hex(17, {{40, 4}, {kBag, 4}})},
        {"place", [&] { stash_.SendPlaceAt(11, 4); }, Hex(19, {{kStash, 4}, {11, 4}, {4, 4}})},
        {"unsocket", [&] { bag_.SendUnsocketGem(40, 5); }, Hex(20, {{kBag, 4}, {40, 4}, {5, 4}})},
        {"socket", [&] { bag_.SendSocketGem(40, 2); }, Hex(21, {{kBag, 4}, {40, 4}, {2, 4}})},
        {"merge", [&] { bag_.SendMergeStack(41); }, Hex(28, {{kBag, 4}, {41, 4}})},
        {"take", [&] { bag_.SendTakeReferenced(3, 2, 90, 0x1FF); }, Hex(48, {{90, 4}, {kBag, 4}, {3, 4}, {2, 4}, {0xFF, 1}})},
        {"socket referenced", [&] { bag_.SendSocketReferencedGem(40, 1, 91, 0x102); },
         Hex(49, {{91, 4}, {kBag, 4}, {40, 4}, {1, 4}, {2, 1}})},
        {"withdraw", [&] { bag_.SendWithdrawOffer(42); }, Hex(72, {{42, 4}})},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(recording_.TakeHex(), c.sent) << c.what;
    }
    // An empty context has no session and no windows, so both calls must return before they use
    // any of them.
    UI::GridRequests detached(UI::GridRequestContext{}, kBag, true);
    detached.SendPickUp(40);
    detached.QuickMove(40);
    EXPECT_EQ(recording_.TakeHex(), "") << "without a session nothing is sent";
}

TEST_F(GridRequestsTest, ACtrlClickWithoutATradeMovesIntoOrOutOfTheCurrentStashTab)
{
    using Move = UI::StashMove;
    // Only the record at index 1 belongs to the stash grid's inventory, so 1 is the only current
    // tab an item can be moved out of. Tab 3 is one past the end of the three records and must be
    // refused before it is looked up.
    std::vector<Network::StashTabRecord> tabs(3);
    tabs[1].inventoryId = kStash;
    struct Case {
        const char* what;
        std::optional<uint16_t> tab;
        uint32_t kind, inventory;
        Move move;
    };
    const Case cases[] = {
        {"stash hidden", std::nullopt, 0, kBag, Move::None},
        {"from the bag", 1, 0, kBag, Move::IntoTab},
        {"from the bag without a current tab", 0xFFFF, 0, kBag, Move::IntoTab},
        {"from the current tab", 1, 6, kStash, Move::OutOfTab},
        {"from a tab that is not current", 0, 6, kStash, Move::None},
        {"past the known tabs", 3, 6, kStash, Move::None},
        {"from the current tab, stash hidden", std::nullopt, 6, kStash, Move::None},
    };
    for (const Case& c : cases) EXPECT_EQ(UI::ChooseStashMove(c.tab, c.kind, c.inventory, tabs), c.move) << c.what;

    Put(kBag, 40, L"Metadata/Items/Currency/Orb", {});
    bag_.QuickMove(40);
    EXPECT_EQ(recording_.TakeHex(), "") << "neither stash nor trade open";
    // trade_ is still -1, which leaves the stash as the only place for a Ctrl-click to go. The
    // message then carries the tab in two bytes and the item, without the bag's id.
    stashTab_ = 2;
    bag_.QuickMove(40);
    EXPECT_EQ(recording_.TakeHex(), Hex(98, {{2, 2}, {40, 4}}));
    stash_.QuickMove(40);
    EXPECT_EQ(recording_.TakeHex(), "") << "the session knows no tab of the stash grid's inventory";
}

TEST_F(GridRequestsTest, TradeChecksStopEffectsAndAskAboutSocketedGems)
{
    Put(kBag, 40, L"Metadata/Items/Currency/Orb", {});
    AddEffects(Put(kBag, 41, L"Metadata/Items/Rings/Shiny", {}), {0});
    Socketed(42, {false, true}, 0);
    Socketed(43, {true, false, true}, 1);   // the item itself has none
    Socketed(44, {false, false, false, false, false, false}, 0);
    // A Ctrl-click names no cell of the offer, so both one-byte coordinates go out as 255.
    const std::string offer = Hex(71, {{kBag, 4}, {42, 4}, {255, 1}, {255, 1}});
    struct Case {
        const char* what;
        uint32_t item;
        int64_t trade;
        std::string sent;    // at once
        std::wstring title;  // of the window shown, empty: none
        std::wstring message;
    };
    using namespace UI::GridRequestTexts;
    // Effects are checked before gems: item 43 holds gems too, yet it gets the notice and not the
    // question. For a gem without effects, the trade's id picks the title: 5 asks as with a
    // player, 0 warns as with an NPC.
    const Case cases[] = {
        {"a plain item goes at once", 40, 5, Hex(71, {{kBag, 4}, {40, 4}, {255, 1}, {255, 1}}), L"", L""},
        {"empty sockets are no gems", 44, 5, Hex(71, {{kBag, 4}, {44, 4}, {255, 1}, {255, 1}}), L"", L""},
        {"its own effect", 41, 5, "", kEffectsNotTradable, L""},
        {"an effect on a socketed gem", 43, 5, "", kEffectsNotTradable, L""},
        {"a gem with a player", 42, 5, "", kSocketedGem, kPlaceAnyway},
        {"a gem with an NPC", 42, 0, "", kNpcGemsLost, kPlaceAnyway},
    };
    for (const Case& c : cases) {
        trade_ = c.trade;
        // Hidden again for each case, so a window left open by the one before can't pass for this
        // one's.
        confirmation_->SetVisible(false);
        bag_.QuickMove(c.item);
        EXPECT_EQ(recording_.TakeHex(), c.sent) << c.what;
        EXPECT_EQ(confirmation_->IsVisible(), !c.title.empty()) << c.what;
        if (c.title.empty()) continue;
        EXPECT_EQ(Text(confirmation_->TitleText()), c.title) << c.what;
        EXPECT_EQ(Text(confirmation_->MessageText()), c.message) << c.what;
    }

    // The notice only closes; "Yes" sends the offer, with the buttons swapped for a
    // Ctrl-click and not for a drop into the offer.
    trade_ = 5;
    // The notice has no action to confirm, so its action button is hidden and the cancel button is
    // the only way out of it.
    bag_.QuickMove(41);
    EXPECT_FALSE(confirmation_->ActionButton()->IsVisible());
    Click(*confirmation_->CancelButton());
    EXPECT_EQ(recording_.TakeHex(), "");
    bag_.QuickMove(42);
    // The buttons' places are read right after this, so the layout has to run first. Click does
    // the same for itself, but only after the comparison.
    ui_.Root().Update(16);
    EXPECT_LT(confirmation_->ActionButton()->GetX(), confirmation_->CancelButton()->GetX()) << "swapped";
    Click(*confirmation_->ActionButton());
    EXPECT_EQ(recording_.TakeHex(), offer);

    // OfferHeldItem is given no item, only a cell: inventory and item come from what the cursor
    // holds. The cell's second value, 0x104, is cut to its low byte and arrives as 4.
    cursor_->SetHeldItem(kBag, UI::GameCursor::BorrowedFull, true, 42, false, 0);
    bag_.OfferHeldItem(3, 0x104);
    ui_.Root().Update(16);
    EXPECT_GT(confirmation_->ActionButton()->GetX(), confirmation_->CancelButton()->GetX()) << "not swapped";
    Click(*confirmation_->CancelButton());
    EXPECT_EQ(recording_.TakeHex(), "") << "No sends nothing";
    // Saying No leaves item 42 on the cursor, so the same drop can be tried again without setting
    // it anew.
    bag_.OfferHeldItem(3, 0x104);
    Click(*confirmation_->ActionButton());
    EXPECT_EQ(recording_.TakeHex(), Hex(71, {{kBag, 4}, {42, 4}, {3, 1}, {4, 1}}));
}

// The question outlives the grid that asked it, so what "Yes" runs has to hold its own copies of
// the session, the inventory and the item. Reaching back into the grid would read a destroyed
// object, since the inner block ends before the click.
TEST_F(GridRequestsTest, TheQuestionHoldsItsValuesAfterTheGridIsGone)
{
    Socketed(42, {true}, 0);
    trade_ = 5;
    {
        auto grid = std::make_unique<UI::GridRequests>(bag_.Context(), kBag, true);
        grid->QuickMove(42);
    }
    Click(*confirmation_->ActionButton());
    EXPECT_EQ(recording_.TakeHex(), Hex(71, {{kBag, 4}, {42, 4}, {255, 1}, {255, 1}}));
}

TEST_F(GridRequestsTest, ApplyingAsksAboutTheEffectsItWouldDestroy)
{
    // The last number is the base type row that the source names. Row 1 leads to the blue effect,
    // row 2 to the gold skin, and row 5, the plain orb, to no effect row, so applying it has
    // nothing to replace.
    Applied(30, L"Metadata/Items/Currency/BlueGlow", 1);
    Applied(31, L"Metadata/Items/Currency/GoldSkin", 2);
    Applied(32, L"Metadata/Items/Currency/Plain", 5);
    struct Case {
        const char* what;
        uint32_t source;
        int32_t targetClass;
        std::vector<uint32_t> targetEffects;
        bool sentAtOnce;
        std::wstring question;   // the list of names, when asked
        std::wstring chat;
    };
    // Only effects of the same kind are replaced: blue over red asks, while the gold skin, an
    // identity, leaves red alone even on a ring. An effect the target already has beats the
    // question: with {1, 0} there is a chat line, with neither a window nor a request. On a class
    // the skin is not for, nothing is asked and the request goes out for the server to answer.
    const Case cases[] = {
        {"nothing to destroy", 30, 5, {}, true, L"", L""},
        {"another look of the same kind", 30, 5, {0}, false, L"Red Glow", L""},
        {"two of them, newest first", 30, 5, {0, 3}, false, L"Violet Glow\nRed Glow", L""},
        {"the same effect again", 30, 5, {1}, false, L"", L"|Item already has \"Blue Glow\""},
        {"the same among others", 30, 5, {1, 0}, false, L"", L"|Item already has \"Blue Glow\""},
        {"an effect for rings on another class", 31, 5, {0}, true, L"", L""},
        {"an effect for rings, nothing of its kind", 31, kRing, {0}, true, L"", L""},
        {"an item naming no effect", 32, 5, {0}, true, L"", L""},
    };
    // Each case gets a fresh target, 50 to 57, so effects don't pile up from one case to the next,
    // and none of them shares a cell with the sources 30 to 32.
    uint32_t target = 50;
    for (const Case& c : cases) {
        // The class goes into the path because Put sets it only when it creates a type; with one
        // path for all, the ring cases would get class 5.
        const std::wstring path = L"Metadata/Items/Targets/Class" + std::to_wstring(c.targetClass);
        AddEffects(Put(kBag, target, path, {}, c.targetClass), c.targetEffects);
        confirmation_->SetVisible(false);
        bag_.ApplyItemToItem(kBag, c.source, target);
        // The bag's id appears twice because source and target each name their own inventory, and
        // here both lie in the bag.
        const std::string apply = Hex(37, {{kBag, 4}, {c.source, 4}, {kBag, 4}, {target, 4}});
        EXPECT_EQ(recording_.TakeHex(), c.sentAtOnce ? apply : "") << c.what;
        EXPECT_EQ(ChatLines(), c.chat.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.chat})
            << c.what;
        EXPECT_EQ(confirmation_->IsVisible(), !c.question.empty()) << c.what;
        if (!c.question.empty()) {
            EXPECT_EQ(Text(confirmation_->TitleText()), UI::GridRequestTexts::kWouldDestroy) << c.what;
            EXPECT_EQ(Text(confirmation_->MessageText()), c.question) << c.what;
            // Agreeing sends the same bytes as a case that needs no question, so the window only
            // delays the request and does not alter it.
            Click(*confirmation_->ActionButton());
            EXPECT_EQ(recording_.TakeHex(), apply) << c.what;
        }
        ++target;
    }
}

TEST_F(GridRequestsTest, ReclaimingNeedsAnEffectOnTheItemOrItsGems)
{
    AddEffects(Put(kBag, 40, L"Metadata/Items/Rings/Shiny", {}), {0});
    Socketed(41, {false, true}, 1);
    Socketed(42, {true}, 0);
    struct Case {
        uint32_t item;
        std::string sent;
        std::vector<std::wstring> chat;
    };
    // A gem without effects is not enough: item 42 gets the chat line and sends nothing. Ids with
    // no item behind them, 0 and 99, are dropped without a word, unlike an item with nothing to
    // reclaim.
    const Case cases[] = {
        {40, Hex(109, {{kBag, 4}, {40, 4}}), {}},
        {41, Hex(109, {{kBag, 4}, {41, 4}}), {}},
        {42, "", {std::wstring(L"|") + UI::GridRequestTexts::kNothingToReclaim}},
        {0, "", {}},
        {99, "", {}},
    };
    for (const Case& c : cases) {
        bag_.ReclaimCosmetic(c.item);
        EXPECT_EQ(recording_.TakeHex(), c.sent) << c.item;
        EXPECT_EQ(ChatLines(), c.chat) << c.item;
    }
}

TEST_F(GridRequestsTest, UsingAnItemSoundsOnlyWithAUsesWorthOfCharges)
{
    struct Case {
        uint32_t charges;
        int32_t perUse;
        bool sounds;
    };
    // The sound needs at least one full use: 9 of 10 is silent, while 10 of 10 and 25 of 10 sound.
    // With 0 of 1 an empty flask stays silent too.
    const Case cases[] = {{10, 10, true}, {9, 10, false}, {0, 1, false}, {25, 10, true}};
    Items::Item& flask = Put(kBag, 40, L"Metadata/Items/Flasks/Red", {Kind::Charges}, 2);
    for (const Case& c : cases) {
        flask.Get<Items::Charges>()->value = c.charges;
        // The charges belong to the item, but the cost of a use belongs to its type, so it is
        // changed through types_ under the same path that Put was given.
        Items::Testing::TypeOf<Items::ChargesType>(types_[L"Metadata/Items/Flasks/Red"]).chargesPerUse = c.perUse;
        EXPECT_EQ(UI::UseSounds(flask), c.sounds) << c.charges << " of " << c.perUse;
        // Whether there are enough charges decides the sound alone. The request is sent and true
        // returned in each case, even with an empty flask; false means the item was not found, as
        // for 99 below.
        EXPECT_TRUE(bag_.SendUseItem(40));
        EXPECT_EQ(recording_.TakeHex(), Hex(36, {{kBag, 4}, {40, 4}})) << "the server decides";
    }
    Put(kBag, 41, L"Metadata/Items/Currency/Orb", {});
    EXPECT_TRUE(UI::UseSounds(*bag_.FindItem(41))) << "no charges: always";
    EXPECT_FALSE(bag_.SendUseItem(99));
    EXPECT_EQ(recording_.TakeHex(), "");
}

TEST_F(GridRequestsTest, ShiftClickOpensTheSplitWindowAboveTheItemOnlyOutsideTrades)
{
    // Both stacks share one type, which is fine because the stack's size is kept on the item: 20
    // for one and 1 for the other.
    Put(kBag, 40, L"Metadata/Items/Currency/Stacked", {Kind::Stack}).Get<Items::Stack>()->value = 20;
    Put(kBag, 41, L"Metadata/Items/Currency/Stacked", {Kind::Stack}).Get<Items::Stack>()->value = 1;
    auto& control = *Adopt(std::make_unique<UI::Frame>());
    // Adopt hides what it takes in, and this frame stands for the clicked item, so it is shown and
    // laid out before its screen rectangle is needed.
    control.SetVisible(true);
    control.SetPosition(900.0f, 500.0f);
    control.SetSize(78.0f, 78.0f);
    ui_.Root().Update(16);

    bag_.OpenSplitStack(control, 41);
    // The refusals come first, while the window has never been shown. After a successful opening
    // it would stay visible, and these checks would need it hidden again.
    EXPECT_FALSE(split_->IsVisible()) << "a stack of one";
    trade_ = 3;
    bag_.OpenSplitStack(control, 40);
    EXPECT_FALSE(split_->IsVisible()) << "a trade is open";
    trade_ = -1;
    bag_.OpenSplitStack(control, 40);
    ASSERT_TRUE(split_->IsVisible());
    EXPECT_EQ(split_->InventoryId(), kBag);
    EXPECT_EQ(split_->ItemId(), 40u);
    EXPECT_EQ(split_->StackSize(), 20u);
    ui_.Root().Update(16);
    // Both rectangles are in screen space, so they can be compared whatever parent or scale each
    // control has. The box sits centred over the item with its bottom edge on the item's top, to
    // within a pixel.
    const UI::RectF item = control.GetScreenRect(), box = split_->Box().GetScreenRect();
    EXPECT_NEAR((box.left + box.right) / 2, (item.left + item.right) / 2, 1.0f);
    EXPECT_NEAR(box.bottom, item.top, 1.0f);
}

TEST_F(GridRequestsTest, PickingUpToApplyHoldsTheItemAtHalfSize)
{
    Put(kBag, 40, L"Metadata/Items/Currency/Orb", {});
    // Picking up to apply changes only the cursor, which notes the inventory and the item. That
    // differs from SendPickUp, which sends a message at once.
    bag_.PickUpToApply(40);
    EXPECT_EQ(cursor_->GetMode(), UI::GameCursor::BorrowedHalf);
    EXPECT_EQ(cursor_->GetInventoryId(), kBag);
    EXPECT_EQ(cursor_->GetItemId(), 40u);
    EXPECT_TRUE(cursor_->IsOwnSet());
    EXPECT_EQ(recording_.TakeHex(), "") << "the server hears of it only when it is applied";
}

}  // namespace
