// The tooltip group's layout over plain frames.
#include "ingameui/items/ItemTooltipGroup.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace UI {
namespace {

// Checks where ItemTooltipGroup places a main tooltip, its comparison column, a side row and a
// corner notice, and what total size it reports. The table test builds a fresh group per case and
// compares it with fixed coordinates; the other two tests change a single group step by step and
// read the result as they go. Frames are allocated with new and handed to the group, so the tests
// keep plain pointers to them just for looking up positions. Neighbouring tooltips stand 25 apart.
struct Size {
    float w;
    float h;
};
struct At {
    float x;
    float y;
    bool operator==(const At&) const = default;
};
// GoogleTest finds this operator through the namespace of At and prints failed comparisons with
// it; without it a failure would show the raw bytes.
std::ostream& operator<<(std::ostream& out, const At& at)
{
    return out << "(" << at.x << ", " << at.y << ")";
}

// The returned frame has no owner yet; the caller hands it to a group, which then deletes it.
Frame* NewFrame(Size size)
{
    auto* frame = new Frame;
    frame->SetSize(size.w, size.h);
    return frame;
}

At Position(const Control* control)
{
    return {control->GetX(), control->GetY()};
}

struct Case {
    const char* name;
    bool beside;
    // An empty main or corner becomes a null pointer in the test, and its expected position is
    // then not compared.
    std::optional<Size> main;
    std::vector<Size> comparisons;
    std::vector<Size> sides;
    std::optional<Size> corner;
    // Expected: main, comparisons, sides, corner, then the group's size.
    At mainAt;
    // Needs one entry for each comparison, because the test indexes it with the comparison's
    // number; sidesAt follows sides in the same way.
    std::vector<At> comparisonsAt;
    std::vector<At> sidesAt;
    // In "everything left" the main tooltip ends at 125 + 300 = 425, so the 20 wide corner lies
    // inside the gap before the side row at 450 and does not push it.
    At cornerAt;
    Size size;
};

TEST(ItemTooltipGroup, PlacesItsControls)
{
    const Case cases[] = {
        {"alone", true, Size{300, 200}, {}, {}, {}, {0, 0}, {}, {}, {}, {300, 200}},
        {"alone with its corner", false, Size{300, 200}, {}, {}, Size{40, 30}, {0, 0}, {}, {}, {300, 0}, {340, 200}},
        // Right-aligned on the widest; the main tooltip 25 after it, centred on the column.
        {"comparisons left",
         false,
         Size{300, 200},
         {{250, 100}, {350, 150}},
         {},
         {},
         {375, 37.5f},
         {{100, 0}, {0, 125}},
         {},
         {},
         {675, 275}},
        {"comparisons beside",
         true,
         Size{300, 400},
         {{250, 100}, {350, 150}},
         {},
         {},
         {0, 0},
         {{325, 0}, {325, 125}},
         {},
         {},
         {675, 400}},
        // The side row starts 25 after everything else and is centred on the tallest.
        {"side row",
         true,
         Size{300, 200},
         {},
         {{100, 50}, {120, 300}},
         {},
         {0, 50},
         {},
         {{325, 125}, {450, 0}},
         {},
         {570, 300}},
        {"everything left",
         false,
         Size{300, 200},
         {{100, 100}},
         {{50, 50}},
         Size{20, 20},
         {125, 0},
         {{0, 0}},
         {{450, 75}},
         {425, 0},
         {500, 200}},
        {"side row alone", true, std::nullopt, {}, {{100, 50}, {60, 70}}, {}, {}, {}, {{0, 10}, {125, 0}}, {}, {185, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new group per case keeps controls and settings from carrying over.
        ItemTooltipGroup group;
        group.SetComparisonsBeside(c.beside);
        Control* main = c.main ? NewFrame(*c.main) : nullptr;
        group.SetMain(main);
        std::vector<Control*> comparisons;
        // emplace_back returns the stored pointer, so one expression both records the frame and
        // hands it over.
        for (Size size : c.comparisons) group.AddComparison(comparisons.emplace_back(NewFrame(size)));
        std::vector<Control*> sides;
        for (Size size : c.sides) group.AddSideTooltip(sides.emplace_back(NewFrame(size)));
        Control* corner = c.corner ? NewFrame(*c.corner) : nullptr;
        group.SetCorner(corner);

        // No update or layout call comes before these reads: the setters themselves must leave the
        // layout finished.
        if (main != nullptr) {
            EXPECT_EQ(Position(main), c.mainAt);
        }
        for (size_t i = 0; i < comparisons.size(); ++i) EXPECT_EQ(Position(comparisons[i]), c.comparisonsAt[i]) << i;
        for (size_t i = 0; i < sides.size(); ++i) EXPECT_EQ(Position(sides[i]), c.sidesAt[i]) << i;
        if (corner != nullptr) {
            EXPECT_EQ(Position(corner), c.cornerAt);
        }
        EXPECT_EQ(group.GetWidth(), c.size.w);
        EXPECT_EQ(group.GetHeight(), c.size.h);
    }
}

TEST(ItemTooltipGroup, AHiddenControlTakesNoSpace)
{
    ItemTooltipGroup group;
    group.SetComparisonsBeside(false);
    group.SetMain(NewFrame({300, 200}));
    Frame* wide = NewFrame({500, 100});
    Frame* narrow = NewFrame({100, 100});
    group.AddComparison(wide);
    group.AddComparison(narrow);
    Frame* corner = NewFrame({20, 20});
    group.SetCorner(corner);
    // The column is 500 wide and 100 + 25 + 100 = 225 high, so the main tooltip starts at 500 + 25
    // and sits (225 - 200) / 2 = 12.5 down.
    EXPECT_EQ(Position(group.Main()), (At{525, 12.5f}));

    // The hidden wide one leaves the column to the narrow one, at the top.
    wide->SetVisible(false);
    EXPECT_EQ(Position(narrow), (At{0, 0}));
    EXPECT_EQ(Position(group.Main()), (At{125, 0}));
    // 100 for the column, 25 for the gap, 300 for the main tooltip and 20 for the corner, which
    // does widen the group when no side row follows.
    EXPECT_EQ(group.GetWidth(), 445.0f);
    EXPECT_EQ(group.GetHeight(), 200.0f);
    // A hidden main tooltip shows no corner notice.
    group.Main()->SetVisible(false);
    // Just the narrow comparison counts now, without a gap for the hidden main tooltip.
    EXPECT_EQ(group.GetWidth(), 100.0f);
    EXPECT_EQ(group.GetHeight(), 100.0f);
    // Switching sides lays out at once.
    group.Main()->SetVisible(true);
    group.SetComparisonsBeside(true);
    EXPECT_EQ(Position(narrow), (At{325, 0}));
    EXPECT_EQ(Position(group.Main()), (At{0, 0}));
    // The corner follows the main tooltip's right edge at 300 and ends at 320, before the
    // comparisons at 325.
    EXPECT_EQ(Position(corner), (At{300, 0}));
}

TEST(ItemTooltipGroup, MutatorsKeepTheChildrenInLine)
{
    ItemTooltipGroup group;
    Frame* first = NewFrame({100, 100});
    group.SetMain(first);
    group.SetMain(first);  // the same control: nothing changes
    EXPECT_EQ(group.Children().Count(), 1);
    // The group owns what it deletes; a control it does not own is only detached.
    Frame kept;
    // This frame lives on the stack, so the flag must be cleared before the group gets it;
    // otherwise the group would delete memory that did not come from new.
    kept.SetOwnedByParent(false);
    kept.SetSize(50, 50);
    // Replacing the main tooltip removes the old one from the children, so the count stays at 1
    // and the old pointer must not be used again.
    group.SetMain(&kept);
    EXPECT_EQ(group.Children().Count(), 1);
    EXPECT_EQ(group.Children().At(0), &kept);
    group.SetMain(NewFrame({200, 80}));
    EXPECT_EQ(kept.GetParent(), nullptr);

    Frame* a = NewFrame({10, 10});
    Frame* b = NewFrame({10, 10});
    group.AddComparison(a);
    group.AddComparison(b);
    Frame* side = NewFrame({30, 30});
    group.AddSideTooltip(side);
    EXPECT_EQ(group.Children().Count(), 4);
    // The comparisons are stacked, so their width of 10 counts once.
    EXPECT_EQ(group.GetWidth(), 200 + 25 + 10 + 25 + 30.0f);
    group.ClearComparisons();
    EXPECT_TRUE(group.Comparisons().empty());
    EXPECT_EQ(group.Children().Count(), 2);
    EXPECT_EQ(group.GetWidth(), 200 + 25 + 30.0f);
    group.RemoveSideTooltip(side);
    EXPECT_TRUE(group.SideTooltips().empty());
    EXPECT_EQ(group.GetWidth(), 200.0f);
    // After the mutators return, no layout lock may still be held and no layout may be waiting.
    EXPECT_EQ(group.LayoutLockCount(), 0);
    EXPECT_FALSE(group.LayoutPending());

    // A control deleted by someone else is forgotten, not left dangling.
    Frame* gone = NewFrame({40, 40});
    group.AddComparison(gone);
    // Deleting the frame directly must take it out of the group's own list too, or a later layout
    // would read freed memory.
    delete gone;
    EXPECT_TRUE(group.Comparisons().empty());
    delete group.Main();
    EXPECT_EQ(group.Main(), nullptr);
    EXPECT_EQ(group.GetWidth(), 0.0f);
}

}  // namespace
}  // namespace UI
