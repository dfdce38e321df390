// dkrpatch check against dkrpeer patch, both run as people run them.
#include <gtest/gtest.h>

#include "PatchFixtures.h"

namespace {

using namespace PatchTesting;

TestSupport::ProgramRun Dkrpatch(const std::vector<std::string>& args)
{
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrpatch" / "dkrpatch", args);
}

}  // namespace

TEST(Dkrpatch, CheckPrintsTheCallsAndTheListsInOrder)
{
    TestSupport::TempDir tree, install;
    WriteTree(tree.Path(), {{"a.txt", "new"}, {"D/b.txt", "b"}, {"duskreach", "v2"}});
    WritePack(install / "Content.dskp", {{"a.txt", "old"}, {"gone.txt", "g"}});
    WriteTree(install.Path(), {{"duskreach", "v1"}});
    PeerProcess peer(tree.Path(), {L"--notes", L"http://notes.invalid/"});
    const std::string port = peer.Port();
    ASSERT_FALSE(port.empty());
    ASSERT_EQ(peer.Root().size(), 64u);

    const auto run = Dkrpatch({"check", "--server", "127.0.0.1:" + port, "--require-launch", install.Path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // The root listing comes in the server's order; the lists follow it.
    std::istringstream in(run.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::vector<std::string> head{"ui CheckingResources", "ui WantsNotes"};
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), head);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ui ShowNotes http://notes.invalid/"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "download a.txt 3"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "download D/b.txt 1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "download duskreach 2"), lines.end());
    EXPECT_EQ(lines[lines.size() - 2], "delete gone.txt");
    EXPECT_EQ(lines.back(), "downloads 3 deletions 1");
    // Nothing was written but the digest cache.
    EXPECT_EQ(TestSupport::ReadFileText(install / "duskreach"), "v1");
    EXPECT_TRUE(fs::exists(install / "HashCache.dat"));
    EXPECT_EQ(peer.Finish(), 0);
}

TEST(Dkrpatch, FailuresAndBadUsage)
{
    TestSupport::TempDir empty;
    uint16_t closedPort = 0;
    {
        TestSupport::TempDir tree;
        PeerProcess peer(tree.Path());
        closedPort = static_cast<uint16_t>(std::stoi(peer.Port()));
        peer.Finish();
    }
    const std::string dir = empty.Path().string();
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
        {"a program in a folder", {"check", "--server", "h:1", "--program", "a/b", dir}, 2, ""},
    };
    for (const auto& c : cases) {
        const auto run = Dkrpatch(c.args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        if (!c.err.empty()) EXPECT_NE(run.err.find(c.err), std::string::npos) << c.name << ": " << run.err;
        if (c.status == 2) EXPECT_NE(run.err.find("usage: dkrpatch check"), std::string::npos) << c.name;
    }
}

TEST(Dkrpeer, PatchDigestsTheTreeAsThePackDoes)
{
    TestSupport::TempDir tree, install;
    const Files files{{"Data/a.txt", "a"}, {"Data/Sub/x.bin", "xx"}, {"B.txt", "b"}, {"empty/keep", ""}};
    WriteTree(tree.Path(), files);
    WritePack(install / "Content.dskp", files);
    auto pack = File::PackFile::Open((install / "Content.dskp").wstring(), false);
    const File::Digest root = File::PackRecordDigest(*pack->FindRecord(L""));
    std::string hex;
    for (uint8_t byte : root) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    PeerProcess peer(tree.Path());
    EXPECT_EQ(peer.Root(), hex);
    EXPECT_EQ(peer.Finish(), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"patch"}, {"patch", "--tree"}, {"patch", "--tree", "x", "--port", "70000"}}) {
        const auto run = TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrpeer" / "dkrpeer", args);
        EXPECT_EQ(run.status, 2);
    }
}
