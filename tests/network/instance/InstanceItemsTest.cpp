/*
 * Checks how a session keeps inventories, gems and passive points in step with server messages,
 * and which requests it sends for items. Helpers build item types, gems, socketed items and small
 * grids; the tests add these to the session's inventory sets directly or let messages create them,
 * then compare events, item state and sent bytes. Item types and their tables are shared by the
 * whole run, so a path keeps the class and components it was first made with. The last test leaves
 * the in-memory fixture session aside and talks over TCP to a scripted server.
 */
#include "SessionFixture.h"
#include "ItemTypeFixture.h"
#include "LoopbackInstanceServer.h"
#include "items/Components.h"
#include "objects/ItemVisualFixture.h"
#include "objects/Life.h"
#include "objects/BarePlayer.h"
#include "actions/CharacterPassiveSkills.h"
#include "file/PackFile.h"
#include "objects/Player.h"
#include "support/TestSupport.h"
#include "objects/StatsTableFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestSessions::Bytes;
using Kind = Items::ItemComponentKind;

// The item types of this program, and the tables a Life component reads, kept for the
// whole run.
Items::Testing::ItemTypes& Types()
{
    // The tables are registered before the static item types are built. Both statics are made on
    // the first call only; the handles in keep are built first and so destroyed last, which keeps
    // the two empty tables loaded for as long as the types exist.
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    TestObjects::RegisterItemVisualTables();
    TestObjects::RegisterStatsTable();
    static const std::vector<Resource::ResourceHandle> keep = {
        Data::GetTableFromBytes<Data::MiscAnimated_Row>(manager, Data::TableWriter(8).Bytes()),
        Data::GetTableFromBytes<Data::BuffDefinitions_Row>(manager, Data::TableWriter(75).Bytes())};
    static Items::Testing::ItemTypes types;
    return types;
}

// Each path made once for the run.
Items::ItemObjectTypeHandle TypeOfClass(const wchar_t* path, int32_t itemClass, std::vector<Kind> more = {})
{
    // A repeated path returns the handle from the first call and ignores the class and components
    // passed this time, so callers must use one path for one combination. The reference into the
    // map stays valid, as std::map does not move its entries.
    static std::map<std::wstring, Items::ItemObjectTypeHandle> made;
    auto& type = made[path];
    if (type) return type;
    std::vector<Kind> kinds = {Kind::Base};
    kinds.insert(kinds.end(), more.begin(), more.end());
    type = Types().Add(path, kinds);
    Items::Testing::TypeOf<Items::BaseType>(type).itemClass = itemClass;
    // Only types with a gem component have a SkillGemType to write to, so the level limit is set
    // under this condition.
    if (std::find(more.begin(), more.end(), Kind::SkillGem) != more.end())
        Items::Testing::TypeOf<Items::SkillGemType>(type).maxLevel = 20;
    return type;
}

// A gem at level 1 of 20 whose next level needs 100.
std::unique_ptr<Items::Item> Gem(uint32_t experience)
{
    // Experience 99 is one below the next threshold and counts as ready to level; Gem(90) has room
    // for 9 more.
    auto gem = std::make_unique<Items::Item>(TypeOfClass(L"Metadata/Items/Gems/Spark", 4, {Kind::SkillGem}));
    auto& state = *gem->Get<Items::SkillGem>();
    state.level = 1;
    state.currentThreshold = 0;
    state.nextThreshold = 100;
    state.experience = experience;
    return gem;
}

// An item with one group of sockets holding these gems (null: empty socket).
std::shared_ptr<Items::Item> Socketed(std::vector<std::unique_ptr<Items::Item>> gems)
{
    auto item = std::make_shared<Items::Item>(TypeOfClass(L"Metadata/Items/Rings/Band", 7, {Kind::Sockets}));
    auto& sockets = *item->Get<Items::Sockets>();
    // The group's size is the number of entries, empty ones included: three entries with a null in
    // the middle make one group of three sockets. The item takes over the gems, so raw pointers to
    // them hold as long as it lives.
    sockets.groups = {static_cast<uint8_t>(gems.size())};
    for (size_t i = 0; i < gems.size(); ++i) sockets.items[i] = std::move(gems[i]);
    return item;
}

// An inventory of 4 by 4 cells holding the items at (0, 0), (1, 0), ...
std::shared_ptr<Items::InventoryGrid> Grid(bool restricted, uint32_t kind,
                                          std::vector<std::pair<uint32_t, std::shared_ptr<Items::Item>>> items)
{
    Items::InventoryGrid::Header header;
    header.kind = kind;
    header.width = 4;
    header.height = 4;
    header.restricted = restricted;
    auto grid = std::make_shared<Items::InventoryGrid>(header);
    // Items go side by side along the top row, so with a width of 4 at most four single-cell items
    // fit. The position is set on the placement first, since PlaceItem takes none of its own.
    int32_t x = 0;
    for (auto& [id, item] : items) {
        auto placed = std::make_shared<Items::PlacedItem>();
        placed->itemId = id;
        placed->item = std::move(item);
        placed->PlaceAt(x++, 0);
        grid->PlaceItem(placed);
    }
    return grid;
}

// Makes the shared item types and tables ready before a test starts, and writes the Mortal object
// type. It has Stats and Life components but no life stat, so a character of this type counts as
// dead.
class SessionItems : public TestSessions::Sessions {
protected:
    SessionItems()
    {
        Types();
        Write("Metadata/Mortal.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Stats { } Life { }");
    }
};

}  // namespace

TEST_F(SessionItems, InventoryMessagesGoToTheSetTheirByteNames)
{
    EnterGame();
    TestPeers::ByteWriter add;
    // Set 1, inventory 7: kind 0, slot 3, 2 by 2, no flags, no items; then the two bytes.
    add.U8(82).U8(1).U32(7).U8(0).U8(3).U8(2).U8(2).U8(0).U8(0).U8(0).U32(0).U8(1).U8(0);
    Receive(add);
    Tick();
    ASSERT_NE(session_->Inventories(1).FindInventory(7), nullptr);
    // Slot 3 of set 1 now maps to inventory 7, while set 0 knows nothing of it: the same inventory
    // number can exist in either set on its own.
    EXPECT_EQ(session_->Inventories(1).SlotInventory(3), 7u);
    EXPECT_EQ(session_->Inventories(0).FindInventory(7), nullptr);

    TestPeers::ByteWriter change;
    change.U8(81).U8(5).U32(7).U32(9).U32(0).U32(0);   // any non-zero byte is set 1
    Receive(change);
    Tick();
    EXPECT_EQ(session_->Inventories(1).FindInventory(7)->ChangeWord(), 9u);

    // Written out as raw bytes: the set, then the inventory number with its high byte first, so 0,
    // 0, 0, 7 is 7.
    Receive({83, 1, 0, 0, 0, 7});
    Tick();
    EXPECT_EQ(session_->Inventories(1).FindInventory(7), nullptr);
    // Set 0 never held inventory 7, and its removal from set 1 does not matter here. Such a
    // removal is an error that leaves Tick as an exception, not one that is passed over.
    Receive({83, 0, 0, 0, 0, 7});
    try {
        Tick();
        FAIL() << "removing an unknown inventory went through";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Got an inventory set remove for an inventory that isn't in the set");
    }
}

TEST_F(SessionItems, ItemsOfTypesTheRegisterLacksReadAsNoneAndPlayGoesOn)
{
    EnterGame();
    std::vector<std::pair<std::wstring, size_t>> lines;
    session_->ChatReceived.AddFixed([&](const std::wstring& sender, const std::wstring& text,
                                        const std::vector<Items::ChatLink>& links, uint8_t) {
        // ASSERT_EQ only leaves the handler, not the test. If the count were wrong no line would
        // be stored, and the comparison of lines after the Tick would fail.
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].key, 2u);
        EXPECT_EQ(links[0].item.item, nullptr);
        lines.push_back({sender + L":" + text, links.size()});
    });
    // A chat line linking an item of type 0xDEADBEEF, which only its type id stands for;
    // then inventory 7 made with such an entry at (0, 0), and a change adding another at
    // (1, 1).
    TestPeers::ByteWriter bytes;
    bytes.U8(5).WideString(u"bob").WideString(u"see").U8(0).U8(1).U32(2).U32(0xDEADBEEF);
    bytes.U8(82).U8(1).U32(7).U8(0).U8(3).U8(2).U8(2).U8(0).U8(0).U8(0).U32(1).U32(3).U8(0).U8(0).U32(0xDEADBEEF);
    bytes.U8(1).U8(0);
    bytes.U8(81).U8(1).U32(7).U32(9).U32(0).U32(1).U32(4).U8(1).U8(1).U32(0xDEADBEEF);
    // All three messages arrive together. Reading too many or too few bytes for an unknown item
    // would throw off the messages behind it, so the later checks also prove that the reader
    // stayed aligned.
    Receive(bytes);
    Tick();
    EXPECT_EQ(lines, (std::vector<std::pair<std::wstring, size_t>>{{L"bob:see", 1}}));
    const auto grid = session_->Inventories(1).FindInventory(7);
    ASSERT_NE(grid, nullptr);
    // The change took effect, since its word 9 is stored, but neither entry was placed and both
    // cells report item id 0.
    EXPECT_EQ(grid->ChangeWord(), 9u);
    EXPECT_TRUE(grid->Placements().empty());
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 1}}) EXPECT_EQ(grid->ItemIdAt(x, y), 0u);
    EXPECT_EQ(session_->GetState(), Network::InstanceSession::InGame);
}

// The passive screen counts its points from the record's level: a level-up reaches it
// before the server's next allocation does.
TEST_F(SessionItems, TheLocalCharactersPassiveRecordFollowsItsLevelFromEntering)
{
    // The passive graph is the sample's.
    const auto pack = File::PackFile::Open((TestSupport::BuildDir() / "Content.dskp").wstring(), false);
    // The pack has to be set before the character enters, as the passive record made then reads
    // its graph from it. The guard clears the pointer even when an ASSERT returns early, and being
    // declared after pack it runs before the pack is destroyed.
    File::SetProcessPack(pack.get());
    struct Unset {
        ~Unset() { File::SetProcessPack(nullptr); }
    } unset;
    ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
    Write("Metadata/Hero.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Player { }");
    Game::GameObject& hero = EnterGame(L"Metadata/Hero");
    // The record stands from entering, before the server's first allocation.
    const Actions::CharacterPassiveSkills* passives = session_->PassiveSkills();
    ASSERT_NE(passives, nullptr);
    EXPECT_EQ(passives->Level(), 1u);
    EXPECT_EQ(passives->PointsLeft(), 0u);
    // Notes the level the record holds at the moment it reports a change of points, which shows
    // that the level is already updated when listeners are called.
    struct Points : Actions::CharacterPassiveSkillsListener {
        void OnAllocated(Actions::CharacterPassiveSkills&, const Actions::PassiveSkillRow&) override {}
        void OnUnallocated(Actions::CharacterPassiveSkills&, const Actions::PassiveSkillRow&) override {}
        void OnPointsChanged(Actions::CharacterPassiveSkills& skills) override { levels.push_back(skills.Level()); }
        std::vector<uint32_t> levels;
    } points;
    // The session hands out a const record, but adding a listener needs a mutable one.
    auto& record = const_cast<Actions::CharacterPassiveSkills&>(*passives);
    record.AddListener(&points);
    // Thresholds of 0 make any experience the highest level.
    Game::Player& player = *Game::GetPlayerComponent(hero);
    player.SetExperience(1);
    ASSERT_GT(player.Level(), 1);
    // A vector of one value also checks the number of calls: the jump over many levels is reported
    // once, with the final level.
    EXPECT_EQ(points.levels, std::vector<uint32_t>{static_cast<uint32_t>(player.Level())});
    // Level 1 gives no points and each further level gives one, so a character at level 10 with
    // nothing allocated would have 9.
    EXPECT_EQ(passives->PointsLeft(), static_cast<uint32_t>(player.Level()) - 1);
    // The listener is a local of this test while the record belongs to the session, so it must be
    // taken off before it goes out of scope.
    record.RemoveListener(&points);
    File::SetProcessPack(nullptr);
}

TEST_F(SessionItems, GemExperienceStopsOneBelowTheNextLevelInEquipmentOnly)
{
    EnterGame();
    std::vector<std::unique_ptr<Items::Item>> equipped;
    equipped.push_back(Gem(90));
    equipped.push_back(nullptr);
    equipped.push_back(Gem(99));   // already ready: skipped
    auto holder = Socketed(std::move(equipped));
    // A raw pointer is enough to recognise the gem later: holder keeps the item alive, and the
    // grid shares that item without copying it.
    const Items::Item* first = holder->Get<Items::Sockets>()->items[0].get();
    std::vector<std::unique_ptr<Items::Item>> stored;
    stored.push_back(Gem(10));
    auto carried = Socketed(std::move(stored));
    const Items::Item* bagged = carried->Get<Items::Sockets>()->items[0].get();

    Game::InventorySet& set = session_->Inventories(0);
    // Inventory 3 is the restricted one and stands for equipment; inventory 4 is an ordinary bag,
    // and inventory 5 is empty.
    set.ApplyAdd(3, Grid(true, 2, {{40, holder}}), 0, 0);
    set.ApplyAdd(4, Grid(false, 1, {{41, carried}}), 0, 0);
    set.ApplyAdd(5, Grid(false, 14, {}), 0, 0);
    // A non-zero word in both inventories makes it visible which of them the experience touches.
    set.FindInventory(3)->SetChangeWord(6);
    set.FindInventory(4)->SetChangeWord(6);

    std::vector<std::string> raised;
    session_->GemExperienceChanged.AddFixed([&](const Items::Item* gem, uint32_t inventory, uint32_t item) {
        // The leading number tells the two events apart, 21 for changed experience and 20 for a
        // gem ready to level. The 1 or 0 behind it says whether the gem is the one at 90.
        raised.push_back("21 " + std::to_string(gem == first) + " " + std::to_string(inventory) + " " +
                         std::to_string(item));
    });
    session_->GemLevelReady.AddFixed([&](const Items::Item* gem, uint32_t inventory, uint32_t item) {
        raised.push_back("20 " + std::to_string(gem == first) + " " + std::to_string(inventory) + " " +
                         std::to_string(item));
    });
    TestPeers::ByteWriter amount;
    amount.U8(84).U32(1000);
    Receive(amount);
    Receive({84, 0, 0, 0, 0});   // nothing
    Tick();
    // The gem at 90 gets 1000 but stops at 99, one below its threshold of 100, and crossing into
    // readiness raises the second event after the first. The full gem, the empty socket and the
    // message with amount 0 raise nothing.
    EXPECT_EQ(raised, (std::vector<std::string>{"21 1 3 40", "20 1 3 40"}));
    EXPECT_EQ(first->Get<Items::SkillGem>()->experience, 99u);
    EXPECT_EQ(bagged->Get<Items::SkillGem>()->experience, 10u);
    // Giving experience resets the change word of the equipment inventory to 0, while the bag,
    // which was skipped, keeps its 6.
    EXPECT_EQ(set.FindInventory(3)->ChangeWord(), 0u);
    EXPECT_EQ(set.FindInventory(4)->ChangeWord(), 6u);
}

TEST_F(SessionItems, UsingAnItemNeedsALiveCharacterOnlyForItsClasses)
{
    EnterGame(L"Metadata/Mortal");   // life 0: no life stat
    Game::InventorySet& set = session_->Inventories(0);
    set.ApplyAdd(1, Grid(false, 1,
                         {{10, std::make_shared<Items::Item>(TypeOfClass(L"Metadata/Items/Flasks/Red", 2))},
                          {11, std::make_shared<Items::Item>(TypeOfClass(L"Metadata/Items/Currency/Scroll", 5))}}),
                 0, 0);
    ASSERT_FALSE(Game::GetLifeComponent(*world_.LocalPlayer())->IsAlive());
    struct Case {
        uint32_t inventory, item;
        bool sent;
    };
    // With a dead character the flask of class 2 is refused and the scroll of class 5 goes
    // through. The last two cases name an item and an inventory that do not exist. A refusal
    // returns false and sends nothing.
    const Case cases[] = {{1, 10, false}, {1, 11, true}, {1, 12, false}, {2, 10, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(session_->UseItem(c.inventory, c.item), c.sent) << c.item;
        TestPeers::ByteWriter use;
        use.U8(36).U32(c.inventory).U32(c.item);
        EXPECT_EQ(Sent(), c.sent ? use.Take() : Bytes{}) << c.item;
    }
}

TEST_F(SessionItems, DismissingAGemsLevelUpMarksItAndNamesTheSocket)
{
    std::vector<std::unique_ptr<Items::Item>> gems;
    gems.push_back(nullptr);
    gems.push_back(Gem(99));
    auto holder = Socketed(std::move(gems));
    const Items::Item* gem = holder->Get<Items::Sockets>()->items[1].get();
    session_->Inventories(0).ApplyAdd(3, Grid(true, 2, {{40, holder}}), 0, 0);
    // Drops whatever the session has sent so far, so that the next comparison sees the dismissals
    // alone.
    Sent();
    // The item has two sockets and only socket 1 holds a gem: 0 is empty, 2 is the first index
    // past the end and 6 lies well beyond it.
    for (uint32_t socket : {0u, 2u, 6u}) session_->DismissGemLevelUp(3, 40, socket);   // empty, past the sockets
    session_->DismissGemLevelUp(3, 41, 1);                                              // no such item
    EXPECT_EQ(Sent(), Bytes{});
    session_->DismissGemLevelUp(3, 40, 1);
    TestPeers::ByteWriter dismiss;
    dismiss.U8(93).U32(3).U32(40).U32(1);
    EXPECT_EQ(Sent(), dismiss.Take());
    // The flag is set locally as soon as the request is made, without waiting for an answer from
    // the server.
    EXPECT_EQ(gem->Get<Items::SkillGem>()->gemFlags, Items::SkillGem::NoLevelUpHint);
}

// Every item request through a real session over TCP to the loopback instance server,
// which reads each by its own field widths: the fields must come in the order and the
// widths the server reads, whatever the session's message classes say.
TEST_F(SessionItems, ItemRequestsReachTheServerInTheirFieldOrderAndWidths)
{
    using Call = std::function<void(Network::InstanceSession&)>;
    struct Case {
        uint8_t id;
        std::vector<uint8_t> widths;
        Call call;
        std::vector<uint32_t> fields;
    };
    // Fields are listed in the order they are sent, which can differ from the arguments:
    // PickUpItem sends its second argument first. Values such as 0x01020304 have four different
    // bytes, so a wrong byte order shows up, and 0xFFFFFFFE checks that large numbers arrive
    // whole. An offer without a position sends 255 for both coordinates.
    const std::vector<Case> cases = {
        {17, {4, 4}, [](auto& s) { s.PickUpItem(0x01020304, 0x0A0B0C0D); }, {0x0A0B0C0D, 0x01020304}},
        {19, {4, 4, 4}, [](auto& s) { s.PlaceItemAt(7, 11, 4); }, {7, 11, 4}},
        {20, {4, 4, 4}, [](auto& s) { s.UnsocketGem(7, 40, 5); }, {7, 40, 5}},
        {21, {4, 4, 4}, [](auto& s) { s.SocketGem(7, 40, 2); }, {7, 40, 2}},
        {28, {4, 4}, [](auto& s) { s.MergeStack(7, 0x80000001); }, {7, 0x80000001}},
        {36, {4, 4}, [](auto& s) { EXPECT_TRUE(s.UseItem(1, 11)); }, {1, 11}},
        {37, {4, 4, 4, 4}, [](auto& s) { s.ApplyItem(1, 11, 3, 40); }, {1, 11, 3, 40}},
        {48, {4, 4, 4, 4, 1}, [](auto& s) { s.PlaceReferencedItem(90, 7, 3, 2, 0xAB); }, {90, 7, 3, 2, 0xAB}},
        {49, {4, 4, 4, 4, 1}, [](auto& s) { s.SocketReferencedGem(91, 7, 40, 1, 6); }, {91, 7, 40, 1, 6}},
        {71, {4, 4, 1, 1}, [](auto& s) { s.OfferTradeItem(7, 40); }, {7, 40, 255, 255}},
        {71, {4, 4, 1, 1}, [](auto& s) { s.OfferTradeItem(7, 40, 3, 0); }, {7, 40, 3, 0}},
        {72, {4}, [](auto& s) { s.WithdrawTradeItem(0xFFFFFFFE); }, {0xFFFFFFFE}},
        {98, {2, 4}, [](auto& s) { s.MoveItemToStashTab(0x0102, 40); }, {0x0102, 40}},
        {99, {2, 4}, [](auto& s) { s.MoveItemFromStashTab(3, 40); }, {3, 40}},
        {109, {4, 4}, [](auto& s) { s.ReclaimCosmeticEffect(7, 40); }, {7, 40}},
        {39, {4, 4, 4}, [](auto& s) { s.SplitStack(7, 40, 19); }, {7, 40, 19}},
    };

    using namespace TestPeers;
    InstanceServerState server;
    // Name, ticket and key block must equal those given to the session below, or the login step of
    // the script would not be met.
    server.expectedName = u"Wren";
    server.expectedTicket = 5;
    server.keyBlock = TestSessions::TestKeyBlock();
    Script script = {InstanceScripts::AwaitLogin(server, {})};
    std::vector<std::shared_ptr<HeardFields>> heard;
    // The script expects the requests in the order of the cases, so the calls further down must
    // run in that order too. The peer and the test share each HeardFields, which is how the values
    // get back here.
    for (const Case& c : cases) {
        heard.push_back(std::make_shared<HeardFields>());
        script.push_back(InstanceScripts::AwaitRequest(c.id, c.widths, heard.back()));
    }
    LoopbackPeer peer(script);

    InGame::ClientWorld world;
    // The session's clock reads this variable by reference, so it is declared first and outlives
    // the session.
    uint64_t clock = 1000;
    Network::InstanceSession session(world, {Network::SockAddr::FromIpv4({127, 0, 0, 1}, peer.Port())}, 5, L"Wren",
                                     Network::SessionKeyBlock(TestSessions::TestKeyBlock()), [&] { return clock; });
    // UseItem sends only for an item it can find, so the scroll must lie in inventory 1 before the
    // calls are made. The other requests go out without such an entry.
    session.Inventories(0).ApplyAdd(
        1, Grid(false, 1, {{11, std::make_shared<Items::Item>(TypeOfClass(L"Metadata/Items/Currency/Scroll", 5))}}), 0,
        0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Each pass moves the session's own clock by 5 and sleeps a millisecond of real time so the
    // connection can proceed. The limit of ten real seconds keeps a failed login from hanging the
    // test.
    while (session.GetState() == Network::InstanceSession::Connecting && std::chrono::steady_clock::now() < end) {
        clock += 5;
        session.Tick(clock, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(session.GetState(), Network::InstanceSession::Connected);
    for (const Case& c : cases) c.call(session);
    // Finish comes before the fields are read, so that the script has run its course; an empty
    // string means it met no error. The session is not ticked after the calls, which means the
    // requests leave when they are made.
    EXPECT_EQ(peer.Finish(), "");
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(heard[i]->Fields(), cases[i].fields) << "message " << int(cases[i].id);
}
