// The column kinds of game data rows and the declaration machine that turns one
// column list per row type into the row struct, its column descriptions and a
// compile-time check that the columns tile the row exactly.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "platform/Bytes.h"

namespace Data {

template <class Row> class DataTable;
template <class Row> class RowRef;

// What a column holds in the file; the loader and the tools switch on it.
enum class ColumnKind : uint8_t { U8, Bytes, Bool, I16, U16, I32, U32, F32, String, Offset, Ref, Ptr, List };

// One column as the file lays it out. `target` names the table of a ref (or of the
// elements of a list of refs); `element` is the kind of a list's elements.
struct ColumnInfo {
    uint32_t offset;
    uint32_t width;
    std::string_view name;
    ColumnKind kind;
    ColumnKind element;
    std::string_view target;
};

// In the file, a reference or a row pointer of this value refers to nothing.
inline constexpr uint32_t NoRowIndex = 0xFEFEFEFE;

namespace Col {

// Plain values, read field by field in little-endian order from any byte offset.
struct U8 {
    using Value = uint8_t;
    static constexpr ColumnKind Kind = ColumnKind::U8;
    static constexpr uint32_t Width = 1;
    template <class In, class At> static Value Read(const In& in, At at) { return in.U8At(at); }
};
struct Bool {
    using Value = bool;
    static constexpr ColumnKind Kind = ColumnKind::Bool;
    static constexpr uint32_t Width = 1;
    // Readers test the byte against 0, so any non-zero byte is true.
    template <class In, class At> static Value Read(const In& in, At at) { return in.U8At(at) != 0; }
};
struct I16 {
    using Value = int16_t;
    static constexpr ColumnKind Kind = ColumnKind::I16;
    static constexpr uint32_t Width = 2;
    template <class In, class At> static Value Read(const In& in, At at) { return static_cast<int16_t>(in.U16At(at)); }
};
struct U16 {
    using Value = uint16_t;
    static constexpr ColumnKind Kind = ColumnKind::U16;
    static constexpr uint32_t Width = 2;
    template <class In, class At> static Value Read(const In& in, At at) { return in.U16At(at); }
};
struct I32 {
    using Value = int32_t;
    static constexpr ColumnKind Kind = ColumnKind::I32;
    static constexpr uint32_t Width = 4;
    template <class In, class At> static Value Read(const In& in, At at) { return static_cast<int32_t>(in.U32At(at)); }
};
struct U32 {
    using Value = uint32_t;
    static constexpr ColumnKind Kind = ColumnKind::U32;
    static constexpr uint32_t Width = 4;
    template <class In, class At> static Value Read(const In& in, At at) { return in.U32At(at); }
};
struct F32 {
    using Value = float;
    static constexpr ColumnKind Kind = ColumnKind::F32;
    static constexpr uint32_t Width = 4;
    template <class In, class At> static Value Read(const In& in, At at) { return std::bit_cast<float>(in.U32At(at)); }
};
// A stretch of bytes that no reader splits into columns; carried unchanged.
template <uint32_t N> struct Bytes {
    using Value = std::array<uint8_t, N>;
    static constexpr ColumnKind Kind = ColumnKind::Bytes;
    static constexpr uint32_t Width = N;
    template <class In, class At> static Value Read(const In& in, At at)
    {
        if constexpr (requires { in.template BytesAt<At::value, N>(at); }) {
            return in.template BytesAt<At::value, N>(at);
        } else {
            Value v{};
            for (uint32_t i = 0; i < N; ++i) v[i] = in.U8At(at + i);
            return v;
        }
    }
};

// A u32 offset of a NUL-terminated UTF-16LE string in the variable data; loaded as a
// view of wide units that the table owns.
struct String {
    using Value = std::wstring_view;
    static constexpr ColumnKind Kind = ColumnKind::String;
    static constexpr uint32_t Width = 4;
};
// A u32 offset into the variable data that the client never follows; kept as the number.
struct Offset {
    using Value = uint32_t;
    static constexpr ColumnKind Kind = ColumnKind::Offset;
    static constexpr uint32_t Width = 4;
    template <class In, class At> static Value Read(const In& in, At at) { return in.U32At(at); }
};
// u32 row index into another table then u32 0; loaded as a counted RowRef that keeps
// the target table alive. Refs form no cycles, so the target is always declared first.
template <class Target> struct Ref {
    using Value = RowRef<Target>;
    using TargetRow = Target;
    static constexpr ColumnKind Kind = ColumnKind::Ref;
    static constexpr uint32_t Width = 8;
    static constexpr std::string_view TargetName = Target::TableName;
};
// u32 row index into the table's own rows; a plain pointer that holds no reference.
// `Self` is still incomplete where it is named, so it says nothing about the target.
template <class Self> struct Ptr {
    using Value = const Self*;
    static constexpr ColumnKind Kind = ColumnKind::Ptr;
    static constexpr uint32_t Width = 4;
    static constexpr std::string_view TargetName = {};
};

template <class K> inline constexpr uint32_t ListElementWidth = K::Width;
template <class T> inline constexpr uint32_t ListElementWidth<Ref<T>> = 8;

// u32 count then u32 offset of `count` elements in the variable data; loaded as a span
// over elements the table owns.
template <class Element> struct List {
    using Value = std::span<const typename Element::Value>;
    using ElementKind = Element;
    static constexpr ColumnKind Kind = ColumnKind::List;
    static constexpr uint32_t Width = 8;
    static constexpr uint32_t ElementWidth = ListElementWidth<Element>;
};

template <class K> constexpr std::string_view TargetOf()
{
    if constexpr (K::Kind == ColumnKind::Ref) return K::TargetName;
    else if constexpr (K::Kind == ColumnKind::List) return TargetOf<typename K::ElementKind>();
    else return {};
}
template <class K> constexpr ColumnKind ElementOf()
{
    if constexpr (K::Kind == ColumnKind::List) return K::ElementKind::Kind;
    else return K::Kind;
}

}  // namespace Col

// True when the columns, in order, start at 0, follow each other without a gap or an
// overlap and end exactly at the row size.
constexpr bool ColumnsTile(std::span<const ColumnInfo> columns, uint32_t rowBytes)
{
    uint32_t next = 0;
    for (const ColumnInfo& c : columns) {
        if (c.offset != next || c.width == 0) return false;
        next += c.width;
    }
    return next == rowBytes;
}

// The type-level list of the tables that a row refers to, for the loader's step that
// takes handles to them before any reference is resolved.
template <class... Rows> struct RowList {};

}  // namespace Data

// One column of a declaration: DKR_COLUMN-style entries (offset, kind, name) are fed
// through these to make the members, the descriptions and the visitors.
#define DKR_ROW_MEMBER_(offset, Type, Name) ::Data::Col::Type::Value Name{};
#define DKR_ROW_INFO_(offset, Type, Name)                                                           \
    ::Data::ColumnInfo{offset, ::Data::Col::Type::Width, #Name, ::Data::Col::Type::Kind,             \
                       ::Data::Col::ElementOf<::Data::Col::Type>(), ::Data::Col::TargetOf<::Data::Col::Type>()},
#define DKR_ROW_VISIT_(offset, Type, Name)                                                          \
    visit(::Data::Col::Type{}, std::integral_constant<uint32_t, offset>{}, std::string_view{#Name}, Name);

// Declares `Table_Row`: a struct with one member per column (the loaded value), the
// column descriptions, and visitors that walk the columns in file order (each column's
// offset is passed as a std::integral_constant, which also converts to uint32_t). COLUMNS is a
// macro taking the name of a column macro C and listing C(offset, Kind, Name) lines.
#define DKR_DECLARE_ROW(Table, Bytes_, COLUMNS)                                                      \
    struct Table##_Row {                                                                            \
        static constexpr std::string_view TableName = #Table;                                       \
        static constexpr std::wstring_view RowTypeName = L"" #Table "_Row";                          \
        static constexpr std::wstring_view FilePath = L"Data/" #Table ".dat";                            \
        static constexpr uint32_t RowBytes = Bytes_;                                                \
        COLUMNS(DKR_ROW_MEMBER_)                                                                    \
        static constexpr ::Data::ColumnInfo Columns[] = {COLUMNS(DKR_ROW_INFO_)};                   \
        template <class Visit> void VisitColumns(Visit&& visit) { COLUMNS(DKR_ROW_VISIT_) }         \
        template <class Visit> void VisitColumns(Visit&& visit) const { COLUMNS(DKR_ROW_VISIT_) }   \
    };                                                                                              \
    static_assert(::Data::ColumnsTile(Table##_Row::Columns, Bytes_),                                \
                  #Table "_Row: the columns must tile the row exactly")
