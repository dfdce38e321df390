/*
 * Checks how a doodad layer is read from text and turned into one shared index buffer with
 * vertices filled per placement. Text goes through Read into a DoodadLayer, CreateDeviceData then
 * loads the meshes its entries name, and FillVertices writes as many copies as there are
 * placements. The fixture keeps small mesh files in a temporary working directory, because the
 * layer texts name meshes by relative path. Device data has to exist before vertices can be
 * filled; once it is released, filling yields nothing.
 */
#include "renderer/terrain/DoodadLayer.h"

#include "Mesh/MeshWriters.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

using namespace Renderer;

namespace {

std::unique_ptr<DoodadLayer> Read(const std::wstring& text)
{
    auto layer = std::make_unique<DoodadLayer>(L"grass.dlp", nullptr);
    std::wistringstream in(text);
    ReadDoodadLayer(*layer, in, L"grass.dlp");
    return layer;
}

// Gives back the details of the reader's exception, or an empty string when the text was accepted,
// so a table row needs only the expected message.
std::wstring ErrorReading(const std::wstring& text)
{
    try {
        Read(text);
    } catch (const Resource::Exception& error) {
        return error.Details();
    }
    return L"";
}

// The segment number is appended to the material name, so two segments of m.mat use m.mat0 and
// m.mat1. The z range grows with the vertex count, which shows which mesh set a layer's bounds: 4
// vertices give -20 to 8.
std::vector<uint8_t> Mesh(uint32_t vertices, uint32_t triangles, const std::wstring& material, int segments = 1)
{
    MeshTest::FixedMeshFile f;
    f.vertices = vertices;
    f.triangles = triangles;
    for (int i = 0; i < segments; ++i) f.segments.push_back({L"s", material + std::to_wstring(i), 0});
    f.box = {-1, 1, -1, 1, -5 * float(vertices), 2 * float(vertices)};
    return f.Write();
}

// The working directory belongs to the whole process, so it is remembered before the switch and
// put back in the destructor body, which runs before dir_ is destroyed.
class DoodadMeshes : public ::testing::Test {
protected:
    DoodadMeshes() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir_.Path());
        TestSupport::WriteFileBytes(dir_ / "a.fmt", Mesh(3, 1, L"m.mat"));
        TestSupport::WriteFileBytes(dir_ / "b.fmt", Mesh(4, 2, L"m.mat"));
        TestSupport::WriteFileBytes(dir_ / "other.fmt", Mesh(3, 1, L"n.mat"));
        TestSupport::WriteFileBytes(dir_ / "two.fmt", Mesh(3, 1, L"m.mat", 2));
        TestSupport::WriteFileBytes(dir_ / "big.fmt", Mesh(40000, 1, L"m.mat"));
    }
    ~DoodadMeshes() override { std::filesystem::current_path(previous_); }

    std::wstring ErrorCreating(const std::wstring& text)
    {
        auto layer = Read(text);
        try {
            layer->CreateDeviceData(device_, {});
        } catch (const Resource::Exception& error) {
            return error.Name() + L":" + error.Details();
        }
        return L"";
    }

    Platform::Device device_;

private:
    TestSupport::TempDir dir_;
    std::filesystem::path previous_;
};

}  // namespace

TEST(DoodadLayers, PropertiesFiles)
{
    // A density is multiplied by 9 and the fraction dropped, so 0.1 gives 0.9 and no copy. Without
    // a fourth header number the rotation limit is 180.
    const auto layer = Read(L"0.5 1.5 1\r\n\"a.fmt\" 0.1\r\n\"b.fmt\" 0.5\r\n\"c.fmt\" -0.5\r\n\"d.fmt\" 1e30\r\n");
    EXPECT_EQ(layer->minimumScale, 0.5f);
    EXPECT_EQ(layer->maximumScale, 1.5f);
    EXPECT_TRUE(layer->wind);
    EXPECT_EQ(layer->maximumRotation, 180u);
    ASSERT_EQ(layer->entries.size(), 4u);
    EXPECT_EQ(layer->entries[0].meshPath, L"d.fmt");  // largest first, capped at what 16-bit indices reach
    EXPECT_EQ(layer->entries[0].copies, 65535u);
    EXPECT_EQ(layer->entries[1].meshPath, L"b.fmt");
    EXPECT_EQ(layer->entries[1].copies, 4u);  // 0.5 x 9 = 4.5
    for (size_t i = 2; i < 4; ++i) EXPECT_EQ(layer->entries[i].copies, 0u) << i;  // 0.1 and a negative density
    // Right after reading, total counts copies: 65535 + 4. The cap applies to each entry, so the
    // sum may pass it.
    EXPECT_EQ(layer->total, 65539u);
    EXPECT_EQ(Read(L"1 1 0 90\n\"a.fmt\" 1")->maximumRotation, 90u);

    struct Case {
        std::wstring text;
        std::wstring error;
    } cases[] = {
        {L"1 x 0", L"Couldn't read doodad layer properties header"},
        {L"1 1 2\n\"a.fmt\" 1", L"Couldn't read doodad layer properties header"},
        {L"1 1 0 x\n\"a.fmt\" 1", L"Failed to read DLP max rotation"},
        {L"1 1 0\n", L"There needs to be at least one doodad in the doodad layer properties"},
        {L"1 1 0\n\"a.fmt\" many", L"Couldn't read number of doodads for mesh a.fmt"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorReading(c.text), c.error) << Platform::Utf8FromWide(c.text);
}

TEST_F(DoodadMeshes, TheIndexBufferHoldsCopyAfterCopy)
{
    // Three copies of a and one of b: a, b, a, a with each copy's own vertex range.
    auto layer = Read(L"1 2 0\n\"b.fmt\" 0.12 \"a.fmt\" 0.34");
    // 0.12 x 9 = 1.08 gives b one copy and 0.34 x 9 = 3.06 gives a three. From here on total
    // counts vertices, no longer copies.
    layer->CreateDeviceData(device_, {});
    EXPECT_EQ(layer->total, 3u * 3 + 4);
    EXPECT_EQ(layer->indexTotal, 15u);
    EXPECT_EQ(layer->materialPath, L"m.mat0");
    EXPECT_EQ(layer->lowestZ, -20.0f);
    EXPECT_EQ(layer->highestZ, 8.0f);
    const std::vector<uint8_t>& bytes = layer->indexBuffer->Bytes();
    std::vector<uint16_t> indices(bytes.size() / 2);
    std::memcpy(indices.data(), bytes.data(), bytes.size());
    // The copy of b owns vertices 3 to 6 although its indices use only 3 to 5, so the next a
    // starts at 7.
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 3, 4, 5, 7, 8, 9, 10, 11, 12}));

    // Two placements fill a then b; the translation rides in every vertex.
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> target;
    ASSERT_EQ(device_.CreateVertexBuffer(20 * kDoodadVertexSize, 0, 0, Platform::D3DPOOL_SYSTEMMEM, target.Receive()),
              Platform::D3D_OK);
    std::vector<Platform::D3DXMATRIX> placements(2);
    for (int i = 0; i < 2; ++i) {
        for (int d = 0; d < 4; ++d) placements[size_t(i)].m[d][d] = 2;
        placements[size_t(i)].m[3][0] = 100.0f * float(i + 1);
        placements[size_t(i)].m[3][3] = 1;
    }
    // The pair is vertices and indices: 3 + 4 and 3 + 6. The copies keep a fixed order, so the
    // start of the index buffer fits however many placements there are.
    EXPECT_EQ(layer->FillVertices(placements, *target.Get()), (std::pair<uint32_t, uint32_t>{7, 9}));
    const auto at = [&](uint32_t vertex, uint32_t offset) {
        float v;
        std::memcpy(&v, target->Bytes().data() + vertex * kDoodadVertexSize + offset, 4);
        return v;
    };
    EXPECT_EQ(at(0, 0), 100.0f);   // the origin moved by the placement
    EXPECT_EQ(at(2, 48), 100.0f);  // its translation
    EXPECT_EQ(at(3, 0), 200.0f);   // b's first vertex, second placement
    EXPECT_EQ(at(6, 48), 200.0f);
    EXPECT_EQ(layer->FillVertices({}, *target.Get()), (std::pair<uint32_t, uint32_t>{0, 0}));
    EXPECT_EQ(layer->FillVertices(std::vector<Platform::D3DXMATRIX>(9, placements[0]), *target.Get()),
              (std::pair<uint32_t, uint32_t>{13, 15}));  // more placements than copies: all copies

    layer->ReleaseDeviceData();
    EXPECT_EQ(layer->indexBuffer.Get(), nullptr);
    EXPECT_TRUE(layer->slices.empty());
    EXPECT_EQ(layer->FillVertices(placements, *target.Get()), (std::pair<uint32_t, uint32_t>{0, 0}));
}

TEST_F(DoodadMeshes, MeshesMustShareOneMaterialAndFitSixteenBits)
{
    // With 9 copies against 4, a.fmt is sorted first, and the error names the mesh that comes
    // after it.
    EXPECT_EQ(ErrorCreating(L"1 1 0\n\"a.fmt\" 1 \"other.fmt\" 0.5"),
              L"other.fmt: has a different material than the other meshes.");
    EXPECT_EQ(ErrorCreating(L"1 1 0\n\"a.fmt\" 1 \"two.fmt\" 0.5"), L"two.fmt: doesn't have exactly 1 material.");
    // 0.23 x 9 = 2.07 makes two copies, 80000 vertices, more than 16-bit indices can reach. At 0.1
    // there is no copy and so no vertex to count.
    EXPECT_EQ(ErrorCreating(L"1 1 0\n\"big.fmt\" 0.23"), L"grass.dlp:Too many vertices for one doodad layer group");
    EXPECT_EQ(ErrorCreating(L"1 1 0\n\"big.fmt\" 0.1"), L"");  // loaded but never placed
}
