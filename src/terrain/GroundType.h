// Ground types (".gt"): one kind of ground that a tile corner can carry. Generation
// compares them by identity (the same loaded resource), never by name.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "terrain/ResourceCache.h"

namespace Terrain {

struct GroundType {
    std::wstring name;
    // A GroundMaterialKind number 1-16; 0 for none or a name outside the table.
    int32_t materialKind = 0;
    // Clear: tiling accepts a raised corner of this ground type.
    uint8_t flag1 = 1;
    // Set: the outdoor layout may flood the region around a corner of this ground.
    uint8_t flag2 = 1;
    // Walkable.
    uint8_t flag3 = 1;
    // Clear: this ground conflicts with any other ground at a shared corner.
    uint8_t flag4 = 1;
    // Set: tile set lists index a corner of this ground as unset.
    uint8_t flag5 = 0;
    // The ground a stream through this ground shows in its single-cell tiles (the
    // client's stream edges). No ground type file names one yet: unset from the reader.
    TerrainHandle<GroundType> linked;

    static GroundType Read(std::wistream& in, const std::wstring& path);
    static GroundType ReadFile(const std::wstring& path);
};

using GroundTypeHandle = TerrainHandle<GroundType>;

// The number of a material kind name (exact case), 0 for any other name.
int32_t GroundMaterialKind(std::wstring_view name);

GroundTypeHandle GetGroundTypeResource(const std::wstring& path,
                                       Resource::ResourceManager& manager = Resource::GetDefaultResourceManager());

// True for an unset handle or a ground type with flag 1 set.
inline bool IsUnsetOrFirstFlag(const GroundTypeHandle& ground)
{
    return !ground || ground->data.flag1 != 0;
}
// True when a and b differ and at least one of them is set with flag 4 clear.
bool GroundTypesConflict(const GroundTypeHandle& a, const GroundTypeHandle& b);

}  // namespace Terrain
