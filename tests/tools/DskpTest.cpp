// The pack command, run as a person runs it: the real program, real folders, its
// exit status and its two output streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "file/PackFile.h"
#include "file/PackRecords.h"
#include "platform/Bytes.h"
#include "support/TestSupport.h"

namespace {

using Result = TestSupport::ProgramRun;

// Runs dskp with the arguments.
Result Dskp(const std::vector<std::string>& args)
{
    // The path is built on the first call and kept for later ones. The tool's folder and its
    // executable share the name dskp, hence the doubled last part.
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dskp" / "dskp";
    return TestSupport::RunProgram(program, args);
}

// Splits on newlines and drops order and repeats, so tests compare which lines were printed and
// not their sequence. "a\nb\n" gives {a, b}: the final newline adds no empty entry, and empty text
// gives an empty set.
std::set<std::string> LineSet(const std::string& text)
{
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

// True only when the first newline is also the last character: "a\n" passes (found at 1, size 2),
// "a\nb\n" fails (found at 1, size 4). The empty check has to come first, since back() on an empty
// string is undefined.
bool IsOneLine(const std::string& text)
{
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// A folder of sample files: nested, an empty one, mixed case, a non-ASCII name.
struct Sources {
    TestSupport::TempDir dir;
    // Keys are paths relative to the packed folder, values the exact bytes. Stats.dat gives its
    // length of 4 because it begins with a zero byte, where a plain C string would end. The tests
    // rely on this set: six files in five named folders, so adding one changes the expected lists
    // and counts below.
    std::map<std::string, std::string> files = {
        {"Metadata/README.txt", "read me\n"},
        {"Metadata/Sample/Hello.txt", "hello"},
        {"Data/Stats.dat", std::string("\x00\x01\x02\xFF", 4)},
        {"Data/Empty.dat", ""},
        {"Art/Textures/Caf\xC3\xA9.dds", "dds"},
        {"top.txt", "top"},
    };
    // The files go under "src" so that the packs and loose files the tests put directly in the
    // temporary folder stay out of what gets packed.
    Sources()
    {
        for (const auto& [path, data] : files) TestSupport::WriteFileText(dir / "src" / path, data);
    }
};

}  // namespace

TEST(Dskp, CreateListCatAndVerifyRoundTrip)
{
    Sources sources;
    const std::string pack = (sources.dir / "p.dskp").string();
    const Result created = Dskp({"create", pack, (sources.dir / "src").string()});
    // An ASSERT, not an EXPECT: every later step reads this pack, so going on without it would
    // only bury the real error.
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_EQ(created.err, "");

    const Result listed = Dskp({"list", pack});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::set<std::string> expected;
    for (const auto& [path, data] : sources.files) expected.insert(path);
    EXPECT_EQ(LineSet(listed.out), expected);

    // The output must equal the stored bytes with nothing added, not even a newline. For
    // Data/Empty.dat that means status 0 with no output.
    for (const auto& [path, data] : sources.files) {
        SCOPED_TRACE(path);
        const Result cat = Dskp({"cat", pack, path});
        EXPECT_EQ(cat.status, 0) << cat.err;
        EXPECT_EQ(cat.out, data);
    }
    // Lookups fold ASCII case.
    EXPECT_EQ(Dskp({"cat", pack, "DATA\\STATS.DAT"}).out, sources.files["Data/Stats.dat"]);

    const Result verified = Dskp({"verify", pack});
    EXPECT_EQ(verified.status, 0) << verified.err;
    // rfind with position 0 tests for a prefix, so the rest of the line stays free. The six
    // directories are the five named ones (Metadata, Metadata/Sample, Data, Art, Art/Textures) and
    // the root.
    EXPECT_EQ(verified.out.rfind("6 files, 6 directories, ", 0), 0u) << verified.out;
}

TEST(Dskp, ListFollowsTheWildcardRules)
{
    Sources sources;
    const std::string pack = (sources.dir / "p.dskp").string();
    ASSERT_EQ(Dskp({"create", pack, (sources.dir / "src").string()}).status, 0);
    struct Case {
        const char* pattern;
        std::set<std::string> expected;
    };
    for (const Case& c : {Case{"data/*", {"Data/Stats.dat", "Data/Empty.dat"}},
                          Case{"*/*.txt", {"Metadata/README.txt"}},
                          Case{"*/*/*.DDS", {"Art/Textures/Caf\xC3\xA9.dds"}},
                          Case{"*", {"top.txt"}},
                          Case{"Metadata/Sample/hello.txt", {"Metadata/Sample/Hello.txt"}},
                          Case{"nothing/*", {}}}) {
        SCOPED_TRACE(c.pattern);
        const Result listed = Dskp({"list", pack, c.pattern});
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(LineSet(listed.out), c.expected);
    }
}

TEST(Dskp, AddReplaceAndRemove)
{
    Sources sources;
    const std::string pack = (sources.dir / "p.dskp").string();
    ASSERT_EQ(Dskp({"create", pack, (sources.dir / "src").string()}).status, 0);
    TestSupport::WriteFileText(sources.dir / "new.bin", "new bytes");
    TestSupport::WriteFileText(sources.dir / "longer.bin", "replacement of another size");

    // The arguments are the pack, the path inside it, then the file on disk. No Deep folder exists
    // in the pack yet, so add has to make the folders on the way.
    ASSERT_EQ(Dskp({"add", pack, "Deep/er/new.bin", (sources.dir / "new.bin").string()}).status, 0);
    EXPECT_EQ(Dskp({"cat", pack, "deep/ER/new.bin"}).out, "new bytes");
    // Adding to a path that exists replaces its file. The data grows from 3 bytes to 27, so the
    // new content can't simply overwrite the old in place.
    ASSERT_EQ(Dskp({"add", pack, "top.txt", (sources.dir / "longer.bin").string()}).status, 0);
    EXPECT_EQ(Dskp({"cat", pack, "top.txt"}).out, "replacement of another size");

    ASSERT_EQ(Dskp({"rm", pack, "Deep/er/new.bin"}).status, 0);
    const Result gone = Dskp({"cat", pack, "Deep/er/new.bin"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err, "dskp: Error opening file: Deep/er/new.bin\n");
    // Naming a folder removes it with the files in it: both Data files must be missing from the
    // list below.
    ASSERT_EQ(Dskp({"rm", pack, "Data"}).status, 0);
    EXPECT_EQ(LineSet(Dskp({"list", pack}).out),
              (std::set<std::string>{"Metadata/README.txt", "Metadata/Sample/Hello.txt",
                                     "Art/Textures/Caf\xC3\xA9.dds", "top.txt"}));
    // After a replacement and two removals the pack must still be consistent, not just list
    // correctly.
    EXPECT_EQ(Dskp({"verify", pack}).status, 0);
}

TEST(Dskp, FailuresAreOneLineAndNonZero)
{
    Sources sources;
    const std::string pack = (sources.dir / "p.dskp").string();
    ASSERT_EQ(Dskp({"create", pack, (sources.dir / "src").string()}).status, 0);
    const std::string missing = (sources.dir / "missing.dskp").string();
    // Status 2 is a wrong command line, 1 a well-formed command that could not be done. errStart
    // is only the beginning of the error output.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errStart;
    };
    // All cases share one pack and run in order, so a failing command that changed it could upset
    // the cases after it as well as the final verify.
    const std::vector<Case> cases = {
        {{}, 2, "usage: dskp"},
        {{"list"}, 2, "usage: dskp"},
        {{"frobnicate", pack}, 2, "dskp: unknown command \"frobnicate\""},
        {{"cat", pack}, 2, "usage: dskp"},
        {{"verify", pack, "extra"}, 2, "usage: dskp"},
        {{"cat", pack, "no/such/file"}, 1, "dskp: Error opening file: no/such/file"},
        {{"cat", pack, "Data"}, 1, "dskp: Error opening file: Data"},
        {{"rm", pack, "no/such/file"}, 1, "dskp: Error opening file: no/such/file"},
        {{"list", missing}, 1, "dskp: no pack file at"},
        {{"verify", missing}, 1, "dskp: no pack file at"},
        {{"create", pack, (sources.dir / "src").string()}, 1, "dskp: " + pack + " already exists"},
        {{"create", missing, (sources.dir / "nofolder").string()}, 1, "dskp: no folder at"},
        {{"add", pack, "x", (sources.dir / "nofile").string()}, 1, "dskp: Error opening file: "},
        {{"add", pack, "", (sources.dir / "src/top.txt").string()}, 1, "dskp: Path to CreateFile is empty"},
        {{"add", pack, "Data", (sources.dir / "src/top.txt").string()}, 1, "dskp: Error opening file: Data"},
    };
    // A wrong command line prints the usage, the same text --help prints, under a line
    // of its own when it says more than the usage.
    const std::string usage = Dskp({"--help"}).out;
    // Must hold before the loop: with an empty usage text, the ends_with check below would pass
    // for any output.
    ASSERT_EQ(usage.rfind("usage: dskp ", 0), 0u) << usage;
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& arg : c.args) joined += arg + " ";
        SCOPED_TRACE(joined);
        const Result result = Dskp(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err.rfind(c.errStart, 0), 0u) << result.err;
        if (c.status == 2) {
            EXPECT_TRUE(result.err.ends_with(usage)) << result.err;
            // What precedes the usage: one line for "frobnicate", nothing for a missing argument.
            // If the error is shorter than the usage, the subtraction wraps and substr returns the
            // whole text instead of throwing.
            const std::string above = result.err.substr(0, result.err.size() - usage.size());
            EXPECT_TRUE(above.empty() || IsOneLine(above)) << result.err;
        } else {
            EXPECT_TRUE(IsOneLine(result.err)) << result.err;
        }
    }
    // Reading commands never create a pack.
    EXPECT_FALSE(std::filesystem::exists(missing));
    // And the pack is unharmed by the failed writes.
    EXPECT_EQ(Dskp({"verify", pack}).status, 0);
}

TEST(Dskp, VerifyRejectsDamagedPacks)
{
    Sources sources;
    const std::string good = (sources.dir / "good.dskp").string();
    ASSERT_EQ(Dskp({"create", good, (sources.dir / "src").string()}).status, 0);
    const std::vector<uint8_t> pristine = TestSupport::ReadFileBytes(good);

    // Find a few records with the reader to damage them precisely.
    uint64_t topFile = 0, dataDir = 0, firstFree = 0, topDigest = 0, rootDigest = 0;
    {
        const auto pack = File::PackFile::Open(std::filesystem::path(good).wstring(), false);
        topFile = pack->OpenFile(L"top.txt")->Offset();
        topDigest = topFile + File::PackDigestOffset(*pack->OpenFile(L"top.txt"));
        rootDigest = pack->RootOffset() + File::PackDigestOffset(*pack->FindRecord(L""));
        dataDir = pack->FindRecord(L"Data")->Offset();
        firstFree = pack->FirstFreeOffset();
    }
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::string message;
    };
    // Writes the lowest byte first whatever the machine's own order: 1000 becomes E8 03 00 00.
    auto putU32 = [](std::vector<uint8_t>& b, uint64_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto putU64 = [](std::vector<uint8_t>& b, uint64_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Left open at the offset so that each case can add where the damage must be reported. The
    // truncated case adds nothing and so accepts any offset.
    const std::string corrupt = "dskp: The pack file has unrecoverable corruption and must be discarded (offset ";
    // Each case breaks one thing and names the message it must give. XOR with 0xFF changes a byte
    // whatever its value was. The bad entry is reported at the entry's own offset, not its
    // folder's. The free chain loop makes the first free record point to itself, so a walk that
    // didn't notice would never end.
    const std::vector<Case> cases = {
        {"changed data byte", [&](auto& b) { b[topFile + 44 + 2 * 8] ^= 0xFF; },
         corrupt + std::to_string(topFile) + ": a file's digest does not match its data)"},
        {"entry count past the record", [&](auto& b) { putU32(b, dataDir + 12, 1000); },
         corrupt + std::to_string(dataDir) + ": PDIR name and entries run past the record)"},
        {"entry into the header", [&](auto& b) { putU64(b, dataDir + 48 + 10 + 4, 3); },
         corrupt + std::to_string(dataDir + 48 + 10 + 4) + ": a directory entry points into the header)"},
        // What an unfinished write leaves: data no digest vouches for, up to the root.
        {"file without a digest",
         [&](auto& b) {
             std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(topDigest), 32, uint8_t{0});
             std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(rootDigest), 32, uint8_t{0});
         },
         "dskp: 1 file(s) without a digest, whose bytes were never checked, the first top.txt"},
        {"free chain loop", [&](auto& b) { putU64(b, firstFree + 8, firstFree); },
         "dskp: The pack file has corruption that can be fixed by running reclamation"},
        {"format 7", [&](auto& b) { putU32(b, 8, 7); },
         "dskp: An attempt was made to load a pack file with an invalid format"},
        {"truncated", [&](auto& b) { b.resize(topFile + 20); },
         corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so damage never adds up; bad.dskp is simply written again.
        std::vector<uint8_t> bytes = pristine;
        c.damage(bytes);
        const auto path = sources.dir / "bad.dskp";
        TestSupport::WriteFileBytes(path, bytes);
        const Result result = Dskp({"verify", path.string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(IsOneLine(result.err)) << result.err;
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    }
}

TEST(Dskp, TheBuildPacksTheSampleContent)
{
    // This pack is made by the build, not by the test, so the build must have produced it before
    // the test runs.
    const auto packPath = TestSupport::BuildDir() / "Content.dskp";
    ASSERT_TRUE(std::filesystem::exists(packPath));
    const auto pack = File::PackFile::Open(packPath.wstring(), false);
    const auto root = TestSupport::SourceDir() / "content" / "files";
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        ++count;
        // Turns a file on disk into its path in the pack: relative to the content folder, with
        // forward slashes, as in Metadata/README.txt.
        const std::wstring path = std::filesystem::relative(entry.path(), root).generic_wstring();
        const auto data = File::PackFileData(*pack->OpenFile(path));
        EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), TestSupport::ReadFileBytes(entry.path()));
    }
    // Without this, an empty content folder would skip every comparison and still pass.
    EXPECT_GE(count, 1);
    EXPECT_TRUE(pack->IsFile(L"Metadata/README.txt"));
    EXPECT_TRUE(pack->HasRootDigest());
}
