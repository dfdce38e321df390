// The party frames over a session without a socket: who gets a frame and in which order,
// the bars, the name's font, the player menu on a right press, and team areas.
#include "ingameui/hud/PartyFrames.h"
#include "ingameui/hud/HudResources.h"

#include "BarePlayer.h"
#include "PlayerState.h"
#include "HudFixture.h"
#include "HudTextures.h"
#include "StatsTableFixture.h"
#include "TableFixtures.h"
#include "ingameui/social/PlayerContextMenu.h"
#include "platform/Text.h"
#include "ui/controls/Label.h"
#include "objects/Life.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "support/MemoryStream.h"
#include "support/ui/UiHarness.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kFrameWidth = 400.0f, kFrameHeight = 100.0f;

class PartyFrames : public HudTest::HudFixture {
protected:
    PartyFrames()
    {
        TestObjects::RegisterStatsTable();
        tables_.Get<Data::BuffDefinitions_Row>();
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        Write("Metadata/Member.ot",
              L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Stats { stat_248 = 101 stat_250 = 40 } Life { } "
              L"Player { }");
        // Read while the test's folder is the current one: the harness moves to the content.
        memberType_ = Game::GetGameObjectType(L"Metadata/Member", resources_, reg_);
        // Textures that earlier tests left waiting for a device would load with this one.
        UI::ClearImageDefinitions();
        Resource::CollectGarbage(0);
        ui_ = std::make_unique<UiTest::UiHarness>();
        UI::DefineTextConstant(L"$fontName", L"DejaVu Sans");
        UI::DefineNumberConstant(L"$globalFontSizeSmall", 36.0f);
        const std::wstring hud = L"Art/2DArt/UIImages/HUD/", sheet = L"Art/2DArt/UIImages/SampleHud.dds";
        UI::RegisterImageDefinition(hud + L"LocalPlayerBackground", sheet, 0, 0, 400, 100);
        UI::RegisterImageDefinition(hud + L"LocalPlayerLifeFill", sheet, 0, 0, 160, 30);
        UI::RegisterImageDefinition(hud + L"LocalPlayerEnergyShieldFill", sheet, 0, 0, 160, 30);
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/Social/IconStrDexInt", sheet, 0, 0, 140, 96);
        local_ = &Join(L"Hero", 1);
        Assign(*local_);
        panel_ = &ui_->Add<UI::PartyFramesPanel>(L"", L"party", 0, 228, 10, 10);
    }
    ~PartyFrames() override
    {
        panel_->SetSession(nullptr);
        ui_.reset();
    }

    // A player of the area on the team. It enters the world before its state names it,
    // so the session counts it in the party from the next party update on.
    Game::GameObject& Join(const std::wstring& name, uint8_t team)
    {
        Game::GameObject& object = Game::GameObject::CreateLocal(world_, memberType_);
        object.SetTeam(team);
        TestObjects::ReadPlayerState(PlayerOf(object), name, 0);
        world_.GetObjectManager().FlushPending();
        return object;
    }
    static Game::Player& PlayerOf(Game::GameObject& object)
    {
        return *Game::GetPlayerComponent(object);
    }
    std::vector<std::wstring> Shown() const
    {
        std::vector<std::wstring> names;
        for (UI::Control* child : panel_->Frames().Children().List())
            names.push_back(static_cast<UI::PartyMemberFrame*>(child)->NameLabel().GetText());
        return names;
    }

    Data::Testing::Tables tables_{Resource::GetDefaultResourceManager()};
    Game::GameObjectTypeHandle memberType_;
    std::unique_ptr<UiTest::UiHarness> ui_;
    Game::GameObject* local_ = nullptr;
    UI::PartyFramesPanel* panel_ = nullptr;
};

}  // namespace

TEST_F(PartyFrames, OtherPartyMembersInNameOrderNeverTheLocalPlayer)
{
    Join(L"Zed", 1);
    Join(L"Mira", 1);
    Join(L"Stranger", 1);
    panel_->SetSession(session_.get());
    EXPECT_TRUE(Shown().empty());

    // The local player's own name in the party changes nothing for it.
    SetParty({L"Zed", L"Hero", L"Mira"});
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"Mira", L"Zed"}));
    // Members who enter the area later take the places of their names.
    Game::GameObject& anna = Join(L"Anna", 1);
    Game::GameObject& pell = Join(L"Pell", 1);
    SetParty({L"Zed", L"Hero", L"Mira", L"Anna", L"Pell"});
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"Anna", L"Mira", L"Pell", L"Zed"}));
    // The frames stack 5 apart.
    const auto& frames = panel_->Frames().Children();
    EXPECT_FLOAT_EQ(frames.At(1)->GetY() - frames.At(0)->GetY(), kFrameHeight + 5.0f);
    EXPECT_FLOAT_EQ(frames.At(0)->GetWidth(), kFrameWidth);

    // One that leaves the world, or the party, loses its frame.
    pell.RequestRemoval();
    world_.GetObjectManager().FlushPending();
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"Anna", L"Mira", L"Zed"}));
    SetParty({L"Anna"});
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"Anna"}));
    EXPECT_NE(panel_->FrameOf(PlayerOf(anna)), nullptr);

    // Unbound, the panel shows nothing and hears nothing.
    panel_->SetSession(nullptr);
    EXPECT_TRUE(Shown().empty());
    SetParty({L"Anna", L"Mira"});
    EXPECT_TRUE(Shown().empty());
}

// Names are the server's: a name that reads as markup shows as the characters it has.
TEST_F(PartyFrames, AMembersNameShowsAsItsCharactersNeverAsMarkup)
{
    const std::wstring names[] = {L"<b>{x}", L"<colour:rgb(255,0,0)>{Red", L"a}b", L"<size:+40>{"};
    for (const std::wstring& name : names) Join(name, 1);
    panel_->SetSession(session_.get());
    SetParty({names[0], names[1], names[2], names[3]});
    ASSERT_EQ(panel_->Frames().Children().Count(), 4);
    for (UI::Control* child : panel_->Frames().Children().List()) {
        UI::AdvancedLabel& label = static_cast<UI::PartyMemberFrame*>(child)->NameLabel();
        SCOPED_TRACE(Platform::Utf8FromWide(label.GetText()));
        EXPECT_EQ(label.GetPlainText(), label.GetText());
    }
}

TEST_F(PartyFrames, BarsFollowTheMembersPoolsInWholePercent)
{
    Game::GameObject& mira = Join(L"Mira", 1);
    Game::Life& life = *Game::GetLifeComponent(mira);
    life.LifeOf().SetCurrent(50);
    life.EnergyShield().SetCurrent(0);
    SetParty({L"Mira"});
    panel_->SetSession(session_.get());
    UI::PartyMemberFrame* frame = panel_->FrameOf(PlayerOf(mira));
    ASSERT_NE(frame, nullptr);
    EXPECT_FLOAT_EQ(frame->LifeFraction(), 0.49f);
    EXPECT_FLOAT_EQ(frame->ShieldFraction(), 0.0f);
    life.LifeOf().SetCurrent(101);
    life.MarkPoolsChanged();
    life.Tick(0.0f);
    EXPECT_FLOAT_EQ(frame->LifeFraction(), 1.0f);
    // The frame stops listening when it goes.
    SetParty({});
    life.LifeOf().SetCurrent(10);
    life.MarkPoolsChanged();
    life.Tick(0.0f);
}

TEST_F(PartyFrames, ALongNameShrinksItsFontNeverBelowTwenty)
{
    struct Case {
        std::wstring name;
        uint16_t minimum, maximum;
    };
    const Case cases[] = {{L"Mo", 36, 36}, {L"Bartholomew Grimes", 21, 35}, {std::wstring(60, L'W'), 20, 20}};
    std::vector<std::wstring> names;
    for (const Case& c : cases) {
        Join(c.name, 1);
        names.push_back(c.name);
    }
    SetParty(names);
    panel_->SetSession(session_.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        const UI::PartyMemberFrame* frame = nullptr;
        for (UI::Control* child : panel_->Frames().Children().List())
            if (static_cast<UI::PartyMemberFrame*>(child)->NameLabel().GetText() == c.name)
                frame = static_cast<UI::PartyMemberFrame*>(child);
        ASSERT_NE(frame, nullptr);
        const UI::AdvancedLabel& label = frame->NameLabel();
        const uint16_t size = label.GetFont().PointSize();
        EXPECT_GE(size, c.minimum);
        EXPECT_LE(size, c.maximum);
        EXPECT_FLOAT_EQ(label.GetX(), UI::PartyMemberFrame::kNameLeft);
        EXPECT_FLOAT_EQ(label.GetY(), 23.5f - size / 2.0f);
        if (size > 20) EXPECT_LE(UI::MeasureText(0, label.GetFont(), 0.0f, c.name).x, kFrameWidth - 144.0f);
    }
}

TEST_F(PartyFrames, ARightPressOpensThePlayerMenuForTheMember)
{
    Join(L"Mira", 1);
    SetParty({L"Mira"});
    UI::PlayerContextMenu menu(session_.get());
    panel_->SetPlayerMenu(&menu);
    panel_->SetSession(session_.get());
    auto& frame = *static_cast<UI::PartyMemberFrame*>(panel_->Frames().Children().At(0));
    EXPECT_FLOAT_EQ(frame.HitArea().GetWidth(), 140.0f);
    EXPECT_TRUE(frame.HitArea().IsMouseEnabled());

    UI::MouseEvent left = UI::MakeMouseEvent({5, 5}, {5, 233});
    left.button = UI::kMouseLeft;
    frame.HitArea().OnMouseDown(left);
    EXPECT_EQ(ui_->RootFrame().GetContextMenu(), nullptr);
    EXPECT_EQ(menu.CharacterName(), L"");

    UI::MouseEvent right = left;
    right.button = UI::kMouseRight;
    frame.HitArea().OnMouseDown(right);
    EXPECT_EQ(menu.CharacterName(), L"Mira");
    EXPECT_EQ(menu.AccountName(), L"");
    EXPECT_EQ(ui_->RootFrame().GetContextMenu(), &menu);
    EXPECT_TRUE(ui_->RootFrame().IsContextMenuOpen());
    // The root frame never owns the menu: taking it off leaves it alive.
    ui_->RootFrame().SetContextMenu(nullptr);
    EXPECT_EQ(menu.CharacterName(), L"Mira");
}

TEST_F(PartyFrames, TheAreasTeamFlagShowsTheTeamAndFollowsItEachUpdate)
{
    Game::GameObject& mira = Join(L"Mira", 1);
    Join(L"Orin", 2);
    Game::GameObject& anna = Join(L"Anna", 0x81);  // the high bit is not the team
    SetParty({L"Orin"});
    PutAreas({{L"field", 1}, {.id = L"arena", .hash = 2, .teamMode = true}});

    // The flag is read when the panel is bound: the party outside team mode (no area row
    // counts as outside), the local player's team (1) in it.
    const struct {
        int32_t area;  // -1: no area row
        bool teamMode;
        std::vector<std::wstring> shown;
    } cases[] = {{-1, false, {L"Orin"}}, {0, false, {L"Orin"}}, {1, true, {L"Anna", L"Mira"}}};
    for (const auto& c : cases) {
        world_.SetAreaRow(c.area < 0 ? Data::RowRef<Data::WorldAreas_Row>{} : areas_->RowAt(uint32_t(c.area)));
        panel_->SetSession(nullptr);
        panel_->SetSession(session_.get());
        panel_->Update(1.0f, 0.016f);
        EXPECT_EQ(panel_->TeamMode(), c.teamMode) << c.area;
        EXPECT_EQ(Shown(), c.shown) << c.area;
    }

    // Party changes count for nothing in team mode.
    SetParty({L"Mira"});
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"Anna", L"Mira"}));

    mira.SetTeam(2);
    local_->SetTeam(2);
    anna.SetTeam(1);
    panel_->Update(2.0f, 0.016f);
    EXPECT_EQ(Shown(), (std::vector<std::wstring>{L"Mira", L"Orin"}));
}

TEST_F(PartyFrames, DrawTheBarsUnderTheArtWithTheShieldAdded)
{
    Game::GameObject& mira = Join(L"Mira", 1);
    Game::Life& life = *Game::GetLifeComponent(mira);
    life.LifeOf().SetCurrent(50);
    life.EnergyShield().SetCurrent(20);
    SetParty({L"Mira"});
    panel_->SetSession(session_.get());
    UI::PartyMemberFrame& frame = *panel_->FrameOf(PlayerOf(mira));
    UI::SpriteBatch& batch = UI::GetUIManager().GetSpriteBatch();
    ui_->Device().ClearStream();
    ui_->Device().BeginScene();
    ASSERT_EQ(batch.Begin(), Platform::S_OK);
    frame.DrawBorder(UI::DrawContext{{0, 0}, {1, 1}, &batch});
    batch.End();
    ui_->Device().EndScene();
    const std::vector<HudTest::DrawnQuad> quads = HudTest::DrawnQuads(ui_->Device(), batch);
    ASSERT_EQ(quads.size(), 4u);
    const struct {
        float left, right;
        bool additive;
    } expected[] = {{163.0f, 163.0f + 0.49f * 160.0f, false},  // life 50 of 101: 49 percent
                    {163.0f, 163.0f + 80.0f, true},            // half the shield, added over it
                    {0.0f, 400.0f, false},                     // the background
                    {0.0f, 140.0f, false}};                    // the class icon
    for (size_t i = 0; i < quads.size(); ++i) {
        // The batch lands on whole pixels.
        EXPECT_NEAR(quads[i].left, expected[i].left, 0.5f) << i;
        EXPECT_NEAR(quads[i].right, expected[i].right, 0.5f) << i;
        EXPECT_EQ(quads[i].additive, expected[i].additive) << i;
    }
}
