// The byte streams that networked components read server messages from and write
// their states to: big-endian fields; wide strings as a 16-bit count followed by
// UTF-16 units in little-endian order.
//
// This is the part of the socket stream that message readers see. It does not yet
// receive from a socket, keep a receive ring, rewind to a message's start or send:
// the session layer brings those and serves the same reads.
#pragma once

#include "network/Exceptions.h"
#include "platform/Bytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Network {

// Reads what is present and never past it. A read that needs more bytes than are
// left copies nothing and sets the underflow flag; while the flag stands every read
// does nothing and gives 0, so a reader tests the flag after its reads.
class ReadStream {
public:
    explicit ReadStream(std::span<const uint8_t> bytes, std::wstring where = L"message");

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    uint64_t U64();
    int8_t I8() { return static_cast<int8_t>(U8()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32();
    // A word that travels little-endian inside a big-endian message (some masks do).
    uint32_t U32LittleEndian();
    // Copies n bytes into out, or nothing (underflow).
    bool Read(void* out, uint32_t n);
    // A big-endian 16-bit count, then that many UTF-16 units, each little-endian.
    // Under an underflow the string keeps nothing of the units.
    std::wstring WideString();

    bool Underflow() const { return underflow_; }
    void ClearUnderflow() { underflow_ = false; }
    uint64_t Offset() const { return reader_.Offset(); }
    uint64_t Remaining() const { return reader_.Remaining(); }
    void Seek(uint64_t offset) { reader_.Seek(offset); }

private:
    bool Have(uint64_t n);

    Platform::ByteReader reader_;
    bool underflow_ = false;
};

class WriteStream {
public:
    WriteStream() : writer_(Platform::ByteOrder::Big) {}

    void U8(uint8_t v) { writer_.U8(v); }
    void U16(uint16_t v) { writer_.U16(v); }
    void U32(uint32_t v) { writer_.U32(v); }
    void U64(uint64_t v) { writer_.U64(v); }
    void I32(int32_t v) { writer_.I32(v); }
    void F32(float v) { writer_.F32(v); }
    void U32LittleEndian(uint32_t v);
    // Raises std::length_error for a string of more than 65535 units, which the
    // 16-bit count cannot carry (cutting it would corrupt the message).
    void WideString(std::wstring_view text);

    const std::vector<uint8_t>& Data() const { return writer_.Data(); }
    std::vector<uint8_t> Take() { return writer_.Take(); }

private:
    Platform::ByteWriter writer_;
};

}  // namespace Network
