// dkrrender run as a person runs it.
#include "support/TestSupport.h"

#include "Mesh/MeshWriters.h"
#include "platform/Device.h"
#include "platform/Text.h"
#include "platform/gfx/D3DXTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using TestSupport::RunProgram;

namespace {

std::filesystem::path Tool()
{
    return TestSupport::BuildDir() / "tools/dkrrender/dkrrender";
}

}  // namespace

TEST(DkrRender, MatrixCommands)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {{"matrix", "inverse", "2", "0", "0", "0", "0", "4", "0", "0", "0", "0", "8", "0", "1", "2", "3", "1"},
         0,
         "matrix 0.5 0 0 0 0 0.25 0 0 0 0 0.125 0 -0.5 -0.5 -0.375 1\n"},
        {{"matrix", "inverse", "1", "2", "3", "4", "2", "4", "6", "8", "0", "0", "1", "0", "0", "0", "0", "1"},
         1,
         "singular\n"},
        {{"matrix", "ortho", "2", "2", "0"}, 2, ""},
        {{"matrix", "spin", "1"}, 2, ""},
        {{"matrix", "axis", "x", "0", "1", "0"}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto run = RunProgram(Tool(), c.args);
        EXPECT_EQ(run.status, c.status) << c.args[1];
        EXPECT_EQ(run.out, c.out) << c.args[1];
        if (c.status == 2) EXPECT_NE(run.err.find("usage: dkrrender"), std::string::npos);
    }
}

// Values worked by hand: cot(pi / 8) = 1 + sqrt(2), depth 100 / 99; looking from +x
// at the origin, right is +z and forward is -x.
TEST(DkrRender, MatrixValuesMatchHandWorkedOnes)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<double> values;
    };
    const double cot = 1 + std::sqrt(2.0);
    const Case cases[] = {
        {{"matrix", "perspective", "0.785398163", "1.33333333", "1", "100"},
         {cot * 0.75, 0, 0, 0, 0, cot, 0, 0, 0, 0, 100 / 99.0, 1, 0, 0, -100 / 99.0, 0}},
        {{"matrix", "lookat", "5", "0", "0", "0", "0", "0", "0", "1", "0"},
         {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 5, 1}},
        {{"matrix", "axis", "0", "0", "1", "1.57079633"}, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {{"matrix", "ortho", "800", "600", "1", "11"},
         {0.0025, 0, 0, 0, 0, 1 / 300.0, 0, 0, 0, 0, 0.1, 0, 0, 0, -0.1, 1}},
    };
    for (const Case& c : cases) {
        const auto run = RunProgram(Tool(), c.args);
        ASSERT_EQ(run.status, 0) << c.args[1];
        std::istringstream in(run.out);
        std::string word;
        in >> word;
        EXPECT_EQ(word, "matrix");
        for (double expected : c.values) {
            double value = 0;
            ASSERT_TRUE(in >> value) << run.out;
            EXPECT_NEAR(value, expected, 1e-6) << c.args[1];
        }
        EXPECT_FALSE(in >> word);
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
    }
}

TEST(DkrRender, DdsShowsTheTextureAsLoaded)
{
    TestSupport::TempDir dir;
    Platform::Device device;
    Platform::ComPtr<Platform::IDirect3DTexture9> texture;
    device.CreateTexture(256, 128, 0, 0, Platform::D3DFMT_A8L8, Platform::D3DPOOL_MANAGED, texture.Receive());
    Platform::ComPtr<Platform::ID3DXBuffer> file;
    Platform::D3DXSaveTextureToFileInMemory(file.Receive(), Platform::D3DXIFF_DDS, texture.Get(), nullptr);
    const auto path = dir / "t.dds";
    std::vector<uint8_t> bytes(file->Bytes().begin(), file->Bytes().end());
    TestSupport::WriteFileBytes(path, bytes);
    bytes.resize(bytes.size() - 3);
    TestSupport::WriteFileBytes(dir / "short.dds", bytes);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {{"dds", path.string()}, 0, "dds 256 128 9 A8L8\n"},
        {{"dds", path.string(), "--quality", "2"}, 0, "dds 64 32 7 A8L8\n"},
        {{"dds", path.string(), "--quality", "2", "--ui"}, 0, "dds 256 128 9 A8L8\n"},
        {{"dds", (dir / "none.dds").string()}, 1, "error cannot read " + (dir / "none.dds").string() + "\n"},
        {{"dds", path.string(), "--quality"}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto run = RunProgram(Tool(), c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
    }
    const auto bad = RunProgram(Tool(), {"dds", (dir / "short.dds").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out.rfind("error In source code file: Resource\\TextureResource at line ", 0), 0u) << bad.out;
    EXPECT_NE(bad.out.find("D3DXERR_INVALIDDATA"), std::string::npos);
    EXPECT_EQ(std::count(bad.out.begin(), bad.out.end(), '\n'), 1);
}

TEST(DkrRender, FontMetrics)
{
    const auto run = RunProgram(Tool(), {"font", "Tahoma", "16", "3"});
    EXPECT_EQ(run.status, 0);
    int height = 0, ascent = 0, descent = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "font %d %d %d", &height, &ascent, &descent), 3) << run.out;
    EXPECT_EQ(height, 16);
    EXPECT_EQ(ascent + descent, 16);
    EXPECT_EQ(RunProgram(Tool(), {"font", "Tahoma", "0", "3"}).status, 2);
    EXPECT_EQ(RunProgram(Tool(), {"font", "Tahoma", "12"}).status, 2);
}

TEST(DkrRender, MaterialCommand)
{
    TestSupport::TempDir dir;
    const auto write = [&](const std::string& name, const std::wstring& text) {
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        Platform::AppendUtf16Le(bytes, text);
        std::filesystem::create_directories((dir / name).parent_path());
        TestSupport::WriteFileBytes(dir / name, bytes);
    };
    TestSupport::WriteFileBytes(dir / "Art/a.dds", {0});
    write("rock.mat", L"Version 2\r\nBlendMode AlphaTest AddressU Clamp SpecularExponent 0.1\r\n"
                      L"MinimapColour 4286611584 0.5 Tiled RoofSection ColourTexture \"Art/a.dds\"\r\n"
                      L"ShaderType \"Ocean\" SourceTextures \"Art/x.png;Art/y.png\"");
    write("bad.mat", L"Version 3\r\nColourTexture \"Art/none.dds\"");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"material", "rock.mat"},
         0,
         "material 3 3 1 0.100000001 0xFF808080 0.5 1 1 0\ntextures 1 0 0 0\nsource \"x.png;y.png\"\n"
         "shader \"Ocean\"\n"},
        {{"material", "bad.mat"}, 1, "error Error: File does not exist: Art/none.dds\n"},
        {{"material", "missing.mat"}, 1, "error cannot read missing.mat\n"},
        {{"material"}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto run = RunProgram(Tool(), c.args, dir.Path());
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_EQ(run.out, c.out) << c.args.back();
    }
}

TEST(DkrRender, MeshCommand)
{
    TestSupport::TempDir dir;
    MeshTest::TileMeshFile mesh;
    mesh.pool = std::wstring(L"a:Art/rock.mat\0Art/m.dds\0", 25);
    mesh.normalVertices = 3;
    mesh.normalTriangles = 1;
    mesh.normal = {{{0, 10, 0, 20, -5, 0}, 0, 3, 0}};
    mesh.groundVertices = 3;
    mesh.groundTriangles = 1;
    mesh.ground = {{{0, 250, 0, 250, 0, 0}, 0, 3, 0xFFFFFFFF, 15}};
    mesh.lights.resize(1);
    mesh.lights[0][0] = 1;                                          // a point light
    mesh.lights[0][4] = 0x20, mesh.lights[0][5] = 0x40, mesh.lights[0][6] = 0x80;
    mesh.lights[0][35] = 0x43, mesh.lights[0][34] = 0x48;          // range 200
    mesh.lights[0][44] = 1;
    TestSupport::WriteFileBytes(dir / "t.tgm", mesh.Write());
    TestSupport::WriteFileBytes(dir / "bad.tgm", std::vector<uint8_t>(20, 2));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"mesh", "t.tgm"},
         0,
         "mesh D2 1\nnormal 0 3 \"Art/rock.mat\" 0 0 -5 10 20 0\nground 0 3 \"Art/m.dds\" 0 0 0 250 250 0\n"
         "light 1 0x804020 0 0 0 200 1\n"},
        {{"mesh", "bad.tgm"}, 1, "error File is too small\n"},
        {{"mesh", "none.tgm"}, 1, "error Error: File not found: none.tgm\n"},
        {{"mesh"}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto run = RunProgram(Tool(), c.args, dir.Path());
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_EQ(run.out, c.out) << c.args.back();
    }
}

TEST(DkrRender, GroundCommand)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"ground", "2", "3", "a.mat:0:0", "a.mat:0:0", "a.mat:0:0", "a.mat:0:0"},
         0,
         "layout 1a invert 0\nmaterials a.mat\nblend1 1 0 0 2 0 1 0 3\nblend2 1 0 0 2 0 1 0 3\n"},
        {{"ground", "2", "3", "a.mat:0:0", "a.mat:0:0", "a.mat:1:0", "a.mat:1:0", "--centre", "a.mat", "--mask"},
         0,
         "layout 1a1b invert 0\nmaterials a.mat a.mat\nblend1 1 0 0 2 0 1 0 3\nblend2 1 0 0 2 0 1 0 3\n"},
        // Edge variants of tile (1, 0): edge 1 is 0 and edge 3 is 1, the atlas entry (1, 3, 0, 1).
        {{"ground", "1", "0", "Art/a.mat:0:0", "Art/a.mat:0:0", "Art/b.mat:0:0", "Art/b.mat:0:0"},
         0,
         "layout 2a invert 0\nmaterials Art/a.mat Art/b.mat\nblend1 1 0 0.3125 1 0 1 0.6875 0\n"
         "blend2 1 0 0 1 0 1 0 0\n"},
        {{"ground", "4", "5", "a:0:0", "b:0:0", "c:1:0", "c:1:0", "--centre", "d", "--mask"},
         1,
         "error Material layout unsupported: Unsupported ground case at 4,5\n"},
        {{"ground", "4", "5", "a:0:0", "a:0:0", "a:1:0", "a:1:0"},
         1,
         "error Material layout unsupported: With no user mask you can't have ground indices other than 0\n"},
        {{"ground", "4", "5", "a:0", "a:0:0", "a:1:0", "a:1:0"}, 2, ""},
        {{"ground", "4", "5", "a:0:0", "a:0:0", "a:1:0"}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto run = RunProgram(Tool(), c.args);
        EXPECT_EQ(run.status, c.status) << c.args[3];
        EXPECT_EQ(run.out, c.out) << c.args[3];
    }
}

// The committed sample content reads with the game's readers.
TEST(DkrRender, SampleContentReads)
{
    const auto content = TestSupport::SourceDir() / "content/files";
    struct Case {
        std::vector<std::string> args;
        std::string firstLine;
    } cases[] = {
        {{"mesh", "Art/Terrain/Sample/floor.tgt"}, "mesh D2 2"},
        {{"mesh", "Art/Terrain/Sample/end.tgt"}, "mesh D1 1"},
        {{"mesh", "Art/Terrain/Sample/pillar.tgt"}, "mesh D2 3"},
        {{"mesh", "Art/Terrain/Sample/corridor.tgt"}, "mesh R 1"},
        {{"material", "Art/Textures/Sample/ground.mat"}, "material 1 1 1 12 0xFF6B5A3C 1 1 0 0"},
        {{"material", "Art/Textures/Sample/ocean.mat"}, "material 5 3 1 5 0xFFFFFFFF 1 0 0 0"},
        {{"material", "Art/Textures/Misc/mapc.mat"}, "material 1 1 1 5 0xFFFFFFFF 1 0 0 1"},
        {{"dds", "Art/Textures/masks/mask.dds"}, "dds 8 8 1 A8L8"},
        {{"dds", "Art/Textures/Sample/ground.dds"}, "dds 8 8 4 A8R8G8B8"},
    };
    for (const Case& c : cases) {
        const auto run = RunProgram(Tool(), c.args, content);
        EXPECT_EQ(run.status, 0) << c.args[1] << run.out;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.firstLine) << c.args[1];
    }
}
