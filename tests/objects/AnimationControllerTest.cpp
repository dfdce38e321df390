/*
 * Tests the clock of an animation controller: which events, completions and time changes it
 * reports as Advance, Play, SetTime and Pause act on it. The fixture writes the shared metadata
 * text to a new file, loads a type over it and builds an animated object. A ControllerRecorder
 * turns the listener calls into strings, which the tests compare with the order that follows from
 * the event times. The last tests cover events added in code, load errors and the settings written
 * back as text.
 */
#include "Resource/Exception.h"
#include "app/Random.h"
#include "objects/AnimationController.h"
#include "AnimationFixture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace TestObjects;

namespace {

// Indexes run from idle 0 to spin 4, and times are in milliseconds. The events of idle stand out
// of time order: b at 0.6 s is listed before a at 0.2 s, yet the tests expect a first.
const std::wstring ControllerMetadata = L"version 1 5\r\n"
                              L"\"idle\" loop 1000 2 \"b\" 600 0 0 0 \"a\" 200 0 0 0\r\n"
                              L"\"attack\" once 500 1 \"hit\" 300 0 0 0\r\n"
                              L"\"empty\" once 100 0\r\n"
                              L"\"still\" loop 0 1 \"never\" 0 0 0 0\r\n"
                              L"\"spin\" loop 400 0\r\n";

class Controllers : public ::testing::Test, public AnimationFixture {
protected:
    // An animated object of a type over the metadata above.
    std::unique_ptr<Game::AnimatedObject> Make(const std::wstring& settings = L"default_animation = \"idle\"")
    {
        // made_ gives each type a new file name, because types are cached by name. type_ holds
        // only the type of the latest load.
        type_ = Load(WriteAo("thing" + std::to_string(made_++), ControllerMetadata, settings));
        return std::make_unique<Game::AnimatedObject>(AsObjectType(type_));
    }
    Game::AnimationController& ControllerOf(const Game::AnimatedObject& object)
    {
        return *Game::GetAnimationControllerComponent(object);
    }
    std::string ErrorOf(const std::wstring& settings)
    {
        try {
            Load(WriteAo("bad" + std::to_string(made_++), ControllerMetadata, settings));
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    }

    Game::AnimatedObjectTypeHandle type_;
    int made_ = 0;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(Controllers, DefaultAnimationStartsAtCreation)
{
    const auto object = Make();
    const auto& controller = ControllerOf(*object);
    EXPECT_EQ(controller.CurrentIndex(), 0);
    EXPECT_EQ(controller.Speed(), 1.0f);
    EXPECT_EQ(controller.Rate(), 1.0f);
    EXPECT_FLOAT_EQ(controller.GetLength(), 1.0f);
    // With no default animation nothing runs, which shows as index -1 and length 0.
    const auto idle = Make(L"");
    EXPECT_EQ(ControllerOf(*idle).CurrentIndex(), -1);
    EXPECT_EQ(ControllerOf(*idle).GetLength(), 0.0f);
}

TEST_F(Controllers, EventsFireInTimeOrderOncePerPassAndLoopsWrap)
{
    const auto object = Make();
    auto& controller = ControllerOf(*object);
    ControllerRecorder recorder;
    controller.AddListener(&recorder);
    // The clock goes to 0.5, then 0.8, then 1.3, which wraps to 0.3 and so passes a at 0.2 s a
    // second time.
    controller.Advance(0.5f);
    EXPECT_EQ(recorder.calls, Calls{"event a"});
    controller.Advance(0.3f);
    controller.Advance(0.5f);
    EXPECT_EQ(recorder.calls, (Calls{"event a", "event b", "event a"}));
    EXPECT_NEAR(controller.Time(), 0.3f, 1e-5f);
    recorder.calls.clear();
    // Two and a half loops in one advance: every event of every pass.
    controller.Advance(2.5f);
    // From 0.3 s the clock passes b in the loop under way, a and b in the next, and a and b in the
    // last, which stops at 0.8 s.
    EXPECT_EQ(recorder.calls, (Calls{"event b", "event a", "event b", "event a", "event b"}));
    EXPECT_NEAR(controller.Time(), 0.8f, 1e-4f);
    EXPECT_EQ(controller.CurrentIndex(), 0);
}

TEST_F(Controllers, OnceCompletesAndGoesIdle)
{
    const auto object = Make();
    auto& controller = ControllerOf(*object);
    ControllerRecorder recorder;
    controller.AddListener(&recorder);
    // idle is still running here, and the listener is told of a blend although false is passed;
    // the tests that start from no animation expect a plain start.
    controller.Play(2.0f, false, 1);
    controller.Advance(0.15f);  // 0.3 s: exactly at the event, which waits
    // 0.01 s at speed 2 moves the clock to 0.32 s, past hit. The next call adds 0.4 s and runs
    // over the end at 0.5 s.
    controller.Advance(0.01f);
    controller.Advance(0.2f);
    EXPECT_EQ(recorder.calls, (Calls{"start 1 blend", "event hit", "complete 1"}));
    EXPECT_EQ(controller.CurrentIndex(), -1);
    EXPECT_EQ(controller.Speed(), 0.0f);
    controller.Advance(1.0f);
    EXPECT_EQ(recorder.calls.size(), 3u);
}

TEST_F(Controllers, AnimationWithoutEventsCompletesAndZeroLengthLoopDoesNotHang)
{
    const auto object = Make(L"");
    auto& controller = ControllerOf(*object);
    ControllerRecorder recorder;
    controller.AddListener(&recorder);
    controller.Play(1.0f, false, 2);
    controller.Advance(0.2f);
    // Though marked as a loop, an animation of length 0 fires its event once and completes;
    // wrapping by a zero length would never use up the time.
    controller.Play(1.0f, false, 3);
    controller.Advance(0.1f);
    EXPECT_EQ(recorder.calls, (Calls{"start 2", "complete 2", "start 3", "event never", "complete 3"}));
}

TEST_F(Controllers, ListenerThatRestartsTheSameAnimationKeepsItRunning)
{
    const auto object = Make(L"");
    auto& controller = ControllerOf(*object);
    ControllerRecorder recorder;
    recorder.onComplete = [&] {
        // The recorder adds its entry before it calls the hook, so the size is 3 at the first
        // completion and 6 at the second. The check thus restarts attack only once.
        if (recorder.calls.size() == 3) controller.Play(1.0f, false, 1);
    };
    controller.AddListener(&recorder);
    controller.Play(1.0f, false, 1);
    controller.Advance(1.2f);
    // The restart begins at time 0: the rest of that advance is not carried over.
    EXPECT_EQ(recorder.calls, (Calls{"start 1", "event hit", "complete 1", "start 1"}));
    EXPECT_EQ(controller.CurrentIndex(), 1);
    EXPECT_EQ(controller.Time(), 0.0f);
    controller.Advance(0.6f);
    EXPECT_EQ(recorder.calls, (Calls{"start 1", "event hit", "complete 1", "start 1", "event hit", "complete 1"}));
    EXPECT_EQ(controller.CurrentIndex(), -1);
}

TEST_F(Controllers, PlayRefusesInvalidIndexes)
{
    const auto object = Make();
    auto& controller = ControllerOf(*object);
    // -1 is the index for no animation, and 5 is the first one past the five in the metadata. A
    // refused Play must leave idle current.
    for (const int32_t index : {-1, 5, 1000}) {
        try {
            controller.Play(1.0f, false, index);
            ADD_FAILURE() << index;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(),
                         "Trying to play an animation that doesn't exist or otherwise has an invalid index");
        }
        EXPECT_EQ(controller.CurrentIndex(), 0);
    }
}

TEST_F(Controllers, SetTimeFindsTheNextEventAndRestoreSpeed)
{
    const auto object = Make();
    auto& controller = ControllerOf(*object);
    ControllerRecorder recorder;
    controller.AddListener(&recorder);
    // The next event at 0.2 s is still a, index 0, since an event exactly at the clock waits. At
    // 0.3 s it is b, and at 0.9 s it is 2, past the last. Setting the time fires none of the
    // events it skips.
    controller.SetTime(0.2f);
    controller.SetTime(0.3f);
    controller.SetTime(0.9f);
    EXPECT_EQ(recorder.calls, (Calls{"time next 0", "time next 1", "time next 2"}));
    controller.SetStoredSpeed(0.5f);
    controller.RestoreSpeed();
    EXPECT_EQ(controller.Speed(), 0.5f);
}

TEST_F(Controllers, PauseStopsTheClockUntilTheSpeedIsRestored)
{
    const auto object = Make();
    auto& controller = ControllerOf(*object);
    // Adds the speed call to what is recorded. Pause reports through it as well, with speed 0,
    // while SetSpeed does not.
    struct SpeedRecorder : ControllerRecorder {
        void OnSpeedRestored(const Game::AnimationPlayState& state) override { speeds.push_back(state.speed); }
        std::vector<float> speeds;
    } recorder;
    controller.AddListener(&recorder);
    controller.SetTime(0.1f);
    controller.SetSpeed(1.5f);
    controller.Pause();
    EXPECT_EQ(controller.Speed(), 0.0f);
    EXPECT_EQ(controller.State().storedSpeed, 1.5f);
    EXPECT_EQ(recorder.speeds, (std::vector<float>{0.0f}));
    // Paused, the clock passes no event.
    recorder.calls.clear();
    controller.Advance(2.0f);
    EXPECT_FLOAT_EQ(controller.Time(), 0.1f);
    EXPECT_TRUE(recorder.calls.empty());
    controller.RestoreSpeed();
    EXPECT_EQ(recorder.speeds, (std::vector<float>{0.0f, 1.5f}));
    // 0.1 s at the restored speed 1.5 moves the clock from 0.1 to 0.25 s, past a at 0.2 s.
    controller.Advance(0.1f);
    EXPECT_EQ(recorder.calls, Calls{"event a"});
}

TEST_F(Controllers, RandomisedStartIsOneOf256Points)
{
    // The first seeding finds the number the start will draw; the second puts the generator back
    // so that the object draws the same one. A draw of 64 starts at 64/256 of 0.4 s, which is 0.1
    // s, and the largest, 255, stays short of the end.
    Utility::SetRandomState(12345);
    const uint32_t expected = Utility::RandomBelow(256);
    Utility::SetRandomState(12345);
    const auto object = Make(L"default_animation = \"spin\" randomise_start_position = true");
    EXPECT_FLOAT_EQ(ControllerOf(*object).Time(), static_cast<float>(expected) / 256.0f * 0.4f);
}

TEST_F(Controllers, EventsOfOtherComponentsFireBetweenTheMetadatasEvents)
{
    type_ = Load(WriteAo("sounds", ControllerMetadata, L""));
    auto* controllerType = Game::GetAnimationControllerType(type_->Type());
    ASSERT_NE(controllerType, nullptr);
    Game::AnimationEventBase sound;
    // The recorder notes a kind other than 0 by its number. Kind 0 would make it cast the event to
    // AnimationEvent, which this base object is not.
    sound.kind = 1;
    sound.time = 0.4f;
    controllerType->AppendEvent(0, &sound);
    auto object = std::make_unique<Game::AnimatedObject>(AsObjectType(type_));
    auto& controller = ControllerOf(*object);
    ControllerRecorder recorder;
    controller.AddListener(&recorder);
    controller.Play(1.0f, false, 0);
    controller.Advance(0.7f);
    EXPECT_EQ(recorder.calls, (Calls{"start 0", "event a", "kind 1", "event b"}));
}

TEST_F(Controllers, TypeErrorsAndTextForm)
{
    EXPECT_EQ(ErrorOf(L"default_animation = \"jump\""), "Default animation set to invalid valuejump");
    // A default animation without metadata fails on the animation name; the missing metadata is
    // what the empty block below reports.
    Write("Anim/nometa.ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { default_animation = \"idle\" }");
    try {
        Load(L"Anim/nometa.ao");
        ADD_FAILURE();
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Default animation set to invalid valueidle");
    }
    Write("Anim/none.ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { }");
    try {
        Load(L"Anim/none.ao");
        ADD_FAILURE();
    } catch (const Resource::Exception& error) {
        EXPECT_EQ(error.Details(), L"Metadata file not specified");
    }
    EXPECT_THROW(Load(L"Anim/none.fmt"), Resource::Exception);

    type_ = Load(WriteAo("text", ControllerMetadata, L"default_animation = \"attack\" randomise_start_position = true"));
    std::wostringstream out;
    Game::GetAnimationControllerType(type_->Type())->WriteSettings(out, "AnimationController");
    // Path gives the name without an extension, so the expected text adds .amd itself.
    EXPECT_EQ(out.str(), L"AnimationController\r\n{\r\n\tmetadata = \"" + Path("text") +
                             L".amd\"\r\n\tdefault_animation = \"attack\"\r\n\trandomise_start_position = true\r\n}\r\n");
}
