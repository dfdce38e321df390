// The skill layers on an actor over a real world object, with targets filed in the
// world's tile map.
#include "ActionTestTables.h"
#include "actions/AttackAction.h"
#include "actions/Curse.h"
#include "actions/SkillAction.h"
#include "actions/SpellAction.h"
#include "objects/ActorTestSupport.h"
#include "objects/Life.h"
#include "objects/Positioned.h"
#include "objects/WorldFixture.h"
#include "stats/StatSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace TestObjects;

// An actor whose action table is scripted and whose applied hits are only noted by strike index,
// so a test can compare their order.
class TestActor : public Game::Actor {
public:
    using Actor::Actor;
    Actions::ActionTable& GetActionTable() override { return table; }
    void ApplyHit(const Game::HitRecord& record, const Stats::StatLookup*, const Game::HitImpact*) override
    {
        applied.push_back(record.strikeIndex);
    }
    TestActors::ScriptedTable table;
    std::vector<uint8_t> applied;
};

struct TestActorType : Game::ActorType {
    using ActorType::ActorType;
    // The fixture builds its TestActor directly, so this type never has to create one.
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance&) override { return nullptr; }
};

inline constexpr char ActorName[] = "Actor";

// A caster of team 1 at (40, 40) and objects around it with the stats given.
class ActionFlow : public ::testing::Test, public WorldFixture {
protected:
    ActionFlow() : actorFactory_(ot_, ActorName)
    {
        ActionTests::RegisterTables();
        caster_ = &Place(L"", {40, 40});
        type_ = std::make_unique<TestActorType>(caster_->Type());
        auto stances = std::make_shared<TestActors::FixedStances>();
        stances->stances.push_back({L"default", {{0, {0}}, {16, {5}}, {27, {6}}, {29, {7}}, {10, {8}}}, 30.0f});
        type_->stances = stances;
        body_.position = {40, 40};
        actor_ = std::make_unique<TestActor>(*caster_, *type_, body_);
        // The body needs the actor and the actor is built on the body, so this link can only be
        // set afterwards.
        body_.actor = actor_.get();
        // The local player's actions start without waiting for the server.
        actor_->Components().checksCosts = true;
        caster_->SetTeam(1);
    }
    ~ActionFlow() override
    {
        // The actor was built on the caster, so it goes before the objects are cleared.
        actor_.reset();
        world_.GetObjectManager().Clear();
    }

    // An object with Positioned, Stats (the given "stat_N = V" settings), Life and an
    // Actor component, of team 2.
    Game::GameObject& Place(const std::wstring& stats, Utility::Point p, uint8_t team = 2)
    {
        // The counter gives each object a type path of its own (T0, T1 and so on), so each call
        // can bring different stats.
        const auto type = Type("Metadata/T" + std::to_string(types_++),
                               L"Positioned { }\r\nStats { stat_248 = 10 " + stats + L" }\r\nLife { }\r\nActor { }\r\n");
        Game::GameObject& object = Make(type);
        EXPECT_TRUE(static_cast<Game::Positioned&>(object.GetPositioned()).Teleport(p));
        object.SetTeam(team);
        Game::GetLifeComponent(object)->LifeOf().SetCurrent(10);
        // Read back so that a life value the object did not accept shows up here and not as a
        // puzzling failure in a test.
        EXPECT_EQ(Game::GetLifeComponent(object)->LifeOf().Current(), 10);
        return object;
    }

    RecordingFactory actorFactory_;
    Game::GameObject* caster_ = nullptr;
    std::unique_ptr<TestActorType> type_;
    TestActors::ScriptedBody body_;
    std::unique_ptr<TestActor> actor_;
    int types_ = 0;
};

// Notes the id of each object the curse reaches, in order, in place of applying anything.
class RecordingCurse : public Actions::Curse {
public:
    using Curse::Curse;
    void ApplyCurse(Game::GameObject& object) override { cursed.push_back(object.Id()); }
    std::vector<uint32_t> cursed;
};

TEST_F(ActionFlow, ACurseReflectsOntoTheCasterOnceAndSkipsTheUncursable)
{
    const auto& plain = Place(L"", {50, 40});
    const auto& reflecting = Place(L"stat_1175 = 1", {45, 45});
    const auto& alsoReflecting = Place(L"stat_1175 = 1", {60, 50});
    Place(L"stat_763 = 1 stat_1175 = 1", {50, 50});  // neither cursed nor reflecting
    Place(L"", {40, 80});                            // beyond 16
    // 129 is 128 + 1: not equal to the caster's team 1, yet it has to count as the same side.
    Place(L"", {55, 40}, 129);                       // the caster's side
    RecordingCurse curse(*actor_, nullptr, Actions::NameId16("Enfeeble"));
    // From here the first three objects are 5, 5 and about 11.2 away, inside the radius of 16,
    // while (40, 80) is about 36.4 away.
    curse.targetPoint = {50, 45};
    curse.OnCast(Game::AnimationEventBase{});
    // Three enemies and the caster. Two of the enemies reflect, but the caster is cursed only
    // once.
    ASSERT_EQ(curse.cursed.size(), 4u);
    // The order among the enemies does not matter, so they are sorted; the expected list relies on
    // later objects having higher ids. The last entry is left out of the sort because the caster
    // must come after them all.
    std::sort(curse.cursed.begin(), curse.cursed.end() - 1);
    EXPECT_EQ(curse.cursed,
              (std::vector<uint32_t>{plain.Id(), reflecting.Id(), alsoReflecting.Id(), caster_->Id()}));
    EXPECT_EQ(curse.GetRadius(), 16u);
}

TEST_F(ActionFlow, ACurseOnATargetStartsOverWallsUnlessItActsInPlace)
{
    Game::GameObject& enemy = Place(L"", {60, 40});
    // Clears layer 1 along the whole column x = 70, which makes a wall between the caster at x =
    // 40 and the target point at x = 80. The enemy at x = 60 stands on the near side.
    for (int y = 0; y < 92; ++y) map_.SetGridLayerValue(70, y, 1, 0);
    RecordingCurse curse(*actor_, nullptr, Actions::NameId16("Enfeeble"));
    curse.targetPoint = {80, 40};
    EXPECT_FALSE(curse.CanStart());
    curse.target = &enemy;
    // With a target set, the blocked line to the point no longer stops the curse.
    EXPECT_TRUE(curse.CanStart());
    curse.flags = Actions::ActionFlag::StandStill;
    // Standing still brings the line to the point back into play, target or not. Moving the point
    // to x = 60, before the wall, lets it start again.
    EXPECT_FALSE(curse.CanStart());
    curse.targetPoint = {60, 40};
    EXPECT_TRUE(curse.CanStart());
}

// Counts its runs and its casts.
class CountingSpell : public Actions::SpellAction {
public:
    CountingSpell(Game::Actor& actor, int32_t repeats) : SpellAction(actor, nullptr, Actions::NameId16("Spark"))
    {
        // Both the total and the remaining count are set, since the action begins with all its
        // repeats ahead of it.
        repeatCount = repeatsLeft = repeats;
    }
    void DoBegin() override
    {
        ++begun;
        // This override replaces the usual start, so it has to begin the cast itself.
        BeginCast();
    }
    void OnCast(const Game::AnimationEventBase&) override { ++casts; }
    int begun = 0;
    int casts = 0;
};

TEST_F(ActionFlow, ASpellRepeatsItsCastAndAppliesEachFinishedStrike)
{
    Game::GameObject& enemy = Place(L"", {60, 40});
    // The queue takes ownership; the plain pointer is used only until the last completion ends the
    // action.
    auto* spell = new CountingSpell(*actor_, 2);
    spell->sequenceId = 9;
    spell->flags = Actions::ActionFlag::StandStill;
    ASSERT_TRUE(actor_->QueueAction(std::unique_ptr<Actions::Action>(spell)));
    ASSERT_EQ(actor_->CurrentAction(), spell);
    EXPECT_EQ(spell->begun, 1);
    // The server's hits for strikes 0 and 1 of sequence 9 wait for their strikes.
    for (uint8_t strike = 0; strike < 2; ++strike) {
        Game::HitRecord hit;
        hit.sequence = 9;
        hit.strikeIndex = strike;
        hit.target = enemy.Id();
        hit.ready = 1;
        actor_->AddPendingHit(hit);
    }
    // No strike has finished yet, so both hits must still be waiting.
    EXPECT_TRUE(actor_->applied.empty());
    Game::AnimationEvent contact;
    contact.id = Game::EventNameId16("contact");
    // Two repeats mean three runs. Each run casts on its contact event, and the completions after
    // runs 0 and 1 start the next run, finishing strikes 0 and 1. The third run is left open, so
    // the strike index is 2 and only the first two hits are applied.
    for (int run = 0; run < 3; ++run) {
        spell->OnAnimationEvent(contact);
        if (run < 2) spell->OnAnimationComplete();
    }
    EXPECT_EQ(spell->begun, 3);
    EXPECT_EQ(spell->casts, 3);
    EXPECT_EQ(spell->strikeIndex, 2);
    EXPECT_EQ(actor_->applied, (std::vector<uint8_t>{0, 1}));
    // No repeats are left, so this completion ends the action instead of starting a fourth run.
    spell->OnAnimationComplete();
    EXPECT_EQ(actor_->CurrentAction(), nullptr);
}

TEST_F(ActionFlow, ADeliveredSkillPlacesOnceWhateverItsRepeats)
{
    Stats::StatSet stats;
    stats.AddContribution(903, Stats::BaseStatSource, 1);  // trap
    stats.AddContribution(884, Stats::BaseStatSource, 1);  // and totem: the trap wins
    stats.AddContribution(218, Stats::BaseStatSource, 3);
    stats.AddContribution(320, Stats::BaseStatSource, 100);
    const auto skill = std::make_shared<Actions::Skill>();
    // The skill keeps a plain pointer to the stats and the action one to the skill, so both locals
    // must outlive the action.
    skill->stats = &stats;
    auto action = std::make_unique<Actions::SpellAction>(*actor_, skill.get(), Actions::NameId16("TrapGroundFire"));
    // Taken before the pointer is moved into the queue; the object itself stays where it is.
    Actions::SpellAction& placed = *action;
    EXPECT_EQ(placed.GetDelivery(), Actions::Delivery::Trap);
    EXPECT_EQ(placed.repeatCount, 3);
    EXPECT_EQ(placed.GetMaximumDistance(), 255u);
    EXPECT_EQ(placed.GetLineOfSightLevel(), 1);
    // 300 away from the caster. The limit of 255 brings x down from 340 to 295, which is still off
    // the map, and the walk back ends at 91.
    placed.targetPoint = {40 + 300, 40};
    placed.flags = Actions::ActionFlag::StandStill;
    // Forgets earlier plays, so the last entry can only come from this action.
    body_.plays.clear();
    ASSERT_TRUE(actor_->QueueAction(std::move(action)));
    ASSERT_EQ(actor_->CurrentAction(), &placed);
    // Laid at most 255 away along the line (the map ends at 91: the walk comes back
    // to the last unit inside it); LayTrap, clip 7.
    EXPECT_EQ(placed.targetPoint, (Utility::Point{91, 40}));
    ASSERT_FALSE(body_.plays.empty());
    EXPECT_EQ(body_.plays.back().clip, 7);
    placed.OnAnimationComplete();
    // One completion is enough, although the repeat count is 3.
    EXPECT_EQ(actor_->CurrentAction(), nullptr);
}

// Distance and radius differ (80 and 20), so the resulting range shows which of them was used.
class RangedTotem : public Actions::SkillAction {
public:
    using SkillAction::SkillAction;
    uint32_t DoGetMaximumDistance() const override { return 80; }
    uint32_t GetRadius() const override { return 20; }
};

TEST_F(ActionFlow, ATotemRangeFollowsTheDistanceOnlyWhenTheGrantedEffectSaysSo)
{
    Stats::StatSet stats;
    stats.AddContribution(884, Stats::BaseStatSource, 1);
    stats.AddContribution(894, Stats::BaseStatSource, 50);
    const auto skill = std::make_shared<Actions::Skill>();
    skill->stats = &stats;
    const RangedTotem byRadius(*actor_, skill.get(), Actions::NameId16("TotemTaunt"));
    EXPECT_EQ(byRadius.GetTotemRange(), 20);
    skill->totemRangeFollowsDistance = true;
    // Built after the flag is set, so the result does not depend on when an action reads it.
    const RangedTotem byDistance(*actor_, skill.get(), Actions::NameId16("TotemTaunt"));
    // The range is no longer the radius of 20; it is the 50 contributed above, which is below the
    // distance of 80.
    EXPECT_EQ(byDistance.GetTotemRange(), 50);
}

}  // namespace
