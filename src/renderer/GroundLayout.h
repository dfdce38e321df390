// The ground layouts of terrain tiles: which of twelve layouts blends a tile's corner
// materials (by their runs around the tile, their painted groups and an optional centre
// material), with the procedural blend transforms from the mask atlas, and the three
// ground vertex formats.
#pragma once

#include "Resource/ResourceManager.h"
#include "platform/D3D9Types.h"
#include "platform/gfx/D3DXMath.h"

#include <array>
#include <optional>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Renderer::DrawCalls::Terrain {

// "Material layout unsupported: " and the reason.
class MaterialLayoutUnsupported : public std::runtime_error {
public:
    explicit MaterialLayoutUnsupported(const std::string& reason)
        : std::runtime_error("Material layout unsupported: " + reason)
    {
    }
};

constexpr int kGroundLayouts = 12;
// "1a", "2a", "3a", "4a", "1a1b", "2a1b", "2a2b", "3a1b", "1a1b1c", "1a1c", "2a1c", "3a1c".
std::string_view GroundLayoutName(int layout);
// Materials and blend transforms each layout binds.
int GroundLayoutMaterials(int layout);
int GroundLayoutTransforms(int layout);

struct BlendTransform {
    Platform::D3DXVECTOR4 a;
    Platform::D3DXVECTOR4 b;
};

struct GroundLayoutDescription {
    int32_t layout = 0;
    uint8_t invert = 0;
    std::array<Resource::ResourceHandle, 4> materials;
    BlendTransform blend1;
    BlendTransform blend2;
};

// The variant 0-2 of edge k (0 top, 1 right, 2 bottom, 3 left) of the tile at (x, y);
// a shared edge has v on one side and 2 - v on the other.
uint32_t EdgeVariant(int32_t x, int32_t y, uint32_t edge);

// The ground-cover mask table: the transform T0..T7 (T3 and T7 unused; rows T0 T1 T2 and
// T4 T5 T6) from a tile's normalised position into the mask texture for the key {edge a,
// edge b, variant a, variant b}: the mask atlas's place of that edge pair (its origin for
// a key the atlas lacks).
std::array<float, 8> GroundCoverMaskTransform(const std::array<uint8_t, 4>& key);

// Chooses the tile's layout. Corners run 0 (x, y), 1 (x + 1, y), 2 (x + 1, y + 1),
// 3 (x, y + 1); ground indices are 0-2; only the first byte of each corner's data is
// used; s1 and s2 become the transforms' fourth components.
GroundLayoutDescription ChooseGroundLayout(const std::array<Resource::ResourceHandle, 4>& corners,
                                           const Resource::ResourceHandle& centre, bool hasUserMask,
                                           const std::array<uint8_t, 4>& groundIndices,
                                           const std::array<uint8_t, 4>& cornerData, int32_t x, int32_t y, float s1,
                                           float s2);

// The elements (ending with the end marker) of "VertexGround", "VertexGround1mask" or
// "VertexGround2mask", none for any other name: the declaration resource's layout lookup,
// which refuses other names with "Invalid vertex type".
std::optional<std::vector<Platform::D3DVERTEXELEMENT9>> GroundVertexElements(const std::wstring& name);

}  // namespace Renderer::DrawCalls::Terrain
