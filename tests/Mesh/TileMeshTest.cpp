/*
 * Checks tile meshes read in two ways: a binary opened directly, and a text description that names
 * a binary along with its materials and ground mask. Sample and MakeSegment build files in memory,
 * and Loaders stands in for the game's resource lookups and records what was asked for. The
 * TileMeshFiles fixture adds a temporary current folder, because descriptions name their binary by
 * relative path. The tests cover version 2 contents, the choice of index width, refused files and
 * the pairing of materials with segments.
 */
#include "Mesh/TileMesh.h"

#include "Mesh/MeshWriters.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Mesh;
using MeshTest::Segment;
using MeshTest::TileMeshFile;

namespace {

// Records what a tile mesh asks for; hands back empty material handles and textures
// of a manager of its own.
struct Loaders {
    std::vector<std::wstring> materials;
    std::vector<std::wstring> declarations;
    Resource::ResourceManager textures;

    // The callbacks keep a pointer to this object, so it must stay in place and outlive them. The
    // tests declare the mesh after the loaders, so its texture handles are gone before the manager
    // that owns the textures.
    TileMeshLoaders Get()
    {
        return {[this](const std::wstring& path) {
                    materials.push_back(path);
                    return Resource::Handle<Materials::MaterialResource>();
                },
                [this](const std::wstring& path) {
                    // A path asked for again gets the texture already added, so the manager holds
                    // one resource for a path.
                    if (auto found = textures.FindHandle<Resource::TextureResource>(path)) return found;
                    return Resource::Handle<Resource::TextureResource>(
                        textures.Add(std::make_unique<Resource::TextureResource>(path, &textures)));
                },
                [this](const std::wstring& name) {
                    declarations.push_back(name);
                    return Resource::Handle<Resource::VertexDeclarationResource>();
                }};
    }
};

// Start and count are in indices, not triangles. Material and mask are offsets into the string
// table, and 0xFFFFFFFF means there is none.
Segment MakeSegment(uint32_t start, uint32_t count, uint32_t material = 0xFFFFFFFF, uint32_t mask = 0xFFFFFFFF)
{
    return {{1, 2, 3, 4, 5, 6}, start, count, material, mask};
}

// A version 2 mesh: two normal segments, two ground segments (one masked), two lights.
TileMeshFile Sample()
{
    TileMeshFile f;
    // The length is given because the text contains zero characters and would otherwise end at the
    // first. The strings start at 0, 18 and 31: "rock:Art/rock.mat" takes 17 characters and its
    // zero, and "Art/wall.mat" takes 12 and its zero.
    f.pool = std::wstring(L"rock:Art/rock.mat\0Art/wall.mat\0Art/mask.dds\0", 44);
    f.normalVertices = 4;
    f.normalTriangles = 3;
    // 6 + 3 = 9 indices, exactly the 3 triangles declared above.
    f.normal = {MakeSegment(0, 6, 0), MakeSegment(6, 3, 18)};
    f.groundVertices = 3;
    f.groundTriangles = 2;
    f.ground = {MakeSegment(0, 3, 0, 31), MakeSegment(3, 3)};
    f.format = 2;
    f.lights.resize(2);
    f.lights[1][0] = 1;
    // Byte 44 is the flags byte, after the 44 bytes of kind, colour, position, direction, range
    // and parameters. Marking the first and the flags byte shows that the record arrives in full.
    f.lights[1][44] = 9;
    return f;
}

// Returns the error text of a binary opened directly, or an empty string when it is accepted.
std::wstring ErrorReading(const std::vector<uint8_t>& bytes)
{
    Platform::Device device;
    Loaders loaders;
    TileMesh mesh;
    try {
        ReadTileMeshBinary(mesh, device, bytes, L"t.tgm", loaders.Get());
    } catch (const Resource::Exception& error) {
        return error.Details();
    }
    return L"";
}

class TileMeshFiles : public ::testing::Test {
protected:
    // The old folder is noted before the change, since the initialiser runs ahead of the
    // constructor body.
    TileMeshFiles() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
    // The body runs before the members are destroyed, so the temporary folder is no longer the
    // current one when dir_ goes away.
    ~TileMeshFiles() override { std::filesystem::current_path(previous_); }
    void WriteText(const std::string& name, const std::wstring& text)
    {
        // The byte-order mark of UTF-16LE text.
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        Platform::AppendUtf16Le(bytes, text);
        TestSupport::WriteFileBytes(dir_ / name, bytes);
    }
    // Goes through LoadTileMesh, so the path may name a description or a binary. The mesh is new
    // on each call, so nothing carries over from an earlier failure.
    std::wstring ErrorLoading(const std::wstring& path)
    {
        TileMesh mesh;
        try {
            LoadTileMesh(mesh, path, device_, loaders_.Get());
        } catch (const Resource::Exception& error) {
            return error.Details();
        }
        return L"";
    }

    TestSupport::TempDir dir_;
    Platform::Device device_;
    Loaders loaders_;

private:
    std::filesystem::path previous_;
};

}  // namespace

TEST(TileMeshes, VersionTwoReadsPartsMaterialsMasksAndLights)
{
    Platform::Device device;
    Loaders loaders;
    TileMesh mesh;
    const TileMeshFile file = Sample();
    ReadTileMeshBinary(mesh, device, file.Write(), L"t.tgm", loaders.Get());
    EXPECT_EQ(mesh.variant, TileMeshVariant::D2);
    EXPECT_EQ(mesh.groundVertexFormat, 2);
    EXPECT_EQ(loaders.declarations, std::vector<std::wstring>{L"VertexGround1mask"});
    // The part before the colon in "rock:Art/rock.mat" is not part of the path that gets loaded.
    EXPECT_EQ(loaders.materials, (std::vector<std::wstring>{L"Art/rock.mat", L"Art/wall.mat"}));
    EXPECT_EQ(mesh.box.values, (std::array<float, 6>{0, 0, -10, 250, 250, 0}));

    ASSERT_EQ(mesh.normalSegments.size(), 2u);
    EXPECT_EQ(mesh.normalIndices.indexCount, 9u);
    EXPECT_EQ(mesh.normalIndices.primitiveCount, 3u);
    EXPECT_EQ(mesh.normalVertices.vertexCount, 4u);
    ASSERT_NE(mesh.normalVertices.vertexBuffer, nullptr);
    EXPECT_EQ(mesh.normalVertices.vertexBuffer->Desc().Size, 4u * 48);
    EXPECT_EQ(mesh.normalIndices.indexBuffer->Desc().Format, Platform::D3DFMT_INDEX16);
    const TileMeshSegment& second = mesh.normalSegments[1];
    EXPECT_EQ(second.startIndex, 6u);
    EXPECT_EQ(second.indexCount, 3u);
    EXPECT_EQ(second.primitiveCount, 1u);
    // Segments share the one buffer of their part and differ in range only; this one draws 3
    // indices from index 6.
    EXPECT_EQ(second.indexBuffer, mesh.normalIndices.indexBuffer);
    // The sample gives the box as 1 to 6, one pair for each axis. It is held as the three first
    // values and then the three second ones.
    EXPECT_EQ(second.box.values, (std::array<float, 6>{1, 3, 5, 2, 4, 6}));

    ASSERT_EQ(mesh.groundSegments.size(), 2u);
    EXPECT_EQ(mesh.groundVertices.vertexBuffer->Desc().Size, 3u * 48);  // format 2: 48-byte vertices
    ASSERT_TRUE(mesh.groundSegments[0].groundMask.texture);
    EXPECT_EQ(mesh.groundSegments[0].groundMask.texture->Path(), L"Art/mask.dds");
    EXPECT_FALSE(mesh.groundSegments[1].groundMask.texture);  // offset 0xFFFFFFFF: no mask

    ASSERT_EQ(mesh.lights.size(), 2u);
    EXPECT_EQ(mesh.lights[1][0], 1);
    EXPECT_EQ(mesh.lights[1][44], 9);

    mesh.Release();
    EXPECT_EQ(mesh.normalVertices.vertexBuffer, nullptr);
    EXPECT_TRUE(mesh.groundSegments.empty());
}

TEST(TileMeshes, IndexWidthFollowsTheVariant)
{
    // 70000 vertices and one triangle: 32-bit indices from a description (by vertices),
    // 16-bit opened directly (by triangles) and in version 2 (always).
    struct Case {
        uint8_t version;
        bool description;
        uint32_t vertices;
        uint32_t triangles;
        uint32_t size;
    } cases[] = {{1, true, 70000, 1, 4}, {1, false, 70000, 1, 2}, {1, false, 3, 70000, 4}, {2, false, 70000, 1, 2}};
    // The cases set the two rules against each other. 70000 is past the 16-bit range, so swapping
    // which count decides the width would flip the first three results.
    for (const Case& c : cases) {
        TileMeshFile f;
        f.version = c.version;
        f.fromDescription = c.description;
        f.normalVertices = c.vertices;
        f.normalTriangles = c.triangles;
        // The writer has to use the width the reader will choose, or the bytes after the indices
        // would be read from the wrong place.
        f.normalIndexSize = c.size;
        Platform::Device device;
        Loaders loaders;
        TileMesh mesh;
        if (c.description) {
            TestSupport::TempDir dir;
            // This reader takes a path instead of bytes, so the file has to exist in the current
            // folder. The folder is put back before the temporary one is destroyed at the end of
            // the block.
            const auto previous = std::filesystem::current_path();
            std::filesystem::current_path(dir.Path());
            TestSupport::WriteFileBytes(dir / "r.tgm", f.Write());
            ReadTileMeshBinaryA(mesh, device, L"r.tgm", loaders.Get());
            std::filesystem::current_path(previous);
        } else {
            ReadTileMeshBinary(mesh, device, f.Write(), L"t.tgm", loaders.Get());
        }
        EXPECT_EQ(mesh.normalIndexSize, c.size) << int(c.version) << c.description << c.vertices;
        // Three indices a triangle: 70000 triangles at 4 bytes give 840000 bytes.
        EXPECT_EQ(mesh.normalIndices.indexBuffer->Desc().Size, c.triangles * 3 * c.size);
        // Without ground segments only version 2 looks its declaration up.
        EXPECT_EQ(loaders.declarations.size(), c.version == 2 ? 1u : 0u);
    }
}

TEST(TileMeshes, BadFilesAreRefused)
{
    const auto with = [](auto change) {
        TileMeshFile f = Sample();
        change(f);
        return f.Write();
    };
    std::vector<uint8_t> truncated = Sample().Write();
    truncated.resize(truncated.size() - 3);
    std::vector<uint8_t> huge = Sample().Write();
    // At 48 bytes a vertex this count needs far more than 32 bits can express. It must be reported
    // as a file that ends too early, not wrapped round to a small size.
    huge[27] = huge[28] = huge[29] = huge[30] = 0xFF;  // 4294967295 normal vertices
    struct Case {
        std::vector<uint8_t> bytes;
        std::wstring error;
    } cases[] = {
        {std::vector<uint8_t>(49, 2), L"File is too small"},
        {{}, L"File is too small"},
        {with([](TileMeshFile& f) { f.version = 3; }), L"Expected version 1 or 2 but found version 3"},
        {with([](TileMeshFile& f) { f.format = 7; }), L"Unknown ground vertex format 7"},
        {with([](TileMeshFile& f) { f.normal[1].material = 44; }), L"String offset 44 is outside the string table"},
        {with([](TileMeshFile& f) { f.normal[1].count = 6; }), L"Segment 1 uses indices 6 to 12 of 9"},
    };
    // Among the cases, offset 44 is the length of the string table and so the first one outside
    // it, and segment 1 with start 6 and count 6 would end at 12 of only 9 indices.
    for (const Case& c : cases) EXPECT_EQ(ErrorReading(c.bytes), c.error) << Platform::Utf8FromWide(c.error);
    // Only the start of the message is compared, as the byte position depends on the sample's
    // layout.
    EXPECT_TRUE(ErrorReading(truncated).starts_with(L"The file ends too early at byte "));
    EXPECT_TRUE(ErrorReading(huge).starts_with(L"The file ends too early at byte 130:"));
    // Ground format 0 names no declaration: the lookup is handed the empty name, which
    // the game's refuses and reports.
    Platform::Device device;
    Loaders loaders;
    TileMesh mesh;
    ReadTileMeshBinary(mesh, device, with([](TileMeshFile& f) { f.format = 0; }), L"t.tgm", loaders.Get());
    EXPECT_EQ(loaders.declarations, std::vector<std::wstring>{L""});
}

TEST_F(TileMeshFiles, DescriptionsNameTheBinaryItsMaterialsAndMask)
{
    TileMeshFile binary;
    binary.version = 1;
    binary.fromDescription = true;
    binary.normalVertices = 3;
    binary.normalTriangles = 4;
    // Four segments of one triangle, with no material offsets: the description below has to supply
    // the materials.
    binary.normal = {MakeSegment(0, 3), MakeSegment(3, 3), MakeSegment(6, 3), MakeSegment(9, 3)};
    binary.groundVertices = 3;
    binary.groundTriangles = 1;
    // Both ground segments use the same 3 indices; ranges may overlap.
    binary.ground = {MakeSegment(0, 3), MakeSegment(0, 3)};
    TestSupport::WriteFileBytes(dir_ / "r.tgm", binary.Write());
    // The same content marked version 2, which is accepted when opened directly but refused when a
    // description names it.
    binary.version = 2;
    TestSupport::WriteFileBytes(dir_ / "bad.tgm", binary.Write());
    // The numbers say how many segments in a row use a material: the first three take a.mat and
    // the fourth b.mat, 3 + 1 = 4.
    WriteText("tile.tdm", L"version 3\r\nTileMesh \"r.tgm\"\r\nGroundMask \"m.dds\"\r\n"
                          L"NormalMaterials 2 \"Art/a.mat\" 3 \"Art/b.mat\" 1\r\n");

    TileMesh mesh;
    LoadTileMesh(mesh, L"tile.tdm", device_, loaders_.Get());
    EXPECT_EQ(mesh.variant, TileMeshVariant::R);
    EXPECT_EQ(loaders_.materials, (std::vector<std::wstring>{L"Art/a.mat", L"Art/b.mat"}));
    EXPECT_EQ(loaders_.declarations, std::vector<std::wstring>{L"VertexGround"});
    // The mask named in the description applies to both ground segments, though the binary gives
    // them none.
    for (const TileMeshSegment& segment : mesh.groundSegments) {
        ASSERT_TRUE(segment.groundMask.texture);
        EXPECT_EQ(segment.groundMask.texture->Path(), L"m.dds");
    }

    struct Case {
        std::wstring text;
        std::wstring error;
    } cases[] = {
        {L"version 3 TileMesh \"r.tgm\" NormalMaterials 1 \"Art/a.mat\" 3", L"Too few segments specified"},
        {L"version 3 TileMesh \"r.tgm\" NormalMaterials 2 \"Art/a.mat\" 3 \"Art/b.mat\" 2", L"Too many segments specified"},
        {L"version 3 TileMesh \"r.tgm\" NormalMaterials 1 \"Art/a.mat\" x",
         L"Failed to read the number of segments that use material \"Art/a.mat\""},
        {L"version 3 TileMesh \"r.tgm\" GroundMask m.dds", L"Failed to read ground mask path"},
        {L"version 3 TileMesh \"r.tgm\" Materials", L"Expected \"GroundMask\" or \"NormalMaterials\" but found \"Materials\""},
        {L"version x", L"Failed to read version number"},
        {L"versions 3", L"Expected \"version\""},
        {L"version 3 Mesh", L"Expected \"TileMesh\""},
        {L"version 3 TileMesh r.tgm", L"Failed to read tile mesh path"},
        {L"version 3 TileMesh \"none.tgm\"", L"Failed to load tile mesh \"none.tgm\""},
        {L"version 3 TileMesh \"bad.tgm\"", L"Expected version 1 but found version 2"},
    };
    // The counts must match the 4 segments of r.tgm exactly: 3 is too few and 3 + 2 = 5 too many.
    // Paths have to be quoted, and GroundMask may be left out.
    for (const Case& c : cases) {
        WriteText("case.tdm", c.text);
        EXPECT_EQ(ErrorLoading(L"case.tdm"), c.error) << Platform::Utf8FromWide(c.text);
    }
    // A binary that is opened directly and does not exist gives the plain file error, while one
    // named by a description gives "Failed to load tile mesh" as above.
    EXPECT_EQ(ErrorLoading(L"missing.tgm"), L"Error: File not found: missing.tgm");
}
