/*
 * Checks how an ObjectSpawner times, counts and places the objects it makes. The first test asks
 * the type alone for its gaps; the others build a spawner in a world, start it through a script
 * and drive it with Tick. What was made is read back from the marks left by the on_spawned script,
 * so a spawner must be started and ticked before anything can be counted.
 */
#include "objects/GameObjectRegister.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/types/Vork.h"
#include "objects/components/ObjectSpawner.h"
#include "app/Log.h"
#include "app/Random.h"
#include "ScriptFixture.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace TestObjects;
using Lines = std::vector<std::string>;

TEST(ObjectSpawnerType, TimeFunctionsShapeTheGaps)
{
    struct Case {
        const wchar_t* function;
        float gaps[3];
    } cases[] = {
        {L"Linear", {1.5f, 2.0f, 2.5f}},
        {L"QuadraticU", {1.5f, 1.0f, 1.5f}},
        {L"QuadraticN", {2.5f, 3.0f, 2.5f}},
    };
    Game::ObjectType owner(L"Metadata/Spawner");
    for (const Case& c : cases) {
        // A new type for each case, because the end of the loop body leaves spawn_total at 0.
        Game::ObjectSpawnerType type(owner);
        // "spawn_time" sets both bounds: the later keys refine them.
        ASSERT_TRUE(type.SetFloat("spawn_time", 7.0f));
        ASSERT_TRUE(type.SetFloat("min_spawn_time", 1.0f));
        ASSERT_TRUE(type.SetFloat("max_spawn_time", 3.0f));
        ASSERT_TRUE(type.SetInt("spawn_total", 4));
        ASSERT_TRUE(type.SetString("time_function", c.function));
        for (int32_t i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(type.NextGap(i), c.gaps[i - 1]) << i;
        // An empty run divides by nothing: every gap is the minimum.
        ASSERT_TRUE(type.SetInt("spawn_total", 0));
        for (int32_t i = 0; i <= 2; ++i) EXPECT_EQ(type.NextGap(i), 1.0f) << i;
    }
    Game::ObjectSpawnerType type(owner);
    // Function names are matched with their case, and an unknown one throws. A setter returns
    // false instead when the variable is of another kind or its name differs, here by a capital W.
    EXPECT_THROW(type.SetString("time_function", L"linear"), Game::VORKParseError);
    EXPECT_FALSE(type.SetFloat("spawn_total", 1.0f));
    EXPECT_FALSE(type.SetBool("Wait_for_space", true));
}

namespace {

class Spawners : public ::testing::Test, public WorldFixture, public ScriptFixture {
protected:
    Spawners()
    {
        otc_.Emplace<Game::SimpleComponentFactory<Game::ObjectSpawnerType>>();
        reg_.SetSecondary(L"otc", &otc_);
        register_ = DefaultGameObjectRegister();
        previous_ = register_->PrimaryRegistry();
        // The register is changed only for the life of the fixture. The destructor clears the
        // objects first and then puts the old registry back, so the register does not keep a
        // pointer to this fixture's ot_.
        register_->SetPrimary(L"ot", &ot_);
        register_->Add(L"Metadata/Pieces/Rock", L"");
        Write("Metadata/Pieces/Rock.ot", L"version 2 extends \"nothing\" Positioned { }");
        // A fixed state makes random choices repeat from run to run.
        Utility::SetRandomState(1);
    }
    ~Spawners() override
    {
        world_.GetObjectManager().Clear();
        register_->SetPrimary(L"ot", previous_);
    }

    // Each call writes a type of its own (Spawner0, Spawner1 and so on), so one test can hold
    // spawners with different settings. All of them list Missing beside Rock, and the caller's
    // settings come after these defaults.
    Game::ObjectSpawner& Spawner(const std::wstring& settings)
    {
        const std::string path = "Metadata/Spawner" + std::to_string(types_++);
        Write(path + ".otc", L"version 2 extends \"nothing\" ObjectSpawner { type_to_spawn = \"Metadata/Pieces/Rock\" "
                             L"type_to_spawn = \"Metadata/Pieces/Missing\" on_spawned = \"Mark(made); "
                             L"triggerer.Mark(spawned);\" " + settings + L" }");
        Game::GameObject& object = Make(Type(path, L"Positioned { }"));
        static_cast<Game::Positioned&>(object.GetPositioned()).Teleport({40, 40});
        return *dynamic_cast<Game::ObjectSpawner*>(object.GetComponent(Game::ObjectSpawnerType::ComponentName));
    }
    // Goes through the script command, run on the spawner's owner, as a script in the game would.
    void Start(Game::ObjectSpawner& spawner)
    {
        Game::VorkScript start;
        Game::ParseVorkScript(L"StartSpawner();", nullptr, start);
        Game::RunVorkScript(start, static_cast<Game::GameObject&>(spawner.Owner()));
    }
    // The objects made: the made marks on the spawner.
    size_t Made() const { return static_cast<size_t>(std::count_if(Marks().begin(), Marks().end(), [](const std::string& m) {
                                  return m.rfind("made@", 0) == 0;
                              })); }

    Game::ObjectTypeRegistration registration_{reg_};
    Game::ComponentRegistry otc_;
    Game::GameObjectRegisterHandle register_;
    const Game::ComponentRegistry* previous_ = nullptr;
    int types_ = 0;
};

}  // namespace

TEST_F(Spawners, LinearRunSpawnsOnItsScheduleAndStops)
{
    Game::ObjectSpawner& spawner =
        Spawner(L"spawn_total = 4 min_spawn_time = 1.0 max_spawn_time = 3.0 time_function = \"Linear\"");
    EXPECT_EQ(spawner.CandidateCount(), 1u);
    spawner.Tick(10.0f);
    EXPECT_EQ(Made(), 0u) << "inactive until a script starts it";

    Start(spawner);
    ASSERT_TRUE(spawner.Active());
    // The first attempt needs no waiting: a tick of zero length makes it, and the timer then holds
    // the first gap.
    spawner.Tick(0.0f);
    EXPECT_EQ(Made(), 1u);
    EXPECT_EQ(spawner.Timer(), 1.5f);
    // Gaps 1.5, 2.0, 2.5: each attempt comes exactly when its gap has passed.
    const float steps[][2] = {{1.25f, 0.25f}, {1.75f, 0.25f}, {2.25f, 0.25f}};
    // The first step of a pair stops 0.25 short and must make nothing; the second completes the
    // gap, as in 1.25 + 0.25 = 1.5. These values are exact in binary, so rounding cannot shift an
    // attempt.
    for (size_t i = 0; i < 3; ++i) {
        spawner.Tick(steps[i][0]);
        EXPECT_EQ(Made(), i + 1);
        spawner.Tick(steps[i][1]);
        EXPECT_EQ(Made(), i + 2);
    }
    EXPECT_FALSE(spawner.Active());
    EXPECT_EQ(spawner.Attempts(), 4);
    Start(spawner);
    EXPECT_FALSE(spawner.Active()) << "a finished, limited spawner does not start again";

    // Each object is the spawner's child, made where it stands, and the script saw it
    // as the triggerer.
    Game::GameObject& owner = static_cast<Game::GameObject&>(spawner.Owner());
    size_t children = 0;
    for (const std::string& mark : Marks()) {
        if (mark.rfind("spawned@", 0) != 0) continue;
        // The object's id follows the eight characters of "spawned@".
        Game::GameObject* child = owner.GetWorld().GetObjectManager().Find(static_cast<uint32_t>(std::stoul(mark.substr(8))));
        ASSERT_NE(child, nullptr);
        ++children;
        EXPECT_EQ(child->FindAssociated(Game::ParentKey()), &owner);
        EXPECT_EQ(static_cast<Game::Positioned&>(child->GetPositioned()).Position(), (Utility::Point{40, 40}));
    }
    // Without this count the loop would also pass if no mark had matched.
    EXPECT_EQ(children, 4u);
}

TEST_F(Spawners, LongFrameMakesSeveralAttemptsAndFailuresStillCount)
{
    Game::ObjectSpawner& all = Spawner(L"spawn_total = 3 spawn_time = 0.5");
    Start(all);
    // The attempts fall at 0, 0.5 and 1.0 seconds, so a single frame of five seconds has to make
    // all three.
    all.Tick(5.0f);
    EXPECT_EQ(Made(), 3u);
    EXPECT_FALSE(all.Active());

    // Made counts over all spawners, so the three marks of the first one must go.
    Marks().clear();
    Game::ObjectSpawner& failing = Spawner(L"spawn_total = 3 spawn_time = 0.5 fail_percent = 100");
    Start(failing);
    failing.Tick(5.0f);
    EXPECT_EQ(Made(), 0u);
    EXPECT_EQ(failing.Attempts(), 3);
    EXPECT_FALSE(failing.Active());
}

TEST_F(Spawners, UnlimitedSpawnerMakesOneAttemptPerStart)
{
    Game::ObjectSpawner& limited = Spawner(L"spawn_total = 0");
    Start(limited);
    EXPECT_FALSE(limited.Active());

    Game::ObjectSpawner& unlimited = Spawner(L"spawn_total = 0 unlimited_spawning = true spawn_time = 2.0");
    // One start gives one attempt, after which the spawner is inactive without waiting out its
    // spawn_time. Unlike a finished limited spawner, it can be started again, so the total follows
    // the number of starts.
    for (size_t start = 1; start <= 2; ++start) {
        Start(unlimited);
        ASSERT_TRUE(unlimited.Active());
        unlimited.Tick(0.0f);
        EXPECT_FALSE(unlimited.Active());
        EXPECT_EQ(Made(), start);
    }
}

TEST_F(Spawners, OccupiedSpotWaitsOrRefuses)
{
    // Layer value 0 blocks the spot where Spawner puts its objects; the 15 set further down frees
    // it.
    map_.SetGridLayerValue(40, 40, 0, 0);
    Game::ObjectSpawner& waiting = Spawner(L"spawn_total = 1 wait_for_space = true");
    Start(waiting);
    waiting.Tick(0.0f);
    EXPECT_EQ(Made(), 0u);
    // Waiting uses up no attempt and sets the timer to one second for the next try. The refused
    // spawner below does spend its attempt.
    EXPECT_EQ(waiting.Attempts(), 0);
    EXPECT_EQ(waiting.Timer(), 1.0f);

    // Not forced: the object made for the attempt goes again and no script runs.
    Game::ObjectSpawner& refused = Spawner(L"spawn_total = 1 force_placement = false");
    // Taken before the attempt, so that an object left behind by the refusal would show as a
    // higher count.
    const size_t before = world_.GetObjectManager().AsleepCount();
    Start(refused);
    refused.Tick(0.0f);
    EXPECT_EQ(refused.Attempts(), 1);
    EXPECT_EQ(Made(), 0u);
    EXPECT_EQ(world_.GetObjectManager().AsleepCount(), before);

    map_.SetGridLayerValue(40, 40, 0, 15);
    // Freeing the spot does not cut the wait short: the second must run out, 0.5 + 0.5, before the
    // next try.
    waiting.Tick(0.5f);
    EXPECT_EQ(Made(), 0u);
    waiting.Tick(0.5f);
    EXPECT_EQ(Made(), 1u);
    EXPECT_EQ(waiting.Attempts(), 1);
}

TEST_F(Spawners, UnknownTypesAreSkippedAndLoggedOnlyWhenTheyMustExist)
{
    class Capture : public Utility::LogSink {
    public:
        // The sink makes itself the current log and withdraws in its destructor, so the log never
        // points at a sink that is gone.
        Capture() : LogSink("Capture", 1) { Utility::SetCurrentLog(this); }
        ~Capture() override { Utility::SetCurrentLog(nullptr); }
        void Write(const Utility::LogStamp& stamp, std::wstring_view text) override
        {
            lines.push_back(std::string(Utility::LogLevelName(stamp.level)) + " " + std::string(text.begin(), text.end()));
        }
        Lines lines;
    } log;
    // Listed twice, a type has twice the chance.
    EXPECT_EQ(Spawner(L"type_to_spawn = \"Metadata/Pieces/Rock\"").CandidateCount(), 2u);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(Spawner(L"types_must_exist = true").CandidateCount(), 1u);
    EXPECT_EQ(log.lines, (Lines{"CRIT Object type not found for spawner: Metadata/Pieces/Missing"}));
}
