// ControlChildren: adding, moving, removing, deleting by type, and finding by path.
#include "UiTestControls.h"
#include "ui/ControlTypes.h"

#include <gtest/gtest.h>

namespace {

using UI::Control;
using UiTest::LoggingFrame;

// Collects the children's names in list order, so one comparison checks both which children are
// there and where they stand. A parent without children gives an empty vector.
std::vector<std::wstring> Names(const Control& parent)
{
    std::vector<std::wstring> names;
    parent.Children().ForEach([&](Control* child) { names.push_back(child->GetName()); });
    return names;
}

TEST(ControlChildren, ReAddingMovesTheChildAndNotifiesRemovedThenAdded)
{
    // Declared ahead of the frames that take its address, so it still exists while they are
    // destroyed.
    std::vector<std::string> log;
    LoggingFrame parent(L"parent", -1, &log);
    LoggingFrame* a = new LoggingFrame(L"a");
    LoggingFrame* b = new LoggingFrame(L"b");
    LoggingFrame* c = new LoggingFrame(L"c");
    for (Control* child : {a, b, c}) parent.Children().Append(child);
    // Drops what the three Append calls logged, so the comparison below sees nothing but the
    // re-adding.
    log.clear();

    // c goes from index 2 to index 0 of the same parent, and that still counts as leaving and
    // arriving.
    parent.Children().Add(0, c);
    EXPECT_EQ(Names(parent), (std::vector<std::wstring>{L"c", L"a", L"b"}));
    EXPECT_EQ(log, (std::vector<std::string>{"removed c", "added c"}));

    // The index counts after the removal: 2 is the end once a has left.
    parent.Children().Add(2, a);
    EXPECT_EQ(Names(parent), (std::vector<std::wstring>{L"c", L"b", L"a"}));

    // Moving to another parent leaves the first one.
    LoggingFrame other(L"other", -1, &log);
    log.clear();
    other.Children().Append(b);
    // The children were built without a log, so both entries come from the two parents, which
    // share this one. The old parent reports the loss before the new one reports the gain.
    EXPECT_EQ(log, (std::vector<std::string>{"removed b", "added b"}));
    EXPECT_EQ(b->GetParent(), &other);
    EXPECT_EQ(parent.Children().IndexOf(b), -1);
}

TEST(ControlChildren, RemoveDetachesRemoveAtDeletesOnlyOwnedChildren)
{
    LoggingFrame parent(L"parent");
    LoggingFrame stranger(L"stranger");
    LoggingFrame kept(L"kept");
    // kept lives on the stack, so the parent must not delete it.
    kept.SetOwnedByParent(false);
    parent.Children().Append(&kept);
    EXPECT_FALSE(parent.Children().Remove(&stranger));
    // Deleting a stranger or at an index out of range changes nothing.
    parent.Children().Delete(&stranger);
    parent.Children().RemoveAt(5);
    parent.Children().RemoveAt(-1);
    EXPECT_EQ(parent.Children().Count(), 1);
    // Reads the name back to show that the refused Delete left the object alone, although Delete
    // destroys a child it does hold.
    EXPECT_EQ(stranger.GetName(), L"stranger");

    EXPECT_TRUE(parent.Children().Remove(&kept));
    EXPECT_EQ(kept.GetParent(), nullptr);
    parent.Children().Append(&kept);

    // An owned child is deleted (the sanitizer sees a leak otherwise); the other one
    // is only detached and stays usable.
    parent.Children().Append(new LoggingFrame(L"owned"));
    // The list is kept, owned. Taking index 1 first leaves kept at index 0; the other order would
    // shift owned down and make the second index out of range.
    parent.Children().RemoveAt(1);
    parent.Children().RemoveAt(0);
    EXPECT_EQ(parent.Children().Count(), 0);
    EXPECT_EQ(kept.GetParent(), nullptr);
    // Writing to the detached frame would touch a destroyed object if RemoveAt had deleted it.
    kept.SetName(L"still here");
}

// Front and back are ends of the child list: MoveToFront puts a child at index 0 and MoveToBack at
// the last index. Hit testing goes from last to first, so the child at the back of the list is the
// one on top.
TEST(ControlChildren, MoveToFrontAndBackChangeTheDrawingOrder)
{
    LoggingFrame parent;
    Control* a = new LoggingFrame(L"a");
    Control* b = new LoggingFrame(L"b");
    Control* c = new LoggingFrame(L"c");
    for (Control* child : {a, b, c}) parent.Children().Append(child);
    parent.Children().MoveToBack(a);
    EXPECT_EQ(Names(parent), (std::vector<std::wstring>{L"b", L"c", L"a"}));
    parent.Children().MoveToFront(c);
    EXPECT_EQ(Names(parent), (std::vector<std::wstring>{L"c", L"b", L"a"}));
    // Both children already stand at their ends, so repeating the moves must leave the order as it
    // is.
    parent.Children().MoveToBack(a);
    parent.Children().MoveToFront(c);
    EXPECT_EQ(Names(parent), (std::vector<std::wstring>{L"c", L"b", L"a"}));
}

TEST(ControlChildren, ReorderTakesOnlyTheSameChildrenAndTellsNoOne)
{
    std::vector<std::string> log;
    LoggingFrame parent(L"parent", -1, &log);
    LoggingFrame stranger(L"stranger");
    Control* a = new LoggingFrame(L"a");
    Control* b = new LoggingFrame(L"b");
    Control* c = new LoggingFrame(L"c");
    for (Control* child : {a, b, c}) parent.Children().Append(child);
    log.clear();

    // Unlike Add, which logs a removal and an addition even within one parent, Reorder rearranges
    // the list in place and the log stays empty.
    EXPECT_TRUE(parent.Children().Reorder({c, a, b}));
    EXPECT_EQ(Names(parent), (std::vector<std::wstring>{L"c", L"a", L"b"}));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a->GetParent(), &parent);

    // A child missing, repeated or foreign, or one too many: nothing changes.
    const std::vector<std::vector<Control*>> wrong = {{c, a}, {c, a, a}, {c, a, &stranger}, {c, a, b, &stranger}};
    // {c, a, a} and {c, a, &stranger} have the right length, so comparing counts is not enough to
    // refuse them. The order is read after each attempt, so a list rearranged halfway would show.
    for (const std::vector<Control*>& order : wrong) {
        EXPECT_FALSE(parent.Children().Reorder(order));
        EXPECT_EQ(Names(parent), (std::vector<std::wstring>{L"c", L"a", L"b"}));
    }
    EXPECT_EQ(stranger.GetParent(), nullptr);
}

TEST(ControlChildren, DeleteAllOfTypeSelectsByMostDerivedOrAnyId)
{
    // Frames, and frame kinds that end in the ids 0 (a button) and 9 (a label).
    auto fill = [](Control& parent) {
        parent.Children().Append(new LoggingFrame(L"frame1"));
        parent.Children().Append(new LoggingFrame(L"button", UI::kButtonTypeId));
        parent.Children().Append(new LoggingFrame(L"frame2"));
        parent.Children().Append(new LoggingFrame(L"label", UI::kLabelTypeId));
    };
    struct Case {
        int32_t typeId;
        bool includeDerived;
        std::vector<std::wstring> left;
    };
    // With false, a control is matched by its most derived id alone, so asking for frames spares
    // the button and the label. With true they count as frames too and all four go. Derivation
    // runs one way: the plain button is no radio button and stays.
    const Case cases[] = {
        {UI::kFrameTypeId, false, {L"button", L"label"}},
        {UI::kFrameTypeId, true, {}},
        {UI::kLabelTypeId, false, {L"frame1", L"button", L"frame2"}},
        {UI::kAnyControlType, false, {}},
        {UI::kRadioButtonTypeId, true, {L"frame1", L"button", L"frame2", L"label"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.typeId << (c.includeDerived ? " derived" : ""));
        // Deleting destroys the children, so each case fills a parent of its own.
        LoggingFrame parent;
        fill(parent);
        parent.Children().DeleteAllOfType(c.typeId, c.includeDerived);
        EXPECT_EQ(Names(parent), c.left);
    }

    LoggingFrame parent;
    fill(parent);
    std::vector<std::wstring> frames;
    // Visiting by type follows the same exact match as deleting with false, and keeps the list
    // order.
    parent.Children().ForEachOfType(UI::kFrameTypeId, false, [&](Control* child) { frames.push_back(child->GetName()); });
    EXPECT_EQ(frames, (std::vector<std::wstring>{L"frame1", L"frame2"}));
}

TEST(ControlChildren, PathsFollowDirectChildrenByExactName)
{
    LoggingFrame top(L"top");
    LoggingFrame* a = new LoggingFrame(L"a");
    LoggingFrame* b = new LoggingFrame(L"b");
    // An empty name can be matched by an empty step in the middle of a path: "a..c" goes through
    // a, this child and c.
    LoggingFrame* unnamed = new LoggingFrame(L"");
    LoggingFrame* c = new LoggingFrame(L"c");
    LoggingFrame* firstTwin = new LoggingFrame(L"twin");
    top.Children().Append(a);
    a->Children().Append(b);
    a->Children().Append(unnamed);
    unnamed->Children().Append(c);
    top.Children().Append(firstTwin);
    top.Children().Append(new LoggingFrame(L"twin"));
    // A name further down is not found from the top.
    c->Children().Append(new LoggingFrame(L"deep"));

    struct Case {
        const wchar_t* path;
        Control* found;
    };
    // A trailing dot finds nothing, even though a has an unnamed child, and neither does an empty
    // path. Names are case sensitive, so "A.b" fails, and of two children with the same name the
    // first in the list wins.
    const Case cases[] = {
        {L"a", a},         {L"a.b", b},      {L"a.missing", nullptr}, {L"a.", nullptr}, {L"", nullptr},
        {L"a..c", c},      {L"A.b", nullptr}, {L"b", nullptr},        {L"twin", firstTwin},
        {L"a..c.deep", c->Children().At(0)},  {L"deep", nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << "path " << std::string(test.path, test.path + std::wcslen(test.path)));
        EXPECT_EQ(top.FindChildByPath(test.path), test.found);
    }
}

}  // namespace
