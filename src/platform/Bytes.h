// The one bounds-checked reader and writer of bytes that every file format and
// network message goes through: explicit widths, explicit byte order.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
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

// The value of sizeof(T) bytes at p in the given order: one load, swapped only when
// the order is not the host's.
template <class T> T DecodeBytes(const uint8_t* p, ByteOrder order)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    const ByteOrder host = std::endian::native == std::endian::little ? ByteOrder::Little : ByteOrder::Big;
    if constexpr (sizeof(T) > 1) {
        if (order != host) {
            T swapped = 0;
            for (size_t i = 0; i < sizeof(T); ++i) swapped = static_cast<T>((swapped << 8) | ((value >> (8 * i)) & 0xFF));
            value = swapped;
        }
    }
    return value;
}

// A record of N bytes that a ByteReader has checked once: its fields sit at offsets
// known when compiling, each checked against N then, so reading them costs no test.
template <uint32_t N> class ByteRecord {
public:
    ByteRecord(const uint8_t* bytes, ByteOrder order) : bytes_(bytes), order_(order) {}

    template <uint32_t O> uint8_t U8At(std::integral_constant<uint32_t, O>) const { return Get<O, uint8_t>(); }
    template <uint32_t O> uint16_t U16At(std::integral_constant<uint32_t, O>) const { return Get<O, uint16_t>(); }
    template <uint32_t O> uint32_t U32At(std::integral_constant<uint32_t, O>) const { return Get<O, uint32_t>(); }
    template <uint32_t O, uint32_t M> std::array<uint8_t, M> BytesAt(std::integral_constant<uint32_t, O>) const
    {
        static_assert(O + M <= N, "a field must lie inside its record");
        std::array<uint8_t, M> out;
        std::memcpy(out.data(), bytes_ + O, M);
        return out;
    }

private:
    template <uint32_t O, class T> T Get() const
    {
        static_assert(O + sizeof(T) <= N, "a field must lie inside its record");
        return DecodeBytes<T>(bytes_ + O, order_);
    }
    const uint8_t* bytes_;
    ByteOrder order_;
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

    // The N bytes at the offset as a record whose fields are read without further checks.
    template <uint32_t N> ByteRecord<N> RecordAt(uint64_t offset) const
    {
        RequireAt(offset, N);
        return ByteRecord<N>(bytes_.data() + offset, order_);
    }

    // `units` UTF-16LE code units (in this reader's order for Big) as wide text.
    std::wstring Utf16(uint64_t units);
    // The next n bytes, in place.
    std::span<const uint8_t> Bytes(uint64_t n);
    void Skip(uint64_t n) { Bytes(n); }
    // Throws unless at least n bytes are left; 64-bit so that count x size never wraps.
    void Require(uint64_t n) const
    {
        if (n > Remaining()) FailRequire(n);
    }
    void RequireAt(uint64_t offset, uint64_t n) const
    {
        // Inline: every field read passes through here; the failure stays out of line.
        if (offset > bytes_.size() || n > bytes_.size() - offset) FailRequireAt(offset, n);
    }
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
    [[noreturn]] void FailRequire(uint64_t n) const;
    [[noreturn]] void FailRequireAt(uint64_t offset, uint64_t n) const;
    template <class T> T Decode(const uint8_t* p) const { return DecodeBytes<T>(p, order_); }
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
