// The label layout over plain controls: where overlapping labels end up, how a group
// follows its anchor, what a pass drops, and a pass that cannot settle.
#include "ingameui/hud/LabelLayout.h"

#include "ingame/CapturedLog.h"
#include "ui/Frame.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// One step of a fixture: put a label (move its control there and submit it), remove one, or lay out.
struct Step {
    enum Kind { Put, Remove, Layout } kind;
    char key = 0;
    float x = 0, y = 0, w = 0, h = 0;
};
Step Put(char key, float x, float y, float w, float h) { return {Step::Put, key, x, y, w, h}; }
Step Remove(char key) { return {Step::Remove, key}; }
const Step Pass{Step::Layout};

struct Where {
    char key;
    float x, y;
};

struct Labels {
    UI::LabelLayout layout;
    std::map<char, std::unique_ptr<UI::Frame>> controls;

    void Run(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            if (step.kind == Step::Layout) {
                layout.Layout();
                continue;
            }
            std::unique_ptr<UI::Frame>& control = controls[step.key];
            if (step.kind == Step::Remove) {
                layout.RemoveLabelOf(control.get());
                continue;
            }
            if (!control) control = std::make_unique<UI::Frame>();
            control->SetSize(step.w, step.h);
            control->SetPosition(step.x, step.y);
            layout.UpdateLabelOf(control.get(), *control);
        }
    }
};

// A control whose size is not a number, as a sized control would never report.
class OddBox : public UI::Frame {
public:
    UI::PointF GetSize() const override
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan};
    }
};

}  // namespace

TEST(LabelLayout, PlacesAndKeepsLabelsAsTheFixturesSay)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Where> expected;
        size_t groups;
    };
    const Case cases[] = {
        {"equal wide labels at one point: the second directly above (the earlier of two equal candidates)",
         {Put('a', 50, 50, 80, 20), Put('b', 50, 50, 80, 20), Pass},
         {{'a', 50, 50}, {'b', 50, 30}},
         1},
        {"100 x 20 at (0, 0) and (10, 5): just below, the nearest free place",
         {Put('a', 0, 0, 100, 20), Put('b', 10, 5, 100, 20), Pass},
         {{'a', 0, 0}, {'b', 10, 20}},
         1},
        {"labels that only touch stay two groups",
         {Put('a', 0, 0, 100, 20), Put('b', 100, 0, 100, 20), Put('c', 0, 20, 100, 20), Pass},
         {{'a', 0, 0}, {'b', 100, 0}, {'c', 0, 20}},
         3},
        {"the anchor moved by (5, 0) moves its whole group",
         {Put('a', 50, 50, 80, 20), Put('b', 50, 50, 80, 20), Pass, Put('a', 55, 50, 80, 20), Put('b', 0, 0, 80, 20), Pass},
         {{'a', 55, 50}, {'b', 55, 30}},
         1},
        {"a group whose anchor was not submitted is re-based on its next anchor without moving",
         {Put('a', 50, 50, 80, 20), Put('b', 50, 50, 80, 20), Pass, Put('b', 50, 50, 80, 20), Pass,
          Put('b', 300, 300, 80, 20), Pass},
         {{'a', 50, 50}, {'b', 50, 30}},
         1},
        {"after the re-base the new anchor leads: (5, 0) moves the group",
         {Put('a', 50, 50, 80, 20), Put('b', 50, 50, 80, 20), Pass, Put('b', 50, 50, 80, 20), Pass,
          Put('b', 300, 300, 80, 20), Pass, Put('b', 305, 300, 80, 20), Pass},
         {{'b', 55, 30}},
         1},
        {"a pass without submissions empties the layout",
         {Put('a', 0, 0, 100, 20), Put('b', 10, 5, 100, 20), Pass, Pass},
         {},
         0},
        {"removing the last member removes the group",
         {Put('a', 0, 0, 100, 20), Pass, Remove('a')},
         {},
         0},
        {"removing a pending label keeps it out of the pass",
         {Put('a', 0, 0, 100, 20), Put('b', 10, 5, 100, 20), Remove('b'), Pass},
         {{'a', 0, 0}},
         1},
        {"a member that was not submitted is dropped and its place freed",
         {Put('a', 0, 0, 100, 20), Put('b', 0, 0, 100, 20), Pass, Put('a', 0, 0, 100, 20), Pass,
          Put('a', 0, 0, 100, 20), Put('c', 0, 0, 100, 20), Pass},
         {{'a', 0, 0}, {'c', 0, -20}},
         1},
        {"two groups pushed into each other are joined, the later one moved beside the earlier",
         {Put('a', 0, 0, 100, 20), Put('b', 300, 0, 100, 20), Pass, Put('a', 0, 0, 100, 20), Put('b', 50, 10, 100, 20),
          Pass},
         {{'a', 0, 0}, {'b', 50, 20}},
         1},
    };
    for (const Case& c : cases) {
        Labels labels;
        labels.Run(c.steps);
        for (const Where& where : c.expected) {
            EXPECT_FLOAT_EQ(labels.controls[where.key]->GetX(), where.x) << c.name << ": " << where.key;
            EXPECT_FLOAT_EQ(labels.controls[where.key]->GetY(), where.y) << c.name << ": " << where.key;
        }
        EXPECT_EQ(labels.layout.Groups().size(), c.groups) << c.name;
        EXPECT_TRUE(labels.layout.Pending().empty()) << c.name;
    }
}

TEST(LabelLayout, NoLabelOfACrowdOverlapsAnother)
{
    Labels labels;
    std::vector<Step> steps;
    for (int i = 0; i < 12; ++i) steps.push_back(Put(static_cast<char>('a' + i), 100 + (i % 3) * 7.0f, 100 + (i % 4) * 5.0f, 90, 18));
    steps.push_back(Pass);
    labels.Run(steps);
    ASSERT_EQ(labels.layout.Groups().size(), 1u);
    std::vector<UI::LabelEntry> placed;
    for (const auto& [key, control] : labels.controls)
        placed.push_back(UI::LabelEntry{nullptr, control->GetX(), control->GetY(), 90, 18, 0, nullptr});
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(UI::LabelEntriesOverlap(placed[i], placed[j])) << i << " and " << j;
    EXPECT_LT(labels.layout.LastSettleRounds(), 10);
}

TEST(LabelLayout, APassThatCannotSettleStopsAfterItsRoundsWithOneWarning)
{
    // Labels whose size is not a number (a font that failed to measure) overlap every place
    // offered to them, so the second is sent back and placed again for ever. The pass gives
    // up and still moves the labels.
    OddBox first, second;
    first.SetPosition(0, 0);
    second.SetPosition(10, 5);
    UI::LabelLayout layout;
    InGameTesting::CapturedLog log;
    layout.UpdateLabelOf(&first, first);
    layout.UpdateLabelOf(&second, second);
    layout.Layout();
    EXPECT_EQ(layout.LastSettleRounds(), UI::LabelLayout::kMaxSettleRounds);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("1000"), std::string::npos);

    // The next frame with one of them left settles at once and warns no more.
    layout.RemoveLabelOf(&second);
    layout.UpdateLabelOf(&first, first);
    layout.Layout();
    EXPECT_LT(layout.LastSettleRounds(), 3);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(LabelLayout, ALabelWithAHorizontalAnchorKeepsItsX)
{
    UI::Frame a, b;
    a.SetSize(80, 20);
    b.SetSize(80, 20);
    a.SetPosition(50, 50);
    b.SetPosition(60, 50);
    b.SetHorizontalAnchor(UI::kAnchorInsideLeft, 60);
    UI::LabelLayout layout;
    layout.UpdateLabelOf(&a, a);
    layout.UpdateLabelOf(&b, b);
    layout.Layout();
    EXPECT_FLOAT_EQ(b.GetY(), 30.0f);
    EXPECT_FLOAT_EQ(b.GetX(), 60.0f);
}
