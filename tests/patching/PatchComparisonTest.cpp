// The folder comparison against `dkrpeer patch`: what is asked for, queued and deleted.
#include <gtest/gtest.h>

#include "PatchFixtures.h"

#include <optional>

namespace {

using namespace PatchTesting;
using Patching::PatchDownload;

struct Comparison {
    bool ok = false;
    std::vector<PatchDownload> downloads;
    std::vector<std::wstring> deletions;
    std::vector<std::string> ui;
    std::vector<std::string> requests;
    std::string notesCredentials;
    bool cacheWritten = false;
};

struct PatchSetup {
    Files server;
    std::optional<Files> pack;   // none: no pack open
    Files disk;
    std::wstring filter = L"~";
    bool requireLaunch = false;
    bool wantsNotes = false;
};

Comparison Compare(const PatchSetup& setup)
{
    TestSupport::TempDir tree, install;
    WriteTree(tree.Path(), setup.server);
    WriteTree(install.Path(), setup.disk);
    std::unique_ptr<File::PackFile> pack;
    if (setup.pack) {
        WritePack(install / "Content.dskp", *setup.pack);
        pack = File::PackFile::Open((install / "Content.dskp").wstring(), false);
    }
    PeerProcess peer(tree.Path(), {L"--notes", L"http://notes.invalid/n.txt"});
    const std::string port = peer.Port();
    EXPECT_FALSE(port.empty());

    Comparison out;
    RecordingUI ui;
    ui.wantsNotes = setup.wantsNotes;
    std::vector<std::wstring> arguments{(install / "duskreach").wstring()};
    if (setup.requireLaunch) arguments.push_back(L"--require-launch");
    Patching::PatchRunSettings settings;
    settings.installFolder = install.Path().wstring();
    settings.compareOnly = true;
    settings.downloadsOut = &out.downloads;
    settings.deletionsOut = &out.deletions;
    out.ok = Patching::PatchingSession::Run(arguments, "127.0.0.1", port, setup.filter, ui, pack, "patch:token", settings);
    out.ui = ui.calls;
    out.notesCredentials = ui.notesCredentials;
    out.requests = peer.RequestsWhenClosed();
    out.cacheWritten = fs::exists(install / "HashCache.dat");
    peer.Finish();
    return out;
}

std::vector<std::string> Served(std::vector<std::string> middle)
{
    middle.insert(middle.begin(), {"connect", "version 3"});
    middle.push_back("closed");
    return middle;
}

}  // namespace

TEST(PatchComparison, AnEqualRootNeedsNoPatchingAndReadsNothingElse)
{
    const Files same{{"Data/a.txt", "a"}, {"Art/b.dds", "b"}};
    const Comparison run = Compare({same, same, {{"x.dll", "on disk"}, {"duskreach", "program"}}});
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.requests, Served({}));
    EXPECT_TRUE(run.downloads.empty());
    EXPECT_TRUE(run.deletions.empty());
    EXPECT_EQ(run.ui, (std::vector<std::string>{"CheckingResources"}));
    EXPECT_FALSE(run.cacheWritten);   // no loose file was looked at
}

TEST(PatchComparison, OnlyFoldersThatDifferAreListedAndOnlyFilesThatDifferQueued)
{
    const struct {
        const char* name;
        PatchSetup setup;
        std::vector<std::string> folders;
        std::vector<PatchDownload> downloads;
        std::vector<std::wstring> deletions;
    } cases[] = {
        {"a matching folder is not asked for",
         {{{"Data/a.txt", "a"}, {"Art/b.dds", "new"}}, Files{{"Data/a.txt", "a"}, {"Art/b.dds", "old"}}, {}},
         {"folder \"\"", "folder \"Art\""},
         {Listed(L"Art/b.dds", "new")},
         {}},
        {"a folder missing from the pack: every file queued, every subfolder asked for",
         {{{"New/x.txt", "xx"}, {"New/Sub/y.txt", "yyy"}, {"keep.txt", "k"}}, Files{{"keep.txt", "k"}}, {}},
         {"folder \"\"", "folder \"New\"", "folder \"New/Sub\""},
         {Listed(L"New/x.txt", "xx"), Listed(L"New/Sub/y.txt", "yyy")},
         {}},
        {"no pack at all: everything is new",
         {{{"a.txt", "a"}, {"D/b.txt", "b"}}, std::nullopt, {}},
         {"folder \"\"", "folder \"D\""},
         {Listed(L"a.txt", "a"), Listed(L"D/b.txt", "b")},
         {}},
        {"what the listing lacks is deleted, in ordinal order within each listing",
         {{{"D/b.txt", "b"}, {"E/e.txt", "e"}},
          Files{{"D/b.txt", "b"}, {"D/Zeta.txt", "z"}, {"D/alpha.txt", "a"}, {"D/Beta/x.txt", "x"}, {"gone.txt", "g"},
                {"E/e.txt", "old"}, {"E/f.txt", "f"}}, {}},
         {"folder \"\"", "folder \"D\"", "folder \"E\""},
         {Listed(L"E/e.txt", "e")},
         {L"gone.txt", L"D/Beta", L"D/Zeta.txt", L"D/alpha.txt", L"E/f.txt"}},
        {"a name in other letter case is the same pack entry",
         {{{"Data/A.txt", "new"}}, Files{{"data/a.txt", "old"}}, {}},
         {"folder \"\"", "folder \"Data\""},
         {Listed(L"Data/A.txt", "new")},
         {}},
        {"\"~X\" skips X, which is then deleted from the pack",
         {{{"X/a.txt", "a"}, {"Y/b.txt", "new"}}, Files{{"X/a.txt", "old"}, {"Y/b.txt", "old"}}, {}, L"~X"},
         {"folder \"\"", "folder \"Y\""},
         {Listed(L"Y/b.txt", "new")},
         {L"X"}},
        {"\"A, B\" takes only A and B; C in the pack is deleted",
         {{{"A/a", "new"}, {"B/b", "b"}, {"C/c", "new"}}, Files{{"A/a", "old"}, {"C/c", "old"}}, {}, L"A, B"},
         {"folder \"\"", "folder \"A\"", "folder \"B\""},
         {Listed(L"A/a", "new"), Listed(L"B/b", "b")},
         {L"C"}},
        {"loose files are compared on disk, never with the pack",
         {{{"duskreach", "v2"}, {"bin/tool.dll", "same"}, {"bin/other.exe", "new"}, {"data.txt", "d"}},
          Files{{"data.txt", "d"}, {"duskreach", "v2"}, {"bin/other.exe", "new"}},
          {{"duskreach", "v1"}, {"bin/tool.dll", "same"}, {"bin/other.exe", "old"}}},
         {"folder \"\"", "folder \"bin\""},
         {Listed(L"duskreach", "v2"), Listed(L"bin/other.exe", "new")},
         {}},
    };
    for (const auto& c : cases) {
        const Comparison run = Compare(c.setup);
        EXPECT_TRUE(run.ok) << c.name;
        EXPECT_EQ(run.requests, Served(c.folders)) << c.name;
        EXPECT_EQ(run.downloads, c.downloads) << c.name;
        EXPECT_EQ(run.deletions, c.deletions) << c.name;
    }
}

TEST(PatchComparison, TheLooseFilesDigestsAreCached)
{
    TestSupport::TempDir tree, install;
    WriteTree(tree.Path(), {{"duskreach", "program"}, {"a.dll", "lib"}});
    WriteTree(install.Path(), {{"duskreach", "program"}, {"a.dll", "old"}});
    PeerProcess peer(tree.Path());
    std::unique_ptr<File::PackFile> none;
    RecordingUI ui;
    std::vector<PatchDownload> downloads;
    Patching::PatchRunSettings settings;
    settings.installFolder = install.Path().wstring();
    settings.compareOnly = true;
    settings.downloadsOut = &downloads;
    ASSERT_TRUE(Patching::PatchingSession::Run({L"duskreach"}, "127.0.0.1", peer.Port(), L"~", ui, none, "", settings));
    EXPECT_EQ(downloads, (std::vector<PatchDownload>{PatchTesting::Listed(L"a.dll", "lib")}));
    Patching::HashCache cache(install.Path().wstring(), L"HashCache.dat");
    EXPECT_EQ(cache.Map().size(), 2u);
    EXPECT_TRUE(cache.Map().count(L"duskreach"));
    EXPECT_TRUE(cache.Map().count(L"a.dll"));
}

TEST(PatchComparison, NotesAreAskedForAfterTheRootWithRequireLaunchElseOnceSomethingIsQueued)
{
    const Files server{{"a.txt", "a"}, {"X/x.txt", "x"}};
    const Files unchanged{{"a.txt", "a"}};   // with "~X" nothing will change
    const struct {
        const char* name;
        PatchSetup setup;
        std::vector<std::string> requests;
        bool shown;
    } cases[] = {
        {"require-launch, nothing changes", {server, unchanged, {}, L"~X", true, true},
         {"folder \"\"", "notes"}, true},
        {"nothing changes", {server, unchanged, {}, L"~X", false, true}, {"folder \"\""}, false},
        {"something is queued", {{{"a.txt", "new"}, {"S/s.txt", "s"}}, unchanged, {}, L"~", false, true},
         {"folder \"\"", "folder \"S\"", "notes"}, true},
        {"the window cannot show notes", {{{"a.txt", "new"}}, unchanged, {}, L"~", true, false},
         {"folder \"\""}, false},
    };
    for (const auto& c : cases) {
        const Comparison run = Compare(c.setup);
        EXPECT_TRUE(run.ok) << c.name;
        EXPECT_EQ(run.requests, Served(c.requests)) << c.name;
        const bool shown = std::find(run.ui.begin(), run.ui.end(), "ShowNotes http://notes.invalid/n.txt") != run.ui.end();
        EXPECT_EQ(shown, c.shown) << c.name;
        // The notes are not on the web roots' origin: they are fetched without credentials.
        if (shown) EXPECT_EQ(run.notesCredentials, "") << c.name;
    }
}
