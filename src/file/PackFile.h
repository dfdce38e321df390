// The pack file "Content.dskp": a tree of directory and file records inside one
// memory-mapped file, found by 32-bit hashes of ASCII-folded path components.
// Reading: open, look a path up, walk a directory, list by wildcard pattern.
// Writing (a pack opened writable): add, replace and delete files, digests.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file/Exceptions.h"
#include "file/MappedFile.h"

namespace File {

// Record layout.
namespace Pack {
constexpr uint32_t kFormatNumber = 2;
constexpr uint32_t kHeaderLength = 28;
constexpr uint32_t kDirectoryFixed = 48;  // length, tag, name length, entry count, digest
constexpr uint32_t kFileFixed = 44;       // length, tag, name length, digest
constexpr uint32_t kFreeFixed = 16;       // length, tag, next offset
constexpr uint32_t kEntrySize = 12;       // hash, offset
constexpr uint32_t kDigestSize = 32;
constexpr uint32_t kGrowthStep = 0x1000000;
// A free block is split only when the rest can hold a FREE record and a small file.
constexpr uint32_t kSplitMargin = 46;
}  // namespace Pack

using Digest = std::array<uint8_t, Pack::kDigestSize>;

// The hash of one path component: its units up to the next '/', '\\' or zero unit,
// 'A'-'Z' folded to 'a'-'z', as UTF-16LE bytes, MurmurHash2 with seed 0.
uint32_t PackPathHash(std::wstring_view component);

// Splits at '/' and '\\'; a trailing separator is ignored; two separators in a row
// give an empty component; the empty path has no components.
std::vector<std::wstring_view> SplitPackPath(std::wstring_view path);

// The tag of a record ("PDIR", "FILE", "FREE", "DSKP" or whatever the bytes say).
std::string_view PackRecordTag(const PackChunkView& record);
// The stored name of a PDIR or FILE record (without its zero unit); empty for any
// other record. CorruptPackFile when the name does not fit the record.
std::wstring PackRecordName(const PackChunkView& record);
// The data bytes of a FILE record. They move when a writable pack grows.
std::span<const uint8_t> PackFileData(const PackChunkView& record);
std::span<uint8_t> PackFileWritableData(const PackChunkView& record);
// The stored digest of a PDIR or FILE record.
Digest PackRecordDigest(const PackChunkView& record);

// The index of the entry with this hash in a directory record (the last of equal
// hashes), or the entry count when there is none.
uint32_t FindPackEntry(const PackChunkView& directory, uint32_t hash);

struct PackEntry {
    uint32_t hash = 0;
    uint64_t offset = 0;  // 0 = an empty slot, treated as absent
};
// Every entry of a directory record, checked against the record and the file.
std::vector<PackEntry> PackDirectoryEntries(const PackChunkView& directory);

// A position inside one directory.
class PackDirectoryCursor {
public:
    PackDirectoryCursor(MappedFileInterface& file, PackChunkRef directory, bool writable);

    // The child at the current index, mapped with the cursor's writable flag; null at
    // the end and for an empty slot (an entry with offset 0).
    PackChunkRef Current() const;
    uint32_t Index() const { return index_; }
    void SetIndex(uint32_t index) { index_ = index; }
    void Next() { ++index_; }
    uint32_t Count() const { return count_; }
    bool AtEnd() const { return index_ >= count_; }
    const PackChunkRef& Directory() const { return directory_; }

private:
    MappedFileInterface* file_;
    PackChunkRef directory_;
    bool writable_;
    uint32_t count_;
    uint32_t index_ = 0;
};

// A wildcard listing: FILE records whose path matches the pattern component by
// component ('*' once per component; ASCII case ignored), depth-first in stored
// order.
class DirectoryListing {
public:
    // The current result's path, spelled as the pack stores it; empty when done.
    const std::wstring& Current() const { return current_; }
    void Advance();
    bool IsLive() const { return !stack_.empty(); }

private:
    friend class PackFile;
    struct Resume {
        size_t nextComponent;
        PackDirectoryCursor cursor;
        std::wstring component;
        size_t star;
        std::wstring prefix;
    };
    DirectoryListing(MappedFileInterface& file, std::vector<std::wstring> components)
        : file_(&file), components_(std::move(components)) {}
    bool Descend(std::wstring prefix, PackChunkRef record, size_t index);
    bool MoveToMatch(Resume& point);

    MappedFileInterface* file_;
    std::vector<std::wstring> components_;
    std::vector<Resume> stack_;
    std::wstring current_;
    std::set<uint64_t> expanded_;  // directories a '*' has walked
};

class PackFile {
public:
    // Opens the pack, creating an empty one when the file is missing or empty.
    // InvalidPackFormat for a bad header, CorruptPackFile for a bad root,
    // RunReclamation for a broken FREE chain (writable only), FileNotFound when the
    // system will not open the file (another writer holds it, no permission, ...).
    static std::unique_ptr<PackFile> Open(std::wstring_view path, bool writable);
    ~PackFile();
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;

    bool Writable() const { return writable_; }
    MappedFileInterface& Mapped() { return *file_; }

    // The record the path names, of any tag, or null when any part is missing. A
    // writable walk maps every record writable (TriedToWriteReadOnly on a read-only
    // pack).
    PackChunkRef FindRecord(std::wstring_view path, bool writable = false);
    // The FILE record of the path; FileNotFound otherwise. PackFileData gives its bytes.
    PackChunkRef OpenFile(std::wstring_view path);
    // A cursor at the first entry of the directory; the empty path is the root.
    PackDirectoryCursor OpenDirectory(std::wstring_view path);
    bool IsFile(std::wstring_view path);
    bool IsDirectory(std::wstring_view path);
    DirectoryListing List(std::wstring_view pattern);

    // Writing. The returned view is the FILE record; the caller writes exactly
    // `dataSize` bytes into PackFileWritableData and releases it. The directory
    // points at the record before the data is written, so prefer WriteFile.
    PackChunkRef CreateOrReplaceFile(std::wstring_view path, uint32_t dataSize);
    // A FILE record named after the path's last component that no directory points at:
    // the caller fills PackFileWritableData, then links it with LinkFile or frees it
    // with FreeRecord, so that the file of the path stays as it was until then.
    PackChunkRef CreateUnlinkedFile(std::wstring_view path, uint32_t dataSize);
    // Points the path at a record of CreateUnlinkedFile, freeing the file it replaces.
    void LinkFile(std::wstring_view path, const PackChunkRef& record);
    // Writes a whole file so that a crash at any point leaves the old file or the
    // new one: the new record is complete before any directory points at it.
    void WriteFile(std::wstring_view path, std::span<const uint8_t> data);
    // Removes a file or a directory with everything below it, and every directory
    // that this leaves empty.
    void DeleteFile(std::wstring_view path);
    // Computes every zero digest from the root down; non-zero digests are trusted.
    void UpdateDigests();
    // The same digests computed into memory alone, for a pack that is only read: the
    // file stays as it is and RecordDigest answers the computed ones.
    void RepairDigestsInMemory();
    bool HasRootDigest();
    // A record's digest: the one the file holds, or the one RepairDigestsInMemory
    // computed in its place.
    Digest RecordDigest(const PackChunkView& record) const;

    // The building blocks of writing.
    PackChunkRef AllocateRecord(uint32_t size);
    void FreeRecord(const PackChunkRef& record);
    void FreeTree(const PackChunkRef& record);
    void SetEntryOffset(const PackChunkRef& directory, std::wstring_view childName, uint64_t offset);

    uint64_t RootOffset() const;
    uint64_t FirstFreeOffset() const;
    // Writable packs: the FREE records in chain order.
    const std::list<uint64_t>& FreeList() const { return freeList_; }
    // Writable packs: each FREE record's offset and length, as the index holds them.
    std::map<uint64_t, uint32_t> FreeBlocks() const;

private:
    PackFile(std::wstring path, bool writable);
    void Initialise();
    bool InitialisationWasCut() const;
    void CheckHeader();
    void LoadFreeList();
    PackChunkRef MapRoot(bool writable);
    uint64_t FindOffset(std::wstring_view path);
    void SetRootOffset(uint64_t offset);
    void SetFirstFreeOffset(uint64_t offset);
    void SetNextFree(uint64_t recordOffset, uint64_t next);
    void UnlinkFree(std::list<uint64_t>::iterator position, uint64_t next);
    // `made`, when given, is the record to link in place of a new one.
    PackChunkRef PlaceFile(std::wstring_view path, uint32_t dataSize, std::span<const uint8_t> data, bool fill,
                           bool inPlace, const PackChunkRef& made = {});
    PackChunkRef WriteFileRecord(std::wstring_view name, uint32_t dataSize, std::span<const uint8_t> data,
                                 bool fill);
    // Writes each computed digest into the file, or keeps it in memoryDigests_.
    void DigestDirectory(const PackChunkRef& directory, std::vector<uint64_t>& ancestors, bool write);

    bool writable_;
    std::unique_ptr<MappedFileInterface> file_;
    PackChunkRef header_;
    std::list<uint64_t> freeList_;
    std::multimap<uint32_t, std::list<uint64_t>::iterator> freeIndex_;
    std::map<uint64_t, Digest> memoryDigests_;   // by record offset
};

// The pack that start-up opened, consulted by file access; null while none is open.
PackFile* ProcessPack();
void SetProcessPack(PackFile* pack);

}  // namespace File
