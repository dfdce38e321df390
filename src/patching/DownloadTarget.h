// What one download writes into: a new record in the pack, or (with the transfers) a
// file on disk beside the program. Every byte is hashed as it arrives, so that the
// download is checked against the listed size and digest before anything uses it.
#pragma once

#include "app/Sha256.h"
#include "file/MappedFile.h"

#include <cstdint>
#include <span>
#include <string>

namespace Patching {

// Owned by its transfer while the bytes arrive, then by the digest queue. Destroying
// it releases the record view. The loose-file writer joins it with the transfers.
struct DownloadTarget {
    enum class Check { Good, WrongSize, WrongDigest };

    // libcurl's write: stores the bytes after those of this attempt and hashes them;
    // false (nothing stored) when they would pass the expected size.
    bool Take(std::span<const uint8_t> bytes);
    // Before a retry: the attempt starts again from the first byte.
    void Reset();
    // Whether the attempt delivered exactly the expected size and digest.
    Check Verify();

    std::string backupUrl;
    // The FILE record being filled; none for a loose file.
    File::PackChunkRef record;
    uint32_t expectedSize = 0;
    Utility::Sha256Digest expectedDigest{};
    uint32_t written = 0;   // bytes stored in this attempt
    Utility::Sha256Context running;
};

}  // namespace Patching
