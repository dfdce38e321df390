// The non-template parts of the table loader: its errors and the wide units of the
// variable data.
#include "data/DataTable.h"

#include <cwchar>

#include "app/Strings.h"
#include "platform/Text.h"

namespace Data::Detail {

// The offset and problem go unused but stay in the signature, so this can be passed to a
// ByteReader as its failure callback, as FailBadColumn is.
void FailTooSmall(const std::wstring& path, uint64_t, const std::string&)
{
    Resource::Exception error(path);
    error << TooSmallMessage;
    throw error;
}

void FailBadColumn(const std::wstring& rowType, uint64_t offset, const std::string& problem)
{
    Resource::Exception error(rowType);
    error << Utility::WidenString(problem) << L" (offset " << offset << L")";
    throw error;
}

void FailOutOfDate(std::wstring_view rowType)
{
    Resource::Exception error{std::wstring(rowType)};
    error << OutOfDateMessage;
    throw error;
}

// Goes through the reader's own callback, so the loader's catch can add the column and row to the
// error.
void FailStringStart(const Platform::ByteReader& block, uint64_t offset)
{
    block.Fail(offset, "string starts past the end of the variable data of " + std::to_string(block.Size()) + " bytes");
}

void FailStringEnd(const Platform::ByteReader& block, uint64_t offset)
{
    block.Fail(offset, "string has no terminator before the end of the variable data");
}

void AddWhere(Resource::Exception& error, std::string_view column, uint32_t row)
{
    error << L" in column " << Utility::WidenString(column) << L" of row " << row;
}

void WideUnits::Start(std::span<const uint8_t> block, unsigned parity)
{
    bytes_ = block.size() > parity ? block.subspan(parity) : std::span<const uint8_t>();
    // An odd last byte is dropped: 9 bytes at parity 0 give 4 units.
    count_ = bytes_.size() / 2;
    // Left unwritten: only pieces that a string reaches are ever made or read.
    units_ = std::make_unique_for_overwrite<wchar_t[]>(count_ + 1);
    // Rounds up so that a partial last piece has a flag: 4097 units need 2.
    made_.assign((count_ + PieceUnits - 1) / PieceUnits, 0);
}

void WideUnits::Make(size_t piece)
{
    const size_t first = piece * PieceUnits;
    // The last piece may be short: of 5000 units, piece 1 holds 904.
    const size_t count = std::min(PieceUnits, count_ - first);
    Platform::WidenUtf16Le(bytes_.subspan(2 * first, 2 * count), units_.get() + first);
    made_[piece] = 1;
}

// Pieces are made in order up to the terminator. They share one array, so a string crossing pieces
// is still one view. A start at or past count_ finds none.
std::optional<std::wstring_view> WideUnits::Find(size_t first)
{
    for (size_t at = first; at < count_;) {
        const size_t piece = at / PieceUnits;
        if (!made_[piece]) Make(piece);
        const size_t end = std::min(count_, (piece + 1) * PieceUnits);
        if (const wchar_t* nul = std::wmemchr(units_.get() + at, L'\0', end - at)) {
            const size_t length = static_cast<size_t>(nul - (units_.get() + first));
            // Starts 32 apart share a slot and replace each other, so StringAt compares the start
            // before using the length.
            recent_[first % recent_.size()] = {first, length};
            return std::wstring_view(units_.get() + first, length);
        }
        at = end;
    }
    return std::nullopt;
}

// The units must stay because the rows' string views point into them.
void WideUnits::Finish()
{
    bytes_ = {};
    made_ = {};
    recent_ = {};
}

}  // namespace Data::Detail
