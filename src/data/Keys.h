// The key index and the further indexes of a table, declared per row type: which
// columns make the key and what happens to rows that share one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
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

template <class K> concept Hashable = requires(const K& k) { std::hash<K>{}(k); };

template <class Row, class Decl> class UniqueIndex {
public:
    using Key = decltype(Decl::Of(std::declval<const Row&>()));

    void Build(std::span<const Row> rows)
    {
        if constexpr (requires { map_.reserve(size_t{}); }) map_.reserve(rows.size());
        for (uint32_t i = 0; i < rows.size(); ++i) {
            if constexpr (Decl::LaterWins) map_.insert_or_assign(Decl::Of(rows[i]), i);
            else map_.try_emplace(Decl::Of(rows[i]), i);
        }
    }
    std::optional<uint32_t> Find(const Key& key) const
    {
        const auto it = map_.find(key);
        if (it == map_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::conditional_t<Hashable<Key>, std::unordered_map<Key, uint32_t>, std::map<Key, uint32_t>> map_;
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
