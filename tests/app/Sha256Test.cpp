/*
 * Checks the SHA-256 functions against fixed digests and against one another: pointer, span and
 * piecewise calls must agree on the same bytes. Three tests hand their check to OnEveryPath, which
 * sets a shared switch and runs the check on the portable block function, then on the hardware one
 * if the processor has it. The last test skips the switch and calls both block functions directly.
 */
#include "app/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Utility::Sha256Digest;

std::string Hex(const Sha256Digest& digest)
{
    std::string text;
    char pair[3];
    for (uint8_t byte : digest) {
        // The 02 keeps a leading zero: byte 10 gives "0a". Without it the text could come out
        // shorter than 64 digits.
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// Makes the same bytes for a given length on each run: 3, 10, 17 and so on. As 7 is odd, the
// sequence goes through all 256 byte values before it repeats, and a shorter pattern is a prefix
// of a longer one.
std::vector<uint8_t> Pattern(size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + 3) & 0xff);
    return bytes;
}

// Runs a check once on the hardware block function (when the processor has one) and once
// on the portable one, so both are held to the same digests.
template <typename Check>
void OnEveryPath(Check check)
{
    Utility::Sha256Detail::UseHardware(false);
    {
        SCOPED_TRACE("portable");
        check();
    }
    // The request for hardware stays in force after the function returns, even where the check is
    // then skipped.
    Utility::Sha256Detail::UseHardware(true);
    if (Utility::Sha256Detail::HardwareAvailable()) {
        SCOPED_TRACE("hardware");
        check();
    }
}

}  // namespace

TEST(Sha256, StandardTestVectors)
{
    struct Case {
        std::string message;
        const char* digest;
    };
    // The messages differ in how they end. The 56-byte one needs a second block for its length
    // field, and a million bytes fill 15625 blocks exactly, so the padding gets a block of its
    // own.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    OnEveryPath([&] {
        for (const Case& c : cases) {
            EXPECT_EQ(Hex(Utility::Sha256(c.message.data(), static_cast<uint32_t>(c.message.size()))), c.digest)
                << "length " << c.message.size();
        }
    });
}

TEST(Sha256, PaddingBoundaries)
{
    // Lengths around the point where the length field no longer fits in the last block.
    struct Case {
        size_t length;
        const char* digest;
    };
    // Padding adds one byte and an eight-byte length. 55 + 9 = 64 fills one block, while 56 spills
    // into a second; 119 + 9 = 128 and 120 repeat this one block further on.
    const Case cases[] = {
        {55, "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
        {56, "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
        {57, "35df609437dcfea3279283ab79fd554e2bf78f8f7ae2de532d8ee300b09e8f73"},
        {63, "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
        {64, "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
        {65, "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
        {119, "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e"},
        {120, "7836b787757e95e58b3ca5aec90b1b004e8deba1e50e9675af9cabf1a13a04b5"},
        {127, "a8d23e75d936f303d248888d9b165ee543f4cbafcad3c9dd2a79bd84faa11d07"},
        {128, "d2742f1f4ac6bb7ca2b239ee18402ba8b3f9f8e652d2a72973c2b9ba11c08cf6"},
    };
    OnEveryPath([&] {
        for (const Case& c : cases) {
            const std::vector<uint8_t> bytes = Pattern(c.length);
            Sha256Digest out{};
            Utility::Sha256(bytes.data(), static_cast<uint32_t>(bytes.size()), out);
            EXPECT_EQ(Hex(out), c.digest) << "length " << c.length;
        }
    });
}

TEST(Sha256, IncrementalEqualsOneShotForEverySplit)
{
    const std::vector<uint8_t> bytes = Pattern(300);
    OnEveryPath([&] {
        const Sha256Digest whole = Utility::Sha256(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Two pieces, split at every position.
        for (uint32_t split = 0; split <= bytes.size(); ++split) {
            Utility::Sha256Context context;
            Utility::Sha256Update(context, bytes.data(), split);
            // At split 0 the first piece is empty and at 300 the second one is. Its pointer is
            // then one past the end, which may be formed but not read.
            Utility::Sha256Update(context, bytes.data() + split, static_cast<uint32_t>(bytes.size()) - split);
            Sha256Digest out{};
            Utility::Sha256Finish(context, out);
            // ASSERT leaves only this lambda, so a failure on the portable path does not keep the
            // hardware path from running.
            ASSERT_EQ(Hex(out), Hex(whole)) << "split at " << split;
        }
        // Many pieces of one size, including sizes that straddle the block buffer.
        for (uint32_t piece : {1u, 3u, 63u, 64u, 65u, 127u, 200u}) {
            Utility::Sha256Context context;
            for (uint32_t at = 0; at < bytes.size(); at += piece) {
                // The last piece is cut to what is left: pieces of 127 come out as 127, 127 and
                // 46.
                const uint32_t length = std::min<uint32_t>(piece, static_cast<uint32_t>(bytes.size()) - at);
                Utility::Sha256Update(context, bytes.data() + at, length);
            }
            Sha256Digest out{};
            Utility::Sha256Finish(context, out);
            EXPECT_EQ(Hex(out), Hex(whole)) << "pieces of " << piece;
        }
    });
}

TEST(Sha256, SpanFormsEqualThePointerForms)
{
    const std::vector<uint8_t> bytes = Pattern(1000);
    EXPECT_EQ(Utility::Sha256(std::span<const uint8_t>(bytes)), Utility::Sha256(bytes.data(), 1000));
    // A default span has a null pointer and length zero, and must give the digest of the empty
    // message.
    EXPECT_EQ(Hex(Utility::Sha256(std::span<const uint8_t>())),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    Utility::Sha256Context context;
    Utility::Sha256Update(context, std::span<const uint8_t>(bytes).first(3));
    Utility::Sha256Update(context, std::span<const uint8_t>(bytes).subspan(3));
    Sha256Digest out{};
    Utility::Sha256Finish(context, out);
    EXPECT_EQ(out, Utility::Sha256(bytes.data(), 1000));
}

TEST(Sha256, FinishStartsTheContextAgain)
{
    Utility::Sha256Context context;
    Utility::Sha256Update(context, "first message", 13);
    Sha256Digest first{};
    Utility::Sha256Finish(context, first);
    EXPECT_EQ(first, Utility::Sha256("first message", 13));
    // The same context goes on with no reset in between. Had anything of the first message stayed,
    // the digest would not be that of "abc" alone.
    Utility::Sha256Update(context, "abc", 3);
    Sha256Digest second{};
    Utility::Sha256Finish(context, second);
    EXPECT_EQ(Hex(second), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, HardwareAndPortableBlocksAgree)
{
    if (!Utility::Sha256Detail::HardwareAvailable()) GTEST_SKIP() << "no SHA instructions on this processor";
    // Blocks whose bytes cover every value, several blocks per call so the state carries over.
    std::vector<uint8_t> blocks(64 * 37);
    uint32_t seed = 12345;
    for (uint8_t& byte : blocks) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of a multiply-and-add sequence modulo 2^32
        // repeat after short periods.
        byte = static_cast<uint8_t>(seed >> 24);
    }
    for (uint64_t count : {uint64_t(1), uint64_t(2), uint64_t(37)}) {
        uint32_t portable[8] = {1, 2, 3, 4, 0xfffffff0u, 0x80000000u, 0x7fffffffu, 0xdeadbeefu};
        uint32_t hardware[8];
        // The copy has to be taken before CompressPortable overwrites its state, so that both
        // functions start from the same eight words.
        std::copy(std::begin(portable), std::end(portable), std::begin(hardware));
        Utility::Sha256Detail::CompressPortable(portable, blocks.data(), count);
        Utility::Sha256Detail::CompressHardware(hardware, blocks.data(), count);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(hardware[i], portable[i]) << "word " << i << " after " << count;
    }
}
