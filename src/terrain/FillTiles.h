// Fill tiles (".gft"): what may fill the parts of a map that no room or graph feature
// claims: weighted lists of tiles and other placeable files per ground type, per edge
// type with a side kind, and by default. Entries keep their file order, which picks walk.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "terrain/EdgeType.h"
#include "terrain/GroundType.h"
#include "terrain/ResourceCache.h"
#include "terrain/WeightedList.h"

namespace Terrain {

struct FillEntry {
    std::wstring path;
    // 0-7, or 8 for any orientation. The empty entry has 0.
    uint32_t orientation = 0;
    uint32_t weight = 0;
};

using WeightedFillList = WeightedList<FillEntry>;

struct EdgeRule {
    EdgeTypeHandle edgeType;
    uint32_t sideKind = 0;
};

struct FillTiles {
    // Ground-type sections by the name written in the file (a ground type's first word).
    std::map<std::wstring, WeightedFillList> tilesByGroundType;
    std::map<std::wstring, WeightedFillList> entriesByGroundType;
    // Edge sections by edge key: the side kind, "_", the edge type's path.
    std::map<std::wstring, WeightedFillList> tilesByEdge;
    std::map<std::wstring, WeightedFillList> entriesByEdge;
    WeightedFillList defaultTiles;
    WeightedFillList defaultEntries;
    std::vector<EdgeRule> edgeRules;

    // The entries of the ground type's section; the default entries for an unset handle
    // or a ground type without a section.
    const WeightedFillList& GetEntriesFor(const GroundTypeHandle& ground) const;
    // The first entry of the ground type's list (the default list for an unset handle or
    // a ground type without a section). Throws a critical generation error when that list
    // is empty or its first entry is no tile.
    const FillEntry& GetListFor(const GroundTypeHandle& ground) const;
    // A random entry of the edge's list; the empty entry for an unset handle or a key
    // without a list.
    const FillEntry& PickEdgeEntry(uint32_t sideKind, const EdgeTypeHandle& edge) const;

    static FillTiles Read(std::wistream& in, const std::wstring& path);
    static FillTiles ReadFile(const std::wstring& path);
};

// The side kind in decimal, "_", then the edge type's path, or "(none)" when unset.
std::wstring EdgeKey(uint32_t sideKind, const EdgeTypeHandle& edge);
// Whether the path names a tile (ends in ".tdt").
bool IsTilePath(const std::wstring& path);

using FillTilesHandle = TerrainHandle<FillTiles>;

FillTilesHandle GetFillTilesResource(const std::wstring& path,
                                     Resource::ResourceManager& manager = Resource::GetDefaultResourceManager());

}  // namespace Terrain
