// Timers and colour palettes.
#include "ui/controls/TimerControl.h"

#include "ControlsTesting.h"

namespace {

using ControlsTest::ControlsFixture;

class Timers : public ControlsFixture {
protected:
    // Adds a timer that notes the clock at each firing. The name is fixed, so a test calls this
    // once.
    UI::TimerControl& Timer()
    {
        auto& timer = Add<UI::TimerControl>(L"timer", 0, 0, 0, 0);
        timer.Fired.AddFixed([this] { fired.push_back(ui.Root().Clock()); });
        return timer;
    }
    // Clock times in seconds, while Tick takes milliseconds: Tick(300) moves the clock by 0.3.
    std::vector<float> fired;
};

TEST_F(Timers, ACountedTimerFiresAtTheFirstUpdatePastItsTimeAndStops)
{
    // The clock is moved to 10 before the start, so a due time of 12 shows that the interval
    // counts from the current clock and not from zero.
    input.Tick(10000);
    UI::TimerControl& timer = Timer();
    timer.Start(1, 2.0f);
    EXPECT_FLOAT_EQ(timer.NextTime(), 12.0f);
    for (int i = 0; i < 7; ++i) input.Tick(300);  // 10.3 ... 12.1
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0], 12.1f, 1e-3f);
    EXPECT_TRUE(timer.IsStopped());
    // Six more seconds, three times the interval, would show a second firing if the timer had not
    // stopped.
    for (int i = 0; i < 20; ++i) input.Tick(300);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(Timers, AnEndlessTimerFiresAtEveryUpdateAtLeastAnIntervalAfterTheLast)
{
    UI::TimerControl& timer = Timer();
    timer.Start(-1, 0.5f);
    // The last tick is at 2.0, before the fourth firing could come, at 1.8 + 0.5 = 2.3 or later.
    for (int i = 0; i < 10; ++i) input.Tick(200);  // 0.2 ... 2.0
    // Due at 0.5: fired at 0.6, then 1.2 (not before 1.1), then 1.8.
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_NEAR(fired[0], 0.6f, 1e-3f);
    EXPECT_NEAR(fired[1], 1.2f, 1e-3f);
    EXPECT_NEAR(fired[2], 1.8f, 1e-3f);
    EXPECT_FALSE(timer.IsStopped());
    EXPECT_EQ(timer.Remaining(), -1);
}

// The first firing takes the count from 0 to -1, the same value an endless timer reports, so the
// timer never reaches its stop. Each tick of 0.15 is longer than the interval of 0.1, giving 1 + 5
// = 6 firings.
TEST_F(Timers, ACountOfZeroFiresOnceAndThenCountsOnWithoutEnd)
{
    UI::TimerControl& timer = Timer();
    timer.Start(0, 0.1f);
    input.Tick(150);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(timer.Remaining(), -1);
    for (int i = 0; i < 5; ++i) input.Tick(150);
    EXPECT_EQ(fired.size(), 6u) << "kept as it is: it never stops";
    EXPECT_EQ(timer.Remaining(), -1);
    EXPECT_FALSE(timer.IsStopped());
}

TEST_F(Timers, ATimerOutsideATreeNeverFiresAndAMultiFireOneMissesNoUpdate)
{
    // Only Root's tree gets the ticks. This timer is started but never added to it, so a second of
    // ticks passes it by.
    UI::TimerControl loose;
    int looseFired = 0;
    loose.Fired.AddFixed([&] { ++looseFired; });
    loose.Start(1, 0.1f);
    for (int i = 0; i < 10; ++i) input.Tick(100);
    EXPECT_EQ(looseFired, 0);

    UI::TimerControl& timer = Timer();
    timer.Start(3, 0.1f);
    // One tick covers ten intervals of 0.1 but brings one firing, and the others are not made up
    // later. Four ticks therefore give three firings, and the last finds the timer stopped.
    input.Tick(1000);
    EXPECT_EQ(fired.size(), 1u) << "at most one firing an update";
    input.Tick(1000);
    input.Tick(1000);
    input.Tick(1000);
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_TRUE(timer.IsStopped());
    EXPECT_EQ(timer.NextTime(), 0.0f);
}

class Palettes : public ControlsFixture {};

TEST_F(Palettes, EighteenColoursMakeTwoRowsOfNineSwatches)
{
    std::vector<uint32_t> colours;
    // Every swatch gets its own colour. The largest byte is 17 x 0x0E = 238, so nothing carries
    // into the next byte and the top one stays FF.
    for (uint32_t i = 0; i < 18; ++i) colours.push_back(0xFF000000u | (i * 0x0E0D0C));
    auto& palette = ui.Add<UI::ColourPalette>(L"", L"palette", 100, 100, 0, 0, colours, 20.0f);
    palette.SetScaleMode(UI::kScaleNone);
    ASSERT_EQ(palette.Children().Count(), 18);
    // Swatches are 18 wide on a step of 20, leaving a gap of 2. Index 10 is column 1 of row 1, at
    // (20, 20).
    for (int32_t i = 0; i < 18; ++i) {
        auto* swatch = static_cast<UI::Frame*>(palette.Children().At(i));
        EXPECT_EQ(swatch->GetPosition(), (UI::PointF{float(i % 9) * 20, float(i / 9) * 20})) << i;
        EXPECT_EQ(swatch->GetSize(), (UI::PointF{18, 18}));
        EXPECT_EQ(swatch->GetBackgroundColour(), colours[size_t(i)]);
        EXPECT_EQ(swatch->GetPixelBorderColour(), 0xFF000000u);
    }
    EXPECT_EQ(palette.Children().At(8)->GetX(), 160.0f);

    std::vector<uint32_t> chosen;
    palette.ColourChosen.AddFixed([&](uint32_t colour) { chosen.push_back(colour); });
    // The click helper finds its target by path, so the swatch needs a name.
    palette.Children().At(10)->SetName(L"s10");
    palette.SetScaleMode(UI::kScaleNone);
    for (int32_t i = 0; i < 18; ++i) palette.Children().At(i)->SetScaleMode(UI::kScaleNone);
    // The right click comes first, while the list is still empty. The left click must then add
    // exactly one entry.
    ASSERT_TRUE(input.Click(L"palette.s10", UI::kMouseRight));
    EXPECT_TRUE(chosen.empty()) << "a right click changes nothing";
    ASSERT_TRUE(input.Click(L"palette.s10"));
    EXPECT_EQ(chosen, (std::vector<uint32_t>{colours[10]}));
    EXPECT_EQ(palette.ChosenColour(), colours[10]);
}

// The number of rows is the count divided by nine, rounded down: 13 colours make one row and the
// last four get no swatch, and 8 colours make none.
TEST_F(Palettes, OnlyFullRowsGetSwatches)
{
    const std::vector<uint32_t> colours(13, 0xFF102030u);
    UI::ColourPalette palette(colours, 10.0f);
    EXPECT_EQ(palette.Children().Count(), 9);
    UI::ColourPalette none(std::vector<uint32_t>(8, 0xFF000000u), 10.0f);
    EXPECT_EQ(none.Children().Count(), 0);
}

}  // namespace
