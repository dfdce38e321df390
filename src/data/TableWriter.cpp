// The game data file writer.
#include "data/TableWriter.h"

#include <bit>
#include <stdexcept>
#include <string>

#include "data/Columns.h"
#include "platform/Bytes.h"
#include "platform/Text.h"

namespace Data {

namespace {

// Builds a table file in memory from two growing buffers: the fixed-size rows, and a block of
// variable data that starts with eight 0xBB bytes. A row must be added before its fields are set,
// since the setters reach the row through At, which throws when a field lies outside. Strings and
// lists append their content to the block, then store its offset from the block's start, so the
// first addition sits at 8. Bytes joins the row count, rows and block.
void PutU32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

TableWriter::TableWriter(uint32_t rowBytes) : rowBytes_(rowBytes), block_(8, 0xBB)
{
}

uint32_t TableWriter::AddRow()
{
    rows_.resize(rows_.size() + rowBytes_, 0);
    return RowCount() - 1;
}

uint8_t* TableWriter::At(uint32_t row, uint32_t offset, uint32_t width)
{
    // The offset is ruled out first, so the unsigned subtraction cannot wrap. In an 8-byte row a
    // 4-byte field fits at offset 4 but not at 5.
    if (row >= RowCount() || offset > rowBytes_ || width > rowBytes_ - offset)
        throw std::out_of_range("TableWriter: field at row " + std::to_string(row) + " offset " +
                                std::to_string(offset) + " is outside the rows");
    return rows_.data() + uint64_t{row} * rowBytes_ + offset;
}

void TableWriter::U8(uint32_t row, uint32_t offset, uint8_t value)
{
    *At(row, offset, 1) = value;
}

void TableWriter::U16(uint32_t row, uint32_t offset, uint16_t value)
{
    uint8_t* p = At(row, offset, 2);
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

void TableWriter::U32(uint32_t row, uint32_t offset, uint32_t value)
{
    PutU32(At(row, offset, 4), value);
}

void TableWriter::F32(uint32_t row, uint32_t offset, float value)
{
    U32(row, offset, std::bit_cast<uint32_t>(value));
}

void TableWriter::String(uint32_t row, uint32_t offset, std::wstring_view text)
{
    U32(row, offset, AddText(text));
}

void TableWriter::Ref(uint32_t row, uint32_t offset, uint32_t index)
{
    U32(row, offset, index);
    // A reference takes 8 bytes, so the bounds check runs again for this upper half.
    U32(row, offset + 4, 0);
}

void TableWriter::U32List(uint32_t row, uint32_t offset, std::span<const uint32_t> elements)
{
    Platform::ByteWriter out;
    for (uint32_t e : elements) out.U32(e);
    ListAt(row, offset, static_cast<uint32_t>(elements.size()), AddBytes(out.Data()));
}

void TableWriter::RefList(uint32_t row, uint32_t offset, std::span<const uint32_t> indexes)
{
    Platform::ByteWriter out;
    for (uint32_t index : indexes) {
        out.U32(index);
        out.U32(0);
    }
    ListAt(row, offset, static_cast<uint32_t>(indexes.size()), AddBytes(out.Data()));
}

void TableWriter::ListAt(uint32_t row, uint32_t offset, uint32_t count, uint32_t blockOffset)
{
    U32(row, offset, count);
    U32(row, offset + 4, blockOffset);
}

uint32_t TableWriter::AddBytes(std::span<const uint8_t> bytes)
{
    // The size has to be read before the insert, because the old end is where the new bytes start.
    const uint32_t at = BlockSize();
    block_.insert(block_.end(), bytes.begin(), bytes.end());
    return at;
}

uint32_t TableWriter::AddText(std::wstring_view text)
{
    std::vector<uint8_t> units = Platform::Utf16LeFromWide(text);
    units.push_back(0);
    units.push_back(0);
    return AddBytes(units);
}

void TableWriter::TruncateBlock(uint32_t n)
{
    // Without the test, resize would lengthen a shorter block with zeros.
    if (n < block_.size()) block_.resize(n);
}

void TableWriter::SetBlockByte(uint32_t offset, uint8_t value)
{
    if (offset >= block_.size()) throw std::out_of_range("TableWriter: block byte past the end");
    block_[offset] = value;
}

void TableWriter::OverrideRowCount(uint32_t count)
{
    countOverridden_ = true;
    count_ = count;
}

std::vector<uint8_t> TableWriter::Bytes() const
{
    std::vector<uint8_t> file(4);
    // An override changes just this header value; the rows that follow keep their real number.
    PutU32(file.data(), countOverridden_ ? count_ : RowCount());
    file.insert(file.end(), rows_.begin(), rows_.end());
    file.insert(file.end(), block_.begin(), block_.end());
    return file;
}

}  // namespace Data
