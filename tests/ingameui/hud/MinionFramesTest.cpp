// The minion frames over a session without a socket: one frame per skill with minions,
// the life bar of a lone minion, the number of several, arrivals and departures, and
// binding to another player.
#include "ingameui/hud/MinionFrames.h"

#include "HudFixture.h"
#include "StatsTableFixture.h"
#include "actions/Skill.h"
#include "ingameui/hud/SkillIcon.h"
#include "objects/Life.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MinionFrames : public HudTest::HudFixture {
protected:
    MinionFrames()
    {
        const std::wstring hud = L"Art/2DArt/UIImages/HUD/";
        UI::RegisterImageDefinition(hud + L"MinionFrame", L"Art/Hud.dds", 0, 0, 100, 96);
        UI::RegisterImageDefinition(hud + L"MinionLife", L"Art/Hud.dds", 0, 96, 92, 24);
        UI::RegisterImageDefinition(hud + L"LocalPlayerLifeFill", L"Art/Hud.dds", 0, 120, 16, 22);
        UI::RegisterImageDefinition(hud + L"MinionNumber", L"Art/Hud.dds", 0, 142, 40, 24);
        TestObjects::RegisterStatsTable();
        // Life components look their buffs up here: none are used.
        buffs_ = areaTables_.Put<Data::BuffDefinitions_Row>(Data::TableWriter(75));
        const std::wstring header = L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } ";
        Write("Metadata/Minion.ot", header + L"Stats { stat_248 = 100 } Life { }");
        Write("Metadata/Hollow.ot", header + L"Stats { stat_248 = 0 } Life { }");
        actor_ = &EnterGameWithActor();
        actor_->table.AddSkill(kZombies, "RaiseZombie", "raise_zombie");
        actor_->table.AddSkill(kSpectres, "RaiseSpectre", "raise_spectre");
    }

    // A minion object at the life (of 100; of 0 for the hollow type).
    uint32_t Minion(int32_t life = 100, const wchar_t* type = L"Metadata/Minion")
    {
        Game::GameObject& object = Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(type, resources_, reg_));
        world_.GetObjectManager().FlushPending();
        Game::GetLifeComponent(object)->LifeOf().SetFromServer(life, 0, 0);
        return object.Id();
    }
    // Per group: its skill id and what its frame shows ("life W", "number N" or "none").
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        for (const UI::MinionFramesPanel::Group& group : panel_.Groups()) {
            const UI::MinionFrame& frame = *group.frame;
            std::string text = std::to_string(group.skillId) + ":";
            if (frame.LifeFrame().IsVisible()) text += " life " + std::to_string(frame.LifeFill().GetWidth());
            if (frame.NumberFrame().IsVisible())
                text += " number " + std::string(frame.NumberLabel().GetText().begin(), frame.NumberLabel().GetText().end());
            shown.push_back(text);
        }
        return shown;
    }

    static constexpr uint16_t kZombies = 12, kSpectres = 30, kUnknown = 44;
    Data::TableHandle<Data::BuffDefinitions_Row> buffs_;
    TestSessions::LocalActor* actor_ = nullptr;
    UI::MinionFramesPanel panel_;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(MinionFrames, ALoneMinionShowsItsLifeAndSeveralTheirNumber)
{
    panel_.SetSession(session_.get());
    EXPECT_FALSE(panel_.IsVisible());

    const uint32_t first = Minion(50);
    actor_->AddMinion(first, kZombies);
    EXPECT_TRUE(panel_.IsVisible());
    EXPECT_EQ(Shown(), (Lines{"12: life 27.000000"}));
    const UI::MinionFrame& frame = *panel_.Groups().at(0).frame;
    // The icon stands for the skill that made the minions.
    const auto* icon = dynamic_cast<const UI::SkillIcon*>(&frame.Icon());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetSkill(), actor_->table.skills.at(kZombies).skill);

    const uint32_t second = Minion(), third = Minion();
    actor_->AddMinion(second, kZombies);
    actor_->AddMinion(third, kZombies);
    EXPECT_EQ(Shown(), (Lines{"12: number 3"}));

    // Two of them die: the last one's bar comes back, following its life every frame.
    actor_->AddMinion(first, 0);
    actor_->AddMinion(third, 0);
    EXPECT_EQ(Shown(), (Lines{"12: life 54.000000"}));
    Game::GetLifeComponent(*world_.GetObjectManager().Find(second))->LifeOf().SetCurrent(25);
    panel_.Groups().at(0).frame->Update(1.0f, 0.016f);
    EXPECT_EQ(Shown(), (Lines{"12: life 13.500000"}));

    // The last one gone: its frame is destroyed and the panel hides.
    actor_->AddMinion(second, 0);
    EXPECT_TRUE(panel_.Groups().empty());
    EXPECT_EQ(panel_.Row().Children().Count(), 0);
    EXPECT_FALSE(panel_.IsVisible());
}

TEST_F(MinionFrames, EachSkillHasOneFrameInOrderOfFirstAppearance)
{
    panel_.SetSession(session_.get());
    const uint32_t zombie = Minion(), spectre = Minion(), other = Minion();
    actor_->AddMinion(zombie, kZombies);
    actor_->AddMinion(spectre, kSpectres);
    // A skill the player's table does not hold is not shown, and the panel stays as it was.
    actor_->AddMinion(other, kUnknown);
    EXPECT_EQ(Shown(), (Lines{"12: life 54.000000", "30: life 54.000000"}));
    ASSERT_EQ(panel_.Row().Children().Count(), 2);
    // The second frame stands 10 to the right of the first.
    const UI::MinionFrame& left = *panel_.Groups()[0].frame;
    const UI::MinionFrame& right = *panel_.Groups()[1].frame;
    EXPECT_EQ(left.GetMargin().left, 0.0f);
    EXPECT_EQ(right.GetMargin().left, UI::MinionFramesPanel::kFrameSpacing);
    EXPECT_EQ(right.GetX(), left.GetX() + left.GetWidth() + 10.0f);

    // The same minion announced again for its skill is counted once, though the actor
    // lists it twice as the server said.
    actor_->AddMinion(zombie, kZombies);
    EXPECT_EQ(actor_->Minions().size(), 4u);
    EXPECT_EQ(Shown(), (Lines{"12: life 54.000000", "30: life 54.000000"}));

    // The first group empties: the second keeps its place in the list and its frame.
    actor_->AddMinion(zombie, 0);
    EXPECT_EQ(Shown(), (Lines{"30: life 54.000000"}));
    EXPECT_EQ(panel_.Groups()[0].frame, &right);
    EXPECT_TRUE(panel_.IsVisible());
}

TEST_F(MinionFrames, BarsOfMinionsThatTheWorldLacksOrWithOddPools)
{
    panel_.SetSession(session_.get());
    // A minion the world does not know (yet): no bar, no number.
    actor_->AddMinion(9999, kZombies);
    EXPECT_EQ(Shown(), (Lines{"12:"}));
    actor_->AddMinion(9999, 0);

    // The bar's width is the life's share of 54, not held to the full width; nothing below
    // empty, and a maximum of 0 is empty.
    const struct {
        int32_t current;
        const wchar_t* type;
        const char* shown;
    } cases[] = {{50, L"Metadata/Minion", "30: life 27.000000"},
                 {150, L"Metadata/Minion", "30: life 81.000000"},
                 {-5, L"Metadata/Minion", "30: life 0.000000"},
                 {0, L"Metadata/Hollow", "30: life 0.000000"},
                 {10, L"Metadata/Hollow", "30: life 0.000000"}};
    for (const auto& c : cases) {
        const uint32_t id = Minion(c.current, c.type);
        actor_->AddMinion(id, kSpectres);
        EXPECT_EQ(Shown(), (Lines{c.shown})) << c.current;
        actor_->AddMinion(id, 0);
    }
}

TEST_F(MinionFrames, RebindingEmptiesThePanelAndStartsFromTheNewPlayersMinions)
{
    // Minions the player had before the panel was bound are shown at once.
    const uint32_t zombie = Minion(), spectre = Minion(75);
    actor_->AddMinion(zombie, kZombies);
    actor_->AddMinion(spectre, kSpectres);
    panel_.SetSession(session_.get());
    EXPECT_EQ(Shown(), (Lines{"12: life 54.000000", "30: life 40.500000"}));

    panel_.SetSession(nullptr);
    EXPECT_TRUE(panel_.Groups().empty());
    EXPECT_EQ(panel_.Row().Children().Count(), 0);
    EXPECT_FALSE(panel_.IsVisible());
    // Unbound, the actor's events reach the panel no more.
    actor_->AddMinion(Minion(), kZombies);
    EXPECT_TRUE(panel_.Groups().empty());

    panel_.SetSession(session_.get());
    EXPECT_EQ(Shown(), (Lines{"12: number 2", "30: life 40.500000"}));
}
