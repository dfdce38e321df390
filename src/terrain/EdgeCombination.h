// Edge combination files: which edge type results where two tiles meet on the same
// side with two given edge types. Both orders of every listed pair are stored.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <utility>

#include "terrain/ResourceCache.h"

namespace Terrain {

struct EdgeCombinationTable {
    // (first input, second input) -> output, names compared exactly.
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> combinations;

    static EdgeCombinationTable Read(std::wistream& in, const std::wstring& path);
    static EdgeCombinationTable ReadFile(const std::wstring& path);
};

using EdgeCombinationHandle = TerrainHandle<EdgeCombinationTable>;

EdgeCombinationHandle GetEdgeCombinationResource(
    const std::wstring& path, Resource::ResourceManager& manager = Resource::GetDefaultResourceManager());

// The output for the ordered pair, or the empty text when the pair is not listed.
const std::wstring& FindEdgeCombination(const std::wstring& first, const std::wstring& second,
                                        const EdgeCombinationTable& table);

}  // namespace Terrain
