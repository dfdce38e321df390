// The real client, headless, patching itself from the loopback patch server and its web
// roots before the game starts: an old pack brought up to the served tree, a rerun with
// nothing to fetch, a file that never comes, and names that try to leave the folder.
#include "platform/Process.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <signal.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Generous: the sanitized client on a loaded machine, which in the self-update starts
// three times and fetches a program of some hundred megabytes (two minutes were not
// enough on a machine loaded far past its cores). Only a failing test waits it out.
constexpr int kWaitMs = 600000;

std::wstring Wide(const fs::path& path) { return path.wstring(); }

fs::path Tool(const char* name) { return TestSupport::BuildDir() / "tools" / name / name; }

std::string Read(const fs::path& path) { return fs::exists(path) ? TestSupport::ReadFileText(path) : ""; }

// A program of the road with its output in files of its own.
class Child {
public:
    Child(const fs::path& program, const std::vector<std::wstring>& arguments, const fs::path& files,
        const std::wstring& folder = L"", const std::vector<std::wstring>& environment = {})
        : out_(files.string() + ".out"), err_(files.string() + ".err"),
          process_(Wide(program), arguments,
                   Platform::ChildProcess::Options{folder, environment, Wide(out_), Wide(err_), true})
    {
    }
    std::string Out() const { return Read(out_); }
    std::string Err() const { return Read(err_); }
    // Waits until the output holds `text`; false when the program ended or time ran out first.
    bool WaitFor(const std::string& text, int ms = kWaitMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (Out().find(text) != std::string::npos) return true;
            if (process_.Wait(0).finished) return Out().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The rest of the first whole output line starting with `prefix`.
    std::string Line(const std::string& prefix)
    {
        if (!WaitFor(prefix)) return "";
        const std::string out = Out();
        const size_t at = out.find(prefix);
        const size_t end = out.find('\n', at);
        return end == std::string::npos ? "" : out.substr(at + prefix.size(), end - at - prefix.size());
    }
    Platform::ChildProcess& Process() { return process_; }
    // Peers serve until their input closes.
    int Finish()
    {
        process_.CloseInput();
        return process_.Wait(20000).exitCode;
    }

private:
    fs::path out_, err_;
    Platform::ChildProcess process_;
};

// The patch server over `tree` with its web roots, and a testing master that hears
// whether the game started.
class PatchRoad {
public:
    explicit PatchRoad(const fs::path& tree, const std::string& webScript = "")
    {
        std::vector<std::wstring> arguments{L"patch", L"--tree", Wide(tree), L"--web", L"--auth", L"test:token"};
        if (!webScript.empty()) {
            TestSupport::WriteFileText(work_ / "web.txt", webScript);
            arguments.insert(arguments.end(), {L"--web-script", Wide(work_ / "web.txt")});
        }
        peer_ = std::make_unique<Child>(Tool("dkrpeer"), arguments, work_ / "peer");
        port_ = peer_->Line("listening ");
        webPort_ = peer_->Line("web-port ");
        fs::create_directories(install_);
    }
    ~PatchRoad()
    {
        if (client_ && !client_->Process().Wait(0).finished) client_->Process().SendSignal(SIGKILL);
        if (master_) master_->Finish();
        peer_->Finish();
    }
    const fs::path& Install() const { return install_; }
    std::string WebPort() const { return webPort_; }
    bool Ready() const { return !port_.empty() && !webPort_.empty(); }

    // Starts the client (the build's, unless `program` names a copy) in the install
    // folder with a fresh testing master that hears `links` processes one after another.
    Child& StartClient(const fs::path& program = TestSupport::BuildDir() / "duskreach", int links = 1)
    {
        if (client_ && !client_->Process().Wait(0).finished) client_->Process().SendSignal(SIGKILL);
        client_.reset();
        if (master_) master_->Finish();
        ++runs_;
        std::vector<std::wstring> masterArguments{L"master"};
        if (links != 1) masterArguments.insert(masterArguments.end(), {L"--connections", std::to_wstring(links)});
        master_ = std::make_unique<Child>(Tool("dkrpeer"), masterArguments, work_ / ("master" + std::to_string(runs_)));
        const std::string master = master_->Line("listening ");
        std::vector<std::wstring> environment{L"DUSKREACH_WEB_ROOT=" + Platform::WideFromUtf8("127.0.0.1:" + webPort_),
                                              L"DUSKREACH_DOCUMENTS=" + Wide(work_ / "documents")};
        environment.insert(environment.end(), environment_.begin(), environment_.end());
        std::vector<std::wstring> arguments{L"--nopreload",
                                            L"--patching-server",
                                            Platform::WideFromUtf8("127.0.0.1:" + port_),
                                            L"--patching-auth",
                                            L"test:token",
                                            L"--testing-master",
                                            Platform::WideFromUtf8("127.0.0.1:" + master)};
        fs::path started = program;
        if (!wrapper_.empty()) {
            arguments.insert(arguments.begin(), Wide(program));
            arguments.insert(arguments.begin(), wrapper_.begin() + 1, wrapper_.end());
            started = wrapper_.front();
        }
        client_ = std::make_unique<Child>(started, arguments, work_ / ("client" + std::to_string(runs_)), Wide(install_),
                                          environment);
        return *client_;
    }
    // More environment for the clients started from now on ("NAME=VALUE").
    void AddEnvironment(std::wstring entry) { environment_.push_back(std::move(entry)); }
    // Clients started from now on run through this program and its arguments first.
    void WrapClient(std::vector<std::wstring> wrapper) { wrapper_ = std::move(wrapper); }
    Child& Master() { return *master_; }
    Child& Peer() { return *peer_; }
    // The peer's web request lines so far.
    std::vector<std::string> WebRequests() const
    {
        std::vector<std::string> lines;
        std::istringstream in(peer_->Err());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("web ", 0) == 0) lines.push_back(line);
        return lines;
    }
    // Everything the client logged in its install folder.
    std::string Log() const
    {
        std::string text;
        if (fs::exists(install_ / "logs"))
            for (const auto& entry : fs::recursive_directory_iterator(install_ / "logs"))
                if (entry.is_regular_file()) text += Read(entry.path());
        return text;
    }
    std::string Report() const
    {
        return "---- peer\n" + peer_->Out() + peer_->Err() + "---- master\n" + (master_ ? master_->Out() : "") +
               "---- client\n" + (client_ ? client_->Out() + client_->Err() : "");
    }

private:
    TestSupport::TempDir work_;
    fs::path install_ = work_ / "install";
    std::string port_, webPort_;
    std::unique_ptr<Child> peer_, master_, client_;
    std::vector<std::wstring> environment_, wrapper_;
    int runs_ = 0;
};

TestSupport::ProgramRun Dskp(const std::vector<std::string>& args) { return TestSupport::RunProgram(Tool("dskp"), args); }

// An old pack: a file of the tree with other bytes and a file the tree no longer has.
void WriteOldPack(const fs::path& pack, const fs::path& changed)
{
    TestSupport::TempDir old;
    TestSupport::WriteFileText(old.Path() / changed, "v1");
    TestSupport::WriteFileText(old / "Retired" / "gone.txt", "gone");
    const auto run = Dskp({"create", pack.string(), old.Path().string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
}

// Starts the client, which must end by itself without the game ever starting.
void ExpectAnEndWithoutTheGame(PatchRoad& road)
{
    const auto end = road.StartClient().Process().Wait(kWaitMs);
    ASSERT_TRUE(end.finished) << road.Report();
    EXPECT_EQ(end.signal, 0) << road.Report();
    EXPECT_EQ(road.Master().Out().find("status PatchingComplete "), std::string::npos) << road.Report();
    EXPECT_EQ(road.Master().Out().find("status EnterFrameLoop "), std::string::npos) << road.Report();
}

}  // namespace

// The old pack becomes the served tree, the game starts; the second start finds nothing
// to fetch and asks the web roots for no file.
TEST(PatchE2e, AnOldPackBecomesTheServedTreeAndARerunFetchesNothing)
{
    const fs::path tree = TestSupport::SourceDir() / "content" / "files";
    PatchRoad road(tree);
    ASSERT_TRUE(road.Ready()) << road.Report();
    const fs::path pack = road.Install() / "Content.dskp";
    WriteOldPack(pack, "ShaderCache.dat");

    Child& first = road.StartClient();
    ASSERT_TRUE(road.Master().WaitFor("status PatchingComplete ")) << road.Report();
    ASSERT_TRUE(road.Master().WaitFor("status EnterFrameLoop ")) << road.Report();
    first.Process().SendSignal(SIGINT);
    EXPECT_EQ(first.Process().Wait(kWaitMs).exitCode, 0) << road.Report();

    // Every file of the tree in the pack with the tree's bytes, the retired one gone.
    const auto listed = Dskp({"list", pack.string()});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.find("gone.txt"), std::string::npos) << listed.out;
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string name = fs::relative(entry.path(), tree).generic_string();
        EXPECT_NE(listed.out.find(name), std::string::npos) << name;
    }
    EXPECT_GT(files, 100u);
    for (const char* name : {"ShaderCache.dat", "Art/Textures/Sample/grass.dds"}) {
        const auto cat = Dskp({"cat", pack.string(), name});
        EXPECT_TRUE(cat.status == 0 && cat.out == TestSupport::ReadFileText(tree / name)) << name;
    }
    EXPECT_EQ(Dskp({"verify", pack.string()}).status, 0);
    const std::vector<std::string> firstRequests = road.WebRequests();
    EXPECT_NE(std::find(firstRequests.begin(), firstRequests.end(), "web GET /root/ShaderCache.dat 200"),
              firstRequests.end());
    for (const std::string& line : firstRequests) EXPECT_EQ(line.find("token"), std::string::npos) << line;

    Child& second = road.StartClient();
    ASSERT_TRUE(road.Master().WaitFor("status EnterFrameLoop ")) << road.Report();
    second.Process().SendSignal(SIGINT);
    EXPECT_EQ(second.Process().Wait(kWaitMs).exitCode, 0) << road.Report();
    // Only the notes are asked for again: no file, no metrics.
    const std::vector<std::string> all = road.WebRequests();
    for (size_t i = firstRequests.size(); i < all.size(); ++i) EXPECT_EQ(all[i], "web GET /notes 200") << road.Report();
}

// A file that fails on both roots: the run's metrics carry its error code, the client
// ends without starting the game, and the pack keeps the old bytes.
TEST(PatchE2e, AFileThatNeverComesEndsTheRunWithItsCodeAndNoGame)
{
    TestSupport::TempDir tree;
    TestSupport::WriteFileText(tree / "a.txt", "new a");
    TestSupport::WriteFileText(tree / "b.txt", "new b");
    PatchRoad road(tree.Path(), "404*10 a.txt\n");
    ASSERT_TRUE(road.Ready()) << road.Report();
    const fs::path pack = road.Install() / "Content.dskp";
    WriteOldPack(pack, "a.txt");

    ExpectAnEndWithoutTheGame(road);
    std::string metrics;
    for (const std::string& line : road.WebRequests())
        if (line.rfind("web POST /client/record-patching-metrics ", 0) == 0) metrics = line;
    // The code names the status and the backup URL of the file, however the form escapes it.
    const size_t code = metrics.find("exit_code=H404");
    ASSERT_NE(code, std::string::npos) << road.Report();
    EXPECT_NE(metrics.find("backup", code), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("a.txt", code), std::string::npos) << metrics;
    EXPECT_NE(road.Log().find("Received HTTP 404 while downloading http://127.0.0.1:" + road.WebPort() + "/backup/a.txt"),
              std::string::npos)
        << road.Log();
    // The old file stays the file: the new one never came.
    EXPECT_EQ(Dskp({"cat", pack.string(), "a.txt"}).out, "v1");
}

// A web root that keeps serving something other than the file (nothing, other bytes,
// fewer bytes): the run fails with a non-zero exit, the pack keeps the old file whole
// and checks clean, and the next start, the web root mended, patches and goes on.
class FailedDownloads : public ::testing::TestWithParam<std::string> {};

TEST_P(FailedDownloads, KeepTheOldFileFailTheRunAndLetTheNextStartPatch)
{
    TestSupport::TempDir tree;
    TestSupport::WriteFileText(tree / "a.txt", "new a, longer than the old");
    TestSupport::WriteFileText(tree / "b.txt", "new b");
    // Both roots, five attempts each: every attempt of the run fails this way.
    PatchRoad road(tree.Path(), GetParam() + "*10 a.txt\n");
    ASSERT_TRUE(road.Ready()) << road.Report();
    const fs::path pack = road.Install() / "Content.dskp";
    WriteOldPack(pack, "a.txt");

    const auto end = road.StartClient().Process().Wait(kWaitMs);
    ASSERT_TRUE(end.finished) << road.Report();
    EXPECT_EQ(end.signal, 0) << road.Report();
    EXPECT_EQ(end.exitCode, 1) << road.Report();
    EXPECT_EQ(road.Master().Out().find("status PatchingComplete "), std::string::npos) << road.Report();
    EXPECT_EQ(Dskp({"cat", pack.string(), "a.txt"}).out, "v1");
    const auto verified = Dskp({"verify", pack.string()});
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;

    Child& next = road.StartClient();
    ASSERT_TRUE(road.Master().WaitFor("status PatchingComplete ")) << road.Report();
    next.Process().SendSignal(SIGKILL);
    next.Process().Wait(kWaitMs);
    EXPECT_EQ(Dskp({"cat", pack.string(), "a.txt"}).out, "new a, longer than the old");
    EXPECT_EQ(Dskp({"cat", pack.string(), "b.txt"}).out, "new b");
}

INSTANTIATE_TEST_SUITE_P(E2e, FailedDownloads, ::testing::Values("404", "corrupt", "short"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Names that would leave the install folder once read as paths: the run fails before any
// file is fetched, the game never starts, and the folder beside the install is untouched.
class MaliciousNames : public ::testing::TestWithParam<std::string> {};

TEST_P(MaliciousNames, FailTheRunAndLeaveTheCanaryFolderUntouched)
{
    TestSupport::TempDir tree;
    TestSupport::WriteFileText(tree / "a.txt", "new a");
    TestSupport::WriteFileText(tree / GetParam(), "evil");
    PatchRoad road(tree.Path());
    ASSERT_TRUE(road.Ready()) << road.Report();
    const fs::path pack = road.Install() / "Content.dskp";
    WriteOldPack(pack, "a.txt");
    const fs::path canary = road.Install().parent_path() / "canary";
    TestSupport::WriteFileText(canary / "keep.txt", "keep");

    ExpectAnEndWithoutTheGame(road);
    for (const std::string& line : road.WebRequests()) EXPECT_EQ(line.find("/root/"), std::string::npos) << line;
    EXPECT_NE(road.Log().find("Patch server sent an invalid file name"), std::string::npos) << road.Log();
    std::vector<std::string> canaryFiles;
    for (const auto& entry : fs::recursive_directory_iterator(canary)) canaryFiles.push_back(entry.path().filename());
    EXPECT_EQ(canaryFiles, std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(TestSupport::ReadFileText(canary / "keep.txt"), "keep");
    // Nothing of the name was made anywhere around the install folder.
    for (const auto& entry : fs::recursive_directory_iterator(road.Install().parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("evil"), std::string::npos) << entry.path();
    EXPECT_EQ(Dskp({"cat", pack.string(), "a.txt"}).out, "v1");
}

INSTANTIATE_TEST_SUITE_P(E2e, MaliciousNames,
                         ::testing::Values("..\\canary\\evil.txt", "..\\..\\evil.txt", "C:\\canary\\evil.txt",
                                           "C:evil.txt"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return "Name" + std::to_string(info.index);
                         });

// The client killed while one file still drips in: the files it finished are not fetched
// again by the next start, which fetches the unfinished one and completes.
TEST(PatchE2e, AKilledRunLeavesOnlyItsUnfinishedFilesToTheNext)
{
    TestSupport::TempDir tree;
    const std::vector<std::string> done = {"a.txt", "b.txt", "D/c.txt"};
    for (const std::string& name : done) TestSupport::WriteFileText(tree / name, "new " + name);
    TestSupport::WriteFileText(tree / "slow.bin", std::string(2048, 's'));
    PatchRoad road(tree.Path(), "drip slow.bin\n");
    ASSERT_TRUE(road.Ready()) << road.Report();
    const fs::path pack = road.Install() / "Content.dskp";
    WriteOldPack(pack, "a.txt");

    Child& first = road.StartClient();
    const auto served = [&] {
        size_t count = 0;
        for (const std::string& line : road.WebRequests())
            for (const std::string& name : done)
                if (line == "web GET /root/" + name + " 200") ++count;
        return count;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (served() < done.size() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(served(), done.size()) << road.Report();
    // Long enough for the digests of the finished records to reach the disk; far less
    // than the dripping file takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    first.Process().SendSignal(SIGKILL);
    ASSERT_EQ(first.Process().Wait(kWaitMs).signal, SIGKILL) << road.Report();
    const size_t cut = road.WebRequests().size();

    // This pack is no game's content: the patching is what counts here.
    Child& second = road.StartClient();
    ASSERT_TRUE(road.Master().WaitFor("status PatchingComplete ")) << road.Report();
    second.Process().SendSignal(SIGKILL);
    second.Process().Wait(kWaitMs);
    const std::vector<std::string> all = road.WebRequests();
    std::vector<std::string> fetched;
    for (size_t i = cut; i < all.size(); ++i)
        if (all[i].rfind("web GET /root/", 0) == 0 || all[i].rfind("web GET /backup/", 0) == 0) fetched.push_back(all[i]);
    EXPECT_EQ(fetched, std::vector<std::string>{"web GET /root/slow.bin 200"}) << road.Report();
    for (const std::string& name : done) EXPECT_EQ(Dskp({"cat", pack.string(), name}).out, "new " + name) << name;
    EXPECT_EQ(Dskp({"cat", pack.string(), "slow.bin"}).out, std::string(2048, 's'));
}

// A self-update over three processes: the old program fetches the new one as its ".tmp",
// which waits for it to end, puts itself in the program's place and starts that; the new
// program finds nothing left to fetch, waits for Launch (pressed by the headless window)
// and starts the game.
TEST(PatchE2e, ANewProgramTakesThePlaceOfTheOldOverThreeProcesses)
{
    const fs::path built = TestSupport::BuildDir() / "duskreach";
    const fs::path content = TestSupport::SourceDir() / "content" / "files";
    TestSupport::TempDir tree;
    fs::copy(content, tree.Path(), fs::copy_options::recursive);
    // The new program: this build with sixteen bytes more, which it never reads. Copied by
    // the system and added to: the program is some hundred megabytes.
    const fs::path served = tree / "duskreach";
    fs::copy_file(built, served);
    std::ofstream(served, std::ios::binary | std::ios::app) << "sixteen bytes..!";
    ASSERT_EQ(fs::file_size(served), fs::file_size(built) + 16);
    PatchRoad road(tree.Path());
    ASSERT_TRUE(road.Ready()) << road.Report();
    const auto packed = Dskp({"create", (road.Install() / "Content.dskp").string(), content.string()});
    ASSERT_EQ(packed.status, 0) << packed.err;
    const fs::path installed = road.Install() / "duskreach";
    fs::copy_file(built, installed);

    // The later processes are no children of this test: whatever still runs a program
    // of the install folder at the end is ended, whatever the outcome.
    struct Reaper {
        fs::path folder;
        ~Reaper()
        {
            std::error_code error;
            for (fs::directory_iterator at("/proc", error), end; !error && at != end; at.increment(error)) {
                const std::string name = at->path().filename().string();
                if (name.find_first_not_of("0123456789") != std::string::npos) continue;
                std::error_code unreadable;
                const fs::path program = fs::read_symlink(at->path() / "exe", unreadable);
                if (!unreadable && program.string().rfind(folder.string() + "/", 0) == 0)
                    ::kill(static_cast<pid_t>(std::stol(name)), SIGKILL);
            }
        }
    } reaper{road.Install()};
    Child& first = road.StartClient(installed, 3);
    const auto hellos = [&] {
        std::vector<pid_t> pids;
        std::istringstream in(road.Master().Out());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("hello ", 0) == 0) pids.push_back(static_cast<pid_t>(std::stol(line.substr(6))));
        return pids;
    };
    const bool started = road.Master().WaitFor("status EnterFrameLoop ");
    const std::vector<pid_t> pids = hellos();
    ASSERT_TRUE(started) << road.Report();

    // Three processes said hello in turn, each after the one before had ended, and only
    // the last started the game.
    ASSERT_EQ(pids.size(), 3u) << road.Report();
    EXPECT_EQ(pids[0], static_cast<pid_t>(first.Process().Id()));
    const std::string heard = road.Master().Out();
    EXPECT_LT(heard.find("hello " + std::to_string(pids[2])), heard.find("status PatchingComplete "));
    EXPECT_EQ(heard.find("status PatchingComplete "), heard.rfind("status PatchingComplete "));
    const auto firstEnd = first.Process().Wait(kWaitMs);
    EXPECT_TRUE(firstEnd.finished && firstEnd.exitCode == 0) << road.Report();

    // The program in place is the served one, and neither stage left a file behind.
    EXPECT_TRUE(TestSupport::ReadFileText(installed) == TestSupport::ReadFileText(served))
        << "the program was not replaced";
    EXPECT_FALSE(fs::exists(road.Install() / "duskreach.tmp"));
    EXPECT_FALSE(fs::exists(road.Install() / "duskreach.new"));
    EXPECT_TRUE((fs::status(installed).permissions() & fs::perms::owner_exec) != fs::perms::none);
    // Fetched once, by the old program; the new one found it in place.
    const std::vector<std::string> requests = road.WebRequests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "web GET /root/duskreach 200"), 1) << road.Report();

    ::kill(pids[2], SIGINT);
    road.Master().Finish();
}

// The patch window drawn on OpenGL without a display, on its own thread: with nobody at it
// it launches by itself once done, and the game then draws on the context the window gave
// back.
TEST(PatchE2e, TheDrawnWindowHandsTheContextBackToTheGame)
{
    const fs::path tree = TestSupport::SourceDir() / "content" / "files";
    PatchRoad road(tree);
    ASSERT_TRUE(road.Ready()) << road.Report();
    WriteOldPack(road.Install() / "Content.dskp", "ShaderCache.dat");
    road.AddEnvironment(L"DUSKREACH_PLATFORM=gl");

    Child& client = road.StartClient();
    ASSERT_TRUE(road.Master().WaitFor("status PatchingComplete ")) << road.Report();
    ASSERT_TRUE(road.Master().WaitFor("status EnterFrameLoop ")) << road.Report();
    // Frames go on after the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(client.Process().Wait(0).finished) << road.Report();
    client.Process().SendSignal(SIGINT);
    EXPECT_EQ(client.Process().Wait(kWaitMs).exitCode, 0) << road.Report();
    EXPECT_EQ(client.Err().find("OpenGL executor unavailable"), std::string::npos) << client.Err();
    // The window's thread logs to the console.
    const std::string console = client.Out() + client.Err();
    EXPECT_NE(console.find("The patch window draws on OpenGL"), std::string::npos) << console;
    EXPECT_EQ(console.find("The patch window cannot draw"), std::string::npos) << console;
    EXPECT_EQ(road.Log().find("could not be taken back"), std::string::npos) << road.Log();
}

// The window for people: SDL under a virtual X server, Launch pressed as soon as it is
// enabled (DUSKREACH_PATCHER_LAUNCH=auto); the game then runs its frames in the window the
// patcher drew in and ends by itself.
TEST(PatchE2e, TheWindowForPeopleDrawsUnderXvfbAndTheGameFollows)
{
    const fs::path tree = TestSupport::SourceDir() / "content" / "files";
    PatchRoad road(tree);
    ASSERT_TRUE(road.Ready()) << road.Report();
    WriteOldPack(road.Install() / "Content.dskp", "ShaderCache.dat");
    // SDL's own services keep memory to the end of the process: no leak check here.
    for (const wchar_t* entry : {L"DUSKREACH_PLATFORM=sdl", L"DUSKREACH_PATCHER_LAUNCH=auto", L"DUSKREACH_HEADLESS_FRAMES=30",
                                 L"ASAN_OPTIONS=detect_leaks=0", L"ALSOFT_DRIVERS=null"})
        road.AddEnvironment(entry);
    road.WrapClient({L"/usr/bin/xvfb-run", L"-a", L"-s", L"-screen 0 1280x1024x24"});

    Child& client = road.StartClient();
    const auto end = client.Process().Wait(kWaitMs);
    ASSERT_TRUE(end.finished) << road.Report();
    EXPECT_EQ(end.exitCode, 0) << road.Report();
    EXPECT_NE(road.Master().Out().find("status PatchingComplete "), std::string::npos) << road.Report();
    EXPECT_NE(road.Master().Out().find("status EnterFrameLoop "), std::string::npos) << road.Report();
    const std::string console = client.Out() + client.Err();
    EXPECT_NE(console.find("The patch window draws on OpenGL"), std::string::npos) << console;
    EXPECT_EQ(console.find("OpenGL executor unavailable"), std::string::npos) << console;
    EXPECT_EQ(Dskp({"cat", (road.Install() / "Content.dskp").string(), "ShaderCache.dat"}).out,
              TestSupport::ReadFileText(tree / "ShaderCache.dat"));
}
