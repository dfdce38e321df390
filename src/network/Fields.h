// Messages and records described by one field list each. A message or record lists its
// members in wire order in a member template `Fields(visitor)`; the visitors below turn
// that one list into the reader, the writer, the printer of `dkrnet decode`, the
// smallest size of an element (for list counts), the check of list limits that runs
// before anything is written, and what a kept message lets go of.
//
// Field kinds: uint8_t, uint16_t, uint32_t, uint64_t (big-endian), float (the big-endian
// image of its bits), std::wstring (wide string), std::array<uint8_t, N> (bytes[N]),
// SockAddr, SessionKeyBlock, Le(x) for a little-endian integer, List<W>(vector) for a
// list behind a W-byte count, Grouped<W>(vectors...) for lists that share one count and
// travel one whole block after the other (little-endian elements), records (anything
// with its own Fields), and custom kinds that read, write and print themselves
// (ReadWire, WriteWire, PrintWire, kMinWireBytes), and records held by shared
// reference (std::shared_ptr of a record). `v.When(condition, fields, defaults)`
// carries fields only when the condition holds; a reader gives the others their
// defaults.
//
// The visitors are instantiated only in the files that define the messages
// (DKR_DEFINE_FIELD_MESSAGE, DKR_DEFINE_FIELD_RECORD), never in every user.
#pragma once

#include "network/Message.h"
#include "network/SessionCipher.h"
#include "network/SockAddr.h"
#include "network/SocketStream.h"

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Network {

class FieldPrinter;

// A message whose fields can be printed as a flat JSON array.
class FieldMessage : public Message {
public:
    using Message::Message;
    // Appends every value in wire order, list counts where they stand.
    virtual void Print(FieldPrinter& printer) const = 0;
};

// A message of kind M with the id, its fields read from the stream (see
// MessageHandler::Create for a message cut short): a kept one when M is recycled.
template <class M> [[gnu::always_inline]] inline std::unique_ptr<M> ReadMessage(SocketStream& stream, uint8_t id)
{
    std::unique_ptr<M> message;
    if constexpr (std::is_base_of_v<RecycledMessage<M>, M>) message = M::Reuse(id);
    else if constexpr (std::is_constructible_v<M, uint8_t>) message = std::make_unique<M>(id);
    else {
        message = std::make_unique<M>();
        message->id = id;
    }
    message->ReadFields(stream);
    return message;
}

template <class T> struct LittleEndianField {
    T& value;
};
template <class T> LittleEndianField<T> Le(T& value) { return {value}; }

template <uint32_t Width, class T> struct ListField {
    std::vector<T>& elements;
    // The error of a list too long for its count; null for the general one.
    const char* tooMany;
};
template <uint32_t Width, class T> ListField<Width, T> List(std::vector<T>& elements, const char* tooMany = nullptr)
{
    static_assert(Width == 1 || Width == 2 || Width == 4);
    return {elements, tooMany};
}

template <uint32_t Width, class... T> struct GroupedField {
    std::tuple<std::vector<T>&...> lists;
};
template <uint32_t Width, class... T> GroupedField<Width, T...> Grouped(std::vector<T>&... lists)
{
    static_assert(Width == 1 || Width == 2 || Width == 4);
    static_assert(((std::is_integral_v<T> && sizeof(T) <= 2) && ...));
    return {std::tie(lists...)};
}

template <class T> concept CustomField = requires(T& t, const T& c, SocketStream& s, FieldPrinter& p) {
    t.ReadWire(s);
    c.WriteWire(s);
    c.PrintWire(p);
    { T::kMinWireBytes } -> std::convertible_to<uint32_t>;
};

template <class T> constexpr bool kIsShared = false;
template <class T> constexpr bool kIsShared<std::shared_ptr<T>> = true;

// A record held by shared reference: a reader makes a new one; writing a null one
// writes a record of default values.
template <class T> T& SharedRecord(std::shared_ptr<T>& field)
{
    static T empty{};
    return field ? *field : empty;
}

template <class T> constexpr bool kIsByteArray = false;
template <size_t N> constexpr bool kIsByteArray<std::array<uint8_t, N>> = true;

constexpr uint32_t MaxCount(uint32_t width) { return width == 1 ? 0xFF : width == 2 ? 0xFFFF : 0xFFFFFFFF; }

// The raw bytes of the fixed blocks.
inline std::span<uint8_t> RawBytes(SockAddr& address) { return address.bytes; }
inline std::span<uint8_t> RawBytes(SessionKeyBlock& block) { return block.bytes; }
template <size_t N> std::span<uint8_t> RawBytes(std::array<uint8_t, N>& bytes) { return bytes; }
template <class T> constexpr bool kIsRawBlock = kIsByteArray<T> || std::is_same_v<T, SockAddr> || std::is_same_v<T, SessionKeyBlock>;
// A record: anything with a field list of its own.
template <class T> constexpr bool kIsRecord =
    !std::is_arithmetic_v<T> && !std::is_same_v<T, std::wstring> && !kIsRawBlock<T> && !CustomField<T> && !kIsShared<T>;

// ---- reading
// Reads in place (InPlaceBytes) while the bytes lie whole before the ring's end, every
// field checked against the bytes there; a field that is not all there, or crosses the
// end, goes through the stream, which reads it across or sets the underflow flag. The
// stream's position follows when the reader goes, and before anything reads the stream
// itself (custom fields).
class FieldReader {
public:
    explicit FieldReader(SocketStream& stream) : stream_(stream), here_(stream.InPlace()) {}
    ~FieldReader() { stream_.Resume(here_); }
    FieldReader(const FieldReader&) = delete;
    FieldReader& operator=(const FieldReader&) = delete;

    // Forced inline, as the stream's field readers are: a message's field list becomes
    // one run of checks and loads.
    template <class T> [[gnu::always_inline]] FieldReader& operator()(T& field)
    {
        if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t> ||
                      std::is_same_v<T, uint64_t>)
            field = Number<T>(Platform::ByteOrder::Big);
        else if constexpr (std::is_same_v<T, float>) field = std::bit_cast<float>(Number<uint32_t>(Platform::ByteOrder::Big));
        else if constexpr (std::is_same_v<T, std::wstring>) {
            if (!here_.TakeWideString(field)) [[unlikely]]
                ThroughStream([&](SocketStream& stream) { ReadWideStringAcrossTheEnd(stream, field); });
        } else if constexpr (kIsRawBlock<T>) {
            const auto bytes = RawBytes(field);
            Bytes(bytes.data(), uint32_t(bytes.size()));
        } else if constexpr (CustomField<T>) ThroughStream([&](SocketStream& stream) { field.ReadWire(stream); });
        else if constexpr (kIsShared<T>) {
            field = std::make_shared<typename T::element_type>();
            (*this)(*field);
        } else field.Fields(*this);
        return *this;
    }
    template <class T> [[gnu::always_inline]] FieldReader& operator()(LittleEndianField<T> field)
    {
        if constexpr (sizeof(T) == 2) field.value = Number<uint16_t>(Platform::ByteOrder::Little);
        else if constexpr (sizeof(T) == 4) field.value = Number<uint32_t>(Platform::ByteOrder::Little);
        else field.value = Number<uint64_t>(Platform::ByteOrder::Little);
        return *this;
    }
    template <uint32_t Width, class T> FieldReader& operator()(ListField<Width, T> list);
    template <uint32_t Width, class... T> FieldReader& operator()(GroupedField<Width, T...> grouped);
    template <class Present, class Absent> FieldReader& When(bool condition, Present present, Absent absent)
    {
        if (condition) present();
        else absent();
        return *this;
    }

private:
    // Hands the place to the stream for `read`, then takes the stream's new place.
    template <class Read> void ThroughStream(Read read)
    {
        stream_.Resume(here_);
        read(stream_);
        here_ = stream_.InPlace();
    }
    template <class T> [[gnu::always_inline]] T Number(Platform::ByteOrder order)
    {
        T value = 0;
        if (here_.Take(value, order)) [[likely]] return value;
        ThroughStream([&](SocketStream& stream) {
            if constexpr (sizeof(T) == 1) value = stream.U8();
            else if constexpr (sizeof(T) == 2) value = order == Platform::ByteOrder::Big ? stream.U16() : stream.U16LittleEndian();
            else if constexpr (sizeof(T) == 4) value = order == Platform::ByteOrder::Big ? stream.U32() : stream.U32LittleEndian();
            else value = order == Platform::ByteOrder::Big ? stream.U64() : stream.U64LittleEndian();
        });
        return value;
    }
    void Bytes(void* destination, uint32_t length)
    {
        if (!here_.TakeBytes(destination, length)) ThroughStream([&](SocketStream& stream) { stream.Read(destination, length); });
    }
    // Whether `bytes` more are there (SocketStream::HaveUnread).
    bool Have(uint64_t bytes)
    {
        if (here_.Have(bytes)) return true;
        bool have = false;
        ThroughStream([&](SocketStream& stream) { have = stream.HaveUnread(bytes); });
        return have;
    }
    // A list count of `Width` bytes as ReadCount reads it (0 when it arrives short).
    template <uint32_t Width> uint32_t Count(uint32_t minElementBytes)
    {
        using Value = std::conditional_t<Width == 1, uint8_t, std::conditional_t<Width == 2, uint16_t, uint32_t>>;
        const uint32_t count = Number<Value>(Platform::ByteOrder::Big);
        // The stream carries the place it failed at.
        if (uint64_t(count) * minElementBytes > kMaxMessageBytes) stream_.Resume(here_);
        return CheckedCount(count, minElementBytes, stream_);
    }

    SocketStream& stream_;
    InPlaceBytes here_;
};

// ---- writing
class FieldWriter {
public:
    explicit FieldWriter(SocketStream& stream) : stream_(stream) {}

    template <class T> FieldWriter& operator()(T& field)
    {
        if constexpr (std::is_same_v<T, uint8_t>) stream_.WriteU8(field);
        else if constexpr (std::is_same_v<T, uint16_t>) stream_.WriteU16(field);
        else if constexpr (std::is_same_v<T, uint32_t>) stream_.WriteU32(field);
        else if constexpr (std::is_same_v<T, uint64_t>) stream_.WriteU64(field);
        else if constexpr (std::is_same_v<T, float>) stream_.WriteF32(field);
        else if constexpr (std::is_same_v<T, std::wstring>) stream_.WriteWideString(field);
        else if constexpr (kIsRawBlock<T>) {
            const auto bytes = RawBytes(field);
            stream_.Write(bytes.data(), uint32_t(bytes.size()));
        } else if constexpr (CustomField<T>) field.WriteWire(stream_);
        else if constexpr (kIsShared<T>) (*this)(SharedRecord(field));
        else field.Fields(*this);
        return *this;
    }
    template <class T> FieldWriter& operator()(LittleEndianField<T> field)
    {
        if constexpr (sizeof(T) == 2) stream_.WriteU16LittleEndian(field.value);
        else if constexpr (sizeof(T) == 4) stream_.WriteU32LittleEndian(field.value);
        else stream_.WriteU64LittleEndian(field.value);
        return *this;
    }
    template <uint32_t Width, class T> FieldWriter& operator()(ListField<Width, T> list)
    {
        WriteCount<Width>(list.elements.size());
        for (T& element : list.elements) (*this)(element);
        return *this;
    }
    template <uint32_t Width, class... T> FieldWriter& operator()(GroupedField<Width, T...> grouped)
    {
        WriteCount<Width>(std::get<0>(grouped.lists).size());
        std::apply([&](auto&... lists) { (WriteBlock(lists), ...); }, grouped.lists);
        return *this;
    }
    template <class Present, class Absent> FieldWriter& When(bool condition, Present present, Absent)
    {
        if (condition) present();
        return *this;
    }

private:
    template <uint32_t Width> void WriteCount(size_t count)
    {
        if constexpr (Width == 1) stream_.WriteU8(uint8_t(count));
        else if constexpr (Width == 2) stream_.WriteU16(uint16_t(count));
        else stream_.WriteU32(uint32_t(count));
    }
    template <class T> void WriteBlock(std::vector<T>& block)
    {
        for (T value : block) {
            if constexpr (sizeof(T) == 1) stream_.WriteU8(uint8_t(value));
            else stream_.WriteU16LittleEndian(uint16_t(value));
        }
    }

    SocketStream& stream_;
};

// ---- the checks before writing: list counts within their width, grouped lists of one
// length. Raises std::length_error (or std::runtime_error with a list's own text).
class FieldLimitCheck {
public:
    template <class T> FieldLimitCheck& operator()(T& field)
    {
        if constexpr (kIsRecord<T>) field.Fields(*this);
        else if constexpr (kIsShared<T>) (*this)(SharedRecord(field));
        return *this;
    }
    template <class T> FieldLimitCheck& operator()(LittleEndianField<T>) { return *this; }
    template <uint32_t Width, class T> FieldLimitCheck& operator()(ListField<Width, T> list)
    {
        if (list.elements.size() > MaxCount(Width)) {
            if (list.tooMany) throw std::runtime_error(list.tooMany);
            throw std::length_error("Unable to send a list of more than " + std::to_string(MaxCount(Width)) + " entries");
        }
        if constexpr (kIsRecord<T>)
            for (T& element : list.elements) (*this)(element);
        return *this;
    }
    template <uint32_t Width, class... T> FieldLimitCheck& operator()(GroupedField<Width, T...> grouped)
    {
        const size_t count = std::get<0>(grouped.lists).size();
        if (count > MaxCount(Width)) throw std::length_error("Unable to send a list of more than " + std::to_string(MaxCount(Width)) + " entries");
        std::apply([&](auto&... lists) {
            if (((lists.size() != count) || ...)) throw std::length_error("Grouped lists of different lengths");
        }, grouped.lists);
        return *this;
    }
    template <class Present, class Absent> FieldLimitCheck& When(bool condition, Present present, Absent)
    {
        if (condition) present();
        return *this;
    }
};

template <class T> uint32_t MinWireBytes();

// ---- the fewest bytes a record can take on the wire
class FieldSizer {
public:
    template <class T> FieldSizer& operator()(T& field)
    {
        if constexpr (std::is_arithmetic_v<T>) bytes += sizeof(T);
        else if constexpr (std::is_same_v<T, std::wstring>) bytes += 2;
        else if constexpr (kIsRawBlock<T>) bytes += uint32_t(RawBytes(field).size());
        else if constexpr (CustomField<T>) bytes += T::kMinWireBytes;
        else if constexpr (kIsShared<T>) bytes += MinWireBytes<typename T::element_type>();
        else field.Fields(*this);
        return *this;
    }
    template <class T> FieldSizer& operator()(LittleEndianField<T>) { bytes += sizeof(T); return *this; }
    template <uint32_t Width, class T> FieldSizer& operator()(ListField<Width, T>) { bytes += Width; return *this; }
    template <uint32_t Width, class... T> FieldSizer& operator()(GroupedField<Width, T...>) { bytes += Width; return *this; }
    template <class Present, class Absent> FieldSizer& When(bool, Present, Absent) { return *this; }

    uint32_t bytes = 0;
};

template <class T> uint32_t MinWireBytes()
{
    if constexpr (std::is_arithmetic_v<T>) return sizeof(T);
    else if constexpr (CustomField<T>) return T::kMinWireBytes;
    else {
        T sample{};
        FieldSizer sizer;
        sizer(sample);
        return sizer.bytes;
    }
}

template <uint32_t Width, class T> FieldReader& FieldReader::operator()(ListField<Width, T> list)
{
    // The count is checked before the list grows; a count that arrives short leaves the
    // list empty and the rest of the message unread.
    static const uint32_t minElementBytes = MinWireBytes<T>();
    const uint32_t count = Count<Width>(minElementBytes);
    if (stream_.Underflow()) {
        list.elements.clear();
        return *this;
    }
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // A run of numbers: one check and one copy, then each value to host order.
        if (!Have(uint64_t(count) * sizeof(T))) {
            list.elements.clear();
            return *this;
        }
        list.elements.resize(count);
        Bytes(list.elements.data(), uint32_t(count * sizeof(T)));
        if constexpr (sizeof(T) > 1)
            for (T& value : list.elements) {
                uint8_t bytes[sizeof(T)];
                std::memcpy(bytes, &value, sizeof(T));
                value = Platform::DecodeBytes<T>(bytes, Platform::ByteOrder::Big);
            }
        return *this;
    }
    // Elements already there are read over whole: a kept message's records keep their
    // texts' room.
    list.elements.resize(count);
    for (T& element : list.elements) {
        (*this)(element);
        if (stream_.Underflow()) break;
    }
    return *this;
}

template <uint32_t Width, class... T> FieldReader& FieldReader::operator()(GroupedField<Width, T...> grouped)
{
    constexpr uint32_t perElement = (sizeof(T) + ...);
    const uint32_t count = Count<Width>(perElement);
    if (!Have(uint64_t(count) * perElement)) {
        std::apply([](auto&... lists) { (lists.clear(), ...); }, grouped.lists);
        return *this;
    }
    std::apply([&](auto&... lists) {
        // The bytes are there (checked above): each block is one copy, then its values
        // in host order.
        auto readBlock = [&](auto& block) {
            using Value = typename std::remove_reference_t<decltype(block)>::value_type;
            block.resize(count);
            Bytes(block.data(), uint32_t(count * sizeof(Value)));
            if constexpr (sizeof(Value) > 1)
                for (Value& value : block) {
                    uint8_t bytes[sizeof(Value)];
                    std::memcpy(bytes, &value, sizeof(Value));
                    value = Platform::DecodeBytes<Value>(bytes, Platform::ByteOrder::Little);
                }
        };
        (readBlock(lists), ...);
    }, grouped.lists);
    return *this;
}

// ---- letting go of what a kept message shares: items and other records held by shared
// reference, and the custom kinds (which may hold them), go back to their defaults;
// texts, numbers and lists of plain records stay as they are for the next reader.
class FieldVacate {
public:
    template <class T> FieldVacate& operator()(T& field)
    {
        if constexpr (CustomField<T> || kIsShared<T>) field = T{};
        else if constexpr (kIsRecord<T>) field.Fields(*this);
        return *this;
    }
    template <class T> FieldVacate& operator()(LittleEndianField<T>) { return *this; }
    template <uint32_t Width, class T> FieldVacate& operator()(ListField<Width, T> list)
    {
        if constexpr (CustomField<T> || kIsShared<T>) list.elements.clear();
        else if constexpr (kIsRecord<T>)
            for (T& element : list.elements) (*this)(element);
        return *this;
    }
    template <uint32_t Width, class... T> FieldVacate& operator()(GroupedField<Width, T...>) { return *this; }
    template <class Present, class Absent> FieldVacate& When(bool condition, Present present, Absent)
    {
        if (condition) present();
        return *this;
    }
};

// ---- printing: a flat JSON array of every value in wire order
class FieldPrinter {
public:
    void Number(uint64_t value);
    void Float(float value);
    void String(std::wstring_view text);
    void Hex(std::span<const uint8_t> bytes);
    // The array so far, brackets included.
    std::string Text() const { return "[" + body_ + "]"; }

    template <class T> FieldPrinter& operator()(T& field)
    {
        if constexpr (std::is_integral_v<T>) Number(field);
        else if constexpr (std::is_same_v<T, float>) Float(field);
        else if constexpr (std::is_same_v<T, std::wstring>) String(field);
        else if constexpr (kIsRawBlock<T>) Hex(RawBytes(field));
        else if constexpr (CustomField<T>) field.PrintWire(*this);
        else if constexpr (kIsShared<T>) (*this)(SharedRecord(field));
        else field.Fields(*this);
        return *this;
    }
    template <class T> FieldPrinter& operator()(LittleEndianField<T> field) { Number(field.value); return *this; }
    template <uint32_t Width, class T> FieldPrinter& operator()(ListField<Width, T> list)
    {
        Number(list.elements.size());
        for (T& element : list.elements) (*this)(element);
        return *this;
    }
    template <uint32_t Width, class... T> FieldPrinter& operator()(GroupedField<Width, T...> grouped)
    {
        Number(std::get<0>(grouped.lists).size());
        std::apply([&](auto&... lists) { ((Block(lists)), ...); }, grouped.lists);
        return *this;
    }
    template <class Present, class Absent> FieldPrinter& When(bool condition, Present present, Absent)
    {
        if (condition) present();
        return *this;
    }

private:
    template <class T> void Block(std::vector<T>& block)
    {
        for (T value : block) Number(value);
    }
    void Separate()
    {
        if (!body_.empty()) body_ += ',';
    }

    std::string body_;
};

}  // namespace Network

// In a message class: the members that the field list generates.
#define DKR_FIELD_MESSAGE(Name)                                                   \
    void Write(::Network::SocketStream& stream) const override;                  \
    std::unique_ptr<::Network::Message> Clone() const override;                  \
    void Print(::Network::FieldPrinter& printer) const override;                 \
    void ReadFields(::Network::SocketStream& stream);                            \
    void Vacate() noexcept

// In the file that defines them, where the visitors are instantiated once. Write checks
// the list limits first, so that an over-long list leaves the stream unchanged.
#define DKR_DEFINE_FIELD_MESSAGE(Name)                                            \
    void Name::Write(::Network::SocketStream& stream) const                      \
    {                                                                            \
        Name& self = const_cast<Name&>(*this);                                   \
        ::Network::FieldLimitCheck check;                                        \
        self.Fields(check);                                                      \
        ::Network::Message::Write(stream);                                       \
        ::Network::FieldWriter writer(stream);                                   \
        self.Fields(writer);                                                     \
    }                                                                            \
    std::unique_ptr<::Network::Message> Name::Clone() const                      \
    {                                                                            \
        return std::make_unique<Name>(*this);                                    \
    }                                                                            \
    void Name::Print(::Network::FieldPrinter& printer) const                     \
    {                                                                            \
        const_cast<Name&>(*this).Fields(printer);                                \
    }                                                                            \
    void Name::ReadFields(::Network::SocketStream& stream)                       \
    {                                                                            \
        ::Network::FieldReader reader(stream);                                   \
        Fields(reader);                                                          \
    }                                                                            \
    void Name::Vacate() noexcept                                                 \
    {                                                                            \
        ::Network::FieldVacate vacate;                                           \
        Fields(vacate);                                                          \
    }

// In a record: its own writer and reader, defined by DKR_DEFINE_FIELD_RECORD.
#define DKR_FIELD_RECORD(Name)                                                    \
    void Write(::Network::SocketStream& stream) const;                           \
    void Read(::Network::SocketStream& stream)

#define DKR_DEFINE_FIELD_RECORD(Name)                                             \
    void Name::Write(::Network::SocketStream& stream) const                      \
    {                                                                            \
        Name& self = const_cast<Name&>(*this);                                   \
        ::Network::FieldLimitCheck check;                                        \
        self.Fields(check);                                                      \
        ::Network::FieldWriter writer(stream);                                   \
        self.Fields(writer);                                                     \
    }                                                                            \
    void Name::Read(::Network::SocketStream& stream)                             \
    {                                                                            \
        ::Network::FieldReader reader(stream);                                   \
        Fields(reader);                                                          \
    }
