// The label layout over plain controls: where overlapping labels end up, how a group
// follows its anchor, what a pass drops, and a pass that cannot settle.
#include "ingameui/hud/LabelLayout.h"

#include "ingame/CapturedLog.h"
#include "ui/Frame.h"

#include <gtest/gtest.h>

#include <algorithm>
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
class OddBox : public UI::Control {
public:
    UI::PointF GetSize() const override
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan};
    }
    void DrawBorder(const UI::DrawContext&) override {}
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
        // A group found settled is not compared again until it changes: each change below
        // comes after a settled pass and must be settled anew.
        {"a member that grows over the label under it after its group settled is placed again",
         {Put('a', 0, 0, 100, 20), Put('b', 0, 0, 100, 20), Pass, Put('a', 0, 0, 100, 20), Put('b', 0, 0, 100, 40),
          Pass},
         {{'a', 0, 0}, {'b', 0, -40}},
         1},
        {"a member that shrinks keeps its place",
         {Put('a', 0, 0, 100, 20), Put('b', 0, 0, 100, 20), Pass, Put('a', 0, 0, 100, 20), Put('b', 0, 0, 100, 10),
          Pass},
         {{'a', 0, 0}, {'b', 0, -20}},
         1},
        {"a group moved onto a settled group is settled inside it: the moved label leaves the one it covers",
         {Put('a', 0, 0, 100, 20), Put('c', 0, 0, 100, 20), Put('b', 300, 0, 100, 20), Pass, Put('a', 0, 0, 100, 20),
          Put('c', 0, 0, 100, 20), Put('b', 50, -15, 100, 20), Pass},
         {{'a', 0, 0}, {'c', 0, -20}, {'b', 50, -40}},
         1},
        {"a settled group moved until it only touches another stays apart from it",
         {Put('a', 0, 0, 100, 20), Put('b', 0, 0, 100, 20), Put('c', 300, 0, 100, 20), Pass, Put('a', 0, 0, 100, 20),
          Put('b', 0, 0, 100, 20), Put('c', 100, -20, 100, 20), Pass},
         {{'a', 0, 0}, {'b', 0, -20}, {'c', 100, -20}},
         2},
        {"a member submitted elsewhere keeps its place in a settled group, pass after pass",
         {Put('a', 0, 0, 100, 20), Put('b', 0, 0, 100, 20), Pass, Put('a', 5, 0, 100, 20), Put('b', 400, 400, 100, 20),
          Pass, Put('a', 10, 0, 100, 20), Put('b', -400, 0, 100, 20), Pass},
         {{'a', 10, 0}, {'b', 10, -20}},
         1},
        {"a member dropped from a settled group frees its place for a label that comes later",
         {Put('a', 0, 0, 100, 20), Put('b', 0, 0, 100, 20), Put('c', 0, 0, 100, 20), Pass, Put('a', 0, 0, 100, 20),
          Put('c', 0, 0, 100, 20), Pass, Put('a', 0, 0, 100, 20), Put('c', 0, 0, 100, 20), Put('d', 0, 0, 100, 20),
          Pass},
         {{'a', 0, 0}, {'c', 0, 20}, {'d', 0, -20}},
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

namespace {

// A group of `count` labels 100 x 20 in rows of ten, edge to edge, from (0, 0), and far
// to the right of it (x 5000 on) `far` more of them: their places are farther from any
// label placed near the block than the block's own.
UI::LabelGroup Block(size_t count, size_t far)
{
    UI::LabelGroup group;
    for (size_t i = 0; i < count + far; ++i) {
        const float x = (i < count ? 0.0f : 5000.0f) + static_cast<float>((i % count) % 10) * 100.0f;
        const float y = static_cast<float>((i % count) / 10) * 20.0f;
        group.members.push_back(UI::LabelEntry{nullptr, x, y, 100, 20, 0, nullptr});
    }
    UI::LabelLayout::RecomputeBounds(group);
    return group;
}

}  // namespace

TEST(LabelLayout, ALargeGroupPlacesAJoiningLabelAsASmallOneDoes)
{
    // A group from kNearestFirstFrom members on tries its places nearest first: the label
    // still goes to the nearest free place, the first of equally near ones.
    const size_t small = 20, large = UI::LabelLayout::kNearestFirstFrom + 12;
    static_assert(20 < UI::LabelLayout::kNearestFirstFrom);
    const struct {
        const char* name;
        float x, y, w, h;
    } cases[] = {
        {"inside the block's top row: above it", 250, 5, 100, 20},
        {"half way down the block: the nearer edge", 420, 19, 100, 20},
        {"at the block's right edge: beside it", 960, 10, 100, 20},
        {"exactly between above and below a one-row strip: above first", 200, 0, 60, 20},
        {"a wide label over the whole block", 0, 0, 1000, 40},
    };
    for (const auto& c : cases) {
        UI::LabelGroup few = Block(small, 0), many = Block(small, large - small);
        ASSERT_GE(many.members.size(), UI::LabelLayout::kNearestFirstFrom);
        const UI::LabelEntry entry{nullptr, c.x, c.y, c.w, c.h, 0, nullptr};
        UI::LabelLayout::MergeIntoGroup(few, entry);
        UI::LabelLayout::MergeIntoGroup(many, entry);
        const UI::LabelEntry& a = few.members.back();
        const UI::LabelEntry& b = many.members.back();
        EXPECT_FLOAT_EQ(b.x, a.x) << c.name;
        EXPECT_FLOAT_EQ(b.y, a.y) << c.name;
        for (size_t i = 0; i + 1 < many.members.size(); ++i)
            EXPECT_FALSE(UI::LabelEntriesOverlap(b, many.members[i])) << c.name << ": member " << i;
    }
}

TEST(LabelLayout, CrowdsOfEverySizeSettleWithoutOverlaps)
{
    // Below and above the size where a group's members are compared only with those near
    // them; the last crowd holds a label whose size is not a number, which is compared with
    // every label and leaves the rest apart.
    const struct {
        const char* name;
        int count;
        bool odd;
    } cases[] = {{"a dozen", 12, false}, {"sixty", 60, false}, {"two hundred", 200, false}, {"sixty and an odd one", 60, true}};
    for (const auto& c : cases) {
        Labels labels;
        std::vector<Step> steps;
        for (int i = 0; i < c.count; ++i)
            steps.push_back(Put(static_cast<char>(i), 300 + (i % 7) * 9.0f, 300 + (i % 5) * 4.0f, 90, 18));
        steps.push_back(Pass);
        labels.Run(steps);
        OddBox odd;
        if (c.odd) {
            // The labels as they were laid out, then the odd one among them.
            for (const auto& [key, control] : labels.controls) labels.layout.UpdateLabelOf(control.get(), *control);
            odd.SetPosition(310, 305);
            labels.layout.UpdateLabelOf(&odd, odd);
            labels.layout.Layout();
        }
        size_t members = labels.layout.Pending().size();
        for (const UI::LabelGroup& group : labels.layout.Groups()) members += group.members.size();
        EXPECT_EQ(members, static_cast<size_t>(c.count) + (c.odd ? 1 : 0)) << c.name;
        std::vector<UI::LabelEntry> placed;
        for (const auto& [key, control] : labels.controls)
            placed.push_back(UI::LabelEntry{nullptr, control->GetX(), control->GetY(), 90, 18, 0, nullptr});
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                ASSERT_FALSE(UI::LabelEntriesOverlap(placed[i], placed[j])) << c.name << ": " << i << " and " << j;
        if (!c.odd) EXPECT_LT(labels.layout.LastSettleRounds(), 10) << c.name;
    }
}

TEST(LabelLayout, ALargeCrowdFollowedPassAfterPassNeverOverlaps)
{
    // The labels of a pile of ground items while the camera follows a walking player:
    // every label moves a little each pass, and a column of them leaves past an edge and
    // comes back. A large group keeps its members filed from pass to pass, and stays
    // settled while members only leave it: either kept too long would let a label cover
    // another.
    Labels labels;
    const int count = 120;
    for (int pass = 0; pass < 40; ++pass) {
        const float drift = static_cast<float>(pass % 8) * 3.0f;
        std::vector<Step> steps;
        std::vector<char> shown;
        for (int i = 0; i < count; ++i) {
            const float x = 300 + static_cast<float>(i % 12) * 30.0f + drift;
            const float y = 300 + static_cast<float>(i / 12) * 12.0f + drift * 0.5f;
            if (x > 600.0f) continue;
            shown.push_back(static_cast<char>(i));
            steps.push_back(Put(static_cast<char>(i), x, y, 90.0f + static_cast<float>(i % 5) * 10.0f, 18));
        }
        steps.push_back(Pass);
        labels.Run(steps);

        size_t members = 0, largest = 0;
        for (const UI::LabelGroup& group : labels.layout.Groups()) {
            members += group.members.size();
            largest = std::max(largest, group.members.size());
        }
        ASSERT_EQ(members, shown.size()) << "pass " << pass;
        ASSERT_GE(largest, UI::LabelLayout::kNearestFirstFrom) << "pass " << pass;
        std::vector<UI::LabelEntry> placed;
        for (const char key : shown) {
            const UI::Frame& control = *labels.controls[key];
            placed.push_back(UI::LabelEntry{nullptr, control.GetX(), control.GetY(), control.GetWidth(), control.GetHeight(), 0,
                                            nullptr});
        }
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                ASSERT_FALSE(UI::LabelEntriesOverlap(placed[i], placed[j]))
                    << "pass " << pass << ": " << int(shown[i]) << " and " << int(shown[j]);
    }
}
