// The map view over a session without a socket and a minimap that records what it is
// asked to draw: the markers of the players, portals and the local player, where the map
// is centred, the scissor of a clipped view, and the pan's drift and return.
#include "ingameui/hud/MinimapView.h"

#include "BarePlayer.h"
#include "HudFixture.h"
#include "StatsTableFixture.h"
#include "objects/Player.h"
#include "objects/Positioned.h"
#include "objects/registries/ClientComponentFactories.h"
#include "support/MemoryStream.h"
#include "ui/UiDevice.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

struct DrawCall {
    float x, y, height, screenX, screenY, zoom, alpha;
    std::vector<Renderer::MinimapMarker> markers;
};

class RecordingMinimap : public Renderer::MinimapDrawer {
public:
    void SetAlpha(float value) override { alpha = value; }
    void Draw(float x, float y, float height, float screenX, float screenY, float zoom,
              std::span<const Renderer::MinimapMarker> markers) override
    {
        calls.push_back({x, y, height, screenX, screenY, zoom, alpha, {markers.begin(), markers.end()}});
    }
    float alpha = 0.0f;
    std::vector<DrawCall> calls;
};

// A marker as "kind@x,y".
// The marker's world cell: markers stand where their objects are drawn, in render units.
int WorldCell(float render) { return int(std::lround(render / Game::SpaceUnitsPerWorldUnit - 0.5f)); }

std::string Text(const Renderer::MinimapMarker& m)
{
    return std::to_string(m.kind) + "@" + std::to_string(WorldCell(m.x)) + "," + std::to_string(WorldCell(m.y));
}

class MinimapViews : public HudTest::HudFixture {
protected:
    MinimapViews()
    {
        TestObjects::RegisterStatsTable();
        buffs_ = areaTables_.Put<Data::BuffDefinitions_Row>(Data::TableWriter(75));
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        const std::wstring header = L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } ";
        Write("Metadata/Other.ot", header + L"Stats { stat_248 = 100 } Life { } Player { }");
        Write("Metadata/Arch.ot", L"version 2 extends \"nothing\" Portal { }");
        PutAreas({{L"town", 1}, {L"field", 2}, {.id = L"arena", .hash = 3, .partyOnly = true}});
        local_ = &EnterGame();
        local_->SetTeam(0x83);  // team 3 under the high bit
        view_.minimap = &minimap_;
        view_.session = session_.get();
    }

    // Another player of the team at p, named, alive unless life is 0.
    Game::GameObject& Player(const std::wstring& name, uint8_t team, Utility::Point p, int32_t life = 100)
    {
        Game::GameObject& object = Make(L"Metadata/Other", p);
        object.SetTeam(team);
        auto out = TestSupport::WriteStream();
        out->WriteWideString(name);
        out->WriteU8(0);
        out->WriteU32(0);
        out->WriteU32(1);  // the first quest flag set
        const std::vector<uint8_t> flags(3 * Data::QuestFlagSetBytes);
        out->Write(flags.data(), uint32_t(flags.size()));
        out->WriteU8(0);
        auto in = TestSupport::StreamOf(TestSupport::Written(*out));
        Game::GetPlayerComponent(object)->ReadFull(*in);
        Game::GetLifeComponent(object)->LifeOf().SetFromServer(life, 0, 0);
        return object;
    }
    Game::GameObject& Make(const wchar_t* type, Utility::Point p)
    {
        Game::GameObject& object = Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(type, resources_, reg_));
        static_cast<Game::Positioned&>(object.GetPositioned()).Teleport(p);
        world_.GetObjectManager().FlushPending();
        return object;
    }
    // The party of the local player and the named players.
    void Party(const std::vector<std::wstring>& names)
    {
        known_.clear();
        known_.reserve(names.size());
        Network::PartyRecord party;
        for (const std::wstring& name : names) {
            known_.push_back({});
            known_.back().characterName = name;
            party.members.push_back({Network::PartyRelation::Member, &known_.back()});
        }
        session_->SetParty(party);
    }

    // The markers of one draw of the view, after the local player's.
    std::vector<std::string> Drawn()
    {
        minimap_.calls.clear();
        view_.DrawBorder(UI::DrawContext{});
        std::vector<std::string> drawn;
        if (minimap_.calls.size() != 1) return {"draws: " + std::to_string(minimap_.calls.size())};
        for (const Renderer::MinimapMarker& marker : minimap_.calls[0].markers) drawn.push_back(Text(marker));
        return drawn;
    }

    Data::TableHandle<Data::BuffDefinitions_Row> buffs_;
    Game::ClientComponentFactories client_{ot_.Registry()};
    std::vector<Network::KnownPlayerRecord> known_;
    Game::GameObject* local_ = nullptr;
    RecordingMinimap minimap_;
    UI::MinimapView view_;
};

using Markers = std::vector<std::string>;

}  // namespace

TEST_F(MinimapViews, MarkLivingPlayersByTeamAndOpenPortals)
{
    Player(L"Ally", 0x03, {110, 100});
    Player(L"Fallen", 0x03, {120, 100}, 0);
    Player(L"Stranger", 0x05, {130, 100});
    Player(L"Masked", 0x83, {140, 100});  // the high bit is not the team's
    Game::GameObject& open = Make(L"Metadata/Arch", {150, 100});
    Make(L"Metadata/Arch", {160, 100});
    world_.UpdatePortals(std::vector<Game::PortalRecord>{{open.Id(), 1, L""}});

    // The local player first; the dead player and the closed portal get no marker.
    EXPECT_EQ(Drawn(), (Markers{"0@100,100", "1@110,100", "2@130,100", "1@140,100", "4@150,100"}));
    const DrawCall& call = minimap_.calls.at(0);
    // The map is centred where the player is drawn (the camera's centre), in the
    // minimap's render units, not at the world cell's number.
    EXPECT_FLOAT_EQ(call.x, 100.5f * 250.0f / 23.0f);
    EXPECT_FLOAT_EQ(call.y, 100.5f * 250.0f / 23.0f);

    // The area's party-only flag: where it is set, the players outside the party are
    // left out; elsewhere (and with no area row) every listed living player shows.
    Party({L"Ally", L"Fallen"});
    const struct {
        int32_t area;  // -1: no area row
        Markers shown;
    } cases[] = {{2, {"0@100,100", "1@110,100", "4@150,100"}},
                 {1, {"0@100,100", "1@110,100", "2@130,100", "1@140,100", "4@150,100"}},
                 {-1, {"0@100,100", "1@110,100", "2@130,100", "1@140,100", "4@150,100"}}};
    for (const auto& c : cases) {
        world_.SetAreaRow(c.area < 0 ? Data::RowRef<Data::WorldAreas_Row>{} : areas_->RowAt(uint32_t(c.area)));
        EXPECT_EQ(Drawn(), c.shown) << c.area;
    }
}

TEST_F(MinimapViews, DrawNothingWithoutAMinimapOrASession)
{
    view_.minimap = nullptr;
    EXPECT_EQ(Drawn(), (Markers{"draws: 0"}));
    view_.minimap = &minimap_;
    view_.session = nullptr;
    EXPECT_EQ(Drawn(), (Markers{"draws: 0"}));
}

TEST_F(MinimapViews, CentreTheMapOnTheViewWithItsPanScaleAndAlpha)
{
    UI::GetUIManager().SetScreenSize(960, 540);  // half the base: half a pixel per unit
    UI::GetUIManager().UpdateScale();
    view_.SetSize(200.0f, 100.0f);
    view_.SetPosition(1720.0f, 10.0f);
    view_.alpha = 0.4f;
    view_.scale = 0.5f;
    view_.panX = 7.0f;
    view_.panY = -3.0f;
    Drawn();
    ASSERT_EQ(minimap_.calls.size(), 1u);
    const DrawCall& call = minimap_.calls[0];
    // The view's centre (1820, 60) in units is (910, 30) in pixels, from the screen's
    // centre (480, 270).
    EXPECT_FLOAT_EQ(call.screenX, 430.0f + 7.0f);
    EXPECT_FLOAT_EQ(call.screenY, -240.0f - 3.0f);
    EXPECT_EQ(call.zoom, 0.5f);
    EXPECT_EQ(call.alpha, 0.4f);
}

TEST_F(MinimapViews, ClipOnlyAClippedViewAndRestoreTheScissor)
{
    UiTest::BatchOnDevice screen(1920, 1080);
    Platform::Device& device = screen.device;
    device.SetScissorRect({1, 2, 3, 4});
    view_.SetSize(200.0f, 100.0f);
    view_.SetPosition(100.0f, 50.0f);
    const auto scissors = [&] {
        std::vector<std::vector<int32_t>> rects;
        for (const Platform::Record& r : screen.Draws(Platform::Command::SetScissorRect))
            rects.push_back({int32_t(r.a), int32_t(r.b), int32_t(r.c), int32_t(r.d)});
        return rects;
    };
    const size_t before = scissors().size();
    view_.DrawBorder(UI::DrawContext{{100.0f, 50.0f}, {1.0f, 1.0f}, &screen.batch});
    EXPECT_EQ(scissors().size(), before);  // the overlay view draws without

    view_.SetClip(true);
    view_.DrawBorder(UI::DrawContext{{100.0f, 50.0f}, {1.0f, 1.0f}, &screen.batch});
    const auto rects = scissors();
    ASSERT_EQ(rects.size(), before + 2);
    EXPECT_EQ(rects[before], (std::vector<int32_t>{100, 50, 299, 149}));
    EXPECT_EQ(rects[before + 1], (std::vector<int32_t>{1, 2, 3, 4}));
    uint32_t enabled = 1;
    device.GetRenderState(Platform::D3DRS_SCISSORTESTENABLE, &enabled);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(minimap_.calls.size(), 2u);
}

TEST_F(MinimapViews, PanDriftsWithTheKeysAndReturnsToTheCentre)
{
    view_.panned = true;
    view_.driftTimeLeft = UI::MinimapView::kDriftSeconds;
    view_.driftVelocityX = 100.0f;
    view_.driftVelocityY = -40.0f;
    view_.Update(10.0f, 0.5f);
    EXPECT_EQ(view_.panX, 50.0f);
    EXPECT_EQ(view_.panY, -20.0f);
    EXPECT_EQ(view_.returnStartX, 50.0f);

    // The map key while panned: the return starts on the next frame and runs 0.25 s.
    view_.returning = true;
    view_.returnDuration = UI::MinimapView::kReturnSeconds;
    view_.Update(11.0f, 0.5f);
    EXPECT_FALSE(view_.panned);
    EXPECT_EQ(view_.panX, 50.0f);
    const struct {
        float now, x;
    } steps[] = {{11.1f, 30.0f}, {11.2f, 10.0f}};
    for (const auto& step : steps) {
        view_.Update(step.now, 0.1f);
        EXPECT_NEAR(view_.panX, step.x, 1e-3f) << step.now;
    }
    // The frame that ends the return leaves the map centred, however late it comes.
    view_.Update(11.3f, 0.1f);
    EXPECT_FALSE(view_.returning);
    EXPECT_EQ(view_.panX, 0.0f);
    EXPECT_EQ(view_.panY, 0.0f);
    EXPECT_EQ(view_.returnStartX, 0.0f);

    // A pan too short to move keeps still until the return ends.
    view_.panX = 0.01f;
    view_.returning = true;
    view_.returnStartTime = 20.0f;
    view_.returnStartX = 5.0f;
    view_.Update(20.1f, 0.1f);
    EXPECT_EQ(view_.panX, 0.01f);

    view_.panX = 30.0f;
    view_.driftVelocityX = 9.0f;
    view_.panned = true;
    view_.ResetPan();
    EXPECT_EQ(view_.panX, 0.0f);
    EXPECT_EQ(view_.driftVelocityX, 0.0f);
    EXPECT_FALSE(view_.panned);
    EXPECT_FALSE(view_.returning);
}
