// Edge types (".et"): what lies along one side of a tile or room: the ground on either
// side, the feature's width in thirds of a side, whether it differs from its mirror
// image, and for a virtual edge the two narrower edge types it splits into.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "terrain/GroundType.h"
#include "terrain/ResourceCache.h"

namespace Terrain {

struct EdgeType;
using EdgeTypeHandle = TerrainHandle<EdgeType>;

struct EdgeType {
    std::wstring name;
    // Unset sides are "wildcard".
    GroundTypeHandle groundTypeA;
    GroundTypeHandle groundTypeB;
    GroundTypeHandle thirdGroundType;
    EdgeTypeHandle innerSplitEdgeA;
    EdgeTypeHandle innerSplitEdgeB;
    uint8_t innerChiralityA = 0;
    uint8_t innerChiralityB = 0;
    uint8_t isVirtual = 0;
    uint8_t edgeFlag = 0;
    // A non-virtual edge named "...Wall..." with both sides unset.
    uint8_t wall = 0;
    uint8_t optionalFlag1 = 0;
    uint8_t optionalFlag2 = 0;
    uint32_t virtualValue1 = 0;
    uint32_t virtualValue2 = 0;
    // Thirds of a tile side: 1 or 3.
    uint32_t size = 1;
    uint32_t chiral = 0;

    // Whether the edge differs from its mirror image.
    bool IsChiral() const;

    // Nested ground types and inner split edges load through the default manager.
    static EdgeType Read(std::wistream& in, const std::wstring& path);
    static EdgeType ReadFile(const std::wstring& path);
};

inline constexpr std::wstring_view WildcardEdgeName = L"WildcardEdge";

EdgeTypeHandle GetEdgeTypeResource(const std::wstring& path,
                                   Resource::ResourceManager& manager = Resource::GetDefaultResourceManager());

// True for an unset handle or the edge type named "WildcardEdge".
bool IsWildcardOrUnsetEdge(const EdgeTypeHandle& edge);
// Whether two facing edge types fit, by resource identity: equal plain edges, a plain
// edge and a virtual edge that splits into it, two virtual edges sharing an inner edge.
bool EdgeTypesConnect(const EdgeTypeHandle& a, const EdgeTypeHandle& b);

}  // namespace Terrain
