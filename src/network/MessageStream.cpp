// Message streams over the bounds-checked byte reader and writer.
#include "network/MessageStream.h"

#include "platform/Text.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace Network {

namespace {

// Decodes message fields from a byte span and encodes them into a byte vector. Each read asks Have
// first, so a short message sets a sticky flag and yields zeros without moving the position, until
// the caller clears the flag. The handler given to the reader throws, but it stands behind that
// check and is not the usual answer to a short message.
[[noreturn]] void FailRead(const std::wstring&, uint64_t offset, const std::string& problem)
{
    throw DeserialisationFailure("Message read past its end at offset " + std::to_string(offset) + ": " + problem);
}

}  // namespace

ReadStream::ReadStream(std::span<const uint8_t> bytes, std::wstring where)
    : reader_(bytes, std::move(where), Platform::ByteOrder::Big, &FailRead)
{
}

bool ReadStream::Have(uint64_t n)
{
    if (underflow_) return false;
    if (reader_.Remaining() < n) {
        underflow_ = true;
        return false;
    }
    return true;
}

uint8_t ReadStream::U8() { return Have(1) ? reader_.U8() : 0; }
uint16_t ReadStream::U16() { return Have(2) ? reader_.U16() : 0; }
uint32_t ReadStream::U32() { return Have(4) ? reader_.U32() : 0; }
uint64_t ReadStream::U64() { return Have(8) ? reader_.U64() : 0; }
float ReadStream::F32() { return std::bit_cast<float>(U32()); }

uint32_t ReadStream::U32LittleEndian()
{
    if (!Have(4)) return 0;
    const auto bytes = reader_.Bytes(4);
    // Bytes 78 56 34 12 give 0x12345678. Widening before the shift keeps the top byte out of a
    // signed int's sign bit.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

bool ReadStream::Read(void* out, uint32_t n)
{
    if (!Have(n)) return false;
    const auto bytes = reader_.Bytes(n);
    // memcpy must not be given a null pointer even for zero bytes, and an empty read may come with
    // one.
    if (n != 0) std::memcpy(out, bytes.data(), n);
    return true;
}

std::wstring ReadStream::WideString()
{
    const uint16_t count = U16();
    // If the count itself was cut short it reads as 0, but the standing flag still makes Have
    // refuse here.
    if (!Have(uint64_t(count) * 2)) return {};
    return Platform::WideFromUtf16Le(reader_.Bytes(uint64_t(count) * 2));
}

void WriteStream::U32LittleEndian(uint32_t v)
{
    for (int i = 0; i < 4; ++i) writer_.U8(static_cast<uint8_t>(v >> (8 * i)));
}

void WriteStream::WideString(std::wstring_view text)
{
    // Checked before the count goes out, so a refused string leaves nothing half written.
    if (text.size() > 0xFFFF) throw std::length_error("A wide string of more than 65535 units cannot be written");
    writer_.U16(static_cast<uint16_t>(text.size()));
    writer_.Bytes(Platform::Utf16LeFromWide(text));
}

}  // namespace Network
