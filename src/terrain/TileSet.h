// Tile set lists: the tiles that layout may place in an area, each with a weight and
// optionally one fixed orientation, indexed in every allowed orientation by oriented
// key, by label and by size. Keys hold edge and ground types by identity; hashes only
// find entries, weighted lists keep insertion order and size sets are ordered.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "terrain/Tile.h"
#include "terrain/WeightedList.h"

namespace Terrain {

struct TileChoice {
    TileHandle tile;
    uint32_t orientation = 0;
    uint32_t weight = 0;
};
using TileChoices = WeightedList<TileChoice>;
// (width, height), ordered by width, then height.
using TileSize = std::pair<int32_t, int32_t>;
using TileSizes = std::set<TileSize>;

// A key of N of the oriented key's words (TileKey::Words order), holding the handles
// they name: the edge types, and for the whole key the ground types too (a word holds
// only the low half of a handle's address, so equal keys also compare the handles).
template <size_t N> struct TileKeyWords {
    static constexpr bool HoldsGroundTypes = N > 6;
    std::array<uint32_t, N> words{};
    EdgeTypeHandle edges[4];
    std::array<GroundTypeHandle, HoldsGroundTypes ? 4 : 0> groundTypes;

    const EdgeTypeHandle* Edges() const { return edges; }
    const GroundTypeHandle* GroundTypes() const { return groundTypes.data(); }
};
// The same words of a key, naming its handles without holding them: finds an entry
// without taking references.
template <size_t N> struct TileKeyProbe {
    std::array<uint32_t, N> words{};
    const TileKey* key = nullptr;

    static TileKeyProbe Of(const TileKey& key);
    const EdgeTypeHandle* Edges() const { return key->edges; }
    const GroundTypeHandle* GroundTypes() const { return key->groundTypes; }
};
template <size_t N> struct TileKeyWordsHash {
    using is_transparent = void;
    size_t operator()(const TileKeyWords<N>& k) const { return Of(k.words); }
    size_t operator()(const TileKeyProbe<N>& k) const { return Of(k.words); }
    static size_t Of(const std::array<uint32_t, N>& words);
};
template <size_t N> struct TileKeyWordsEqual {
    using is_transparent = void;
    template <class A, class B> bool operator()(const A& a, const B& b) const
    {
        if (a.words != b.words) return false;
        for (int n = 0; n < 4; ++n)
            if (a.Edges()[n].Get() != b.Edges()[n].Get()) return false;
        if constexpr (TileKeyWords<N>::HoldsGroundTypes)
            for (int n = 0; n < 4; ++n)
                if (a.GroundTypes()[n].Get() != b.GroundTypes()[n].Get()) return false;
        return true;
    }
};
template <size_t N, class Value>
using TileKeyMap = std::unordered_map<TileKeyWords<N>, Value, TileKeyWordsHash<N>, TileKeyWordsEqual<N>>;

class TileSet {
public:
    TileSet();

    // Loads the list unless it is the one loaded last. File::FileNotFound for a missing
    // list (logged); an entry whose tile cannot be loaded is logged and skipped.
    void Load(const std::wstring& listPath);
    // Reads list lines from a stream (the body of Load).
    void Read(std::wistream& in);
    void AddTile(const std::wstring& tilePath, uint32_t weight, uint32_t orientation);

    const TileSizes& FindSizes(const EdgeTypeHandle (&edges)[4], const std::wstring& label) const;
    const TileChoices* FindTiles(const TileKey& orientedKey, const std::wstring& label) const;
    const TileChoices* FindByEdgesAndSize(const TileKey& orientedKey) const;
    const TileSizes& AllSizes() const { return allSizes_; }
    const TileSizes* SizesByLabel(const std::wstring& label) const;
    // Every label that indexes a tile, in no particular order.
    std::vector<std::wstring> Labels() const;
    const std::wstring& ListPath() const { return listPath_; }

private:
    void Clear();

    std::wstring listPath_;
    TileKeyMap<6, TileChoices> byEdgesAndSize_;
    std::unordered_map<std::wstring, TileSizes> sizesByLabel_;
    std::unordered_map<std::wstring, TileKeyMap<19, TileChoices>> byLabelAndKey_;
    std::unordered_map<std::wstring, TileKeyMap<4, TileSizes>> sizesByLabelAndEdges_;
    TileSizes allSizes_;
};

}  // namespace Terrain
