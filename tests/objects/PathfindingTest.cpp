// The Pathfinding component: its speed from stats, arrival in range, walking a found
// path, re-planning as the goal moves, and giving up a goal whose object is gone.
#include "StatsTableFixture.h"
#include "WorldFixture.h"
#include "objects/types/ComponentLookup.h"
#include "objects/Positioned.h"
#include "objects/components/Pathfinding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TestObjects;

namespace {

// Writes down the listener calls as words in one list, so a test can compare the whole sequence
// and can also show that nothing was said.
class Heard : public Game::PathfindingListener {
public:
    void OnPathStarted() override { events.push_back("started"); }
    void OnPathFailed() override { events.push_back("failed"); }
    void OnPathArrived() override { events.push_back("arrived"); }
    std::vector<std::string> events;
};

class PathfindingObjects : public ::testing::Test, public WorldFixture {
protected:
    PathfindingObjects() { RegisterStatsTable(); }
    // The counter gives a new type path on each call, so two movers in one test can have different
    // stats and keys.
    Game::GameObject& Mover(const std::wstring& stats = L"", const std::wstring& keys = L"base_speed = 10")
    {
        Game::GameObject& object = Make(Type("Metadata/Mover" + std::to_string(types_++),
                                             L"Positioned { } Stats { " + stats + L" } Pathfinding { " + keys + L" }"));
        return object;
    }
    static Game::Pathfinding& PathfindingOf(Game::GameObject& object)
    {
        // The result is dereferenced at once, so the object must have been made with a Pathfinding
        // component, as Mover does.
        return *Game::FindComponentAs<Game::Pathfinding>(object, Game::PathfindingType::ComponentName);
    }
    static Game::Positioned& Place(Game::GameObject& object)
    {
        return static_cast<Game::Positioned&>(object.GetPositioned());
    }
    // Ticks the object's components in steps of a quarter second (exact in binary).
    static void Run(Game::GameObject& object, int quarters)
    {
        // All components get one quarter second before any gets the next, so walking and
        // re-planning advance together; 16 quarters make 4 seconds.
        for (int q = 0; q < quarters; ++q)
            for (uint32_t i = 0; i < object.ComponentCount(); ++i) object.GetWorldComponent(i).Tick(0.25f);
    }

    int types_ = 0;
};

TEST_F(PathfindingObjects, SpeedFollowsTheMovementStats)
{
    struct Case {
        const wchar_t* stats;
        float speed;
    };
    // The base speed is 10. With 50 in both stat_246 and stat_355 it becomes 10 x 1.5 x 0.5 = 7.5,
    // so the two multiply rather than cancel out to 10. Minus 150 in the first or 150 in the
    // second would make the factor -0.5, and the speed stops at 0. With stat_1126 at 5 the 7.5
    // drops to 5, while 20 alone leaves 10 as it is.
    const Case cases[] = {
        {L"", 10.0f},
        {L"stat_246 = -150", 0.0f},
        {L"stat_246 = 50 stat_355 = 50", 7.5f},
        {L"stat_246 = 50 stat_355 = 50 stat_1126 = 5", 5.0f},
        {L"stat_355 = 150", 0.0f},
        {L"stat_1126 = 20", 10.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(PathfindingOf(Mover(c.stats)).Speed(), c.speed) << c.stats;
}

TEST_F(PathfindingObjects, AGoalInRangeArrivesWithoutMoving)
{
    Game::GameObject& object = Mover();
    ASSERT_TRUE(Place(object).Teleport({30, 30}));
    Heard heard;
    PathfindingOf(object).AddListener(&heard);
    // The goal is 3 units off, inside the range 0 to 5, so MoveTo reports the arrival itself,
    // before any tick.
    EXPECT_TRUE(PathfindingOf(object).MoveTo(0, 5, Game::PathGoal::At({33, 30}), 1, -1));
    EXPECT_EQ(heard.events, (std::vector<std::string>{"arrived"}));
    EXPECT_FALSE(Place(object).Walking());

    // Unable to move: out of range fails at once and says nothing.
    Game::GameObject& still = Mover(L"", L"immobile = true");
    ASSERT_TRUE(Place(still).Teleport({60, 60}));
    Heard quiet;
    PathfindingOf(still).AddListener(&quiet);
    // The goal is 10 units off against a maximum of 5. The false result is the one sign of this
    // failure.
    EXPECT_FALSE(PathfindingOf(still).MoveTo(3, 5, Game::PathGoal::At({70, 60}), 1, -1));
    EXPECT_TRUE(quiet.events.empty());
    // ... but an immobile mover counts the minimum range as 0.
    EXPECT_TRUE(PathfindingOf(still).MoveTo(3, 5, Game::PathGoal::At({61, 60}), 1, -1));
    EXPECT_EQ(quiet.events, (std::vector<std::string>{"arrived"}));
}

TEST_F(PathfindingObjects, AFailedSearchForSightRetriesTheRangeWithThreshold1)
{
    // Sight lines everywhere reach 2: threshold 3 never sees the goal, 1 always does.
    for (int32_t y = 0; y < 92; ++y)
        for (int32_t x = 0; x < 92; ++x) map_.SetGridLayerValue(x, y, 1, 2);
    Game::GameObject& object = Mover();
    ASSERT_TRUE(Place(object).Teleport({30, 30}));
    Heard heard;
    PathfindingOf(object).AddListener(&heard);
    // The goal is 4 units off and so within the range of 5; sight is all that is missing.
    // Threshold 3 fails against the value 2, and the second try with 1 succeeds from where the
    // object stands.
    EXPECT_TRUE(PathfindingOf(object).MoveTo(0, 5, Game::PathGoal::At({34, 30}), 3, 0));
    EXPECT_EQ(heard.events, (std::vector<std::string>{"arrived"}));
    EXPECT_FALSE(Place(object).Walking());
}

TEST_F(PathfindingObjects, WalksThePathAndArrives)
{
    map_.SetGridLayerValue(40, 30, 0, 0);  // one blocked unit on the straight line
    Game::GameObject& object = Mover();
    ASSERT_TRUE(Place(object).Teleport({30, 30}));
    Heard heard;
    PathfindingOf(object).AddListener(&heard);
    EXPECT_TRUE(PathfindingOf(object).MoveTo(0, 0, Game::PathGoal::At({50, 30}), 1, -1));
    EXPECT_EQ(heard.events, (std::vector<std::string>{"started"}));
    // A straight way needs just its two ends, so a third point shows the bend around the blocked
    // unit.
    EXPECT_GT(PathfindingOf(object).PointCount(), 2u);
    EXPECT_TRUE(Place(object).Walking());
    // Four seconds at speed 10 allow about 40 steps, twice the straight distance of 20, which
    // leaves room for the detour.
    Run(object, 16);
    EXPECT_EQ(Place(object).Position(), (Utility::Point{50, 30}));
    EXPECT_EQ(heard.events, (std::vector<std::string>{"started", "arrived"}));
    EXPECT_FALSE(PathfindingOf(object).Moving());
}

TEST_F(PathfindingObjects, AMovingGoalIsReplannedAfterTwoSecondsAndAJumpAfterAFraction)
{
    // At speed 1 the object stays far from the target for the whole test, so no arrival can end
    // the path before the re-planning is seen.
    Game::GameObject& object = Mover(L"", L"base_speed = 1");
    Game::GameObject& target = Mover();
    ASSERT_TRUE(Place(object).Teleport({10, 10}));
    ASSERT_TRUE(Place(target).Teleport({80, 10}));
    Game::Pathfinding& pathfinding = PathfindingOf(object);
    pathfinding.MoveTo(0, 0, Game::PathGoal::Following(target), 1, -1);
    ASSERT_TRUE(pathfinding.Moving());
    // A small move: the path waits for the slow re-plan.
    ASSERT_TRUE(Place(target).Teleport({80, 12}));
    // Seven quarters are 1.75 seconds, and the eighth reaches 2.0 exactly. The first point is the
    // goal's end of the path, so it shows which goal position the path was planned for.
    Run(object, 7);
    EXPECT_EQ(pathfinding.Points()[0], (Utility::Point{80, 10}));
    Run(object, 1);
    EXPECT_EQ(pathfinding.Points()[0], (Utility::Point{80, 12}));
    EXPECT_EQ(pathfinding.RepathTimer(), 0.0f);
    // A jump of 64 units or more: re-planned after 0.7 seconds.
    ASSERT_TRUE(Place(target).Teleport({80, 76}));
    // From y 12 to 76 is exactly 64 units, the smallest jump that counts. Two quarters give 0.5
    // seconds; the third gives 0.75, the first tick past 0.7.
    Run(object, 2);
    EXPECT_EQ(pathfinding.Points()[0], (Utility::Point{80, 12}));
    Run(object, 1);
    EXPECT_EQ(pathfinding.Points()[0], (Utility::Point{80, 76}));
}

TEST_F(PathfindingObjects, AGoalWhoseObjectIsDestroyedIsDropped)
{
    Game::GameObject& object = Mover();
    Game::GameObject* target = &Mover();
    ASSERT_TRUE(Place(object).Teleport({10, 10}));
    ASSERT_TRUE(Place(*target).Teleport({80, 10}));
    Heard heard;
    PathfindingOf(object).AddListener(&heard);
    PathfindingOf(object).MoveTo(0, 0, Game::PathGoal::Following(*target), 1, -1);
    ASSERT_TRUE(PathfindingOf(object).Moving());
    // The pointer is not used after this. The next tick has to notice the loss, stop the walk and
    // report a failure, not an arrival.
    target->RequestRemoval();
    Run(object, 1);
    EXPECT_FALSE(PathfindingOf(object).Moving());
    EXPECT_FALSE(Place(object).Walking());
    EXPECT_EQ(heard.events, (std::vector<std::string>{"started", "failed"}));
    EXPECT_FALSE(PathfindingOf(object).IsInRange());
}

}  // namespace
