// The digests of loose program files on disk, kept in "HashCache.dat" beside them with
// each file's last-write time and size, so that a file is digested again only when its
// last-write time has changed.
//
// "HashCache.dat", all integers little-endian, no header: a 32-bit count, then per entry
// a 32-bit name length in UTF-16 units, the name (UTF-16LE), the last-write time (64-bit
// FILETIME), the 32-bit size and the 32-byte SHA-256. Entries in ordinal name order.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Patching {

class HashCache {
public:
    using Digest = std::array<uint8_t, 32>;
    struct Entry {
        uint64_t lastWriteTime = 0;   // FILETIME
        uint32_t size = 0;
        Digest digest{};
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    // Keys compare by UTF-16 unit, case-sensitive.
    using Entries = std::map<std::wstring, Entry>;

    // Files are looked up beneath `baseFolder`; the cache file is `cacheFileName` in it.
    // A missing, truncated or damaged cache file gives an empty cache.
    HashCache(std::wstring baseFolder, std::wstring cacheFileName);
    // Saves.
    virtual ~HashCache();
    HashCache(const HashCache&) = delete;
    HashCache& operator=(const HashCache&) = delete;

    // The size and digest of the file at `path` beneath the base folder, from the cache
    // when its last-write time is the cached one, else digested now. nullopt when the
    // file cannot be opened there (or is 4 GiB or more).
    struct Result {
        uint32_t size = 0;
        Digest digest{};
    };
    std::optional<Result> Lookup(std::wstring_view path);
    // Writes the cache file (atomically) when anything changed since it was loaded or
    // saved; a file that cannot be written is left as it was, the changes kept.
    virtual void Save();

    const Entries& Map() const { return entries_; }
    bool Dirty() const { return dirty_; }

    // The entries of a cache file's bytes; nullopt when they are cut short or damaged.
    static std::optional<Entries> Parse(std::span<const uint8_t> bytes);
    static std::vector<uint8_t> Serialise(const Entries& entries);

private:
    std::wstring CachePath() const;

    std::wstring baseFolder_;
    std::wstring cacheFileName_;
    bool dirty_ = false;
    Entries entries_;
};

}  // namespace Patching
