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

// A key of N of the oriented key's words, holding the handles it names.
template <size_t N> struct TileKeyWords {
    TileKey key;
    std::array<uint32_t, N> words{};
    // The words, and the handles themselves (a word holds only the low half of one).
    friend bool operator==(const TileKeyWords& a, const TileKeyWords& b)
    {
        if (a.words != b.words) return false;
        for (int n = 0; n < 4; ++n)
            if (a.key.edges[n].Get() != b.key.edges[n].Get()) return false;
        if constexpr (N > 6)
            for (int n = 0; n < 4; ++n)
                if (a.key.groundTypes[n].Get() != b.key.groundTypes[n].Get()) return false;
        return true;
    }
};
template <size_t N> struct TileKeyWordsHash {
    size_t operator()(const TileKeyWords<N>& k) const;
};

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
    std::unordered_map<TileKeyWords<6>, TileChoices, TileKeyWordsHash<6>> byEdgesAndSize_;
    std::unordered_map<std::wstring, TileSizes> sizesByLabel_;
    std::unordered_map<std::wstring, std::unordered_map<TileKeyWords<19>, TileChoices, TileKeyWordsHash<19>>> byLabelAndKey_;
    std::unordered_map<std::wstring, std::unordered_map<TileKeyWords<4>, TileSizes, TileKeyWordsHash<4>>> sizesByLabelAndEdges_;
    TileSizes allSizes_;
};

}  // namespace Terrain
