// Reading the pack: opening and the header check, path hashing and lookup,
// directory cursors and wildcard listings. Every offset and length read from the
// file is checked before use: the pack arrives from the network.
#include "file/PackFile.h"

#include <algorithm>

#include "app/Hashes.h"
#include "app/Strings.h"
#include "file/FileAccess.h"
#include "platform/Bytes.h"
#include "file/PackRecords.h"

namespace File {

namespace {

// Opens a memory-mapped pack and turns paths and wildcard patterns into its records. Opening
// settles the file first (created, or restarted when its set-up was cut short), then checks the
// header and root, and for a writable pack loads the FREE chain. A lookup starts at the root,
// hashes one component at a time and follows entry offsets; a listing descends the same tree but
// leaves a resume point at a '*', from which it later continues. Field reads go through
// RecordReader, so damage surfaces as CorruptPackFile.
PackFile* g_processPack = nullptr;

// `star` is the index of the '*' in `component`, or npos for a literal. "a*.txt" has star 1,
// prefix "a" and suffix ".txt"; a lone "*" gives two empty parts and so matches every name.
bool MatchesComponent(std::wstring_view name, std::wstring_view component, size_t star)
{
    if (star == std::wstring_view::npos) return SamePackName(name, component);
    const std::wstring_view prefix = component.substr(0, star);
    const std::wstring_view suffix = component.substr(star + 1);
    // Prefix and suffix may overlap in the name: "a*a" matches "a".
    return name.size() >= prefix.size() && name.size() >= suffix.size() &&
           SamePackName(name.substr(0, prefix.size()), prefix) &&
           SamePackName(name.substr(name.size() - suffix.size()), suffix);
}

std::wstring JoinPath(const std::wstring& prefix, const std::wstring& name)
{
    // Children of the root have an empty prefix, so results never start with a slash.
    return prefix.empty() ? name : prefix + L"/" + name;
}

}  // namespace

// ---- hashing and paths ----------------------------------------------------------

uint32_t PackPathHash(std::wstring_view component)
{
    size_t length = 0;
    while (length < component.size() && !IsPathSeparator(component[length]) && component[length] != 0) ++length;
    // Holds 256 units; only longer components pay for a heap buffer.
    uint8_t small[512];
    std::vector<uint8_t> large;
    uint8_t* bytes = small;
    if (length * 2 > sizeof(small)) {
        large.resize(length * 2);
        bytes = large.data();
    }
    for (size_t i = 0; i < length; ++i) {
        // Units are written low byte first whatever the host's byte order, so the hashes agree
        // with the stored ones: 'A' becomes 'a' and gives the bytes 61 00.
        const auto unit = static_cast<uint16_t>(Utility::ToLower(component[i]));
        bytes[2 * i] = static_cast<uint8_t>(unit);
        bytes[2 * i + 1] = static_cast<uint8_t>(unit >> 8);
    }
    return Utility::MurmurHash2(bytes, static_cast<uint32_t>(length * 2), 0);
}

// The results are views into `path`, so its characters must outlive them. "a/b/" gives "a" and
// "b"; "a//b" gives "a", an empty component and "b".
std::vector<std::wstring_view> SplitPackPath(std::wstring_view path)
{
    std::vector<std::wstring_view> out;
    if (path.empty()) return out;
    size_t start = 0;
    // Running one step past the last character lets the final component close without a separator
    // after it.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || IsPathSeparator(path[i])) {
            // A separator at the very end closes the last component and adds nothing.
            if (i == path.size() && start == path.size() && IsPathSeparator(path.back())) break;
            out.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// ---- records ----------------------------------------------------------------------

std::string_view PackRecordTag(const PackChunkView& record)
{
    const uint8_t* data = record.Data();
    // The tag occupies bytes 4 to 7, after the length. A shorter record yields an empty view,
    // which equals no tag.
    if (data == nullptr || record.Length() < 8) return {};
    return std::string_view(reinterpret_cast<const char*>(data) + 4, 4);
}

// The name follows the fixed part, which is 48 bytes in a directory but 44 in a file, since only
// the directory stores an entry count.
std::wstring PackRecordName(const PackChunkView& record)
{
    RecordReader in(record);
    if (in.IsDirectory()) return in.Name(in.Directory().nameUnits, Pack::kDirectoryFixed);
    if (in.IsFile()) return in.Name(in.FileInfo().nameUnits, Pack::kFileFixed);
    return {};
}

std::span<const uint8_t> PackFileData(const PackChunkView& record)
{
    RecordReader in(record);
    const FileRecordInfo info = in.FileInfo();
    // The data has no size field of its own: it is whatever follows the name. A record of 100
    // bytes with a 6-unit name has its data at 44 + 12 = 56, 44 bytes long.
    return record.Bytes().subspan(info.dataStart, info.dataSize);
}

std::span<uint8_t> PackFileWritableData(const PackChunkView& record)
{
    RecordReader in(record);
    const FileRecordInfo info = in.FileInfo();
    return record.WritableBytes().subspan(info.dataStart, info.dataSize);
}

// Returns a copy, so the digest stays usable after the mapping has moved.
Digest PackRecordDigest(const PackChunkView& record)
{
    const auto bytes = record.Bytes().subspan(PackDigestOffset(record), Pack::kDigestSize);
    Digest digest{};
    std::copy(bytes.begin(), bytes.end(), digest.begin());
    return digest;
}

uint32_t FindPackEntry(const PackChunkView& directory, uint32_t hash)
{
    RecordReader in(directory);
    return in.FindEntry(in.Directory(), hash);
}

std::vector<PackEntry> PackDirectoryEntries(const PackChunkView& directory)
{
    RecordReader in(directory);
    const DirectoryInfo info = in.Directory();
    std::vector<PackEntry> out;
    // Directory() has already proved that `count` entries fit in the record, so a made-up count
    // cannot demand an outsized reservation.
    out.reserve(info.count);
    for (uint32_t i = 0; i < info.count; ++i) out.push_back(in.Entry(info, i));
    return out;
}

// ---- cursors and listings -----------------------------------------------------------

PackDirectoryCursor::PackDirectoryCursor(MappedFileInterface& file, PackChunkRef directory, bool writable)
    : file_(&file), directory_(std::move(directory)), writable_(writable)
{
    // Read through the member: the parameter was moved from in the initialiser list.
    RecordReader in(*directory_);
    if (!in.IsDirectory()) throw CorruptPackFile(directory_->Offset(), "a cursor was opened on a record that is not PDIR");
    count_ = in.Directory().count;
}

PackChunkRef PackDirectoryCursor::Current() const
{
    // Null means either the end or an empty slot, so a loop must stop on AtEnd() and not on the
    // first null.
    if (index_ >= count_) return {};
    RecordReader in(*directory_);
    const PackEntry entry = in.Entry(in.Directory(), index_);
    if (entry.offset == 0) return {};
    return file_->MapChunk(entry.offset, writable_);
}

// Tests the current entry before stepping, and leaves the cursor on the match. A caller that has
// already used this match must call Next() first, as Advance does, or it gets the same child
// again.
bool DirectoryListing::MoveToMatch(Resume& point)
{
    for (; !point.cursor.AtEnd(); point.cursor.Next()) {
        const PackChunkRef child = point.cursor.Current();
        if (child && MatchesComponent(PackRecordName(*child), point.component, point.star)) return true;
    }
    return false;
}

// Follows the components from `index` on and succeeds only if they end at a FILE record. On
// failure the resume points pushed on the way stay on the stack, so Advance can try their
// remaining children.
bool DirectoryListing::Descend(std::wstring prefix, PackChunkRef record, size_t index)
{
    while (index < components_.size()) {
        RecordReader in(*record);
        if (!in.IsDirectory()) return false;
        const std::wstring& component = components_[index];
        const size_t star = component.find(L'*');
        PackChunkRef child;
        // A literal component is found by its hash alone, without scanning the directory, so it
        // needs no resume point.
        if (star == std::wstring::npos) {
            const DirectoryInfo info = in.Directory();
            const uint32_t at = in.FindEntry(info, PackPathHash(component));
            if (at == info.count) return false;
            const PackEntry entry = in.Entry(info, at);
            if (entry.offset == 0) return false;
            child = file_->MapChunk(entry.offset, false);
        } else {
            // In a sound pack every directory has one parent, so a listing meets each
            // at most once; a hostile pack that shares one among many entries would
            // otherwise multiply the walk beyond any bound.
            if (!expanded_.insert(record->Offset()).second)
                throw CorruptPackFile(record->Offset(), "a directory is reached twice");
            Resume point{index + 1, PackDirectoryCursor(*file_, record, false), component, star, prefix};
            if (!MoveToMatch(point)) return false;
            // The child is taken before the point is moved onto the stack, which empties its
            // cursor.
            child = point.cursor.Current();
            stack_.push_back(std::move(point));
        }
        prefix = JoinPath(prefix, PackRecordName(*child));
        record = std::move(child);
        ++index;
    }
    // A path that ends at a directory is no result; with no components at all this rejects the
    // root.
    if (!RecordReader(*record).IsFile()) return false;
    current_ = std::move(prefix);
    return true;
}

// Continues at the deepest wildcard first, which makes the order depth-first. A pattern without
// '*' has an empty stack, so its single result is followed directly by the end.
void DirectoryListing::Advance()
{
    while (!stack_.empty()) {
        Resume& top = stack_.back();
        top.cursor.Next();
        if (!MoveToMatch(top)) {
            stack_.pop_back();
            continue;
        }
        PackChunkRef child = top.cursor.Current();
        std::wstring prefix = JoinPath(top.prefix, PackRecordName(*child));
        // Copied out, like the prefix and the child, because Descend may push onto the stack and
        // so invalidate `top`.
        const size_t next = top.nextComponent;
        if (Descend(std::move(prefix), std::move(child), next)) return;
    }
    // The empty path tells the caller that the listing is over.
    current_.clear();
}

// ---- the pack -------------------------------------------------------------------------

std::unique_ptr<PackFile> PackFile::Open(std::wstring_view path, bool writable)
{
    return std::unique_ptr<PackFile>(new PackFile(std::wstring(path), writable));
}

PackFile::PackFile(std::wstring path, bool writable) : writable_(writable)
{
    try {
        file_ = std::make_unique<MappedFile>(path, writable);
    } catch (const FileNotFound& error) {
        // Only a read-only open retries through a writable one (which creates the
        // file); a writable open that fails with "not found" has a missing folder,
        // and retrying it would never end.
        if (error.ErrorCode() != 2 || writable) throw;
        { PackFile creator(path, true); }
        // The creator has gone out of scope by now, so its writable mapping is closed before this
        // one opens.
        file_ = std::make_unique<MappedFile>(path, writable);
    }
    if (file_->GetSize() == 0 || InitialisationWasCut()) {
        if (writable_) {
            // Initialise must start from an empty file, not from the remains of the interrupted
            // attempt.
            if (file_->GetSize() != 0) file_->TruncateFile(0);
            Initialise();
        } else {
            // Let go of the mapping before the creator opens the same path for writing.
            file_.reset();
            { PackFile creator(path, true); }
            file_ = std::make_unique<MappedFile>(path, false);
        }
    }
    CheckHeader();
    // Comes after CheckHeader because the chain's first offset is read through header_. A
    // read-only pack never allocates, so its list stays empty.
    if (writable_) LoadFreeList();
}

PackFile::~PackFile()
{
    // The index holds iterators into the list and so goes first; header_ refers to the mapping and
    // must be released before file_.
    freeIndex_.clear();
    freeList_.clear();
    header_.Reset();
    file_.reset();
}

bool PackFile::InitialisationWasCut() const
{
    // Files too short for a header are not taken for a cut set-up; CheckHeader rejects them
    // instead of having them wiped.
    if (file_->GetSize() < Pack::kHeaderLength) return false;
    const RecordReader file(*file_);
    return file.U32At(0) == 0 && file.U32At(4) == 0;
}

void PackFile::CheckHeader()
{
    RecordReader file(*file_);
    // The size test comes first so that a short file is reported as a bad format, not as a field
    // running past its end.
    if (file_->GetSize() < Pack::kHeaderLength || file.U32At(0) != Pack::kHeaderLength || !file.TagAt(4, "DSKP"))
        throw InvalidPackFormat(0);
    const uint32_t format = file.U32At(8);
    if (format != Pack::kFormatNumber) throw InvalidPackFormat(format);
    // Must precede MapRoot: RootOffset and FirstFreeOffset read through header_, which stays
    // mapped as long as the pack is open.
    header_ = file_->MapChunk(0, writable_);
    // A bad root would fail every lookup later; say so at once.
    const PackChunkRef root = MapRoot(false);
    if (!RecordReader(*root).IsDirectory()) throw CorruptPackFile(root->Offset(), "the root record is not PDIR");
    // Called only for its checks on the name and entry table; the result is dropped.
    RecordReader(*root).Directory();
}

void PackFile::LoadFreeList()
{
    freeList_.clear();
    freeIndex_.clear();
    WalkFreeChain(*file_, FirstFreeOffset(), [&](const PackChunkView& record) {
        // List iterators survive later insertions, so the index can keep them. Being a multimap,
        // it holds several blocks of equal length.
        const auto position = freeList_.insert(freeList_.end(), record.Offset());
        freeIndex_.emplace(static_cast<uint32_t>(record.Length()), position);
    });
}

uint64_t PackFile::RootOffset() const
{
    // The root offset follows length, tag and format number (4 + 4 + 4 = 12); the first free
    // offset at 20 then ends the 28-byte header.
    const uint64_t root = RecordReader(*header_).U64At(12);
    if (root < Pack::kHeaderLength) throw CorruptPackFile(12, "the root offset points into the header");
    return root;
}

uint64_t PackFile::FirstFreeOffset() const
{
    return RecordReader(*header_).U64At(20);
}

std::map<uint64_t, uint32_t> PackFile::FreeBlocks() const
{
    // Turns the index, sorted by length, into a map sorted by file offset.
    std::map<uint64_t, uint32_t> out;
    for (const auto& [length, position] : freeIndex_) out.emplace(*position, length);
    return out;
}

PackChunkRef PackFile::MapRoot(bool writable)
{
    return file_->MapChunk(RootOffset(), writable);
}

// Returns 0 for a missing path, which cannot clash with a record because the header lies there.
// The empty path skips the loop and gives the root.
uint64_t PackFile::FindOffset(std::wstring_view path)
{
    RecordReader file(*file_);
    uint64_t offset = RootOffset();
    size_t start = 0;
    while (start < path.size()) {
        size_t end = start;
        while (end < path.size() && !IsPathSeparator(path[end])) ++end;
        const std::wstring_view component = path.substr(start, end - start);
        // Two separators in a row name nothing.
        if (component.empty()) return 0;
        const DirectoryInfo directory = file.DirectoryAt(offset);
        // The path continues below something that is not a directory, so it names nothing; that is
        // no corruption.
        if (!directory.valid) return 0;
        const uint32_t at = file.FindEntry(directory, PackPathHash(component));
        if (at == directory.count) return 0;
        const PackEntry entry = file.Entry(directory, at);
        if (entry.offset == 0) return 0;
        offset = entry.offset;
        // Steps over the separator, or past the end after the last component, so "a/b/" finds the
        // same record as "a/b".
        start = end + 1;
    }
    return offset;
}

PackChunkRef PackFile::FindRecord(std::wstring_view path, bool writable)
{
    // Checked before the lookup, so a read-only pack refuses even when the path does not exist.
    if (writable && !writable_) throw TriedToWriteReadOnly();
    const uint64_t offset = FindOffset(path);
    if (offset == 0) return {};
    return file_->MapChunk(offset, writable);
}

PackChunkRef PackFile::OpenFile(std::wstring_view path)
{
    PackChunkRef record = FindRecord(path);
    // A directory at this path is reported just like a missing file.
    if (!record || !RecordReader(*record).IsFile()) throw MakeFileNotFound(path, 0);
    return record;
}

PackDirectoryCursor PackFile::OpenDirectory(std::wstring_view path)
{
    PackChunkRef record = FindRecord(path);
    if (!record || !RecordReader(*record).IsDirectory()) throw MakeFileNotFound(path, 0);
    return PackDirectoryCursor(*file_, std::move(record), false);
}

bool PackFile::IsFile(std::wstring_view path)
{
    // False means absent or of another kind; a damaged directory on the way still throws.
    const PackChunkRef record = FindRecord(path);
    return record && RecordReader(*record).IsFile();
}

bool PackFile::IsDirectory(std::wstring_view path)
{
    const PackChunkRef record = FindRecord(path);
    return record && RecordReader(*record).IsDirectory();
}

DirectoryListing PackFile::List(std::wstring_view pattern)
{
    std::vector<std::wstring> components;
    Utility::SplitAndTrim(components, pattern, L'/');
    DirectoryListing listing(*file_, std::move(components));
    // A failed first descent may only mean that the first '*' match led nowhere, so Advance tries
    // the others. The listing keeps a pointer to the mapping and must not outlive the pack.
    if (!listing.Descend(std::wstring(), MapRoot(false), 0)) listing.Advance();
    return listing;
}

PackFile* ProcessPack()
{
    return g_processPack;
}

void SetProcessPack(PackFile* pack)
{
    // Only the pointer is stored, so the caller keeps ownership and must clear it before
    // destroying the pack.
    g_processPack = pack;
}

}  // namespace File
