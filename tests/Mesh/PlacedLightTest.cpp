#include "Mesh/PlacedLight.h"

#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Mesh;

namespace {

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
        EXPECT_EQ(placed.colour.x, 1.0f);
        EXPECT_NEAR(placed.colour.y, 128.0f / 255.0f, 1e-6);
        EXPECT_EQ(placed.colour.z, 0.0f);
        // Only a spot light turns its direction, and a move does not shift it.
        EXPECT_NEAR(placed.direction.y, c.spot ? 1.0f : 0.0f, 1e-6);
        EXPECT_NEAR(placed.direction.x, 0.0f, 1e-6);
    }
}
