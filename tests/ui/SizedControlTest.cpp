// SizedControl: sizes kept between their limits, and who hears of a change.
#include "UiTestControls.h"

#include <gtest/gtest.h>

namespace {

using UiTest::LoggingFrame;

// A sized child of a logging parent; both write to one log.
struct Sized : ::testing::Test {
    Sized()
    {
        child = new LoggingFrame(L"c", -1, &log);
        parent.Children().Append(child);
        // Appending the child may write to the log too, so each test starts from an empty one.
        log.clear();
    }
    // Declared before the frames that hold its address, so it is built before them and destroyed
    // after them.
    std::vector<std::string> log;
    LoggingFrame parent{L"p", -1, &log};
    LoggingFrame* child;
};

// The child reports its own resize first, and then the parent hears of it.
const std::vector<std::string> kOneNotification = {"resized c", "child resized c"};

TEST_F(Sized, WidthsAreClampedAndNotifiedEvenWhenClampingKeepsTheValue)
{
    child->SetWidth(-5);
    EXPECT_EQ(child->GetWidth(), 0.0f);
    EXPECT_EQ(log, kOneNotification);

    child->SetMaxWidth(80);
    // Changing a limit writes its own entry, which is removed so that only the SetWidth call is
    // compared.
    log.clear();
    child->SetWidth(120);
    EXPECT_EQ(child->GetWidth(), 80.0f);
    EXPECT_EQ(log, kOneNotification);
    log.clear();
    // The requested value is compared with the stored one before clamping: 120 differs from 80, so
    // the change is announced although the width stays at 80.
    child->SetWidth(120);   // already at the maximum: still a notification
    EXPECT_EQ(child->GetWidth(), 80.0f);
    EXPECT_EQ(log, kOneNotification);
    log.clear();
    child->SetWidth(80);   // equal to the stored width: nothing
    EXPECT_TRUE(log.empty());
}

TEST_F(Sized, LimitsPullTheSizeWithOneNotification)
{
    struct Case {
        const char* what;
        float width, height;
        std::function<void(LoggingFrame&)> change;
        float wantWidth, wantHeight;
        std::vector<std::string> wantLog;
    };
    // The limit's own entry comes first and a resize follows only if the size had to move.
    // SetMaxSize(10, 10) on 5 x 20 changes two limits and one dimension, yet logs each event once.
    const std::vector<Case> cases = {
        {"min width 100 on 50", 50, 20, [](LoggingFrame& c) { c.SetMinWidth(100); }, 100, 20,
         {"min c", "resized c", "child resized c"}},
        {"max height 20 on 30", 50, 30, [](LoggingFrame& c) { c.SetMaxHeight(20); }, 50, 20,
         {"max c", "resized c", "child resized c"}},
        {"max size 10 x 10 on 5 x 20", 5, 20, [](LoggingFrame& c) { c.SetMaxSize(10, 10); }, 5, 10,
         {"max c", "resized c", "child resized c"}},
        {"min size below the size", 50, 50, [](LoggingFrame& c) { c.SetMinSize(10, 10); }, 50, 50, {"min c"}},
        {"negative minimum is 0", 50, 50, [](LoggingFrame& c) { c.SetMinSize(-3, 4); }, 50, 50, {"min c"}},
        {"minimum at its current value", 50, 50, [](LoggingFrame& c) { c.SetMinWidth(0); }, 50, 50, {}},
        {"maximum at its current value", 50, 50,
         [](LoggingFrame& c) { c.SetMaxHeight(std::numeric_limits<float>::max()); }, 50, 50, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one child, so the limits are reset before the size is set; the minimum
        // width of 100 left by the first case would otherwise turn the next one's 50 into 100.
        child->SetMinSize(0, 0);
        child->SetMaxSize(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
        child->SetSize(c.width, c.height);
        log.clear();
        c.change(*child);
        EXPECT_EQ(child->GetSize(), (UI::PointF{c.wantWidth, c.wantHeight}));
        EXPECT_EQ(log, c.wantLog);
    }
}

TEST_F(Sized, AMinimumAboveTheMaximumIsKeptAndWins)
{
    child->SetMaxWidth(10);
    child->SetMinWidth(30);
    EXPECT_EQ(child->GetMinWidth(), 30.0f);
    EXPECT_EQ(child->GetMaxWidth(), 10.0f);
    // The maximum is applied first and the minimum last: 20 is cut to 10, then raised to 30.
    // std::clamp could not replace this, since its behaviour is undefined when the low bound
    // exceeds the high one.
    child->SetWidth(20);
    EXPECT_EQ(child->GetWidth(), 30.0f);
}

}  // namespace
