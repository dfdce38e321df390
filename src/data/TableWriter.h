// Writes game data files field by field at byte offsets: for tests, fuzz seeds,
// benchmarks and the sample content. It knows nothing of the declared columns, so a
// fixture written from a layout's offsets catches a declaration that got one wrong,
// and any field can be given any value to make a corrupt file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Data {

class TableWriter {
public:
    explicit TableWriter(uint32_t rowBytes);

    // Appends a row of zero bytes; returns its index.
    uint32_t AddRow();
    uint32_t RowCount() const { return static_cast<uint32_t>(rows_.size() / rowBytes_); }

    void U8(uint32_t row, uint32_t offset, uint8_t value);
    void U16(uint32_t row, uint32_t offset, uint16_t value);
    void U32(uint32_t row, uint32_t offset, uint32_t value);
    void I32(uint32_t row, uint32_t offset, int32_t value) { U32(row, offset, static_cast<uint32_t>(value)); }
    void F32(uint32_t row, uint32_t offset, float value);
    // The text is added to the variable data (NUL-terminated UTF-16LE) and its offset written.
    void String(uint32_t row, uint32_t offset, std::wstring_view text);
    // Row index then 0; NoRowIndex for none.
    void Ref(uint32_t row, uint32_t offset, uint32_t index);
    // Count, then the offset of the elements added to the variable data: u32 elements
    // (lists of numbers and of row pointers) or 8-byte references.
    void U32List(uint32_t row, uint32_t offset, std::span<const uint32_t> elements);
    void RefList(uint32_t row, uint32_t offset, std::span<const uint32_t> indexes);
    // Count and offset as given, for lists that point anywhere.
    void ListAt(uint32_t row, uint32_t offset, uint32_t count, uint32_t blockOffset);

    // Variable data: raw bytes, a string, padding; each returns the offset it starts at.
    uint32_t AddBytes(std::span<const uint8_t> bytes);
    uint32_t AddText(std::wstring_view text);
    uint32_t BlockSize() const { return static_cast<uint32_t>(block_.size()); }
    // Cuts the variable data (signature included) to n bytes.
    void TruncateBlock(uint32_t n);
    void SetBlockByte(uint32_t offset, uint8_t value);

    // The row count written in the file instead of the real one.
    void OverrideRowCount(uint32_t count);

    std::vector<uint8_t> Bytes() const;

private:
    uint8_t* At(uint32_t row, uint32_t offset, uint32_t width);

    uint32_t rowBytes_;
    std::vector<uint8_t> rows_;
    std::vector<uint8_t> block_;
    bool countOverridden_ = false;
    uint32_t count_ = 0;
};

}  // namespace Data
