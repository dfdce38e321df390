// The passive refund note: the in-game UI bound to a session whose world holds a local
// player, shown once and only to a character above level 7 with no passive allocated.
#include "BarePlayer.h"
#include "HudFixture.h"
#include "PlayerState.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "ui/ControlInterfaces.h"
#include "support/ui/HudHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class RefundNote : public HudTest::HudFixture {
protected:
    RefundNote()
    {
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        Write("Metadata/Member.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Player { }");
        const Game::GameObjectTypeHandle type = Game::GetGameObjectType(L"Metadata/Member", resources_, reg_);
        local_ = &Game::GameObject::CreateLocal(world_, type);
        TestObjects::ReadPlayerState(Local(), L"Hero", 0);
        world_.GetObjectManager().FlushPending();
        Assign(*local_);
        // Level L from (L - 1) x 1000 experience.
        for (uint32_t level = 0; level < levels_.size(); ++level) levels_[level] = level * 1000;
        Local().Type().thresholds = &levels_;
        // The in-game UI loads its own art: none of the widget fixture's definitions.
        UI::ClearImageDefinitions();
        UI::ClearUiConstants();
        hud_ = std::make_unique<HudTest::HudHarness>();
    }
    ~RefundNote() override { hud_.reset(); }

    Game::Player& Local()
    {
        return *Game::FindComponentAs<Game::Player>(*local_, Game::PlayerComponentType::ComponentName);
    }
    UI::ConfirmationWindow& Confirmation()
    {
        return static_cast<UI::ConfirmationWindow&>(*hud_->Window(UI::HudWindow::Confirmation));
    }
    void Bind() { hud_->ui->BindPlayer(session_.get(), &world_); }

    Game::GameObject* local_ = nullptr;
    Data::ExperienceThresholds levels_{};
    std::unique_ptr<HudTest::HudHarness> hud_;
};

TEST_F(RefundNote, OnlyACharacterAboveLevelSevenSeesItAndOnlyOnce)
{
    // Level 7 is not above it.
    Local().SetExperience(6500);
    ASSERT_EQ(Local().Level(), 7);
    Bind();
    EXPECT_FALSE(Confirmation().IsVisible());

    Local().SetExperience(7500);
    ASSERT_EQ(Local().Level(), 8);
    Bind();
    ASSERT_TRUE(Confirmation().IsVisible());
    EXPECT_EQ(Confirmation().TitleText()->GetTextInterface()->GetText(), L"Passive Skill Refund Note");
    EXPECT_EQ(Confirmation().MessageText()->GetTextInterface()->GetText(),
              L"You've logged into a character that has had its passive skills wiped by a recent patch.\n"
              L"Please take care reallocating your passive skills!");

    // Dismissed, it does not come back on the next bind.
    Confirmation().SetVisible(false);
    Bind();
    EXPECT_FALSE(Confirmation().IsVisible());
}

}  // namespace
