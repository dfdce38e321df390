// Light descriptions and their placement.
#include "Mesh/PlacedLight.h"

#include "platform/Bytes.h"

#include <stdexcept>

namespace Mesh {

// Turns the raw light records of a mesh into renderer lights. The record is decoded once into a
// description in the mesh's own space; creating and moving a light both run that description
// through PlaceLight with a world matrix, so the two agree on position and direction. The
// description has to be kept for as long as the light may move, since each update starts again
// from it and not from the light.
LightDescription ReadLightDescription(const TileLightRecord& record)
{
    Platform::ByteReader in(record, L"light");
    LightDescription d;
    d.kind = in.U32();
    d.colour = in.U32();
    // Braced lists evaluate left to right, so the three reads arrive as x, y, z.
    d.position = {in.F32(), in.F32(), in.F32()};
    d.direction = {in.F32(), in.F32(), in.F32()};
    d.parameter1 = in.U32();
    d.parameter2 = in.U32();
    d.parameter3 = in.F32();
    d.flags = in.U8();
    return d;
}

PlacedLight PlaceLight(const LightDescription& description, const Platform::D3DXMATRIX& world)
{
    PlacedLight placed;
    Platform::D3DXVec3TransformCoord(&placed.position, &description.position, &world);
    // The normal transform ignores the matrix's translation but keeps its scale, as nothing
    // normalises the result.
    if (description.IsSpot()) Platform::D3DXVec3TransformNormal(&placed.direction, &description.direction, &world);
    // 0x00FF8000 gives 1.0, 128 / 255 (about 0.502) and 0.
    placed.colour = {static_cast<float>((description.colour >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((description.colour >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(description.colour & 0xFF) / 255.0f};
    return placed;
}

std::unique_ptr<Renderer::Light> CreatePlacedLight(const LightDescription& description,
                                                   const Platform::D3DXMATRIX& world)
{
    const PlacedLight placed = PlaceLight(description, world);
    const bool shadows = description.flags != 0;
    if (!description.IsSpot())
        return std::make_unique<Renderer::PointLight>(placed.position, placed.colour, description.Range(), shadows);
    // parameter2 is stored as an integer holding a float's bits, so it is reinterpreted, not
    // converted.
    return std::make_unique<Renderer::SpotLight>(placed.position, placed.direction, placed.colour, description.Range(),
                                                 std::bit_cast<float>(description.parameter2),
                                                 description.parameter3, shadows);
}

void UpdatePlacedLight(const LightDescription& description, Renderer::Light& light, const Platform::D3DXMATRIX& world)
{
    const PlacedLight placed = PlaceLight(description, world);
    if (!description.IsSpot()) {
        auto* point = dynamic_cast<Renderer::PointLight*>(&light);
        if (point == nullptr) throw std::invalid_argument("A point light description cannot move another kind of light");
        // Set takes a colour too, so the light's own is handed back to it.
        const Platform::D3DXVECTOR3 present{point->colour.value.x, point->colour.value.y, point->colour.value.z};
        point->Set(placed.position, present, description.Range());
        return;
    }
    auto* spot = dynamic_cast<Renderer::SpotLight*>(&light);
    if (spot == nullptr) throw std::invalid_argument("A spot light description cannot move another kind of light");
    spot->Set(placed.position, placed.direction, placed.colour, description.Range(),
              std::bit_cast<float>(description.parameter2), description.parameter3);
}

}  // namespace Mesh
