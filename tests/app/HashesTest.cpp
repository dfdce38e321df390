#include "app/Hashes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Utility::MurmurHash2;

TEST(MurmurHash2, KnownValues)
{
    struct Case {
        std::string bytes;
        uint32_t seed;
        uint32_t hash;
    };
    // Reference values of the published 32-bit MurmurHash2.
    const Case cases[] = {
        {"", 0, 0x00000000u},
        {"", 1, 0x5BD15E36u},
        {"a", 0, 0x92685F5Eu},
        {"abc", 0, 0x13577C9Bu},
        {"abcd", 0, 0x26873021u},
        {"Hello, world!", 0x9747b28c, 0xBEBA9B12u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MurmurHash2(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.seed), c.hash) << c.bytes;
    }
    EXPECT_EQ(MurmurHash2("abc", 3), MurmurHash2("abc", 3, 0));
    EXPECT_NE(MurmurHash2("abc", 3, 0), MurmurHash2("abc", 3, 1));
}

TEST(MurmurHash2, LowByteKeyIgnoresHighBytesAndKeepsCase)
{
    EXPECT_EQ(Utility::MurmurHash2OfLowBytes(L"Metadata/A"), MurmurHash2("Metadata/A", 10));
    EXPECT_NE(Utility::MurmurHash2OfLowBytes(L"Metadata/A"), Utility::MurmurHash2OfLowBytes(L"metadata/a"));
    EXPECT_EQ(Utility::MurmurHash2OfLowBytes(std::wstring(1, wchar_t(0x141))), MurmurHash2("A", 1));
}

TEST(AreaHashes, FoldAndCombine)
{
    EXPECT_EQ(Utility::FoldHash(L"abc"), 291u);   // (97 * 2 ^ 98) * 2 ^ 99
    EXPECT_EQ(Utility::FoldHash(L""), 0u);
    // Only the low 16 bits of a unit count; early units shift out of the top.
    EXPECT_EQ(Utility::FoldHash(std::wstring(1, static_cast<wchar_t>(0x1FFFF))), 0xFFFFu);
    EXPECT_EQ(Utility::FoldHash(std::wstring(33, L'\x1')), 0xFFFFFFFFu);
    const uint32_t list[] = {1, 2, 3};
    EXPECT_EQ(Utility::CombineHash(list), 17u);
    std::vector<uint32_t> long_(33, 0);
    long_[31] = 3;    // shifted by 31: the high bit lost
    long_[32] = 5;    // the 33rd is shifted by 0 again
    EXPECT_EQ(Utility::CombineHash(long_), 0x80000000u + 5u);
    const uint32_t wrap[] = {0xFFFFFFFFu, 0x80000000u};
    EXPECT_EQ(Utility::CombineHash(wrap), 0xFFFFFFFFu);
}
