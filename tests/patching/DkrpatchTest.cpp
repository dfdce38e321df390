// dkrpatch check against dkrpeer patch, both run as people run them.
#include <gtest/gtest.h>

#include "PatchFixtures.h"
#include "app/Sha256.h"
#include "file/PackFile.h"
#include "file/PackRecords.h"
#include "platform/Files.h"
#include "platform/gfx/Png.h"
#include "support/GoldenPicture.h"

#include <array>
#include <span>
#include <string>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

using namespace PatchTesting;

// Runs the built executable with these arguments and hands back its exit status, standard output
// and error output separately, so a test can check each stream by itself. The path lies under the
// build directory, so the tool has to be built first. Tests that call setenv before this rely on
// the child process inheriting the environment.
TestSupport::ProgramRun Dkrpatch(const std::vector<std::string>& args)
{
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrpatch" / "dkrpatch", args);
}

}  // namespace

TEST(Dkrpatch, CheckPrintsTheCallsAndTheListsInOrder)
{
    // The tree is what the server offers and the install folder is what the player has. a.txt and
    // the loose duskreach differ in content, D/b.txt is absent from the install, and gone.txt is
    // in the pack alone, which gives three downloads and one deletion.
    TestSupport::TempDir tree, install;
    WriteTree(tree.Path(), {{"a.txt", "new"}, {"D/b.txt", "b"}, {"duskreach", "v2"}});
    WritePack(install / "Content.dskp", {{"a.txt", "old"}, {"gone.txt", "g"}});
    WriteTree(install.Path(), {{"duskreach", "v1"}});
    // Names under .invalid are reserved and do not resolve, so the notes address can be printed by
    // the check but could not be fetched by it.
    PeerProcess peer(tree.Path(), {L"--notes", L"http://notes.invalid/"});
    const std::string port = peer.Port();
    ASSERT_FALSE(port.empty());
    // The root digest arrives as hex text: 32 bytes at two digits each make 64 characters.
    ASSERT_EQ(peer.Root().size(), 64u);

    const auto run = Dkrpatch({"check", "--server", "127.0.0.1:" + port, "--require-launch", install.Path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // The root listing comes in the server's order; the lists follow it.
    std::istringstream in(run.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::vector<std::string> head{"ui CheckingResources", "ui WantsNotes"};
    // An ASSERT, because the iterator range and the index counted from the end would reach outside
    // the vector if the output were short.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), head);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ui ShowNotes http://notes.invalid/"), lines.end());
    // The number after each path is the file's size in bytes on the server: "new" is 3, "b" is 1
    // and "v2" is 2. The search ignores position, so the server may list its files in another
    // order without failing the test.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "download a.txt 3"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "download D/b.txt 1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "download duskreach 2"), lines.end());
    // These two have fixed places at the end: the deletion follows the downloads, and the totals
    // line closes the output.
    EXPECT_EQ(lines[lines.size() - 2], "delete gone.txt");
    EXPECT_EQ(lines.back(), "downloads 3 deletions 1");
    // Nothing was written but the digest cache.
    EXPECT_EQ(TestSupport::ReadFileText(install / "duskreach"), "v1");
    EXPECT_TRUE(fs::exists(install / "HashCache.dat"));
    EXPECT_EQ(peer.Finish(), 0);
}

// A pack whose digests were never computed matches a server with the same files: the
// check computes them in memory, as a run would on disk, and leaves the pack untouched.
TEST(Dkrpatch, CheckRepairsMissingDigestsWithoutWritingThePack)
{
    TestSupport::TempDir tree, install;
    const Files files{{"a.txt", "same"}, {"D/b.txt", "also the same"}};
    WriteTree(tree.Path(), files);
    // Passing false writes the pack without computed digests. The contents are the same on both
    // sides, so a download reported below would come from a digest and not from a changed file.
    WritePack(install / "Content.dskp", files, false);
    // Read whole (a fresh pack is 16 MiB): any byte written would show.
    const auto before = Platform::ReadWholeFile((install / "Content.dskp").wstring());
    ASSERT_TRUE(before.has_value());
    PeerProcess peer(tree.Path());
    const std::string port = peer.Port();
    ASSERT_FALSE(port.empty());

    const auto run = Dkrpatch({"check", "--server", "127.0.0.1:" + port, install.Path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // If the output has no newline, find returns npos and substr takes the whole text, so the
    // comparison still works on a single unfinished line.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "ui CheckingResources");
    EXPECT_TRUE(run.out.ends_with("downloads 0 deletions 0\n")) << run.out;
    const auto after = Platform::ReadWholeFile((install / "Content.dskp").wstring());
    ASSERT_TRUE(after.has_value());
    // The sizes are compared first, so memcmp does not read past the end of the shorter buffer
    // when the pack has shrunk or grown.
    EXPECT_TRUE(after->size() == before->size() && std::memcmp(after->data(), before->data(), after->size()) == 0);
    EXPECT_EQ(peer.Finish(), 0);
}

TEST(Dkrpatch, FailuresAndBadUsage)
{
    TestSupport::TempDir empty;
    // A peer is started just to be given a port and is then ended, which leaves a port number
    // where nothing listens any more. The inner block also removes the peer's tree before the
    // cases run.
    uint16_t closedPort = 0;
    {
        TestSupport::TempDir tree;
        PeerProcess peer(tree.Path());
        closedPort = static_cast<uint16_t>(std::stoi(peer.Port()));
        peer.Finish();
    }
    const std::string dir = empty.Path().string();
    // Each row gives the arguments, the exit status and a text to find in the error output, where
    // an empty text means the message is not checked. Status 1 is for a well-formed command that
    // could not be carried out, and status 2 for a bad command line, which must also print the
    // usage.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"refused", {"check", "--server", "127.0.0.1:" + std::to_string(closedPort), dir}, 1,
         "error: Unable to connect to patching server\n"},
        {"no folder", {"check", "--server", "127.0.0.1:1", (empty / "missing").string()}, 1, ""},
        {"no command", {}, 2, ""},
        {"no server", {"check", dir}, 2, ""},
        {"port out of range", {"check", "--server", "h:70000", dir}, 2, ""},
        {"unknown option", {"check", "--server", "h:1", "--auth", "x", dir}, 2, ""},
        {"two folders", {"check", "--server", "h:1", dir, dir}, 2, ""},
        {"run: credentials without a colon", {"run", "--server", "h:1", "--auth", "token", dir}, 2, ""},
        {"unknown command", {"fetch", "--server", "h:1", dir}, 2, ""},
        {"a program in a folder", {"check", "--server", "h:1", "--program", "a/b", dir}, 2, ""},
        {"run: window log without a file", {"run", "--server", "h:1", dir, "--window-log"}, 2, ""},
        {"run: window log not writable", {"run", "--server", "h:1", "--window-log", dir, dir}, 1, "error: cannot write"},
        {"progress of a total 0", {"progress", "1", "0", "1"}, 2, ""},
        {"progress: negative speed", {"progress", "1", "2", "-1"}, 2, ""},
        {"progress: a word", {"progress", "1", "2", "fast"}, 2, ""},
        {"size: no number", {"size"}, 2, ""},
        {"size: negative", {"size", "-5"}, 2, ""},
        {"window: no picture file", {"window", "done"}, 2, ""},
        {"window: no state", {"window", "--png", (empty / "w.png").string()}, 2, ""},
        {"window: a state it has not", {"window", "--png", (empty / "w.png").string(), "connecting"}, 2, ""},
        {"window: two states", {"window", "--png", (empty / "w.png").string(), "done", "checking"}, 2, ""},
        {"window: unknown option", {"window", "--png", (empty / "w.png").string(), "done", "--hover"}, 2, ""},
    };
    for (const auto& c : cases) {
        const auto run = Dkrpatch(c.args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        if (!c.err.empty()) EXPECT_NE(run.err.find(c.err), std::string::npos) << c.name << ": " << run.err;
        if (c.status == 2) EXPECT_NE(run.err.find("usage: dkrpatch check"), std::string::npos) << c.name;
    }
}

// Pins the limits of the units. 1024 is still shown in bytes, as the change to KB comes above 1024
// and not at it, and 1048576 is still 1024.00KB. For the progress line, 512 of 2048 is 25.00%, and
// 3000.9 / 1024 is 2.93.
TEST(Dkrpatch, WindowTexts)
{
    const struct {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"size", "1024"}, "1024B\n"},
        {{"size", "1025"}, "1.00KB\n"},
        {{"size", "1048576"}, "1024.00KB\n"},
        {{"progress", "512", "2048", "3000.9"}, "25.00%  Speed: 2.93KB/sec  512B of 2.00KB\n"},
    };
    for (const auto& c : cases) {
        const auto run = Dkrpatch(c.args);
        EXPECT_EQ(run.status, 0) << c.args[0] << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[1];
    }
}

namespace {

// dkrpatch window drawn on OpenGL (surfaceless).
TestSupport::ProgramRun DrawWindow(const std::vector<std::string>& args, const char* platform = "gl")
{
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    // Afterwards the pointer is tested for null and not read through.
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    const std::string saved = before ? before : "";
    setenv("DUSKREACH_PLATFORM", platform, 1);
    std::vector<std::string> all{"window"};
    all.insert(all.end(), args.begin(), args.end());
    auto run = Dkrpatch(all);
    // A variable that was unset is removed again, not set to an empty string, since a program can
    // tell the two apart and later tests share this environment.
    if (before) setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else unsetenv("DUSKREACH_PLATFORM");
    return run;
}

}  // namespace

// Each state of the window matches its golden picture within the tolerance: notes too
// long for the box show a scroll bar and scroll, and pictures of twice the size are
// scaled down to the same window as the pictures of its own size.
TEST(Dkrpatch, WindowPicturesMatchTheirGoldens)
{
    TestSupport::TempDir dir;
    // The last two rows name the same golden pictures as the plain rows. That is the check on
    // scaling: pictures of twice the size must give the same window, within the tolerance.
    const struct {
        std::string state, golden;
        std::vector<std::string> options;
    } cases[] = {
        {"checking", "checking", {}},
        {"downloading", "downloading", {}},
        {"done", "done", {}},
        {"long-notes", "long-notes", {}},
        {"done", "done", {"--double-pictures"}},
        {"downloading", "downloading", {"--double-pictures"}},
    };
    for (const auto& c : cases) {
        // The number of options is part of the name, so the two drawings of one state stay apart:
        // "done0.png" for the plain one and "done1.png" for the one with double pictures.
        const std::string file = (dir / (c.state + std::to_string(c.options.size()) + ".png")).string();
        std::vector<std::string> args{"--png", file, c.state};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto drawn = DrawWindow(args);
        ASSERT_EQ(drawn.status, 0) << c.state << ": " << drawn.out << drawn.err;
        EXPECT_TRUE(TestSupport::MatchesGolden(
            file, TestSupport::SourceDir() / "tests/golden" / ("patch-window-" + c.golden + ".png")))
            << c.state << " " << c.options.size();
    }
}

// Without its pictures the window shows the face colour and white text boxes; the notes
// frame is drawn once notes are shown, the button's area is left undrawn, and the bar
// shows what the state has reached.
TEST(Dkrpatch, WindowWithoutPicturesStillDrawsItsFrameAndBar)
{
    TestSupport::TempDir dir;
    using Rgb = std::array<int, 3>;
    const Rgb face{240, 240, 240}, box{255, 255, 255}, frame{91, 60, 25}, bar{6, 176, 37}, trough{230, 230, 230};
    // Each row is one pixel and its expected colour. The frame is sampled on its four sides, at x
    // 10 and 689 and at y 10 and 299, with 300,250 inside it. The bar is sampled near both ends
    // when done, and on either side of its filled part while downloading. The checking row at
    // 10,150 shows the face colour where the frame appears once there are notes.
    const struct {
        const char* state;
        bool pictures;
        int x, y;
        Rgb colour;
    } cases[] = {
        {"done", false, 5, 5, face},        {"done", false, 10, 150, frame},    {"done", false, 689, 150, frame},
        {"done", false, 300, 10, frame},    {"done", false, 300, 299, frame},   {"done", false, 300, 250, box},
        {"done", false, 640, 322, face},    {"done", false, 20, 370, bar},      {"done", false, 684, 370, bar},
        {"checking", false, 10, 150, face}, {"checking", false, 300, 150, box}, {"downloading", false, 200, 370, bar},
        {"downloading", false, 500, 370, trough},
    };
    // Keeps each decoded picture under its state, so the 13 samples cost three runs of the program
    // and not 13.
    std::map<std::string, Platform::PngImage> drawn;
    for (const auto& c : cases) {
        const std::string key = std::string(c.state) + (c.pictures ? "" : "-bare");
        // Uses count because operator[] would insert an empty picture and make the state look
        // drawn already. The entry is created further down, when the decoder is given drawn[key]
        // to fill.
        if (!drawn.count(key)) {
            const std::string file = (dir / (key + ".png")).string();
            std::vector<std::string> args{"--png", file, c.state};
            if (!c.pictures) args.push_back("--no-pictures");
            const auto run = DrawWindow(args);
            ASSERT_EQ(run.status, 0) << key << ": " << run.err;
            std::string error;
            ASSERT_TRUE(Platform::DecodePng(TestSupport::ReadFileBytes(file), drawn[key], error)) << error;
            // Width and height are asserted before a pixel is read, because the sample points are
            // fixed numbers and would index outside the buffer of a smaller picture.
            ASSERT_EQ(drawn[key].width, 700u);
            ASSERT_EQ(drawn[key].height, 400u);
        }
        const Platform::PngImage& image = drawn[key];
        // Four bytes per pixel, row after row: the sample at 10,150 starts at byte (150 * 700 +
        // 10) * 4 = 420040. The fourth byte, alpha, is not compared.
        const uint8_t* p = &image.rgba[(size_t(c.y) * image.width + size_t(c.x)) * 4];
        EXPECT_EQ((Rgb{p[0], p[1], p[2]}), c.colour) << key << " at " << c.x << "," << c.y;
    }
    // Without a display there is nothing to draw on.
    const auto headless = DrawWindow({"--png", (dir / "h.png").string(), "done"}, "headless");
    // Status 1 and not 2, since the command line is well formed and it is the drawing that cannot
    // be done. The message has to name the setting that would help, and no picture file may be
    // left behind.
    EXPECT_EQ(headless.status, 1);
    EXPECT_NE(headless.err.find("DUSKREACH_PLATFORM=gl"), std::string::npos) << headless.err;
    EXPECT_FALSE(fs::exists(dir / "h.png"));
}

// The headless window behind the recording: its changes in order, the notes fetched
// with the roots' credentials, and the launch pressed by itself.
TEST(Dkrpatch, RunWithTheWindowLog)
{
    TestSupport::TempDir tree, install, logs;
    WriteTree(tree.Path(), {{"a.txt", std::string(4096, 'a')}});
    WritePack(install / "Content.dskp", {{"a.txt", "old"}});
    PeerProcess peer(tree.Path(), {L"--web", L"--auth", L"patch:TOKEN-7"});
    // The run uses two ports of the same peer: this one, given on the command line, and the web
    // port, which the peer prints on its own line and the tool gets through DUSKREACH_WEB_ROOT.
    const std::string port = peer.Port();
    ::setenv("DUSKREACH_WEB_ROOT", ("127.0.0.1:" + peer.Line("web-port ")).c_str(), 1);
    const auto run = Dkrpatch({"run", "--server", "127.0.0.1:" + port, "--auth", "patch:TOKEN-7", "--window-log",
                               (logs / "window.txt").string(), install.Path().string()});
    ::unsetenv("DUSKREACH_WEB_ROOT");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string log = TestSupport::ReadFileText(logs / "window.txt");
    std::vector<std::string> lines;
    std::istringstream in(log);
    bool notes = false;
    for (std::string line; std::getline(in, line);) {
        // Notes lines are reduced to a flag, and bar positions and lines with a percentage are
        // dropped, so the exact comparison below does not depend on how many progress reports a
        // run happens to make or on when the notes arrive.
        if (line.rfind("notes plain ", 0) == 0) notes = true;
        else if (line.rfind("bar position ", 0) != 0 && line.find('%') == std::string::npos) lines.push_back(line);
    }
    EXPECT_TRUE(notes) << log;
    EXPECT_EQ(lines, (std::vector<std::string>{"title Connecting...", "status Connecting...", "bar marquee",
                                               "title Checking resources...", "status Checking resources...",
                                               "title Allocating Space...", "status Allocating Space...",
                                               "bar range 0 256", "bar range 0 256", "title Done", "status Done", "flash",
                                               "launch enabled", "closed 0"}))
        << log;
    // The positions were dropped from the list, so the end of the bar is checked here: 256 is the
    // top of the range set above.
    EXPECT_NE(log.find("bar position 256\n"), std::string::npos) << log;
    // Searches for one word of the credentials and not the whole text, so a shortened or partly
    // printed copy is found as well.
    EXPECT_EQ(log.find("TOKEN"), std::string::npos);
    EXPECT_EQ(peer.Finish(), 0);
    // The peer's log is read after Finish, when no more lines can be added to it. The peer was
    // started with --auth, so the 200 goes with a notes request that carried the credentials.
    EXPECT_NE(peer.Read("err.txt").find("web GET /notes 200\n"), std::string::npos);
}

// The whole run over the peer's web roots: failed and corrupt answers retried, the
// pack and the loose files written, the metrics posted, the credentials never printed;
// a second run finds nothing to fetch.
TEST(Dkrpatch, RunDownloadsThroughTheWebRoots)
{
    TestSupport::TempDir tree, install, scripts;
    // The three contents are 5, 1 and 4 bytes long, which is where the total of 10 in the expected
    // calls and in the metrics comes from.
    WriteTree(tree.Path(), {{"a.txt", "new a"}, {"D/b.txt", "b"}, {"bin/x.dll", "dll!"}});
    WritePack(install / "Content.dskp", {{"a.txt", "old"}, {"gone.txt", "g"}});
    // Scripts the answers for a.txt in order: two 404s, then a corrupt body, after which the file
    // is served as it is. That makes three failures, below the five that would move the file to
    // the backup root.
    TestSupport::WriteFileText(scripts / "web.txt", "404*2,corrupt a.txt\n");
    PeerProcess peer(tree.Path(), {L"--web", L"--auth", L"patch:TOKEN-42", L"--web-script", (scripts / "web.txt").wstring()});
    const std::string port = peer.Port();
    ASSERT_FALSE(port.empty());
    const std::string webPort = peer.Line("web-port ");
    ::setenv("DUSKREACH_WEB_ROOT", ("127.0.0.1:" + webPort).c_str(), 1);
    const std::vector<std::string> args{"run", "--server", "127.0.0.1:" + port, "--auth", "patch:TOKEN-42",
                                        install.Path().string()};
    // Both runs happen while DUSKREACH_WEB_ROOT is set, and the second works on the install folder
    // as the first one left it.
    const auto first = Dkrpatch(args);
    const auto second = Dkrpatch(args);
    ::unsetenv("DUSKREACH_WEB_ROOT");
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    std::vector<std::string> lines;
    std::istringstream in(first.out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ui DownloadProgress", 0) != 0 && line.rfind("ui AllocationProgress", 0) != 0) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"ui CheckingResources", "ui WantsNotes", "ui WantsNotes",
                                               "ui ShowNotes http://127.0.0.1:" + webPort + "/notes", "ui AllocatingSpace 10",
                                               "ui SetDownloadTotal 10", "ui Done", "result go-on"}));
    // The second output is compared whole, without filtering, because a run with nothing to fetch
    // prints no progress lines and no Done.
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    // The loose file keeps the root's digest from the pack's: the root is listed again.
    EXPECT_EQ(second.out, "ui CheckingResources\nui WantsNotes\nui WantsNotes\nui WantsNotes\nui AllocatingSpace 0\n"
                          "ui SetDownloadTotal 0\nresult go-on\n");
    for (const std::string& text : {first.out, first.err, second.out, second.err})
        EXPECT_EQ(text.find("TOKEN"), std::string::npos) << text;

    auto pack = File::PackFile::Open((install / "Content.dskp").wstring(), false);
    // Expects a path that is in the pack, since the result of OpenFile is dereferenced at once.
    // Absence is checked with FindRecord instead, whose result converts to false.
    const auto text = [&](const wchar_t* path) {
        const auto data = File::PackFileData(*pack->OpenFile(path));
        return std::string(data.begin(), data.end());
    };
    EXPECT_EQ(text(L"a.txt"), "new a");
    EXPECT_EQ(text(L"D/b.txt"), "b");
    EXPECT_FALSE(pack->FindRecord(L"gone.txt"));
    // A .dll is a loose file: it is written to the install folder under its own path and gets no
    // record in the pack.
    EXPECT_FALSE(pack->FindRecord(L"bin/x.dll"));
    EXPECT_EQ(TestSupport::ReadFileText(install / "bin" / "x.dll"), "dll!");

    EXPECT_EQ(peer.Finish(), 0);
    const std::string served = peer.Read("err.txt");
    EXPECT_EQ(served.find("TOKEN"), std::string::npos);
    for (const char* line : {"web GET /root/a.txt 404\n", "web GET /root/bin/x.dll 200\n", "web GET /root/D/b.txt 200\n"})
        EXPECT_NE(served.find(line), std::string::npos) << line;
    const size_t metrics = served.find("web POST /client/record-patching-metrics ");
    ASSERT_NE(metrics, std::string::npos) << served;
    // Cuts out the one line of the metrics post, so a field cannot be matched by accident in
    // another line of the log.
    const std::string fields = served.substr(metrics, served.find('\n', metrics) - metrics);
    // The error fields hold code:count pairs: 1002, content that does not match its digest, came
    // once and 404 twice, so num_errors is 3. The leading "&" and the "=" keep a name such as
    // backup_http_errors from matching http_errors.
    for (const char* field : {"&curl_errors=1002:1&", "&http_errors=404:2&", "&num_errors=3&", "&num_files=3/3&",
                              "&tot_file_size=10/10"})
        EXPECT_NE(fields.find(field), std::string::npos) << field << " in " << fields;
}

// A new program file lands beside the old one as its ".tmp", whose start is reported
// (never made) and ends the run.
TEST(Dkrpatch, RunReplacingTheProgramStopsForItsNextStage)
{
    TestSupport::TempDir tree, install;
    WriteTree(tree.Path(), {{"duskreach", "v2"}});
    WriteTree(install.Path(), {{"duskreach", "v1"}});
    PeerProcess peer(tree.Path(), {L"--web"});
    const std::string port = peer.Port();
    ::setenv("DUSKREACH_WEB_ROOT", ("127.0.0.1:" + peer.Line("web-port ")).c_str(), 1);
    const auto run = Dkrpatch({"run", "--server", "127.0.0.1:" + port, "--require-launch", install.Path().string()});
    ::unsetenv("DUSKREACH_WEB_ROOT");
    // The download itself succeeds, yet the status is 1, because the run ends in "result stop" and
    // leaves the launch to the next stage.
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    // The search text stops right after --prev-proc-id, as the process id that follows differs
    // from run to run. --require-launch has to be handed on to the next stage.
    EXPECT_NE(run.out.find("\nstart " + install.Path().string() + "/duskreach.tmp --require-launch --prev-proc-id "),
              std::string::npos)
        << run.out;
    // 12 is the length of "result stop" with its newline, so this must be the last line of the
    // output.
    EXPECT_EQ(run.out.substr(run.out.size() - 12), "result stop\n");
    EXPECT_EQ(TestSupport::ReadFileText(install / "duskreach.tmp"), "v2");
    EXPECT_EQ(TestSupport::ReadFileText(install / "duskreach"), "v1");
    EXPECT_EQ(peer.Finish(), 0);
}

// A file that never comes fails the run: the error is shown, Done is never called, and
// the pack keeps the old file under its own digest.
TEST(Dkrpatch, RunFailingForGoodNeverSaysDone)
{
    TestSupport::TempDir tree, install, scripts;
    WriteTree(tree.Path(), {{"a.txt", "new a"}});
    WritePack(install / "Content.dskp", {{"a.txt", "old"}});
    // Ten 404s use up the five attempts on each of the two roots, which is why the address in the
    // error below lies under /backup/.
    TestSupport::WriteFileText(scripts / "web.txt", "404*10 a.txt\n");
    PeerProcess peer(tree.Path(), {L"--web", L"--web-script", (scripts / "web.txt").wstring()});
    const std::string port = peer.Port();
    const std::string webPort = peer.Line("web-port ");
    ::setenv("DUSKREACH_WEB_ROOT", ("127.0.0.1:" + webPort).c_str(), 1);
    const auto run = Dkrpatch({"run", "--server", "127.0.0.1:" + port, "--require-launch", install.Path().string()});
    ::unsetenv("DUSKREACH_WEB_ROOT");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.out.find("ui Done"), std::string::npos) << run.out;
    // The error and the result are matched as one text, so nothing may be printed between them.
    EXPECT_NE(run.out.find("ui ShowError Error: Received HTTP 404 while downloading http://127.0.0.1:" + webPort +
                           "/backup/a.txt\nresult stop\n"),
              std::string::npos)
        << run.out;
    auto pack = File::PackFile::Open((install / "Content.dskp").wstring(), false);
    const File::PackChunkRef old = pack->FindRecord(L"a.txt");
    const std::span<const uint8_t> data = File::PackFileData(*old);
    EXPECT_EQ(std::string(data.begin(), data.end()), "old");
    // The stored digest must still be that of the old bytes. Had the new file's digest been
    // recorded, the next check would take the old content for the new file and not fetch it again.
    EXPECT_EQ(File::PackRecordDigest(*old), Utility::Sha256(data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_EQ(peer.Finish(), 0);
}

TEST(Dkrpeer, PatchDigestsTheTreeAsThePackDoes)
{
    TestSupport::TempDir tree, install;
    // The set has a nested folder, names in mixed case and an empty file in a folder of its own.
    // If the peer ordered or digested one of them differently from the pack, the root digest would
    // change.
    const Files files{{"Data/a.txt", "a"}, {"Data/Sub/x.bin", "xx"}, {"B.txt", "b"}, {"empty/keep", ""}};
    WriteTree(tree.Path(), files);
    WritePack(install / "Content.dskp", files);
    auto pack = File::PackFile::Open((install / "Content.dskp").wstring(), false);
    // The empty path finds the record of the root folder, whose digest covers the tree below it.
    const File::Digest root = File::PackRecordDigest(*pack->FindRecord(L""));
    std::string hex;
    for (uint8_t byte : root) {
        static const char digits[] = "0123456789abcdef";
        // The high four bits come first, as in the peer's text: the byte 0xA7 gives 10, 'a', and
        // then 7, '7'.
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    PeerProcess peer(tree.Path());
    EXPECT_EQ(peer.Root(), hex);
    EXPECT_EQ(peer.Finish(), 0);
    // Three bad command lines: no tree, --tree without its value, and a port above 65535. Each
    // must end with status 2, the same status dkrpatch uses for bad usage.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"patch"}, {"patch", "--tree"}, {"patch", "--tree", "x", "--port", "70000"}}) {
        const auto run = TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrpeer" / "dkrpeer", args);
        EXPECT_EQ(run.status, 2);
    }
}
