/*
 * Checks how content paths are turned into streams, first from a pack and then from loose files on
 * disk. A test runs with a temporary folder as its current directory, because relative paths are
 * resolved against it; it lays out loose files and a pack there, then opens paths with an explicit
 * pack, with none, or with the process-wide one. Results are compared either as raw bytes, which
 * ignores the read position, or as 16-bit units pulled through the stream. The process-wide pack
 * is a borrowed pointer, so it has to be cleared before the pack it points to is destroyed.
 */
#include "file/FileAccess.h"
#include "file/NamedFile.h"

#include "file/Exceptions.h"
#include "file/PackFile.h"
#include "platform/Bytes.h"
#include "platform/FileMapping.h"
#include "platform/Text.h"

#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>

using namespace File;
using TestSupport::TempDir;

namespace {

// Encodes text as little-endian UTF-16. The mark goes in first because the assignment replaces the
// whole vector: "a" with a mark gives FF FE 61 00, without it 61 00.
std::vector<uint8_t> Utf16(std::wstring_view text, bool mark)
{
    std::vector<uint8_t> bytes;
    if (mark) bytes = {0xFF, 0xFE};
    Platform::AppendUtf16Le(bytes, text);
    return bytes;
}

// Copies the whole data range without extracting anything, so the read position stays put and an
// odd last byte is included. The copy also lets callers pass a temporary stream that dies at the
// end of the expression.
std::vector<uint8_t> StreamBytes(FileStream& stream)
{
    return std::vector<uint8_t>(stream.DataBegin(), stream.DataEnd());
}

// Reads from the current position to the end. The buffer iterators skip no whitespace, unlike >>,
// and leave the position at the end, so a second call would return nothing.
std::wstring ReadAll(std::wistream& stream)
{
    return std::wstring(std::istreambuf_iterator<wchar_t>(stream), std::istreambuf_iterator<wchar_t>());
}

// A folder that is the current directory for the test, holding a pack "Content.dskp"
// made with the pack writer, and loose files beside it.
class FileAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be saved before the switch on the next line, or TearDown would have nothing to
        // return to.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());
    }
    void TearDown() override
    {
        // The order matters: the global pointer is dropped while the pack is still alive, then the
        // pack is closed, and the process leaves the folder before dir_ is destroyed.
        SetProcessPack(nullptr);
        pack_.reset();
        std::filesystem::current_path(previous_);
    }

    // The path is taken from the temporary folder, not from the current directory, which some
    // tests move to a subfolder.
    void Disk(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        TestSupport::WriteFileBytes(dir_ / path, bytes);
    }

    // Writes the files into a new pack and opens it read-only, as start-up does.
    PackFile& MakePack(const std::vector<std::pair<std::wstring, std::vector<uint8_t>>>& files)
    {
        {
            // The writer is destroyed at the closing brace, so it no longer holds Content.dskp
            // when the same file is opened read-only below.
            std::unique_ptr<PackFile> writer = PackFile::Open(L"Content.dskp", true);
            for (const auto& [path, bytes] : files) writer->WriteFile(path, bytes);
        }
        // The fixture keeps ownership; the returned reference is good only until pack_ is reset or
        // assigned again.
        pack_ = PackFile::Open(L"Content.dskp", false);
        return *pack_;
    }

    // Declared before pack_, so it is destroyed after it: members go in reverse order.
    TempDir dir_;
    std::filesystem::path previous_;
    std::unique_ptr<PackFile> pack_;
};

}  // namespace

TEST_F(FileAccessTest, PackIsAskedBeforeTheDisk)
{
    // The same path gets different contents in the two places, so the bytes alone tell which
    // source answered.
    PackFile& pack = MakePack({{L"Data/Shared.txt", TestSupport::TextBytes("from pack")}});
    Disk("Data/Shared.txt", TestSupport::TextBytes("from disk"));
    Disk("Data/DiskOnly.txt", TestSupport::TextBytes("only on disk"));

    // The spelling differs from the stored one in case and separator, and the pack still finds it.
    auto shared = OpenFileStream(L"data\\SHARED.txt", &pack);
    EXPECT_TRUE(shared->Buffer().FromPack());
    EXPECT_EQ(StreamBytes(*shared), TestSupport::TextBytes("from pack"));

    // A path the pack lacks falls through to the disk, and the buffer reports that origin.
    auto diskOnly = OpenFileStream(L"Data/DiskOnly.txt", &pack);
    EXPECT_FALSE(diskOnly->Buffer().FromPack());
    EXPECT_EQ(StreamBytes(*diskOnly), TestSupport::TextBytes("only on disk"));

    // Without a pack the disk copy is the one found.
    auto withoutPack = OpenFileStream(L"Data/Shared.txt", nullptr);
    EXPECT_EQ(StreamBytes(*withoutPack), TestSupport::TextBytes("from disk"));

    // The one-argument form uses the process-wide pack.
    SetProcessPack(&pack);
    EXPECT_EQ(StreamBytes(*OpenFileStream(L"Data/Shared.txt")), TestSupport::TextBytes("from pack"));
}

TEST_F(FileAccessTest, DiskLookupFoldsAsciiCasePerComponent)
{
    Disk("Metadata/Monsters/Rat.ot", TestSupport::TextBytes("rat"));
    struct Case {
        std::wstring path;
        bool found;
    };
    // The double separator counts as one. "Monster" against the folder "Monsters" has to fail,
    // since a component matches only as a whole.
    const Case cases[] = {
        {L"Metadata/Monsters/Rat.ot", true},
        {L"metadata/monsters/rat.OT", true},
        {L"METADATA\\MONSTERS\\RAT.OT", true},
        {L"Metadata//Monsters/Rat.ot", true},
        {L"Metadata/Monster/Rat.ot", false},
    };
    for (const Case& c : cases) {
        // The existence check and the open have to agree on each row, so both are asked about the
        // same path.
        EXPECT_EQ(FileExists(c.path, nullptr), c.found) << Platform::Utf8FromWide(c.path);
        if (c.found) {
            EXPECT_EQ(StreamBytes(*OpenFileStream(c.path, nullptr)), TestSupport::TextBytes("rat"));
        } else {
            EXPECT_THROW(OpenFileStream(c.path, nullptr), FileNotFound);
        }
    }
}

TEST_F(FileAccessTest, DiskFallbackRejectsAbsolutePathsAndParentSteps)
{
    // The pack is made before the current directory changes, because MakePack opens Content.dskp
    // by its relative name.
    PackFile& pack = MakePack({{L"Data/x.txt", TestSupport::TextBytes("x")}});
    Disk("Data/inside.txt", TestSupport::TextBytes("inside"));
    TempDir elsewhere;
    TestSupport::WriteFileBytes(elsewhere / "secret.txt", TestSupport::TextBytes("secret"));
    std::filesystem::create_directories(dir_ / "game");
    TestSupport::WriteFileBytes(dir_ / "outside.txt", TestSupport::TextBytes("outside"));
    std::filesystem::current_path(dir_ / "game");

    // The outside files really exist, so a plain missing file can't explain those refusals. From
    // "game", "Data/../../outside.txt" goes one level down and two up, which ends one level above
    // the start.
    const std::wstring rejected[] = {
        (elsewhere / "secret.txt").wstring(),
        L"../outside.txt",
        L"..\\outside.txt",
        L"../Data/inside.txt",
        L"Data/../../outside.txt",
    };
    for (const std::wstring& path : rejected) {
        SCOPED_TRACE(Platform::Utf8FromWide(path));
        EXPECT_FALSE(FileExists(path, nullptr));
        EXPECT_FALSE(FileExists(path, &pack));
        try {
            OpenFileStream(path, &pack);
            ADD_FAILURE() << "opened";
        } catch (const FileNotFound& error) {
            // A refused path looks just like a missing one to the caller, and the message repeats
            // the path as it was given, backslashes included.
            EXPECT_EQ(error.ErrorCode(), 2u);
            EXPECT_EQ(std::string(error.what()), "Error opening file: " + Platform::Utf8FromWide(path));
        }
    }
}

// The same paths named by a person (a tool's argument) are theirs: opened as named, never
// from the pack, while content lookups of them stay refused.
TEST_F(FileAccessTest, NamedFilesOpenAsNamedOnDiskOnly)
{
    PackFile& pack = MakePack({{L"Data/x.txt", TestSupport::TextBytes("packed")}});
    TempDir elsewhere;
    TestSupport::WriteFileBytes(elsewhere / "Secret.txt", TestSupport::TextBytes("secret"));
    std::filesystem::create_directories(dir_ / "game" / "Data");
    TestSupport::WriteFileBytes(dir_ / "outside.txt", TestSupport::TextBytes("outside"));
    TestSupport::WriteFileBytes(dir_ / "game" / "Data" / "x.txt", TestSupport::TextBytes("disk"));
    std::filesystem::current_path(dir_ / "game");
    SetProcessPack(&pack);

    // "secret.TXT" shows that named paths fold case as well, even absolute ones.
    // "Data/../../outside.txt" walks from game/Data to game and then to the temporary folder,
    // where outside.txt lies.
    const struct {
        std::wstring path;
        const char* bytes;
    } cases[] = {
        {(elsewhere / "Secret.txt").wstring(), "secret"},
        {(elsewhere / "secret.TXT").wstring(), "secret"},
        {L"../outside.txt", "outside"},
        {L"..\\outside.txt", "outside"},
        {L"Data/../../outside.txt", "outside"},
        {L"Data/x.txt", "disk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Platform::Utf8FromWide(c.path));
        EXPECT_EQ(StreamBytes(*OpenNamedFileStream(c.path)), TestSupport::TextBytes(c.bytes));
        // "Data/x.txt" is left out because it is a valid content path that the pack can answer;
        // the line after the loop checks that it gives the packed bytes there.
        if (c.path != L"Data/x.txt") EXPECT_THROW(OpenFileStream(c.path, &pack), FileNotFound);
    }
    EXPECT_EQ(StreamBytes(*OpenFileStream(L"Data/x.txt")), TestSupport::TextBytes("packed"));
    EXPECT_THROW(OpenNamedFileStream(L"../none.txt"), FileNotFound);
    // The parent folder exists, but a folder can't be opened as a file.
    EXPECT_THROW(OpenNamedFileStream(L".."), FileNotFound);
    SetProcessPack(nullptr);
}

TEST_F(FileAccessTest, MissingFileRaisesFileNotFoundWithThePath)
{
    PackFile& pack = MakePack({});
    // The cast is needed because a braced list must deduce one element type, and a bare nullptr is
    // not a PackFile pointer. Both rounds must give the same error, whether an empty pack was
    // asked first or not.
    for (PackFile* which : {&pack, static_cast<PackFile*>(nullptr)}) {
        try {
            OpenFileStream(L"Data/None.dat", which);
            ADD_FAILURE() << "opened a missing file";
        } catch (const FileNotFound& error) {
            EXPECT_EQ(std::string(error.what()), "Error opening file: Data/None.dat");
            EXPECT_EQ(error.Path(), "Data/None.dat");
            EXPECT_EQ(error.ErrorCode(), 2u);
        }
    }
    // A folder is not a file.
    std::filesystem::create_directories(dir_ / "Folder");
    EXPECT_THROW(OpenFileStream(L"Folder", nullptr), FileNotFound);
}

TEST_F(FileAccessTest, LeadingByteOrderMarkIsSkippedFromPackAndDisk)
{
    const std::vector<uint8_t> text = Utf16(L"version 3\r\nname \"Rat\"", true);
    // Binary data that happens to start with FF FE loses those two bytes too, leaving 01 02 03 04,
    // which is two units.
    const std::vector<uint8_t> binary = {0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04};
    PackFile& pack = MakePack({{L"text.ot", text}, {L"table.dat", binary}});
    Disk("disk.ot", text);

    for (const wchar_t* path : {L"text.ot", L"disk.ot"}) {
        auto stream = OpenFileStream(path, &pack);
        // The expected range starts two bytes in, past the mark.
        EXPECT_EQ(StreamBytes(*stream), std::vector<uint8_t>(text.begin() + 2, text.end()));
        std::wstring word;
        int version = 0;
        std::wstring key, name;
        *stream >> word >> version >> key >> name;
        EXPECT_EQ(word, L"version");
        EXPECT_EQ(version, 3);
        EXPECT_EQ(key, L"name");
        EXPECT_EQ(name, L"\"Rat\"");
        // The last word runs up to the end of the data, so extracting it may already have set the
        // end flag; otherwise the next look must find nothing.
        EXPECT_TRUE(stream->eof() || stream->peek() == WEOF);
    }
    auto table = OpenFileStream(L"table.dat", &pack);
    EXPECT_EQ(StreamBytes(*table), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(table->Buffer().UnitCount(), 2u);
    // Positions count units, not bytes: unit 1 begins at byte 2 after the mark, so 03 04 remain.
    table->seekg(1);
    EXPECT_EQ(table->Buffer().Position(), 1u);
    const std::span<const uint8_t> rest = table->BytesFromPosition();
    EXPECT_EQ(std::vector<uint8_t>(rest.begin(), rest.end()), (std::vector<uint8_t>{3, 4}));
}

TEST_F(FileAccessTest, OddLastByteIsDataButNotAUnit)
{
    // Five bytes make two whole units and one left over. The raw range keeps all five, while
    // character reads stop after "ab" and never turn the lone 'c' into a unit.
    Disk("odd.bin", {'a', 0, 'b', 0, 'c'});
    auto stream = OpenFileStream(L"odd.bin", nullptr);
    EXPECT_EQ(stream->DataEnd() - stream->DataBegin(), 5);
    EXPECT_EQ(ReadAll(*stream), L"ab");
}

TEST_F(FileAccessTest, EmptyDiskFileGivesAnEmptyStream)
{
    // A file of zero bytes is present, so opening it succeeds and only the first read reports the
    // end.
    Disk("empty.txt", {});
    auto stream = OpenFileStream(L"empty.txt", nullptr);
    EXPECT_EQ(stream->DataBegin(), stream->DataEnd());
    EXPECT_EQ(stream->get(), WEOF);
    EXPECT_TRUE(stream->eof());
}

// An editor saving or a patch replacing a loose file may cut it while a loader reads it:
// the stream keeps the bytes it opened with (a mapping would fault past the new end), and
// a file a writer holds is refused with the sharing code rather than read half-written.
TEST_F(FileAccessTest, DiskFileCutWhileItsStreamIsReadKeepsTheBytesItOpenedWith)
{
    std::vector<uint8_t> bytes;
    // 196,615 bytes in a pattern that repeats every 256, so the cut to zero below would be plain
    // to see in the comparison.
    for (int i = 0; i < 3 * 65536 + 7; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));
    Disk("cut.bin", bytes);
    auto stream = OpenFileStream(L"cut.bin", nullptr);
    std::filesystem::resize_file(dir_ / "cut.bin", 0);
    EXPECT_EQ(StreamBytes(*stream), bytes);

    uint32_t code = 0;
    // Stays alive to the end of the test and so still holds the file for writing when the open
    // below is tried.
    const auto writer = Platform::MappableFile::Open((dir_ / "cut.bin").wstring(), true, code);
    ASSERT_TRUE(writer) << code;
    try {
        OpenFileStream(L"cut.bin", nullptr);
        ADD_FAILURE() << "read a file a writer holds";
    } catch (const FileNotFound& error) {
        // The exception type is the same as for a missing file; only the code tells the two apart.
        EXPECT_EQ(error.ErrorCode(), Platform::FileError::kSharingViolation);
    }
}

TEST_F(FileAccessTest, UnitsBeyondLatin1AndAcrossTheDecodingWindowReadExactly)
{
    std::wstring text;
    // Multiplying by 37, which shares no factor with 5000, makes all 3000 units different, so one
    // lost or repeated at a window edge would show. The values run from 0x4E00 to at most 0x6187,
    // well above one byte.
    for (int i = 0; i < 3000; ++i) text += static_cast<wchar_t>(0x4E00 + (i * 37) % 5000);
    text += static_cast<wchar_t>(0xFFFF);   // a unit that must not look like the end
    // Shows that reading carries on past the 0xFFFF unit.
    text += L'!';
    Disk("wide.txt", Utf16(text, true));
    auto stream = OpenFileStream(L"wide.txt", nullptr);
    EXPECT_EQ(ReadAll(*stream), text);
}

TEST_F(FileAccessTest, SeekingCountsUnitsFromTheDataStart)
{
    std::wstring text;
    // The letters repeat every 26, so neighbouring positions differ and a seek that lands one off
    // is caught.
    for (int i = 0; i < 1200; ++i) text += static_cast<wchar_t>(L'A' + i % 26);
    PackFile& pack = MakePack({{L"seek.txt", Utf16(text, true)}});
    auto stream = OpenFileStream(L"seek.txt", &pack);

    // The mark is not counted: the end is 1200, not 1201. Two back from there is 1198, which
    // leaves the last two letters to read.
    stream->seekg(0, std::ios::end);
    EXPECT_EQ(static_cast<int64_t>(stream->tellg()), 1200);
    stream->seekg(-2, std::ios::end);
    EXPECT_EQ(static_cast<int64_t>(stream->tellg()), 1198);
    EXPECT_EQ(ReadAll(*stream), text.substr(1198));

    struct Case {
        std::streamoff offset;
        std::ios::seekdir from;
        int64_t expected;   // -1: refused
    };
    // Positions 0 to 1200 are valid, the end included; one step past either side is refused. The
    // relative rows start from 700 or 705, so 700 + 5 gives 705 and 705 - 705 gives 0.
    const Case cases[] = {
        {700, std::ios::beg, 700}, {5, std::ios::cur, 705},     {-705, std::ios::cur, 0},
        {0, std::ios::end, 1200},  {-1200, std::ios::end, 0},   {1201, std::ios::beg, -1},
        {-1, std::ios::beg, -1},   {1, std::ios::end, -1},      {-1201, std::ios::end, -1},
    };
    for (const Case& c : cases) {
        // A refused seek leaves the fail flag set, and a failed stream ignores further seeks, so
        // the flag must go before the next row.
        stream->clear();
        stream->seekg(0, std::ios::beg);
        if (c.from == std::ios::cur) stream->seekg(c.offset < 0 ? 705 : 700);
        stream->seekg(c.offset, c.from);
        if (c.expected < 0) {
            EXPECT_TRUE(stream->fail()) << c.offset;
            continue;
        }
        ASSERT_FALSE(stream->fail()) << c.offset;
        EXPECT_EQ(static_cast<int64_t>(stream->tellg()), c.expected);
        const wchar_t next = static_cast<wchar_t>(stream->get());
        // At 1200 there is no unit to compare, only the end marker.
        if (c.expected < 1200) {
            EXPECT_EQ(next, text[static_cast<size_t>(c.expected)]) << c.offset;
        }
    }

    // Stepping back over the start of a decoding window.
    stream->clear();
    stream->seekg(600);
    EXPECT_EQ(stream->get(), text[600]);
    // Reading unit 600 moves to 601. The first step back returns to 600 and the second to 599,
    // before the place the seek landed on. At position 0 there is nothing earlier, so a step back
    // fails.
    ASSERT_TRUE(stream->unget());
    ASSERT_TRUE(stream->unget());
    EXPECT_EQ(stream->get(), text[599]);
    stream->seekg(0);
    EXPECT_FALSE(stream->unget());
}

TEST_F(FileAccessTest, PackErrorsOtherThanAMissingPathAreNotHiddenByTheDisk)
{
    {
        std::unique_ptr<PackFile> writer = PackFile::Open(L"Content.dskp", true);
        writer->WriteFile(L"a.txt", TestSupport::TextBytes("pack"));
    }
    Disk("a.txt", TestSupport::TextBytes("disk"));
    // Point the root's only entry past the end of the file.
    std::vector<uint8_t> bytes = TestSupport::ReadFileBytes(dir_ / "Content.dskp");
    // The field's place is worked out from the root offset in the header, so this test depends on
    // the pack's layout. Eight bytes of 7F make a huge offset in either byte order.
    Platform::ByteReader header(bytes, L"Content.dskp");
    const uint64_t root = header.U64At(12);
    const uint64_t entryOffsetField = root + 48 + 2 * 1 + 4;
    for (int i = 0; i < 8; ++i) bytes[entryOffsetField + i] = 0x7F;
    TestSupport::WriteFileBytes(dir_ / "Content.dskp", bytes);

    // Opening the damaged pack still succeeds; the error comes only when the entry is used.
    pack_ = PackFile::Open(L"Content.dskp", false);
    EXPECT_THROW(OpenFileStream(L"a.txt", pack_.get()), CorruptPackFile);
    // Proves that a disk copy was there to fall back on, so the throw above is a choice and not a
    // lack of files.
    EXPECT_EQ(StreamBytes(*OpenFileStream(L"a.txt", nullptr)), TestSupport::TextBytes("disk"));
}

TEST_F(FileAccessTest, StreamOutlivingItsPackEndsInsteadOfReadingFreedMemory)
{
    MakePack({{L"a.txt", Utf16(L"abc", false)}});
    auto stream = OpenFileStream(L"a.txt", pack_.get());
    EXPECT_EQ(stream->get(), L'a');
    // The stream still exists but its source is gone. Its range must turn empty, and even going
    // back to 'a', which was read before, must find the end instead of old units.
    pack_.reset();
    EXPECT_EQ(stream->DataBegin(), stream->DataEnd());
    stream->seekg(0);
    EXPECT_EQ(stream->get(), WEOF);
}

TEST_F(FileAccessTest, DirectoryExistsAsksOnlyThePackWhileOneIsOpen)
{
    PackFile& pack = MakePack({{L"Metadata/Rat.ot", TestSupport::TextBytes("r")}});
    std::filesystem::create_directories(dir_ / "DiskOnly");
    Disk("DiskOnly/f.txt", TestSupport::TextBytes("f"));

    // DirectoryExists takes no pack argument and goes by the process-wide one, so the test
    // switches that.
    SetProcessPack(&pack);
    EXPECT_TRUE(DirectoryExists(L"Metadata"));
    EXPECT_TRUE(DirectoryExists(L"metadata/"));
    EXPECT_FALSE(DirectoryExists(L"Metadata/Rat.ot"));
    EXPECT_FALSE(DirectoryExists(L"DiskOnly"));
    // Unlike the folder check, the file check still falls back to the disk while a pack is given.
    EXPECT_TRUE(FileExists(L"DiskOnly/f.txt", &pack));
    EXPECT_TRUE(FileExists(L"METADATA/rat.ot", &pack));
    EXPECT_TRUE(FileExists(L"DiskOnly", &pack));   // a disk folder counts as existing

    // With no pack set the answers swap: disk folders are found and the packed one is not.
    SetProcessPack(nullptr);
    EXPECT_TRUE(DirectoryExists(L"DiskOnly"));
    EXPECT_TRUE(DirectoryExists(L"diskonly"));
    EXPECT_FALSE(DirectoryExists(L"Metadata"));
    EXPECT_FALSE(DirectoryExists(L"DiskOnly/f.txt"));
}

TEST_F(FileAccessTest, ListDirectoryOverThePackAndOverTheDisk)
{
    PackFile& pack = MakePack({{L"Metadata/b.ot", TestSupport::TextBytes("b")},
                               {L"Metadata/a.ot", TestSupport::TextBytes("a")},
                               {L"Metadata/Sub/c.ot", TestSupport::TextBytes("c")},
                               {L"Other/d.ot", TestSupport::TextBytes("d")}});
    SetProcessPack(&pack);
    std::vector<std::wstring> withSlash, withoutSlash;
    ListDirectory(L"Metadata/", withSlash);
    ListDirectory(L"Metadata", withoutSlash);
    // The trailing slash changes neither the entries nor their order.
    EXPECT_EQ(withSlash, withoutSlash);
    // Sorted here so that the pack's own order doesn't matter. Only direct children are expected,
    // so Metadata/Sub/c.ot is absent.
    std::sort(withSlash.begin(), withSlash.end());
    EXPECT_EQ(withSlash, (std::vector<std::wstring>{L"Metadata/a.ot", L"Metadata/b.ot"}));

    SetProcessPack(nullptr);
    Disk("Loose/b.txt", TestSupport::TextBytes(""));
    Disk("Loose/a.txt", TestSupport::TextBytes(""));
    Disk("Loose/.hidden", TestSupport::TextBytes(""));
    Disk("Loose/Deeper/c.txt", TestSupport::TextBytes(""));
    std::vector<std::wstring> disk;
    ListDirectory(L"Loose", disk);
    // Over the disk the listing does go into subfolders and leaves out the dot file. It is
    // compared unsorted: a folder's own files come first by name, then those of its subfolders.
    EXPECT_EQ(disk, (std::vector<std::wstring>{L"Loose/a.txt", L"Loose/b.txt", L"Loose/Deeper/c.txt"}));
}
