/*
 * Computes skinned vertex positions on the CPU by blending each position through up to four
 * palette matrices. The format number is also the number of bones per vertex. SkinPositions steps
 * through the raw bytes by the format's vertex size, and returns nothing for a format outside 1 to
 * 4.
 */
#include "animation/Skinning.h"

#include "Mesh/SkinnedMesh.h"

#include <cstring>

namespace Animation {

using Platform::D3DXVECTOR3;

namespace {

float FloatAt(const uint8_t* p)
{
    float value;
    // Copied bytewise because the vertex data need not be aligned for a float.
    std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

std::vector<D3DXVECTOR3> SkinPositions(std::span<const uint8_t> vertices, uint8_t format,
                                       std::span<const Platform::D3DXMATRIX> palette)
{
    std::vector<D3DXVECTOR3> out;
    if (format < 1 || format > 4) return out;
    const uint32_t size = Mesh::SkinnedVertexSize(format);
    out.reserve(vertices.size() / size);
    // An incomplete vertex at the end is dropped.
    for (size_t at = 0; at + size <= vertices.size(); at += size) {
        const uint8_t* v = vertices.data() + at;
        const float x = FloatAt(v), y = FloatAt(v + 4), z = FloatAt(v + 8);
        float weights[4] = {};
        float rest = 1.0f;
        for (uint32_t i = 0; i + 1 < format; ++i) {
            weights[i] = FloatAt(v + 52 + 4 * i);
            rest -= weights[i];
        }
        // The last weight is not stored: format 3 with 0.5 and 0.3 leaves 0.2.
        weights[format - 1] = rest;
        float sx = 0, sy = 0, sz = 0;
        for (uint32_t i = 0; i < format; ++i) {
            const float w = weights[i];
            const uint8_t bone = v[48 + i];
            if (bone >= palette.size()) {
                // A bone outside the palette contributes the unmoved position, so the weights
                // still sum to 1.
                sx += x * w, sy += y * w, sz += z * w;
                continue;
            }
            const auto& m = palette[bone].m;
            sx += (x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]) * w;
            sy += (x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]) * w;
            sz += (x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]) * w;
        }
        const D3DXVECTOR3 sum{sx, sy, sz};
        out.push_back(sum);
    }
    return out;
}

}  // namespace Animation
