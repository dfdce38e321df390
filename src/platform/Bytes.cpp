// Bounds-checked byte reading and writing.
#include "platform/Bytes.h"

#include "platform/Text.h"

namespace Platform {

void ThrowShortRead(const std::wstring& where, uint64_t offset, const std::string& problem)
{
    throw ShortRead(Utf8FromWide(where) + ": " + problem + " at offset " + std::to_string(offset));
}

void ByteReader::Fail(uint64_t offset, const std::string& problem) const
{
    fail_(where_, offset, problem);
    // A handler that returns would let a read run past the end.
    ThrowShortRead(where_, offset, problem);
}

void ByteReader::FailRequire(uint64_t n) const
{
    Fail(pos_, "needs " + std::to_string(n) + " bytes but " + std::to_string(Remaining()) + " remain");
}

void ByteReader::FailRequireAt(uint64_t offset, uint64_t n) const
{
    Fail(offset, "needs " + std::to_string(n) + " bytes but the data holds " + std::to_string(bytes_.size()));
}

void ByteReader::Seek(uint64_t offset)
{
    // An offset equal to the size is allowed and leaves the reader at its end. Keeping pos_ within
    // the size matters because Remaining() subtracts unsigned values and would wrap.
    if (offset > bytes_.size())
        Fail(offset, "seek past the end of " + std::to_string(bytes_.size()) + " bytes");
    pos_ = offset;
}

std::span<const uint8_t> ByteReader::Bytes(uint64_t n)
{
    Require(n);
    // A view into the reader's data, not a copy, so it must not outlive that buffer.
    auto out = bytes_.subspan(pos_, n);
    pos_ += n;
    return out;
}

std::wstring ByteReader::Utf16(uint64_t units)
{
    // Halving the remainder avoids the overflow that doubling units could cause: with 5 bytes
    // left, 2 units pass and 3 fail. It also stops a corrupt count before reserve.
    if (units > Remaining() / 2)
        Fail(pos_, "needs " + std::to_string(units) + " UTF-16 units but " + std::to_string(Remaining()) + " bytes remain");
    std::wstring out;
    out.reserve(units);
    // A surrogate pair stays two elements, one per unit.
    for (uint64_t i = 0; i < units; ++i) out.push_back(static_cast<wchar_t>(U16()));
    return out;
}

void ByteWriter::Utf16(std::wstring_view text)
{
    for (wchar_t c : text) U16(static_cast<uint16_t>(c));
}

}  // namespace Platform
