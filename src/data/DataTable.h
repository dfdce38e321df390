// A game data file loaded as a resource: rows decoded from the file's fixed-size
// records, strings and lists resolved into storage the table owns, references turned
// into counted RowRefs, and the key indexes. One generic loader serves every row type.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Resource/Exception.h"
#include "Resource/FileResource.h"
#include "Resource/ResourceManager.h"
#include "data/Columns.h"
#include "data/Keys.h"
#include "data/RowRef.h"
#include "file/FileAccess.h"
#include "platform/Bytes.h"

namespace Data {

template <class Row> using TableHandle = Resource::Handle<DataTable<Row>>;

// The table of the row type in the manager, loaded and registered on first use. A
// load failure is reported through ErrorCallback and rethrown; a missing file is
// loaded from its moved path instead while the moved-file index is on.
template <class Row> TableHandle<Row> GetTable(Resource::ResourceManager& manager);

// The table of the row type registered under its path in the manager, made from the
// given bytes when it is not registered yet (tools, tests and fuzzing; references are
// still resolved in the default manager).
template <class Row>
TableHandle<Row> GetTableFromBytes(Resource::ResourceManager& manager, std::span<const uint8_t> file);

inline constexpr std::wstring_view OutOfDateMessage = L"The format of a game data file cannot be read, is it out of date?";
inline constexpr std::wstring_view TooSmallMessage = L"Data file too small";

namespace Detail {

// Short reads of the row count or the rows: the file is named by its path.
[[noreturn]] void FailTooSmall(const std::wstring& path, uint64_t offset, const std::string& problem);
// A string or list that leaves the variable data: named by the row type; the loader
// adds the column and the row.
[[noreturn]] void FailBadColumn(const std::wstring& rowType, uint64_t offset, const std::string& problem);
[[noreturn]] void FailOutOfDate(std::wstring_view rowType);
// A string column whose offset lies past the variable data, or whose text runs to its
// end without a terminator. Kept out of line: every string of every row checks for them.
[[noreturn]] void FailStringStart(const Platform::ByteReader& block, uint64_t offset);
[[noreturn]] void FailStringEnd(const Platform::ByteReader& block, uint64_t offset);
void AddWhere(Resource::Exception& error, std::string_view column, uint32_t row);

// The variable data as wide units, one array for strings at even byte offsets and
// one for odd ones. A piece of the block is widened only when a string first reaches
// it, so the units are read back while still in the cache and pieces that hold no
// string are never written.
class WideUnits {
public:
    // Takes the block's bytes (which must outlive the calls to StringAt) and the byte
    // (0 or 1) that unit 0 starts at.
    void Start(std::span<const uint8_t> block, unsigned parity);
    // The string whose first unit is `first`, up to its terminator; none when no
    // terminator comes before the end of the block.
    std::optional<std::wstring_view> StringAt(size_t first)
    {
        const Recent& recent = recent_[first % recent_.size()];
        if (recent.first == first) return std::wstring_view(units_.get() + first, recent.length);
        return Find(first);
    }
    // After the load: the bytes are no longer held, the units made stay.
    void Finish();
    bool Started() const { return units_ != nullptr; }

private:
    static constexpr size_t PieceUnits = 4096;
    void Make(size_t piece);
    std::optional<std::wstring_view> Find(size_t first);

    // Strings found lately, by their first unit: rows tend to repeat a few strings (an
    // empty one, a shared file name) many times over.
    struct Recent {
        size_t first = SIZE_MAX;
        size_t length = 0;
    };
    std::array<Recent, 32> recent_{};

    std::span<const uint8_t> bytes_;
    std::unique_ptr<wchar_t[]> units_;
    size_t count_ = 0;
    std::vector<uint8_t> made_;
};

template <class K> struct RefTarget {
    using Type = void;
};
template <class T> struct RefTarget<Col::Ref<T>> {
    using Type = T;
};
template <class E> struct RefTarget<Col::List<E>> : RefTarget<E> {};

struct PoolBase {
    virtual ~PoolBase() = default;
};
template <class T> struct Pool final : PoolBase {
    std::vector<T> items;
};

// Handles to the tables a row type refers to, taken from the default manager in
// the order of their names before any reference is resolved, held to the end of the load.
class ReferencedTables {
public:
    template <class Row> void Acquire();
    template <class T> DataTable<T>* Find() const
    {
        // Called for every reference of every row: the row type's own name constant
        // identifies it, so finding the target is a pointer comparison.
        for (const Entry& entry : tables_)
            if (entry.tag == &T::TableName) return static_cast<DataTable<T>*>(entry.handle.Get());
        return nullptr;
    }

private:
    struct Entry {
        const std::string_view* tag;
        Resource::ResourceHandle handle;
    };
    std::vector<Entry> tables_;
};

template <class Row> class Loader;

}  // namespace Detail

template <class Row> class DataTable final : public Resource::LoadedResource {
public:
    using Keys = TableKeys<Row>;

    DataTable(std::wstring name, Resource::ResourceManager* manager) : LoadedResource(std::move(name), manager) {}
    ~DataTable() override = default;

    // Reads the file at the path through the file layer (pack first, then disk).
    void Load(const std::wstring& path);
    // Reads a whole file's bytes (already past any leading 0xFEFF unit).
    void LoadBytes(std::span<const uint8_t> file);

    uint32_t RowCount() const { return static_cast<uint32_t>(rows_.size()); }
    std::span<const Row> Rows() const { return rows_; }
    // The row at the index, or null; takes no reference.
    const Row* RowPointer(uint32_t index) const { return index < rows_.size() ? &rows_[index] : nullptr; }
    uint32_t IndexOf(const Row* row) const
    {
        return row ? static_cast<uint32_t>(row - rows_.data()) : NoRowIndex;
    }

    // Lookups never load and never fail: an absent row is a null RowRef; a found one
    // holds its own reference to this table.
    RowRef<Row> RowAt(uint32_t index) const { return MakeRef(index < rows_.size() ? index : NoRowIndex); }
    RowRef<Row> FindById(std::wstring_view id) const
    {
        static_assert(Keys::Key::Kind == KeyKind::Id, "FindById needs a table keyed by Id");
        return MakeRef(key_.Find(id));
    }
    template <class T> RowRef<Row> FindByRowRef(const RowRef<T>& key) const
    {
        static_assert(Keys::Key::Kind == KeyKind::RowRef, "FindByRowRef needs a table keyed by a reference");
        return MakeRef(key_.Find(key.Get()));
    }
    template <class T> RowRef<Row> FindByRowAndNumber(const RowRef<T>& key, uint32_t number) const
    {
        static_assert(Keys::Key::Kind == KeyKind::RowRefAndNumber, "needs a table keyed by a reference and a number");
        return MakeRef(key_.Find({static_cast<const void*>(key.Get()), number}));
    }
    // The key index with the key's own parts (composite keys).
    template <class... Parts> RowRef<Row> FindByKey(const Parts&... parts) const
    {
        if constexpr (sizeof...(Parts) == 1) return MakeRef(key_.Find(KeyValue(parts)...));
        else return MakeRef(key_.Find({KeyValue(parts)...}));
    }
    // The first row of the file whose key in the 32-bit further index is `key`.
    RowRef<Row> FindByKey32(uint32_t key) const { return MakeRef(std::get<Key32Index()>(further_).First(key)); }
    // Every row with the key in further index I, in file order.
    template <size_t I, class K> std::vector<RowRef<Row>> AllInIndex(const K& key) const
    {
        std::vector<RowRef<Row>> out;
        for (uint32_t index : std::get<I>(further_).All(KeyValue(key))) out.push_back(MakeRef(index));
        return out;
    }
    template <size_t I, class K> RowRef<Row> FirstInIndex(const K& key) const
    {
        return MakeRef(std::get<I>(further_).First(KeyValue(key)));
    }

private:
    template <class T> friend class Detail::Loader;

    static constexpr size_t Key32Index()
    {
        using Indexes = typename FurtherIndexesOf<Row, typename Keys::Further>::Type;
        size_t found = std::tuple_size_v<Indexes>;
        [&]<size_t... I>(std::index_sequence<I...>) {
            ((found = found == std::tuple_size_v<Indexes> &&
                              std::is_same_v<typename std::tuple_element_t<I, Indexes>::Key, uint32_t>
                          ? I
                          : found),
             ...);
        }(std::make_index_sequence<std::tuple_size_v<Indexes>>{});
        return found;
    }

    RowRef<Row> MakeRef(std::optional<uint32_t> index) const { return MakeRef(index.value_or(NoRowIndex)); }
    RowRef<Row> MakeRef(uint32_t index) const
    {
        if (index >= rows_.size()) return {};
        // Lookups hand out counted references; the count is bookkeeping, the rows stay read-only.
        return RowRef<Row>(TableHandle<Row>(const_cast<DataTable*>(this)), &rows_[index]);
    }

    std::vector<Row> rows_;
    // The table's copy of the variable data, as wide units from byte 0 and from byte 1:
    // string columns are views into these, whichever parity their offset has. Lists
    // are decoded into the pools; nothing reads the block's bytes after the load.
    Detail::WideUnits evenUnits_;
    Detail::WideUnits oddUnits_;
    std::vector<std::unique_ptr<Detail::PoolBase>> pools_;
    UniqueIndex<Row, typename Keys::Key> key_;
    typename FurtherIndexesOf<Row, typename Keys::Further>::Type further_;
};

template <class Row> uint32_t RowRef<Row>::Index() const
{
    return row_ ? table_->IndexOf(row_) : NoRowIndex;
}

namespace Detail {

template <class Row> void ReferencedTables::Acquire()
{
    struct Target {
        std::string_view name;
        const std::string_view* tag;
        Resource::ResourceHandle (*get)();
    };
    std::vector<Target> targets;
    Row probe{};
    probe.VisitColumns([&]<class K>(K, uint32_t, std::string_view, const auto&) {
        using T = typename RefTarget<K>::Type;
        if constexpr (!std::is_void_v<T>) {
            targets.push_back({T::TableName, &T::TableName, +[]() -> Resource::ResourceHandle {
                                   return GetTable<T>(Resource::GetDefaultResourceManager());
                               }});
        }
    });
    std::sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) { return a.name < b.name; });
    targets.erase(std::unique(targets.begin(), targets.end(),
                              [](const Target& a, const Target& b) { return a.name == b.name; }),
                  targets.end());
    for (const Target& t : targets) tables_.push_back({t.tag, t.get()});
}

// Decodes the rows of one file into a table: a first pass checks every list against
// the variable data and sizes the pools, the second fills rows, strings, lists and refs.
template <class Row> class Loader {
public:
    Loader(DataTable<Row>& table, std::span<const uint8_t> rowBytes, std::span<const uint8_t> block,
           const ReferencedTables& refs)
        : table_(table),
          rows_(rowBytes, std::wstring(Row::RowTypeName), Platform::ByteOrder::Little, &FailBadColumn),
          block_(block, std::wstring(Row::RowTypeName), Platform::ByteOrder::Little, &FailBadColumn),
          refs_(refs)
    {
    }

    // Fills the table's rows, which must be empty with room reserved for every row of
    // the file: rows are made one at a time, so no row is written twice.
    void Run(uint32_t count)
    {
        count_ = count;
        if constexpr (HasLists) Pass<true>();
        Pass<false>();
    }

private:
    static constexpr bool HasLists =
        std::any_of(std::begin(Row::Columns), std::end(Row::Columns),
                    [](const ColumnInfo& c) { return c.kind == ColumnKind::List; });

    using Record = Platform::ByteRecord<Row::RowBytes>;
    template <uint32_t O> using At = std::integral_constant<uint32_t, O>;

    template <bool Measure> void Pass()
    {
        auto& rows = table_.rows_;
        Row probe{};
        uint32_t index = 0;
        try {
            for (; index < count_; ++index) {
                // The row's bytes are checked once; its columns lie inside it by declaration.
                const Record record = rows_.template RecordAt<Row::RowBytes>(uint64_t{index} * Row::RowBytes);
                listOrdinal_ = 0;
                Row& row = Measure ? probe : rows.emplace_back();
                row.VisitColumns([&]<class K, uint32_t O>(K, At<O> offset, std::string_view, auto& out) {
                    column_ = O;
                    if constexpr (Measure) MeasureColumn<K>(record, offset);
                    else DecodeColumn<K>(record, offset, out);
                });
                if constexpr (!Measure) table_.key_.Add();
            }
            if constexpr (Measure) MakePools();
        } catch (Resource::Exception& error) {
            for (const ColumnInfo& column : Row::Columns)
                if (column.offset == column_) AddWhere(error, column.name, index);
            throw;
        }
    }

    template <class K, uint32_t O> void MeasureColumn(const Record& record, At<O> offset)
    {
        if constexpr (K::Kind == ColumnKind::List) {
            const uint32_t count = record.U32At(offset);
            const uint32_t at = record.U32At(At<O + 4>{});
            if (count != 0) {
                // 64-bit product: a huge count cannot wrap into something that fits.
                block_.RequireAt(at, uint64_t{count} * K::ElementWidth);
            }
            if (listTotals_.size() <= listOrdinal_) listTotals_.resize(listOrdinal_ + 1, 0);
            listTotals_[listOrdinal_] += count;
            ++listOrdinal_;
        }
    }

    void MakePools()
    {
        Row probe{};
        uint32_t ordinal = 0;
        probe.VisitColumns([&]<class K>(K, uint32_t, std::string_view, const auto&) {
            if constexpr (K::Kind == ColumnKind::List) {
                auto pool = std::make_unique<Pool<typename K::ElementKind::Value>>();
                pool->items.reserve(ordinal < listTotals_.size() ? listTotals_[ordinal] : 0);
                table_.pools_.push_back(std::move(pool));
                ++ordinal;
            }
        });
    }

    template <class K, uint32_t O> void DecodeColumn(const Record& record, At<O> offset, typename K::Value& out)
    {
        if constexpr (K::Kind == ColumnKind::String) {
            out = StringAt(record.U32At(offset));
        } else if constexpr (K::Kind == ColumnKind::Ref) {
            out = Resolve<typename K::TargetRow>(record.U32At(offset));
        } else if constexpr (K::Kind == ColumnKind::Ptr) {
            out = RowPointer(record.U32At(offset));
        } else if constexpr (K::Kind == ColumnKind::List) {
            using E = typename K::ElementKind;
            const uint32_t count = record.U32At(offset);
            const uint64_t first = record.U32At(At<O + 4>{});
            auto& items = static_cast<Pool<typename E::Value>&>(*table_.pools_[listOrdinal_]).items;
            ++listOrdinal_;
            const size_t start = items.size();
            for (uint32_t i = 0; i < count; ++i) {
                const uint64_t element = first + uint64_t{i} * K::ElementWidth;
                if constexpr (E::Kind == ColumnKind::Ref) items.push_back(Resolve<typename E::TargetRow>(block_.U32At(element)));
                else if constexpr (E::Kind == ColumnKind::Ptr) items.push_back(RowPointer(block_.U32At(element)));
                else if constexpr (E::Kind == ColumnKind::String) items.push_back(StringAt(block_.U32At(element)));
                else items.push_back(E::Read(block_, element));
            }
            out = std::span<const typename E::Value>(items.data() + start, count);
        } else {
            out = K::Read(record, offset);
        }
    }

    // A row of the table by index: rows after the one being made are not made yet, but
    // their places are, since room for every row was reserved before the first.
    const Row* RowPointer(uint32_t index) const
    {
        return index < count_ ? table_.rows_.data() + index : nullptr;
    }

    std::wstring_view StringAt(uint32_t offset)
    {
        if (offset >= block_.Size()) FailStringStart(block_, offset);
        const unsigned parity = offset & 1;
        WideUnits& units = parity ? table_.oddUnits_ : table_.evenUnits_;
        if (!units.Started()) units.Start(block_.All(), parity);
        const std::optional<std::wstring_view> text = units.StringAt(offset >> 1);
        if (!text) FailStringEnd(block_, offset);
        return *text;
    }

    template <class T> RowRef<T> Resolve(uint32_t index)
    {
        if (index == NoRowIndex) return {};
        // A row past the end of the target counts as none, as the file layer has always read it.
        return refs_.template Find<T>()->RowAt(index);
    }

    DataTable<Row>& table_;
    Platform::ByteReader rows_;
    Platform::ByteReader block_;
    const ReferencedTables& refs_;
    uint32_t count_ = 0;
    uint32_t listOrdinal_ = 0;
    // The offset of the column being read, to name it in an error.
    uint32_t column_ = 0;
    std::vector<uint64_t> listTotals_;
};

}  // namespace Detail

template <class Row> void DataTable<Row>::LoadBytes(std::span<const uint8_t> file)
{
    Platform::ByteReader in(file, Name(), Platform::ByteOrder::Little, &Detail::FailTooSmall);
    const uint32_t count = in.U32();
    // 64-bit: a row count whose rows cannot fit is refused however large it is.
    const std::span<const uint8_t> rowBytes = in.Bytes(uint64_t{count} * Row::RowBytes);
    const std::span<const uint8_t> block = file.subspan(in.Offset());
    if (block.size() < 8 || std::any_of(block.begin(), block.begin() + 8, [](uint8_t b) { return b != 0xBB; }))
        Detail::FailOutOfDate(Row::RowTypeName);

    Detail::ReferencedTables referenced;
    referenced.template Acquire<Row>();

    rows_.reserve(count);
    key_.Start(rows_.data(), count);
    Detail::Loader<Row>(*this, rowBytes, block, referenced).Run(count);
    key_.Finish();
    evenUnits_.Finish();
    oddUnits_.Finish();

    std::apply([&](auto&... index) { (index.Build(rows_), ...); }, further_);
}

template <class Row> void DataTable<Row>::Load(const std::wstring& path)
{
    // The stream's bytes are already past a leading 0xFEFF unit; they stay mapped
    // while the stream lives, which is the whole of this load.
    const std::unique_ptr<File::FileStream> stream = File::OpenFileStream(path);
    LoadBytes(stream->Bytes());
}

template <class Row> TableHandle<Row> GetTable(Resource::ResourceManager& manager)
{
    return Resource::GetOrLoadFile<DataTable<Row>>(manager, std::wstring(Row::FilePath), [&](const std::wstring& path) {
        auto table = std::make_unique<DataTable<Row>>(path, &manager);
        table->Load(path);
        return table;
    });
}

template <class Row>
TableHandle<Row> GetTableFromBytes(Resource::ResourceManager& manager, std::span<const uint8_t> file)
{
    const std::wstring path(Row::FilePath);
    return Resource::GetOrLoad<DataTable<Row>>(manager, path, [&] {
        auto table = std::make_unique<DataTable<Row>>(path, &manager);
        table->LoadBytes(file);
        return table;
    });
}

// A declared table's loader is compiled once, in the one file that instantiates it
// (DKR_INSTANTIATE_TABLE); every other file that reads the table only declares it.
#define DKR_TABLE_EXTERN_(Row)                                                                         \
    extern template void DataTable<Row>::LoadBytes(std::span<const uint8_t>);                         \
    extern template void DataTable<Row>::Load(const std::wstring&);                                   \
    extern template TableHandle<Row> GetTable<Row>(Resource::ResourceManager&);                       \
    extern template TableHandle<Row> GetTableFromBytes<Row>(Resource::ResourceManager&, std::span<const uint8_t>);
#define DKR_INSTANTIATE_TABLE(Name_)                                                                   \
    template void DataTable<Name_##_Row>::LoadBytes(std::span<const uint8_t>);                        \
    template void DataTable<Name_##_Row>::Load(const std::wstring&);                                  \
    template TableHandle<Name_##_Row> GetTable<Name_##_Row>(Resource::ResourceManager&);              \
    template TableHandle<Name_##_Row> GetTableFromBytes<Name_##_Row>(Resource::ResourceManager&,       \
                                                                     std::span<const uint8_t>);

}  // namespace Data
