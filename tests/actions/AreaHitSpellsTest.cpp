// The area-hit spells: where each centres its search, how far it reaches and what the
// boss forms need of their target.
#include "StrikeFixture.h"
#include "actions/spells/AreaHitSpells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace StrikeTests;

// Strikes supplies the actor, its stats and the placed objects; this class adds one way to build a
// spell with them.
class AreaHits : public Strikes {
protected:
    // The spell gets no skill (nullptr), so its numbers come through statsOverride. That pointer
    // refers to the fixture's own stats_, which must outlive the spell.
    template <class Spell> std::unique_ptr<Spell> Cast(Point at)
    {
        auto spell = std::make_unique<Spell>(*actor_, nullptr);
        spell->statsOverride = &stats_;
        spell->targetPoint = at;
        return spell;
    }
};

TEST_F(AreaHits, EachSpellHitsAroundItsOwnCentreWithinItsRadius)
{
    // Ground traps reach 15 around the target point, the explosion 15 around the actor;
    // stat 216 = 100 doubles both.
    Game::GameObject& atPoint = Place(L"", {200, 110});
    // 27 units from the target point: outside the plain radius of 15, inside the doubled 30. This
    // object alone tells the first two cases apart.
    Game::GameObject& pointEdge = Place(L"", {200, 127});
    Game::GameObject& atOwner = Place(L"", {110, 100});
    Place(L"", {205, 100}, 1);  // the caster's own side
    struct Case {
        int32_t area;
        bool explosion;
        std::vector<uint32_t> hit;
    };
    const Case cases[] = {
        {0, false, {atPoint.Id()}},
        {100, false, {atPoint.Id(), pointEdge.Id()}},
        {0, true, {atOwner.Id()}},
    };
    for (const Case& c : cases) {
        stats_.Set(Actions::SkillStat::AreaOfEffect, c.area);
        actor_->applied.clear();
        // The actor starts each case with a hit for all three enemies, since an earlier case has
        // used some up. What is applied then depends on the spell's circle alone.
        for (const Game::GameObject* o : {&atPoint, &pointEdge, &atOwner}) AddHit(*actor_, 0, 0, *o);
        std::unique_ptr<Actions::AreaHitSpell> spell;
        if (c.explosion)
            spell = Cast<Actions::SuicideExplosion>({200, 100});
        else
            spell = Cast<Actions::TrapGroundPoison>({200, 100});
        static_cast<Actions::SpellAction&>(*spell).OnCast(Game::AnimationEvent{});
        std::vector<uint32_t> applied = actor_->applied;
        // Both lists are sorted because the order in which a circle yields its objects is not part
        // of the rule.
        std::sort(applied.begin(), applied.end());
        std::vector<uint32_t> expected = c.hit;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(applied, expected) << c.area << ' ' << c.explosion;
        // These spells leave the strike index alone, unlike the boss forms below, which raise it
        // to 1.
        EXPECT_EQ(spell->strikeIndex, 0);
    }
    EXPECT_EQ(Cast<Actions::TrapGroundFire>({0, 0})->typeId, Actions::NameId16("TrapGroundFire"));
}

TEST_F(AreaHits, BossFormsNeedALivingTargetAndEndTheStrike)
{
    Game::GameObject& near = Place(L"", {125, 100});
    // The far object serves as the target but stands about 212 units from the caster, so it
    // permits the cast without being hit.
    Game::GameObject& far = Place(L"", {250, 250});
    AddHit(*actor_, 0, 0, near);
    AddHit(*actor_, 0, 0, far);
    {
        auto form = Cast<Actions::SerethIceForm>({0, 0});
        form->OnCast(Game::AnimationEvent{});  // no target
        form->SetTargetObject(&far);
        // A target whose life is 0 counts like no target: no hit is applied and the strike index
        // stays 0.
        Game::GetLifeComponent(far)->LifeOf().SetCurrent(0);
        form->OnCast(Game::AnimationEvent{});
        EXPECT_TRUE(actor_->applied.empty());
        EXPECT_EQ(form->strikeIndex, 0);
    }
    // One point of life is enough to make the same object a valid target again.
    Game::GetLifeComponent(far)->LifeOf().SetCurrent(1);
    auto form = Cast<Actions::SerethFireForm>({0, 0});
    form->SetTargetObject(&far);
    form->OnCast(Game::AnimationEvent{});
    // Only the one within 30 of the caster; the strike then ends.
    EXPECT_EQ(actor_->applied, (std::vector<uint32_t>{near.Id()}));
    EXPECT_EQ(form->strikeIndex, 1);
    EXPECT_EQ(form->typeId, Actions::NameId16("SerethFireForm"));
}

}  // namespace
