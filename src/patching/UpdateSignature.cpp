// Ed25519 checks of downloaded programs through Crypto++.
#include "patching/UpdateSignature.h"

#include <cryptopp/xed25519.h>

#include <vector>

#include "platform/Text.h"

#ifndef DKR_UPDATE_KEY
#define DKR_UPDATE_KEY ""
#endif

namespace Patching {

std::string BuildUpdateKey()
{
    return DKR_UPDATE_KEY;
}

bool ProgramSignatureValid(std::span<const uint8_t> program, std::span<const uint8_t> signature,
                           std::string_view publicKeyHex)
{
    constexpr size_t kKeyBytes = 32, kSignatureBytes = 64;
    std::vector<uint8_t> key;
    // An empty key stops here, as does any text that is not exactly 64 hex digits. The lengths
    // must be settled first because the verifier takes a bare pointer and reads 32 bytes from it.
    if (publicKeyHex.size() != 2 * kKeyBytes || !Platform::BytesFromHex(publicKeyHex, key) || key.size() != kKeyBytes ||
        signature.size() != kSignatureBytes)
        return false;
    try {
        const CryptoPP::ed25519Verifier verifier(key.data());
        return verifier.VerifyMessage(program.data(), program.size(), signature.data(), signature.size());
    } catch (const CryptoPP::Exception&) {
        // An exception from Crypto++ counts as a failed check, so callers only have false to
        // handle.
        return false;
    }
}

}  // namespace Patching
