// Doodad lists: which doodad files may be strewn on which ground types, with their
// weights, rotations and densities, and the two choices that doodad placement makes for
// every candidate spot.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

#include "terrain/GroundType.h"
#include "terrain/ResourceCache.h"
#include "terrain/WeightedList.h"

namespace Terrain {

struct DoodadChoice {
    std::wstring filename;
    // In turns (fractions of a full turn).
    float rotation = 0.0f;
    // 1 when the line gave no rotation: placement turns the doodad at random.
    uint8_t randomRotation = 0;
    uint32_t weight = 0;
};

struct DoodadAllEntry {
    std::wstring filename;
    float rotation = 0.0f;
    uint8_t randomRotation = 0;
};

using DoodadGroup = WeightedList<DoodadChoice>;

// Maps keyed by the exact ground type name.
template <class Value> using GroundNameMap = std::unordered_map<std::wstring, Value>;

struct DoodadList {
    DoodadList();

    DoodadGroup defaultGroup;
    std::vector<DoodadAllEntry> defaultAllEntries;
    GroundNameMap<DoodadGroup> densityGroups;
    GroundNameMap<DoodadGroup> allGroups;
    GroundNameMap<std::vector<DoodadAllEntry>> allEntries;
    // In 1024ths: a candidate is dropped when a RandomBelow(1024) draw is below it.
    GroundNameMap<int32_t> densityThresholds;
    int32_t defaultThreshold = 0;
    float maxDensity = 0.0f;

    static DoodadList Read(std::wistream& in, const std::wstring& path);
    static DoodadList ReadFile(const std::wstring& path);
};

using DoodadListHandle = TerrainHandle<DoodadList>;

DoodadListHandle GetDoodadsResource(const std::wstring& path,
                                    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager());

// The empty choice (no filename): placing it places nothing.
const DoodadChoice& EmptyDoodadChoice();

// One weighted draw over the group; the empty choice without a draw when its total is 0.
const DoodadChoice& PickWeightedDoodad(const DoodadGroup& group);
// One density-controlled choice for a candidate spot on the ground (null: no ground).
const DoodadChoice& ChooseDensityDoodad(const DoodadList& list, const GroundTypeHandle& ground);
// A choice of the ground's "All" section ("Default" without a ground), else the empty one.
const DoodadChoice& ChooseAllGroupDoodad(const DoodadList& list, const GroundTypeHandle& ground);

}  // namespace Terrain
