// The patch window in the client's SDL window under a virtual X server: a patch server
// that refuses shows the person the "Connection Failure" box, which a key closes, and the
// process then ends without the game; a run that fetched something asks for the person's
// attention when it is done while they are in another program.
#include "VirtualDisplay.h"

#include "platform/Process.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using WindowTests::VirtualDisplay;

constexpr int kWaitMs = 120000;   // generous: the sanitized client on a loaded machine

std::string Read(const fs::path& path) { return fs::exists(path) ? TestSupport::ReadFileText(path) : ""; }

// A program with its output in files of its own.
class Program {
public:
    Program(const fs::path& program, const std::vector<std::wstring>& arguments, const fs::path& files,
            const fs::path& folder = {}, const std::vector<std::wstring>& environment = {})
        : out_(files.string() + ".out"), err_(files.string() + ".err"),
          process_(program.wstring(), arguments,
                   Platform::ChildProcess::Options{folder.wstring(), environment, out_.wstring(), err_.wstring(), true})
    {
    }
    std::string Out() const { return Read(out_); }
    std::string Err() const { return Read(err_); }
    Platform::ChildProcess& Process() { return process_; }

private:
    fs::path out_, err_;
    Platform::ChildProcess process_;
};

// Looks again, each tenth of a second, until `found` gives a value, the program ended or
// the time ran out.
template <class Find> auto WaitFor(Platform::ChildProcess& process, Find find) -> decltype(find())
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < end) {
        if (auto value = find()) return value;
        if (process.Wait(100).finished) return find();
    }
    return find();
}

// The rest of the program's first output line that starts with `prefix`.
std::optional<std::string> Line(Program& program, const std::string& prefix)
{
    return WaitFor(program.Process(), [&]() -> std::optional<std::string> {
        const std::string out = program.Out();
        const size_t at = out.find(prefix);
        const size_t end = at == std::string::npos ? at : out.find('\n', at);
        if (end == std::string::npos) return std::nullopt;
        return out.substr(at + prefix.size(), end - at - prefix.size());
    });
}

// The client patching from 127.0.0.1:PORT in an empty install folder, in its SDL window.
class PatchingClient {
public:
    PatchingClient(const VirtualDisplay& display, const std::string& port, const std::string& webPort)
    {
        fs::create_directories(install_);
        const std::wstring displayName = Platform::WideFromUtf8(display.Name());
        client_ = std::make_unique<Program>(
            TestSupport::BuildDir() / "duskreach",
            std::vector<std::wstring>{L"--nopreload", L"--nosound", L"--patching-server",
                                      Platform::WideFromUtf8("127.0.0.1:" + port), L"--patching-auth", L"test:token"},
            work_ / "client", install_,
            std::vector<std::wstring>{L"DISPLAY=" + displayName, L"DUSKREACH_PLATFORM=sdl",
                                      L"ASAN_OPTIONS=detect_leaks=0", L"ALSOFT_DRIVERS=null",
                                      L"DUSKREACH_DOCUMENTS=" + (work_ / "documents").wstring(),
                                      L"DUSKREACH_WEB_ROOT=" + Platform::WideFromUtf8("127.0.0.1:" + webPort),
                                      // The box's title in an encoding xdotool reads (the C
                                      // locale's; under C.UTF-8 its box names itself in one
                                      // the X library of the tools does not know).
                                      L"LC_ALL=C"});
    }
    Program& Client() { return *client_; }
    std::string Log() const { return Read(install_ / "logs" / "Client.txt"); }
    // The window's thread logs to standard output, the main thread to the file.
    std::string Report() const { return "---- client\n" + client_->Out() + client_->Err() + "---- log\n" + Log(); }

private:
    TestSupport::TempDir work_;
    fs::path install_ = work_ / "install";
    std::unique_ptr<Program> client_;
};

// The id of the first window that `xdotool search` finds with these arguments.
std::optional<std::string> FindWindow(const VirtualDisplay& display, std::vector<std::string> search)
{
    search.insert(search.begin(), "search");
    const auto found = display.Run("xdotool", search);
    if (found.status != 0 || found.out.empty()) return std::nullopt;
    return found.out.substr(0, found.out.find('\n'));
}

bool PatchToolsPresent()
{
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xprop", "/usr/bin/xwininfo"})
        if (::access(tool, X_OK) != 0) return false;
    return true;
}

}  // namespace

TEST(PatchWindowOnTheDesktop, ARefusingServerShowsConnectionFailureUntilAKeyClosesIt)
{
    if (!PatchToolsPresent()) GTEST_SKIP() << "Xvfb, xdotool, xprop or xwininfo is not installed";
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    // A port nothing listens on any more: the patch server's, once it ended.
    TestSupport::TempDir work;
    TestSupport::WriteFileText(work / "tree" / "a.txt", "a");
    std::string port;
    {
        Program peer(TestSupport::BuildDir() / "tools/dkrpeer/dkrpeer",
                     {L"patch", L"--tree", (work / "tree").wstring()}, work / "peer");
        port = Line(peer, "listening ").value_or("");
        peer.Process().CloseInput();
        ASSERT_TRUE(peer.Process().Wait(kWaitMs).finished);
    }
    ASSERT_FALSE(port.empty());
    PatchingClient client(display, port, "1");
    const auto box = WaitFor(client.Client().Process(),
                             [&] { return FindWindow(display, {"--onlyvisible", "--name", "^Connection Failure$"}); });
    ASSERT_TRUE(box) << client.Report();
    // The box waits for the person: the process has not gone on.
    EXPECT_FALSE(client.Client().Process().Wait(0).finished);
    ASSERT_EQ(display.Run("xdotool", {"key", "--window", *box, "Return"}).status, 0);
    const auto end = client.Client().Process().Wait(kWaitMs);
    ASSERT_TRUE(end.finished) << client.Report();
    // The run reported failure: the process ends with 1 and the game never starts.
    EXPECT_EQ(end.exitCode, 1) << client.Report();
    EXPECT_NE(client.Client().Err().find("Connection Failure: Unable to connect to patching server"), std::string::npos)
        << client.Report();
    EXPECT_NE(client.Log().find("Connection Failure: Unable to connect to patching server"), std::string::npos)
        << client.Report();
    EXPECT_EQ(client.Log().find("Registered object types"), std::string::npos) << client.Report();
}

TEST(PatchWindowOnTheDesktop, TheEndOfARunAsksForAttentionWhileThePersonIsElsewhere)
{
    if (!PatchToolsPresent()) GTEST_SKIP() << "Xvfb, xdotool, xprop or xwininfo is not installed";
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    TestSupport::TempDir work;
    TestSupport::WriteFileText(work / "tree" / "a.txt", "new a");
    // The one file waits on the web root until the person has gone to another program.
    const fs::path release = work / "release";
    TestSupport::WriteFileText(work / "web.txt", "until:" + release.string() + " a.txt\n");
    Program peer(TestSupport::BuildDir() / "tools/dkrpeer/dkrpeer",
                 {L"patch", L"--tree", (work / "tree").wstring(), L"--web", L"--auth", L"test:token", L"--web-script",
                  (work / "web.txt").wstring()},
                 work / "peer");
    const std::string port = Line(peer, "listening ").value_or(""), webPort = Line(peer, "web-port ").value_or("");
    ASSERT_FALSE(port.empty() || webPort.empty()) << peer.Out() << peer.Err();
    PatchingClient client(display, port, webPort);

    const auto window = WaitFor(client.Client().Process(), [&] {
        return FindWindow(display, {"--onlyvisible", "--classname", "^duskreach$"});
    });
    ASSERT_TRUE(window) << client.Report();
    // The keyboard goes to the screen itself, as when the person works in another program.
    const auto root = display.Run("xwininfo", {"-root"}).out;
    const size_t id = root.find("Window id: ");
    ASSERT_NE(id, std::string::npos) << root;
    const std::string rootId = root.substr(id + 11, root.find(' ', id + 11) - id - 11);
    ASSERT_EQ(display.Run("xdotool", {"windowfocus", "--sync", rootId}).status, 0);
    ASSERT_TRUE(WaitFor(client.Client().Process(),
                        [&] { return client.Client().Out().find("The patch window is behind") != std::string::npos; }))
        << client.Report();
    EXPECT_EQ(display.Run("xprop", {"-id", *window, "WM_HINTS"}).out.find("urgency"), std::string::npos);

    TestSupport::WriteFileText(release, "");
    EXPECT_TRUE(WaitFor(client.Client().Process(), [&] {
        return display.Run("xprop", {"-id", *window, "WM_HINTS"}).out.find("urgency hint bit is set") !=
               std::string::npos;
    })) << client.Report() << peer.Err();
    peer.Process().CloseInput();
}
