// The pack's reading side: the layout of a new pack, the header check, path hashing
// and lookup, cursors, wildcard listings, and a table of hostile packs.
#include "file/PackFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "HandMadePack.h"
#include "support/TestSupport.h"
#include "app/Hashes.h"
#include "platform/Bytes.h"

using namespace File;
using PackTesting::SmallPack;

namespace {

std::wstring Wide(const std::filesystem::path& path)
{
    return path.wstring();
}

std::string Text(std::span<const uint8_t> bytes)
{
    // Built from the iterator pair, so the length is the span's and zero bytes inside it are kept.
    return std::string(bytes.begin(), bytes.end());
}

void Write(PackFile& pack, const std::wstring& path, const std::string& data)
{
    // The size leaves out the string's terminator, so "stats" is handed over as five bytes.
    pack.WriteFile(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

std::vector<std::wstring> Collect(DirectoryListing listing)
{
    std::vector<std::wstring> out;
    // An empty Current() marks the end, so a pattern that matches nothing gives an empty vector.
    for (; !listing.Current().empty(); listing.Advance()) out.push_back(listing.Current());
    return out;
}

}  // namespace

TEST(PackFile, NewPackHasRootAt28AndOneFreeRecord)
{
    struct Case {
        const char* name;
        bool createEmptyFile;
        bool writable;
    };
    // The read-only cases belong here as well: opening a missing or empty file builds a new pack
    // in either mode.
    for (const Case& c : {Case{"missing, writable", false, true}, Case{"missing, read-only", false, false},
                          Case{"empty, writable", true, true}, Case{"empty, read-only", true, false}}) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const auto path = dir / "Content.dskp";
        if (c.createEmptyFile) TestSupport::WriteFileBytes(path, {});
        {
            // The inner block closes the pack before its bytes are read back, because an open
            // writable pack keeps other opens out.
            const auto pack = PackFile::Open(Wide(path), c.writable);
            EXPECT_EQ(pack->RootOffset(), 28u);
            // The root record follows the 28-byte header. It takes 48 fixed bytes and 2 for the
            // empty name's zero unit, with no entries, so 50 in all, and the free record starts at
            // 28 + 50 = 78.
            EXPECT_EQ(pack->FirstFreeOffset(), 78u);
            EXPECT_TRUE(pack->IsDirectory(L""));
        }
        const auto bytes = TestSupport::ReadFileBytes(path);
        // The 28 header bytes plus 16 MiB, which is 16,777,216.
        ASSERT_EQ(bytes.size(), 16'777'244u);
        Platform::ByteReader in(bytes, L"pack");
        EXPECT_EQ(in.U32At(0), 28u);
        EXPECT_EQ(Text(std::span(bytes).subspan(4, 4)), "DSKP");
        EXPECT_EQ(in.U32At(8), 2u);
        EXPECT_EQ(in.U64At(12), 28u);
        EXPECT_EQ(in.U64At(20), 78u);
        EXPECT_EQ(in.U32At(28), 50u);
        EXPECT_EQ(Text(std::span(bytes).subspan(32, 4)), "PDIR");
        EXPECT_EQ(in.U32At(36), 1u);  // the empty name's zero unit
        EXPECT_EQ(in.U32At(40), 0u);  // no entries
        // The name begins 48 bytes into the root record, at 28 + 48 = 76, and is just its
        // terminator.
        EXPECT_EQ(in.U16At(76), 0u);
        // The free record covers the rest of the file: 16,777,244 - 78 = 16,777,166.
        EXPECT_EQ(in.U32At(78), 16'777'166u);
        EXPECT_EQ(Text(std::span(bytes).subspan(82, 4)), "FREE");
        // A next offset of zero ends the free chain.
        EXPECT_EQ(in.U64At(86), 0u);
        // Reopening the new pack succeeds and finds the same free block.
        const auto again = PackFile::Open(Wide(path), true);
        EXPECT_EQ(again->FreeList(), std::list<uint64_t>{78});
        // FreeBlocks maps each block's offset to its length, while FreeList holds the offsets
        // alone.
        EXPECT_EQ(again->FreeBlocks(), (std::map<uint64_t, uint32_t>{{78u, 16'777'166u}}));
    }
}

TEST(PackFile, HeaderErrorsCarryTheFormatNumberFound)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        uint32_t expected;
    };
    // The format number is reported only when the header is whole and its length and tag are
    // right; otherwise the error carries 0. Twenty bytes do include the format field at offset 8
    // but not the full 28-byte header, so that case expects 0. Byte 11 is the field's high byte,
    // which turns 2 into 0x01000002.
    const std::vector<Case> cases = {
        {"format 3", [](auto& b) { b[8] = 3; }, 3},
        {"format 0x01000002", [](auto& b) { b[11] = 1; }, 0x01000002},
        {"header length 27", [](auto& b) { b[0] = 27; }, 0},
        {"header length 29", [](auto& b) { b[0] = 29; }, 0},
        {"tag PDIR", [](auto& b) { b[4] = 'P'; b[5] = 'D'; b[6] = 'I'; b[7] = 'R'; }, 0},
        {"tag in lower case", [](auto& b) { b[4] = 'd'; }, 0},
        {"five bytes", [](auto& b) { b.resize(5); }, 0},
        {"twenty bytes", [](auto& b) { b.resize(20); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        // A new pack for each case keeps one case's damage out of the next.
        SmallPack small;
        auto bytes = small.pack.Bytes();
        c.damage(bytes);
        TestSupport::WriteFileBytes(dir / "p.dskp", bytes);
        // Neither mode may replace a damaged file with a new pack, as happens for an empty one, so
        // the second open must find the same fault as the first.
        for (bool writable : {false, true}) {
            try {
                PackFile::Open(Wide(dir / "p.dskp"), writable);
                ADD_FAILURE() << "opened";
            } catch (const InvalidPackFormat& error) {
                EXPECT_EQ(error.FormatNumber(), c.expected);
                EXPECT_STREQ(error.what(), "An attempt was made to load a pack file with an invalid format");
            }
        }
    }
}

TEST(PackFile, PathHashIsMurmurOfAsciiFoldedUtf16)
{
    // "data" as UTF-16LE, hashed by hand.
    const uint8_t bytes[] = {'d', 0, 'a', 0, 't', 0, 'a', 0};
    // The hash covers the eight bytes of the four UTF-16 units, without a terminator, and starts
    // from seed 0.
    const uint32_t expected = Utility::MurmurHash2(bytes, sizeof bytes, 0);
    EXPECT_EQ(PackPathHash(L"data"), expected);
    EXPECT_EQ(PackPathHash(L"DaTa"), expected);
    // The component ends at a separator or a zero unit.
    EXPECT_EQ(PackPathHash(L"Data/Stats.dat"), expected);
    EXPECT_EQ(PackPathHash(L"Data\\Stats.dat"), expected);
    // The explicit length of 6 keeps the embedded zero and the x after it in the string; built
    // from the pointer alone, it would stop at the zero and prove nothing.
    EXPECT_EQ(PackPathHash(std::wstring(L"Data\0x", 6)), expected);
    // With seed 0 and no input, MurmurHash2 mixes only zeros, so the empty name of the root hashes
    // to 0.
    EXPECT_EQ(PackPathHash(L""), 0u);
    // Golden values, so that a change of byte order or folding shows.
    EXPECT_EQ(PackPathHash(L"data"), 0x630EE610u);
    EXPECT_EQ(PackPathHash(L"metadata"), 0xD5E1CFC6u);
    // Only the 26 ASCII letters fold.
    EXPECT_NE(PackPathHash(L"\u00C9"), PackPathHash(L"\u00E9"));
}

TEST(PackFile, SplitsPathsAtEitherSeparator)
{
    using V = std::vector<std::wstring_view>;
    // An empty path has no components at all, which is how it comes to name the root.
    EXPECT_EQ(SplitPackPath(L""), V{});
    EXPECT_EQ(SplitPackPath(L"a"), V{L"a"});
    EXPECT_EQ(SplitPackPath(L"a/b\\c"), (V{L"a", L"b", L"c"}));
    // One trailing separator adds no component, but a doubled or leading one leaves an empty
    // component in place, as the next two lines show. Lookup depends on this difference: "Data/"
    // finds the directory and "/Data" finds nothing.
    EXPECT_EQ(SplitPackPath(L"a/"), V{L"a"});
    EXPECT_EQ(SplitPackPath(L"a//b"), (V{L"a", L"", L"b"}));
    EXPECT_EQ(SplitPackPath(L"/a"), (V{L"", L"a"}));
}

TEST(PackFile, LookupFoldsAsciiCaseOnly)
{
    TestSupport::TempDir dir;
    // The writing pack is closed by the block below before the read-only one opens the same path;
    // a live writer would make that open fail.
    const auto path = Wide(dir / "p.dskp");
    {
        const auto pack = PackFile::Open(path, true);
        Write(*pack, L"Data/Stats.dat", "stats");
        Write(*pack, L"Metadata/\u00C9t\u00E9.txt", "summer");
    }
    const auto pack = PackFile::Open(path, false);
    struct Case {
        const wchar_t* path;
        bool isFile;
        bool isDirectory;
    };
    for (const Case& c : {Case{L"Data/Stats.dat", true, false}, Case{L"data/stats.dat", true, false},
                          Case{L"DATA\\STATS.DAT", true, false}, Case{L"Data/Stats.dat/", true, false},
                          Case{L"Data", false, true}, Case{L"Data/", false, true}, Case{L"dAtA\\", false, true},
                          Case{L"", false, true}, Case{L"Data//Stats.dat", false, false},
                          Case{L"/Data", false, false}, Case{L"Data/Stats", false, false},
                          Case{L"Data/Stats.dat/x", false, false}, Case{L"Metadata/\u00C9t\u00E9.txt", true, false},
                          Case{L"METADATA/\u00C9T\u00E9.TXT", true, false},
                          Case{L"Metadata/\u00E9t\u00E9.txt", false, false}}) {
        SCOPED_TRACE(testing::Message() << Utility::NarrowString(c.path));
        EXPECT_EQ(pack->IsFile(c.path), c.isFile);
        EXPECT_EQ(pack->IsDirectory(c.path), c.isDirectory);
        // FindRecord reports a missing path with an empty reference and does not throw, unlike
        // OpenFile and OpenDirectory.
        EXPECT_EQ(static_cast<bool>(pack->FindRecord(c.path)), c.isFile || c.isDirectory);
    }
    EXPECT_EQ(Text(PackFileData(*pack->OpenFile(L"data\\STATS.dat"))), "stats");
    // The record keeps the name as it was written, so the result shows the stored case and not
    // that of the query.
    EXPECT_EQ(PackRecordName(*pack->OpenFile(L"data/stats.dat")), L"Stats.dat");
    EXPECT_EQ(PackRecordName(*pack->FindRecord(L"DATA")), L"Data");
}

TEST(PackFile, OpensRaiseFileNotFoundForTheWrongKind)
{
    TestSupport::TempDir dir;
    const auto path = Wide(dir / "p.dskp");
    TestSupport::WriteFileBytes(dir / "p.dskp", SmallPack().pack.Bytes());
    const auto pack = PackFile::Open(path, false);
    for (const wchar_t* missing : {L"Data", L"nothing.txt", L"readme.txt/x", L"Data/Stats.dat/"}) {
        SCOPED_TRACE(Utility::NarrowString(missing));
        if (std::wstring_view(missing) == L"Data/Stats.dat/") continue;  // a trailing separator is ignored
        try {
            pack->OpenFile(missing);
            ADD_FAILURE() << "opened";
        } catch (const FileNotFound& error) {
            EXPECT_EQ(std::string(error.what()), "Error opening file: " + Utility::NarrowString(missing));
            // The code is 0 because the name was missing inside the pack, or was a directory; no
            // system call failed.
            EXPECT_EQ(error.ErrorCode(), 0u);
        }
    }
    EXPECT_THROW(pack->OpenDirectory(L"readme.txt"), FileNotFound);
    EXPECT_THROW(pack->OpenDirectory(L"Nope"), FileNotFound);
    // The second argument asks for a writable record, which a pack opened read-only refuses even
    // though the path exists.
    EXPECT_THROW(pack->FindRecord(L"Data", true), TriedToWriteReadOnly);
    // The root of SmallPack holds Data and readme.txt; Stats.dat lies one level down and is not
    // counted.
    EXPECT_EQ(pack->OpenDirectory(L"").Count(), 2u);
}

TEST(PackFile, CursorWalksEntriesInHashOrder)
{
    TestSupport::TempDir dir;
    const auto path = Wide(dir / "p.dskp");
    const std::vector<std::wstring> names = {L"one.txt", L"Two.txt", L"three", L"FOUR.bin", L"five"};
    {
        const auto pack = PackFile::Open(path, true);
        // Each file holds its own name as data, so the walk below can tell that a record's name
        // and contents belong together.
        for (const auto& name : names) Write(*pack, L"dir/" + name, Utility::NarrowString(name));
    }
    const auto pack = PackFile::Open(path, false);
    auto cursor = pack->OpenDirectory(L"DIR");
    ASSERT_EQ(cursor.Count(), names.size());
    std::vector<std::wstring> seen;
    std::vector<uint32_t> hashes;
    for (; !cursor.AtEnd(); cursor.Next()) {
        const PackChunkRef child = cursor.Current();
        ASSERT_TRUE(child);
        seen.push_back(PackRecordName(*child));
        hashes.push_back(PackPathHash(seen.back()));
        EXPECT_EQ(Text(PackFileData(*child)), Utility::NarrowString(seen.back()));
    }
    // Past the last entry Current() gives an empty reference, so the loop has to test AtEnd()
    // before it dereferences a child.
    EXPECT_FALSE(cursor.Current());
    // Entries are stored by ascending hash, not in the order of writing or of the alphabet. The
    // names are therefore sorted before they are compared with the expected ones.
    EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
    std::sort(seen.begin(), seen.end());
    auto expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    for (const auto& name : names)
        EXPECT_EQ(FindPackEntry(*cursor.Directory(), PackPathHash(name)) < cursor.Count(), true);
    // A hash that is not in the directory gives Count(), one past the last index, so callers must
    // compare before they use the result as an entry.
    EXPECT_EQ(FindPackEntry(*cursor.Directory(), PackPathHash(L"six")), cursor.Count());
}

TEST(PackFile, WildcardListingTable)
{
    TestSupport::TempDir dir;
    const auto path = Wide(dir / "p.dskp");
    {
        const auto pack = PackFile::Open(path, true);
        // Directories come into being with the files written below them. The names a, ab and aba
        // sit in the root to try patterns that have no separator.
        for (const wchar_t* file : {L"Dir/a.dds", L"Dir/B.DDS", L"Dir/c.txt", L"Dir/sub/d.dds", L"Dir/sub/e.txt",
                                    L"other/x.dds", L"a", L"ab", L"aba"})
            Write(*pack, file, "x");
    }
    const auto pack = PackFile::Open(path, false);
    struct Case {
        const wchar_t* pattern;
        std::vector<std::wstring> expected;  // as a set; order is checked separately
    };
    const std::vector<Case> cases = {
        {L"Dir/*", {L"Dir/a.dds", L"Dir/B.DDS", L"Dir/c.txt"}},
        {L"dir/*", {L"Dir/a.dds", L"Dir/B.DDS", L"Dir/c.txt"}},
        {L"Dir/*.dds", {L"Dir/a.dds", L"Dir/B.DDS"}},
        {L"Dir/*.DdS", {L"Dir/a.dds", L"Dir/B.DDS"}},
        {L"*/*.dds", {L"Dir/a.dds", L"Dir/B.DDS", L"other/x.dds"}},
        {L"*/sub/*", {L"Dir/sub/d.dds", L"Dir/sub/e.txt"}},
        {L"Dir/*/*.txt", {L"Dir/sub/e.txt"}},
        {L" Dir / *.txt ", {L"Dir/c.txt"}},
        {L"Dir/* .txt", {}},
        {L"Dir//*.txt", {L"Dir/c.txt"}},
        {L"a*a", {L"a", L"aba"}},
        {L"a*", {L"a", L"ab", L"aba"}},
        {L"*b", {L"ab"}},
        {L"*", {L"a", L"ab", L"aba"}},
        {L"Dir/*/", {L"Dir/a.dds", L"Dir/B.DDS", L"Dir/c.txt"}},
        {L"Dir/**", {}},
        {L"nothing/*", {}},
        {L"a/*", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utility::NarrowString(c.pattern));
        std::vector<std::wstring> found = Collect(pack->List(c.pattern));
        // Results come in each directory's stored order: ascending hashes.
        std::vector<uint32_t> lastHashes;
        // Only the last component is hashed. For a name in the root, rfind gives npos, and npos +
        // 1 wraps to 0, so the whole name is used.
        for (const auto& result : found) lastHashes.push_back(PackPathHash(result.substr(result.rfind(L'/') + 1)));
        if (std::wstring_view(c.pattern).find(L'/') == std::wstring_view::npos || c.pattern == std::wstring(L"Dir/*")) {
            EXPECT_TRUE(std::is_sorted(lastHashes.begin(), lastHashes.end()));
        }
        // With the stored order dealt with, both sides are sorted so that the comparison is of
        // sets.
        std::sort(found.begin(), found.end());
        auto expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }
    // A pattern without '*' leaves no resumption point: the listing is not live,
    // although it stands on the one file it names.
    const DirectoryListing exact = pack->List(L"dir/C.TXT");
    EXPECT_FALSE(exact.IsLive());
    EXPECT_EQ(exact.Current(), L"Dir/c.txt");
    DirectoryListing starred = pack->List(L"Dir/*.txt");
    EXPECT_TRUE(starred.IsLive());
    starred.Advance();
    EXPECT_FALSE(starred.IsLive());
    EXPECT_EQ(starred.Current(), L"");
}

TEST(PackFile, ReadsAHandMadePack)
{
    TestSupport::TempDir dir;
    SmallPack small;
    // Each offset is the one before plus that record's length. Stats.dat takes 44 + 20 + 5 = 69
    // bytes, Data 48 + 10 + 12 = 70, readme.txt 44 + 22 + 5 = 71 and the root 48 + 2 + 24 = 74, so
    // 28 leads to 97, 167, 238 and 312. The hostile packs below rely on these numbers.
    EXPECT_EQ(small.stats, 28u);
    EXPECT_EQ(small.data, 97u);
    EXPECT_EQ(small.readme, 167u);
    EXPECT_EQ(small.root, 238u);
    EXPECT_EQ(small.free, 312u);
    TestSupport::WriteFileBytes(dir / "p.dskp", small.pack.Bytes());
    const auto pack = PackFile::Open(Wide(dir / "p.dskp"), true);
    EXPECT_EQ(Text(PackFileData(*pack->OpenFile(L"data/stats.dat"))), "stats");
    // The query differs from the stored name in case, and the offset proves that it reached the
    // very record AddFile placed.
    EXPECT_EQ(pack->OpenFile(L"README.TXT")->Offset(), 167u);
    EXPECT_EQ(pack->FreeList(), std::list<uint64_t>{312});
}

// Every structural fault a hostile pack can carry, each raising its own error.
TEST(PackFile, HostilePacksRaiseTheRightError)
{
    // Damage in the header, directories or files raises CorruptPackFile, while damage in the free
    // chain raises RunReclamation.
    enum class Expect { Corrupt, Reclaim };
    // Faults in the root show on opening; those deeper in the pack show when something reaches the
    // damaged record, so each case names the step that gets there.
    enum class Action { OpenReadOnly, OpenWritable, LookUpStats, ReadStats, ReadReadme, ListAll, Digest, DeleteData };
    struct Case {
        const char* name;
        std::function<void(SmallPack&)> damage;
        Action action;
        Expect expect;
        // A target inside the header is reported at the field that holds it: a root offset of 10
        // names 12. A target past the end is reported as itself, such as 5000. A free chain target
        // is named as itself even in the header, as 8 is.
        uint64_t offset;  // the offset the error names (for CorruptPackFile)
    };
    // In Data, entries start after 48 fixed bytes and a 10-byte name, and 4 more skip the hash, so
    // the child offset sits at 97 + 62 = 159. The pack is 376 bytes long, so at 370 no 8-byte
    // frame fits. The huge values are picked to wrap in 32 bits: 12 * 0x40000000 and 2 *
    // 0x80000000 both leave 0, so a sum kept in 32 bits would pass. The shared directory is
    // patched into both root entries, whichever way their hashes sort.
    const std::vector<Case> cases = {
        {"root offset into the header", [](SmallPack& s) { s.pack.SetRoot(10); }, Action::OpenReadOnly, Expect::Corrupt, 12},
        {"root offset past the end", [](SmallPack& s) { s.pack.SetRoot(5000); }, Action::OpenReadOnly, Expect::Corrupt, 5000},
        {"root is a FILE", [](SmallPack& s) { s.pack.SetRoot(s.readme); }, Action::OpenReadOnly, Expect::Corrupt, 167},
        {"root entry count too large", [](SmallPack& s) { s.pack.PatchU32(s.root + 12, 3); }, Action::OpenReadOnly, Expect::Corrupt, 238},
        {"root entry count huge", [](SmallPack& s) { s.pack.PatchU32(s.root + 12, 0x40000000); }, Action::OpenReadOnly, Expect::Corrupt, 238},
        {"root name too long", [](SmallPack& s) { s.pack.PatchU32(s.root + 8, 0x80000000); }, Action::OpenReadOnly, Expect::Corrupt, 238},
        {"directory entries past its record", [](SmallPack& s) { s.pack.PatchU32(s.data + 12, 2); }, Action::LookUpStats, Expect::Corrupt, 97},
        {"directory record shorter than 48", [](SmallPack& s) { s.pack.PatchU32(s.data, 40); }, Action::LookUpStats, Expect::Corrupt, 97},
        {"record length below its frame", [](SmallPack& s) { s.pack.PatchU32(s.data, 4); }, Action::LookUpStats, Expect::Corrupt, 97},
        {"record past the end of the file", [](SmallPack& s) { s.pack.PatchU32(s.stats, 100000); }, Action::LookUpStats, Expect::Corrupt, 28},
        {"entry into the header", [](SmallPack& s) { s.pack.PatchU64(s.data + 48 + 10 + 4, 20); }, Action::LookUpStats, Expect::Corrupt, 97 + 48 + 10 + 4},
        {"entry past the end", [](SmallPack& s) { s.pack.PatchU64(s.data + 48 + 10 + 4, 370); }, Action::LookUpStats, Expect::Corrupt, 370},
        {"file name past its record", [](SmallPack& s) { s.pack.PatchU32(s.stats + 8, 40); }, Action::ReadStats, Expect::Corrupt, 28},
        {"file record shorter than 44", [](SmallPack& s) { s.pack.PatchU32(s.stats, 30); }, Action::ReadStats, Expect::Corrupt, 28},
        {"listing a directory with a bad entry count", [](SmallPack& s) { s.pack.PatchU32(s.data + 12, 9); }, Action::ListAll, Expect::Corrupt, 97},
        {"listing a file with a bad name length", [](SmallPack& s) { s.pack.PatchU32(s.readme + 8, 0x7FFFFFFF); }, Action::ListAll, Expect::Corrupt, 167},
        {"directory shared by two entries", [](SmallPack& s) { s.pack.PatchU64(s.root + 48 + 2 + 12 + 4, s.data); s.pack.PatchU64(s.root + 48 + 2 + 4, s.data); }, Action::ListAll, Expect::Corrupt, 97},
        {"file shorter than its digest, on digests", [](SmallPack& s) { s.pack.PatchU32(s.readme, 20); }, Action::Digest, Expect::Corrupt, 167},
        {"directory shorter than its digest, on digests", [](SmallPack& s) { s.pack.PatchU32(s.data, 30); }, Action::Digest, Expect::Corrupt, 97},
        {"directory cycle", [](SmallPack& s) { s.pack.PatchU64(s.data + 48 + 10 + 4, s.root); }, Action::Digest, Expect::Corrupt, 238},
        {"directory cycle on delete", [](SmallPack& s) { s.pack.PatchU64(s.data + 48 + 10 + 4, s.data); }, Action::DeleteData, Expect::Corrupt, 97},
        {"free chain loop", [](SmallPack& s) { s.pack.PatchU64(s.free + 8, s.free); }, Action::OpenWritable, Expect::Reclaim, 312},
        {"free chain into a file", [](SmallPack& s) { s.pack.SetFirstFree(s.readme); }, Action::OpenWritable, Expect::Reclaim, 167},
        {"free chain into the header", [](SmallPack& s) { s.pack.PatchU64(s.free + 8, 8); }, Action::OpenWritable, Expect::Reclaim, 8},
        {"free chain past the end", [](SmallPack& s) { s.pack.PatchU64(s.free + 8, 1u << 30); }, Action::OpenWritable, Expect::Reclaim, 1u << 30},
        {"free record shorter than 16", [](SmallPack& s) { s.pack.PatchU32(s.free, 12); }, Action::OpenWritable, Expect::Reclaim, 312},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        SmallPack small;
        // The damage is done in memory, before the bytes reach the disk, so PackFile meets the
        // fault as part of the file.
        c.damage(small);
        TestSupport::WriteFileBytes(dir / "p.dskp", small.pack.Bytes());
        const std::wstring path = Wide(dir / "p.dskp");
        auto act = [&] {
            // Updating digests and deleting change the pack and need it writable, as do the cases
            // that expect the free chain to be checked on opening. The others use a read-only
            // pack.
            const bool writable = c.action == Action::OpenWritable || c.action == Action::Digest ||
                                  c.action == Action::DeleteData;
            // Opening happens inside the lambda so that a fault raised here and one raised by the
            // action below land in the same try block.
            const auto pack = PackFile::Open(path, writable);
            switch (c.action) {
            case Action::OpenReadOnly:
            case Action::OpenWritable: break;
            case Action::LookUpStats: pack->IsFile(L"Data/Stats.dat"); break;
            case Action::ReadStats: PackFileData(*pack->OpenFile(L"Data/Stats.dat")); break;
            case Action::ReadReadme: PackFileData(*pack->OpenFile(L"readme.txt")); break;
            case Action::ListAll: Collect(pack->List(L"*")); Collect(pack->List(L"*/*")); break;
            // This walks the tree below the root, so an entry in Data that points back to the root
            // must end in an error naming the directory met again, 238, and not in endless
            // recursion.
            case Action::Digest: pack->UpdateDigests(); break;
            // Deleting a directory goes through its children, so Data listing itself as a child
            // has to be caught in the same way.
            case Action::DeleteData: pack->DeleteFile(L"Data"); break;
            }
        };
        // Each branch catches just the expected type; the other error would escape act() and fail
        // the test, so the two kinds cannot be mistaken for each other.
        if (c.expect == Expect::Reclaim) {
            try {
                act();
                ADD_FAILURE() << "no error";
            } catch (const RunReclamation& error) {
                EXPECT_EQ(error.Offset(), c.offset);
            }
        } else {
            try {
                act();
                ADD_FAILURE() << "no error";
            } catch (const CorruptPackFile& error) {
                // Offset() is optional because a CorruptPackFile can be made without one; here it
                // must be present and equal to the case's value.
                EXPECT_EQ(error.Offset(), std::optional<uint64_t>(c.offset)) << error.what();
                // rfind with position 0 can match only at the start, so a result of 0 means the
                // message begins with this text, whatever detail follows it.
                EXPECT_EQ(std::string(error.what()).rfind(
                              "The pack file has unrecoverable corruption and must be discarded", 0),
                          0u);
            }
        }
    }
}

TEST(PackFile, AnotherWriterKeepsThePackShut)
{
    TestSupport::TempDir dir;
    const auto path = Wide(dir / "p.dskp");
    const auto writer = PackFile::Open(path, true);
    try {
        PackFile::Open(path, false);
        ADD_FAILURE() << "opened beside a writer";
    } catch (const FileNotFound& error) {
        // The sharing violation, 32, must come through as it is. Open builds a pack when the file
        // is missing, and a file in use must not be taken for a missing one.
        EXPECT_EQ(error.ErrorCode(), 32u);
    }
}

TEST(PackFile, MissingFolderFailsInsteadOfRecursing)
{
    TestSupport::TempDir dir;
    // Open creates a missing pack in both modes but not the folders above it. Creation therefore
    // fails too, and each mode has to give up with code 2 and not try again.
    for (bool writable : {false, true}) {
        try {
            PackFile::Open(Wide(dir / "no" / "such" / "p.dskp"), writable);
            ADD_FAILURE() << "opened";
        } catch (const FileNotFound& error) {
            EXPECT_EQ(error.ErrorCode(), 2u);
        }
    }
}

TEST(PackFile, ReadingNeverChangesThePack)
{
    TestSupport::TempDir dir;
    const auto path = dir / "p.dskp";
    {
        const auto pack = PackFile::Open(Wide(path), true);
        Write(*pack, L"Data/Stats.dat", "stats");
        Write(*pack, L"Data/Other.dat", "other");
    }
    // Taken after the writer has closed, so the snapshot holds everything it wrote and the later
    // difference can come only from the reader.
    const auto before = TestSupport::ReadFileBytes(path);
    {
        const auto pack = PackFile::Open(Wide(path), false);
        // The process pack is set from a plain pointer while the local pack keeps ownership, so it
        // has to be cleared before this block ends or it would point to a destroyed object.
        SetProcessPack(pack.get());
        EXPECT_EQ(ProcessPack(), pack.get());
        EXPECT_EQ(Text(PackFileData(*ProcessPack()->OpenFile(L"data/stats.dat"))), "stats");
        EXPECT_EQ(Collect(pack->List(L"Data/*")).size(), 2u);
        // Writing files alone leaves the root without a digest, and asking for it must not fill
        // one in.
        EXPECT_FALSE(pack->HasRootDigest());
        // Every child is tried, since each view is mapped separately and has to refuse writing by
        // itself.
        for (auto cursor = pack->OpenDirectory(L"data"); !cursor.AtEnd(); cursor.Next())
            EXPECT_THROW(cursor.Current()->WritableData(), TriedToWriteReadOnly);
        SetProcessPack(nullptr);
    }
    EXPECT_EQ(ProcessPack(), nullptr);
    // Compared once the reader is closed, so a change made while closing would show as well.
    EXPECT_EQ(TestSupport::ReadFileBytes(path), before);
}
