// Shields, the burning aura and the burst of speed: the child each cast leaves behind,
// the buff that ends it, the begin checks and the lightning shield's strikes back.
#include "ProjectileFixture.h"
#include "actions/ActionRegistration.h"
#include "actions/lasting/LastingSpells.h"
#include "stats/StatSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace ProjectileTests;

// Casts the lasting spells on a fixture actor and follows the child each cast leaves among the
// actor's background actions. A test calls OnCast or DoBegin by hand, puts a buff on the owner's
// Life with AddBuff, and removes it to end the child. The removal marks the child at once, but it
// leaves the actor only on a later Tick, so checks on the child itself must come before that Tick.
// RowOf supplies the buff table's row number, and the skill and its stats are shared by the casts
// of a test.
uint32_t RowOf(std::wstring_view id)
{
    // The view compares text, not pointers. An id that is not in the list gives the number of
    // rows, one past the last valid index, so pass only ids from BuffRows.
    const auto* found = std::find_if(std::begin(ActionTests::BuffRows), std::end(ActionTests::BuffRows),
                                     [&](const wchar_t* row) { return id == row; });
    return static_cast<uint32_t>(found - std::begin(ActionTests::BuffRows));
}

class LastingSpells : public ProjectileWorld {
protected:
    LastingSpells()
    {
        // The same 5 is AddBuff's default skill, so a buff added without naming a skill counts as
        // coming from this one.
        skill_->id = 5;
        skill_->stats = &skillStats_;
    }

    Game::Life& OwnerLife() { return *Game::GetLifeComponent(*shooter_); }

    // Puts a buff of the row on the owner under the key; applied by `owner` with the
    // skill and the cast's sequence id.
    void AddBuff(uint32_t key, std::wstring_view row, uint32_t owner = 0, uint16_t skill = 5, uint16_t sequence = 0)
    {
        const auto table = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager());
        auto buff = std::make_unique<Game::Buff>();
        buff->definition = table->RowAt(RowOf(row));
        // Object id 0 stands for the shooter itself, which keeps the common case short.
        buff->ownerId = owner != 0 ? owner : shooter_->Id();
        // The sequence goes in value3 and the skill id in value4. The phase run test depends on
        // the first and the lightning shield's recast test on the second.
        buff->value3 = sequence;
        buff->value4 = skill;
        OwnerLife().AddBuff(key, std::move(buff));
    }

    // Whether the cast animation of the kind has been played.
    bool Cast(uint32_t kind) const { return std::count(actor_->kinds.begin(), actor_->kinds.end(), kind) != 0; }

    Actions::LastingSpell& OnlyChild()
    {
        // A function that returns a value cannot use ASSERT, so a wrong count is reported and the
        // call goes on. The cast below is unchecked: call this only while the one background
        // action is a LastingSpell.
        EXPECT_EQ(actor_->BackgroundActionCount(), 1u);
        return static_cast<Actions::LastingSpell&>(*actor_->BackgroundActions().front());
    }

    std::shared_ptr<Actions::Skill> skill_ = std::make_shared<Actions::Skill>();
    Stats::StatSet skillStats_;
};

TEST_F(LastingSpells, EachChildEndsWithItsOwnBuffAndNoOther)
{
    // demonStat is the value given to stat 356 for the case, which decides the buff Righteous Fire
    // listens for. leavesOnUpdate tells whether the child is gone after the first Tick that
    // follows the end of its buff.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Actions::LastingSpell>(Game::Actor&, Actions::Skill*)> make;
        int32_t demonStat;
        const wchar_t* own;
        const wchar_t* other;
        bool leavesOnUpdate;
    };
    // The tag carries the class as a type, since a lambda's argument can be deduced but not easily
    // named as a template argument. The inner lambda captures nothing, so it can be stored after
    // the tag is gone.
    const auto make = [](auto tag) {
        using Class = typename decltype(tag)::type;
        return [](Game::Actor& actor, Actions::Skill* skill) { return std::make_unique<Class>(actor, skill); };
    };
    const Case cases[] = {
        {"FireShield", make(std::type_identity<Actions::FireShield>{}), 0, L"fire_shield", L"ice_shield", false},
        {"IceShield", make(std::type_identity<Actions::IceShield>{}), 0, L"ice_shield", L"fire_shield", true},
        {"LightningShield", make(std::type_identity<Actions::LightningShield>{}), 0, L"lightning_shield",
         L"ice_shield", true},
        {"RighteousFire", make(std::type_identity<Actions::RighteousFire>{}), 0, L"righteous_fire",
         L"demon_righteous_fire", true},
        {"RighteousFire", make(std::type_identity<Actions::RighteousFire>{}), 1, L"demon_righteous_fire",
         L"righteous_fire", true},
        {"PhaseRun", make(std::type_identity<Actions::PhaseRun>{}), 0, L"phase_run", L"fire_shield", true},
    };
    // Each case uses key to key + 3 and then moves on by 10, so no two buffs in the test share a
    // key.
    uint32_t key = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.demonStat));
        skillStats_.AddContribution(356, Stats::BaseStatSource, c.demonStat);
        {
            // The caster lives only in this block and is destroyed before the Tick that follows,
            // so the child must manage without the action that made it.
            auto caster = c.make(*actor_, skill_.get());
            caster->sequenceId = 12;
            caster->OnCast(Game::AnimationEvent{});
            EXPECT_EQ(caster->childIndex, 1);
            EXPECT_EQ(caster->listening, 0);  // the cast itself never listens
            Actions::LastingSpell& child = OnlyChild();
            EXPECT_EQ(child.typeId, Actions::NameId16(c.name));
            EXPECT_EQ(child.childIndex, 1);
            EXPECT_EQ(child.isChild, 1);
            EXPECT_EQ(child.sequenceId, 12);
            EXPECT_EQ(child.listening, 1);

            // The server's hit of the shield's first strike waits for the end of a fire shield.
            Game::HitRecord hit;
            // Sequence 12 and child index 1 are those of the child just checked, which is what
            // ties this hit to it.
            hit.sequence = 12;
            hit.childIndex = 1;
            hit.target = shooter_->Id();
            hit.ready = 1;
            actor_->AddPendingHit(hit);

            // Both buffs are present before either goes. Removing the other one first shows that
            // the child reacts to its own row and not to just any removal.
            AddBuff(key, c.other);
            AddBuff(key + 1, c.own);
            OwnerLife().RemoveBuff(key);
            actor_->Tick(0.01f);
            EXPECT_EQ(child.ended, 0);
            EXPECT_EQ(actor_->PendingHits().size(), 1u);
            OwnerLife().RemoveBuff(key + 1);
            // Read before any Tick, while the child still exists: the end is noted during
            // RemoveBuff itself.
            EXPECT_EQ(child.ended, 1);
            // Only the fire shield's end is a strike: its burst is applied at once.
            EXPECT_EQ(actor_->PendingHits().empty(), !c.leavesOnUpdate);
        }
        actor_->Tick(0.01f);
        // The fire shield's child is still there after this Tick; the other five cases have lost
        // theirs.
        EXPECT_EQ(actor_->BackgroundActionCount(), c.leavesOnUpdate ? 0u : 1u);
        // A child that has gone no longer listens: later removals reach nobody.
        AddBuff(key + 2, c.own);
        OwnerLife().RemoveBuff(key + 2);
        actor_->ResetActions();
        AddBuff(key + 3, c.own);
        OwnerLife().RemoveBuff(key + 3);
        // In the cases without a burst the hit was still waiting when the buff ended, so this also
        // checks that it has gone by now.
        EXPECT_TRUE(actor_->PendingHits().empty());
        // Contributions belong to the fixture's stat set, so the 1 of the demon case would
        // otherwise still be there for PhaseRun.
        skillStats_.RemoveContributions(Stats::BaseStatSource, 356);
        key += 10;
    }
}

TEST_F(LastingSpells, ASecondIceShieldOfTheSameSkillEndsAtOnce)
{
    skill_->actionType = Actions::NameId16("IceShield");
    Actions::IceShield first(*actor_, skill_.get());
    first.DoBegin();
    EXPECT_EQ(actor_->kinds, (std::vector<uint32_t>{25}));
    first.OnCast(Game::AnimationEvent{});
    ASSERT_EQ(actor_->BackgroundActionCount(), 1u);

    // Forgets the first shield's animation, so that a 25 found later can come only from a later
    // DoBegin.
    actor_->kinds.clear();
    Actions::IceShield second(*actor_, skill_.get());
    second.DoBegin();
    EXPECT_FALSE(Cast(25));  // no cast, no new child
    EXPECT_EQ(actor_->BackgroundActionCount(), 1u);

    // Another skill's shield does not stop it.
    auto other = std::make_shared<Actions::Skill>();
    // Only the id differs, as the action type is copied on the next line, so it is the id that
    // lets the third shield cast.
    other->id = 6;
    other->actionType = skill_->actionType;
    Actions::IceShield third(*actor_, other.get());
    third.DoBegin();
    EXPECT_TRUE(Cast(25));
}

TEST_F(LastingSpells, TheLightningShieldIsFreeOverItsOwnBuffAndRecastsOnlyForAnotherSkill)
{
    skill_->hasRow = true;
    // A cost other than zero is needed to tell a free cast from a paid one: the third case must
    // give back this 9.
    skill_->manaCost = 9;
    Game::GameObject& other = Place(L"", {200, 200});
    struct Case {
        uint32_t owner;  // 0: the caster itself
        uint16_t skill;
        int32_t cost;
        bool casts;
    };
    const Case cases[] = {
        {0, 5, 0, false},                // its own shield of this skill: done at once
        {0, 7, 0, true},                 // of another skill: cast again, still free
        {other.Id(), 5, 9, true},        // another object's shield is not its own
    };
    for (const Case& c : cases) {
        AddBuff(50, L"lightning_shield", c.owner, c.skill);
        Actions::LightningShield shield(*actor_, skill_.get());
        actor_->kinds.clear();
        EXPECT_EQ(shield.GetManaCost(), c.cost);
        shield.DoBegin();
        EXPECT_EQ(Cast(17), c.casts);
        // The buff has to go before the next case, which uses key 50 again with another owner or
        // skill.
        OwnerLife().RemoveBuff(50);
    }
}

TEST_F(LastingSpells, TheLightningShieldStrikesBackOncePerReportedAttackerThatStillExists)
{
    Game::GameObject& attacker = Place(L"", {120, 100});
    Game::GameObject& gone = Place(L"", {130, 100});
    Actions::LightningShield caster(*actor_, skill_.get());
    caster.OnCast(Game::AnimationEvent{});
    auto& child = static_cast<Actions::LightningShield&>(OnlyChild());
    actor_->Block(0.0f, static_cast<int32_t>(attacker.Id()));
    actor_->Block(0.0f, static_cast<int32_t>(attacker.Id()));
    actor_->Block(0.0f, static_cast<int32_t>(gone.Id()));
    actor_->Block(0.0f, 999);  // no such object
    // Removed after its report but before the Tick, so the report is already stored when its
    // object goes.
    gone.RequestRemoval();
    EXPECT_EQ(child.attackers.size(), 4u);
    actor_->Tick(0.01f);
    // Four reports give two strikes: the attacker's two both count, as repeats are not merged,
    // while the removed object and 999 are dropped. The list is emptied either way, so the next
    // Tick adds none.
    EXPECT_EQ(child.strikeIndex, 2);
    EXPECT_TRUE(child.attackers.empty());
    actor_->Tick(0.01f);
    EXPECT_EQ(child.strikeIndex, 2);
    // Gone with its buff, it no longer hears the actor.
    AddBuff(60, L"lightning_shield");
    OwnerLife().RemoveBuff(60);
    actor_->Tick(0.01f);
    EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
    // Nothing is checked afterwards: the call just has to return normally with the child gone. The
    // child reference must not be read from here on.
    actor_->Block(0.0f, static_cast<int32_t>(attacker.Id()));
}

TEST_F(LastingSpells, RighteousFireNeedsMoreThanOneLifeAndOnlyOneRuns)
{
    Actions::RighteousFire fire(*actor_, skill_.get());
    EXPECT_EQ(fire.effectSize, 34);
    // The product is 34.96, and the conversion cuts it to 34 rather than rounding to 35.
    EXPECT_EQ(static_cast<int32_t>(0.092f * 380.0f), fire.effectSize);
    OwnerLife().LifeOf().SetCurrent(1);
    fire.OnCast(Game::AnimationEvent{});
    EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
    // Two is the smallest life that lets the fire start; the cast at 1 above left no child.
    OwnerLife().LifeOf().SetCurrent(2);
    fire.OnCast(Game::AnimationEvent{});
    EXPECT_EQ(actor_->BackgroundActionCount(), 1u);
    // The child from the cast before is still running, so the count must stay at 1.
    fire.OnCast(Game::AnimationEvent{});
    EXPECT_EQ(actor_->BackgroundActionCount(), 1u);
    Actions::RighteousFire again(*actor_, skill_.get());
    EXPECT_FALSE(again.CanStart());
    actor_->ResetActions();
    // The same action that was refused may start once the running child is cleared, so the answer
    // is worked out anew on each call.
    EXPECT_TRUE(again.CanStart());
}

class RecordingPhaseRun : public Actions::PhaseRun {
public:
    RecordingPhaseRun(Game::Actor& actor, Actions::Skill* skill, std::vector<bool>& ends)
        : PhaseRun(actor, skill), ends_(&ends)
    {
    }
    std::unique_ptr<Actions::LastingSpell> Clone() const override
    {
        // The child must also be of this class, or its end would go unrecorded. The copy
        // constructor is private, which std::make_unique could not reach, hence the plain new.
        return std::unique_ptr<Actions::LastingSpell>(new RecordingPhaseRun(*this));
    }
    void OnPhaseRunEnded(bool fromThisCast) override { ends_->push_back(fromThisCast); }

private:
    RecordingPhaseRun(const RecordingPhaseRun&) = default;
    // Not owned, and copied into each clone, so caster and child write to one list. That list must
    // outlive them both.
    std::vector<bool>* ends_;
};

TEST_F(LastingSpells, PhaseRunTellsWhetherTheEndedBuffCameFromItsOwnCast)
{
    std::vector<bool> ends;
    RecordingPhaseRun run(*actor_, skill_.get(), ends);
    // Both casts have sequence 30. The buff of the first round carries 30 and reports true; that
    // of the second carries 31 and reports false.
    for (const uint16_t buffSequence : {uint16_t{30}, uint16_t{31}}) {
        run.sequenceId = 30;
        run.OnCast(Game::AnimationEvent{});
        EXPECT_EQ(static_cast<Actions::PhaseRun&>(OnlyChild()).castSequenceId, 30);
        AddBuff(70, L"phase_run", 0, 5, buffSequence);
        OwnerLife().RemoveBuff(70);
        actor_->Tick(0.01f);
        EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
    }
    EXPECT_EQ(ends, (std::vector<bool>{true, false}));
}

TEST_F(LastingSpells, OnlyTheIceShieldHasASharedFactory)
{
    std::vector<std::string> names;
    for (const Actions::ActionRegistration& row : Actions::ActionRegistrations())
        if (std::string_view(row.className) == "IceShield") names.push_back(row.name);
    // Comparing the whole list shows that exactly one row has the class. It also ensures that the
    // loop below finds a row to test.
    EXPECT_EQ(names, (std::vector<std::string>{"IceShield"}));
    for (const Actions::ActionRegistration& row : Actions::ActionRegistrations()) {
        if (std::string_view(row.name) != "IceShield") continue;
        const auto made = row.factory(*actor_, skill_.get());
        // dynamic_cast gives null for a null pointer too, so this covers both a factory that makes
        // nothing and one that makes another class.
        EXPECT_NE(dynamic_cast<Actions::IceShield*>(made.get()), nullptr);
    }
}

}  // namespace
