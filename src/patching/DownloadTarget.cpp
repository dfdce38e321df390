// Storing and checking the bytes of one download.
#include "patching/DownloadTarget.h"

#include "file/PackFile.h"

#include <algorithm>

namespace Patching {

bool DownloadTarget::Take(std::span<const uint8_t> bytes)
{
    if (unwritable || bytes.size() > expectedSize - written) return false;
    if (record) {
        const std::span<uint8_t> data = File::PackFileWritableData(*record);
        // The record was made for the listed size; a smaller one is refused, not overrun.
        if (data.size() < written + bytes.size()) return false;
        std::copy(bytes.begin(), bytes.end(), data.begin() + written);
    } else if (disk && !disk->WriteAt(written, bytes)) {
        return false;
    }
    Utility::Sha256Update(running, bytes);
    written += static_cast<uint32_t>(bytes.size());
    return true;
}

bool DownloadTarget::Commit()
{
    return !disk || disk->Commit(expectedSize);
}

void DownloadTarget::Reset()
{
    written = 0;
    running = {};
    verified.reset();
}

DownloadTarget::Check DownloadTarget::Verify()
{
    if (written != expectedSize) return Check::WrongSize;
    Utility::Sha256Digest digest;
    Utility::Sha256Finish(running, digest);
    if (digest != expectedDigest) return Check::WrongDigest;
    verified = digest;
    return Check::Good;
}

}  // namespace Patching
