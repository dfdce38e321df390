// SHA-256 block processing, padding and the choice between the portable and the
// hardware block function.
#include "app/Sha256.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
// Computes SHA-256 digests piece by piece. Sha256Update counts the bits, gathers partial blocks in
// the context's buffer and sends whole ones to Compress, which calls through one program-wide
// function pointer; Sha256Finish pads, writes the digest and resets the context. The pointer
// starts at the routine built on SHA instructions when the processor has them, else at the
// portable one. Both keep the state in the same form between calls, so switching changes the speed
// and not the digest.
#define DKR_SHA256_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace Utility {

namespace {

// The alignment is required: CompressSha reads four constants at a time with an aligned load,
// which faults on an address that is not a multiple of 16.
alignas(16) constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u, 0xab1c5ed5u,
    0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu, 0x9bdc06a7u, 0xc19bf174u,
    0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau,
    0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u,
    0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u,
    0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u,
    0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u, 0xc67178f2u,
};

// Assembling the word from bytes gives the same value on any host byte order and needs no
// alignment of p.
uint32_t LoadBigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void StoreBigEndian32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

#ifdef DKR_SHA256_X86

// CompressSha needs three features: SSSE3 for the byte shuffle and align, SSE4.1 for the blend,
// and the SHA instructions themselves. A processor lacking either CPUID leaf counts as having no
// support.
bool DetectHardware()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = (ecx & (1u << 9)) != 0;
    const bool sse41 = (ecx & (1u << 19)) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = (ebx & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
}

// The x86 SHA extensions keep the state as {A, B, E, F} and {C, D, G, H} and do two
// rounds per instruction; the message schedule is kept in four registers of four words.
__attribute__((target("sha,sse4.1"))) void CompressSha(uint32_t state[8], const uint8_t* blocks, uint64_t count)
{
    // Reverses the bytes within each word, since message words are big-endian and x86 loads are
    // little-endian: bytes 01 02 03 04 load as 0x04030201 and become 0x01020304.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);

    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    tmp = _mm_shuffle_epi32(tmp, 0xB1);             // C D A B
    state1 = _mm_shuffle_epi32(state1, 0x1B);       // E F G H
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);  // A B E F
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);    // C D G H

    for (; count != 0; --count, blocks += 64) {
        const __m128i savedAbef = state0;
        const __m128i savedCdgh = state1;
        __m128i w[4];
#pragma GCC unroll 16
        // Each g covers four rounds, 64 in total. w is a ring in which w[g % 4] holds message
        // words 4g to 4g + 3.
        for (int g = 0; g < 16; ++g) {
            if (g < 4) {
                w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * g)), byteSwap);
            }
            __m128i message =
                _mm_add_epi32(w[g % 4], _mm_load_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * g])));
            // Uses the low two words of message. After two rounds the old A, B, E, F are the new
            // C, D, G, H, so only one register is computed and the two swap roles; the second call
            // below swaps them back.
            state1 = _mm_sha256rnds2_epu32(state1, state0, message);
            if (g >= 3 && g <= 14) {
                // Finish the schedule words of the next group.
                const __m128i shifted = _mm_alignr_epi8(w[g % 4], w[(g + 3) % 4], 4);
                // shifted supplies the words seven places back: at g = 3, words 9 to 12 for the
                // new words 16 to 19. Group 15 is the last, so this stops at g = 14 and the start
                // step below at g = 12.
                w[(g + 1) % 4] = _mm_sha256msg2_epu32(_mm_add_epi32(w[(g + 1) % 4], shifted), w[g % 4]);
            }
            message = _mm_shuffle_epi32(message, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, message);
            if (g >= 1 && g <= 12) {
                // Start the schedule words of the group three ahead.
                w[(g + 3) % 4] = _mm_sha256msg1_epu32(w[(g + 3) % 4], w[g % 4]);
            }
        }
        state0 = _mm_add_epi32(state0, savedAbef);
        state1 = _mm_add_epi32(state1, savedCdgh);
    }

    // Back to the plain a to h order in memory, which CompressPortable and Sha256Finish rely on.
    tmp = _mm_shuffle_epi32(state0, 0x1B);          // F E B A
    state1 = _mm_shuffle_epi32(state1, 0xB1);       // D C H G
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);    // D C B A
    state1 = _mm_alignr_epi8(state1, tmp, 8);       // H G F E
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}

#else

bool DetectHardware()
{
    return false;
}

#endif

using CompressFunction = void (*)(uint32_t*, const uint8_t*, uint64_t);

// Reads false until this initialiser has run, so a hash made earlier during static initialisation
// selects the portable routine.
const bool g_hardwareAvailable = DetectHardware();

std::atomic<CompressFunction>& ActiveCompress()
{
    static std::atomic<CompressFunction> active{g_hardwareAvailable ? &Sha256Detail::CompressHardware
                                                                    : &Sha256Detail::CompressPortable};
    return active;
}

void Compress(uint32_t state[8], const uint8_t* blocks, uint64_t count)
{
    // Relaxed order is enough: the pointer publishes no other data, and a thread that still sees
    // the old routine gets the same result.
    ActiveCompress().load(std::memory_order_relaxed)(state, blocks, count);
}

}  // namespace

namespace Sha256Detail {

void CompressPortable(uint32_t state[8], const uint8_t* blocks, uint64_t count)
{
    for (; count != 0; --count, blocks += 64) {
        uint32_t w[64];
        for (int t = 0; t < 16; ++t) w[t] = LoadBigEndian32(blocks + 4 * t);
        // The 16 message words are stretched to 64, each built from words 2, 7, 15 and 16 places
        // back, so they must be filled in ascending order.
        for (int t = 16; t < 64; ++t) {
            const uint32_t s0 = std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const uint32_t s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            const uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
            const uint32_t choice = (e & f) ^ (~e & g);
            const uint32_t t1 = h + s1 + choice + kRoundConstants[t] + w[t];
            const uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
            const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const uint32_t t2 = s0 + majority;
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding the working variables to the previous state chains the blocks, so their order
        // matters.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

void CompressHardware(uint32_t state[8], const uint8_t* blocks, uint64_t count)
{
#ifdef DKR_SHA256_X86
    // Tested again here so that a direct call on a processor without the instructions falls back
    // instead of faulting.
    if (g_hardwareAvailable) {
        CompressSha(state, blocks, count);
        return;
    }
#endif
    CompressPortable(state, blocks, count);
}

bool HardwareAvailable()
{
    return g_hardwareAvailable;
}

// A request for hardware that is not there selects the portable routine. The choice applies to the
// whole program, not to one context.
void UseHardware(bool enabled)
{
    ActiveCompress().store(enabled && g_hardwareAvailable ? &CompressHardware : &CompressPortable,
                           std::memory_order_relaxed);
}

}  // namespace Sha256Detail

void Sha256Update(Sha256Context& context, const void* data, uint32_t length)
{
    // Returning first means that an empty input with a null pointer never reaches memcpy.
    if (length == 0) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Widened before multiplying: 0x20000000 bytes times 8 would wrap to 0 in 32 bits.
    context.bitCount += uint64_t(length) * 8;
    if (context.bufferUsed != 0) {
        // Tops up a partly filled block first. With 50 bytes buffered and 100 arriving, 14
        // complete the block, 64 are compressed straight from the input and 22 stay buffered.
        const uint32_t take = std::min<uint32_t>(64 - context.bufferUsed, length);
        std::memcpy(context.buffer + context.bufferUsed, bytes, take);
        context.bufferUsed += take;
        bytes += take;
        length -= take;
        if (context.bufferUsed < 64) return;
        Compress(context.state, context.buffer, 1);
        context.bufferUsed = 0;
    }
    const uint32_t whole = length / 64;
    if (whole != 0) {
        Compress(context.state, bytes, whole);
        bytes += uint64_t(whole) * 64;
        length -= whole * 64;
    }
    if (length != 0) {
        std::memcpy(context.buffer, bytes, length);
        context.bufferUsed = length;
    }
}

void Sha256Update(Sha256Context& context, std::span<const uint8_t> bytes)
{
    // Whole blocks per piece, so only the last piece goes through the block buffer.
    constexpr size_t kPiece = size_t(1) << 30;
    // Lengths are passed on as 32 bits, so a longer span is cut up; what remains after the loop is
    // at most kPiece and fits.
    while (bytes.size() > kPiece) {
        Sha256Update(context, bytes.data(), static_cast<uint32_t>(kPiece));
        bytes = bytes.subspan(kPiece);
    }
    Sha256Update(context, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void Sha256Finish(Sha256Context& context, Sha256Digest& out)
{
    const uint64_t bitCount = context.bitCount;
    uint32_t used = context.bufferUsed;
    // There is room for this byte because Sha256Update compresses a full buffer at once, leaving
    // at most 63 bytes.
    context.buffer[used++] = 0x80;
    // The last 8 bytes hold the length. A 55-byte message gives used = 56 and fits in one block;
    // 56 bytes give 57 and need a second one.
    if (used > 56) {
        std::memset(context.buffer + used, 0, 64 - used);
        Compress(context.state, context.buffer, 1);
        used = 0;
    }
    std::memset(context.buffer + used, 0, 56 - used);
    for (int i = 0; i < 8; ++i) context.buffer[56 + i] = static_cast<uint8_t>(bitCount >> (56 - 8 * i));
    Compress(context.state, context.buffer, 1);
    for (int i = 0; i < 8; ++i) StoreBigEndian32(out.data() + 4 * i, context.state[i]);
    // A fresh context lets the caller start another message with the same object.
    context = Sha256Context{};
}

void Sha256(const void* data, uint32_t length, Sha256Digest& out)
{
    Sha256Context context;
    Sha256Update(context, data, length);
    Sha256Finish(context, out);
}

Sha256Digest Sha256(const void* data, uint32_t length)
{
    Sha256Digest out;
    Sha256(data, length, out);
    return out;
}

// Takes the span route, so the input may be longer than a 32-bit length can express.
Sha256Digest Sha256(std::span<const uint8_t> bytes)
{
    Sha256Context context;
    Sha256Update(context, bytes);
    Sha256Digest out;
    Sha256Finish(context, out);
    return out;
}

}  // namespace Utility
