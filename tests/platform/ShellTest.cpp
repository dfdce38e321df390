// Message boxes, private fonts and waiting for another process.
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Platform;

TEST(MessageBox, IsRecordedWithTextAndCaption)
{
    // The record is shared by the whole process, so it is emptied first for the count of two to
    // hold.
    ClearRecordedMessageBoxes();
    EXPECT_EQ(ShowMessageBox(L"Content.dskp is not a pack file.", L"Error"), IDOK);
    ShowMessageBox(L"DXUTCreateDevice failed", L"");
    const auto boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"Content.dskp is not a pack file.");
    EXPECT_EQ(boxes[0].caption, L"Error");
    EXPECT_EQ(boxes[1].caption, L"");
}

TEST(Fonts, AcceptsSfntBytesOnlyAndRemovesOnce)
{
    // Other fonts may be registered already, so the counts are compared with this one instead of
    // with zero.
    const size_t before = RegisteredFontCount();
    // An sfnt file starts with a 12-byte header whose first four bytes are 00 01 00 00 for
    // TrueType outlines or "OTTO" for CFF ones.
    const std::vector<uint8_t> trueType{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> openType{'O', 'T', 'T', 'O', 0, 0, 0, 0, 0, 0, 0, 0};
    // Twelve bytes long like the others, so it is refused for its tag and not for its length;
    // shortFile below is the reverse.
    const std::vector<uint8_t> text{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'};
    const std::vector<uint8_t> shortFile{0, 1, 0, 0};
    const FontHandle a = AddFontMemResource(trueType);
    const FontHandle b = AddFontMemResource(openType);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(AddFontMemResource(text), 0u);
    EXPECT_EQ(AddFontMemResource(shortFile), 0u);
    EXPECT_EQ(RegisteredFontCount(), before + 2);
    EXPECT_TRUE(RemoveFontMemResource(a));
    EXPECT_FALSE(RemoveFontMemResource(a));
    EXPECT_TRUE(RemoveFontMemResource(b));
    EXPECT_EQ(RegisteredFontCount(), before);
}

TEST(ProcessWait, EndsTimesOutOrFindsNoProcess)
{
    const int32_t sleeper = StartProcess(L"/bin/sleep", {L"0.2"});
    ASSERT_GT(sleeper, 0);
    // The child sleeps for 200 ms, so a 50 ms wait runs out first. Timing out leaves the child
    // running, and the same id can be waited for again.
    EXPECT_EQ(WaitForProcessExit(sleeper, 50), ProcessWait::TimedOut);
    EXPECT_EQ(WaitForProcessExit(sleeper, 5000), ProcessWait::Ended);
    // For POSIX calls such as kill, 0 and -1 stand for groups of processes, so they must not count
    // as a single process here.
    EXPECT_EQ(WaitForProcessExit(0, 10), ProcessWait::NoSuchProcess);
    EXPECT_EQ(WaitForProcessExit(-1, 10), ProcessWait::NoSuchProcess);
    // This is 1073741808, far above the highest process id that Linux gives out, 4194304.
    EXPECT_EQ(WaitForProcessExit(0x3FFFFFF0, 10), ProcessWait::NoSuchProcess);
    // Our own process never ends while we wait.
    EXPECT_EQ(WaitForProcessExit(static_cast<int32_t>(ProcessId()), 20), ProcessWait::TimedOut);
}
