// Fitting a font to a width: the size steps down until the text fits or the minimum is
// reached, and the minimum never scales under the smallest legible size.
#include "support/ui/UiHarness.h"
#include "ui/FontDescription.h"
#include "ui/Frame.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr const wchar_t* kFace = L"DejaVu Sans";
const std::wstring kText = L"Somebody with a rather long name";

float WidthAt(uint16_t size, float scale = 1.0f)
{
    return UI::MeasureText(0, UI::FontDescription(kFace, false, false, size, scale, false), 0.0f, kText).x;
}

}  // namespace

TEST(FontDescription, ShrinkToFitStepsDownUntilTheTextFits)
{
    UiTest::UiHarness ui;
    const float at20 = WidthAt(20), at16 = WidthAt(16);
    ASSERT_GT(at20, at16);
    ASSERT_GT(at16, 0.0f);

    struct Case {
        const char* name;
        uint16_t start, minimum;
        float width;
        uint16_t expected;
    };
    const Case cases[] = {
        {"fits at the start", 20, 12, at20, 20},
        {"fits four steps down", 20, 12, at16, 16},
        {"never fits: ends at the minimum", 20, 12, 1.0f, 12},
        {"already at the minimum", 12, 12, 1.0f, 12},
        {"below the minimum", 10, 14, 1.0f, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UI::FontDescription font(kFace, false, false, c.start, 1.0f, false);
        const Resource::FontResource* before = font.Font().Get();
        font.ShrinkToFit(c.minimum, kText, c.width);
        EXPECT_EQ(font.PointSize(), c.expected);
        EXPECT_EQ(font.ScaledSize(), std::max<uint16_t>(c.expected, 11));
        // Whatever size it ends at, the font held is that size's.
        EXPECT_EQ(font.Font().Get()->Name(), font.MakeKey());
        if (c.expected == c.start) EXPECT_EQ(font.Font().Get(), before);
    }
}

TEST(FontDescription, ShrinkToFitKeepsTheScaledMinimumLegible)
{
    UiTest::UiHarness ui;
    // At half scale a minimum of 20 would draw at 10 pixels: it becomes 22 (11 / 0.5).
    UI::FontDescription half(kFace, false, false, 40, 0.5f, false);
    half.ShrinkToFit(20, kText, 1.0f);
    EXPECT_EQ(half.PointSize(), 22);
    EXPECT_EQ(half.ScaledSize(), 11);
    // A fixed size keeps the minimum asked for.
    UI::FontDescription fixed(kFace, false, false, 40, 0.5f, true);
    fixed.ShrinkToFit(20, kText, 1.0f);
    EXPECT_EQ(fixed.PointSize(), 20);
    EXPECT_EQ(fixed.ScaledSize(), 10);
}
