/*
 * Checks that fixed mesh bytes in both stored versions are read into the same mesh, that malformed
 * bytes are refused with a precise message, and that a ray is tested correctly against a box. The
 * mesh tests describe a file with FixedMeshFile, turn it into bytes in memory with Write and pass
 * them to ReadBytes, which notes the materials asked for. ErrorOf runs the same path but keeps the
 * message of the exception instead of the mesh. The ray test stands alone and shares nothing with
 * them.
 */
#include "Mesh/FixedMesh.h"

#include "Mesh/MeshWriters.h"
#include "Mesh/RayBox.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace Mesh;
using MeshTest::FixedMeshFile;

namespace {

struct Read {
    std::unique_ptr<FixedMeshData> mesh;
    std::vector<std::wstring> materials;
};

// Hands Read a callback that notes each path and returns an empty handle, so no material has to
// exist and the order of requests can be compared.
Read ReadBytes(const std::vector<uint8_t>& bytes, bool readable = false)
{
    Read r;
    r.mesh = std::make_unique<FixedMeshData>(L"f.fmt", nullptr, readable);
    Platform::Device device;
    r.mesh->Read(device, bytes, [&](const std::wstring& path) {
        r.materials.push_back(path);
        return Resource::Handle<Materials::MaterialResource>();
    });
    return r;
}

// Catches Resource::Exception only; an exception of another type leaves the helper and fails the
// test.
std::wstring ErrorOf(const std::vector<uint8_t>& bytes)
{
    try {
        ReadBytes(bytes);
    } catch (const Resource::Exception& error) {
        return error.Details();
    }
    return L"";
}

FixedMeshFile Sample(uint8_t version)
{
    FixedMeshFile f;
    f.version = version;
    f.triangles = 5;
    // Only first triangles are given, so with 5 triangles a covers 0, b covers 1 and 2, c covers 3
    // and d covers 4. Both a and b use m1.mat side by side, while d uses it again after c.
    f.segments = {{L"a", L"m1.mat", 0}, {L"b", L"m1.mat", 1}, {L"c", L"m2.mat", 3}, {L"d", L"m1.mat", 4}};
    f.groups = {{"fire", 2}, {"smoke", 1}};
    f.points = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    f.lights.resize(1);
    // A mark in the record's first byte shows later that the light was read from its exact start.
    f.lights[0][0] = 2;
    return f;
}

}  // namespace

TEST(FixedMeshes, SegmentsMergeByMaterialInBothVersions)
{
    for (uint8_t version : {uint8_t(1), uint8_t(2)}) {
        const Read r = ReadBytes(Sample(version).Write());
        const FixedMeshData& m = *r.mesh;
        // Only neighbours with equal material merge: a and b become triangles 0 to 2, or 9
        // indices, c starts at index 9 and d at 12. The segment d stays apart from a, so m1.mat is
        // requested twice.
        ASSERT_EQ(m.segments.size(), 3u) << int(version);
        EXPECT_EQ(m.segments[0].name, L"a");
        EXPECT_EQ(m.segments[0].startIndex, 0u);
        EXPECT_EQ(m.segments[0].indexCount, 9u);
        EXPECT_EQ(m.segments[0].primitiveCount, 3u);
        EXPECT_EQ(m.segments[1].materialPath, L"m2.mat");
        EXPECT_EQ(m.segments[1].startIndex, 9u);
        EXPECT_EQ(m.segments[1].indexCount, 3u);
        EXPECT_EQ(m.segments[2].name, L"d");
        EXPECT_EQ(m.segments[2].startIndex, 12u);
        EXPECT_EQ(r.materials, (std::vector<std::wstring>{L"m1.mat", L"m2.mat", L"m1.mat"}));
        EXPECT_EQ(m.indexCount, 15u);
        EXPECT_EQ(m.vertexCount, 3u);
        EXPECT_EQ(m.box, (std::array<float, 6>{-1, 1, -2, 2, -3, 3}));
        ASSERT_EQ(m.pointGroups.size(), 2u);
        EXPECT_EQ(m.pointGroups[0].name, "fire");
        EXPECT_EQ(m.pointGroups[0].points.size(), 2u);
        // Groups take their points in turn from one list: fire has the first two, so smoke starts
        // at the third, {7, 8, 9}.
        EXPECT_EQ(m.pointGroups[1].points[0].z, 9.0f);
        ASSERT_EQ(m.lights.size(), 1u);
        EXPECT_EQ(m.lights[0][0], 2);
        EXPECT_EQ(m.vertexBuffer->Desc().Pool, Platform::D3DPOOL_MANAGED);
    }
    EXPECT_EQ(ReadBytes(Sample(2).Write(), true).mesh->indexBuffer->Desc().Pool, Platform::D3DPOOL_SYSTEMMEM);
}

TEST(FixedMeshes, IndexWidthAndPointsWithoutGroups)
{
    // Version 2 widens indices past 65535 vertices; version 1 never does.
    for (uint8_t version : {uint8_t(1), uint8_t(2)}) {
        FixedMeshFile f;
        f.version = version;
        f.vertices = 70000;
        f.triangles = 1;
        f.segments = {{L"a", L"m.mat", 0}};
        EXPECT_EQ(ReadBytes(f.Write()).mesh->indexSize, version == 2 ? 4u : 2u);
    }
    // Points stored without groups are not read: the light starts where they would.
    FixedMeshFile f;
    f.points = {{1, 0, 0}};
    f.lights.resize(1);
    const Read r = ReadBytes(f.Write());
    ASSERT_EQ(r.mesh->lights.size(), 1u);
    // The light's first 12 bytes are the point's three floats here. 1.0f is 0x3F800000, stored low
    // byte first, which puts 0x3F at byte 3.
    EXPECT_EQ(r.mesh->lights[0][3], 0x3F);  // the high byte of 1.0f
    EXPECT_TRUE(r.mesh->pointGroups.empty());
}

TEST(FixedMeshes, BadFilesAreRefused)
{
    const auto with = [](uint8_t version, auto change) {
        FixedMeshFile f = Sample(version);
        change(f);
        return f.Write();
    };
    std::vector<uint8_t> badOffset = Sample(2).Write();
    // The version 2 header takes 39 bytes, so this is the low byte of the first offset. 0xF0 makes
    // it 240, beyond the 47 characters of the sample's strings.
    badOffset[39] = 0xF0;  // the first segment's name offset
    std::vector<uint8_t> hugeCount = Sample(2).Write();
    // Bytes 5 to 8 hold the vertex count; filling the lower three claims 16777215 vertices that
    // the data cannot supply.
    hugeCount[5] = hugeCount[6] = hugeCount[7] = 0xFF;  // vertices
    // The first two sizes are one byte short of the headers, 39 bytes in version 2 and 52 in
    // version 1.
    struct Case {
        std::vector<uint8_t> bytes;
        std::wstring error;
    } cases[] = {
        {std::vector<uint8_t>(38, 2), L"File is too small"},
        {std::vector<uint8_t>(51, 1), L"File is too small"},
        {std::vector<uint8_t>(40, 3), L"Expected version 2 but found 3"},
        {with(1, [](FixedMeshFile& f) { f.materials = 3; }), L"The file names 3 materials for 4 segments"},
        {badOffset, L"String offset 240 is outside the string table"},
        {with(2, [](FixedMeshFile& f) { f.segments[2].firstTriangle = 0; }), L"Segment 1 starts at triangle 1 past its end 0"},
        {with(2, [](FixedMeshFile& f) { f.groups[1].points = 2; }), L"The point groups want 4 of 3 points"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.bytes), c.error) << Platform::Utf8FromWide(c.error);
    EXPECT_TRUE(ErrorOf(hugeCount).starts_with(L"The file ends too early at byte "));
    // Version 1 ends with the lights, so dropping one byte leaves the last record incomplete.
    std::vector<uint8_t> cut = Sample(1).Write();
    cut.resize(cut.size() - 1);
    EXPECT_TRUE(ErrorOf(cut).starts_with(L"The file ends too early at byte "));
}

TEST(RayBoxTest, SeparatingAxes)
{
    using V = Platform::D3DXVECTOR3;
    // The box reaches from -1 to 1 on each axis. In the last case the ray is at y = 2.6 when x = 1
    // and still at 2.2 when x = -1, so it passes above the corner.
    const V centre{0, 0, 0}, half{1, 1, 1};
    struct Case {
        V direction;
        V origin;
        bool hits;
    } cases[] = {
        {{0, 0, 1}, {0.5f, 0.5f, 0.5f}, true},   // inside, any direction
        {{0, 0, 0}, {0.5f, 0, 0}, true},         // inside, no direction
        {{0, 0, 0}, {3, 0, 0}, false},           // outside, no direction
        {{1, 0, 0}, {3, 0, 0}, false},           // pointing away
        {{-1, 0, 0}, {3, 0.5f, -0.5f}, true},    // pointing at it
        {{-1, 0, 0}, {3, 1.5f, 0}, false},       // passing beside it
        {{-1, -1, 0}, {3, 3, 0}, true},          // diagonal through the centre
        {{-1, -0.2f, 0}, {3, 3, 0}, false},      // diagonal past a corner
    };
    for (const Case& c : cases)
        EXPECT_EQ(RayHitsBox(centre, half, c.direction, c.origin), c.hits)
            << c.origin.x << " " << c.origin.y << " dir " << c.direction.x << " " << c.direction.y;
}
