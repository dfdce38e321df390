// The patch run: the self-update's second stage, digest repair, write access, deletions,
// the launch wait, and every way a patch server can make a run fail.
#include <gtest/gtest.h>

#include "PatchFixtures.h"

#include "LoopbackPatchServer.h"
#include "app/Log.h"
#include "platform/MessageBox.h"
#include "platform/System.h"

namespace {

using namespace PatchTesting;
using Patching::PatchDownload;
using Patching::PatchingSession;
using Patching::PatchRunSettings;
using TestPeers::PatchServer;

// Widens each char on its own, without decoding UTF-8, so it suits ASCII text such as the file
// names used here.
std::wstring W(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Every log line's text, while it lives.
class CapturedLog : public Utility::LogSink {
public:
    // The sink is the current log from construction to destruction. Afterwards there is no current
    // log at all, since the earlier one is not put back, so captures must not be nested.
    CapturedLog() : LogSink("test", 1) { Utility::SetCurrentLog(this); }
    ~CapturedLog() override { Utility::SetCurrentLog(nullptr); }
    // The text arrives as a view, so each line is copied to outlast the call.
    void Write(const Utility::LogStamp&, std::wstring_view text) override { lines.emplace_back(text); }
    std::vector<std::wstring> lines;
};

// What the server was asked, once the connection it served has closed.
std::vector<std::string> Settled(const PatchServer& server)
{
    // The run can return before the server has noted the end of the connection, so a list read at
    // once might lack its last entry. "closed" is that last entry, and the list is read afresh
    // after it has appeared.
    TestSupport::WaitUntil([&] {
        const auto requests = server.Requests();
        return !requests.empty() && requests.back() == "closed";
    });
    return server.Requests();
}

// A server tree, an install folder with a pack, and a patch server over the tree.
class Install {
public:
    // The order matters: WritePack opens the pack for writing and closes it on return, and only
    // then does Reopen open the same file read-only.
    Install(const Files& server, const Files& pack, const Files& disk = {})
    {
        WriteTree(tree_.Path(), server);
        WriteTree(dir_.Path(), disk);
        WritePack(dir_ / "Content.dskp", pack);
        Reopen();
    }
    // As start-up leaves it: read-only, and the process-wide pack.
    void Reopen()
    {
        // The process-wide pointer does not own the pack, so it is cleared before the pack goes
        // away, and the old pack is closed before its file is opened again. For the same reason
        // the tests clear the pointer at their end, as the pack ends with the Install.
        File::SetProcessPack(nullptr);
        pack.reset();
        pack = File::PackFile::Open((dir_ / "Content.dskp").wstring(), false);
        File::SetProcessPack(pack.get());
    }
    // Reads the server's tree from disk on each call. A test may then replace single replies, cut
    // them into chunks or change the notes address before it builds the server from the options.
    PatchServer::Options Options() const
    {
        PatchServer::Options options;
        options.tree = TestPeers::ReadPatchTree(tree_.Path().string());
        return options;
    }
    // Runs a session as the installed program would. The first argument names `duskreach` and not
    // `duskreach.tmp`, so this is an ordinary run and not the second stage of a self-update. The
    // settings are taken by value, so what is filled in here does not reach the caller.
    bool Run(PatchServer& server, RecordingUI& ui, std::vector<std::wstring> extra = {}, PatchRunSettings settings = {})
    {
        std::vector<std::wstring> arguments{(dir_ / "duskreach").wstring()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        settings.installFolder = dir_.Path().wstring();
        // Unless a test brings its own, the download step just notes what it was asked for and
        // reports success. No content is transferred, so files that differ from the server's stay
        // as they were.
        if (!settings.download)
            settings.download = [this](Patching::PatchingUI&, const std::wstring&, const std::wstring&,
                                       const std::vector<PatchDownload>& list, const std::wstring&, const std::string&) {
                downloads = list;
                // Read in the middle of the run, because the pack is read-only again when Run
                // returns. The member is looked up at call time, so this sees the pack the session
                // holds at that moment.
                writableWhileDownloading = pack && pack->Writable();
                return true;
            };
        // The pack goes in as the owning pointer itself, which lets the session close it and put a
        // reopened one in its place. Tests must therefore read `pack` anew after a run and keep no
        // older pointer or record.
        return PatchingSession::Run(arguments, "127.0.0.1", std::to_string(server.Port()), L"~", ui, pack, "patch:token",
                                    settings);
    }
    const fs::path& Dir() const { return dir_.Path(); }

    std::unique_ptr<File::PackFile> pack;
    std::vector<PatchDownload> downloads;
    bool writableWhileDownloading = false;

private:
    TestSupport::TempDir tree_, dir_;
};

}  // namespace

// A first argument ending in `duskreach.tmp` selects the second stage. Of the caller's arguments,
// `--require-launch` and `--prev-proc-id` with its value are taken out and then added at the end
// with this process's id: `--prev-proc-id 77` disappears and the current id takes its place.
TEST(PatchRun, TheSecondStageCopiesItselfOverTheProgramAndStartsIt)
{
    const std::wstring pid = std::to_wstring(Platform::ProcessId());
    const struct {
        const char* name;
        std::vector<std::wstring> arguments;   // after the program
        std::vector<std::wstring> started;
    } cases[] = {
        {"no arguments", {}, {L"--prev-proc-id", pid, L"--require-launch"}},
        {"each argument passed on, in order, but the two of the hand-over",
         {L"--require-launch", L"-p", L"host:1", L"--prev-proc-id", L"77", L"--nopreload"},
         {L"-p", L"host:1", L"--nopreload", L"--prev-proc-id", pid, L"--require-launch"}},
        {"a last --prev-proc-id without value", {L"-lp", L"--prev-proc-id"}, {L"-lp", L"--prev-proc-id", pid, L"--require-launch"}},
        {"comparisons are exact", {L"--Require-Launch", L"--prev-proc-id=3"},
         {L"--Require-Launch", L"--prev-proc-id=3", L"--prev-proc-id", pid, L"--require-launch"}},
    };
    for (const auto& c : cases) {
        TestSupport::TempDir dir;
        // The old program is executable and the new one is written as a plain text file, so the
        // check of the execute bit below shows that the result can be started.
        TestSupport::WriteFileText(dir / "duskreach", "old program");
        fs::permissions(dir / "duskreach", fs::perms(0755));
        TestSupport::WriteFileText(dir / "duskreach.tmp", "new program");
        // A real server is listening, so that its empty request list proves that the stage made no
        // connection.
        PatchServer server(PatchServer::Options{});
        std::vector<std::wstring> arguments{(dir / "duskreach.tmp").wstring()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::wstring startedProgram;
        std::vector<std::wstring> started;
        PatchRunSettings settings;
        settings.installFolder = dir.Path().wstring();
        // Records the call instead of starting a process. The made-up id 4242 counts as a
        // successful start; the next test uses -1 for a failed one.
        settings.startProcess = [&](const std::wstring& program, const std::vector<std::wstring>& args) {
            startedProgram = program;
            started = args;
            return 4242;
        };
        RecordingUI ui;
        // The second stage does its work without a pack, so a null one is enough.
        std::unique_ptr<File::PackFile> none;
        // The result is false although the stage succeeds, because the program just started
        // carries on in place of this one.
        EXPECT_FALSE(PatchingSession::Run(arguments, "127.0.0.1", std::to_string(server.Port()), L"~", ui, none, "", settings))
            << c.name;
        EXPECT_EQ(started, c.started) << c.name;
        EXPECT_EQ(startedProgram, (dir / "duskreach").wstring()) << c.name;
        EXPECT_EQ(TestSupport::ReadFileText(dir / "duskreach"), "new program") << c.name;
        EXPECT_EQ(fs::status(dir / "duskreach").permissions() & fs::perms::owner_exec, fs::perms::owner_exec) << c.name;
        // The copy goes by way of `duskreach.new`, which must not be left behind.
        EXPECT_FALSE(fs::exists(dir / "duskreach.new")) << c.name;
        EXPECT_TRUE(server.Requests().empty()) << c.name;   // never talks to the server
        EXPECT_TRUE(ui.calls.empty()) << c.name;
    }
}

TEST(PatchRun, TheSecondStageReportsACopyOrAStartThatFails)
{
    const struct {
        const char* name;
        bool tmpExists;
        int32_t startResult;
        std::wstring box;
        bool started;
        // A folder under the name `duskreach.new` blocks the file the copy needs there, so the old
        // program has to stay untouched.
        bool newIsAFolder = false;
    } cases[] = {
        {"no new program to copy", false, 1, L"Could not overwrite executable with new patched executable.", false},
        {"the start fails", true, -1, L"Could not start the patched client.", true},
        {"the new program's way in is blocked", true, 1, L"Could not overwrite executable with new patched executable.",
         false, true},
    };
    for (const auto& c : cases) {
        TestSupport::TempDir dir;
        TestSupport::WriteFileText(dir / "duskreach", "old program");
        if (c.tmpExists) TestSupport::WriteFileText(dir / "duskreach.tmp", "new program");
        if (c.newIsAFolder) fs::create_directory(dir / "duskreach.new");
        bool started = false;
        PatchRunSettings settings;
        settings.installFolder = dir.Path().wstring();
        settings.startProcess = [&](const std::wstring&, const std::vector<std::wstring>&) {
            started = true;
            return c.startResult;
        };
        // The recorded boxes are shared by the whole process. Without clearing them, the count of
        // one below would include those of earlier cases.
        Platform::ClearRecordedMessageBoxes();
        RecordingUI ui;
        std::unique_ptr<File::PackFile> none;
        // No server runs here: the stage ends before it would connect, so the port is not used.
        EXPECT_FALSE(PatchingSession::Run({(dir / "duskreach.tmp").wstring()}, "127.0.0.1", "1", L"~", ui, none, "", settings));
        const auto boxes = Platform::RecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].text, c.box) << c.name;
        EXPECT_EQ(boxes[0].caption, L"Error") << c.name;
        EXPECT_EQ(started, c.started) << c.name;
        // A start is tried only after the copy has succeeded, so `started` also tells which
        // program is on disk. When the start itself fails, the new program stays in place.
        EXPECT_EQ(TestSupport::ReadFileText(dir / "duskreach"), c.started ? "new program" : "old program") << c.name;
    }
}

TEST(PatchRun, APackWithoutDigestsIsDigestedBeforeTheServerIsAsked)
{
    const Files files{{"Data/a.txt", "a"}, {"b.txt", "b"}};
    Install install(files, {});
    // The read-only pack is closed before the writer opens the same file. The writer then sits in
    // a block of its own, so that its file is closed before Reopen.
    File::SetProcessPack(nullptr);
    install.pack.reset();
    {
        // The pack written without its digests.
        auto writer = File::PackFile::Open((install.Dir() / "Content.dskp").wstring(), true);
        for (const auto& [name, content] : files)
            writer->WriteFile(W(name), std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
    }
    install.Reopen();
    // Guards the setup: if the pack already had a root digest, there would be nothing to repair
    // and the checks below would prove nothing.
    ASSERT_FALSE(install.pack->HasRootDigest());
    // Left in the folder as if by an earlier self-update. A run started as `duskreach` has to
    // remove it.
    TestSupport::WriteFileText(install.Dir() / "duskreach.tmp", "leftover");

    PatchServer server(install.Options());
    // Notes how many requests the server had seen at each CheckingResources, then forwards the
    // call so that `calls` stays complete. `server` has to be set before the run, as the override
    // dereferences it.
    struct CheckingUI : RecordingUI {
        PatchServer* server = nullptr;
        std::vector<size_t> requestsAtChecking;
        void CheckingResources() override
        {
            requestsAtChecking.push_back(server->Requests().size());
            RecordingUI::CheckingResources();
        }
    } ui;
    ui.server = &server;
    EXPECT_TRUE(install.Run(server, ui));
    // Before any connection, then again once the protocol starts.
    ASSERT_EQ(ui.requestsAtChecking.size(), 2u);
    // Zero requests at the first call show that the digests are computed before connecting. The
    // second count is left unchecked because it depends on how far the server's thread has got.
    EXPECT_EQ(ui.requestsAtChecking[0], 0u);
    EXPECT_TRUE(install.pack->HasRootDigest());
    // Computing the digests needs a writable pack, so these two checks show that it was reopened
    // read-only afterwards and that the process-wide pointer follows the new object.
    EXPECT_FALSE(install.pack->Writable());
    EXPECT_EQ(File::ProcessPack(), install.pack.get());
    // Digested, the pack equals the server's tree: nothing else was asked.
    EXPECT_EQ(Settled(server), (std::vector<std::string>{"connect", "version 3", "closed"}));
    EXPECT_FALSE(fs::exists(install.Dir() / "duskreach.tmp"));
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"CheckingResources", "CheckingResources"}));
    File::SetProcessPack(nullptr);
}

// In the first case both changed files lie loose in the folder, so the pack stays read-only
// throughout. In the last, `writable` can only be true if the download step ran, so a deletion
// alone still reaches it, with an empty list.
TEST(PatchRun, ThePackIsWritableOnlyWhenSomethingInItChanges)
{
    const struct {
        const char* name;
        Files server, pack, disk;
        bool writable;
        std::vector<PatchDownload> downloads;
    } cases[] = {
        {"only loose files", {{"a.txt", "a"}, {"duskreach", "v2"}, {"x.dll", "new"}}, {{"a.txt", "a"}},
         {{"duskreach", "v1"}, {"x.dll", "old"}}, false, {Listed(L"duskreach", "v2"), Listed(L"x.dll", "new")}},
        {"a pack file", {{"a.txt", "new"}}, {{"a.txt", "a"}}, {}, true, {Listed(L"a.txt", "new")}},
        {"a deletion only", {{"a.txt", "a"}}, {{"a.txt", "a"}, {"gone.txt", "g"}}, {}, true, {}},
    };
    for (const auto& c : cases) {
        Install install(c.server, c.pack, c.disk);
        PatchServer server(install.Options());
        RecordingUI ui;
        EXPECT_TRUE(install.Run(server, ui)) << c.name;
        EXPECT_EQ(install.writableWhileDownloading, c.writable) << c.name;
        std::vector<PatchDownload> downloads = install.downloads;
        // Sorted by path because the order of the downloads is not what this test is about, while
        // the expected lists are written in path order.
        std::sort(downloads.begin(), downloads.end(), [](auto& a, auto& b) { return a.path < b.path; });
        EXPECT_EQ(downloads, c.downloads) << c.name;
        EXPECT_FALSE(install.pack->Writable()) << c.name;
        EXPECT_EQ(File::ProcessPack(), install.pack.get()) << c.name;
        EXPECT_EQ(ui.calls.back(), "Done") << c.name;
        File::SetProcessPack(nullptr);
    }
}

TEST(PatchRun, DeletionsLeaveThePackEqualToTheServersTree)
{
    const Files server{{"D/keep.txt", "k"}, {"top.txt", "t"}};
    Install install(server, {{"D/keep.txt", "k"}, {"D/gone.txt", "g"}, {"E/x.txt", "x"}, {"top.txt", "t"}});
    PatchServer first(install.Options());
    RecordingUI ui;
    ASSERT_TRUE(install.Run(first, ui));
    EXPECT_FALSE(install.pack->FindRecord(L"D/gone.txt"));
    // `E/x.txt` was the sole file in its folder, so the folder's own record has to go as well;
    // left behind, it would keep the pack different from the server's tree.
    EXPECT_FALSE(install.pack->FindRecord(L"E"));
    EXPECT_TRUE(install.pack->FindRecord(L"D/keep.txt"));
    // The digests were brought up to date: the next run has nothing to ask.
    PatchServer second(install.Options());
    RecordingUI again;
    ASSERT_TRUE(install.Run(second, again));
    EXPECT_EQ(Settled(second), (std::vector<std::string>{"connect", "version 3", "closed"}));
    EXPECT_EQ(again.calls, (std::vector<std::string>{"CheckingResources"}));
    File::SetProcessPack(nullptr);
}

// When Done is not asked its answer has no weight: in the first case doneResult is false and the
// run still returns true. Once it is asked, its answer becomes the result of the run.
TEST(PatchRun, DoneIsAskedWhenSomethingChangedOrALaunchIsRequired)
{
    const struct {
        const char* name;
        Files pack;
        std::vector<std::wstring> arguments;
        bool doneResult;
        bool doneCalled;
        bool result;
    } cases[] = {
        {"nothing changed", {{"a.txt", "a"}}, {}, false, false, true},
        {"nothing changed, launch required", {{"a.txt", "a"}}, {L"--require-launch"}, false, true, false},
        {"nothing changed, launch required, pressed", {{"a.txt", "a"}}, {L"--require-launch"}, true, true, true},
        {"something changed, closed instead", {{"a.txt", "old"}}, {}, false, true, false},
    };
    for (const auto& c : cases) {
        Install install({{"a.txt", "a"}}, c.pack);
        PatchServer server(install.Options());
        RecordingUI ui;
        ui.doneResult = c.doneResult;
        EXPECT_EQ(install.Run(server, ui, c.arguments), c.result) << c.name;
        EXPECT_EQ(std::count(ui.calls.begin(), ui.calls.end(), "Done"), c.doneCalled ? 1 : 0) << c.name;
        File::SetProcessPack(nullptr);
    }
}

TEST(PatchRun, TheCredentialsReachOnlyTheNotesAndNeverTheLog)
{
    // Only notes on the web roots' scheme, host and port get the credentials.
    const struct {
        // 80 is the default port of http, so the first two addresses share scheme, host and port.
        // The next three each differ in one of them: the port, the scheme, the host.
        const char16_t* notes;
        const char* credentials;
    } cases[] = {
        {u"http://127.0.0.1/notes.rtf", "patch:token"},
        {u"http://127.0.0.1:80/backup/notes", "patch:token"},
        {u"http://127.0.0.1:8080/notes", ""},
        {u"https://127.0.0.1/notes", ""},
        {u"http://notes.invalid/", ""},
    };
    for (const auto& c : cases) {
        Install install({{"a.txt", "new"}}, {{"a.txt", "old"}});
        PatchServer::Options options = install.Options();
        options.notesUrl = c.notes;
        PatchServer server(std::move(options));
        RecordingUI ui;
        // Makes the session ask the server for the notes address, without which ShowNotes would
        // have nothing to pass on.
        ui.wantsNotes = true;
        CapturedLog log;
        ASSERT_TRUE(install.Run(server, ui, {L"--require-launch"}));
        EXPECT_EQ(ui.notesCredentials, c.credentials) << c.credentials;
        // An empty log would let the loop below pass without checking anything.
        ASSERT_FALSE(log.lines.empty());
        for (const std::wstring& line : log.lines)
            EXPECT_EQ(line.find(L"token"), std::wstring::npos) << std::string(line.begin(), line.end());
        File::SetProcessPack(nullptr);
    }
}

TEST(PatchRun, AServerThatCannotBeTrustedFailsTheRunAndChangesNothing)
{
    using TestPeers::Bytes;
    using TestPeers::PatchListingBytes;
    using TestPeers::PatchTreeEntry;
    // Builds a reply to the root request from names alone. Each entry is a file of size 1 with a
    // zero digest, so the name is what the session has to object to.
    const auto rootListing = [](std::vector<std::u16string> names) {
        std::vector<PatchTreeEntry> entries;
        for (auto& name : names) entries.push_back({0, name, 1, {}});
        return PatchListingBytes(u"", entries);
    };
    Bytes huge = PatchListingBytes(u"", {});
    // With an empty folder name the id takes byte 0 and the length bytes 1 and 2, so the count
    // lies in bytes 3 to 6 and becomes 0xFFFFFFFF.
    huge[3] = huge[4] = huge[5] = huge[6] = 0xFF;

    const struct {
        const char* name;
        // Alters the options just before the server is built from them. The entry for u"" in
        // `replies` stands for the answer to the request for the root folder.
        std::function<void(PatchServer::Options&)> change;
        std::string error;
    } cases[] = {
        {"\"..\"", [&](auto& o) { o.replies[u""] = rootListing({u".."}); }, "Patch server sent an invalid file name"},
        {"\"a/b\"", [&](auto& o) { o.replies[u""] = rootListing({u"a/b"}); }, "Patch server sent an invalid file name"},
        {"\"\"", [&](auto& o) { o.replies[u""] = rootListing({u""}); }, "Patch server sent an invalid file name"},
        {"\"C:x\"", [&](auto& o) { o.replies[u""] = rootListing({u"C:x"}); }, "Patch server sent an invalid file name"},
        {"NUL", [&](auto& o) { o.replies[u""] = rootListing({std::u16string(u"a\0b", 3)}); }, "Patch server sent an invalid file name"},
        {"300 units", [&](auto& o) { o.replies[u""] = rootListing({std::u16string(300, u'a')}); }, "Patch server sent an invalid file name"},
        {"one name twice", [&](auto& o) { o.replies[u""] = rootListing({u"x.txt", u"X.TXT"}); }, "Patch server sent an invalid file name"},
        {"a folder not asked for", [&](auto& o) { o.replies[u""] = PatchListingBytes(u"Other", {}); },
         "Patch server sent a folder that was not asked for"},
        {"a folder listed twice", [&](auto& o) {
             Bytes twice = PatchListingBytes(u"", {});
             twice.insert(twice.end(), twice.begin(), twice.end());
             o.replies[u""] = twice;
         }, "Patch server sent a folder that was not asked for"},
        {"id 9", [&](auto& o) { o.replies[u""] = Bytes{9}; }, "Unable to deserialise packet with pid 9"},
        {"count 0xFFFFFFFF", [&](auto& o) { o.replies[u""] = huge; }, "Received a packet that is too large to deserialise"},
        {"notes not asked for", [&](auto& o) { o.replies[u""] = TestPeers::PatchNotesBytes(u"http://x/"); },
         "Patch server sent patch notes that were not asked for"},
        {"the roots twice", [&](auto& o) {
             Bytes twice = TestPeers::PatchRootsBytes({}, u"http://a/", u"http://b/");
             twice.insert(twice.end(), twice.begin(), twice.end());
             o.roots = twice;
         }, "Patch server sent the patch roots twice"},
        {"an early close", [&](auto& o) { o.closeAt = u""; },
         "Patch server closed the connection before answering every request"},
        {"a close at once", [&](auto& o) { o.refuse = true; },
         "Patch server closed the connection before answering every request"},
    };
    // A chunk of 1 sends the replies in single bytes. The error must be the same however the bytes
    // arrive.
    for (const size_t chunk : {size_t(0), size_t(1)}) {
        for (const auto& c : cases) {
            // There is real work to do, a file to replace and one to delete, so an unchanged pack
            // afterwards shows that the run stopped before either.
            Install install({{"a.txt", "new"}, {"D/b.txt", "b"}}, {{"a.txt", "old"}, {"gone.txt", "g"}});
            // The empty path names the root record. Its digest is copied by value, so it can still
            // be compared after the session has closed and reopened the pack.
            const File::Digest before = File::PackRecordDigest(*install.pack->FindRecord(L""));
            PatchServer::Options options = install.Options();
            options.chunk = chunk;
            c.change(options);
            PatchServer server(std::move(options));
            RecordingUI ui;
            EXPECT_FALSE(install.Run(server, ui)) << c.name << " chunk " << chunk;
            // Without this, back() on an empty list would be undefined.
            ASSERT_FALSE(ui.calls.empty());
            EXPECT_EQ(ui.calls.back(), "ShowError " + c.error) << c.name << " chunk " << chunk;
            EXPECT_TRUE(install.downloads.empty()) << c.name;
            EXPECT_FALSE(install.pack->Writable()) << c.name;
            // Nothing was deleted, nothing replaced.
            EXPECT_EQ(File::PackRecordDigest(*install.pack->FindRecord(L"")), before) << c.name;
            EXPECT_TRUE(install.pack->FindRecord(L"gone.txt")) << c.name;
            File::SetProcessPack(nullptr);
        }
    }
}

TEST(PatchRun, AServerThatCannotBeReachedFailsTheRun)
{
    uint16_t port = 0;
    {
        PatchServer gone(PatchServer::Options{});
        // The port was in use a moment ago and its server has ended by the close of this block, so
        // nothing is expected to be listening there.
        port = gone.Port();
    }
    Install install({}, {{"a.txt", "a"}});
    RecordingUI ui;
    std::vector<std::wstring> arguments{(install.Dir() / "duskreach").wstring()};
    PatchRunSettings settings;
    settings.installFolder = install.Dir().wstring();
    // Calls the session directly because Install::Run takes its port from a running server.
    EXPECT_FALSE(PatchingSession::Run(arguments, "127.0.0.1", std::to_string(port), L"~", ui, install.pack, "", settings));
    // CheckingResources is missing because the pack already has its digests and the protocol,
    // which announces it again, has not started.
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"ShowError Unable to connect to patching server"}));
}

TEST(PatchRun, RepliesCutIntoSingleBytesPatchAsWell)
{
    // The pack has no folder `D` at all, so both of its levels have to be asked for and all their
    // files listed.
    Install install({{"a.txt", "new"}, {"D/b.txt", "b"}, {"D/E/c.txt", "c"}}, {{"a.txt", "old"}, {"gone.txt", "g"}});
    PatchServer::Options options = install.Options();
    options.chunk = 1;
    PatchServer server(std::move(options));
    RecordingUI ui;
    ASSERT_TRUE(install.Run(server, ui));
    // Compared without sorting, so the order counts here: the root's file first, then that of `D`,
    // then that of `D/E`.
    EXPECT_EQ(install.downloads,
              (std::vector<PatchDownload>{Listed(L"a.txt", "new"), Listed(L"D/b.txt", "b"), Listed(L"D/E/c.txt", "c")}));
    EXPECT_FALSE(install.pack->FindRecord(L"gone.txt"));
    File::SetProcessPack(nullptr);
}

// The window closed while the server has not answered yet: the run ends without waiting
// for the answer, nothing downloaded or removed, no error shown, and the server sees the
// connection close.
TEST(PatchRun, ACancelEndsTheConversationWithASilentServer)
{
    Install install({{"a.txt", "new"}}, {{"a.txt", "old"}, {"gone.txt", "g"}});
    PatchServer::Options options = install.Options();
    // The server still notes the request but sends no bytes for it, which leaves the session
    // waiting.
    options.replies[u""] = {};   // the root listing never comes
    PatchServer server(std::move(options));
    RecordingUI ui;
    std::atomic<bool> cancel{false};
    std::thread closer([&] {
        // "connect", "version 3" and the request for the root folder make three entries.
        // Cancelling only after the third makes sure that the conversation has begun and the
        // answer is outstanding.
        TestSupport::WaitUntil([&] { return server.Requests().size() >= 3; });
        cancel = true;
    });
    PatchRunSettings settings;
    // The session gets a pointer to the flag, so the flag has to outlive the run.
    settings.downloading.cancel = &cancel;
    const bool ok = install.Run(server, ui, {}, settings);
    // Joined before any check, as a std::thread destroyed while still joinable ends the program.
    closer.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(Settled(server), (std::vector<std::string>{"connect", "version 3", "folder \"\"", "closed"}));
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"CheckingResources"}));
    EXPECT_TRUE(install.downloads.empty());
    EXPECT_TRUE(install.pack->FindRecord(L"gone.txt"));
    File::SetProcessPack(nullptr);
}
