// The world panel over a session without a socket and a local player whose quest flags
// the server changes: the pins' icons from flags and waypoints, the map's connections,
// blockages, routes, player mark and travel requests, the waypoint card, the quest
// detail's reward text, the quest list's order and selection, and the panel's tabs.
#include "BarePlayer.h"
#include "PlayerState.h"
#include "TableFixtures.h"
#include "network/instance/SessionFixture.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "data/QuestTables.h"
#include "ingameui/social/MapPin.h"
#include "ingameui/social/QuestDetailPanel.h"
#include "ingameui/social/QuestList.h"
#include "ingameui/social/WaypointPopup.h"
#include "ingameui/social/WorldMapView.h"
#include "ingameui/social/WorldPanel.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "Resource/ResourceManager.h"
#include "support/ui/UiHarness.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Popup.h"
#include "ui/controls/Scrollbar.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/TabContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Data::NoQuestFlag;
using Data::NoRowIndex;

// Areas (row: hash): 0 a town with a waypoint (11, waypoint bit 0), 1 the flats (12, bit
// 1), 2 the caves (13), 3 an area of act 2 (14, bit 2).
// Pins of act 1: 0 camp (town, reveal 1, visit 2, its own card art), 1 flats (areas 1 and 2,
// reveal 3, visit 4), 2 caves (area 2, reveal 5, visit 6), 3 shrine (no areas, reveal 7,
// visit 8), 5 the caves' second pin (area 2, reveal 5, visit 6); pin 4 lies in act 2.
// Connections: 0 camp-flats, 1 flats-caves (blocked by 20 until 21, out of routes on 20
// until 21), 2 camp-shrine, 3 caves-second caves, 4 camp to act 2.
class WorldMap : public TestSessions::Sessions {
protected:
    WorldMap()
    {
        PutTables();
        // The local player "Hero" with a Player component, then the UI over the sample art.
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        Write("Metadata/Member.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Player { }");
        local_ = &Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(L"Metadata/Member", resources_, reg_));
        TestObjects::ReadPlayerState(Local(), L"Hero", 0);
        world_.GetObjectManager().FlushPending();
        Assign(*local_);
        Sent();
        ui_ = std::make_unique<UiTest::UiHarness>();
    }
    Game::Player& Local()
    {
        return *Game::GetPlayerComponent(*local_);
    }
    // The server's change of the player's current quest flag set: these flags set.
    void SetQuestFlags(const std::vector<uint32_t>& flags) { TestObjects::SetQuestFlags(Local(), flags); }

    void PutTables()
    {
        Data::TableWriter stats(Data::Stats_Row::RowBytes);
        const struct {
            const wchar_t* id;
            uint32_t kind;
            const wchar_t* text;
        } statRows[] = {{L"life", 0, L"to Life"}, {L"fire", 1, L"to Fire Resistance"}, {L"armour", 2, L"to Armour"}};
        for (const auto& s : statRows) {
            const uint32_t r = stats.AddRow();
            stats.String(r, 0, s.id);
            stats.U32(r, 7, s.kind);
            stats.String(r, 12, s.text);
            stats.U32(r, 19, NoRowIndex);
            stats.U32(r, 23, NoRowIndex);
        }
        tables_.Put<Data::Stats_Row>(stats);
        tables_.Put<Data::Difficulties_Row>(Data::Testing::IdRows(12, {L"Standard", L"Harsh", L"Grim"}));
        PutAreas({{L"town", 11, NoRowIndex, {}, {}, NoRowIndex, 0, true, 0, 1, true},
                  {L"flats", 12, NoRowIndex, {}, {}, NoRowIndex, 4, false, 0, 1, true},
                  {L"caves", 13, NoRowIndex, {}, {}, NoRowIndex, 7, false, 0, 1, false},
                  {L"far", 14, NoRowIndex, {}, {}, NoRowIndex, 9, false, 0, 2, true}});
        struct Pin {
            const wchar_t* id;
            int32_t act, x, y;
            std::vector<uint32_t> areas;
            uint32_t waypoint;
            std::vector<uint32_t> reveal;
            uint32_t visit;
            const wchar_t* description;
            const wchar_t* art;
        };
        const Pin pins[] = {
            {L"camp", 1, 100, 100, {0}, 0, {1}, 2, L"", L"ShoreCamp"},
            {L"flats", 1, 200, 100, {1, 2}, 1, {3}, 4, L"Wet sand.", L""},
            {L"caves", 1, 200, 200, {2}, NoRowIndex, {5}, 6, L"", L""},
            {L"shrine", 1, 100, 200, {}, NoRowIndex, {7}, 8, L"", L""},
            {L"far", 2, 50, 50, {3}, 3, {9}, 10, L"", L""},
            {L"caves again", 1, 300, 200, {2}, NoRowIndex, {5}, 6, L"", L""},
        };
        Data::TableWriter p(88);
        for (const Pin& pin : pins) {
            const uint32_t r = p.AddRow();
            p.String(r, 0, pin.id);
            p.I32(r, 4, pin.x);
            p.I32(r, 8, pin.y);
            p.Ref(r, 12, pin.waypoint);
            p.RefList(r, 20, pin.areas);
            p.String(r, 28, std::wstring(L"Pin ") + pin.id);
            p.String(r, 32, pin.description);
            p.U32List(r, 36, pin.reveal);
            p.U32(r, 44, pin.visit);
            p.I32(r, 48, pin.act);
            p.RefList(r, 52, {});
            p.RefList(r, 60, pin.areas);
            p.Ref(r, 68, pin.waypoint);
            p.Ref(r, 76, NoRowIndex);
            p.String(r, 84, pin.art);
        }
        tables_.Put<Data::MapPins_Row>(p);
        const struct {
            uint32_t a, b, shown, cleared, blocked, unblocked;
        } connections[] = {
            {0, 1, 30, 31, NoQuestFlag, NoQuestFlag}, {1, 2, 20, 21, 20, 21}, {0, 3, 30, 31, NoQuestFlag, NoQuestFlag},
            {2, 5, 30, 31, NoQuestFlag, NoQuestFlag}, {0, 4, 30, 31, NoQuestFlag, NoQuestFlag},
        };
        Data::TableWriter c(36);
        for (const auto& k : connections) {
            const uint32_t r = c.AddRow();
            c.Ref(r, 0, k.a);
            c.Ref(r, 8, k.b);
            c.U32(r, 16, k.cleared);
            c.String(r, 20, L"The bridge is down.");
            c.U32(r, 24, k.shown);
            c.U32(r, 28, k.unblocked);
            c.U32(r, 32, k.blocked);
        }
        tables_.Put<Data::MapConnections_Row>(c);

        Data::TableWriter rewards(28);
        for (const auto& [flag, stat, value] : {std::tuple{40u, 1u, 10}, std::tuple{41u, 2u, -5}}) {
            const uint32_t r = rewards.AddRow();
            rewards.U32(r, 0, flag);
            rewards.I32(r, 4, 0);
            rewards.Ref(r, 8, stat);
            rewards.I32(r, 16, value);
            rewards.Ref(r, 20, 0);
        }
        tables_.Put<Data::QuestStaticRewards_Row>(rewards);

        // Quests: 0 "Find" (finished on 40, else on its way to the flats and the caves),
        // 1 "Clear" (finished on 41, started by 42), 2 "Both" (a final state of two flags,
        // started by 45), 3 "Far" in act 3 (with nine more there).
        Data::TableWriter q(20);
        const struct {
            const wchar_t* id;
            int32_t act;
            const wchar_t* name;
        } quests[] = {{L"find", 1, L"Find"}, {L"clear", 1, L"Clear"}, {L"both", 1, L"Both"}, {L"far", 3, L"Far"}};
        for (const auto& quest : quests) {
            const uint32_t r = q.AddRow();
            q.String(r, 0, quest.id);
            q.I32(r, 4, quest.act);
            q.String(r, 8, quest.name);
            q.String(r, 16, L"");
        }
        // Nine more quests of act 3 (rows 4 to 12): 4 to 6 in progress, the rest completed.
        for (uint32_t i = 4; i <= 12; ++i) {
            const uint32_t r = q.AddRow();
            q.String(r, 0, L"q" + std::to_wstring(i));
            q.I32(r, 4, 3);
            q.String(r, 8, L"Q" + std::to_wstring(i));
            q.String(r, 16, L"");
        }
        tables_.Put<Data::Quest_Row>(q);
        tables_.Put<Data::QuestStates_Row>(Data::Testing::QuestStateRows({
            {0, 0, {40}, {}, L"Found.", true},
            {0, 1, {}, {}, L"Seek the flats and the caves for %d %s, then rest.", false, L"", 0, {1, 2}},
            {1, 0, {41}, {}, L"Cleared.", true},
            {1, 1, {42}, {}, L"Clear the caves: %d %s", false, L"", 0, {2}},
            {2, 0, {43, 44}, {}, L"Both done.", true},
            {2, 1, {45}, {}, L"Both: %d %s", false},
            {3, 0, {}, {}, L"Far away.", false, L"", 0, {4}},
            {4, 0, {}, {}, L"", false}, {5, 0, {}, {}, L"", false}, {6, 0, {}, {}, L"", false},
            {7, 0, {}, {}, L"", true}, {8, 0, {}, {}, L"", true}, {9, 0, {}, {}, L"", true},
            {10, 0, {}, {}, L"", true}, {11, 0, {}, {}, L"", true}, {12, 0, {}, {}, L"", true},
        }));
    }
    ~WorldMap() override
    {
        panel_.reset();
        map_.reset();
        ui_.reset();
    }

    const Data::MapPins_Row& PinRow(uint32_t index) { return Data::GetMapPinsTable(Manager())->Rows()[index]; }
    const Data::MapConnections_Row& Connection(uint32_t index)
    {
        return Data::GetMapConnectionsTable(Manager())->Rows()[index];
    }
    Data::RowRef<Data::Quest_Row> Quest(uint32_t index) { return Data::GetQuestTable(Manager())->RowAt(index); }
    static Resource::ResourceManager& Manager() { return Resource::GetDefaultResourceManager(); }

    // The player stands in the area; the map of act 1, difficulty 1, is bound.
    UI::WorldMapView& Map(uint32_t area = 0)
    {
        world_.SetAreaRow(areas_->RowAt(area));
        map_ = std::make_unique<UI::WorldMapView>(1, 1);
        map_->SetPlayerSession(session_.get());
        return *map_;
    }
    // Message 30: the waypoint value and the activated bits.
    void Waypoints(uint32_t value, std::vector<uint32_t> bits)
    {
        std::array<uint64_t, 3> set{};
        for (uint32_t bit : bits) set[bit / 64] |= uint64_t{1} << (bit % 64);
        TestPeers::ByteWriter message;
        message.U8(30).U32(value);
        for (uint64_t word : set)
            for (int i = 0; i < 8; ++i) message.U8(uint8_t(word >> (8 * i)));
        Receive(message);
        Tick();
    }
    // Each pin's image name after an update ("" hidden).
    std::vector<std::wstring> Images(UI::WorldMapView& map)
    {
        std::vector<std::wstring> names;
        for (UI::MapPin* pin : map.Pins()) {
            pin->Update(1.0f, 0.016f);
            names.push_back(pin->IsVisible() ? pin->ImageName() : L"");
        }
        return names;
    }
    void Enter(UI::MapPin& pin)
    {
        UI::MouseEvent event;
        pin.MouseEnter.Invoke(&pin, &event);
    }
    void Click(UI::MapPin& pin)
    {
        UI::MouseEvent event;
        pin.MouseDown.Invoke(&pin, &event);
    }
    void MoveTo(UI::WorldMapView& map, float x, float y)
    {
        UI::MouseEvent event;
        event.local = {x, y};
        map.OnMouseMove(event);
    }

    Data::Testing::Tables tables_{Resource::GetDefaultResourceManager()};
    Game::GameObject* local_ = nullptr;
    std::unique_ptr<UiTest::UiHarness> ui_;
    std::unique_ptr<UI::WorldMapView> map_;
    std::unique_ptr<UI::WorldPanel> panel_;
};

TEST_F(WorldMap, PinsFollowTheFlagsAndTheActivatedWaypoints)
{
    UI::WorldMapView& map = Map();
    // The act 2 pin is not on this map.
    std::vector<std::wstring> ids;
    for (UI::MapPin* pin : map.Pins()) ids.push_back(std::wstring(pin->Row()->Id));
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"camp", L"flats", L"caves", L"shrine", L"caves again"}));

    struct Step {
        std::vector<uint32_t> flags;
        std::vector<uint32_t> waypoints;   // activated bits, sent when not empty
        std::vector<std::wstring> images;  // camp, flats, caves, shrine, caves again
    };
    const Step steps[] = {
        {{}, {}, {L"", L"", L"", L"", L""}},
        {{1, 3, 7}, {}, {L"RevealedPinIcon", L"RevealedPinIcon", L"", L"", L""}},
        // A town shows as a town once visited, waypoint or not.
        {{2, 4, 5}, {}, {L"TownPinIcon", L"VisitedWaypointPinIcon", L"RevealedPinIcon", L"", L"RevealedPinIcon"}},
        // The waypoint state changes the flats' image though nothing else changed.
        {{2, 4, 5}, {1}, {L"TownPinIcon", L"ActivatedWaypointPinIcon", L"RevealedPinIcon", L"", L"RevealedPinIcon"}},
        // The shrine has no areas: never revealed, but visited by its flag.
        {{6, 8}, {}, {L"", L"ActivatedWaypointPinIcon", L"VisitedPinIcon", L"VisitedPinIcon", L"VisitedPinIcon"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.flags.size() << " flags");
        SetQuestFlags(s.flags);
        if (!s.waypoints.empty()) Waypoints(5, s.waypoints);
        EXPECT_EQ(Images(map), s.images);
    }
    // The flags cleared: pins known by flags alone hide again, and a hidden pin names no image.
    SetQuestFlags({});
    EXPECT_EQ(Images(map), (std::vector<std::wstring>{L"", L"ActivatedWaypointPinIcon", L"", L"", L""}));
    for (const uint32_t hidden : {0u, 2u, 3u}) EXPECT_EQ(map.PinOf(PinRow(hidden))->ImageName(), L"") << hidden;
    EXPECT_TRUE(map.PinOf(PinRow(3))->NoAreas());
    EXPECT_FALSE(map.PinOf(PinRow(2))->NoAreas());
}

TEST_F(WorldMap, HighlightingSwapsOnlyTownAndActivatedImagesAndUndoesOnce)
{
    UI::WorldMapView& map = Map();
    SetQuestFlags({2, 4, 6});
    Waypoints(5, {1});
    Images(map);
    const struct {
        uint32_t pin;
        const wchar_t *normal, *lit;
    } cases[] = {{0, L"TownPinIcon", L"TownHighlightedPinIcon"},
                 {1, L"ActivatedWaypointPinIcon", L"ActivatedWaypointHighlightedPinIcon"},
                 {2, L"VisitedPinIcon", L"VisitedPinIcon"}};
    for (const auto& c : cases) {
        UI::MapPin& pin = *map.PinOf(PinRow(c.pin));
        pin.SetHighlighted(true);
        pin.SetHighlighted(true);
        EXPECT_EQ(pin.ImageName(), c.lit);
        pin.SetHighlighted(false);
        EXPECT_EQ(pin.ImageName(), c.normal);
    }
}

TEST_F(WorldMap, ConnectionsShowWhenBothEndsAreKnownAndBlockagesUntilCleared)
{
    UI::WorldMapView& map = Map();
    const struct {
        std::vector<uint32_t> flags;
        bool drawn[5];
        bool blocked;   // connection 1
    } cases[] = {
        {{1}, {false, false, false, false, false}, false},
        {{1, 3}, {true, false, false, false, false}, false},
        {{1, 3, 5}, {true, true, false, true, false}, false},
        {{1, 3, 5, 20}, {true, true, false, true, false}, true},
        {{1, 3, 5, 20, 21}, {true, true, false, true, false}, false},
        // The shrine is known only by its visit flag; the other act never is drawn.
        {{1, 8, 9}, {false, false, true, false, false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags.size() << " flags");
        SetQuestFlags(c.flags);
        for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(map.ConnectionDrawn(Connection(i)), c.drawn[i]) << i;
        EXPECT_EQ(map.ConnectionBlocked(Connection(1)), c.blocked);
    }

    // Hovering within 15 units of the blockage's middle (200, 150) names it.
    SetQuestFlags({1, 3, 5, 20});
    const struct {
        float x, y;
        bool shown;
    } pointers[] = {{200, 150, true}, {186, 136, true}, {214.5f, 164.5f, true}, {215, 150, false},
                    {200, 165, false}, {184, 150, false}};
    for (const auto& at : pointers) {
        MoveTo(map, at.x, at.y);
        EXPECT_EQ(map.BlockagePopup().IsVisible(), at.shown) << at.x << "," << at.y;
    }
    MoveTo(map, 200, 150);
    EXPECT_EQ(map.BlockagePopup().GetText(), L"The bridge is down.");
    SetQuestFlags({1, 3, 5, 20, 21});
    MoveTo(map, 200, 150);
    EXPECT_FALSE(map.BlockagePopup().IsVisible());
}

TEST_F(WorldMap, AQuestOfTwoLocationsLightsBothRoutesAndAnUnreachableOneNothing)
{
    UI::WorldMapView& map = Map(0);
    EXPECT_EQ(map.CurrentPin().Get(), &PinRow(0));
    const struct {
        std::vector<uint32_t> flags;
        std::set<uint32_t> lit;
    } cases[] = {
        // The route to the flats and on to the caves.
        {{}, {0, 1}},
        // The road to the caves is out of the route graph: only the flats' route.
        {{20}, {0}},
        {{20, 21}, {0, 1}},
    };
    map.SetSelectedQuest(Quest(0));
    for (const auto& c : cases) {
        SetQuestFlags(c.flags);
        std::set<const Data::MapConnections_Row*> want;
        for (uint32_t i : c.lit) want.insert(&Connection(i));
        EXPECT_EQ(map.HighlightedConnections(), want) << c.flags.size();
    }
    Images(map);
    EXPECT_TRUE(map.PinOf(PinRow(1))->QuestLocation());
    EXPECT_TRUE(map.PinOf(PinRow(2))->QuestLocation());
    EXPECT_FALSE(map.PinOf(PinRow(0))->QuestLocation());
    map.SetSelectedQuest({});
    EXPECT_TRUE(map.HighlightedConnections().empty());
    EXPECT_FALSE(map.PinOf(PinRow(1))->QuestLocation());
}

TEST_F(WorldMap, OnlyTheFirstPinOfTheCurrentAreaCarriesThePlayer)
{
    UI::WorldMapView& map = Map(2);
    std::vector<bool> here;
    for (UI::MapPin* pin : map.Pins()) here.push_back(pin->PlayerHere());
    // The flats come first in table order among the pins that list the caves.
    EXPECT_EQ(here, (std::vector<bool>{false, true, false, false, false}));
    map.SetPlayerSession(nullptr);
    for (UI::MapPin* pin : map.Pins()) EXPECT_FALSE(pin->PlayerHere());
}

TEST_F(WorldMap, TravelSendsForAHighlightedDestinationWithTheCtrlReadAtTheClick)
{
    UI::WorldMapView& map = Map(0);
    SetQuestFlags({2, 4});
    Waypoints(77, {0, 1});
    Images(map);
    Sent();
    UI::MapPin& camp = *map.PinOf(PinRow(0));
    UI::MapPin& flats = *map.PinOf(PinRow(1));

    // Out of travel mode a click sends nothing.
    Enter(flats);
    Click(flats);
    EXPECT_TRUE(Sent().empty());

    map.SetTravelMode(true);
    EXPECT_TRUE(flats.Pulsing());
    EXPECT_FALSE(camp.Pulsing());   // the player stands there
    // The current area's pin is never a destination.
    Enter(camp);
    EXPECT_EQ(map.HoveredPin(), nullptr);
    Click(camp);
    EXPECT_TRUE(Sent().empty());

    const struct {
        bool ctrl;
        uint8_t flag;
    } clicks[] = {{false, 0}, {true, 1}};
    UiTest::UiDriver driver(*ui_);
    for (const auto& c : clicks) {
        Enter(flats);
        EXPECT_EQ(map.HoveredPin(), &flats);
        EXPECT_EQ(flats.ImageName(), L"ActivatedWaypointHighlightedPinIcon");
        if (c.ctrl) driver.KeyDown(Platform::VK_CONTROL);
        Click(flats);
        if (c.ctrl) driver.KeyUp(Platform::VK_CONTROL);
        EXPECT_EQ(Sent(), (TestSessions::Bytes{31, 0, 0, 0, 12, 0, 0, 0, 77, c.flag}));
        UI::MouseEvent leave;
        flats.MouseLeave.Invoke(&flats, &leave);
        EXPECT_EQ(map.HoveredPin(), nullptr);
        EXPECT_EQ(flats.ImageName(), L"ActivatedWaypointPinIcon");
    }
    map.SetTravelMode(false);
    EXPECT_FALSE(flats.Pulsing());
    EXPECT_EQ(flats.GetBrightness(), 1.0f);
}

TEST_F(WorldMap, TheWaypointCardTellsTheLocation)
{
    UI::WorldMapView& map = Map(1);
    SetQuestFlags({2, 4, 6, 8});
    Waypoints(5, {0, 1});
    UI::WaypointPopup& card = map.WaypointCard();
    const UI::ImageReference fallback = UI::GetImageReference(std::wstring(UI::kWaypointPopupArt) + L"1_default");
    const struct {
        uint32_t pin;
        bool travel;
        std::wstring description;   // "" when the info frame is hidden
        std::wstring subtitle;
        bool town, waypoint, ownArt;
    } cases[] = {
        {0, false, L"", L"Town", true, true, true},
        {1, false, L"Wet sand.", L"Monster level: 4", false, true, false},
        {1, true, L"Wet sand.\nClick to travel to Name of flats", L"Monster level: 4", false, true, false},
        {0, true, L"Click to travel to Name of town", L"Town", true, true, true},
        {2, true, L"", L"Monster level: 7", false, false, false},
        {3, false, L"", L"<red>{HAS NO AREAS}", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pin << (c.travel ? " travel" : ""));
        card.SetPin(map.PinOf(PinRow(c.pin))->Row(), c.travel);
        EXPECT_EQ(card.InfoFrame().IsVisible(), !c.description.empty());
        if (c.description.empty()) EXPECT_EQ(card.InfoFrame().GetHeight(), 0.0f);
        else EXPECT_EQ(card.Description().GetText(), c.description);
        EXPECT_EQ(card.Subtitle().GetText(), c.subtitle);
        EXPECT_EQ(card.Title().GetText(), L"Pin " + std::wstring(PinRow(c.pin).Id));
        EXPECT_EQ(card.TownIconX() >= 0, c.town);
        EXPECT_EQ(card.WaypointIconX() >= 0, c.waypoint);
        const bool fellBack = card.Background().X() == fallback.X() && card.Background().Y() == fallback.Y();
        EXPECT_EQ(fellBack, !c.ownArt);
        EXPECT_EQ(card.GetWidth(), float(card.Background().Width()));
    }
    // A town with a waypoint: the town icon first, the waypoint icon 10 units after it.
    card.SetPin(map.PinOf(PinRow(0))->Row(), false);
    EXPECT_EQ(card.WaypointIconX() - card.TownIconX(), float(card.TownIcon().Width()) + 10.0f);
    EXPECT_EQ(card.TownIconX(), card.Title().GetX() + card.Title().GetWidth() + 10.0f);

    // Hovering a visited pin shows the card beside it; a pin only revealed shows none.
    Enter(*map.PinOf(PinRow(1)));
    EXPECT_TRUE(card.IsVisible());
    EXPECT_EQ(card.GetPosition(), (UI::PointF{220.0f, 49.0f}));
    SetQuestFlags({5});
    UI::MouseEvent leave;
    map.PinOf(PinRow(1))->MouseLeave.Invoke(map.PinOf(PinRow(1)), &leave);
    Enter(*map.PinOf(PinRow(2)));
    EXPECT_FALSE(card.IsVisible());
}

TEST_F(WorldMap, TheDetailFillsTheRewardOfTheQuestsFinalFlag)
{
    UI::QuestDetailPanel detail(1);
    detail.SetPlayer(&Local());
    const struct {
        uint32_t quest;
        std::vector<uint32_t> flags;
        std::wstring text;
    } cases[] = {
        // Kind 1 is a percentage: a plus sign, the value and "%", then the stat's text.
        {0, {}, L"Seek the flats and the caves for +10% to Fire Resistance, then rest."},
        // A negative value brings its own sign; kind 2 has no "%".
        {1, {42}, L"Clear the caves: -5 to Armour"},
        // A final state of two flags leaves the text as it is stored.
        {2, {45}, L"Both: %d %s"},
        // No current state: no text.
        {1, {}, L""},
    };
    for (const auto& c : cases) {
        SetQuestFlags(c.flags);
        detail.SetQuest(Quest(c.quest));
        EXPECT_EQ(detail.QuestTitle().GetText(), std::wstring(Quest(c.quest)->Text));
        EXPECT_EQ(detail.QuestText().GetText(), c.text) << c.quest;
    }
    // The text follows the player's progress.
    detail.SetQuest(Quest(1));
    SetQuestFlags({41});
    EXPECT_EQ(detail.QuestText().GetText(), L"Cleared.");
    detail.SetQuest({});
    EXPECT_EQ(detail.QuestTitle().GetText(), L"");
    EXPECT_EQ(detail.QuestText().GetText(), L"");
}

TEST_F(WorldMap, TheQuestListOrdersProgressBeforeTheDividerAndKeepsTheSelection)
{
    UI::QuestList list(1, 1);
    std::vector<std::wstring> events;
    list.QuestSelected.AddFixed([&](const Data::RowRef<Data::Quest_Row>& quest) {
        events.push_back(quest ? std::wstring(quest->Text) : L"(none)");
    });
    const auto strip = [&] {
        std::wstring out;
        for (int32_t i = 0; i < list.Strip().Children().Count(); ++i) {
            UI::Control* child = list.Strip().Children().At(i);
            if (child == &list.Separator()) out += L"| ";
            else out += std::wstring(static_cast<UI::QuestEntry*>(child)->Quest()->Text) + L" ";
        }
        return out;
    };
    // X in progress, Y completed, Z (Both) without a state: X, the divider, Y.
    SetQuestFlags({41});
    list.SetPlayer(&Local());
    EXPECT_EQ(strip(), L"Find | Clear ");
    EXPECT_EQ(list.Selected(), Quest(0));
    EXPECT_EQ(events, (std::vector<std::wstring>{L"Find"}));

    // X completes: the divider first, X kept selected in full colour.
    SetQuestFlags({40, 41});
    EXPECT_EQ(strip(), L"| Find Clear ");
    EXPECT_EQ(list.Selected(), Quest(0));
    const std::vector<UI::QuestEntry*> entries = list.Entries();
    EXPECT_EQ(entries[0]->GetBrightness(), 1.0f);
    EXPECT_EQ(entries[0]->GetSaturation(), 1.0f);
    // Selecting Y turns X grey; selecting Y again tells nothing.
    events.clear();
    list.SelectQuest(Quest(1));
    list.SelectQuest(Quest(1));
    EXPECT_EQ(events, (std::vector<std::wstring>{L"Clear"}));
    EXPECT_EQ(entries[0]->GetBrightness(), 0.4f);
    EXPECT_EQ(entries[0]->GetSaturation(), 0.0f);
    EXPECT_TRUE(entries[1]->Active());

    // An act without quests of the player: only the divider, and no event.
    UI::QuestList empty(2, 1);
    bool told = false;
    empty.QuestSelected.AddFixed([&](const Data::RowRef<Data::Quest_Row>&) { told = true; });
    empty.SetPlayer(&Local());
    EXPECT_EQ(empty.Strip().Children().Count(), 1);
    EXPECT_TRUE(empty.Entries().empty());
    EXPECT_FALSE(empty.Selected());
    EXPECT_FALSE(told);
}

TEST_F(WorldMap, TenEntriesScrollOverElevenPositionsSkippingTheDivider)
{
    // Act 3: four quests in progress, then the divider, then six completed ones.
    UI::QuestList list(3, 1);
    list.SetPlayer(&Local());
    UI::Scrollbar& bar = list.ScrollBar();
    // The row of entries scrolls sideways by a bar the background's width along the bottom.
    EXPECT_EQ(bar.style, UI::kScrollbarHorizontal);
    EXPECT_EQ(bar.GetWidth(), list.GetWidth());
    EXPECT_GT(bar.GetHeight(), 0.0f);
    EXPECT_EQ(bar.GetX(), 0.0f);
    EXPECT_EQ(bar.GetY() + bar.GetHeight(), list.GetHeight());
    EXPECT_EQ(bar.minimum, 0);
    EXPECT_EQ(bar.maximum, 11);
    EXPECT_EQ(bar.page, UI::QuestList::kVisiblePositions);
    ASSERT_EQ(list.Strip().Children().IndexOf(&list.Separator()), 4);
    list.Strip().ApplyAutoLayout();
    // Onto the divider going forward: the strip starts at the entry after it.
    bar.SetPosition(3);
    bar.ScrollBy(1);
    EXPECT_EQ(bar.position, 4);
    EXPECT_EQ(list.Strip().GetX(), 8.0f - list.Strip().Children().At(5)->GetX());
    // And going back: the entry before it.
    bar.SetPosition(5);
    bar.ScrollBy(-1);
    EXPECT_EQ(list.Strip().GetX(), 8.0f - list.Strip().Children().At(3)->GetX());
}

TEST_F(WorldMap, ThePanelHasATabPerDifficultyAndOpensOnThePlayersDifficultyAndAct)
{
    TestObjects::ReadPlayerState(Local(), L"Hero", 7, 2);
    SetQuestFlags({9});
    world_.SetAreaRow(areas_->RowAt(3));
    panel_ = std::make_unique<UI::WorldPanel>();
    UI::WorldPanel& panel = *panel_;
    ASSERT_EQ(panel.DifficultyTabs().GetTabCount(), 3);
    for (int32_t d = 0; d < 3; ++d) {
        ASSERT_NE(panel.ActTabs(d), nullptr);
        EXPECT_EQ(panel.ActTabs(d)->GetTabCount(), 3);   // no "End-game" tab under three difficulties
        EXPECT_EQ(panel.Page(d, 1)->Act(), 2);
        EXPECT_EQ(panel.Page(d, 1)->Difficulty(), uint32_t(d + 1));
    }
    panel.SetVisible(false);
    panel.SetSession(session_.get());
    // Only the act tab whose map shows something, and only its difficulty.
    EXPECT_TRUE(panel.ActTabs(1)->Tabs()[1].button->IsVisible());
    EXPECT_FALSE(panel.ActTabs(1)->Tabs()[0].button->IsVisible());
    EXPECT_TRUE(panel.DifficultyTabs().Tabs()[1].button->IsVisible());
    EXPECT_FALSE(panel.DifficultyTabs().Tabs()[0].button->IsVisible());

    // Opening in an area of act 2 on difficulty 2 selects both, whatever was selected.
    panel.SelectTabs(1, 1);
    EXPECT_EQ(panel.DifficultyTabs().GetSelectedTab(), 0);
    panel.SetVisible(true);
    EXPECT_EQ(panel.DifficultyTabs().GetSelectedTab(), 1);
    EXPECT_EQ(panel.ActTabs(1)->GetSelectedTab(), 1);
    // Tabs that do not exist change nothing.
    panel.SelectTabs(2, 4);
    EXPECT_EQ(panel.ActTabs(1)->GetSelectedTab(), 1);

    // A quest of act 3: its act tab of the current difficulty and the quest in its list.
    panel.ShowQuest({});
    EXPECT_EQ(panel.ActTabs(1)->GetSelectedTab(), 1);
    panel.ShowQuest(Quest(3));
    EXPECT_EQ(panel.ActTabs(1)->GetSelectedTab(), 2);
    EXPECT_EQ(panel.Page(1, 2)->Quests().Selected(), Quest(3));
    EXPECT_EQ(panel.Page(1, 2)->Detail().QuestTitle().GetText(), L"Far");

    // Hiding ends travel mode on every map.
    panel.SetTravelMode(true);
    EXPECT_TRUE(panel.Page(0, 0)->Map().TravelMode());
    panel.SetVisible(false);
    for (int32_t d = 0; d < 3; ++d)
        for (int32_t a = 0; a < 3; ++a) EXPECT_FALSE(panel.Page(d, a)->Map().TravelMode()) << d << a;
}

}  // namespace
