// Mapped files and their counted views: record bounds, growth, sharing, errors.
#include "file/MappedFile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/TestSupport.h"
#include "platform/Bytes.h"
#include "platform/FileMapping.h"

using namespace File;

namespace {

// A file of `size` zero bytes with a record frame {length} at `offset`.
std::vector<uint8_t> WithRecord(size_t size, size_t offset, uint32_t length)
{
    std::vector<uint8_t> bytes(size, 0);
    Platform::ByteWriter frame;
    // ByteWriter puts the low byte first, so a length of 16 leaves 16 in the record's first byte,
    // which the page remainder test below reads back.
    frame.U32(length);
    for (char c : std::string("FILE")) frame.U8(static_cast<uint8_t>(c));
    // Copies the eight bytes of length and tag, clipped when fewer remain before the end. The
    // offset must not pass size: the unsigned subtraction would wrap, min would still pick 8, and
    // the copy would write outside the vector.
    std::memcpy(bytes.data() + offset, frame.Data().data(), std::min<size_t>(8, size - offset));
    return bytes;
}

}  // namespace

TEST(MappedFile, MissingFileReadOnlyIsNotFoundWithCode2)
{
    TestSupport::TempDir dir;
    const auto path = (dir / "missing.bin").wstring();
    try {
        MappedFile file(path, false);
        ADD_FAILURE() << "opened";
    } catch (const FileNotFound& error) {
        // 2 is the Windows code ERROR_FILE_NOT_FOUND. A read-only open reports the missing file,
        // where a writable one creates it.
        EXPECT_EQ(error.ErrorCode(), 2u);
        EXPECT_EQ(error.Path(), (dir / "missing.bin").string());
        EXPECT_EQ(std::string(error.what()), "Error opening file: " + (dir / "missing.bin").string());
    }
}

TEST(MappedFile, WritableOpenCreatesAnEmptyFileThatMapsNothing)
{
    TestSupport::TempDir dir;
    MappedFile file((dir / "new.bin").wstring(), true);
    EXPECT_TRUE(std::filesystem::exists(dir / "new.bin"));
    EXPECT_EQ(file.GetSize(), 0u);
    // There is no base yet because Windows cannot map a file of zero length.
    EXPECT_EQ(file.MappedBase(), nullptr);
    EXPECT_THROW(file.MapEntireFile(), ZeroByteFileMap);
    // Offset 0 is already the end of an empty file, so no record header fits and the request
    // counts as corruption, while asking for the whole file has an error of its own.
    EXPECT_THROW(file.MapChunk(0, false), CorruptPackFile);
    const PackChunkRef chunk = file.AllocateSpaceForChunk(100);
    // Allocation appends at the old end of the file, here 0, and grows the file by exactly the
    // requested length.
    EXPECT_EQ(chunk->Offset(), 0u);
    EXPECT_EQ(chunk->Length(), 100u);
    EXPECT_TRUE(chunk->Writable());
    EXPECT_EQ(file.GetSize(), 100u);
}

TEST(MappedFile, RecordBoundsAtTheEndOfTheFile)
{
    struct Case {
        const char* name;
        size_t fileSize;
        size_t offset;
        uint32_t length;
        bool maps;
    };
    // A record maps when offset + 8 and offset + length both stay within the file and the length
    // covers at least its own 8-byte frame. With 100 bytes, 60 + 40 = 100 maps and 60 + 41 = 101
    // does not; a header at 92 just fits, while one at 93 would end at 101.
    for (const Case& c : {Case{"ends exactly at the end", 100, 60, 40, true},
                          Case{"one byte past the end", 100, 60, 41, false},
                          Case{"header ends exactly at the end", 100, 92, 8, true},
                          Case{"header one byte past the end", 100, 93, 8, false},
                          Case{"offset at the end", 100, 100, 8, false},
                          Case{"offset far past the end", 100, 1000, 8, false},
                          Case{"length below the frame", 100, 0, 7, false},
                          Case{"whole file", 100, 0, 100, true}}) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        // At offsets 93, 100 and 1000 a whole frame has no room, so the file stays all zeros. This
        // also keeps offset 1000 away from WithRecord, whose subtraction would wrap.
        const auto bytes = c.offset + 8 <= c.fileSize ? WithRecord(c.fileSize, c.offset, c.length)
                                                      : std::vector<uint8_t>(c.fileSize, 0);
        TestSupport::WriteFileBytes(dir / "f.bin", bytes);
        MappedFile file((dir / "f.bin").wstring(), false);
        if (c.maps) {
            const PackChunkRef view = file.MapChunk(c.offset, false);
            EXPECT_EQ(view->Offset(), c.offset);
            EXPECT_EQ(view->Length(), c.length);
            // The view is a window into the file's own mapping, so its address is simply the base
            // plus the offset.
            EXPECT_EQ(view->Data(), file.MappedBase() + c.offset);
            EXPECT_EQ(view->References(), 1);
        } else {
            try {
                file.MapChunk(c.offset, false);
                ADD_FAILURE() << "mapped";
            } catch (const CorruptPackFile& error) {
                // The error names the offset that was asked for, even when it lies beyond the file
                // as 1000 does.
                EXPECT_EQ(error.Offset(), std::optional<uint64_t>(c.offset));
            }
        }
    }
}

TEST(MappedFile, ViewOffsetInsideAPageLandsAtItsRemainder)
{
    TestSupport::TempDir dir;
    const uint32_t page = Platform::PageSize();
    // The record starts four bytes into the second of two pages. Windows begins a mapping on a
    // page boundary, so the view's address must leave a remainder of 4.
    TestSupport::WriteFileBytes(dir / "f.bin", WithRecord(page * 2, page + 4, 16));
    MappedFile file((dir / "f.bin").wstring(), false);
    const PackChunkRef view = file.MapChunk(page + 4, false);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(view->Data()) % page, 4u);
    EXPECT_EQ(view->Data()[0], 16);
}

TEST(MappedFile, GrowthKeepsEveryViewsBytes)
{
    TestSupport::TempDir dir;
    MappedFile file((dir / "g.bin").wstring(), true);
    PackChunkRef first = file.AllocateSpaceForChunk(64);
    std::memset(first->WritableData(), 0xAB, 64);
    std::vector<PackChunkRef> later;
    // Twenty chunks of 1 MiB take the file from 64 bytes to 20,971,584 while the first view stays
    // alive with its contents already written.
    for (int i = 0; i < 20; ++i) later.push_back(file.AllocateSpaceForChunk(1 << 20));
    std::memset(later.back()->WritableData(), 0xCD, 1 << 20);
    EXPECT_EQ(file.GetSize(), 64u + 20u * (1u << 20));
    for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(first->Data()[i], 0xAB);
    // Data() is asked again after the growth instead of being kept from before, so the check holds
    // even if growing moved the mapping: the chunk at offset 0 must sit at the current base.
    EXPECT_EQ(first->Data(), file.MappedBase());
    EXPECT_EQ(later.back()->Data()[(1 << 20) - 1], 0xCD);
    EXPECT_EQ(file.LiveViewCount(), 21u);
    later.clear();
    // Clearing the vector drops the only references to its twenty views, which leaves the first
    // one.
    EXPECT_EQ(file.LiveViewCount(), 1u);
    // The bytes reached the file itself.
    first.Reset();
    file.FlushAll();
    const auto bytes = TestSupport::ReadFileBytes(dir / "g.bin");
    EXPECT_EQ(bytes[0], 0xAB);
    // Nineteen large chunks precede the last one, so it starts at 64 + 19 * 1,048,576 =
    // 19,923,008.
    EXPECT_EQ(bytes[64 + 19 * (1 << 20)], 0xCD);
}

TEST(MappedFile, CountedReferencesFreeTheViewAtZero)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFileBytes(dir / "f.bin", WithRecord(64, 0, 32));
    MappedFile file((dir / "f.bin").wstring(), false);
    PackChunkRef a = file.MapChunk(0, false);
    {
        PackChunkRef b = a;
        EXPECT_EQ(a->References(), 2);
        // Copy raises the count by hand, with no PackChunkRef to lower it again, so the Release
        // below has to match it. Raising through a and lowering through b works because both refer
        // to one view.
        a->Copy();
        EXPECT_EQ(b->References(), 3);
        b->Release();
    }
    // From 3, the explicit Release and then b's destructor each take one away.
    EXPECT_EQ(a->References(), 1);
    EXPECT_EQ(file.LiveViewCount(), 1u);
    a.Reset();
    EXPECT_EQ(file.LiveViewCount(), 0u);
}

TEST(MappedFile, ReadOnlyFileRefusesEveryWrite)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFileBytes(dir / "f.bin", WithRecord(64, 0, 32));
    MappedFile file((dir / "f.bin").wstring(), false);
    EXPECT_THROW(file.MapChunk(0, true), TriedToWriteReadOnly);
    EXPECT_THROW(file.AllocateSpaceForChunk(8), TriedToWriteReadOnly);
    EXPECT_THROW(file.TruncateFile(8), TriedToWriteReadOnly);
    EXPECT_THROW(file.FlushAll(), TriedToWriteReadOnly);
    const PackChunkRef view = file.MapEntireFile();
    // The whole-file view takes the file's size, 64, and ignores the length of 32 in the record at
    // offset 0.
    EXPECT_EQ(view->Length(), 64u);
    EXPECT_FALSE(view->Writable());
    EXPECT_THROW(view->WritableData(), TriedToWriteReadOnly);
    // The refused allocation and truncation must throw before they change the size.
    EXPECT_EQ(file.GetSize(), 64u);
}

TEST(MappedFile, TruncationIsRefusedWhileAViewReachesPastTheCut)
{
    TestSupport::TempDir dir;
    MappedFile file((dir / "t.bin").wstring(), true);
    PackChunkRef tail = file.AllocateSpaceForChunk(1000);
    try {
        // The chunk spans bytes 0 to 1000, so a cut at 500 would take mapped bytes from under it.
        // The 1224 in the message is the Windows code ERROR_USER_MAPPED_FILE.
        file.TruncateFile(500);
        ADD_FAILURE() << "cut under a live view";
    } catch (const CannotMapFile& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Unable to SetEndOfFile in TruncateFile. Error Code: 1224 Offset: 0 Size: 500");
    }
    // Once the view is gone, the very same cut goes through.
    tail.Reset();
    file.TruncateFile(500);
    EXPECT_EQ(file.GetSize(), 500u);
    EXPECT_EQ(std::filesystem::file_size(dir / "t.bin"), 500u);
}

TEST(MappedFile, SharingFollowsTheReadShareRule)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFileBytes(dir / "s.bin", WithRecord(64, 0, 32));
    const auto path = (dir / "s.bin").wstring();
    {
        MappedFile reader1(path, false);
        MappedFile reader2(path, false);  // readers share
        try {
            MappedFile writer(path, true);
            ADD_FAILURE() << "a writer opened beside readers";
        } catch (const FileNotFound& error) {
            // 32 is ERROR_SHARING_VIOLATION. It arrives as FileNotFound too, so the code is what
            // tells a busy file from a missing one.
            EXPECT_EQ(error.ErrorCode(), 32u);
        }
    }
    // Both readers closed at the end of the block above; with either still open this would fail as
    // well.
    MappedFile writer(path, true);
    EXPECT_THROW(MappedFile(path, false), FileNotFound);
}

TEST(MappedFile, ViewsOutlivingTheirFileAreOrphanedSafely)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFileBytes(dir / "o.bin", WithRecord(64, 0, 32));
    // Declared outside the block so that it outlives the MappedFile, whose destruction must clear
    // the view's pointer and not leave it dangling.
    PackChunkRef kept;
    {
        MappedFile file((dir / "o.bin").wstring(), false);
        kept = file.MapChunk(0, false);
    }
    EXPECT_EQ(kept->Data(), nullptr);
    EXPECT_TRUE(kept->Bytes().empty());
    kept.Reset();  // frees the orphan without touching the dead file
}

TEST(MappedFile, FolderIsNotAFile)
{
    TestSupport::TempDir dir;
    try {
        MappedFile file(dir.Path().wstring(), false);
        ADD_FAILURE() << "opened a folder";
    } catch (const FileNotFound& error) {
        // 5 is ERROR_ACCESS_DENIED, which Windows gives when a folder is opened as if it were a
        // file.
        EXPECT_EQ(error.ErrorCode(), 5u);
    }
}

TEST(FileErrors, MessagesAreTheFixedTexts)
{
    // The text passed in is followed by ". Error Code: ", so a text that already ends in a period
    // shows two.
    EXPECT_STREQ(CannotMapFile("Unable to CreateFileMapping in MapFile.", 8, 0, 4096).what(),
                 "Unable to CreateFileMapping in MapFile.. Error Code: 8 Offset: 0 Size: 4096");
    EXPECT_STREQ(OutOfDiskSpace().what(), "Not enough space on the disk");
    EXPECT_STREQ(ZeroByteFileMap().what(), "An attempt was made to map a zero byte file");
    EXPECT_STREQ(TriedToWriteReadOnly().what(), "A write operation was performed on a read only object");
    EXPECT_STREQ(CorruptPackFile().what(), "The pack file has unrecoverable corruption and must be discarded");
    EXPECT_STREQ(CorruptPackFile(77, "bad").what(),
                 "The pack file has unrecoverable corruption and must be discarded (offset 77: bad)");
    EXPECT_STREQ(RunReclamation(5).what(), "The pack file has corruption that can be fixed by running reclamation");
    // The offset is kept as a value only; unlike CorruptPackFile with an offset, the message does
    // not mention it.
    EXPECT_EQ(RunReclamation(5).Offset(), 5u);
    EXPECT_EQ(InvalidPackFormat(3).FormatNumber(), 3u);
    const FileNotFound missing = MakeFileNotFound(L"Data/\u00E9\u4E2D.dat", 2);
    // Units above 0xFF do not narrow and are left out.
    EXPECT_STREQ(missing.what(), "Error opening file: Data/\xE9.dat");
    EXPECT_EQ(missing.ErrorCode(), 2u);
    // Every error is a std::runtime_error.
    const std::runtime_error& base = missing;
    EXPECT_NE(std::string(base.what()).find("Error opening"), std::string::npos);
}
