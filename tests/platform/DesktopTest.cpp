// The clipboard, message boxes and web addresses handed to a desktop standing behind the
// window (as the SDL window's does), and kept in the process without one.
#include "platform/Clipboard.h"
#include "platform/Desktop.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Platform;

namespace {

// A desktop that keeps what it is handed; its browser refuses when told to.
class RecordingDesktop final : public Desktop {
public:
    std::optional<std::u16string> ClipboardText() override
    {
        ++reads;
        if (clipboard.empty()) return std::nullopt;
        return clipboard;
    }
    bool SetClipboardText(const std::u16string& units) override
    {
        sets.push_back(units);
        clipboard = units;
        return true;
    }
    bool ShowMessageBox(const std::wstring& text, const std::wstring& caption) override
    {
        boxes.push_back(caption + L"|" + text);
        return true;
    }
    bool OpenUrl(const std::wstring& address, std::string& error) override
    {
        opened.push_back(address);
        if (refuse) error = "no browser";
        return !refuse;
    }

    std::u16string clipboard;
    std::vector<std::u16string> sets;
    int reads = 0;
    std::vector<std::wstring> boxes, opened;
    bool refuse = false;
};

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override { SetDesktop(&desktop_); }
    void TearDown() override
    {
        CloseClipboard();
        SetDesktop(nullptr);
        SetMessageBoxLog(nullptr);
    }
    RecordingDesktop desktop_;
};

}  // namespace

// What the text boxes do (open, empty, set, close; open, read, close) reaches the
// desktop's clipboard: text another program put there is read, a copy replaces it (up to
// its first 0), an emptied clipboard left without text is cleared when it closes, and a
// closed clipboard neither reads nor writes.
TEST_F(DesktopTest, TheClipboardIsTheDesktops)
{
    desktop_.clipboard = u"from another program";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardText(), std::u16string(u"from another program"));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(SetClipboardText(std::u16string(u"copied\0tail", 11)));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(desktop_.sets, std::vector<std::u16string>{u"copied"});
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT + 1));

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(desktop_.sets.back(), u"");
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));

    const int reads = desktop_.reads;
    EXPECT_EQ(GetClipboardText(), std::nullopt);
    EXPECT_FALSE(SetClipboardText(u"closed"));
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(desktop_.reads, reads);
    EXPECT_EQ(desktop_.sets.size(), 2u);
}

// Without a desktop the clipboard is the process's own and no desktop hears of it.
TEST_F(DesktopTest, WithoutADesktopTheClipboardStaysInTheProcess)
{
    SetDesktop(nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardText(u"kept");
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardText(), std::u16string(u"kept"));
    CloseClipboard();
    EXPECT_TRUE(desktop_.sets.empty());
    EXPECT_EQ(desktop_.reads, 0);
}

// A box is recorded, logged and shown on the desktop with its caption and text.
TEST_F(DesktopTest, MessageBoxesAreLoggedAndShown)
{
    ClearRecordedMessageBoxes();
    std::vector<std::wstring> logged;
    SetMessageBoxLog([&](const MessageBoxRecord& box) { logged.push_back(box.caption + L": " + box.text); });
    EXPECT_EQ(ShowMessageBox(L"Unable to connect to patching server", L"Connection Failure"), IDOK);
    EXPECT_EQ(logged, std::vector<std::wstring>{L"Connection Failure: Unable to connect to patching server"});
    EXPECT_EQ(desktop_.boxes, std::vector<std::wstring>{L"Connection Failure|Unable to connect to patching server"});
    EXPECT_EQ(RecordedMessageBoxes().size(), 1u);
}

// An address opened goes to the desktop's browser and is kept; one the browser refuses
// is answered with 31 and the reason; other verbs launch nothing.
TEST_F(DesktopTest, AddressesOpenInTheDesktopsBrowser)
{
    ClearShellRequests();
    EXPECT_GT(ShellExecuteW(nullptr, L"open", L"https://host/shop/", L"", L"", SW_SHOWNORMAL), 32);
    desktop_.refuse = true;
    std::string reason;
    EXPECT_EQ(ShellExecuteW(nullptr, L"open", L"https://host/account/create", L"", L"", SW_SHOWNORMAL, &reason), 31);
    EXPECT_EQ(reason, "no browser");
    EXPECT_GT(ShellExecuteW(nullptr, L"print", L"notes.txt", L"", L"", SW_SHOWNORMAL), 32);
    EXPECT_EQ(desktop_.opened, (std::vector<std::wstring>{L"https://host/shop/", L"https://host/account/create"}));
    EXPECT_EQ(ShellRequests().size(), 3u);
}
