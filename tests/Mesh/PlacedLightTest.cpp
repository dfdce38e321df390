/*
 * Checks how a light stored in a tile record is read, placed in the world and later moved. Record
 * builds the raw bytes, ReadLightDescription turns them into a description, and PlaceLight or
 * CreatePlacedLight applies a world matrix to it. UpdatePlacedLight takes the description again
 * with a new matrix, so the expected positions start from the stored (10, 0, -5) and not from
 * where the light last stood. Kind 0 is a spot light; kinds 1 and 2 are not.
 */
#include "Mesh/PlacedLight.h"

#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <numbers>

using namespace Mesh;

namespace {

// The write order is the stored layout: kind, colour, position (10, 0, -5), direction (1, 0, 0),
// range, two parameters and a flags byte. That is 4 + 4 + 24 + 4 + 4 + 4 + 1 = 45 bytes, which the
// record must have room for, because std::copy does not check.
TileLightRecord Record(uint32_t kind, uint32_t colour, float range)
{
    Platform::ByteWriter w;
    w.U32(kind);
    w.U32(colour);
    for (float f : {10.0f, 0.0f, -5.0f, 1.0f, 0.0f, 0.0f}) w.F32(f);
    w.F32(range);
    w.U32(7);
    w.F32(0.5f);
    w.U8(1);
    TileLightRecord record;
    std::copy(w.Data().begin(), w.Data().end(), record.begin());
    return record;
}

}  // namespace

TEST(PlacedLights, DescriptionsAndPlacement)
{
    Platform::D3DXMATRIX turn;
    Platform::D3DXMatrixRotationZ(&turn, std::numbers::pi_v<float> / 2);
    Platform::D3DXMATRIX move;
    Platform::D3DXMatrixTranslation(&move, 100, 200, 0);
    Platform::D3DXMATRIX world;
    // The left matrix acts first, so the light turns about the origin and then moves. The other
    // order would turn the move as well.
    Platform::D3DXMatrixMultiply(&world, &turn, &move);

    struct Case {
        uint32_t kind;
        bool spot;
    } cases[] = {{0, true}, {1, false}, {2, false}};
    for (const Case& c : cases) {
        // The alpha byte differs and changes nothing.
        const LightDescription d = ReadLightDescription(Record(c.kind, 0x12FF8000, 300));
        EXPECT_EQ(d.IsSpot(), c.spot) << c.kind;
        EXPECT_EQ(d.Range(), 300.0f);
        EXPECT_EQ(d.parameter2, 7u);
        EXPECT_EQ(d.parameter3, 0.5f);
        EXPECT_EQ(d.flags, 1);
        const PlacedLight placed = PlaceLight(d, world);
        EXPECT_NEAR(placed.position.x, 100, 1e-4);  // (10, 0) turned a quarter to (0, 10), then moved
        EXPECT_NEAR(placed.position.y, 210, 1e-4);
        EXPECT_NEAR(placed.position.z, -5, 1e-4);
        // 0x12FF8000 holds red 0xFF, green 0x80 and blue 0x00.
        EXPECT_EQ(placed.colour.x, 1.0f);
        EXPECT_NEAR(placed.colour.y, 128.0f / 255.0f, 1e-6);
        EXPECT_EQ(placed.colour.z, 0.0f);
        // Only a spot light turns its direction, and a move does not shift it.
        EXPECT_NEAR(placed.direction.y, c.spot ? 1.0f : 0.0f, 1e-6);
        // For the other kinds x is 0 too, so the stored (1, 0, 0) is not passed on to them.
        EXPECT_NEAR(placed.direction.x, 0.0f, 1e-6);
    }
}

TEST(PlacedLights, UpdatesMoveTheLightAndResetOnlyASpotsColour)
{
    Platform::D3DXMATRIX first;
    Platform::D3DXMatrixTranslation(&first, 100, 200, 0);
    Platform::D3DXMATRIX turn;
    Platform::D3DXMatrixRotationZ(&turn, std::numbers::pi_v<float> / 2);
    Platform::D3DXMATRIX move;
    Platform::D3DXMatrixTranslation(&move, -50, 0, 30);
    Platform::D3DXMATRIX second;
    Platform::D3DXMatrixMultiply(&second, &turn, &move);

    struct Case {
        uint32_t kind;
        // The colour after the update: the light's present one, or the description's again.
        bool keepsPresentColour;
    } cases[] = {{0, false}, {1, true}, {2, true}};
    for (const Case& c : cases) {
        const LightDescription d = ReadLightDescription(Record(c.kind, 0xFF00FF00, 300));
        const std::unique_ptr<Renderer::Light> light = CreatePlacedLight(d, first);
        EXPECT_NEAR(light->position.value.x, 110, 1e-4) << c.kind;
        // Values that match neither the description's green nor its range, so the checks below can
        // tell a kept channel from a reset one.
        light->colour.value.x = 0.25f;
        light->colour.value.y = 0.5f;
        light->colour.value.w = 5.0f;

        UpdatePlacedLight(d, *light, second);
        // (10, 0, -5) turned to (0, 10, -5), then moved.
        EXPECT_NEAR(light->position.value.x, -50, 1e-4) << c.kind;
        EXPECT_NEAR(light->position.value.y, 10, 1e-4) << c.kind;
        EXPECT_NEAR(light->position.value.z, 25, 1e-4) << c.kind;
        EXPECT_EQ(light->colour.value.x, c.keepsPresentColour ? 0.25f : 0.0f) << c.kind;
        EXPECT_EQ(light->colour.value.y, c.keepsPresentColour ? 0.5f : 1.0f) << c.kind;
        EXPECT_EQ(light->colour.value.w, 300.0f) << c.kind;  // the range is taken again
        if (!c.keepsPresentColour) {
            EXPECT_NEAR(light->direction.value.x, 0.0f, 1e-6);  // (1, 0, 0) turned a quarter
            EXPECT_NEAR(light->direction.value.y, 1.0f, 1e-6);
        }
    }

    // A description of the other kind refuses the light rather than miscasting it.
    const LightDescription spot = ReadLightDescription(Record(0, 0, 300));
    const LightDescription point = ReadLightDescription(Record(1, 0, 300));
    const std::unique_ptr<Renderer::Light> pointLight = CreatePlacedLight(point, first);
    const std::unique_ptr<Renderer::Light> spotLight = CreatePlacedLight(spot, first);
    EXPECT_THROW(UpdatePlacedLight(spot, *pointLight, second), std::invalid_argument);
    EXPECT_THROW(UpdatePlacedLight(point, *spotLight, second), std::invalid_argument);
    // The refused update left the light alone: x is still 10 + 100, not the -50 that the second
    // matrix gives.
    EXPECT_NEAR(pointLight->position.value.x, 110, 1e-4);
}
