// The world the projectile tests fly in: the projectile rows and object types, and a
// shooter actor of team 1 at (100, 100) on a map of 20 x 20 tiles.
#pragma once

#include "ActionTestTables.h"
#include "actions/projectiles/ProjectileAction.h"
#include "objects/ActorTestSupport.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AnimationMetadata.h"
#include "objects/Life.h"
#include "objects/WorldFixture.h"
#include "stats/SortedStatList.h"
#include "stats/StatSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ProjectileTests {

using Utility::Point;

// The clips of the animated projectiles: a looping flight and a 0.3 s impact.
inline constexpr float ImpactSeconds = 0.3f;

// The projectile rows and object types every flight test uses, once per process. The
// animated ones show "ProjectileTest/bolt.ao" ("fly" and "burst"), or one without an
// animation controller.
inline void RegisterProjectiles(TestObjects::WorldFixture& fixture)
{
    static std::vector<Resource::ResourceHandle> keep;
    if (!keep.empty()) return;
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    Data::TableWriter rows(30);
    fixture.Write("ProjectileTest/bolt.amd", L"version 1 2\r\n\"fly\" loop 400 0\r\n\"burst\" once 300 0\r\n");
    fixture.Write("ProjectileTest/bolt.ao",
                  L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = \"ProjectileTest/bolt.amd\" }\r\n");
    fixture.Write("ProjectileTest/bare.ao", L"version 2\r\nextends \"nothing\"\r\n");
    struct Projectile {
        std::wstring path;
        uint8_t travels;
        const wchar_t* flight = L"";
        const wchar_t* impact = L"";
        const wchar_t* shows = nullptr;  // the animated object
    };
    const std::vector<Projectile> paths = {
        {L"Metadata/Projectiles/Test", 1},
        {L"Metadata/Projectiles/Short", 0},
        {L"Metadata/Projectiles/DefaultArrow", 1},
        {L"Metadata/Projectiles/WandProjectile", 1},
        {L"Metadata/Projectiles/StatueSpearStone", 1},
        {L"Metadata/Projectiles/Fireball", 1},
        {L"Metadata/Projectiles/BallLightning", 1},
        {L"Metadata/Projectiles/IceSpear", 1},
        {L"Metadata/Projectiles/FreezingPulse", 1},
        {L"Metadata/Projectiles/TotemFireSpray", 1},
        {L"Metadata/Projectiles/ArcticBreath", 1},
        {L"Metadata/Projectiles/ShadowProjectile", 1},
        {L"Metadata/Projectiles/Clipped", 1, L"fly", L"burst", L"ProjectileTest/bolt.ao"},
        {L"Metadata/Projectiles/Unnamed", 1, L"fly", L"", L"ProjectileTest/bolt.ao"},
        {L"Metadata/Projectiles/Misnamed", 1, L"fly", L"shatter", L"ProjectileTest/bolt.ao"},
        {L"Metadata/Projectiles/Uncontrolled", 1, L"fly", L"burst", L"ProjectileTest/bare.ao"},
    };
    // The animated objects are loaded with their types, through the "ao" registry.
    const Game::AnimatedObjectTypeRegistration animatedTypes;
    for (const auto& [path, travels, flight, impact, shows] : paths) {
        const uint32_t row = rows.AddRow();
        rows.String(row, 0, path);
        rows.String(row, 4, L"");
        rows.String(row, 8, flight);
        rows.String(row, 12, impact);
        rows.I32(row, 16, 1000);  // 92 world units a second
        rows.String(row, 20, L"");
        rows.U8(row, 24, travels);
        rows.I32(row, 25, 2);
        rows.U8(row, 29, 0);
        const std::string narrow(path.begin(), path.end());
        const std::wstring animated =
            shows ? L"Animated { animated_object = \"" + std::wstring(shows) + L"\" }\r\n" : std::wstring();
        fixture.Write(narrow + ".ot", L"version 2\r\nextends \"nothing\"\r\nPositioned { }\r\n" + animated);
        keep.push_back(Game::GetGameObjectType(path, manager, fixture.reg_));
    }
    keep.push_back(Data::GetTableFromBytes<Data::Projectiles_Row>(manager, rows.Bytes()));
}

class TestActor : public Game::Actor {
public:
    using Actor::Actor;
    Actions::ActionTable& GetActionTable() override { return table; }
    void PlayAnimation(uint32_t kind, float, uint32_t) override { kinds.push_back(kind); }
    TestActors::ScriptedTable table;
    std::vector<uint32_t> kinds;
};

struct TestActorType : Game::ActorType {
    using ActorType::ActorType;
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance&) override { return nullptr; }
};

inline constexpr char ActorName[] = "Actor";

// A shooter of team 1 at (100, 100) on a map of 20 x 20 tiles, with hostile targets
// placed as the tests need.
class ProjectileWorld : public ::testing::Test, public TestObjects::WorldFixture {
protected:
    ProjectileWorld() : WorldFixture(20), actorFactory_(ot_, ActorName)
    {
        ActionTests::RegisterTables();
        RegisterProjectiles(*this);
        shooter_ = &Place(L"", {100, 100}, 1);
        type_ = std::make_unique<TestActorType>(shooter_->Type());
        auto stances = std::make_shared<TestActors::FixedStances>();
        stances->stances.push_back({L"default", {}, 30.0f});
        stances->stances.push_back({L"stance3", {}, 30.0f});
        type_->stances = stances;
        body_.position = {100, 100};
        actor_ = std::make_unique<TestActor>(*shooter_, *type_, body_);
        body_.actor = actor_.get();
        // The actor takes its type's team when it is made.
        shooter_->SetTeam(1);
    }
    ~ProjectileWorld() override
    {
        actor_.reset();
        world_.GetObjectManager().Clear();
    }

    // A blocking object with Stats (the "stat_N = V" settings), Life and Actor.
    Game::GameObject& Place(const std::wstring& stats, Point p, uint8_t team = 2)
    {
        const auto type = Type("Metadata/T" + std::to_string(types_++),
                               L"Positioned { blocking = true }\r\nStats { stat_248 = 10 " + stats +
                                   L" }\r\nLife { }\r\nActor { }\r\n");
        Game::GameObject& object = Make(type);
        EXPECT_TRUE(static_cast<Game::Positioned&>(object.GetPositioned()).Teleport(p));
        object.SetTeam(team);
        Game::GetLifeComponent(object)->LifeOf().SetCurrent(10);
        return object;
    }

    // Fires the action at the point and flies every projectile to its end.
    void FireAndFly(Actions::ProjectileAction& action, Point at)
    {
        action.targetPoint = at;
        action.Fire(Game::AnimationEvent{});
        Fly();
    }
    void Fly()
    {
        for (int frame = 0; frame < 400 && actor_->BackgroundActionCount() != 0; ++frame)
            world_.GetObjectManager().Tick(0.05f);
    }

    TestObjects::RecordingFactory actorFactory_;
    Game::GameObject* shooter_ = nullptr;
    std::unique_ptr<TestActorType> type_;
    TestActors::ScriptedBody body_;
    std::unique_ptr<TestActor> actor_;
    Stats::SortedStatList stats_;
    int types_ = 0;
};

// The world with a skill whose stats the test sets, and a look at the actor's children.
class SkilledWorld : public ProjectileWorld {
protected:
    SkilledWorld() { skill_->stats = &skillStats_; }

    void SetStat(int32_t id, int32_t value)
    {
        skillStats_.RemoveContributions(Stats::BaseStatSource, id);
        skillStats_.AddContribution(id, Stats::BaseStatSource, value);
    }
    // The stances of a boss: "default", "stance2" and "stance3".
    void UseBossStances()
    {
        auto stances = std::make_shared<TestActors::FixedStances>();
        for (const wchar_t* name : {L"default", L"stance2", L"stance3"}) stances->stances.push_back({name, {}, 30.0f});
        type_->stances = stances;
    }
    // The running children of the class, in the order they were added.
    template <class Class> std::vector<Class*> Children() const
    {
        std::vector<Class*> found;
        for (const auto& child : actor_->BackgroundActions())
            if (auto* cast = dynamic_cast<Class*>(child.get())) found.push_back(cast);
        return found;
    }

    std::shared_ptr<Actions::Skill> skill_ = std::make_shared<Actions::Skill>();
    Stats::StatSet skillStats_;
};

}  // namespace ProjectileTests
