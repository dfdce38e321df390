// Critter sets: the small harmless creatures that the client alone scatters over an
// area, per ground type, with weights, pack sizes and a density, and the choice of one
// for a spot and the local player's variant.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>

#include "terrain/DecorationSet.h"
#include "terrain/ResourceCache.h"

namespace Terrain {

struct CritterChoice {
    // The critter's object type path.
    std::wstring name;
    // 0 in version 2 files.
    float packMinRadius = 0.0f;
    float packMaxRadius = 0.0f;
    uint32_t packMinCount = 0;
    uint32_t packMaxCount = 0;
    uint32_t weight = 0;
};

using CritterList = WeightedList<CritterChoice>;

// Variants 0-6 come from the local player; 7 (no player yet) filters nothing.
inline constexpr uint32_t CritterVariantCount = 7;
inline constexpr uint32_t UnfilteredCritterVariant = 7;

struct CritterSet {
    // Packs per unit of area.
    float density = 0.0f;
    CritterList defaultList;
    DecorationsByGround<CritterChoice> byGroundType;
    // The lists above without the critters that a variant does not see.
    std::array<CritterList, CritterVariantCount> variantDefaultLists;
    std::array<DecorationsByGround<CritterChoice>, CritterVariantCount> variantByGroundType;

    static CritterSet Read(std::wistream& in, const std::wstring& path);
    static CritterSet ReadFile(const std::wstring& path);
};

// Whether a variant sees the critter: variants 0 and 3 leave out names ending in
// "/female", the others names ending in "/male".
bool CritterVariantKeeps(uint32_t variant, const std::wstring& name);

// One weighted choice for a spot on the ground (null: none) for the variant (0-7); the
// empty choice when the chosen list has no weight.
const CritterChoice& ChooseCritter(const CritterSet& set, const GroundTypeHandle& ground, uint32_t variant);

using CritterSetHandle = TerrainHandle<CritterSet>;

CritterSetHandle GetCritterSetResource(const std::wstring& path,
                                       Resource::ResourceManager& manager = Resource::GetDefaultResourceManager());

}  // namespace Terrain
