// The patch window's model: texts, the order of what it shows, launch and close, notes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "LoopbackWebServer.h"
#include "PatchFixtures.h"
#include "patching/PatchNotes.h"
#include "patching/PatchWindow.h"
#include "patching/PatchWindowPainter.h"
#include "platform/gfx/gl/GlContext.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

namespace {

using Patching::PatchWindow;
using Patching::PatchWindowChange;

// A face a person sits at: launch is pressed by hand.
class PersonFace final : public Patching::PatchWindowFace {
public:
    void Apply(const PatchWindowChange& change) override
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(Patching::PatchWindowLogLine(change));
        if (change.kind == PatchWindowChange::Kind::Notes) notes_ = change.text;
    }
    bool HasPerson() const override { return true; }
    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::wstring Notes() const
    {
        std::lock_guard lock(mutex_);
        return notes_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::wstring notes_;
};

struct PersonWindow {
    PersonFace* face;
    std::unique_ptr<PatchWindow> window;
};

PersonWindow MakePersonWindow(bool autoLaunch = false)
{
    auto face = std::make_unique<PersonFace>();
    PersonFace* raw = face.get();
    PatchWindow::Options options;
    options.face = std::move(face);
    options.autoLaunch = autoLaunch;
    return {raw, std::make_unique<PatchWindow>(std::move(options))};
}

// Waits (bounded) until the face has shown `count` lines.
std::vector<std::string> LinesWhen(const PersonFace& face, size_t count)
{
    TestSupport::WaitUntil([&] { return face.Lines().size() >= count; });
    return face.Lines();
}

}  // namespace

TEST(PatchWindow, Texts)
{
    const struct {
        uint64_t n;
        const wchar_t* text;
    } sizes[] = {{0, L"0B"},           {1024, L"1024B"},          {1025, L"1.00KB"},         {1048576, L"1024.00KB"},
                 {1048577, L"1.00MB"}, {1073741824, L"1024.00MB"}, {1073741825, L"1.00GB"}, {5ull << 40, L"5120.00GB"}};
    for (const auto& c : sizes) EXPECT_EQ(Patching::PatchSizeText(c.n), c.text) << c.n;

    const struct {
        uint64_t bytes, total;
        float speed;
        const wchar_t* text;
    } progress[] = {
        {512, 2048, 3000.9f, L"25.00%  Speed: 2.93KB/sec  512B of 2.00KB"},
        {1, 3, 0.0f, L"33.33%  Speed: 0B/sec  1B of 3B"},
        {2048, 2048, 1024.99f, L"100.00%  Speed: 1024B/sec  2.00KB of 2.00KB"},
        // 64-bit counts past 4 GiB keep their hundredths.
        {3ull << 32, 4ull << 32, 5e6f, L"75.00%  Speed: 4.77MB/sec  12.00GB of 16.00GB"},
    };
    for (const auto& c : progress) EXPECT_EQ(Patching::PatchProgressText(c.bytes, c.total, c.speed), c.text) << c.bytes;
}

// The whole life of a run: the states in order, the bar in sixteenths, progress ignored
// while the total is 0, Done waiting for the person's Launch (refused before Done).
TEST(PatchWindow, StatesInOrderAndDoneWaitsForLaunch)
{
    auto [face, window] = MakePersonWindow();
    window->PressLaunch();   // disabled: nothing happens
    window->CheckingResources();
    window->DownloadProgress(100, 1.0f);   // no total yet: text stays
    window->AllocatingSpace(2048);
    window->AllocationProgress(1040);
    window->SetDownloadTotal(2048);
    window->DownloadProgress(512, 3000.9f);
    std::atomic<int> done{-1};
    std::thread main([&, w = window.get()] { done = w->Done() ? 1 : 0; });
    const std::vector<std::string> expected{
        "title Connecting...", "status Connecting...", "bar marquee",
        "title Checking resources...", "status Checking resources...",
        "title Allocating Space...", "status Allocating Space...", "bar range 0 128", "bar position 0",
        "bar position 65", "bar range 0 128", "bar position 0", "bar position 32",
        "title 25.00%  Speed: 2.93KB/sec  512B of 2.00KB", "status 25.00%  Speed: 2.93KB/sec  512B of 2.00KB",
        "title Done", "status Done", "flash", "launch enabled"};
    EXPECT_EQ(LinesWhen(*face, expected.size()), expected);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(done.load(), -1) << "Done returned before Launch";
    window->PressLaunch();
    main.join();
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(face->Lines().back(), "closed 0");
    EXPECT_FALSE(window->Closed());
}

// Closing in any state: the cancel flag is set, Done (waiting or still to come) returns
// false, and nothing is shown after "closed 2".
TEST(PatchWindow, CloseInAnyStateCancels)
{
    const struct {
        const char* name;
        int calls;   // how far the run got before the close
    } cases[] = {{"connecting", 0}, {"checking", 1}, {"downloading", 2}, {"done", 3}};
    for (const auto& c : cases) {
        auto [face, window] = MakePersonWindow();
        std::atomic<int> done{-1};
        std::thread main;
        if (c.calls >= 1) window->CheckingResources();
        if (c.calls >= 2) window->SetDownloadTotal(32);
        if (c.calls >= 3) main = std::thread([&, w = window.get()] { done = w->Done() ? 1 : 0; });
        if (c.calls >= 3) LinesWhen(*face, 11);
        window->Close();
        EXPECT_TRUE(window->CancelFlag().load()) << c.name;
        if (main.joinable()) main.join();
        else done = window->Done() ? 1 : 0;
        EXPECT_EQ(done.load(), 0) << c.name;
        window->DownloadProgress(16, 1.0f);
        window->Flush();
        const std::vector<std::string> lines = face->Lines();
        EXPECT_EQ(lines.back(), "closed 2") << c.name;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "closed 2"), 1) << c.name;
    }
}

// Errors go to a message box; the headless face logs every change and launches by itself.
TEST(PatchWindow, HeadlessFaceLaunchesByItselfAndLogs)
{
    std::ostringstream log;
    {
        PatchWindow::Options options;
        options.face = std::make_unique<Patching::HeadlessPatchWindow>(&log);
        PatchWindow window(std::move(options));
        Platform::ClearRecordedMessageBoxes();
        window.ShowError(L"Unable to connect to patching server");
        const auto boxes = Platform::RecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, L"Connection Failure");
        EXPECT_EQ(boxes[0].text, L"Unable to connect to patching server");
        EXPECT_TRUE(window.Done());
        EXPECT_EQ(static_cast<Patching::HeadlessPatchWindow&>(window.Face()).Title(), L"Done");
    }
    EXPECT_EQ(log.str(), "title Connecting...\nstatus Connecting...\nbar marquee\ntitle Done\nstatus Done\nflash\n"
                         "launch enabled\nclosed 0\n");
}

namespace {

// A face on a screen: polled all the time, it answers with what a person did, one step of
// the script per poll once its step is due.
class PolledFace final : public Patching::PatchWindowFace {
public:
    void Apply(const PatchWindowChange& change) override { lines_.push_back(Patching::PatchWindowLogLine(change)); }
    void Shown() override { ++batches; }
    bool HasPerson() const override { return true; }
    bool WantsPolls() const override { return true; }
    Action Poll() override
    {
        ++polls;
        const Action action = next.exchange(Action::None);
        return action;
    }
    void Leave() override { left = true; }

    std::atomic<Action> next{Action::None};
    std::atomic<int> polls{0}, batches{0};
    std::atomic<bool> left{false};

private:
    std::vector<std::string> lines_;
};

// Waits (bounded) for the face to take the action it was given.
void Act(Patching::PatchWindowFace::Action action, PolledFace& face)
{
    face.next = action;
    TestSupport::WaitUntil([&] { return face.next.load() == Patching::PatchWindowFace::Action::None; });
}

}  // namespace

// A polled face is asked while nothing changes; a Launch before Done counts for nothing,
// a Launch after Done ends it with true, a close ends it with false and the cancel flag;
// the face is left on its own thread last.
TEST(PatchWindow, WhatAPersonDoesOnAPolledFace)
{
    using Action = Patching::PatchWindowFace::Action;
    for (const bool launch : {true, false}) {
        auto face = std::make_unique<PolledFace>();
        PolledFace& polled = *face;
        PatchWindow::Options options;
        options.face = std::move(face);
        PatchWindow window(std::move(options));
        window.Flush();
        const int before = polled.polls.load();
        TestSupport::WaitUntil([&] { return polled.polls.load() > before + 2; });
        EXPECT_GT(polled.polls.load(), before + 2) << "not polled while idle";
        EXPECT_GE(polled.batches.load(), 1);
        Act(Action::Launch, polled);   // not enabled yet
        window.Flush();
        EXPECT_FALSE(window.Closed());
        std::atomic<int> done{-1};
        std::thread main([&] { done = window.Done() ? 1 : 0; });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(done.load(), -1) << "Done returned before the person acted";
        Act(launch ? Action::Launch : Action::Close, polled);
        main.join();
        EXPECT_EQ(done.load(), launch ? 1 : 0);
        EXPECT_EQ(window.CancelFlag().load(), !launch);
        TestSupport::WaitUntil([&] { return polled.left.load(); });
        EXPECT_TRUE(polled.left.load());
    }
}

// The drawn face on OpenGL without a display: it draws each batch on the window's
// thread, launches by itself (no person at it), and hands the context back.
TEST(PatchWindow, TheDrawnFaceDrawsOnItsThreadAndHandsTheContextBack)
{
    ASSERT_EQ(Platform::Gl::UseBackend(Platform::Gl::Backend::Offscreen), "");
    Platform::Gl::ReleaseCurrent();
    {
        auto face = std::make_unique<Patching::DrawnPatchWindow>();
        const Patching::DrawnPatchWindow& drawn = *face;
        EXPECT_FALSE(drawn.HasPerson());
        PatchWindow::Options options;
        options.face = std::move(face);
        PatchWindow window(std::move(options));
        window.CheckingResources();
        window.Flush();
        const uint64_t first = drawn.Frames();
        EXPECT_GE(first, 1u);
        window.SetDownloadTotal(4096);
        window.DownloadProgress(2048, 100.0f);
        window.Flush();
        EXPECT_GT(drawn.Frames(), first);
        EXPECT_TRUE(window.Done());
        EXPECT_FALSE(drawn.DrawFailed());
    }
    // Back on this thread: a device draws here again.
    ASSERT_TRUE(Platform::Gl::MakeCurrent());
    Platform::Device device;
    ASSERT_FALSE(Platform::Failed(device.Reset(Platform::SurfaceDescription{64, 32, Platform::D3DFMT_A8R8G8B8, 0})));
    EXPECT_FALSE(Platform::Failed(device.Clear(Platform::D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0)));
    EXPECT_FALSE(Platform::Failed(device.Present()));
    Platform::Gl::UseBackend(Platform::Gl::Backend::Headless);
}

TEST(PatchNotes, RichTextReadsIntoPlainText)
{
    const struct {
        const char* rtf;
        const wchar_t* text;
    } cases[] = {
        {R"({\rtf1\ansi{\fonttbl{\f0 Tahoma;}}{\colortbl;\red185\green157\blue101;}\f0 Hello\par World})",
         L"Hello\nWorld"},
        {R"({\rtf1 caf\'e9 \{x\}\\ \tab y})", L"caf\u00e9 {x}\\ \ty"},
        {R"({\rtf1 {\*\generator Writer;}kept\line next})", L"kept\nnext"},
        {R"({\rtf1\uc1 \u8364?5 and \u-3?})", L"\u20ac5 and \ufffd"},
        {R"({\rtf1 <b>not markup</b>})", L"<b>not markup</b>"},
        // Broken input still gives text: unbalanced groups, a cut escape, a cut word.
        {R"(}}{{{text\'4)", L"text"},
        {R"({\rtf1 a}} b\)", L"a b"},
        {"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(Patching::RichTextToPlain(c.rtf), c.text) << c.rtf;
    EXPECT_EQ(Patching::PlainNotesText(std::string("a\0b\xff", 4)), L"ab\ufffd");
}

TEST(PatchNotes, CredentialsOnlyForTheRootsOrigin)
{
    const struct {
        const wchar_t *a, *b;
        bool same;
    } cases[] = {
        {L"http://127.0.0.1:8080/notes", L"http://127.0.0.1:8080/root", true},
        {L"HTTP://Host.Example/notes.rtf", L"http://host.example:80/backup/", true},
        {L"https://h/notes", L"https://h:443", true},
        {L"http://h:8081/notes", L"http://h:8080/root", false},
        {L"https://h/notes", L"http://h/root", false},
        {L"http://evil.example/notes", L"http://h/root", false},
        {L"http://h@evil.example/notes", L"http://h/root", false},
        {L"http://h:80@evil/notes", L"http://h/root", false},
        {L"file:///etc/passwd", L"file:///etc/", false},
        {L"notes.rtf", L"http://h/root", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Patching::SameOrigin(c.a, c.b), c.same) << Platform::Utf8FromWide(c.a);
    EXPECT_TRUE(Patching::IsRichTextNotesUrl(L"http://h/notes.rtf"));
    EXPECT_FALSE(Patching::IsRichTextNotesUrl(L"http://h/notes.RTF"));
}

// Notes fetched from the web: rich text only for ".rtf", any other as plain text; a
// failed fetch, an error status's missing body or notes past 1 MiB show nothing.
TEST(PatchNotes, FetchedAndShownAsTheirUrlSays)
{
    TestSupport::TempDir tree;
    PatchTesting::WriteTree(tree.Path(), {{"n.rtf", R"({\rtf1 Big\par news})"},
                                          {"n.RTF", R"({\rtf1 Big})"},
                                          {"n.txt", "plain \xc3\xa9"},
                                          {"big.txt", std::string(Patching::kMaxNotesBytes + 1, 'x')},
                                          {"max.txt", std::string(Patching::kMaxNotesBytes, 'y')}});
    TestPeers::WebServer server({tree.Path().string(), "u:secret", {}});
    const std::string root = "http://127.0.0.1:" + std::to_string(server.Port()) + "/root/";
    const struct {
        const char* file;
        const char* credentials;
        std::string line;
        std::wstring text;
    } cases[] = {
        {"n.rtf", "u:secret", "notes rtf 20", L"Big\nnews"},
        {"n.RTF", "u:secret", "notes plain 11", L"{\\rtf1 Big}"},
        {"n.txt", "u:secret", "notes plain 8", L"plain \u00e9"},
        {"max.txt", "u:secret", "notes plain 1048576", std::wstring(Patching::kMaxNotesBytes, L'y')},
        {"big.txt", "u:secret", "", L""},
        {"missing.txt", "u:secret", "", L""},
        {"n.txt", "", "", L""},   // 401 without credentials: an error page is never shown
    };
    for (const auto& c : cases) {
        // Launch is pressed only once the notes fetch has ended.
        auto [face, window] = MakePersonWindow(true);
        window->ShowNotes(Platform::WideFromUtf8(root + c.file), c.credentials);
        EXPECT_TRUE(window->Done());
        const std::vector<std::string> lines = face->Lines();
        const bool shown = std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("notes ", 0) == 0; });
        if (c.line.empty()) {
            EXPECT_FALSE(shown) << c.file;
        } else {
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.file;
            EXPECT_EQ(face->Notes(), c.text) << c.file;
        }
    }
}
