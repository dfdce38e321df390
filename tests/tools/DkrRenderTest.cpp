// dkrrender run as a person runs it.
#include "support/TestSupport.h"

#include "platform/Device.h"
#include "platform/gfx/D3DXTexture.h"
#include "platform/gfx/Png.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

namespace {

// Runs the tool with DUSKREACH_PLATFORM set for the run.
TestSupport::ProgramRun RunOnPlatform(const char* platform, const std::vector<std::string>& args)
{
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    const std::string saved = before ? before : "";
    setenv("DUSKREACH_PLATFORM", platform, 1);
    auto run = RunProgram(Tool(), args);
    if (before) setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else unsetenv("DUSKREACH_PLATFORM");
    return run;
}

std::filesystem::path Golden(const std::string& scene)
{
    return TestSupport::SourceDir() / "tests/golden" / ("scene-" + scene + ".png");
}

}  // namespace

// Each fixture scene drawn on OpenGL matches its golden picture within the tolerance.
TEST(DkrRender, ScenesMatchTheirGoldenPictures)
{
    TestSupport::TempDir dir;
    for (const std::string scene : {"clear", "orientation", "blend-presets", "srgb", "alpha-test"}) {
        const auto file = (dir / (scene + ".png")).string();
        const auto drawn = RunOnPlatform("gl", {"scene", scene, "--screenshot", file});
        ASSERT_EQ(drawn.status, 0) << scene << ": " << drawn.out << drawn.err;
        const auto compared = RunProgram(Tool(), {"compare", file, Golden(scene).string()});
        EXPECT_EQ(compared.status, 0) << scene;
        EXPECT_EQ(compared.out, "same\n") << scene;
    }
}

// The triangle at clip (-1, 1), (0, 1), (-1, 0) lands at the top left of the file, red;
// the rest stays black.
TEST(DkrRender, OrientationTriangleIsRedAtTheTopLeft)
{
    TestSupport::TempDir dir;
    const auto file = (dir / "orientation.png").string();
    ASSERT_EQ(RunOnPlatform("gl", {"scene", "orientation", "--size", "64x48", "--screenshot", file}).status, 0);
    Platform::PngImage image;
    std::string error;
    ASSERT_TRUE(Platform::DecodePng(TestSupport::ReadFileBytes(file), image, error)) << error;
    ASSERT_EQ(image.width, 64u);
    ASSERT_EQ(image.height, 48u);
    const auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(2, 2), (std::array<int, 3>{255, 0, 0}));
    for (const auto& [x, y] : {std::pair(62u, 2u), std::pair(2u, 46u), std::pair(62u, 46u), std::pair(40u, 20u)})
        EXPECT_EQ(pixel(x, y), (std::array<int, 3>{0, 0, 0})) << x << "," << y;
}

TEST(DkrRender, ScenePlatformAndUsageErrors)
{
    TestSupport::TempDir dir;
    const auto file = (dir / "x.png").string();
    struct Case {
        const char* platform;
        std::vector<std::string> args;
        int status;
        std::string text;  // in the output or the error stream
    };
    const Case cases[] = {
        {"vulkan", {"scene", "clear", "--screenshot", file}, 1,
         "OpenGL executor unavailable: unknown DUSKREACH_PLATFORM value \"vulkan\""},
        {"gl", {"scene", "lit-box", "--screenshot", file}, 1, "error scene lit-box needs"},
        {"gl", {"scene", "teapot", "--screenshot", file}, 2, "usage: dkrrender"},
        {"gl", {"scene", "clear"}, 2, "usage: dkrrender"},
        {"gl", {"scene", "clear", "--size", "0x10", "--screenshot", file}, 2, "usage: dkrrender"},
    };
    for (const Case& c : cases) {
        const auto run = RunOnPlatform(c.platform, c.args);
        EXPECT_EQ(run.status, c.status) << c.args[1] << " " << c.platform;
        EXPECT_NE((run.out + run.err).find(c.text), std::string::npos) << run.out << run.err;
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST(DkrRender, CompareCountsPixelsOutsideTheTolerance)
{
    TestSupport::TempDir dir;
    // 10 x 10 grey; the second has 2 pixels 10 brighter in red and 1 pixel 3 brighter.
    std::vector<uint8_t> a(300, 100), b(300, 100);
    b[0] = 110;
    b[3] = 110;
    b[6] = 103;
    TestSupport::WriteFileBytes(dir / "a.png", Platform::EncodePng(10, 10, 3, a));
    TestSupport::WriteFileBytes(dir / "b.png", Platform::EncodePng(10, 10, 3, b));
    TestSupport::WriteFileBytes(dir / "small.png", Platform::EncodePng(5, 10, 3, std::vector<uint8_t>(150, 100)));
    TestSupport::WriteFileText(dir / "text.png", "not a picture");
    const auto p = [&](const char* name) { return (dir / name).string(); };
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {{"compare", p("a.png"), p("a.png")}, 0, "same\n"},
        {{"compare", p("a.png"), p("b.png")}, 1, "differ 2 10 0.0575\n"},
        {{"compare", p("a.png"), p("b.png"), "--fraction", "0.98"}, 0, "same\n"},
        {{"compare", p("a.png"), p("b.png"), "--tolerance", "10"}, 0, "same\n"},
        {{"compare", p("a.png"), p("b.png"), "--tolerance", "2"}, 1, "differ 3 10 0.0575\n"},
        {{"compare", p("a.png"), p("small.png")}, 2, ""},
        {{"compare", p("a.png"), p("text.png")}, 2, ""},
        {{"compare", p("a.png"), p("missing.png")}, 2, ""},
        {{"compare", p("a.png")}, 2, ""},
        {{"compare", p("a.png"), p("b.png"), "--fraction", "2"}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto run = RunProgram(Tool(), c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back();
        if (!c.out.empty()) EXPECT_EQ(run.out, c.out) << c.args.back();
    }
}

TEST(DkrRender, ScreenshotNameFollowsTheLargestNumber)
{
    TestSupport::TempDir dir;
    EXPECT_EQ(RunProgram(Tool(), {"screenshot-name", dir.Path().string()}).out, "screenshot-0000.png\n");
    TestSupport::WriteFileText(dir / "screenshot-0041.png", "");
    EXPECT_EQ(RunProgram(Tool(), {"screenshot-name", dir.Path().string()}).out, "screenshot-0042.png\n");
    EXPECT_EQ(RunProgram(Tool(), {"screenshot-name"}).status, 2);
}

TEST(DkrRender, ParamsListsEveryIdWithItsNameAndInstanceInput)
{
    const auto run = RunProgram(Tool(), {"params"});
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 147u);
    for (size_t id = 0; id < lines.size(); ++id) {
        std::istringstream fields(lines[id]);
        std::string number, name, input, extra;
        fields >> number >> name >> input;
        EXPECT_EQ(number, std::to_string(id));
        EXPECT_FALSE(input.empty()) << lines[id];
        EXPECT_FALSE(fields >> extra) << lines[id];
    }
    const std::pair<size_t, const char*> rows[] = {
        {0, "0 BASIC_MATERIAL -"}, {10, "10 - -"}, {82, "82 world_transform world_transform_input"},
        {84, "84 object_colour colour_input"}, {88, "88 blend2_uv_transform_a blend2_uv_input"},
        {146, "146 PERFORM_DRAW -"}};
    for (const auto& [id, line] : rows) EXPECT_EQ(lines[id], line);
    EXPECT_EQ(RunProgram(Tool(), {"params", "extra"}).status, 2);
}
