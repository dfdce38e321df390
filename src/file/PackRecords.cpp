// Checked reading of pack records.
#include "file/PackRecords.h"

#include "app/Strings.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace File {

namespace {

// Decodes record fields straight from the mapped file, after checking them against both the record
// and the file. RecordReader views the whole file through a window of start and length, so its
// errors carry file positions; failures inside ByteReader arrive here and become CorruptPackFile.
// Directory, DirectoryAt and FileInfo validate the variable-sized parts, and Entry and FindEntry
// rely on the DirectoryInfo they return. The FREE chain is walked separately and reports its
// damage as RunReclamation.
[[noreturn]] void CorruptAt(const std::wstring&, uint64_t offset, const std::string& problem)
{
    throw CorruptPackFile(offset, problem);
}

Platform::ByteReader WholeFile(const MappedFileInterface* file)
{
    // Without a file or a mapping the reader covers zero bytes instead of a null range with a
    // size.
    const uint8_t* base = file == nullptr ? nullptr : file->MappedBase();
    const uint64_t size = base == nullptr ? 0 : file->GetSize();
    return Platform::ByteReader(std::span<const uint8_t>(base, size), std::wstring(), Platform::ByteOrder::Little,
                                &CorruptAt);
}

}  // namespace

RecordReader::RecordReader(const PackChunkView& record)
    : file_(WholeFile(record.Owner())), start_(record.Offset()), length_(record.Length())
{
    // Later checks compare only with length_, which is enough only once the whole record is known
    // to lie inside the file.
    file_.RequireAt(start_, length_);
}

// Treats the file as one record starting at 0, so offsets given to this reader are file offsets.
RecordReader::RecordReader(const MappedFileInterface& file) : file_(WholeFile(&file)), start_(0), length_(file_.Size())
{
}

uint64_t RecordReader::Absolute(uint64_t offset, uint64_t width) const
{
    // Subtracts instead of adding so that a huge offset cannot wrap around. With length 48, four
    // bytes at 46 fail because only 2 remain.
    if (offset > length_ || length_ - offset < width)
        throw CorruptPackFile(start_ + offset, "a field runs past the end of its record");
    return start_ + offset;
}

uint32_t RecordReader::U32At(uint64_t offset) const
{
    return file_.U32At(Absolute(offset, 4));
}

uint64_t RecordReader::U64At(uint64_t offset) const
{
    return file_.U64At(Absolute(offset, 8));
}

bool RecordReader::TagAt(uint64_t offset, std::string_view tag) const
{
    // Too short means "not this tag" and does not throw, so callers can ask a record's kind before
    // they validate it.
    if (offset > length_ || length_ - offset < 4) return false;
    const auto bytes = file_.All().subspan(start_ + offset, 4);
    return std::memcmp(bytes.data(), tag.data(), 4) == 0;
}

// Expects the caller to have checked that `length` bytes at `offset` lie in the file; this adds
// only the checks inside the record.
DirectoryInfo RecordReader::CheckDirectory(uint64_t offset, uint64_t length) const
{
    DirectoryInfo info;
    info.valid = true;
    info.offset = offset;
    info.length = static_cast<uint32_t>(length);
    if (length < Pack::kDirectoryFixed) throw CorruptPackFile(offset, "PDIR record shorter than its fixed part");
    info.nameUnits = file_.U32At(offset + 8);
    info.count = file_.U32At(offset + 12);
    // Computed in 64 bits, where two 32-bit counts cannot overflow. A 3-unit name and 2 entries
    // need 48 + 6 + 24 = 78 bytes; a longer record is accepted, as it may have spare room.
    const uint64_t needed =
        uint64_t{Pack::kDirectoryFixed} + 2 * uint64_t{info.nameUnits} + uint64_t{Pack::kEntrySize} * info.count;
    if (needed > length) throw CorruptPackFile(offset, "PDIR name and entries run past the record");
    // A file offset, unlike dataStart in FileRecordInfo, which counts from the start of the
    // record.
    info.entries = offset + Pack::kDirectoryFixed + 2 * uint64_t{info.nameUnits};
    return info;
}

DirectoryInfo RecordReader::Directory() const
{
    if (!IsDirectory()) throw CorruptPackFile(start_, "a directory was expected here");
    return CheckDirectory(start_, length_);
}

FileRecordInfo RecordReader::FileInfo() const
{
    if (!IsFile()) throw CorruptPackFile(start_, "a file was expected here");
    if (length_ < Pack::kFileFixed) throw CorruptPackFile(start_, "FILE record shorter than its fixed part");
    FileRecordInfo info;
    info.nameUnits = file_.U32At(start_ + 8);
    info.dataStart = uint64_t{Pack::kFileFixed} + 2 * uint64_t{info.nameUnits};
    // Equality is allowed: the file is then empty.
    if (info.dataStart > length_) throw CorruptPackFile(start_, "FILE name runs past the record");
    info.dataSize = length_ - info.dataStart;
    return info;
}

std::wstring RecordReader::Name(uint32_t nameUnits, uint64_t start) const
{
    const uint64_t at = Absolute(start, 2 * uint64_t{nameUnits});
    std::wstring name;
    for (uint32_t i = 0; i < nameUnits; ++i) {
        const uint16_t unit = static_cast<uint16_t>(file_.U8At(at + 2 * i) | file_.U8At(at + 2 * i + 1) << 8);
        // The stored count may include the closing zero unit, so the name ends at the first zero
        // or at the count.
        if (unit == 0) break;
        name.push_back(static_cast<wchar_t>(unit));
    }
    return name;
}

DirectoryInfo RecordReader::DirectoryAt(uint64_t offset) const
{
    const uint32_t length = file_.U32At(offset);
    // Guarantees that the tag compared below belongs to the record.
    if (length < 8) throw CorruptPackFile(offset, "record shorter than its 8-byte frame");
    file_.RequireAt(offset, length);
    // The default result tells a path walk that this is no directory, which is an ordinary answer
    // and not corruption.
    if (std::memcmp(file_.All().data() + offset + 4, "PDIR", 4) != 0) return {};
    return CheckDirectory(offset, length);
}

PackEntry RecordReader::Entry(const DirectoryInfo& directory, uint32_t index) const
{
    if (index >= directory.count) throw CorruptPackFile(directory.offset, "entry index past the entry count");
    // Each entry is 12 bytes: the hash at 0 and the 8-byte offset at 4.
    const uint64_t at = directory.entries + uint64_t{Pack::kEntrySize} * index;
    PackEntry entry{file_.U32At(at), file_.U64At(at + 4)};
    // Records never overlap the header; 0 alone means an empty slot.
    if (entry.offset != 0 && entry.offset < Pack::kHeaderLength)
        throw CorruptPackFile(at + 4, "a directory entry points into the header");
    return entry;
}

// Binary search, which needs the entries in ascending hash order. Equal hashes move `low` up, so
// the last one wins: for 9 in 5, 9, 9, 12 the range goes from 0-4 to 2-4 to 2-3 and gives index 2.
uint32_t RecordReader::FindEntry(const DirectoryInfo& directory, uint32_t hash) const
{
    // The entry table was bounded by the record and the file when the directory was
    // checked, so the search reads hashes straight from that span.
    const std::span<const uint8_t> table =
        file_.All().subspan(directory.entries, uint64_t{Pack::kEntrySize} * directory.count);
    // Assembled from bytes because the table follows a name of variable length and may not be
    // aligned for a 32-bit read.
    auto hashAt = [&](uint32_t index) {
        const uint8_t* p = table.data() + uint64_t{Pack::kEntrySize} * index;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    };
    uint32_t low = 0;
    uint32_t high = directory.count;
    while (low < high) {
        // A single candidate must be settled here: `mid` would equal `low` and the range would
        // stop shrinking.
        if (high - low == 1) return hashAt(low) == hash ? low : directory.count;
        const uint32_t mid = low + (high - low) / 2;
        if (hash < hashAt(mid))
            high = mid;
        else
            low = mid;
    }
    // Reached only when the directory has no entries.
    return directory.count;
}

void WalkFreeChain(MappedFileInterface& file, uint64_t first, const std::function<void(const PackChunkView&)>& each)
{
    const RecordReader whole(file);
    std::set<uint64_t> seen;
    for (uint64_t offset = first; offset != 0;) {
        // The set of visited offsets stops a chain that loops back on itself.
        if (offset < Pack::kHeaderLength || !seen.insert(offset).second) throw RunReclamation(offset);
        PackChunkRef record;
        try {
            record = file.MapChunk(offset, false);
        } catch (const CorruptPackFile&) {
            throw RunReclamation(offset);
        } catch (const CannotMapFile&) {
            // A record that cannot be mapped ends the walk quietly; the caller keeps what it has
            // received so far.
            return;
        }
        if (PackRecordTag(*record) != "FREE" || record->Length() < Pack::kFreeFixed) throw RunReclamation(offset);
        each(*record);
        // The next offset is read after the callback, so a callback that changes it would redirect
        // the walk. The length check above keeps these 8 bytes inside the record.
        offset = whole.U64At(offset + 8);
    }
}

// Folds case with the same ToLower as PackPathHash, so names that compare equal here also hash
// alike.
bool SamePackName(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Utility::ToLower(a[i]) != Utility::ToLower(b[i])) return false;
    return true;
}

uint64_t PackDigestOffset(const PackChunkView& record)
{
    const RecordReader in(record);
    if (in.IsDirectory()) {
        // Called for its checks: the 48-byte fixed part then covers the digest, which ends at 16 +
        // 32. For a file it ends at 12 + 32 = 44.
        in.Directory();
        return 16;
    }
    if (in.IsFile()) {
        in.FileInfo();
        return 12;
    }
    throw CorruptPackFile(record.Offset(), "a digest was asked of a record that is neither PDIR nor FILE");
}

bool IsZeroDigest(std::span<const uint8_t> digest)
{
    // An empty span also counts as zero.
    return std::all_of(digest.begin(), digest.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace File
