// The performance overlay's histories: what each sample pushes and how the graphs scale.
#include "ingameui/hud/PerformanceOverlay.h"

#include <gtest/gtest.h>

TEST(PerformanceOverlay, FrameTimesBecomeWholeFramesPerSecond)
{
    struct Case {
        float ms, fps;
    } const cases[] = {
        {16.6f, 60.0f},   // 60.74: the whole part
        {16.0f, 63.0f},   // 62.5 + 0.5 = 63
        {1000.0f, 1.0f},
        {3000.0f, 0.0f},  // 0.83
        {0.0f, 0.0f},     // no frame time: no rate rather than an endless one
    };
    for (const Case& c : cases) EXPECT_EQ(UI::PerformanceOverlay::FramesPerSecond(c.ms), c.fps) << c.ms;
}

TEST(PerformanceOverlay, SamplesArriveAtTheEndAfterZeros)
{
    using Overlay = UI::PerformanceOverlay;
    Overlay overlay;
    overlay.AddFrameSample(16.6f);
    overlay.AddFrameSample(20.0f);
    overlay.AddServerFrameTime(33);
    overlay.AddLatency(42);
    const auto& frames = overlay.Samples(Overlay::kFrameTime);
    for (uint32_t i = 0; i + 2 < Overlay::kSamples; ++i) ASSERT_EQ(frames[i], 0.0f) << i;
    EXPECT_EQ(frames[Overlay::kSamples - 2], 16.6f);
    EXPECT_EQ(frames[Overlay::kSamples - 1], 20.0f);
    EXPECT_EQ(overlay.Samples(Overlay::kFramesPerSecond)[Overlay::kSamples - 1], 50.0f);
    EXPECT_EQ(overlay.Samples(Overlay::kServerFrameTime)[Overlay::kSamples - 1], 33.0f);
    EXPECT_EQ(overlay.Samples(Overlay::kLatency)[Overlay::kSamples - 1], 42.0f);
    EXPECT_EQ(overlay.Samples(Overlay::kLatency)[Overlay::kSamples - 2], 0.0f);

    // After 80 more samples the first ones are gone.
    for (uint32_t i = 0; i < Overlay::kSamples; ++i) overlay.AddFrameSample(10.0f + float(i));
    EXPECT_EQ(overlay.Samples(Overlay::kFrameTime)[0], 10.0f);
    EXPECT_EQ(overlay.Samples(Overlay::kFrameTime)[Overlay::kSamples - 1], 89.0f);
}

TEST(PerformanceOverlay, LatencyBelowItsBaseKeepsTheScaleAt100)
{
    using Overlay = UI::PerformanceOverlay;
    Overlay overlay;
    for (uint32_t ms : {20u, 99u, 50u}) overlay.AddLatency(ms);
    overlay.AddFrameSample(40.0f);
    overlay.Render();  // no device resources: rescales and draws nothing
    EXPECT_EQ(overlay.GraphOf(Overlay::kLatency).maximum, 100.0f);
    EXPECT_EQ(overlay.GraphOf(Overlay::kFrameTime).maximum, 40.0f);
    EXPECT_EQ(overlay.GraphOf(Overlay::kFramesPerSecond).maximum, 25.0f);
    overlay.AddLatency(250);
    overlay.Render();
    EXPECT_EQ(overlay.GraphOf(Overlay::kLatency).maximum, 250.0f);
    EXPECT_EQ(overlay.GraphOf(Overlay::kLatency).name, L"Latency (ms)");
    EXPECT_EQ(overlay.GraphOf(Overlay::kLatency).x, 730);
    EXPECT_EQ(overlay.GraphOf(Overlay::kServerFrameTime).y, 250);
}
