// SHA-256 (FIPS 180-4): digests of pack records, loose files, passwords, shader keys.
// The program's own implementation, with a hardware path on processors that have the
// x86 SHA extensions.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace Utility {

// The eight state words, each most significant byte first.
using Sha256Digest = std::array<uint8_t, 32>;

// A context starts in the initial state with nothing hashed; it belongs to one caller.
struct Sha256Context {
    uint32_t state[8] = {0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au,
                         0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u};
    uint64_t bitCount = 0;
    uint8_t buffer[64] = {};
    uint32_t bufferUsed = 0;
};

// Feeds bytes; pieces of any size give the same digest as one call over them all.
void Sha256Update(Sha256Context& context, const void* data, uint32_t length);
// The same for buffers of any size (a whole file may pass 4 GiB).
void Sha256Update(Sha256Context& context, std::span<const uint8_t> bytes);
// Pads and writes the digest into out; the context then starts again from the initial state.
void Sha256Finish(Sha256Context& context, Sha256Digest& out);

// The digest of one buffer.
void Sha256(const void* data, uint32_t length, Sha256Digest& out);
Sha256Digest Sha256(const void* data, uint32_t length);
Sha256Digest Sha256(std::span<const uint8_t> bytes);

namespace Sha256Detail {

// The block functions behind Sha256Update, exposed so that tests and benchmarks can run
// each one: state is advanced over count 64-byte blocks.
void CompressPortable(uint32_t state[8], const uint8_t* blocks, uint64_t count);
// Only when HardwareAvailable() is true.
void CompressHardware(uint32_t state[8], const uint8_t* blocks, uint64_t count);
bool HardwareAvailable();
// Turns the hardware path off (or back on when the processor has it) for the whole process.
void UseHardware(bool enabled);

}  // namespace Sha256Detail

}  // namespace Utility
