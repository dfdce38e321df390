// The trade panel's accept button, status, glows and delay over test items on a session
// without a socket; the trade window's tabs and the sell window's panel over the same;
// and both windows over TCP against the loopback instance server.
#include "ingameui/windows/SellWindow.h"
#include "ingameui/windows/TradePanel.h"
#include "ingameui/windows/TradeWindow.h"

#include "BarePlayer.h"
#include "ItemContentFixture.h"
#include "LoopbackInstanceServer.h"
#include "LoopbackPeer.h"
#include "ingame/ClientWorld.h"
#include "ingameui/items/ItemGrids.h"
#include "items/Components.h"
#include "items/ItemComponentTypes.h"
#include "network/SockAddr.h"
#include "network/instance/SessionFixture.h"
#include "objects/components/InventoryGrid.h"
#include "support/ui/UiHarness.h"
#include "ui/ControlTypes.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/TabContainer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Kind = Items::ItemComponentKind;
using Items::Testing::TypeOf;
namespace F = UI::TradeFlags;

constexpr uint32_t kOwnOffer = 40;
constexpr uint32_t kPartnerOffer = 41;
constexpr UI::TradePanelFlags kTradeFlags{true, true, true, true};
constexpr UI::TradePanelFlags kSellFlags{};
const std::wstring kRemoveSound = L"Audio/Sound Effects/UI/Trade/RemoveItem.ogg";
const std::wstring kAcceptSound = L"Audio/Sound Effects/UI/Trade/AcceptTrade.ogg";

Network::TradeRequestRecord Record(uint32_t id, uint32_t flags, std::wstring name = L"Ada")
{
    Network::TradeRequestRecord record;
    record.requestId = id;
    record.value1 = kOwnOffer;
    record.value2 = kPartnerOffer;
    record.flags = flags;
    record.text = std::move(name);
    return record;
}

struct TradeContent {
    Items::Testing::ItemContent content_;
};

class Trades : public TradeContent, public TestSessions::Sessions {
protected:
    Trades()
    {
        const std::filesystem::path content = std::filesystem::current_path();
        std::filesystem::current_path(Dir());
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        Write("Metadata/Reader.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Stats { } Player { }");
        EnterGame(L"Metadata/Reader");
        std::filesystem::current_path(content);
        own_ = AddOffer(kOwnOffer);
        partner_ = AddOffer(kPartnerOffer);
        Sent();
    }
    ~Trades() override
    {
        harness.RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true);
        session_->Inventories(1).Clear();
    }

    std::shared_ptr<Items::InventoryGrid> AddOffer(uint32_t id)
    {
        Items::InventoryGrid::Header header;
        header.width = 12;
        header.height = 5;
        auto grid = std::make_shared<Items::InventoryGrid>(header);
        session_->Inventories(1).ApplyAdd(id, grid, 0, 0);
        return grid;
    }
    // A ring in the next free cell of the offer.
    void Put(Items::InventoryGrid& offer, uint32_t id)
    {
        auto placed = std::make_shared<Items::PlacedItem>();
        placed->itemId = id;
        placed->item = std::make_shared<Items::Item>(ring_);
        const auto cell = static_cast<int32_t>(offer.Placements().size());
        placed->PlaceAt(cell % 12, cell / 12);
        EXPECT_TRUE(offer.PlaceItem(placed));
    }
    UI::TradePanel& AddPanel(const UI::TradePanelFlags& flags, uint32_t stateFlags = F::HasRoom)
    {
        auto panel = std::make_unique<UI::TradePanel>(*session_, Record(7, stateFlags), L"hint", flags,
                                                      [this](const std::wstring& path) { sounds.push_back(path); });
        UI::TradePanel& made = *panel;
        made.SetPosition(20, 20);
        harness.RootFrame().Children().Append(panel.release());
        return made;
    }
    // `own` and `partner` items in the offers, `viewed` of the partner's hovered.
    void Fill(UI::TradePanel& panel, uint32_t own, uint32_t partner, uint32_t viewed)
    {
        for (uint32_t i = 0; i < own; ++i) Put(*own_, 100 + i);
        for (uint32_t i = 0; i < partner; ++i) Put(*partner_, 200 + i);
        harness.DrawFrame(16);
        for (uint32_t i = 0; i < viewed; ++i) panel.PartnerGrid().SetActiveItem(panel.PartnerGrid().ItemControl(200 + i));
    }
    // Runs the UI clock on by `seconds` in frames of a tenth.
    void Advance(float seconds)
    {
        for (int frames = static_cast<int>(seconds * 10.0f + 0.5f); frames > 0; --frames) harness.DrawFrame(100);
    }

    UiTest::UiHarness harness;
    std::shared_ptr<Items::InventoryGrid> own_, partner_;
    Items::ItemObjectTypeHandle ring_ = [this] {
        auto type = content_.Types().Add(L"Metadata/Items/Rings/Ring", {Kind::Base}, L"Ring");
        TypeOf<Items::BaseType>(type).xSize = 1;
        TypeOf<Items::BaseType>(type).ySize = 1;
        return type;
    }();
    std::vector<std::wstring> sounds;
};

// The accept button, the status line, the grids' second glow flags and the partner's glow
// colour, the delay and its sound, after one update with the flags (and a removal from
// the partner's offer), then the clock run on.
TEST_F(Trades, TheAcceptButtonFollowsTheServersFlagsTheOffersAndARemoval)
{
    struct Case {
        const char* what;
        bool sell;
        uint32_t own, partner, viewed, flags;
        bool removal;
        float elapsed;
        std::wstring accept;
        bool enabled;
        std::wstring status;
        bool ownGlow, partnerGlow;
        uint32_t colour;
        bool delay;
        std::vector<std::wstring> sounds;
    };
    const uint32_t room = F::HasRoom;
    const Case cases[] = {
        {"room and items", false, 1, 1, 1, room, false, 0, L"Accept", true, L"", false, false, 0x0500BA00, false, {}},
        {"accepted here", false, 1, 1, 1, room | F::LocalAccepted, false, 0, L"Cancel Accept", true, L"", true, false,
         0x0500BA00, false, {}},
        {"both accepted", false, 1, 1, 1, room | F::LocalAccepted | F::PartnerAccepted, false, 0, L"Accepted!", false,
         L"", true, true, 0x0500BA00, false, {}},
        {"the partner accepted", false, 1, 1, 1, room | F::PartnerAccepted, false, 0, L"Accept", true, L"", false, true,
         0x0500BA00, false, {}},
        {"no room", false, 1, 1, 1, 0, false, 0, L"Accept", false, L"Not enough space to accept this trade", false,
         false, 0x0500BA00, false, {}},
        {"accepted without room", false, 1, 1, 1, F::LocalAccepted, false, 0, L"Cancel Accept", true, L"", true, false,
         0x0500BA00, false, {}},
        {"a partner item not hovered", false, 0, 2, 1, room, false, 0, L"Accept", false,
         L"Mouse over each item to enable accept", false, false, 0x0500BA00, false, {}},
        {"both offers empty", false, 0, 0, 0, room, false, 0, L"Accept", false, L"", false, false, 0x0500BA00, false,
         {}},
        {"only the own offer", false, 2, 0, 0, room, false, 0, L"Accept", true, L"", false, false, 0x0500BA00, false,
         {}},
        {"a removal", false, 1, 1, 1, room, true, 0, L"Accept (2)", false, L"", false, true, 0x05BA0000, true,
         {kRemoveSound}},
        {"a removal, 1.2 s on", false, 1, 1, 1, room, true, 1.2f, L"Accept (1)", false, L"", false, true, 0x05BA0000,
         true, {kRemoveSound}},
        {"a removal, 2.1 s on", false, 1, 1, 1, room, true, 2.1f, L"Accept", true, L"", false, false, 0x0500BA00, false,
         {kRemoveSound}},
        {"a removal without room", false, 1, 1, 1, 0, true, 0, L"Accept", false, L"Not enough space to accept this trade",
         false, false, 0x0500BA00, false, {}},
        {"a removal leaving both empty", false, 0, 0, 0, room, true, 0, L"Accept", false, L"", false, false, 0x0500BA00,
         false, {}},
        {"sale: the vendor's items need no hover", true, 1, 2, 0, room, false, 0, L"Accept", true, L"", false, false,
         0x0500BA00, false, {}},
        {"sale: a removal has no delay", true, 1, 1, 0, room, true, 0, L"Accept", true, L"", false, false, 0x0500BA00,
         false, {}},
        {"sale: accepted glows nothing", true, 1, 1, 0, room | F::LocalAccepted | F::PartnerAccepted, false, 0,
         L"Accepted!", false, L"", false, false, 0x0500BA00, false, {}},
    };
    for (const Case& c : cases) {
        UI::TradePanel& panel = AddPanel(c.sell ? kSellFlags : kTradeFlags);
        Fill(panel, c.own, c.partner, c.viewed);
        sounds.clear();
        panel.Apply(Record(7, c.flags), c.removal);
        Advance(c.elapsed);
        EXPECT_EQ(panel.AcceptText(), c.accept) << c.what;
        EXPECT_EQ(panel.AcceptButton().IsEnabled(), c.enabled) << c.what;
        EXPECT_EQ(panel.StatusLabel().GetText(), c.status) << c.what;
        EXPECT_EQ(panel.OwnGrid().TradeGlow(), c.ownGlow) << c.what;
        EXPECT_EQ(panel.PartnerGrid().TradeGlow(), c.partnerGlow) << c.what;
        EXPECT_EQ(panel.PartnerGrid().GlowColour(), c.colour) << c.what;
        EXPECT_EQ(panel.DelayRunning(), c.delay) << c.what;
        EXPECT_EQ(sounds, c.sounds) << c.what;
        harness.RootFrame().Children().Delete(&panel);
        session_->Inventories(1).Clear();
        own_ = AddOffer(kOwnOffer);
        partner_ = AddOffer(kPartnerOffer);
    }
}

// The partner takes an item back while the trade could be accepted: the panel hears it
// from the inventory, counts down "Accept (2)", "Accept (1)" with the partner's offer
// glowing red, and lets the player accept again after two seconds, the red gone.
TEST_F(Trades, APartnerRemovalHoldsAcceptingBackForTwoSeconds)
{
    UI::TradePanel& panel = AddPanel(kTradeFlags);
    Fill(panel, 1, 2, 2);
    panel.Apply(Record(7, F::HasRoom));
    ASSERT_TRUE(panel.AcceptButton().IsEnabled());
    sounds.clear();

    partner_->RemoveItem(201);
    EXPECT_FALSE(panel.AcceptButton().IsEnabled());
    EXPECT_EQ(panel.AcceptText(), L"Accept (2)");
    EXPECT_EQ(panel.AcceptButton().GetText(), L"accept (2)");
    EXPECT_EQ(panel.PartnerGrid().GlowColour(), UI::TradePanel::RemovedGlow);
    EXPECT_TRUE(panel.PartnerGrid().TradeGlow());
    EXPECT_EQ(sounds, std::vector<std::wstring>{kRemoveSound});
    std::vector<std::wstring> shown;
    for (int frame = 0; frame < 25; ++frame) {
        harness.DrawFrame(100);
        if (shown.empty() || shown.back() != panel.AcceptText()) shown.push_back(panel.AcceptText());
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Accept (2)", L"Accept (1)", L"Accept"}));
    EXPECT_TRUE(panel.AcceptButton().IsEnabled());
    EXPECT_FALSE(panel.PartnerGrid().TradeGlow());
    EXPECT_EQ(panel.PartnerGrid().GlowColour(), UI::TradePanel::AcceptedGlow);
    EXPECT_EQ(sounds.size(), 1u);

    // An item leaving the player's own offer holds nothing back.
    own_->RemoveItem(100);
    EXPECT_TRUE(panel.AcceptButton().IsEnabled());
    EXPECT_FALSE(panel.DelayRunning());
}

// The partner adds an item: accepting waits until the mouse has been over it, with no
// delay and no sound.
TEST_F(Trades, AnAddedPartnerItemMustBeHoveredBeforeAccepting)
{
    UI::TradePanel& panel = AddPanel(kTradeFlags);
    Fill(panel, 0, 1, 1);
    panel.Apply(Record(7, F::HasRoom));
    ASSERT_TRUE(panel.AcceptButton().IsEnabled());
    Put(*partner_, 300);
    EXPECT_FALSE(panel.AcceptButton().IsEnabled());
    EXPECT_EQ(panel.StatusLabel().GetText(), L"Mouse over each item to enable accept");
    harness.DrawFrame(16);
    panel.PartnerGrid().SetActiveItem(panel.PartnerGrid().ItemControl(300));
    EXPECT_TRUE(panel.AcceptButton().IsEnabled());
    EXPECT_EQ(panel.StatusLabel().GetText(), L"");
    EXPECT_FALSE(panel.DelayRunning());
    EXPECT_TRUE(sounds.empty());
}

// Accept sends 73 with the partner offer's change counter while not accepted and there
// is room; otherwise 74 with a 16-bit 0 unless the other party accepted. Cancel sends 70
// with the trade id.
TEST_F(Trades, TheButtonsSendAcceptWithdrawOrCancel)
{
    partner_->SetChangeWord(0x01020304u);
    const struct {
        const char* what;
        uint32_t flags;
        TestSessions::Bytes sent;
    } cases[] = {
        {"accept", F::HasRoom, {73, 1, 2, 3, 4}},
        {"withdraw", F::HasRoom | F::LocalAccepted, {74, 0, 0}},
        {"nothing once both accepted", F::HasRoom | F::LocalAccepted | F::PartnerAccepted, {}},
        {"no room: withdraw", 0, {74, 0, 0}},
        {"no room, the partner accepted: nothing", F::PartnerAccepted, {}},
    };
    UI::TradePanel& panel = AddPanel(kTradeFlags);
    for (const auto& c : cases) {
        panel.Apply(Record(7, c.flags));
        panel.AcceptButton().OnClicked();
        EXPECT_EQ(Sent(), c.sent) << c.what;
    }
    panel.CancelButton().OnClicked();
    EXPECT_EQ(Sent(), (TestSessions::Bytes{70, 0, 0, 0, 7}));
}

// The window keeps the record a trade's tab was made with: once the other party has
// accepted, every update still carrying that bit sounds again. Names are shown as typed.
TEST_F(Trades, TheWindowSoundsEveryUpdateThatStillCarriesThePartnersAccept)
{
    auto& window = *new UI::TradeWindow([this](const std::wstring& path) { sounds.push_back(path); });
    harness.RootFrame().Children().Append(&window);
    window.SetSession(session_.get());
    const std::wstring name = L"<bold>{Ada}";
    session_->TradeRequestUpdated.Invoke(Record(9, F::HasRoom | F::Active, name));
    session_->TradeRequestUpdated.Invoke(Record(9, F::HasRoom | F::PartnerAccepted, name));
    session_->TradeRequestUpdated.Invoke(Record(9, F::HasRoom | F::PartnerAccepted | F::LocalAccepted, name));
    session_->TradeRequestUpdated.Invoke(Record(9, F::HasRoom, name));
    EXPECT_EQ(sounds, (std::vector<std::wstring>{kAcceptSound, kAcceptSound}));
    // A trade that begins accepted by the other party never sounds.
    sounds.clear();
    session_->TradeRequestUpdated.Invoke(Record(10, F::HasRoom | F::PartnerAccepted, L"Bo"));
    session_->TradeRequestUpdated.Invoke(Record(10, F::HasRoom | F::PartnerAccepted, L"Bo"));
    EXPECT_TRUE(sounds.empty());

    ASSERT_EQ(window.Tabs().GetTabCount(), 2);
    EXPECT_EQ(window.Tabs().Tabs()[0].button->Label()->GetPlainText(), name);
    EXPECT_EQ(window.PanelOf(9)->PartnerLabel().GetText(), name + L"'s Offer");
    EXPECT_EQ(window.SelectedTrade(), 9);
    EXPECT_TRUE(Sent().empty());

    // A trade's end sounds its outcome and takes its tab; the selected one leaves none,
    // and the window goes with its last trade.
    window.SetVisible(true);
    session_->TradeEnded.Invoke(10, 1);
    EXPECT_TRUE(window.IsVisible());
    session_->TradeEnded.Invoke(9, 0);
    EXPECT_FALSE(window.IsVisible());
    EXPECT_EQ(sounds, (std::vector<std::wstring>{L"Audio/Sound Effects/UI/Trade/SuccessfulTrade.ogg",
                                                 L"Audio/Sound Effects/UI/Trade/CancelTrade.ogg"}));
    EXPECT_EQ(window.Tabs().GetTabCount(), 0);
    EXPECT_EQ(window.SelectedTrade(), -1);
    window.CloseButton()->OnClicked();
    EXPECT_TRUE(Sent().empty());
}

// Partner names are other players' words: the tab, the tab list that opens when the tabs
// overflow, and the offer's label show them as they stand, braces and angle brackets too.
TEST_F(Trades, PartnerNamesShowAsTheyStandOnTheTabsInTheTabListAndOverTheOffer)
{
    auto& window = *new UI::TradeWindow([](const std::wstring&) {});
    harness.RootFrame().Children().Append(&window);
    window.SetSession(session_.get());
    const std::vector<std::wstring> names = {L"<red>{x}", L"<bold>{Ada}", L"Bo{", L"}<", L"<size:40>{Cy}"};
    for (size_t i = 0; i < names.size(); ++i)
        session_->TradeRequestUpdated.Invoke(Record(static_cast<uint32_t>(20 + i), F::HasRoom, names[i]));
    UI::TabList& list = *window.Tabs().List();
    ASSERT_EQ(list.Items().size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(window.Tabs().Tabs()[i].button->Label()->GetPlainText(), names[i]);
        EXPECT_EQ(window.PanelOf(static_cast<uint32_t>(20 + i))->PartnerLabel().GetText(), names[i] + L"'s Offer");
        UI::Label& item = *list.Items()[i];
        EXPECT_EQ(item.GetText(), names[i]);
        // A list item draws its display text, which reads no markup.
        EXPECT_EQ(item.GetDisplayText(), names[i]);
    }
}

// The sale: player trades make no panel, the first sale update makes it and later ones
// update that one; the close button asks to cancel (70 with 0) and leaves the window
// open; the sale's end removes the panel, other ends do not.
TEST_F(Trades, TheSellWindowShowsTheVendorSaleAndItsCloseOnlyAsks)
{
    auto& window = *new UI::SellWindow([this](const std::wstring& path) { sounds.push_back(path); });
    harness.RootFrame().Children().Append(&window);
    window.CloseButton()->OnClicked();
    EXPECT_TRUE(Sent().empty());
    window.SetSession(session_.get());
    session_->TradeRequestUpdated.Invoke(Record(9, F::HasRoom | F::Active));
    EXPECT_EQ(window.Panel(), nullptr);
    Network::TradeRequestRecord sale = Record(0, F::HasRoom, L"");
    session_->TradeRequestUpdated.Invoke(sale);
    UI::TradePanel* panel = window.Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->OwnGrid().Hint().GetText(), L"Place your items here to offer them to the vendor");
    EXPECT_FALSE(panel->PartnerGrid().MustView());
    EXPECT_EQ(window.GetWidth(), panel->GetWidth());
    EXPECT_EQ(window.GetHeight(), panel->GetY() + panel->GetHeight());
    sale.flags = F::HasRoom | F::LocalAccepted;
    session_->TradeRequestUpdated.Invoke(sale);
    EXPECT_EQ(window.Panel(), panel);
    EXPECT_EQ(panel->AcceptText(), L"Cancel Accept");

    window.SetVisible(true);
    window.CloseButton()->OnClicked();
    EXPECT_EQ(Sent(), (TestSessions::Bytes{70, 0, 0, 0, 0}));
    EXPECT_TRUE(window.IsVisible());
    session_->TradeEnded.Invoke(9, 1);
    EXPECT_EQ(window.Panel(), panel);
    session_->TradeEnded.Invoke(0, 1);
    EXPECT_EQ(window.Panel(), nullptr);
    EXPECT_TRUE(sounds.empty());
}

// --- over TCP ---

std::array<uint8_t, 64> Keys()
{
    std::array<uint8_t, 64> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(0x3C ^ (i * 5));
    return keys;
}

TestPeers::Bytes TradeState(uint32_t id, uint32_t flags, std::u16string name)
{
    return TestPeers::ByteWriter().U8(75).U32(id).U32(kOwnOffer).U32(kPartnerOffer).U32Le(flags).WideString(name);
}

// The trade and sell windows bound to a session against a loopback instance server that
// runs `script` after the login.
class TradeRoad {
public:
    TradeRoad(std::vector<TestPeers::Bytes> afterLogin, std::vector<TestPeers::ScriptStep> requests)
        : peer_(Script(std::move(afterLogin), std::move(requests))),
          session_(world_, {Network::SockAddr::FromIpv4({127, 0, 0, 1}, peer_.Port())}, 7, L"Wren",
                   Network::SessionKeyBlock(Keys()), [this] { return clock_; })
    {
        trade = new UI::TradeWindow([](const std::wstring&) {});
        sell = new UI::SellWindow([](const std::wstring&) {});
        harness_.RootFrame().Children().Append(trade);
        harness_.RootFrame().Children().Append(sell);
        trade->SetSession(&session_);
        sell->SetSession(&session_);
    }
    ~TradeRoad()
    {
        trade->SetSession(nullptr);
        sell->SetSession(nullptr);
    }
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end &&
               session_.GetState() != Network::InstanceSession::Failed) {
            clock_ += 5;
            session_.Tick(clock_, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    std::string Finish() { return peer_.Finish(); }

    UI::TradeWindow* trade = nullptr;
    UI::SellWindow* sell = nullptr;

private:
    TestPeers::Script Script(std::vector<TestPeers::Bytes> afterLogin, std::vector<TestPeers::ScriptStep> requests)
    {
        server_.expectedName = u"Wren";
        server_.expectedTicket = 7;
        server_.keyBlock = Keys();
        TestPeers::Script steps{TestPeers::InstanceScripts::AwaitLogin(server_, std::move(afterLogin))};
        for (auto& step : requests) steps.push_back(std::move(step));
        return steps;
    }

    // The login step keeps a reference to the server's state: it lives as long as the peer.
    TestPeers::InstanceServerState server_;
    TestPeers::LoopbackPeer peer_;
    UiTest::UiHarness harness_;
    InGame::ClientWorld world_;
    uint64_t clock_ = 1000;
    Network::InstanceSession session_;
};

// Two trades give two tabs and the sale goes to the sell window only; choosing the second
// tab sends 69 with its trade, the window's close cancels that one alone (70), and the
// next choice is the server's next request: no other cancel came between.
TEST(TradeLoopback, TwoTradesTwoTabsAndTheCloseCancelsOnlyTheSelectedOne)
{
    using namespace TestPeers;
    const auto chose = std::make_shared<HeardFields>(), cancelled = std::make_shared<HeardFields>(),
               choseAgain = std::make_shared<HeardFields>();
    const uint32_t room = F::HasRoom;
    TradeRoad road({TradeState(5, room | F::Active | F::RequestAccepted, u"Ada"),
                    TradeState(6, room | F::RequestAccepted, u"Bo"), TradeState(0, room, u"")},
                   {InstanceScripts::AwaitRequest(69, {4}, chose), InstanceScripts::AwaitRequest(70, {4}, cancelled),
                    InstanceScripts::AwaitRequest(69, {4}, choseAgain)});
    UI::TradeWindow* trade = road.trade;

    ASSERT_TRUE(road.PumpUntil([&] { return road.sell->Panel() != nullptr; }));
    ASSERT_EQ(trade->Tabs().GetTabCount(), 2);
    EXPECT_EQ(trade->Entries()[0].tradeId, 5u);
    EXPECT_EQ(trade->Entries()[1].tradeId, 6u);
    EXPECT_EQ(trade->PanelOf(0), nullptr);
    EXPECT_EQ(trade->SelectedTrade(), 5);

    trade->Tabs().SelectTab(1);
    EXPECT_EQ(trade->SelectedTrade(), 6);
    trade->CloseButton()->OnClicked();
    trade->Tabs().SelectTab(0);
    ASSERT_TRUE(road.PumpUntil([&] { return choseAgain->Heard(); }));
    EXPECT_EQ(chose->Fields(), std::vector<uint32_t>{6});
    EXPECT_EQ(cancelled->Fields(), std::vector<uint32_t>{6});
    EXPECT_EQ(choseAgain->Fields(), std::vector<uint32_t>{5});
    trade->SetSession(nullptr);
    road.sell->SetSession(nullptr);
    EXPECT_EQ(trade->Tabs().GetTabCount(), 0);
    EXPECT_EQ(road.Finish(), "");
}

// A second trade that the server makes the active one brings its tab forward, and the tab
// change is told to the server as any other (69 with that trade); an update that keeps the
// selected trade active sends nothing.
TEST(TradeLoopback, ATradeTheServerMakesActiveIsSelectedAndAnswered)
{
    using namespace TestPeers;
    const auto chose = std::make_shared<HeardFields>();
    const uint32_t room = F::HasRoom;
    TradeRoad road({TradeState(5, room | F::Active | F::RequestAccepted, u"Ada"),
                    TradeState(5, room | F::Active | F::RequestAccepted | F::PartnerAccepted, u"Ada"),
                    TradeState(6, room | F::Active | F::RequestAccepted, u"Bo")},
                   {InstanceScripts::AwaitRequest(69, {4}, chose)});
    ASSERT_TRUE(road.PumpUntil([&] { return chose->Heard(); }));
    EXPECT_EQ(chose->Fields(), std::vector<uint32_t>{6});
    EXPECT_EQ(road.trade->SelectedTrade(), 6);
    EXPECT_EQ(road.trade->Tabs().GetSelectedTab(), 1);
    EXPECT_EQ(road.Finish(), "");
}

}  // namespace
