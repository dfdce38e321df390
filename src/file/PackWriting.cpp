// Writing the pack: allocating and freeing records through the FREE chain, adding,
// replacing and deleting files down nested directories, and digests. Writes are
// ordered so that a crash between any two of them leaves a pack that opens: a new
// record is complete before anything points at it, and an old one is freed only
// after nothing points at it any more.
#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>

#include "app/Sha256.h"
#include "app/Strings.h"
#include "file/PackFile.h"
#include "file/PackRecords.h"
#include "platform/Bytes.h"

namespace File {

namespace {

// Deeper nesting than this is taken for a cycle of directory records.
constexpr int kMaxDepth = 512;

// Copies bytes into a mapped record and leaves flushing to the caller. `at` is compared with the
// size first, so the subtraction cannot wrap: in a 100-byte record, 8 bytes at 96 find only 4 left
// and throw.
void Put(const PackChunkRef& record, uint64_t at, std::span<const uint8_t> bytes)
{
    if (bytes.empty()) return;
    const std::span<uint8_t> target = record->WritableBytes();
    if (at > target.size() || target.size() - at < bytes.size())
        throw CorruptPackFile(record->Offset() + at, "a write would pass the end of its record");
    std::memcpy(target.data() + at, bytes.data(), bytes.size());
}

void PutU32(const PackChunkRef& record, uint64_t at, uint32_t value)
{
    Platform::ByteWriter out;
    out.U32(value);
    Put(record, at, out.Data());
}

void PutU64(const PackChunkRef& record, uint64_t at, uint64_t value)
{
    Platform::ByteWriter out;
    out.U64(value);
    Put(record, at, out.Data());
}

// Writes exactly four characters without a terminator, so `tag` must have at least four.
void PutTag(Platform::ByteWriter& out, const char* tag)
{
    for (int i = 0; i < 4; ++i) out.U8(static_cast<uint8_t>(tag[i]));
}

// A zero digest means "to be computed". DigestDirectory returns at once from a directory whose
// digest is not zero, so a change must zero every directory from the root down to it, or the new
// digests below would never be computed.
void ZeroDigest(const PackChunkRef& record)
{
    const Digest zero{};
    Put(record, PackDigestOffset(*record), zero);
}

// Two names with one hash cannot both live in a directory: writing the second would
// silently replace the first (or write into it), so the write is refused.
void RefuseCollision(const PackChunkRef& record, std::wstring_view component)
{
    // A name that differs only in the case of ASCII letters passes, and the write then counts as a
    // replacement.
    const std::wstring stored = PackRecordName(*record);
    if (!SamePackName(stored, component))
        throw std::invalid_argument("The name \"" + Utility::NarrowString(component) + "\" shares its hash with \"" +
                                    Utility::NarrowString(stored) + "\" already in the pack");
}

// Takes the sum in 64 bits so that a length too large for the record's 32-bit length field is seen
// here instead of wrapping to a small one.
uint32_t CheckedLength(uint64_t length)
{
    if (length > std::numeric_limits<uint32_t>::max())
        throw std::length_error("A pack record cannot hold more than 4 GiB");
    return static_cast<uint32_t>(length);
}

// A directory record {length, "PDIR", name, entries} with a zero digest.
std::vector<uint8_t> DirectoryBytes(std::wstring_view name, const std::vector<PackEntry>& entries)
{
    // The name takes two bytes a unit plus the zero unit, and an entry takes 12 (hash 4, offset
    // 8). A directory "ab" with two entries thus adds 6 + 24 = 30 bytes to the fixed part.
    const uint64_t length = uint64_t{Pack::kDirectoryFixed} + 2 * (uint64_t{name.size()} + 1) +
                            uint64_t{Pack::kEntrySize} * entries.size();
    Platform::ByteWriter out;
    out.U32(CheckedLength(length));
    PutTag(out, "PDIR");
    out.U32(static_cast<uint32_t>(name.size() + 1));
    out.U32(static_cast<uint32_t>(entries.size()));
    out.Zeros(Pack::kDigestSize);
    out.Utf16(name);
    out.U16(0);
    // Entries go out in the order given. The caller must pass them sorted by hash, because
    // FindEntry searches them by halves.
    for (const PackEntry& entry : entries) {
        out.U32(entry.hash);
        out.U64(entry.offset);
    }
    return out.Take();
}

}  // namespace

// ---- header fields ------------------------------------------------------------------

void PackFile::SetRootOffset(uint64_t offset)
{
    // This one field switches the pack to another root, so the new root record must be complete
    // and flushed before the call.
    PutU64(header_, 12, offset);
    file_->Flush(*header_, 12, 8);
}

// Changes only the header. The caller keeps freeList_ and freeIndex_ in step with it.
void PackFile::SetFirstFreeOffset(uint64_t offset)
{
    PutU64(header_, 20, offset);
    file_->Flush(*header_, 20, 8);
}

// The link lies at byte 8, after the length and the tag. The caller must pass the offset of a
// record that is already FREE, since neither is written here.
void PackFile::SetNextFree(uint64_t recordOffset, uint64_t next)
{
    const PackChunkRef record = file_->MapChunk(recordOffset, true);
    PutU64(record, 8, next);
    file_->Flush(*record, 0, Pack::kFreeFixed);
}

// Takes a block out of the chain by pointing its predecessor, or the header, at `next`. With A, B,
// C in the chain, removing B writes C's offset into A. The caller reads `next` from the block
// beforehand and removes the freeIndex_ entry itself, as that entry holds an iterator to the list
// node erased here.
void PackFile::UnlinkFree(std::list<uint64_t>::iterator position, uint64_t next)
{
    if (position == freeList_.begin())
        SetFirstFreeOffset(next);
    else
        SetNextFree(*std::prev(position), next);
    freeList_.erase(position);
}

// ---- a new pack ------------------------------------------------------------------------

void PackFile::Initialise()
{
    // The header's frame is written last: until then its first 8 bytes stay zero, which
    // opening takes for an initialisation that a crash cut short, and starts again.
    header_ = file_->AllocateSpaceForChunk(Pack::kHeaderLength);
    // The root is a directory with an empty name and no entries. The header has to be allocated
    // before it, because AllocateRecord stores the head of the FREE chain there.
    const std::vector<uint8_t> rootBytes = DirectoryBytes(L"", {});
    const PackChunkRef root = AllocateRecord(static_cast<uint32_t>(rootBytes.size()));
    Put(root, 0, rootBytes);
    file_->Flush(*root, 0, static_cast<uint32_t>(rootBytes.size()));
    PutU32(header_, 8, Pack::kFormatNumber);
    PutU64(header_, 12, root->Offset());
    // Covers bytes 8 to 19, the format number and the root offset, so both are flushed before the
    // frame makes the header valid.
    file_->Flush(*header_, 8, 12);
    Platform::ByteWriter frame;
    frame.U32(Pack::kHeaderLength);
    PutTag(frame, "DSKP");
    Put(header_, 0, frame.Data());
    file_->Flush(*header_, 0, 8);
}

// ---- free space -----------------------------------------------------------------------

PackChunkRef PackFile::AllocateRecord(uint32_t size)
{
    // Space comes from an exact fit, else from a split block, else from growing the file. The
    // record returned has its length set, but its tag and contents may be left over from a FREE
    // block, so the caller must write the whole head. Nothing in the chain leads to it any more;
    // until the caller links it, a crash only loses its space.
    if (!writable_) throw TriedToWriteReadOnly();
    memoryDigests_.clear();   // offsets are about to name other records
    // Length, tag and link take 16 bytes, so a shorter record could never be turned into a FREE
    // one later.
    if (size < Pack::kFreeFixed) throw std::invalid_argument("A pack record needs at least 16 bytes");
    const RecordReader file(*file_);

    // An exact fit is taken whole.
    if (auto exact = freeIndex_.lower_bound(size); exact != freeIndex_.end() && exact->first == size) {
        // The list iterator outlives the index entry erased below. The link is read while the
        // block is still in the chain, and its length needs no change because it already equals
        // `size`.
        const auto position = exact->second;
        const uint64_t offset = *position;
        const uint64_t next = file.U64At(offset + 8);
        freeIndex_.erase(exact);
        UnlinkFree(position, next);
        return file_->MapChunk(offset, true);
    }

    // Else the shortest block that leaves room for a useful remainder is split; the
    // remainder keeps the block's place in the chain.
    const uint64_t wanted = uint64_t{size} + Pack::kSplitMargin;
    // Close to 4 GiB the sum no longer fits an index key. Casting it anyway would wrap to a small
    // number and could pick a block that is too short.
    if (wanted <= std::numeric_limits<uint32_t>::max()) {
        if (auto best = freeIndex_.lower_bound(static_cast<uint32_t>(wanted)); best != freeIndex_.end()) {
            const auto position = best->second;
            const uint64_t offset = *position;
            const uint32_t blockLength = best->first;
            const uint64_t next = file.U64At(offset + 8);
            // If a block at 1000 of length 500 is split for 200 bytes, the record takes 1000 to
            // 1199 and the remainder starts at 1200 with length 300.
            const uint64_t rest = offset + size;
            {
                // The remainder's head is written inside the block while the block's own head
                // still describes all of it as FREE. A crash here therefore leaves the old chain
                // whole.
                const PackChunkRef block = file_->MapChunk(offset, true);
                Platform::ByteWriter remainder;
                remainder.U32(blockLength - size);
                PutTag(remainder, "FREE");
                remainder.U64(next);
                Put(block, size, remainder.Data());
                file_->Flush(*block, size, Pack::kFreeFixed);
            }
            *position = rest;
            // The list node stays and now holds the remainder's offset, so only the index entry is
            // replaced, under the shorter length.
            freeIndex_.erase(best);
            freeIndex_.emplace(blockLength - size, position);
            if (position == freeList_.begin())
                SetFirstFreeOffset(rest);
            else
                SetNextFree(*std::prev(position), rest);
            // Only now, with the chain past it, does the block's head become the record's.
            const PackChunkRef block = file_->MapChunk(offset, true);
            // The length is cut first and the record mapped again after it, so that the caller
            // gets a view of the record and not of the old block.
            PutU32(block, 0, size);
            return file_->MapChunk(offset, true);
        }
    }

    // Else the file grows: by exactly the record when it is large, else by 16 MiB
    // whose rest becomes the new head of the chain.
    if (wanted > Pack::kGrowthStep - 1) {
        // No remainder is made here, so the chain, freeList_ and freeIndex_ stay as they are.
        PackChunkRef record = file_->AllocateSpaceForChunk(size);
        PutU32(record, 0, size);
        return record;
    }
    PackChunkRef grown = file_->AllocateSpaceForChunk(Pack::kGrowthStep);
    const uint64_t offset = grown->Offset();
    const uint64_t rest = offset + size;
    Platform::ByteWriter remainder;
    remainder.U32(Pack::kGrowthStep - size);
    PutTag(remainder, "FREE");
    // The remainder links to the old head and is flushed before the header names it. In between,
    // the chain still starts at the old head and simply does not know the new space. For a record
    // of 1,000,000 bytes the remainder has 16,777,216 - 1,000,000 = 15,777,216.
    remainder.U64(FirstFreeOffset());
    Put(grown, size, remainder.Data());
    file_->Flush(*grown, size, Pack::kGrowthStep - size);
    const auto position = freeList_.insert(freeList_.begin(), rest);
    freeIndex_.emplace(Pack::kGrowthStep - size, position);
    SetFirstFreeOffset(rest);
    PutU32(grown, 0, size);
    // Lets go of the view of the whole 16 MiB before the record is mapped at its own length.
    grown.Reset();
    return file_->MapChunk(offset, true);
}

// Turns a record into the new head of the FREE chain. Nothing may point at it any more, because
// its tag and the 8 bytes after it are overwritten. Neighbouring FREE blocks are not joined.
void PackFile::FreeRecord(const PackChunkRef& record)
{
    if (!writable_) throw TriedToWriteReadOnly();
    memoryDigests_.clear();
    if (record->Length() < Pack::kFreeFixed)
        throw CorruptPackFile(record->Offset(), "a record too short to become FREE");
    Platform::ByteWriter head;
    PutTag(head, "FREE");
    head.U64(FirstFreeOffset());
    // Writing starts at 4 to keep the length field, which becomes the length of the FREE block.
    // The head is flushed before the header points at it, so the chain never leads to a record
    // that is not yet FREE.
    Put(record, 4, head.Data());
    file_->Flush(*record, 0, Pack::kFreeFixed);
    SetFirstFreeOffset(record->Offset());
    const auto position = freeList_.insert(freeList_.begin(), record->Offset());
    freeIndex_.emplace(static_cast<uint32_t>(record->Length()), position);
}

void PackFile::FreeTree(const PackChunkRef& record)
{
    // Gather the whole tree first: a cycle or a record reached twice in a hostile
    // pack is refused before anything is freed.
    std::vector<PackChunkRef> order;
    std::set<uint64_t> seen;
    struct Walker {
        PackFile& pack;
        std::vector<PackChunkRef>& order;
        std::set<uint64_t>& seen;
        // Appends children before their directory and keeps every record mapped in `order`. The
        // depth limit bounds the recursion, and `seen` refuses a record that two entries share,
        // which would otherwise be freed twice.
        void Walk(const PackChunkRef& node, int depth)
        {
            if (depth > kMaxDepth) throw CorruptPackFile(node->Offset(), "directories nest too deep (a cycle?)");
            if (!seen.insert(node->Offset()).second)
                throw CorruptPackFile(node->Offset(), "a record is reached twice in the tree");
            const RecordReader in(*node);
            if (in.IsDirectory()) {
                for (const PackEntry& entry : PackDirectoryEntries(*node))
                    if (entry.offset != 0) Walk(pack.file_->MapChunk(entry.offset, true), depth + 1);
            } else if (!in.IsFile()) {
                throw CorruptPackFile(node->Offset(), "a tree holds a record that is neither PDIR nor FILE");
            }
            order.push_back(node);
        }
    };
    Walker{*this, order, seen}.Walk(record, 0);
    // Freeing puts a link over the start of each record, so all entries had to be read before this
    // loop.
    for (const PackChunkRef& node : order) FreeRecord(node);
}

// Redirects an existing entry to another record. The hash stays, so the order of the entries does
// too. The caller flushes the directory afterwards.
void PackFile::SetEntryOffset(const PackChunkRef& directory, std::wstring_view childName, uint64_t offset)
{
    const RecordReader in(*directory);
    const DirectoryInfo info = in.Directory();
    const uint32_t at = in.FindEntry(info, PackPathHash(childName));
    if (at == info.count) throw MakeFileNotFound(childName, 0);
    // `entries` is a file offset, while writes count from the record's start; the 4 skips the
    // entry's hash. For a directory at 1000 with entries at 1060, entry 2 has its offset field at
    // 60 + 24 + 4 = 88.
    PutU64(directory, info.entries - directory->Offset() + uint64_t{Pack::kEntrySize} * at + 4, offset);
}

// ---- files ------------------------------------------------------------------------------

PackChunkRef PackFile::WriteFileRecord(std::wstring_view name, uint32_t dataSize, std::span<const uint8_t> data,
                                       bool fill)
{
    // The last 2 bytes are the name's zero unit. For "a.txt" with 100 bytes of data, 10 + 2 + 100
    // = 112 bytes come on top of the fixed part.
    const uint32_t length = CheckedLength(uint64_t{dataSize} + 2 * uint64_t{name.size()} + Pack::kFileFixed + 2);
    Platform::ByteWriter head;
    head.U32(length);
    PutTag(head, "FILE");
    head.U32(static_cast<uint32_t>(name.size() + 1));
    head.Zeros(Pack::kDigestSize);
    head.Utf16(name);
    head.U16(0);
    PackChunkRef record = AllocateRecord(length);
    Put(record, 0, head.Data());
    // With `fill` the data follows the head directly and the whole record is flushed. Without it
    // only the head is, and the data area keeps whatever the space held before, so the caller must
    // write all of it.
    if (fill) {
        Put(record, head.Size(), data);
        file_->Flush(*record, 0, length);
    } else {
        file_->Flush(*record, 0, static_cast<uint32_t>(head.Size()));
    }
    return record;
}

// Puts a file at `path` and returns its record. `made` is a record already written, to be linked
// as it is; without it one is created from `data` and `fill`. `inPlace` allows an existing record
// of the same data size to be handed back instead. If the name already leads to a file, one entry
// is redirected; otherwise the missing directories are built and the deepest existing one is
// replaced by a longer copy.
PackChunkRef PackFile::PlaceFile(std::wstring_view path, uint32_t dataSize, std::span<const uint8_t> data, bool fill,
                                 bool inPlace, const PackChunkRef& made)
{
    if (path.empty()) throw std::invalid_argument("Path to CreateFile is empty");
    if (!writable_) throw TriedToWriteReadOnly();
    const std::vector<std::wstring_view> components = SplitPackPath(path);
    for (std::wstring_view component : components)
        if (component.empty()) throw std::invalid_argument("Path to CreateFile has an empty component");
    const std::wstring_view last = components.back();

    // The chain of directories that exist, root first; each gets a zero digest.
    std::vector<PackChunkRef> chain{MapRoot(true)};
    ZeroDigest(chain.back());
    // Counts the leading directories that exist, so `chain` always holds missing + 1 records. For
    // "a/b/c.txt" with only "a" present it ends at 1, with the root and "a" in the chain.
    size_t missing = 0;
    for (; missing + 1 < components.size(); ++missing) {
        const RecordReader in(*chain.back());
        const DirectoryInfo info = in.Directory();
        const uint32_t at = in.FindEntry(info, PackPathHash(components[missing]));
        if (at == info.count) break;
        const PackEntry entry = in.Entry(info, at);
        if (entry.offset == 0) break;
        PackChunkRef child = file_->MapChunk(entry.offset, true);
        if (!RecordReader(*child).IsDirectory()) throw MakeFileNotFound(path, 0);
        // Only for its checks: a malformed directory throws here, before its digest is touched.
        RecordReader(*child).Directory();
        RefuseCollision(child, components[missing]);
        ZeroDigest(child);
        chain.push_back(std::move(child));
    }

    if (missing + 1 == components.size()) {
        const PackChunkRef& deepest = chain.back();
        const RecordReader in(*deepest);
        const DirectoryInfo info = in.Directory();
        const uint32_t at = in.FindEntry(info, PackPathHash(last));
        // An absent name becomes an empty entry with offset 0, which leads on to the path that
        // adds an entry.
        const PackEntry entry = at == info.count ? PackEntry{} : in.Entry(info, at);
        if (entry.offset != 0) {
            PackChunkRef old = file_->MapChunk(entry.offset, true);
            const RecordReader oldIn(*old);
            // Writing a file over a directory would turn the directory's bytes into
            // file data and lose everything below it.
            if (oldIn.IsDirectory()) throw MakeFileNotFound(path, 0);
            RefuseCollision(old, last);
            // The old record keeps its data and its place; only the digest is cleared, as the
            // caller is about to write new bytes into it.
            if (oldIn.FileInfo().dataSize == dataSize && inPlace) {
                ZeroDigest(old);
                return old;
            }
            PackChunkRef record = made ? made : WriteFileRecord(last, dataSize, data, fill);
            // The new record is complete by now, and the directory is flushed before the old
            // record is freed. At each moment the entry thus leads to a whole record, the old or
            // the new one.
            SetEntryOffset(deepest, last, record->Offset());
            file_->Flush(*deepest, 0, static_cast<uint32_t>(deepest->Length()));
            FreeRecord(old);
            return record;
        }
    }

    // The file, then each missing directory from the bottom up, then a copy of the
    // deepest existing directory with one entry more; only then is it linked in.
    PackChunkRef record = made ? made : WriteFileRecord(last, dataSize, data, fill);
    uint64_t childOffset = record->Offset();
    std::wstring_view childName = last;
    // Runs from the last directory component down to `missing`, each new directory holding just
    // the child made before it. For "a/b/c.txt" with missing = 1, it runs once with i = 1 and
    // makes "b" around the file. When no directory is missing it does not run.
    for (size_t i = components.size() - 1; i-- > missing;) {
        const std::vector<uint8_t> bytes = DirectoryBytes(components[i], {{PackPathHash(childName), childOffset}});
        const PackChunkRef directory = AllocateRecord(static_cast<uint32_t>(bytes.size()));
        Put(directory, 0, bytes);
        file_->Flush(*directory, 0, static_cast<uint32_t>(bytes.size()));
        childOffset = directory->Offset();
        childName = components[i];
    }

    const PackChunkRef deepest = chain.back();
    std::vector<PackEntry> entries = PackDirectoryEntries(*deepest);
    entries.push_back({PackPathHash(childName), childOffset});
    // FindEntry's binary search needs the entries in rising order of hash, and the new one was
    // appended at the end.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PackEntry& a, const PackEntry& b) { return a.hash < b.hash; });
    const std::vector<uint8_t> bytes = DirectoryBytes(PackRecordName(*deepest), entries);
    const PackChunkRef replacement = AllocateRecord(static_cast<uint32_t>(bytes.size()));
    Put(replacement, 0, bytes);
    file_->Flush(*replacement, 0, static_cast<uint32_t>(bytes.size()));
    // The root has no component, so chain[k] is named components[k - 1], and the deepest directory
    // has the name at chain.size() - 2. With root, "a" and "b" in the chain, that is
    // components[1], "b", looked up in chain[1], "a". If only the root exists, the header is
    // changed instead.
    if (chain.size() > 1) {
        const PackChunkRef& parent = chain[chain.size() - 2];
        SetEntryOffset(parent, components[chain.size() - 2], replacement->Offset());
        file_->Flush(*parent, 0, static_cast<uint32_t>(parent->Length()));
    } else {
        SetRootOffset(replacement->Offset());
    }
    // Safe to reuse only now that the parent or the header leads to the copy.
    FreeRecord(deepest);
    return record;
}

// The file is linked before its data is written: the caller fills the record returned. An existing
// file of the same size comes back with its old data still in it.
PackChunkRef PackFile::CreateOrReplaceFile(std::wstring_view path, uint32_t dataSize)
{
    return PlaceFile(path, dataSize, {}, false, true);
}

// Makes the record without touching any directory, so the caller can fill it before LinkFile makes
// it visible. Only the last component is used, for the name; whether the path can be reached is
// found out when linking.
PackChunkRef PackFile::CreateUnlinkedFile(std::wstring_view path, uint32_t dataSize)
{
    if (path.empty()) throw std::invalid_argument("Path to CreateFile is empty");
    if (!writable_) throw TriedToWriteReadOnly();
    const std::vector<std::wstring_view> components = SplitPackPath(path);
    for (std::wstring_view component : components)
        if (component.empty()) throw std::invalid_argument("Path to CreateFile has an empty component");
    return WriteFileRecord(components.back(), dataSize, {}, false);
}

// Second step after CreateUnlinkedFile. The name must match the record's because directories find
// it by hash and then compare the stored name.
void PackFile::LinkFile(std::wstring_view path, const PackChunkRef& record)
{
    if (!record) throw std::invalid_argument("LinkFile without a record");
    const std::vector<std::wstring_view> components = SplitPackPath(path);
    if (components.empty() || !SamePackName(PackRecordName(*record), components.back()))
        throw std::invalid_argument("LinkFile with a record of another name");
    // `inPlace` is false so that an existing file of the same size is replaced by `record` instead
    // of being returned in its place.
    PlaceFile(path, static_cast<uint32_t>(PackFileData(*record).size()), {}, false, false, record);
}

// Writes a new record even when the size is unchanged, so the old data stays intact until the
// entry is switched.
void PackFile::WriteFile(std::wstring_view path, std::span<const uint8_t> data)
{
    const uint32_t size = CheckedLength(data.size());
    PlaceFile(path, size, data, true, false);
}

// Removes a file, or a directory with everything below it, along with the directories above that
// would be left empty. The walk down picks the cut; then the directory holding it is replaced by a
// copy without that entry.
void PackFile::DeleteFile(std::wstring_view path)
{
    if (!writable_) throw TriedToWriteReadOnly();
    const std::vector<std::wstring_view> components = SplitPackPath(path);
    if (components.empty()) throw MakeFileNotFound(path, 0);

    PackChunkRef current = MapRoot(true);
    ZeroDigest(current);
    PackChunkRef parent;
    // The cut point: the topmost record whose removal takes the path away with every
    // directory that it would leave empty, the directory holding it, and that one's parent.
    struct Cut {
        PackChunkRef record, holder, holderParent;
        size_t index = 0;
        bool set = false;
    } cut;
    // Take "a/b/c.txt", where "a" has two entries and "b" only one. "a" leaves the cut unset, "b"
    // sets it, and the file finds it set already. So "b" goes with its file, and "a" loses one
    // entry.
    for (size_t i = 0; i < components.size(); ++i) {
        const bool isLast = i + 1 == components.size();
        if (components[i].empty()) throw MakeFileNotFound(path, 0);
        const RecordReader in(*current);
        const DirectoryInfo info = in.Directory();
        const uint32_t at = in.FindEntry(info, PackPathHash(components[i]));
        if (at == info.count) throw MakeFileNotFound(path, 0);
        const PackEntry entry = in.Entry(info, at);
        if (entry.offset == 0) throw MakeFileNotFound(path, 0);
        PackChunkRef child = file_->MapChunk(entry.offset, true);
        // A name that only shares its hash with what is stored is not there to delete.
        if (!SamePackName(PackRecordName(*child), components[i])) throw MakeFileNotFound(path, 0);
        const RecordReader childIn(*child);
        if (childIn.IsFile()) {
            if (!isLast) throw MakeFileNotFound(path, 0);
            if (!cut.set) cut = {child, current, parent, i, true};
        } else if (childIn.IsDirectory()) {
            const uint32_t count = childIn.Directory().count;
            ZeroDigest(child);
            // A directory on the way with other entries has to stay, which cancels a cut chosen
            // above it. The last component goes whatever it contains, and a cut already set higher
            // up is kept.
            if (count != 1 && !isLast)
                cut.set = false;
            else if (!cut.set)
                cut = {child, current, parent, i, true};
        } else {
            throw CorruptPackFile(child->Offset(), "a path leads to a record that is neither PDIR nor FILE");
        }
        parent = std::move(current);
        current = std::move(child);
    }

    const PackChunkRef holder = cut.holder;
    // A record's length is fixed once written, so the entry is dropped by writing a shorter copy
    // of the holder. The remaining entries keep their order.
    std::vector<PackEntry> entries = PackDirectoryEntries(*holder);
    entries.erase(entries.begin() + FindPackEntry(*holder, PackPathHash(components[cut.index])));
    const std::vector<uint8_t> bytes = DirectoryBytes(PackRecordName(*holder), entries);
    const PackChunkRef replacement = AllocateRecord(static_cast<uint32_t>(bytes.size()));
    Put(replacement, 0, bytes);
    file_->Flush(*replacement, 0, static_cast<uint32_t>(bytes.size()));
    // The holder sits one level above the cut and so has the name at index - 1. Without a parent
    // the holder is the root, and the header is changed instead.
    if (cut.holderParent) {
        SetEntryOffset(cut.holderParent, components[cut.index - 1], replacement->Offset());
        file_->Flush(*cut.holderParent, 0, static_cast<uint32_t>(cut.holderParent->Length()));
    } else {
        SetRootOffset(replacement->Offset());
    }
    // Comes after the switch, when no directory in use leads to these records. If FreeTree refuses
    // the tree, the deletion already stands and the space is not reclaimed.
    FreeTree(cut.record);
    FreeRecord(holder);
}

// ---- digests ------------------------------------------------------------------------------

void PackFile::DigestDirectory(const PackChunkRef& directory, std::vector<uint64_t>& ancestors, bool write)
{
    // `ancestors` holds the offsets from the root down to this directory's parent, so only a real
    // cycle is refused, not a directory that two others share.
    if (std::find(ancestors.begin(), ancestors.end(), directory->Offset()) != ancestors.end())
        throw CorruptPackFile(directory->Offset(), "a directory contains itself");
    if (ancestors.size() > kMaxDepth) throw CorruptPackFile(directory->Offset(), "directories nest too deep");
    // A digest that is present is taken as current for everything below, so unchanged subtrees are
    // skipped. RecordDigest looks in memory first, which makes this work in both modes.
    if (!IsZeroDigest(RecordDigest(*directory))) return;
    // Stores a digest in the record, or only in memoryDigests_ under the record's offset, which
    // leaves the file untouched.
    const auto keep = [&](const PackChunkRef& record, uint32_t at, const Digest& digest) {
        if (write) {
            Put(record, at, digest);
            file_->Flush(*record, at, Pack::kDigestSize);
        } else {
            memoryDigests_[record->Offset()] = digest;
        }
    };
    ancestors.push_back(directory->Offset());
    Utility::Sha256Context context;
    for (const PackEntry& entry : PackDirectoryEntries(*directory)) {
        if (entry.offset == 0) continue;
        const PackChunkRef child = file_->MapChunk(entry.offset, write);
        const RecordReader in(*child);
        if (in.IsFile()) {
            if (IsZeroDigest(RecordDigest(*child))) {
                const std::span<const uint8_t> data = PackFileData(*child);
                Utility::Sha256Digest digest;
                Utility::Sha256(data.data(), static_cast<uint32_t>(data.size()), digest);
                keep(child, 12, digest);
            }
        } else if (in.IsDirectory()) {
            DigestDirectory(child, ancestors, write);
        } else {
            // Such a record adds nothing to the digest; VerifyPack is the one that rejects it.
            continue;
        }
        // Read after the child is done, so it is the fresh digest. Hashing the children's digests
        // in entry order matches what VerifyPack recomputes.
        const Digest digest = RecordDigest(*child);
        Utility::Sha256Update(context, digest.data(), Pack::kDigestSize);
    }
    Utility::Sha256Digest result;
    // A directory without children gets the SHA-256 of empty input, which is not zero and so still
    // counts as computed.
    Utility::Sha256Finish(context, result);
    keep(directory, 16, result);
    ancestors.pop_back();
}

void PackFile::UpdateDigests()
{
    if (!writable_) throw TriedToWriteReadOnly();
    // Digests kept in memory would hide zero ones in the file, and those records would be skipped
    // instead of written.
    memoryDigests_.clear();
    std::vector<uint64_t> ancestors;
    DigestDirectory(MapRoot(true), ancestors, true);
}

// Computes the missing digests without writing, so it works on a read-only pack too. They last
// until a record is allocated or freed, since offsets may then name other records.
void PackFile::RepairDigestsInMemory()
{
    memoryDigests_.clear();
    std::vector<uint64_t> ancestors;
    DigestDirectory(MapRoot(false), ancestors, false);
}

// A digest in memory takes precedence over the stored one. PackRecordDigest alone sees only what
// the file holds.
Digest PackFile::RecordDigest(const PackChunkView& record) const
{
    const auto found = memoryDigests_.find(record.Offset());
    return found != memoryDigests_.end() ? found->second : PackRecordDigest(record);
}

// True as well when the root's digest exists only in memory. Writing or deleting a file zeroes the
// stored one, and it stays so until UpdateDigests.
bool PackFile::HasRootDigest()
{
    return !IsZeroDigest(RecordDigest(*MapRoot(false)));
}

}  // namespace File
