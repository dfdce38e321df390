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

// With the overlay on, every frame draws its four graphs into the device stream and the
// line drawer holds one graph's strips: its memory stays flat however long it runs.
TEST(PerformanceOverlay, AThousandFramesKeepTheLineDrawersMemoryFlat)
{
    using Overlay = UI::PerformanceOverlay;
    Platform::Device device;
    ASSERT_EQ(device.Reset({1024, 448, Platform::D3DFMT_A8R8G8B8, 0}), Platform::S_OK);
    Overlay overlay;
    overlay.CreateDeviceResources(device);
    ASSERT_NE(overlay.Line(), nullptr);
    size_t bytesAfter10 = 0, stripsAfter10 = 0, drawsAfter10 = 0;
    for (uint32_t frame = 1; frame <= 1000; ++frame) {
        overlay.AddLatency(40 + frame * 13 % 37);
        overlay.AddServerFrameTime(uint16_t(30 + frame * 5 % 17));
        overlay.AddFrameSample(12.0f + float(frame * 7 % 23));
        ASSERT_EQ(device.BeginScene(), Platform::S_OK);
        overlay.Render();
        ASSERT_EQ(device.EndScene(), Platform::S_OK);
        size_t draws = 0;
        for (const Platform::Record& r : device.Stream())
            draws += r.command == Platform::Command::DrawPrimitiveUP && r.a == Platform::D3DPT_LINESTRIP ? 1 : 0;
        ASSERT_EQ(device.Present(), Platform::S_OK);
        if (frame == 10) {
            bytesAfter10 = overlay.Line()->HeldBytes();
            stripsAfter10 = overlay.Line()->Strips().size();
            drawsAfter10 = draws;
            // Compact graphs: a frame and the samples' strip each.
            EXPECT_EQ(draws, 4u * 2);
        } else if (frame > 10) {
            ASSERT_EQ(overlay.Line()->HeldBytes(), bytesAfter10) << frame;
            ASSERT_EQ(overlay.Line()->Strips().size(), stripsAfter10) << frame;
            ASSERT_EQ(draws, drawsAfter10) << frame;
        }
    }
    // The last graph drawn (frames per second) is what the line holds.
    EXPECT_EQ(stripsAfter10, 2u);
}
