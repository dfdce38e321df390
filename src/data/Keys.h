// The key index and the further indexes of a table, declared per row type: which
// columns make the key and what happens to rows that share one.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/RowRef.h"

namespace Data {

// A column value as a key: a reference keys by the row it points at.
template <class V> V KeyValue(const V& value)
{
    return value;
}
template <class T> const void* KeyValue(const RowRef<T>& ref)
{
    return ref.Get();
}

enum class KeyKind { Id, RowRef, RowRefAndNumber, Composite };

// The key index. With LaterWins a later row with the same key replaces the earlier
// one (Id and RowRef keys); otherwise the first row is kept and later ones are not indexed.
template <KeyKind Kind_, bool LaterWins_, auto... Members> struct UniqueKey {
    static constexpr KeyKind Kind = Kind_;
    static constexpr bool LaterWins = LaterWins_;
    template <class Row> static auto Of(const Row& row)
    {
        if constexpr (sizeof...(Members) == 1) return (KeyValue(row.*Members), ...);
        else return std::tuple(KeyValue(row.*Members)...);
    }
};

template <auto IdMember> using IdKey = UniqueKey<KeyKind::Id, true, IdMember>;
template <auto RefMember> using RowRefKey = UniqueKey<KeyKind::RowRef, true, RefMember>;
template <auto RefMember, auto NumberMember>
using RowRefAndNumberKey = UniqueKey<KeyKind::RowRefAndNumber, false, RefMember, NumberMember>;
template <auto... Members> using CompositeKey = UniqueKey<KeyKind::Composite, false, Members...>;

// A further index: keeps every row in file order; a lookup finds the first.
template <auto Member> struct FurtherKey {
    template <class Row> static auto Of(const Row& row) { return KeyValue(row.*Member); }
};

// What each declared table adds to its row type: the key and the further indexes.
template <class Row> struct TableKeys;
template <class KeyDecl, class... FurtherDecls> struct KeyList {
    using Key = KeyDecl;
    using Further = std::tuple<FurtherDecls...>;
};

inline uint64_t MixKeyBits(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}

template <class T> struct IsTuple : std::false_type {};
template <class... T> struct IsTuple<std::tuple<T...>> : std::true_type {};

// A key value's hash: strings by their units, numbers and row pointers mixed, the
// parts of a composite key combined in order.
template <class V> uint64_t KeyHash(const V& value)
{
    if constexpr (std::is_same_v<V, std::wstring_view>) {
        // Four 64-bit lanes, each taking two wide units a step: the chains of
        // multiplications are short and run side by side; the lanes, which start from
        // the length, are mixed once at the end.
        constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
        static_assert(sizeof(wchar_t) * 2 == sizeof(uint64_t));
        const auto word = [&](size_t i) {
            uint64_t w;
            std::memcpy(&w, value.data() + i, sizeof w);
            return w;
        };
        const auto step = [](uint64_t lane, uint64_t w) { return std::rotl((lane ^ w) * K, 31); };
        uint64_t a = value.size(), b = K, c = ~uint64_t{0}, d = ~K;
        size_t i = 0;
        for (; i + 8 <= value.size(); i += 8) {
            a = step(a, word(i));
            b = step(b, word(i + 2));
            c = step(c, word(i + 4));
            d = step(d, word(i + 6));
        }
        if (i + 4 <= value.size()) {
            a = step(a, word(i));
            b = step(b, word(i + 2));
            i += 4;
        }
        if (i + 2 <= value.size()) {
            c = step(c, word(i));
            i += 2;
        }
        if (i < value.size()) d = step(d, static_cast<uint32_t>(value[i]));
        return MixKeyBits(a ^ std::rotl(b, 16) ^ std::rotl(c, 32) ^ std::rotl(d, 48));
    } else if constexpr (std::is_pointer_v<V>) {
        return MixKeyBits(reinterpret_cast<uintptr_t>(value));
    } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
        return MixKeyBits(static_cast<uint64_t>(value));
    } else {
        static_assert(IsTuple<V>::value, "a key is a string, a number, a row or a tuple of them");
        return std::apply(
            [](const auto&... parts) {
                uint64_t h = 0;
                ((h = MixKeyBits(h ^ KeyHash(parts)) + 0x9E3779B97F4A7C15ull), ...);
                return h;
            },
            value);
    }
}

// The key index: an open-addressed table of {hash, row index} slots, at most half
// full, probed linearly. Keys are not copied: a slot's key is read from its row, which
// the table keeps unchanged for as long as the index lives.
template <class Row, class Decl> class UniqueIndex {
public:
    using Key = decltype(Decl::Of(std::declval<const Row&>()));

    // Sized for `count` rows at `rows`. The rows are then added in order 0, 1, 2, ...,
    // each as soon as it is complete, while its key is still in the cache; Finish
    // ends the adding.
    void Start(const Row* rows, size_t count)
    {
        rows_ = rows;
        size_t capacity = 8;
        while (capacity < count * 2) capacity *= 2;
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        added_ = 0;
    }
    void Add()
    {
        // A row's key is hashed now and its slot fetched, but the row is entered only
        // some rows later, so that the random reads of the slots overlap.
        const uint64_t hash = KeyHash(Decl::Of(rows_[added_]));
        __builtin_prefetch(&slots_[hash & mask_], 1);
        uint64_t& pending = pending_[added_ % Ahead];
        if (added_ >= Ahead) Enter(added_ - Ahead, pending);
        pending = hash;
        ++added_;
    }
    void Finish()
    {
        for (uint32_t index = added_ > Ahead ? added_ - Ahead : 0; index < added_; ++index)
            Enter(index, pending_[index % Ahead]);
    }
    std::optional<uint32_t> Find(const Key& key) const
    {
        if (slots_.empty()) return std::nullopt;
        const Slot& slot = slots_[SlotOf(key, KeyHash(key))];
        if (slot.row == EmptySlot) return std::nullopt;
        return slot.row;
    }

private:
    // No row has this index: a u32 row count stops one short of it.
    static constexpr uint32_t EmptySlot = 0xFFFFFFFF;
    struct Slot {
        uint32_t hash = 0;
        uint32_t row = EmptySlot;
    };
    static uint32_t HashTag(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

    static constexpr uint32_t Ahead = 16;

    void Enter(uint32_t index, uint64_t hash)
    {
        Slot& slot = slots_[SlotOf(Decl::Of(rows_[index]), hash)];
        if (slot.row == EmptySlot) slot = {HashTag(hash), index};
        else if constexpr (Decl::LaterWins) slot.row = index;
    }

    // The position of the slot holding the key, or of the empty slot where it belongs;
    // the table is never more than half full, so there always is one.
    size_t SlotOf(const Key& key, uint64_t hash) const
    {
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.row == EmptySlot) return at;
            if (slot.hash == HashTag(hash) && Decl::Of(rows_[slot.row]) == key) return at;
        }
    }

    const Row* rows_ = nullptr;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    uint32_t added_ = 0;
    std::array<uint64_t, Ahead> pending_{};
};

template <class Row, class Decl> class MultiIndex {
public:
    using Key = decltype(Decl::Of(std::declval<const Row&>()));

    void Build(std::span<const Row> rows)
    {
        entries_.reserve(rows.size());
        for (uint32_t i = 0; i < rows.size(); ++i) entries_.emplace_back(Decl::Of(rows[i]), i);
        // Stable: rows that share a key stay in file order.
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    // Every row with the key, in file order.
    std::vector<uint32_t> All(const Key& key) const
    {
        std::vector<uint32_t> out;
        for (auto it = Lower(key); it != entries_.end() && it->first == key; ++it) out.push_back(it->second);
        return out;
    }
    std::optional<uint32_t> First(const Key& key) const
    {
        const auto it = Lower(key);
        if (it == entries_.end() || !(it->first == key)) return std::nullopt;
        return it->second;
    }

private:
    auto Lower(const Key& key) const
    {
        return std::lower_bound(entries_.begin(), entries_.end(), key,
                                [](const auto& entry, const Key& k) { return entry.first < k; });
    }
    std::vector<std::pair<Key, uint32_t>> entries_;
};

template <class Row, class Tuple> struct FurtherIndexesOf;
template <class Row, class... Decls> struct FurtherIndexesOf<Row, std::tuple<Decls...>> {
    using Type = std::tuple<MultiIndex<Row, Decls>...>;
};

}  // namespace Data
