// The one bounds-checked reader and writer of bytes that every file format and
// network message goes through: explicit widths, explicit byte order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

enum class ByteOrder { Little, Big };

// Raised by the default failure handler; domains pass their own handler so that a
// short read surfaces as their error (File::CorruptPackFile, Resource::Exception,
// Network::DeserialisationFailure, ...).
class ShortRead : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Called when a read would pass the end: `where` names the source, `offset` is where
// the read started and `problem` says what was asked for. It must throw.
using ReadFailure = void (*)(const std::wstring& where, uint64_t offset, const std::string& problem);
[[noreturn]] void ThrowShortRead(const std::wstring& where, uint64_t offset, const std::string& problem);

class ByteReader {
public:
    ByteReader(std::span<const uint8_t> bytes, std::wstring where,
               ByteOrder order = ByteOrder::Little, ReadFailure fail = &ThrowShortRead)
        : bytes_(bytes), where_(std::move(where)), order_(order), fail_(fail) {}

    uint8_t U8() { return Take<uint8_t>(); }
    uint16_t U16() { return Take<uint16_t>(); }
    uint32_t U32() { return Take<uint32_t>(); }
    uint64_t U64() { return Take<uint64_t>(); }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64() { return static_cast<int64_t>(U64()); }
    float F32() { return std::bit_cast<float>(U32()); }
    double F64() { return std::bit_cast<double>(U64()); }

    // Values at an absolute offset; the position does not move.
    uint8_t U8At(uint64_t offset) const { return At<uint8_t>(offset); }
    uint16_t U16At(uint64_t offset) const { return At<uint16_t>(offset); }
    uint32_t U32At(uint64_t offset) const { return At<uint32_t>(offset); }
    uint64_t U64At(uint64_t offset) const { return At<uint64_t>(offset); }

    // `units` UTF-16LE code units (in this reader's order for Big) as wide text.
    std::wstring Utf16(uint64_t units);
    // The next n bytes, in place.
    std::span<const uint8_t> Bytes(uint64_t n);
    void Skip(uint64_t n) { Bytes(n); }
    // Throws unless at least n bytes are left; 64-bit so that count x size never wraps.
    void Require(uint64_t n) const;
    void RequireAt(uint64_t offset, uint64_t n) const;
    void Seek(uint64_t offset);

    uint64_t Offset() const { return pos_; }
    uint64_t Size() const { return bytes_.size(); }
    uint64_t Remaining() const { return bytes_.size() - pos_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }
    ByteOrder Order() const { return order_; }
    void SetOrder(ByteOrder order) { order_ = order; }
    const std::wstring& Where() const { return where_; }
    std::span<const uint8_t> All() const { return bytes_; }

    [[noreturn]] void Fail(uint64_t offset, const std::string& problem) const;

private:
    template <class T> T Decode(const uint8_t* p) const
    {
        T value = 0;
        if (order_ == ByteOrder::Little) {
            for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
        } else {
            for (size_t i = 0; i < sizeof(T); ++i) value = static_cast<T>((value << 8) | p[i]);
        }
        return value;
    }
    template <class T> T At(uint64_t offset) const
    {
        RequireAt(offset, sizeof(T));
        return Decode<T>(bytes_.data() + offset);
    }
    template <class T> T Take()
    {
        Require(sizeof(T));
        const T value = Decode<T>(bytes_.data() + pos_);
        pos_ += sizeof(T);
        return value;
    }

    std::span<const uint8_t> bytes_;
    std::wstring where_;
    ByteOrder order_;
    ReadFailure fail_;
    uint64_t pos_ = 0;
};

class ByteWriter {
public:
    explicit ByteWriter(ByteOrder order = ByteOrder::Little) : order_(order) {}

    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) { Put(v); }
    void U32(uint32_t v) { Put(v); }
    void U64(uint64_t v) { Put(v); }
    void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
    void I16(int16_t v) { Put(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { Put(static_cast<uint32_t>(v)); }
    void I64(int64_t v) { Put(static_cast<uint64_t>(v)); }
    void F32(float v) { Put(std::bit_cast<uint32_t>(v)); }
    void F64(double v) { Put(std::bit_cast<uint64_t>(v)); }
    // Wide text as UTF-16 code units in this writer's byte order.
    void Utf16(std::wstring_view text);
    void Bytes(std::span<const uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    void Zeros(uint64_t n) { bytes_.resize(bytes_.size() + n, 0); }

    // Overwrites bytes already written (sizes and offsets known only later).
    void U8At(uint64_t offset, uint8_t v) { PutAt(offset, v); }
    void U16At(uint64_t offset, uint16_t v) { PutAt(offset, v); }
    void U32At(uint64_t offset, uint32_t v) { PutAt(offset, v); }
    void U64At(uint64_t offset, uint64_t v) { PutAt(offset, v); }

    uint64_t Size() const { return bytes_.size(); }
    ByteOrder Order() const { return order_; }
    const std::vector<uint8_t>& Data() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    template <class T> void Encode(uint8_t* p, T v) const
    {
        for (size_t i = 0; i < sizeof(T); ++i) {
            const size_t shift = order_ == ByteOrder::Little ? i : sizeof(T) - 1 - i;
            p[i] = static_cast<uint8_t>(v >> (8 * shift));
        }
    }
    template <class T> void Put(T v)
    {
        const size_t at = bytes_.size();
        bytes_.resize(at + sizeof(T));
        Encode(bytes_.data() + at, v);
    }
    template <class T> void PutAt(uint64_t offset, T v)
    {
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T))
            throw std::out_of_range("ByteWriter: overwrite past the end at offset " + std::to_string(offset));
        Encode(bytes_.data() + offset, v);
    }

    std::vector<uint8_t> bytes_;
    ByteOrder order_;
};

}  // namespace Platform
