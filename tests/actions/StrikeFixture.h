// A striker on an actor over a real world of 20 x 20 tiles, for the weapon attack
// tests: objects placed by their components, events sent to actions, and the server's
// hits filed for them.
#pragma once

#include "ActionTestTables.h"
#include "actions/SkillStats.h"
#include "actions/attacks/StrikeAction.h"
#include "objects/ActorTestSupport.h"
#include "objects/AnimationMetadata.h"
#include "objects/Life.h"
#include "objects/Positioned.h"
#include "objects/WorldFixture.h"
#include "stats/SortedStatList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace StrikeTests {

using namespace TestObjects;
using Utility::Point;

using namespace TestObjects;
using Utility::Point;

class TestActor : public Game::Actor {
public:
    using Actor::Actor;
    Actions::ActionTable& GetActionTable() override { return table; }
    // Every clip lasts one second, so the speed is the inverse of the strike's time.
    void PlayAnimation(uint32_t kind, float speed, uint32_t) override
    {
        kinds.push_back(kind);
        seconds.push_back(1.0f / speed);
    }
    void ApplyHit(const Game::HitRecord& record, const Stats::StatLookup*, const Game::HitImpact*) override
    {
        applied.push_back(record.target);
    }
    TestActors::ScriptedTable table;
    std::vector<uint32_t> kinds;
    std::vector<float> seconds;
    std::vector<uint32_t> applied;
};

struct TestActorType : Game::ActorType {
    using ActorType::ActorType;
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance&) override { return nullptr; }
};

inline constexpr char ActorName[] = "Actor";

// A striker of team 1 at (100, 100) on a map of 20 x 20 tiles, reach 20.
class Strikes : public ::testing::Test, public WorldFixture {
protected:
    // `ownerBlocks`: further components of the striker.
    explicit Strikes(const std::wstring& ownerBlocks = L"") : WorldFixture(20), actorFactory_(ot_, ActorName)
    {
        ActionTests::RegisterTables();
        owner_ = &PlaceWith(L"Stats { stat_248 = 10 }\r\nLife { }\r\nActor { }\r\n" + ownerBlocks, {100, 100}, 1);
        type_ = std::make_unique<TestActorType>(owner_->Type());
        type_->stances = std::make_shared<TestActors::FixedStances>();
        body_.position = {100, 100};
        actor_ = std::make_unique<TestActor>(*owner_, *type_, body_);
        body_.actor = actor_.get();
        owner_->SetTeam(1);
        stats_.Set(Actions::SkillStat::Reach, 20);
        stats_.Set(Actions::SkillStat::AttackTimeMain, 800);
    }
    ~Strikes() override
    {
        actor_.reset();
        world_.GetObjectManager().Clear();
    }

    // An object of the given components (the Positioned block first), at p, of the team.
    Game::GameObject& PlaceWith(const std::wstring& blocks, Point p, uint8_t team = 2)
    {
        const auto type = Type("Metadata/T" + std::to_string(types_++), positioned_ + L"\r\n" + blocks);
        Game::GameObject& object = Make(type);
        EXPECT_TRUE(Placed(object).Teleport(p));
        object.SetTeam(team);
        if (Game::Life* life = Game::GetLifeComponent(object)) life->LifeOf().SetCurrent(10);
        return object;
    }
    // A living actor with Stats (the "stat_N = V" settings).
    Game::GameObject& Place(const std::wstring& stats, Point p, uint8_t team = 2)
    {
        return PlaceWith(L"Stats { stat_248 = 10 " + stats + L" }\r\nLife { }\r\nActor { }\r\n", p, team);
    }
    static Game::Positioned& Placed(const Game::GameObject& object)
    {
        return static_cast<Game::Positioned&>(object.GetPositioned());
    }
    // The x at which an object of team 2 stands `gap` box-distance units east of the owner.
    int32_t XAtGap(uint32_t gap) const
    {
        const int32_t sizes = Placed(*owner_).SizeLessOne();
        return 100 + static_cast<int32_t>(gap) + sizes + sizeLessOne_ + 1;
    }
    std::unique_ptr<Actions::MeleeStrike> Strike(const Actions::StrikeStyle& style = Actions::MeleeStrikeStyle)
    {
        auto strike = std::make_unique<Actions::MeleeStrike>(*actor_, nullptr, Actions::NameId16(style.name), style);
        strike->statsOverride = &stats_;
        strike->sequenceId = 4;
        return strike;
    }

    RecordingFactory actorFactory_;
    Game::GameObject* owner_ = nullptr;
    std::unique_ptr<TestActorType> type_;
    TestActors::ScriptedBody body_;
    std::unique_ptr<TestActor> actor_;
    Stats::SortedStatList stats_;
    int32_t sizeLessOne_ = 0;
    int types_ = 0;
    // The Positioned block of placed objects.
    std::wstring positioned_ = L"Positioned { }";
};

inline void SendEvent(Actions::Action& action, const char* name)
{
    Game::AnimationEvent event;
    event.id = Game::EventNameId16(name);
    action.OnAnimationEvent(event);
}

// Files the server's hit of the strike on the object; it waits until a strike applies it
// (a ready one also when the strike ends).
inline void AddHit(Game::Actor& actor, uint16_t sequence, uint8_t strike, const Game::GameObject& target,
                   bool ready = false)
{
    Game::HitRecord hit;
    hit.sequence = sequence;
    hit.strikeIndex = strike;
    hit.target = target.Id();
    hit.ready = ready ? 1 : 0;
    actor.AddPendingHit(hit);
}

}  // namespace StrikeTests
