// The pack's writing side: the allocator's boundaries, add, replace and delete down
// nested directories, digests, and a seeded random run checked against a model.
#include "file/PackFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "app/Sha256.h"
#include "app/Strings.h"
#include "file/PackVerify.h"
#include "platform/Bytes.h"
#include "support/TestSupport.h"

using namespace File;

namespace {

// A new pack is 16 MiB (16,777,216 bytes) plus the 28 bytes that stand before the root record. The
// empty root takes bytes 28 to 77, so the first free block starts at 78 and has 16,777,244 - 78 =
// 16,777,166 bytes. The offsets written out in the tests follow from these numbers.
constexpr uint64_t kNewPackSize = 16'777'244;

std::string Read(PackFile& pack, std::wstring_view path)
{
    const auto data = PackFileData(*pack.OpenFile(path));
    return std::string(data.begin(), data.end());
}

Digest DigestOf(const std::string& text)
{
    return Utility::Sha256(text.data(), static_cast<uint32_t>(text.size()));
}

Digest DigestHex(const char* hex)
{
    Digest out{};
    // Two hex digits make one byte, so i = 0 reads "ba" as 186. Nothing checks the length of the
    // text: it must hold two digits for each byte, 64 for a 32-byte digest.
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(std::stoul(std::string(hex + 2 * i, 2), nullptr, 16));
    return out;
}

// A new pack with a freed 1000-byte record at 78 ahead of the rest of the first
// block at 1078: the FREE chain is [78 (1000 bytes), 1078 (16,776,166 bytes)].
std::unique_ptr<PackFile> PackWithTwoFreeBlocks(const std::wstring& path)
{
    auto pack = PackFile::Open(path, true);
    // The first request is served from the front of the one free block, so the record lands at 78.
    // Once freed it goes to the head of the chain and is not merged with the block at 1078 that it
    // touches; the allocator cases need the two to stay apart.
    const PackChunkRef record = pack->AllocateRecord(1000);
    EXPECT_EQ(record->Offset(), 78u);
    pack->FreeRecord(record);
    return pack;
}

}  // namespace

// The cases sit on either side of two limits. A free block serves a request if it fits exactly or
// leaves at least 46 bytes for a new free block; otherwise the search goes on. With 1000 bytes at
// 78, a request of 954 leaves 46 and splits the block, while 955 leaves 45 and goes to 1078.
TEST(PackWriting, AllocatorSplitAndGrowBoundaries)
{
    struct Case {
        const char* name;
        uint32_t size;
        uint64_t offset;
        // Bytes added to the file. The pack grows by 16 MiB when more than 46 bytes would be left
        // over: 16,777,216 - 16,777,169 = 47 becomes a free block. A request of 16,777,170 would
        // leave 46, and the pack grows by just that request with nothing left for the chain.
        uint64_t growth;
        // The chain from its head. std::list compares in order, so a case also fails if the right
        // blocks stand in the wrong places. A split keeps the block's place, whereas what is left
        // of new growth goes to the head.
        std::list<uint64_t> freeList;
        std::map<uint64_t, uint32_t> freeBlocks;  // offset -> length
    };
    const uint64_t end = kNewPackSize;
    const std::vector<Case> cases = {
        {"exact fit is taken whole", 1000, 78, 0, {1078}, {{1078, 16'776'166}}},
        {"45 bytes over is left alone", 955, 1078, 0, {78, 2033}, {{78, 1000}, {2033, 16'775'211}}},
        {"1 byte over is left alone", 999, 1078, 0, {78, 2077}, {{78, 1000}, {2077, 16'775'167}}},
        {"46 bytes over is split in place", 954, 78, 0, {1032, 1078}, {{1032, 46}, {1078, 16'776'166}}},
        {"exact fit of the big block", 16'776'166, 1078, 0, {78}, {{78, 1000}}},
        {"no fit grows by 16 MiB", 16'776'121, end, 16'777'216, {end + 16'776'121, 78, 1078},
         {{78, 1000}, {end + 16'776'121, 1095}, {1078, 16'776'166}}},
        {"largest request that grows by 16 MiB", 16'777'169, end, 16'777'216, {end + 16'777'169, 78, 1078},
         {{end + 16'777'169, 47}, {78, 1000}, {1078, 16'776'166}}},
        {"smallest request that grows by itself", 16'777'170, end, 16'777'170, {78, 1078},
         {{78, 1000}, {1078, 16'776'166}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::wstring path = (dir / "p.dskp").wstring();
        {
            auto pack = PackWithTwoFreeBlocks(path);
            const PackChunkRef record = pack->AllocateRecord(c.size);
            EXPECT_EQ(record->Offset(), c.offset);
            EXPECT_EQ(record->Length(), c.size);
            EXPECT_EQ(Platform::ByteReader(record->Bytes(), L"r").U32At(0), c.size);
            EXPECT_EQ(pack->Mapped().GetSize(), end + c.growth);
            EXPECT_EQ(pack->FreeList(), c.freeList);
            EXPECT_EQ(pack->FreeBlocks(), c.freeBlocks);
        }
        // The chain on disk says the same.
        const auto reopened = PackFile::Open(path, true);
        EXPECT_EQ(reopened->FreeList(), c.freeList);
        EXPECT_EQ(reopened->FreeBlocks(), c.freeBlocks);
    }
}

TEST(PackWriting, CreatingANestedFileBuildsBottomUpAndSwapsTheRoot)
{
    TestSupport::TempDir dir;
    const std::wstring path = (dir / "p.dskp").wstring();
    {
        auto pack = PackFile::Open(path, true);
        // The record is already linked into the tree when it is returned, and the caller still has
        // to fill in the data, exactly as many bytes as were asked for.
        PackChunkRef record = pack->CreateOrReplaceFile(L"a/b/c.txt", 3);
        std::memcpy(PackFileWritableData(*record).data(), "xyz", 3);
        // FILE (59 bytes), then b and a (64 each), then the root with one entry more (62).
        EXPECT_EQ(record->Offset(), 78u);
        // 44 fixed bytes, 2 x 6 for the five-letter name and 3 of data make 59. A directory
        // without name or entries takes 50; a letter adds 2 and an entry 12, which gives 64 for b
        // and 62 for the root. The records lie end to end: 78 + 59 = 137, 137 + 64 = 201, 201 + 64
        // = 265.
        EXPECT_EQ(record->Length(), 59u);
        EXPECT_EQ(pack->FindRecord(L"a/b")->Offset(), 137u);
        EXPECT_EQ(pack->FindRecord(L"a")->Offset(), 201u);
        EXPECT_EQ(pack->RootOffset(), 265u);
        EXPECT_EQ(pack->FindRecord(L"")->Length(), 62u);
        // The old root is the head of the FREE chain.
        EXPECT_EQ(pack->FreeList(), (std::list<uint64_t>{28, 327}));
        // The new root ends at 265 + 62 = 327, and 16,777,244 - 327 = 16,776,917 bytes remain. The
        // old root's 50 bytes have no room for an entry, so they are freed once the longer root
        // has taken over.
        EXPECT_EQ(pack->FreeBlocks(), (std::map<uint64_t, uint32_t>{{28, 50}, {327, 16'776'917}}));
    }
    const auto pack = PackFile::Open(path, false);
    // Lookup ignores case, but the record keeps the spelling it was created with.
    EXPECT_EQ(Read(*pack, L"A/B/C.TXT"), "xyz");
    EXPECT_EQ(PackRecordName(*pack->FindRecord(L"a/b")), L"b");
    const PackReport report = VerifyPack(*pack);
    EXPECT_EQ(report.files, 1u);
    EXPECT_EQ(report.directories, 3u);
    EXPECT_EQ(report.freeRecords, 2u);
}

TEST(PackWriting, DeletingTheOnlyFileRemovesItsEmptyDirectories)
{
    TestSupport::TempDir dir;
    auto pack = PackFile::Open((dir / "p.dskp").wstring(), true);
    pack->WriteFile(L"keep.txt", TestSupport::TextBytes("keep"));
    pack->WriteFile(L"a/b/f.txt", TestSupport::TextBytes("gone"));
    const uint64_t a = pack->FindRecord(L"a")->Offset();
    const uint64_t b = pack->FindRecord(L"a/b")->Offset();
    const uint64_t f = pack->FindRecord(L"a/b/f.txt")->Offset();
    const uint64_t root = pack->RootOffset();
    pack->DeleteFile(L"A/b/F.txt");
    EXPECT_FALSE(pack->IsDirectory(L"a"));
    EXPECT_FALSE(pack->IsFile(L"a/b/f.txt"));
    EXPECT_EQ(Read(*pack, L"keep.txt"), "keep");
    EXPECT_EQ(pack->OpenDirectory(L"").Count(), 1u);
    EXPECT_NE(pack->RootOffset(), root);
    // The tree goes bottom up, then the old root.
    auto freed = pack->FreeList();
    // A freed record goes to the head of the chain, so the list reads backwards in time: f was
    // freed first, then b, a and the old root. The blocks behind these four are cut off. The
    // offsets were taken before the delete because the paths are gone afterwards.
    freed.resize(4);
    EXPECT_EQ(freed, (std::list<uint64_t>{root, a, b, f}));
    VerifyPack(*pack);
}

TEST(PackWriting, DeletingKeepsDirectoriesThatStillHoldSomething)
{
    TestSupport::TempDir dir;
    auto pack = PackFile::Open((dir / "p.dskp").wstring(), true);
    // Each file holds its own path as its data, so a read that reaches the wrong record shows up
    // in the comparison.
    for (const wchar_t* file : {L"a/b/f.txt", L"a/b/g.txt", L"a/h.txt", L"z/only/deep/i.txt", L"z/j.txt"})
        pack->WriteFile(file, TestSupport::TextBytes(Utility::NarrowString(file)));
    pack->DeleteFile(L"a/b/f.txt");
    EXPECT_EQ(Read(*pack, L"a/b/g.txt"), "a/b/g.txt");
    EXPECT_FALSE(pack->IsFile(L"a/b/f.txt"));
    // A chain of single-entry directories goes with its file; z stays for z/j.txt.
    pack->DeleteFile(L"z/only/deep/i.txt");
    EXPECT_FALSE(pack->IsDirectory(L"z/only"));
    EXPECT_EQ(Read(*pack, L"z/j.txt"), "z/j.txt");
    // A directory goes with everything below it.
    pack->DeleteFile(L"a");
    EXPECT_FALSE(pack->IsDirectory(L"a"));
    EXPECT_FALSE(pack->IsFile(L"a/h.txt"));
    EXPECT_EQ(Read(*pack, L"z/j.txt"), "z/j.txt");
    const PackReport report = VerifyPack(*pack);
    EXPECT_EQ(report.files, 1u);
    EXPECT_EQ(report.directories, 2u);
    // None of these may remove anything: a path already deleted, an unknown name, a step through a
    // file, a missing file in a live directory, the root itself, and a path with an empty step,
    // which is not read as z/j.txt.
    for (const wchar_t* missing : {L"a", L"nothing", L"z/j.txt/x", L"z/none.txt", L"", L"z//j.txt"}) {
        SCOPED_TRACE(Utility::NarrowString(missing));
        EXPECT_THROW(pack->DeleteFile(missing), FileNotFound);
    }
}

TEST(PackWriting, ReplacingInPlaceOrMoving)
{
    TestSupport::TempDir dir;
    auto pack = PackFile::Open((dir / "p.dskp").wstring(), true);
    pack->WriteFile(L"d/f.bin", TestSupport::TextBytes("12345"));
    // Digests are filled in first, because otherwise a zeroed digest would look the same as one
    // that had not been set yet.
    pack->UpdateDigests();
    const uint64_t first = pack->FindRecord(L"d/f.bin")->Offset();

    // Same size through CreateOrReplaceFile: the record is reused and its digest zeroed.
    {
        // The data is about to be overwritten, so the record's digest no longer holds, and neither
        // does the root's, which is built from the digests below it. Both are cleared before the
        // caller writes.
        const PackChunkRef same = pack->CreateOrReplaceFile(L"D/F.BIN", 5);
        EXPECT_EQ(same->Offset(), first);
        EXPECT_EQ(PackRecordDigest(*same), Digest{});
        std::memcpy(PackFileWritableData(*same).data(), "abcde", 5);
    }
    EXPECT_EQ(Read(*pack, L"d/f.bin"), "abcde");
    EXPECT_FALSE(pack->HasRootDigest());

    // Another size: the file moves and the old record heads the FREE chain.
    {
        const PackChunkRef moved = pack->CreateOrReplaceFile(L"d/f.bin", 7);
        EXPECT_NE(moved->Offset(), first);
        std::memcpy(PackFileWritableData(*moved).data(), "1234567", 7);
    }
    EXPECT_EQ(pack->FreeList().front(), first);
    EXPECT_EQ(Read(*pack, L"d/f.bin"), "1234567");

    // WriteFile never overwrites live bytes, even at the same size.
    const uint64_t before = pack->FindRecord(L"d/f.bin")->Offset();
    // CreateOrReplaceFile would reuse the record for these 7 bytes. WriteFile takes a new one and
    // frees the old, which is what lets the crash test at the end expect either the old or the new
    // contents.
    pack->WriteFile(L"d/f.bin", TestSupport::TextBytes("7654321"));
    EXPECT_NE(pack->FindRecord(L"d/f.bin")->Offset(), before);
    EXPECT_EQ(pack->FreeList().front(), before);
    EXPECT_EQ(Read(*pack, L"d/f.bin"), "7654321");
    // An empty file has no data pointer at all.
    pack->WriteFile(L"d/empty", std::vector<uint8_t>{});
    EXPECT_EQ(Read(*pack, L"d/empty"), "");
    // The five-letter name takes 2 x 6 bytes, so the record has 56 bytes and no data.
    EXPECT_EQ(pack->OpenFile(L"d/empty")->Length(), 44u + 2 * 6);
    VerifyPack(*pack);
}

TEST(PackWriting, RefusesWritesThatWouldLoseData)
{
    TestSupport::TempDir dir;
    const std::wstring path = (dir / "p.dskp").wstring();
    {
        auto pack = PackFile::Open(path, true);
        pack->WriteFile(L"dir/inner.txt", TestSupport::TextBytes("inner"));
        pack->WriteFile(L"file.txt", TestSupport::TextBytes("file"));
        // A file over a directory would swallow the directory.
        EXPECT_THROW(pack->WriteFile(L"dir", TestSupport::TextBytes("x")), FileNotFound);
        EXPECT_THROW(pack->CreateOrReplaceFile(L"DIR", 5), FileNotFound);
        // A path through a file.
        EXPECT_THROW(pack->WriteFile(L"file.txt/x", TestSupport::TextBytes("x")), FileNotFound);
        // ADD_FAILURE is needed because a call that returned normally would otherwise let the test
        // pass in silence.
        try {
            pack->CreateOrReplaceFile(L"", 1);
            ADD_FAILURE() << "empty path accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Path to CreateFile is empty");
        }
        EXPECT_THROW(pack->WriteFile(L"a//b", TestSupport::TextBytes("x")), std::invalid_argument);
        EXPECT_EQ(Read(*pack, L"dir/inner.txt"), "inner");
        EXPECT_EQ(Read(*pack, L"file.txt"), "file");
    }
    auto pack = PackFile::Open(path, false);
    EXPECT_THROW(pack->CreateOrReplaceFile(L"x", 1), TriedToWriteReadOnly);
    EXPECT_THROW(pack->WriteFile(L"x", TestSupport::TextBytes("x")), TriedToWriteReadOnly);
    EXPECT_THROW(pack->DeleteFile(L"file.txt"), TriedToWriteReadOnly);
    EXPECT_THROW(pack->UpdateDigests(), TriedToWriteReadOnly);
    EXPECT_THROW(pack->AllocateRecord(64), TriedToWriteReadOnly);
    // The list is empty on a read-only pack although the file does hold free space; VerifyPack
    // still counts the free records of such a pack, as the nested file test shows.
    EXPECT_TRUE(pack->FreeList().empty());
}

TEST(PackWriting, NamesThatShareAHashNeverReplaceEachOther)
{
    // Two names found by search to share their MurmurHash2.
    ASSERT_EQ(PackPathHash(L"f152952.txt"), PackPathHash(L"f186655.txt"));
    ASSERT_EQ(PackPathHash(L"f152952.txt"), 0x03a178b6u);
    TestSupport::TempDir dir;
    auto pack = PackFile::Open((dir / "p.dskp").wstring(), true);
    // The first name stands once as a file inside d and once as a directory at the root, so the
    // collision is met both at the last step of a path and at a step on the way.
    pack->WriteFile(L"d/f152952.txt", TestSupport::TextBytes("first"));
    pack->WriteFile(L"f152952.txt/inner", TestSupport::TextBytes("inner"));
    try {
        pack->WriteFile(L"d/f186655.txt", TestSupport::TextBytes("second"));
        ADD_FAILURE() << "the second name replaced the first";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "The name \"f186655.txt\" shares its hash with \"f152952.txt\" already in the pack");
    }
    // Five is the length of "first", so a lookup by hash alone would hand back the existing record
    // for reuse in place.
    EXPECT_THROW(pack->CreateOrReplaceFile(L"D/F186655.TXT", 5), std::invalid_argument);
    EXPECT_THROW(pack->WriteFile(L"f186655.txt/x", TestSupport::TextBytes("x")), std::invalid_argument);
    EXPECT_THROW(pack->DeleteFile(L"d/f186655.txt"), FileNotFound);
    EXPECT_THROW(pack->DeleteFile(L"f186655.txt"), FileNotFound);
    EXPECT_EQ(Read(*pack, L"d/f152952.txt"), "first");
    EXPECT_EQ(Read(*pack, L"f152952.txt/inner"), "inner");
    // The stored name's own spelling in another case still replaces it.
    pack->WriteFile(L"D/F152952.TXT", TestSupport::TextBytes("again"));
    EXPECT_EQ(Read(*pack, L"d/f152952.txt"), "again");
    VerifyPack(*pack);
}

TEST(PackWriting, DigestsCoverDataAndChildrenInStoredOrder)
{
    TestSupport::TempDir dir;
    const std::wstring path = (dir / "p.dskp").wstring();
    auto pack = PackFile::Open(path, true);
    pack->WriteFile(L"a.txt", TestSupport::TextBytes("abc"));
    pack->WriteFile(L"d/e.txt", TestSupport::TextBytes(""));
    pack->WriteFile(L"trusted.txt", TestSupport::TextBytes("anything"));
    // A digest already present is trusted, not recomputed.
    Digest marker;
    marker.fill(0x11);
    {
        const PackChunkRef trusted = pack->FindRecord(L"trusted.txt", true);
        // The digest takes the 32 bytes from offset 12 and ends where the 44 fixed bytes of a FILE
        // record end. A value other than zero counts as present.
        std::memcpy(trusted->WritableData() + 12, marker.data(), marker.size());
    }
    EXPECT_FALSE(pack->HasRootDigest());
    pack->UpdateDigests();
    EXPECT_TRUE(pack->HasRootDigest());

    // These two are the well-known SHA-256 values of "abc" and of no data, written out so that the
    // check does not depend on Utility::Sha256.
    EXPECT_EQ(PackRecordDigest(*pack->OpenFile(L"a.txt")),
              DigestHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(PackRecordDigest(*pack->OpenFile(L"d/e.txt")),
              DigestHex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(PackRecordDigest(*pack->OpenFile(L"trusted.txt")), marker);
    const Digest e = DigestOf("");
    EXPECT_EQ(PackRecordDigest(*pack->FindRecord(L"d")), Utility::Sha256(e.data(), 32));

    std::string concatenated;
    auto cursor = pack->OpenDirectory(L"");
    // A directory's digest is the SHA-256 of its children's digests joined in the order the cursor
    // gives, so another order would change it. The three children a.txt, d and trusted.txt make 3
    // x 32 = 96 bytes.
    for (; !cursor.AtEnd(); cursor.Next()) {
        const Digest child = PackRecordDigest(*cursor.Current());
        concatenated.append(child.begin(), child.end());
    }
    EXPECT_EQ(concatenated.size(), 96u);
    EXPECT_EQ(PackRecordDigest(*pack->FindRecord(L"")), DigestOf(concatenated));

    // A write zeroes the digests on its path and nowhere else.
    pack->WriteFile(L"d/new.txt", TestSupport::TextBytes("n"));
    EXPECT_FALSE(pack->HasRootDigest());
    EXPECT_EQ(PackRecordDigest(*pack->FindRecord(L"d")), Digest{});
    EXPECT_EQ(PackRecordDigest(*pack->OpenFile(L"d/e.txt")), e);
    pack->UpdateDigests();
    EXPECT_EQ(PackRecordDigest(*pack->OpenFile(L"d/new.txt")), DigestOf("n"));
    // The trusted marker is no digest of its data, and verification says so.
    try {
        VerifyPack(*pack);
        ADD_FAILURE() << "the marker passed";
    } catch (const CorruptPackFile& error) {
        // The error must point at the file record and not at the root, whose digest was built from
        // the marker and so agrees with it.
        EXPECT_EQ(error.Offset(), std::optional<uint64_t>(pack->OpenFile(L"trusted.txt")->Offset()));
    }
}

TEST(PackWriting, VerifyCatchesADigestThatNoLongerMatches)
{
    TestSupport::TempDir dir;
    auto pack = PackFile::Open((dir / "p.dskp").wstring(), true);
    pack->WriteFile(L"x/y.txt", TestSupport::TextBytes("data"));
    pack->UpdateDigests();
    VerifyPack(*pack);
    const PackChunkRef record = pack->FindRecord(L"x/y.txt", true);
    // Writing through the record leaves its digest as it was, unlike CreateOrReplaceFile, which
    // zeroes it. The digests of x and the root still match what they cover, so the error has to
    // name the file.
    PackFileWritableData(*record)[0] = 'D';
    try {
        VerifyPack(*pack);
        ADD_FAILURE() << "a changed file passed";
    } catch (const CorruptPackFile& error) {
        EXPECT_EQ(error.Offset(), std::optional<uint64_t>(record->Offset()));
    }
}

// A seeded random run of writes, replacements and deletions, checked against an
// in-memory model after every step and across reopenings.
TEST(PackWriting, RandomWritesMatchAModelAcrossReopens)
{
    TestSupport::TempDir dir;
    const std::wstring path = (dir / "p.dskp").wstring();
    // std::mt19937 gives the same numbers for the same seed, so a failure repeats at the step that
    // SCOPED_TRACE names.
    std::mt19937 random(20261213);
    // Some folders lie inside others, and twelve names in each of the six give 72 possible files,
    // so many of the writes hit a file that exists.
    const std::vector<std::wstring> folders = {L"", L"Data/", L"Data/Sub/", L"Art/Textures/", L"Art/", L"Deep/a/b/c/"};
    std::map<std::wstring, std::string> model;  // lower-case path -> bytes
    auto lower = [](std::wstring text) { return Utility::ToLower(text); };
    // VerifyPack calls back for each file it finds. Paths are lowered on both sides because half
    // the writes use upper case, and comparing whole maps finds files that should be gone as well
    // as missing ones.
    auto check = [&](PackFile& pack) {
        std::map<std::wstring, std::string> seen;
        VerifyPack(pack, [&](const std::wstring& file, const PackChunkView& record) {
            const auto data = PackFileData(record);
            seen[lower(file)] = std::string(data.begin(), data.end());
        });
        ASSERT_EQ(seen, model);
    };

    auto pack = PackFile::Open(path, true);
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        // Out of ten values, 0 to 5 write, 6 to 8 delete one file and 9 deletes a folder. An empty
        // model forces a write, because the delete branch takes a remainder by model.size(), which
        // must not be zero.
        const int action = static_cast<int>(random() % 10);
        if (action < 6 || model.empty()) {
            std::wstring file = folders[random() % folders.size()] + L"f" + std::to_wstring(random() % 12) + L".bin";
            if (random() % 2) file = Utility::ToUpper(file);
            std::string data(random() % 3000, '\0');
            for (char& c : data) c = static_cast<char>(random());
            if (action == 5) {
                const PackChunkRef record = pack->CreateOrReplaceFile(file, static_cast<uint32_t>(data.size()));
                std::memcpy(PackFileWritableData(*record).data(), data.data(), data.size());
            } else {
                pack->WriteFile(file, TestSupport::TextBytes(data));
            }
            model[lower(file)] = data;
        } else if (action < 9) {
            auto victim = model.begin();
            std::advance(victim, random() % model.size());
            const std::wstring file = victim->first;
            pack->DeleteFile(file);
            model.erase(file);
        } else {
            // A whole folder, when the model has one.
            const std::wstring folder = lower(folders[1 + random() % (folders.size() - 1)]);
            const bool exists = std::any_of(model.begin(), model.end(),
                                            [&](const auto& entry) { return entry.first.rfind(folder, 0) == 0; });
            if (!exists) {
                // The step ends here, so the check and a reopening due at this step are left out.
                EXPECT_THROW(pack->DeleteFile(folder), FileNotFound);
                continue;
            }
            pack->DeleteFile(folder);
            std::erase_if(model, [&](const auto& entry) { return entry.first.rfind(folder, 0) == 0; });
        }
        check(*pack);
        // This comes true at steps 149, 299, 449 and 599. The free lists are copied first and the
        // pack is closed before it is opened again, so memory is compared with what was stored.
        if (step % 150 == 149) {
            const std::list<uint64_t> freeList = pack->FreeList();
            const auto freeBlocks = pack->FreeBlocks();
            pack.reset();
            pack = PackFile::Open(path, true);
            EXPECT_EQ(pack->FreeList(), freeList);
            EXPECT_EQ(pack->FreeBlocks(), freeBlocks);
            check(*pack);
        }
    }
    pack->UpdateDigests();
    pack.reset();
    const auto readOnly = PackFile::Open(path, false);
    check(*readOnly);
    EXPECT_TRUE(readOnly->HasRootDigest());
    EXPECT_GT(VerifyPack(*readOnly).digestsChecked, 0u);
}

// A new pack whose making was cut short is made again when it is next opened.
TEST(PackWriting, ACrashWhileMakingANewPackIsMadeGoodOnTheNextOpen)
{
    TestSupport::TempDir dir;
    const std::wstring path = (dir / "p.dskp").wstring();
    const uint64_t start = Testing::FlushCount();
    // A first run counts the flushes. The returned pack is a temporary, so it is closed again
    // before the count is read.
    PackFile::Open(path, true);
    const uint64_t flushes = Testing::FlushCount() - start;
    ASSERT_GE(flushes, 4u);
    for (uint64_t crashAt = 0; crashAt < flushes; ++crashAt) {
        for (bool writable : {false, true}) {
            SCOPED_TRACE(testing::Message() << crashAt << (writable ? " writable" : " read-only"));
            std::filesystem::remove(dir / "p.dskp");
            // The countdown is set before Open and switched off with -1 right after, so the second
            // Open runs undisturbed. As crashAt stays below the counted flushes, the first Open
            // has to throw.
            Testing::CrashAfterFlushes(static_cast<int64_t>(crashAt));
            EXPECT_THROW(PackFile::Open(path, true), Testing::SimulatedCrash);
            Testing::CrashAfterFlushes(-1);
            std::unique_ptr<PackFile> pack;
            // Opening read-only must give a finished new pack as well, with the root at 28, free
            // space from 78 and the full size.
            ASSERT_NO_THROW(pack = PackFile::Open(path, writable));
            EXPECT_EQ(pack->RootOffset(), 28u);
            EXPECT_EQ(pack->FirstFreeOffset(), 78u);
            EXPECT_EQ(pack->Mapped().GetSize(), kNewPackSize);
            EXPECT_EQ(VerifyPack(*pack).freeRecords, 1u);
        }
    }
}

// A crash between any two writes must leave a pack that opens, with every other file
// intact and the file under change either old or new.
TEST(PackWriting, ACrashBetweenAnyTwoWritesLeavesAPackThatOpens)
{
    TestSupport::TempDir dir;
    const auto base = dir / "base.dskp";
    const std::map<std::wstring, std::string> before = {
        {L"keep.txt", "keep"}, {L"a/b/old.txt", "old contents"}, {L"a/b/other.txt", "other"},
        {L"z/only/deep.txt", "deep"}};
    {
        auto pack = PackFile::Open(base.wstring(), true);
        for (const auto& [path, data] : before) pack->WriteFile(path, TestSupport::TextBytes(data));
        // Use up the first block so that one operation also grows the file.
        pack->AllocateRecord(16'777'166 - 2000);
    }
    struct Case {
        const char* name;
        std::function<void(PackFile&)> operation;
        std::map<std::wstring, std::string> after;
    };
    auto with = [&](std::initializer_list<std::pair<const std::wstring, std::string>> changes,
                    std::initializer_list<std::wstring> removed) {
        auto state = before;
        for (const auto& path : removed) state.erase(path);
        for (const auto& change : changes) state[change.first] = change.second;
        return state;
    };
    const std::string big(5000, 'B');
    // "old contents" and "new contents" both have 12 characters, which makes the third case a
    // replacement at the same size. UpdateDigests changes no file, so its expected state is the
    // starting one.
    const std::vector<Case> cases = {
        {"add down new directories", [&](PackFile& p) { p.WriteFile(L"a/new/dir/n.txt", TestSupport::TextBytes("new")); },
         with({{L"a/new/dir/n.txt", "new"}}, {})},
        {"replace with another size", [&](PackFile& p) { p.WriteFile(L"a/b/old.txt", TestSupport::TextBytes(big)); },
         with({{L"a/b/old.txt", big}}, {})},
        {"replace with the same size", [&](PackFile& p) { p.WriteFile(L"a/b/old.txt", TestSupport::TextBytes("new contents")); },
         with({{L"a/b/old.txt", "new contents"}}, {})},
        {"delete a file", [&](PackFile& p) { p.DeleteFile(L"a/b/old.txt"); }, with({}, {L"a/b/old.txt"})},
        {"delete a chain of directories", [&](PackFile& p) { p.DeleteFile(L"z/only/deep.txt"); },
         with({}, {L"z/only/deep.txt"})},
        {"digests", [&](PackFile& p) { p.UpdateDigests(); }, before},
    };
    auto contents = [](PackFile& pack) {
        std::map<std::wstring, std::string> seen;
        VerifyPack(
            pack,
            [&](const std::wstring& path, const PackChunkView& record) {
                const auto data = PackFileData(record);
                seen[path] = std::string(data.begin(), data.end());
            },
            false);
        return seen;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // How many flushes the whole operation makes.
        const auto copy = dir / "copy.dskp";
        std::filesystem::copy_file(base, copy, std::filesystem::copy_options::overwrite_existing);
        uint64_t flushes = 0;
        {
            auto pack = PackFile::Open(copy.wstring(), true);
            // Counting begins after Open. The loop below arms the crash at the same point, so
            // crashAt 0 strikes the operation's own first flush.
            const uint64_t start = Testing::FlushCount();
            c.operation(*pack);
            flushes = Testing::FlushCount() - start;
            EXPECT_EQ(contents(*pack), c.after);
        }
        ASSERT_GT(flushes, 0u);
        for (uint64_t crashAt = 0; crashAt < flushes; ++crashAt) {
            SCOPED_TRACE(crashAt);
            std::filesystem::copy_file(base, copy, std::filesystem::copy_options::overwrite_existing);
            {
                auto pack = PackFile::Open(copy.wstring(), true);
                Testing::CrashAfterFlushes(static_cast<int64_t>(crashAt));
                EXPECT_THROW(c.operation(*pack), Testing::SimulatedCrash);
                // Switched off while the pack is still open, so neither closing it nor opening it
                // again meets the simulated crash.
                Testing::CrashAfterFlushes(-1);
            }
            std::unique_ptr<PackFile> reopened;
            ASSERT_NO_THROW(reopened = PackFile::Open(copy.wstring(), true));
            const auto seen = contents(*reopened);
            EXPECT_TRUE(seen == before || seen == c.after);
            // The reopened pack takes further writes.
            reopened->WriteFile(L"later.txt", TestSupport::TextBytes("later"));
            EXPECT_EQ(Read(*reopened, L"later.txt"), "later");
        }
    }
}
