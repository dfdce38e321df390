/*
 * Checks the byte layout and failure rules of an in-memory message writer and reader. A message is
 * built field by field, compared with its exact bytes, then read back by the matching calls in the
 * same order. Short input leaves the reader in a lasting underflow state.
 */
#include "network/MessageStream.h"

#include <gtest/gtest.h>

TEST(MessageStream, BigEndianFieldsAndLittleEndianWords)
{
    Network::WriteStream out;
    out.U8(0xF0);
    out.U16(0x1234);
    out.U32(0xDEADBEEF);
    out.U32LittleEndian(0x01020304);
    // The count goes out big-endian as 00 02, but each unit is little-endian, so 0x00E9 becomes E9
    // 00.
    out.WideString(L"h\x00e9");
    EXPECT_EQ(out.Data(), (std::vector<uint8_t>{0xF0, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0x04, 0x03, 0x02, 0x01,
                                                0x00, 0x02, 'h', 0x00, 0xE9, 0x00}));
    const auto bytes = out.Take();
    Network::ReadStream in(bytes);
    EXPECT_EQ(in.U8(), 0xF0);
    EXPECT_EQ(in.U16(), 0x1234);
    EXPECT_EQ(in.U32(), 0xDEADBEEFu);
    EXPECT_EQ(in.U32LittleEndian(), 0x01020304u);
    EXPECT_EQ(in.WideString(), L"h\x00e9");
    EXPECT_FALSE(in.Underflow());
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(MessageStream, ShortReadSetsUnderflowAndReadsNothingMore)
{
    // The count says 3 units, or 6 bytes, but only 3 bytes follow it, so the string read stops at
    // offset 2.
    const std::vector<uint8_t> bytes{0x00, 0x03, 'a', 0x00, 0x07};
    struct Case {
        const char* name;
        std::function<void(Network::ReadStream&)> read;
        uint64_t offsetAfter;
    };
    const Case cases[] = {
        {"u32 past the end", [](auto& s) { s.U64(); }, 0},
        {"string longer than the bytes", [](auto& s) { EXPECT_EQ(s.WideString(), L""); }, 2},
        {"then nothing", [](auto& s) {
             s.U16();
             s.U32();
             EXPECT_EQ(s.U8(), 0);
         }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Network::ReadStream stream(bytes);
        c.read(stream);
        EXPECT_TRUE(stream.Underflow());
        EXPECT_EQ(stream.Offset(), c.offsetAfter);
        EXPECT_EQ(stream.U8(), 0);
        EXPECT_EQ(stream.Offset(), c.offsetAfter);
    }
}

TEST(MessageStream, OverlongStringIsNotWritten)
{
    Network::WriteStream out;
    // 65535 is the largest 16-bit count, so 65536 is the first length refused.
    EXPECT_THROW(out.WideString(std::wstring(65536, L'x')), std::length_error);
    EXPECT_TRUE(out.Data().empty());
}
