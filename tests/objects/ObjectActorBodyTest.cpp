/*
 * Binds an actor to a real object and checks that each side acts on the other: the actor plays
 * clips on the object's animation controller, stat changes reach the playing rate and the scale,
 * and clip events change whether the object blocks. The fixture writes its own animation files,
 * creates the object from them, and only then builds the actor and calls OnCreated.
 */
#include "objects/ObjectActorBody.h"
#include "objects/Positioned.h"
#include "objects/Stats.h"
#include "StatsTableFixture.h"
#include "ActorTestSupport.h"
#include "AnimationFixture.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

using namespace TestObjects;

namespace {

// Supplies a scripted action table, public so that a test can reach it.
class BoundActor : public Game::ObjectBoundActor {
public:
    using ObjectBoundActor::ObjectBoundActor;
    Actions::ActionTable& GetActionTable() override { return table; }
    TestActors::ScriptedTable table;
};

struct BoundType : Game::ActorType {
    using ActorType::ActorType;
    // The fixture constructs the actor itself, so this type is never asked for an instance that is
    // used.
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance&) override { return nullptr; }
};

// A real object (Positioned, Stats, Animated over clips "idle" 0, "run" 1, "die" 2)
// with an actor bound to it.
class BoundActors : public ::testing::Test, public WorldFixture {
protected:
    // The prefix is different for each fixture, so a test does not pick up files that an earlier
    // one left under the same name.
    BoundActors() : prefix_("Bound" + std::to_string(Counter()++) + "/")
    {
        RegisterStatsTable();
        // The order of the clips gives them their indices 0, 1 and 2, and the stance below refers
        // to those. The event of "die" comes at 500 ms, well before its end at 900.
        Write(prefix_ + "body.amd", L"version 1 3\r\n\"idle\" loop 1000 0\r\n\"run\" loop 600 0\r\n"
                                    L"\"die\" once 900 1 \"remove_collidability\" 500 0 0 0\r\n");
        Write(prefix_ + "body.ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = \"" +
                                       Wide(prefix_) + L"body.amd\" }\r\n");
        const auto type = Type(prefix_ + "Walker", L"Positioned { blocking = true }\r\nStats { }\r\n"
                                                   L"Animated { animated_object = \"" +
                                                       Wide(prefix_) + L"body.ao\" }\r\n");
        object_ = &Make(type);
        EXPECT_TRUE(static_cast<Game::Positioned&>(object_->GetPositioned()).Teleport({40, 40}));
        actorType_ = std::make_unique<BoundType>(object_->Type());
        auto stances = std::make_shared<TestActors::FixedStances>();
        stances->stances.push_back({L"default", {{0, {0}}, {3, {1}}, {5, {2}}, {51, {0}}}, 30.0f});
        actorType_->stances = stances;
        // The actor keeps to the object and the type it is given, so the stances have to be in
        // place before OnCreated starts the idle clip.
        actor_ = std::make_unique<BoundActor>(*object_, *actorType_);
        actor_->OnCreated();
    }
    // The actor goes first, while the object and the type it is bound to still exist.
    ~BoundActors() override { actor_.reset(); }

    Game::AnimationController& Controller()
    {
        return *Game::GetAnimationControllerComponent(*Game::GetAnimatedComponent(*object_)->GetAnimatedObject());
    }
    Game::Positioned& Place() { return static_cast<Game::Positioned&>(object_->GetPositioned()); }
    static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
    static int& Counter()
    {
        static int counter = 0;
        return counter;
    }

    // As a member it is constructed before the body of the constructor runs, which needs the
    // registered types to create the object.
    Game::AnimatedObjectTypeRegistration registration_;
    std::string prefix_;
    Game::GameObject* object_ = nullptr;
    std::unique_ptr<BoundType> actorType_;
    std::unique_ptr<BoundActor> actor_;
};

TEST_F(BoundActors, PlaysOnTheObjectsControllerAndFollowsItsStats)
{
    EXPECT_EQ(Controller().CurrentIndex(), 0);  // idle from the start
    auto& stats = *Game::GetStatsComponent(*object_);
    // The new rate and scale are expected right after the stat is set, without a tick in between.
    // For the scale, 20 means 20 percent more.
    SetBaseStat(stats, 355, 50);
    EXPECT_FLOAT_EQ(Controller().Rate(), 0.5f);
    SetBaseStat(stats, 734, 20);
    EXPECT_FLOAT_EQ(Place().Scale(), 1.2f);
}

TEST_F(BoundActors, DeathKeepsBlockingUntilTheClipsRemoveCollidabilityEvent)
{
    Game::Actor& actor = *actor_;
    actor.OnDeath();
    EXPECT_EQ(Controller().CurrentIndex(), 2);
    EXPECT_TRUE(Place().Flags() & Game::Positioned::BlockingFlag);
    Controller().Advance(0.6f);  // past the event at 0.5 s
    EXPECT_FALSE(Place().Flags() & Game::Positioned::BlockingFlag);
    // Reviving restores the blocking that the event took away and returns to the idle clip.
    actor.OnRevive();
    EXPECT_TRUE(Place().Flags() & Game::Positioned::BlockingFlag);
    EXPECT_EQ(Controller().CurrentIndex(), 0);
}

TEST_F(BoundActors, AreaBoundsComeFromTheTileMap)
{
    // The fixture's map is 4 x 4 tiles of 23 units.
    EXPECT_TRUE(actor_->Body().InArea({0, 0}));
    // 4 * 23 = 92, so 91 is the last coordinate inside and 92 the first outside.
    EXPECT_TRUE(actor_->Body().InArea({91, 91}));
    EXPECT_FALSE(actor_->Body().InArea({92, 0}));
    EXPECT_FALSE(actor_->Body().InArea({-1, 5}));
    uint16_t sequence = 0;
    const uint16_t next = actor_->NextSequence();
    // The place is outside the map and the action is refused, but its sequence number is used up
    // all the same. Numbers have 15 bits, so 0x7FFF is followed by 0.
    EXPECT_FALSE(actor_->StartActionAtLocation(1, {200, 10}, false, sequence));
    EXPECT_EQ(actor_->NextSequence(), static_cast<uint16_t>((next + 1) & 0x7FFF));  // consumed anyway
}

}  // namespace
