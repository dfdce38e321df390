// Whole-file digests.
#include "file/FileDigest.h"

#include "file/MappedFile.h"
#include "platform/Files.h"

#include <exception>
#include <limits>

namespace File {

// Reads the whole file into memory, hashes that one copy and reports its size, turning standard
// exceptions into a 0 result.
uint32_t DigestFile(std::wstring_view path, Utility::Sha256Digest& out)
{
    try {
        const std::wstring found = Platform::FindPathFoldingCase(path).value_or(std::wstring(path));
        const std::vector<uint8_t> bytes = ReadDiskFile(found);
        const uint64_t size = bytes.size();
        if (size == 0 || size > std::numeric_limits<uint32_t>::max()) return 0;
        // Hashing into a local leaves `out` untouched if anything throws before the assignment.
        Utility::Sha256Digest digest;
        Utility::Sha256(bytes.data(), static_cast<uint32_t>(size), digest);
        out = digest;
        return static_cast<uint32_t>(size);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace File
