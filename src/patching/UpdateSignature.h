// Signed self-updates: a build made with an update key runs a downloaded program only
// when the web root also serves its Ed25519 signature under that key. Without a key the
// listed size and digest guard only against corruption, not against a hostile server.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Patching {

// The build's public key (the CMake setting DUSKREACH_UPDATE_KEY, 64 hex digits), empty
// when the build has none.
std::string BuildUpdateKey();

// Whether `signature` (64 bytes) signs `program` under the public key given as 64 hex
// digits; false for a key or a signature of any other form.
bool ProgramSignatureValid(std::span<const uint8_t> program, std::span<const uint8_t> signature,
                           std::string_view publicKeyHex);

}  // namespace Patching
