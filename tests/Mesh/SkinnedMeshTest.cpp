/*
 * Checks the two files behind a skinned mesh: the binary raw data with its segments, indices and
 * vertices, and the text header that names the raw data and the materials. Raw and RawError run
 * the binary reader against a fresh device, while Header and HeaderError run the text reader with
 * callbacks that record what it asks to load. The last test joins the two, handing loaded raw data
 * to the header so that its material count is compared with the real segments.
 */
#include "Mesh/SkinnedMesh.h"

#include "Mesh/MeshWriters.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Mesh;
using MeshTest::SkinnedRawFile;

namespace {

// The device is declared first and so destroyed last; the data, which may own buffers made by it,
// goes before it.
struct Raw {
    Platform::Device device;
    // Without a manager the last handle deletes the data.
    Resource::Handle<AnimatedMeshRawData> data{new AnimatedMeshRawData(L"a.raw", nullptr)};
};

// Returns the error text, or an empty string when the read succeeds. On failure it also checks
// that the data does not count as loaded and that no device object made before the error is left
// alive.
std::wstring RawError(const std::vector<uint8_t>& bytes)
{
    Raw raw;
    try {
        raw.data->Read(raw.device, bytes);
    } catch (const Resource::Exception& error) {
        EXPECT_EQ(error.Name(), L"a.raw");
        EXPECT_FALSE(raw.data->Loaded());
        EXPECT_EQ(raw.device.LiveObjects(), 0u);
        return error.Details();
    }
    return L"";
}

// Reads a header; the raw data and material loads are recorded.
struct Header {
    std::unique_ptr<SkinnedMeshData> mesh = std::make_unique<SkinnedMeshData>(L"a.smd", nullptr);
    std::vector<std::wstring> rawLoads;
    std::vector<std::wstring> materialLoads;
    // Handed out for the raw data request. While it is empty the header has no segments to compare
    // its materials with, so only the text itself is tested.
    Resource::Handle<AnimatedMeshRawData> raw;

    void Read(const std::wstring& text)
    {
        std::wistringstream in(text);
        mesh->Read(
            in,
            [&](const std::wstring& path) {
                rawLoads.push_back(path);
                return raw;
            },
            [&](const std::wstring& path) {
                materialLoads.push_back(path);
                // An empty handle is enough, since the tests look at the paths asked for and the
                // size of the material list.
                return Resource::Handle<Materials::MaterialResource>();
            });
    }
};

// Returns the error text, or an empty string when the header is accepted.
std::wstring HeaderError(const std::wstring& text, const Resource::Handle<AnimatedMeshRawData>& raw = {})
{
    Header h;
    h.raw = raw;
    try {
        h.Read(text);
    } catch (const Resource::Exception& error) {
        EXPECT_EQ(error.Name(), L"a.smd");
        // A header that fails without raw data at hand must have failed before asking for it. Only
        // the segment count check needs the raw data, and the test for that passes some in.
        EXPECT_TRUE(h.rawLoads.empty() || raw.Get()) << text;
        return error.Details();
    }
    return L"";
}

}  // namespace

TEST(SkinnedMeshRawData, ReadsSegmentsBoundsAndBuffers)
{
    SkinnedRawFile f;
    f.triangles = 6;
    f.format = 3;
    // The numbers are first triangles. A segment runs to the start of the next one, and the last
    // runs to the end of the 6 triangles: Body covers triangles 1 to 3, which is 9 indices from
    // index 3.
    f.segments = {{L"head", 0}, {L"Body", 1}, {L"legs", 4}};
    const std::vector<uint8_t> bytes = f.Write();
    Raw raw;
    raw.data->Read(raw.device, bytes);
    const AnimatedMeshRawData& m = *raw.data;
    ASSERT_EQ(m.segments.size(), 3u);
    EXPECT_EQ(m.segments[0].name, L"head");
    EXPECT_EQ(m.segments[0].firstIndex, 0u);
    EXPECT_EQ(m.segments[0].indexCount, 3u);
    EXPECT_EQ(m.segments[1].firstIndex, 3u);
    EXPECT_EQ(m.segments[1].indexCount, 9u);
    EXPECT_EQ(m.segments[2].firstIndex, 12u);
    EXPECT_EQ(m.segments[2].indexCount, 6u);
    EXPECT_EQ(m.vertexFormat, 3);
    EXPECT_EQ(m.box, (std::array<float, 6>{-1, 1, -2, 2, -3, 3}));
    EXPECT_EQ(m.indexBuffer.indexCount, 18u);
    EXPECT_EQ(m.indexBuffer.primitiveCount, 6u);
    EXPECT_EQ(m.vertexBuffer.vertexCount, 3u);
    ASSERT_NE(m.vertexBuffer.vertexBuffer, nullptr);
    EXPECT_EQ(m.vertexBuffer.vertexBuffer->Desc().Size, 3u * 60);
    EXPECT_EQ(m.vertexBuffer.vertexBuffer->Desc().Pool, Platform::D3DPOOL_MANAGED);
    // The indices start after the 40-byte header and three segment entries. An entry takes 8 bytes
    // for its four UTF-16 letters and 8 more for the name length and first triangle, so they start
    // at byte 88 and run for 18 * 2 = 36 bytes.
    const size_t indices = 40 + 3 * 8 + 3 * 8;
    EXPECT_EQ(m.indexBuffer.indexBuffer->Bytes(), std::vector<uint8_t>(bytes.begin() + indices, bytes.begin() + indices + 36));

    EXPECT_EQ(FindSegmentByName(m.segments, L"Body"), 1u);
    // Names are compared with case, and a name that is not found gives the segment count, here 3.
    // Callers must compare the result with the size before using it as an index.
    EXPECT_EQ(FindSegmentByName(m.segments, L"body"), 3u);
    EXPECT_EQ(FindSegmentByName(m.segments, L"legs"), 2u);

    raw.data->Release();
    EXPECT_EQ(raw.device.LiveObjects(), 0u);
}

TEST(SkinnedMeshRawData, IndexWidthFollowsTheVertexCount)
{
    // The two sides of the limit: 65535 vertices still use 16-bit indices, and one more switches
    // to 32-bit. The buffer size check also fixes format 1 at 52 bytes a vertex, against 60 for
    // format 3 above.
    for (const auto& [vertices, size] : {std::pair{65535u, 2u}, std::pair{65536u, 4u}}) {
        SkinnedRawFile f;
        f.vertices = vertices;
        f.format = 1;
        Raw raw;
        raw.data->Read(raw.device, f.Write());
        EXPECT_EQ(raw.data->indexSize, size) << vertices;
        EXPECT_EQ(raw.data->indexBuffer.indexBuffer->Desc().Format,
                  size == 4 ? Platform::D3DFMT_INDEX32 : Platform::D3DFMT_INDEX16);
        EXPECT_EQ(raw.data->vertexBuffer.vertexBuffer->Desc().Size, vertices * 52);
    }
}

TEST(SkinnedMeshRawData, BadFilesAreRefused)
{
    // Writes a file that is valid but for one change, so the error can only come from that change.
    const auto with = [](auto change) {
        SkinnedRawFile f;
        change(f);
        return f.Write();
    };
    std::vector<uint8_t> shortVertices = SkinnedRawFile().Write();
    shortVertices.pop_back();
    std::vector<uint8_t> oddName = with([](SkinnedRawFile& f) { f.segments = {{L"ab", 0}}; });
    // The first segment entry begins right after the 40-byte header with its name length. "ab"
    // takes 4 bytes; an odd length cannot be whole 16-bit units.
    oddName[40] = 3;  // name length 3 bytes
    const std::vector<std::pair<std::vector<uint8_t>, std::wstring>> cases = {
        {with([](SkinnedRawFile& f) { f.version = 2; }), L"Expected version 1 but found 2"},
        {with([](SkinnedRawFile& f) { f.format = 0; }), L"Vertex format 0 is not 1 to 4"},
        {with([](SkinnedRawFile& f) { f.format = 5; }), L"Vertex format 5 is not 1 to 4"},
        {shortVertices, L"The file ends too early"},
        {{}, L"The file ends too early"},
        {with([](SkinnedRawFile& f) { f.segments = {{L"a", 2}, {L"b", 1}}; }),
         L"Segment 0 starts at triangle 2 past its end 1"},
        {with([](SkinnedRawFile& f) { f.segments = {{L"a", 4}}; }), L"Segment 0 starts at triangle 4 past its end 3"},
        {oddName, L"A name of 3 bytes is not UTF-16 text"},
    };
    // Only part of the text is compared, so the message may carry more detail. A read that wrongly
    // succeeds gives an empty string, in which none of these messages is found.
    for (const auto& [bytes, message] : cases) EXPECT_NE(RawError(bytes).find(message), std::wstring::npos) << message;
}

TEST(SkinnedMeshHeader, ReadsEachVersion)
{
    Header v2;
    // Version 2 has no material count: one MaterialFile follows the mesh path.
    v2.Read(L"version 2 SkinnedMeshData \"Art/a.raw\" MaterialFile \"m1.mat\"");
    EXPECT_EQ(v2.rawLoads, std::vector<std::wstring>{L"Art/a.raw"});
    EXPECT_EQ(v2.mesh->materialPaths, std::vector<std::wstring>{L"m1.mat"});

    Header v3;
    v3.Read(L"version 3\r\nSkinnedMeshData \"a.raw\"\r\nMaterials 3\r\nMaterialFile \"m1.mat\"\r\n"
            L"MaterialFile \"\"\r\nMaterialFile \"m 2.mat\"\r\n");
    EXPECT_EQ(v3.mesh->materialPaths, (std::vector<std::wstring>{L"m1.mat", L"", L"m 2.mat"}));
    // An empty path keeps its place in the list, so later materials still line up with their
    // segments, but no load is asked for.
    EXPECT_EQ(v3.materialLoads, (std::vector<std::wstring>{L"m1.mat", L"m 2.mat"}));
    EXPECT_EQ(v3.mesh->materials.size(), 3u);

    Header v4;
    // In version 4 a number after the path says how many segments in a row use it. 2 + 1 + 65532 =
    // 65535 entries, the highest total accepted, and a material is still loaded once for its whole
    // run.
    v4.Read(L"version 4 SkinnedMeshData \"a.raw\" Materials 3 \"m1.mat\" 2 \"\" 1 \"m2.mat\" 65532");
    ASSERT_EQ(v4.mesh->materialPaths.size(), 65535u);
    EXPECT_EQ(v4.mesh->materialPaths[1], L"m1.mat");
    EXPECT_EQ(v4.mesh->materialPaths[2], L"");
    EXPECT_EQ(v4.mesh->materialPaths[3], L"m2.mat");
    EXPECT_EQ(v4.materialLoads, (std::vector<std::wstring>{L"m1.mat", L"m2.mat"}));
}

TEST(SkinnedMeshHeader, BadHeadersAreRefusedBeforeLoadingAnything)
{
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"", L"Expected version"},
        {L"Version 4", L"Expected version"},
        {L"version 5", L"Wrong version. Expected 2, 3 or 4 but got 5"},
        {L"version 3 Skinned \"a\"", L"Expected SkinnedMeshData"},
        {L"version 3 SkinnedMeshData \"\"", L"Failed to read mesh data file path"},
        {L"version 3 SkinnedMeshData a.raw", L"Failed to read mesh data file path"},
        {L"version 3 SkinnedMeshData \"a\" Material 1", L"Expected Materials"},
        {L"version 3 SkinnedMeshData \"a\" Materials x", L"Failed to read material count"},
        {L"version 3 SkinnedMeshData \"a\" Materials 2 MaterialFile \"m\" \"n\"", L"Expected MaterialFile"},
        {L"version 4 SkinnedMeshData \"a\" Materials 2049", L"Material count too high"},
        {L"version 4 SkinnedMeshData \"a\" Materials 1 \"m.mat\" x",
         L"Failed to read number of meshes that use material \"m.mat\""},
        {L"version 4 SkinnedMeshData \"a\" Materials 1 \"m.mat\" 65536",
         L"Number of meshes covered by material \"m.mat\" is too large"},
        {L"version 4 SkinnedMeshData \"a\" Materials 2 \"m\" 65535 \"n\" 1",
         L"The materials cover more than 65535 segments"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(HeaderError(text), message) << text;
    // 2048 materials are the most allowed; the case with 2049 above is refused.
    std::wstring most = L"version 4 SkinnedMeshData \"a\" Materials 2048";
    for (int i = 0; i < 2048; ++i) most += L" \"m\" 1";
    EXPECT_EQ(HeaderError(most), L"");
}

TEST(SkinnedMeshHeader, FewerMaterialsThanSegmentsAreRefused)
{
    SkinnedRawFile f;
    f.segments = {{L"a", 0}, {L"b", 1}, {L"c", 2}};
    Raw raw;
    raw.data->Read(raw.device, f.Write());
    // The repeat counts are added up before the comparison: 1 + 1 = 2 falls short of 3 segments,
    // while 2 + 1 = 3 below is enough with the same two paths.
    EXPECT_EQ(HeaderError(L"version 4 SkinnedMeshData \"a\" Materials 2 \"m\" 1 \"n\" 1", raw.data),
              L"The file names 2 materials for 3 segments");
    EXPECT_EQ(HeaderError(L"version 4 SkinnedMeshData \"a\" Materials 2 \"m\" 2 \"n\" 1", raw.data), L"");
}
