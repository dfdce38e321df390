/*
 * Exercises a bounds-checked byte reader and the writer whose output it reads back, in both byte
 * orders. A reader holds an offset that sequential reads move, while the reads that take an offset
 * leave it where it is; a record is checked once as a block and then read at offsets fixed at
 * compile time. Running out of bytes throws ShortRead, unless a handler given to the constructor
 * throws an error of its own. The last test feeds the writer's bytes to a reader of the same
 * order, so both sides must agree on every width.
 */
#include "platform/Bytes.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(ByteReader, ReadsBothOrdersUnaligned)
{
    const std::vector<uint8_t> bytes = {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    ByteReader little(bytes, L"probe");
    little.Skip(1);
    EXPECT_EQ(little.U32(), 0x04030201u);
    EXPECT_EQ(little.U16(), 0x0605u);
    ByteReader big(bytes, L"probe", ByteOrder::Big);
    big.Skip(1);
    EXPECT_EQ(big.U32(), 0x01020304u);
    EXPECT_EQ(big.U16(), 0x0506u);
    // Reads at an absolute offset without moving the reader: the offset is still 1 + 4 + 2 = 7 on
    // the next line.
    EXPECT_EQ(big.U64At(1), 0x0102030405060708ull);
    EXPECT_EQ(big.Offset(), 7u);
}

TEST(ByteReader, RecordReadsItsFieldsAfterOneCheck)
{
    const std::vector<uint8_t> bytes = {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    const ByteReader little(bytes, L"probe");
    const ByteRecord<7> record = little.RecordAt<7>(1);
    EXPECT_EQ(record.U8At(std::integral_constant<uint32_t, 0>{}), 0x01u);
    EXPECT_EQ(record.U16At(std::integral_constant<uint32_t, 1>{}), 0x0302u);
    EXPECT_EQ(record.U32At(std::integral_constant<uint32_t, 3>{}), 0x07060504u);
    EXPECT_EQ((record.BytesAt<5, 2>(std::integral_constant<uint32_t, 5>{})), (std::array<uint8_t, 2>{0x06, 0x07}));
    const ByteReader big(bytes, L"probe", ByteOrder::Big);
    EXPECT_EQ(big.RecordAt<7>(1).U32At(std::integral_constant<uint32_t, 3>{}), 0x04050607u);
    // The record is checked as a whole: one byte short fails before any field is read.
    EXPECT_THROW(little.RecordAt<8>(1), ShortRead);
    // Offset 8 is the size of the vector, so not even a one-byte record fits there.
    EXPECT_THROW(little.RecordAt<1>(8), ShortRead);
}

TEST(ByteReader, ShortReadsThrowWithWhereAndOffset)
{
    const std::vector<uint8_t> bytes = {1, 2, 3};
    ByteReader in(bytes, L"Data/Stats.dat");
    in.U16();
    try {
        in.U16();
        FAIL() << "no throw";
    } catch (const ShortRead& e) {
        EXPECT_STREQ(e.what(), "Data/Stats.dat: needs 2 bytes but 1 remain at offset 2");
    }
    EXPECT_EQ(in.Offset(), 2u);  // a failed read does not move
    EXPECT_THROW(in.Require(UINT64_MAX), ShortRead);
    // UINT64_MAX + 2 wraps round to 1, which would seem to fit in three bytes; the check has to
    // refuse it all the same.
    EXPECT_THROW(in.RequireAt(UINT64_MAX, 2), ShortRead);
    EXPECT_THROW(in.U32At(0), ShortRead);
    // One UTF-16 unit takes two bytes and only one is left after offset 2.
    EXPECT_THROW(in.Utf16(1), ShortRead);
    EXPECT_THROW(in.Seek(4), ShortRead);
}

namespace {
struct DomainError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Must leave by throwing, since a reader that calls it has no value to return.
[[noreturn]] void ThrowDomain(const std::wstring&, uint64_t offset, const std::string&)
{
    throw DomainError("at " + std::to_string(offset));
}
}  // namespace

TEST(ByteReader, DomainHandlerChoosesTheError)
{
    const std::vector<uint8_t> bytes = {1};
    ByteReader in(bytes, L"x", ByteOrder::Big, &ThrowDomain);
    EXPECT_THROW(in.U32(), DomainError);
}

TEST(ByteWriter, WritesWhatTheReaderReads)
{
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        ByteWriter out(order);
        out.U8(7);
        out.I16(-2);
        out.U32(0xDEADBEEF);
        out.F32(1.5f);
        out.U64(0x0102030405060708ull);
        out.Utf16(L"hi");
        // Offset 3 is where the U32 starts, after one byte for U8 and two for I16, so the patch
        // replaces 0xDEADBEEF and nothing else.
        out.U32At(3, 0xCAFEF00D);
        ByteReader in(out.Data(), L"round trip", order);
        EXPECT_EQ(in.U8(), 7);
        EXPECT_EQ(in.I16(), -2);
        EXPECT_EQ(in.U32(), 0xCAFEF00Du);
        EXPECT_EQ(in.F32(), 1.5f);
        EXPECT_EQ(in.U64(), 0x0102030405060708ull);
        EXPECT_EQ(in.Utf16(2), L"hi");
        EXPECT_TRUE(in.AtEnd());
        // Four bytes from Size() - 3 would end one past the last byte, and patching does not grow
        // the buffer.
        EXPECT_THROW(out.U32At(out.Size() - 3, 1), std::out_of_range);
    }
}
