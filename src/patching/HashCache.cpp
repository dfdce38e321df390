// The digest cache of loose files.
#include "patching/HashCache.h"

#include "app/Sha256.h"
#include "platform/Bytes.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <limits>

namespace Patching {

namespace {

// Remembers the size and SHA-256 digest of files by path, so that unchanged files need not be read
// again. The constructor fills the map through Parse, Lookup answers from it or digests the file
// and marks the cache dirty, and Save writes it back through Serialise, at the latest in the
// destructor. Parse and Serialise must keep the same field order: name length, name, time, size,
// digest.
constexpr uint32_t kEntryTail = 8 + 4 + 32;   // time, size, digest

}  // namespace

HashCache::HashCache(std::wstring baseFolder, std::wstring cacheFileName)
    : baseFolder_(std::move(baseFolder)), cacheFileName_(std::move(cacheFileName))
{
    if (const auto bytes = Platform::ReadWholeFile(CachePath()))
        entries_ = Parse(*bytes).value_or(Entries{});
}

HashCache::~HashCache()
{
    // A virtual call in a destructor stays in this class, so an override of Save is not reached
    // from here.
    Save();
}

std::wstring HashCache::CachePath() const
{
    return baseFolder_.empty() ? cacheFileName_ : baseFolder_ + L"/" + cacheFileName_;
}

std::optional<HashCache::Entries> HashCache::Parse(std::span<const uint8_t> bytes)
{
    try {
        Platform::ByteReader in(bytes, L"HashCache.dat");
        const uint32_t count = in.U32();
        // Every entry takes at least its length field and its tail.
        in.Require(uint64_t(count) * (4 + kEntryTail));
        Entries entries;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t units = in.U32();
            in.Require(uint64_t(units) * 2 + kEntryTail);
            std::wstring name = in.Utf16(units);
            Entry entry;
            entry.lastWriteTime = in.U64();
            entry.size = in.U32();
            const auto digest = in.Bytes(entry.digest.size());
            std::copy(digest.begin(), digest.end(), entry.digest.begin());
            entries.insert_or_assign(std::move(name), entry);
        }
        return entries;
    } catch (const Platform::ShortRead&) {
        return std::nullopt;
    }
}

std::vector<uint8_t> HashCache::Serialise(const Entries& entries)
{
    Platform::ByteWriter out;
    out.U32(static_cast<uint32_t>(entries.size()));
    for (const auto& [name, entry] : entries) {
        out.U32(static_cast<uint32_t>(name.size()));
        out.Utf16(name);
        out.U64(entry.lastWriteTime);
        out.U32(entry.size);
        out.Bytes(entry.digest);
    }
    return out.Take();
}

std::optional<HashCache::Result> HashCache::Lookup(std::wstring_view path)
{
    // The file is opened even for a cached path, since its last-write time decides; one that
    // cannot be opened gives nullopt whatever the map holds.
    std::optional<Platform::FileBeneath> file = Platform::FileBeneath::Open(baseFolder_, path);
    if (!file || file->Size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    const auto found = entries_.find(std::wstring(path));
    if (found != entries_.end() && found->second.lastWriteTime == file->LastWriteTime())
        return Result{found->second.size, found->second.digest};

    Utility::Sha256Context context;
    uint64_t size = 0;
    if (!file->ReadAll([&](std::span<const uint8_t> piece) {
            Utility::Sha256Update(context, piece);
            size += piece.size();
        }))
        return std::nullopt;
    // The bytes read are counted and tested anew, as the file may have grown since Size() was
    // asked.
    if (size > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    Entry entry;
    entry.lastWriteTime = file->LastWriteTime();
    entry.size = static_cast<uint32_t>(size);
    Utility::Sha256Finish(context, entry.digest);
    entries_.insert_or_assign(std::wstring(path), entry);
    dirty_ = true;
    return Result{entry.size, entry.digest};
}

void HashCache::Save()
{
    if (!dirty_) return;
    // On failure dirty_ stays set, so the next Save tries again.
    if (Platform::ReplaceFile(CachePath(), Serialise(entries_))) dirty_ = false;
}

}  // namespace Patching
