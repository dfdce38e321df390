// What one download writes into: a new record in the pack, or a file on disk beside
// the program. Every byte is hashed as it arrives, so that the
// download is checked against the listed size and digest before anything uses it.
#pragma once

#include "app/Sha256.h"
#include "file/MappedFile.h"
#include "patching/PatchMessages.h"
#include "platform/Files.h"

#include <curl/curl.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Patching {

struct PatchDownload {
    std::wstring path;   // '/'-separated, relative to the install folder or the pack root
    uint32_t size = 0;
    // The listing's digest of the content; the download must match it.
    PatchDigest digest{};
    friend bool operator==(const PatchDownload&, const PatchDownload&) = default;
};

// Owned by its transfer while the bytes arrive, then by the digest queue. Destroying
// it releases the record view (the run links or frees the record first), or closes the
// disk file (which replaces the old file of its name only once committed).
struct DownloadTarget {
    enum class Check { Good, WrongSize, WrongDigest };

    // libcurl's write: stores the bytes after those of this attempt and hashes them;
    // false (nothing stored) when they would pass the expected size.
    bool Take(std::span<const uint8_t> bytes);
    // Before a retry: the attempt starts again from the first byte.
    void Reset();
    // Whether the attempt delivered exactly the expected size and digest.
    Check Verify();
    // A verified disk file takes the place of the old one; false when it could not (a
    // pack record has nothing to do here).
    bool Commit();

    std::string backupUrl;
    // The FILE record being filled, linked nowhere until its bytes are verified and on
    // disk under their digest, so that a failed download leaves the old file as it was;
    // none for a loose file.
    File::PackChunkRef record;
    // Where the record goes in the pack once verified.
    std::wstring packPath;
    // The file on disk being written, for a loose file (or any file without a pack).
    std::optional<Platform::FileWriterBeneath> disk;
    uint32_t expectedSize = 0;
    Utility::Sha256Digest expectedDigest{};
    uint32_t written = 0;   // bytes stored in this attempt
    // The handle whose body this takes: only a 200 answer's body is stored.
    CURL* easy = nullptr;
    // Set when the disk file could not be made: every attempt fails.
    bool unwritable = false;
    Utility::Sha256Context running;
    // The digest of the bytes stored, once Verify found them whole and right: the digest
    // worker stores it rather than hashing the same bytes a second time.
    std::optional<Utility::Sha256Digest> verified;
};

}  // namespace Patching
