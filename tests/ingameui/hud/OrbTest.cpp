// The orbs as widgets: their art and size, the popup over them, and the pool numbers
// turned into text and layer cuts.
#include "ingameui/hud/Orb.h"
#include "StatsTableFixture.h"
#include "TableFixtures.h"
#include "WorldFixture.h"
#include "objects/Life.h"
#include "Resource/Exception.h"
#include "ui/UIManager.h"
#include "ui/controls/Popup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class Orbs : public ::testing::Test {
protected:
    void SetUp() override
    {
        UI::GetUIManager().SetScreenSize(1920, 1080);
        const std::wstring hud = L"Art/2DArt/UIImages/HUD/";
        for (const wchar_t* kind : {L"Life", L"Mana"}) {
            UI::RegisterImageDefinition(hud + L"Orb" + kind + L"Background", L"Art/Orbs.dds", 0, 0, 200, 200);
            UI::RegisterImageDefinition(hud + L"Orb" + kind + L"Content", L"Art/Orbs.dds", 0, 0, 200, 200);
            UI::RegisterImageDefinition(hud + L"Orb" + kind + L"Foreground", L"Art/Orbs.dds", 0, 0, 210, 220);
        }
        UI::RegisterImageDefinition(hud + L"OrbReservedLife", L"Art/Orbs.dds", 0, 0, 200, 200);
        UI::RegisterImageDefinition(hud + L"OrbReserved", L"Art/Orbs.dds", 0, 0, 200, 200);
        UI::RegisterImageDefinition(hud + L"OrbReservedTrim", L"Art/Orbs.dds", 0, 0, 120, 10);
    }
};

}  // namespace

TEST_F(Orbs, TakeTheForegroundsSizeAndStartWithTheirPopupHidden)
{
    UI::LifeOrb life;
    UI::ManaOrb mana;
    for (UI::Orb* orb : {static_cast<UI::Orb*>(&life), static_cast<UI::Orb*>(&mana)}) {
        EXPECT_EQ(orb->GetWidth(), 210.0f);
        EXPECT_EQ(orb->GetHeight(), 220.0f);
        EXPECT_FALSE(orb->GetPopup().IsVisible());
        EXPECT_EQ(orb->DisplayedCurrent(), 0u);
        EXPECT_EQ(orb->GetPopup().GetBackgroundColour(), 0u);
        // Unbinding without a binding is harmless.
        orb->SetEntity(nullptr);
        EXPECT_EQ(orb->GetEntity(), nullptr);
    }
}

TEST_F(Orbs, PoolNumbersBecomeTheTextAndTheCuts)
{
    UI::LifeOrb orb;
    const UI::OrbReservation r = UI::ComputeOrbReservation(101, 0, 50);
    orb.ShowPool(r, 101, 40, UI::OrbLifeText(r, 101, 40, 3, 9));
    EXPECT_EQ(orb.GetPopup().GetText(),
              L"<outlinecolour:argb(220,0,0,0)>{Reserved Life: 51\nLife: 40 / 101\nShield: 3 / 9}");
    EXPECT_EQ(orb.DisplayedCurrent(), 40u);
    // The content image is 200 rows high: the cuts are those of that height.
    const UI::OrbGeometry expected = UI::ComputeOrbGeometry(r, 101, 40, 200.0f, 120.0f);
    EXPECT_FLOAT_EQ(orb.Geometry().contentOffset, expected.contentOffset);
    EXPECT_FLOAT_EQ(orb.Geometry().trimWidth, expected.trimWidth);
    EXPECT_TRUE(orb.Geometry().drawsReserved);
    // A pool change does not show the popup unless the levels are always shown.
    EXPECT_FALSE(orb.GetPopup().IsVisible());
}

TEST_F(Orbs, ThePopupFollowsTheMouseUnlessLevelsAreAlwaysShown)
{
    UI::ManaOrb orb;
    UI::MouseEvent event;
    orb.OnMouseEnter(event);
    EXPECT_TRUE(orb.GetPopup().IsVisible());
    // Without fonts on a device the popup has no measured height: its place is kept.
    EXPECT_FALSE(std::isnan(orb.GetPopup().GetY()));
    orb.OnMouseLeave(event);
    EXPECT_FALSE(orb.GetPopup().IsVisible());

    orb.alwaysShowLevels = true;
    const UI::OrbReservation r = UI::ComputeOrbReservation(50, 0, 0);
    orb.ShowPool(r, 50, 0, UI::OrbManaText(r, 50, 0));
    EXPECT_TRUE(orb.GetPopup().IsVisible());
    EXPECT_EQ(orb.DisplayedCurrent(), 0u);
    orb.OnMouseEnter(event);
    orb.OnMouseLeave(event);
    EXPECT_TRUE(orb.GetPopup().IsVisible());
}

TEST(OrbArt, AMissingImageStopsTheOrbWithTheResourceError)
{
    // Without the reserved trim defined neither orb can be built.
    UI::ClearImageDefinitions();
    UI::RegisterImageDefinition(L"Art/2DArt/UIImages/HUD/OrbLifeBackground", L"Art/Orbs.dds", 0, 0, 9, 9);
    for (int kind = 0; kind < 2; ++kind) {
        try {
            if (kind == 0) UI::LifeOrb orb;
            else UI::ManaOrb orb;
            ADD_FAILURE() << "no exception";
        } catch (const Resource::Exception& error) {
            EXPECT_EQ(error.Details(), L"Image resource doesn't exist");
        }
    }
    UI::ClearImageDefinitions();
}

namespace {

// Orbs bound to objects with a real Life component.
class OrbBindings : public Orbs, public TestObjects::WorldFixture {
protected:
    OrbBindings()
    {
        TestObjects::RegisterStatsTable();
        tables_.Get<Data::BuffDefinitions_Row>();
        type_ = Type("Metadata/Pools", L"Stats { stat_248 = 100 stat_249 = 60 }\r\nLife { }");
    }
    ~OrbBindings() override { world_.GetObjectManager().Clear(); }

    // Sets the life pool and lets the component tell its listeners, as a server update does.
    static void SetLife(Game::GameObject& object, int32_t current)
    {
        Game::Life& life = *Game::GetLifeComponent(object);
        life.LifeOf().SetCurrent(current);
        life.MarkPoolsChanged();
        life.Tick(0.0f);
    }

    Data::Testing::Tables tables_{Resource::GetDefaultResourceManager()};
    Game::GameObjectTypeHandle type_;
};

}  // namespace

TEST_F(OrbBindings, FollowTheBoundLifeAndMoveWithTheBinding)
{
    Game::GameObject& first = Make(type_);
    Game::GameObject& second = Make(type_);
    SetLife(first, 40);
    SetLife(second, 70);
    UI::LifeOrb orb;
    orb.SetEntity(&first);
    EXPECT_EQ(orb.DisplayedCurrent(), 40u);  // refreshed at once
    EXPECT_NE(orb.GetPopup().GetText().find(L"Life: 40 / 100"), std::wstring::npos);
    SetLife(first, 30);
    EXPECT_EQ(orb.DisplayedCurrent(), 30u);

    // Rebinding moves the listener: the first object's changes no longer reach the orb.
    orb.SetEntity(&second);
    EXPECT_EQ(orb.DisplayedCurrent(), 70u);
    SetLife(first, 10);
    EXPECT_EQ(orb.DisplayedCurrent(), 70u);
    SetLife(second, 55);
    EXPECT_EQ(orb.DisplayedCurrent(), 55u);

    orb.SetEntity(nullptr);
    SetLife(second, 5);
    EXPECT_EQ(orb.DisplayedCurrent(), 55u);
}
