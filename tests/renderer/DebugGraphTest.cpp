// The debug graph's scale, points and drawing.
#include "renderer/DebugGraph.h"

#include <gtest/gtest.h>

using namespace Platform;
using Renderer::DebugGraph;

// The range starts from the base maximum and grows to hold the samples. In the symmetric case the
// largest magnitude is 30, from the -30 spike, which beats the base of 10 and is mirrored into
// -30..30.
TEST(DebugGraph, ScalesToTheSamplesAndTheBase)
{
    struct Case {
        const char* name;
        float fill;
        float spike;  // sample 10
        float baseMaximum;
        bool symmetric;
        float minimum, maximum;
    };
    const Case cases[] = {
        {"all zero", 0, 0, 100, false, 0, 100},
        {"one spike", 0, 250, 100, false, 0, 250},
        {"symmetric", 20, -30, 10, true, -30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float samples[80];
        std::fill(samples, samples + 80, c.fill);
        samples[10] = c.spike;
        DebugGraph graph(L"g", samples, c.baseMaximum, 500);
        graph.symmetric = c.symmetric;
        // The symmetric flag is set after construction, so the limits have to be worked out again.
        graph.Rescale();
        EXPECT_EQ(graph.minimum, c.minimum);
        EXPECT_EQ(graph.maximum, c.maximum);
        EXPECT_EQ(graph.halfRange, (c.maximum - c.minimum) * 0.5f);
    }
}

TEST(DebugGraph, PointsSpanTheFrame)
{
    float samples[80] = {};
    samples[0] = 100;
    samples[79] = 50;
    DebugGraph graph(L"Latency (ms)", samples, 100, 100);
    // The margins of 35 at the left and 15 at the top leave a plot of 165 x 100, and a scale of
    // 0..100 then makes one unit one pixel high.
    graph.x = 10, graph.y = 20, graph.width = 200, graph.height = 115;
    const auto points = graph.ComputePoints();
    EXPECT_FLOAT_EQ(points[0].x, 45);    // x + 35
    EXPECT_FLOAT_EQ(points[0].y, 35);    // the maximum sits on top = y + 15
    EXPECT_FLOAT_EQ(points[79].x, 210);  // x + width
    EXPECT_FLOAT_EQ(points[79].y, 85);   // half way down a plot of 100
    EXPECT_FLOAT_EQ(points[1].y, 135);   // zero sits on the bottom
    const float current = 5;
    graph.currentValue = &current;
    // A current value makes the samples end ten pixels before the right edge.
    EXPECT_FLOAT_EQ(graph.ComputePoints()[79].x, 200);
}

TEST(DebugGraph, DrawsFrameStripAndLabels)
{
    float samples[80] = {};
    samples[40] = 12.5f;
    samples[79] = 3.25f;
    DebugGraph graph(L"FPS", samples, 50, 50);
    graph.reference = 25;
    Device device;
    ID3DXLine line(&device);
    ComPtr<ID3DXFont> font;
    ASSERT_EQ(D3DXCreateFontW(&device, 14, 0, FW_NORMAL, 1, false, DEFAULT_CHARSET, 0, 0, 0, L"Arial",
                              font.Receive()),
              S_OK);
    graph.Draw(line, *font);
    const auto& strips = line.Strips();
    ASSERT_EQ(strips.size(), 3u);  // reference, frame, samples (compact: no markers)
    EXPECT_EQ(strips[0].colour, 0xFF646464u);
    // The reference of 25 is half of the 0..50 scale, so its line lies halfway down the 85 pixels
    // below the top margin.
    EXPECT_FLOAT_EQ(strips[0].points[0].y, 15 + 0.5f * 85);
    // A rectangle drawn as one strip repeats its first corner.
    EXPECT_EQ(strips[1].points.size(), 5u);
    EXPECT_EQ(strips[2].points.size(), 80u);
    const auto& texts = font->TextCalls();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, L"FPS");
    EXPECT_EQ(texts[1].text, L"50.0");
    EXPECT_EQ(texts[2].text, L"0.0");
    // The last label shows the newest sample, not the highest one.
    EXPECT_EQ(texts[3].text, L"3.25");

    // Not compact, with a current value: markers, the value's line and dashed copies.
    const float current = 10;
    graph.compact = false;
    graph.currentValue = &current;
    // Otherwise the three strips of the first drawing would be counted again.
    line.ClearStrips();
    graph.Draw(line, *font);
    size_t dashed = 0;
    for (const auto& strip : line.Strips()) dashed += strip.pattern == 0xAAAAAAAAu ? 1 : 0;
    EXPECT_EQ(dashed, 2u);
    // Draw has to put the solid pattern back, or whatever uses the line next would come out
    // dashed.
    EXPECT_EQ(line.GetPattern(), 0xFFFFFFFFu);
    // The three strips from before, one marker for each of the 80 samples, and four strips for the
    // current value, two of them dashed: 87.
    EXPECT_EQ(line.Strips().size(), 3u + 80 + 2 + 2);
}
