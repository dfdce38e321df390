// The frame clock with an injected clock, the listener fan-out and the size clamp.
#include "app/Application.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace App;

namespace {

// Writes each event it receives into a log shared with other listeners, so a test can check the
// order across listeners as well as the calls themselves. The result, handles and onUpdate fields
// let a test make it fail, take a message or act in the middle of an update.
struct Listener : ApplicationListener {
    explicit Listener(std::string n, std::vector<std::string>& log) : name(std::move(n)), log(log) {}
    void Update(uint64_t now, uint32_t elapsed) override
    {
        log.push_back(name + " update " + std::to_string(now) + " " + std::to_string(elapsed));
        // The hook runs after the entry is logged, so whatever it triggers shows up later in the
        // log.
        if (onUpdate) onUpdate();
    }
    void Render(Platform::Device&, double, double) override { log.push_back(name + " render"); }
    HRESULT OnDeviceCreated(Platform::Device&, const Platform::SurfaceDescription&) override
    {
        log.push_back(name + " created");
        return result;
    }
    HRESULT OnDeviceReset(Platform::Device&, const Platform::SurfaceDescription&) override
    {
        log.push_back(name + " reset");
        return result;
    }
    void OnDeviceLost() override { log.push_back(name + " lost"); }
    void OnDeviceDestroyed() override { log.push_back(name + " destroyed"); }
    bool HandleMessage(Platform::Window*, uint32_t, Platform::WPARAM, Platform::LPARAM) override
    {
        log.push_back(name + " message");
        return handles;
    }
    std::string name;
    std::vector<std::string>& log;
    HRESULT result = Platform::S_OK;
    bool handles = false;
    std::function<void()> onUpdate;
};

}  // namespace

TEST(FrameClock, FirstTickHasNoElapsedTimeAndLaterTicksMeasureFrames)
{
    uint64_t now = 5000;
    std::vector<std::string> log;
    // The clock captures now by reference; changing the variable between ticks is what moves time
    // forward.
    Application app([&] { return now; });
    Listener listener("l", log);
    app.AddListener(&listener);
    app.Tick();
    now += 16;
    app.Tick();
    now += 18;
    app.Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"l update 5000 0", "l update 5016 16", "l update 5034 18"}));
    EXPECT_EQ(app.SampleCount(), 3u);
    // The first tick's 0 counts as a sample, so the mean is (0 + 16 + 18) / 3 and not 34 / 2.
    EXPECT_DOUBLE_EQ(app.MeanFrameTime(), 34.0 / 3.0);
    // Sample deviation of {0, 16, 18}: mean 11.333..., sum of squares 194.666...
    EXPECT_NEAR(app.FrameTimeDeviation(), std::sqrt((128.4444444444 + 21.7777777778 + 44.4444444444) / 2.0), 1e-6);
}

TEST(FrameClock, RingKeepsTheLastHundredFramesAndReportsOncePerSecond)
{
    uint64_t now = 1;
    FrameClock clock([&] { return now; });
    std::vector<std::wstring> reports;
    clock.SetReportSink([&](const std::wstring& text) { reports.push_back(text); });
    clock.SetMemoryProbe([] { return uint64_t{4096}; });
    // With no samples, and again with one, the deviation has to be 0, because dividing by the
    // count minus one would not work.
    EXPECT_EQ(clock.FrameTimeDeviation(), 0.0);
    clock.Tick();
    EXPECT_EQ(clock.FrameTimeDeviation(), 0.0);  // one value
    // 149 more frames of 10 ms: the ring drops the first tick's 0 and the oldest ones.
    for (int i = 0; i < 149; ++i) {
        now += 10;
        clock.Tick();
    }
    // 150 ticks went in and 100 stay. The initial 0 is among those pushed out, which is why the
    // mean is exactly 10 and the deviation 0.
    EXPECT_EQ(clock.SampleCount(), 100u);
    EXPECT_DOUBLE_EQ(clock.MeanFrameTime(), 10.0);
    EXPECT_DOUBLE_EQ(clock.FrameTimeDeviation(), 0.0);
    // Reports when more than 1000 ms have passed since the last one: at 1011 and 1021 ms
    // past the first tick... the first is due at tick 101 (1010 ms is not more than 1000).
    ASSERT_EQ(reports.size(), 1u);
    // The values agree with the mean of 10, the deviation of 0 and the 4096 from the memory probe.
    // The later frames end 1490 ms after the first tick, too early for a second report.
    EXPECT_EQ(reports[0], L"10 0 4096");
}

TEST(Application, ListenerAddedDuringUpdateJoinsFromTheNextFrame)
{
    uint64_t now = 100;
    std::vector<std::string> log;
    Application app([&] { return now; });
    Listener first("first", log), late("late", log);
    bool added = false;
    first.onUpdate = [&] {
        // The hook runs again in the second frame; without this check it would add the late
        // listener twice.
        if (added) return;
        added = true;
        app.AddListener(&late);
    };
    app.AddListener(&first);
    app.Tick();
    now = 110;
    app.Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"first update 100 0", "first update 110 10", "late update 110 10"}));
}

TEST(Application, DeviceEventsStopAtTheFirstFailureAndMessagesAtTheFirstTaker)
{
    std::vector<std::string> log;
    Application app([] { return uint64_t{1}; });
    Listener a("a", log), b("b", log);
    app.AddListener(&a);
    app.AddListener(&b);
    Platform::Device device;
    // The first listener fails, so the second must not hear of the device being created or reset.
    // Once the first succeeds, both are called.
    a.result = Platform::E_FAIL;
    EXPECT_EQ(app.OnDeviceCreated(device, {}), Platform::E_FAIL);
    EXPECT_EQ(app.OnDeviceReset(device, {}), Platform::E_FAIL);
    a.result = Platform::S_OK;
    EXPECT_EQ(app.OnDeviceCreated(device, {}), Platform::S_OK);
    // These events return nothing that could stop them, so both listeners get them in the order
    // they were added.
    app.OnDeviceLost();
    app.OnDeviceDestroyed();
    app.Render(device, 0, 0);
    // While the first listener takes the message the second never sees it, which leaves one "b
    // message" in the log against two from the first.
    a.handles = true;
    EXPECT_TRUE(app.HandleMessage(nullptr, Platform::WM_CHAR, 0, 0));
    a.handles = false;
    EXPECT_FALSE(app.HandleMessage(nullptr, Platform::WM_CHAR, 0, 0));
    const std::vector<std::string> expected{"a created", "a reset", "a created", "b created", "a lost", "b lost",
                                            "a destroyed", "b destroyed", "a render", "b render", "a message",
                                            "a message", "b message"};
    EXPECT_EQ(log, expected);
}

TEST(ClampClientSize, KeepsAtLeast600HighAndAtMostThreeQuartersOfTheWidth)
{
    struct Case {
        uint32_t width, height, expectedWidth, expectedHeight;
    };
    // The width is raised to at least 800, then the height is held between 600 and three quarters
    // of the width. For 640x480 that gives 800x600, and for 1000x1000 it gives 1000x750. At 801
    // the limit is 600.75, cut to 600, so a height of 601 loses one.
    const Case cases[] = {
        {1000, 1000, 1000, 750}, {640, 480, 800, 600}, {2000, 700, 2000, 700}, {800, 600, 800, 600},
        {1920, 1080, 1920, 1080}, {1024, 2000, 1024, 768}, {0, 0, 800, 600}, {801, 601, 801, 600},
    };
    for (const Case& c : cases) {
        uint32_t width = c.width, height = c.height;
        // The height is the first argument, the reverse of the order in Case. Both are uint32_t
        // references, so the compiler would accept a swap.
        ClampClientSize(height, width);
        EXPECT_EQ(width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height;
    }
}
