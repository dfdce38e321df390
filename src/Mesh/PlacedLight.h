// Light descriptions carried by meshes (45-byte records in their own space) and where a
// world matrix places them: the values the renderer's point and spot lights are made from.
#pragma once

#include "Mesh/TileMesh.h"
#include "renderer/Light.h"
#include "platform/gfx/D3DXMath.h"

#include <bit>
#include <cstdint>
#include <memory>

namespace Mesh {

struct LightDescription {
    // 0 a spot light, anything else a point light.
    uint32_t kind = 0;
    // ARGB: red, green and blue are used.
    uint32_t colour = 0;
    Platform::D3DXVECTOR3 position;
    Platform::D3DXVECTOR3 direction;
    // Passed to the light unchanged (the first is a range, the other two a spot's cone).
    uint32_t parameter1 = 0;
    uint32_t parameter2 = 0;
    float parameter3 = 0.0f;
    uint8_t flags = 0;

    bool IsSpot() const { return kind == 0; }
    float Range() const { return std::bit_cast<float>(parameter1); }
};

LightDescription ReadLightDescription(const TileLightRecord& record);

// A description placed by a world matrix: the position as a point, a spot's direction as a
// normal, the colour as three floats (each byte / 255; alpha unused).
struct PlacedLight {
    Platform::D3DXVECTOR3 position;
    Platform::D3DXVECTOR3 direction;
    Platform::D3DXVECTOR3 colour;
};

PlacedLight PlaceLight(const LightDescription& description, const Platform::D3DXMATRIX& world);

// The scene light of a placed description: a point light (range, shadows when the flags
// are set) or a spot light (range and the two cone values as floats).
std::unique_ptr<Renderer::Light> CreatePlacedLight(const LightDescription& description,
                                                   const Platform::D3DXMATRIX& world);

// Moves a light made from the description to where a new world matrix places it: a point
// light keeps the colour it has now and takes the range again; a spot light also turns and
// takes the description's colour and its three values again. A light of the other kind is
// std::invalid_argument.
void UpdatePlacedLight(const LightDescription& description, Renderer::Light& light,
                       const Platform::D3DXMATRIX& world);

}  // namespace Mesh
