// The open-beta countdown: launch times built from UTC hours and days, the split of a
// duration, and the timer that counts down and hides for good at the launch.
#include "pregame/OpenBetaCountdown.h"

#include "support/ui/UiHarness.h"
#include "ui/ImageReference.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the countdown from its arithmetic up to the control that shows it. Launch times are built
// from an hour and a day, the seconds left are split into four fields, and a timer writes those
// fields as frames are drawn. The Timer fixture gives the control a clock that reads a member, so
// a test sets the time and draws a frame to see the result. Once the launch is reached the timer
// hides, and a hidden timer leaves its fields alone.
TEST(OpenBetaCountdown, LaunchTimesAreUtcHoursOfJanuary2013CarriedOverAsACalendarDoes)
{
    struct Case {
        int32_t hour, day;
        int64_t expected;
    };
    // Hours and days outside their range carry over: hour -3 of day 24 is 21:00 on day 23, so it
    // equals the row with 21 and 23, and day 0 is the last day of December.
    for (const Case c : {Case{-3, 24, 1358974800}, Case{-3, 4, 1357246800}, Case{0, 1, 1356998400},
                         Case{21, 23, 1358974800}, Case{24, 31, 1359676800},   // 1 February 00:00
                         Case{0, 0, 1356912000}, Case{-24, 1, 1356912000}}) {  // 31 December 2012
        EXPECT_EQ(States::MakeLaunchTime(c.hour, c.day), c.expected) << c.hour << " " << c.day;
    }
    EXPECT_EQ(States::OpenBetaLaunchTime, 1358974800);
    EXPECT_EQ(States::OpenBetaCountdownStart, 1357246800);
}

TEST(OpenBetaCountdown, DurationsSplitIntoDaysHoursMinutesAndSeconds)
{
    struct Case {
        uint32_t seconds;
        States::Duration split;
    };
    // 90061 is 86400 + 3600 + 60 + 1, one of each unit. The largest 32-bit value checks that
    // nothing overflows: 49710 days leave 23295 seconds, which are 6:28:15.
    for (const Case c : {Case{0, {0, 0, 0, 0}}, Case{9, {0, 0, 0, 9}}, Case{90061, {1, 1, 1, 1}},
                         Case{86399, {0, 23, 59, 59}}, Case{8640000, {100, 0, 0, 0}},
                         Case{4294967295u, {49710, 6, 28, 15}}})
        EXPECT_EQ(States::SplitDuration(c.seconds), c.split) << c.seconds;
    EXPECT_EQ(States::CountdownField(0), L"00");
    EXPECT_EQ(States::CountdownField(9), L"09");
    EXPECT_EQ(States::CountdownField(10), L"10");
    // Two digits are the least width, not a limit: 100 days keep all three.
    EXPECT_EQ(States::CountdownField(100), L"100");
}

TEST(OpenBetaCountdown, ShownFromThirdJanuaryTwentyOneHundredUntilTheLaunch)
{
    const int64_t start = States::OpenBetaCountdownStart, launch = States::OpenBetaLaunchTime;
    struct Case {
        int64_t now;
        bool shown;
        uint32_t left;
    };
    // The start belongs to the showing time and the launch does not. Seconds left are held within
    // 32 bits: the far past would give 5358974800 and stops at 4294967295, and times after the
    // launch give 0 instead of wrapping round.
    for (const Case c : {Case{0, false, 1358974800}, Case{-4000000000, false, 4294967295u}, Case{start - 1, false, uint32_t(launch - start + 1)},
                         Case{start, true, uint32_t(launch - start)}, Case{launch - 1, true, 1},
                         Case{launch, false, 0}, Case{launch + 100, false, 0}}) {
        EXPECT_EQ(States::IsOpenBetaCountdownShown(c.now), c.shown) << c.now;
        EXPECT_EQ(States::OpenBetaSecondsLeft(c.now), c.left) << c.now;
    }
}

// Provides the art, the font constants and the clock that a timer needs, and clears the shared
// definitions afterwards.
class Timer : public ::testing::Test {
protected:
    Timer()
    {
        // Registered before the timer is made, because its constructor throws without the art.
        UI::RegisterImageDefinition(States::OpenBetaTimer::BackgroundArt, L"Art/2DArt/UIImages/SampleAtlas.dds", 0, 0,
                                    1100, 120);
        UI::DefineTextConstant(L"$fontName", L"DejaVu Sans");
        UI::DefineNumberConstant(L"$globalFontSizeNormal", 20);
        timer = &ui.Add<States::OpenBetaTimer>(L"", L"timer", 0, 0, 1100, 120);
        // The clock captures this fixture, so assigning now moves the time for the next frame.
        timer->SetClock([this] { return now; });
    }
    ~Timer() override
    {
        // Definitions and constants are shared by the whole process, so they must not reach the
        // next test.
        UI::ClearImageDefinitions();
        UI::ClearUiConstants();
    }
    std::vector<std::wstring> Fields()
    {
        std::vector<std::wstring> texts;
        for (int i = 0; i < 4; ++i) texts.push_back(timer->Field(i).GetText());
        return texts;
    }

    UiTest::UiHarness ui;
    States::OpenBetaTimer* timer = nullptr;
    int64_t now = 0;
};

TEST_F(Timer, FourFieldsOfTheArtsFrameLaidOutInARow)
{
    // Made outside the harness, so the layout checked is the constructor's own.
    States::OpenBetaTimer fresh;
    EXPECT_EQ(fresh.GetSize(), (UI::PointF{1100, 120}));
    const float x[] = {625, 744, 862, 979};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fresh.Field(i).GetPosition(), (UI::PointF{x[i], 53})) << i;
        EXPECT_EQ(fresh.Field(i).GetSize(), (UI::PointF{79, 44})) << i;
        EXPECT_EQ(fresh.Field(i).GetTextAlign(), UI::kMiddleCentre) << i;
        // The size comes from the $globalFontSizeNormal constant the fixture defines.
        EXPECT_EQ(fresh.Field(i).GetFont().PointSize(), 20) << i;
        EXPECT_EQ(fresh.Field(i).GetParent(), &fresh) << i;
    }
}

TEST_F(Timer, CountsDownInTwoDigitFieldsAndHidesForGoodAtTheLaunch)
{
    struct Case {
        int64_t left;
        std::vector<std::wstring> fields;
    };
    for (const Case& c : {Case{90061, {L"01", L"01", L"01", L"01"}}, Case{8640000, {L"100", L"00", L"00", L"00"}},
                          Case{9, {L"00", L"00", L"00", L"09"}}}) {
        // Works back from the launch, so each row states the seconds left directly.
        now = States::OpenBetaLaunchTime - c.left;
        ui.DrawFrame();
        EXPECT_TRUE(timer->IsVisible()) << c.left;
        EXPECT_EQ(Fields(), c.fields) << c.left;
    }
    now = States::OpenBetaLaunchTime;
    ui.DrawFrame();
    EXPECT_FALSE(timer->IsVisible());
    // Nothing shows it again, and a hidden timer no longer counts.
    now = States::OpenBetaLaunchTime - 50;
    ui.DrawFrame();
    EXPECT_FALSE(timer->IsVisible());
    // The fields still show the 9 seconds of the last visible frame: the launch frame hid the
    // timer without writing zeros.
    EXPECT_EQ(Fields(), (std::vector<std::wstring>{L"00", L"00", L"00", L"09"}));
}

TEST_F(Timer, AHiddenTimerNeverCounts)
{
    // The login screen creates it hidden before the showing time.
    now = States::OpenBetaCountdownStart - 1;
    timer->SetVisible(States::IsOpenBetaCountdownShown(now));
    ui.DrawFrame();
    EXPECT_FALSE(timer->IsVisible());
    // Empty texts, not "00", show that no frame ever wrote to them.
    EXPECT_EQ(Fields(), (std::vector<std::wstring>{L"", L"", L"", L""}));
}

TEST_F(Timer, AMissingArtIsAResourceError)
{
    // Defined nowhere: neither here nor in the content's definition files.
    UI::ClearImageDefinitions();
    // Loads the content's own definitions, so the removal below also covers art defined there.
    UI::LoadImageDefinitions();
    UI::RemoveImageDefinition(States::OpenBetaTimer::BackgroundArt);
    EXPECT_ANY_THROW(States::OpenBetaTimer());
}

}  // namespace
