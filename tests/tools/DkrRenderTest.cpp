// dkrrender run as a person runs it.
#include "support/RelativePath.h"
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include "Mesh/MeshWriters.h"
#include "platform/Device.h"
#include "platform/Text.h"
#include "platform/gfx/D3DXTexture.h"
#include "platform/gfx/Png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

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
// In `folder` (the test's own when empty).
TestSupport::ProgramRun RunOnPlatform(const char* platform, const std::vector<std::string>& args,
                                      const std::filesystem::path& folder = {})
{
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    const std::string saved = before ? before : "";
    setenv("DUSKREACH_PLATFORM", platform, 1);
    auto run = RunProgram(Tool(), args, folder);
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
    // From the content folder: the post-processing scenes read its effects.
    const std::filesystem::path content = TestSupport::SourceDir() / "content/files";
    for (const std::string scene : {"clear", "orientation", "blend-presets", "srgb", "alpha-test", "bloom", "shimmer"}) {
        const auto file = (dir / (scene + ".png")).string();
        const auto drawn = RunOnPlatform("gl", {"scene", scene, "--screenshot", file}, content);
        ASSERT_EQ(drawn.status, 0) << scene << ": " << drawn.out << drawn.err;
        EXPECT_TRUE(TestSupport::MatchesGolden(file, Golden(scene))) << scene;
    }
}

// A working folder holding the shader content, where the shader disk cache may grow.
// While it lives the tool's runs pass over Mesa's software rasterizer in the leak check:
// after drawing the lit world (float render targets for the shadow maps, the animated
// figure) it keeps memory of its own unreachable at exit, not ours to free.
struct ShaderContentFolder {
    ShaderContentFolder()
    {
        const auto content = TestSupport::SourceDir() / "content/files";
        std::filesystem::copy(content / "Shaders", dir / "Shaders", std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(content / "ShaderCache.dat", dir / "ShaderCache.dat");
        TestSupport::WriteFileText(dir / "lsan.supp", "leak:swrast_dri.so\n");
        setenv("LSAN_OPTIONS", ("suppressions=" + (dir / "lsan.supp").string()).c_str(), 1);
    }
    ~ShaderContentFolder()
    {
        if (hadLeakOptions) setenv("LSAN_OPTIONS", leakOptions.c_str(), 1);
        else unsetenv("LSAN_OPTIONS");
    }
    ShaderContentFolder(const ShaderContentFolder&) = delete;
    ShaderContentFolder& operator=(const ShaderContentFolder&) = delete;

    const bool hadLeakOptions = std::getenv("LSAN_OPTIONS") != nullptr;
    const std::string leakOptions = hadLeakOptions ? std::getenv("LSAN_OPTIONS") : "";
    TestSupport::TempDir dir;
};

// The scenes drawn by the renderer's frame with the content's programs match theirs.
TEST(DkrRender, LitScenesMatchTheirGoldenPictures)
{
    ShaderContentFolder folder;
    for (const std::string scene : {"lit-box", "shadow-basic", "shadow-variance", "fog", "outline"}) {
        const auto file = (folder.dir / (scene + ".png")).string();
        const auto drawn = RunOnPlatform("gl", {"scene", scene, "--screenshot", file}, folder.dir.Path());
        ASSERT_EQ(drawn.status, 0) << scene << ": " << drawn.out << drawn.err;
        EXPECT_TRUE(TestSupport::MatchesGolden(file, Golden(scene))) << scene;
    }

    // What the pictures must show whatever the golden files say.
    const auto load = [&](const std::string& scene) {
        Platform::PngImage image;
        std::string error;
        EXPECT_TRUE(Platform::DecodePng(TestSupport::ReadFileBytes(folder.dir / (scene + ".png")), image, error))
            << scene << ": " << error;
        return image;
    };
    const auto litBox = load("lit-box"), shadow = load("shadow-basic"), fog = load("fog");
    ASSERT_EQ(litBox.width, 320u);
    const auto at = [](const Platform::PngImage& image, uint32_t x, uint32_t y) {
        const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto sum = [](std::array<int, 3> c) { return c[0] + c[1] + c[2]; };
    // Above the ground: the clear colour, right way up.
    EXPECT_EQ(at(litBox, 10, 10), (std::array<int, 3>{32, 48, 64}));
    // The box's face towards the sun (left) is brighter than the one it grazes (right).
    EXPECT_GT(sum(at(litBox, 138, 115)), sum(at(litBox, 180, 125)) + 150);
    // The orange point light warms the ground beside the box; far from it the ground is grey.
    const auto lamp = at(litBox, 232, 135), far = at(litBox, 40, 200);
    EXPECT_GT(lamp[0] - lamp[2], far[0] - far[2] + 30);
    // Behind the box, away from the sun, the shadow darkens the ground.
    EXPECT_LT(sum(at(shadow, 215, 105)), sum(at(litBox, 215, 105)) / 4);
    EXPECT_EQ(at(shadow, 40, 200), far);
    // Fog turns the far ground towards its colour (0xA0B0C0), bluer than before.
    const auto fogged = at(fog, 40, 200);
    EXPECT_GT(fogged[2] - fogged[0], far[2] - far[0]);
    EXPECT_EQ(at(fog, 10, 10), (std::array<int, 3>{32, 48, 64}));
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
        // The lit scenes read the shader fragments: none in the working folder here, which
        // holds content (so the build's pack is not read) but no shaders.
        {"gl", {"scene", "lit-box", "--screenshot", file}, 1, "Shaders/Renderer/"},
        {"gl", {"scene", "anim-trail", "--screenshot", file}, 1, "Shaders/Renderer/"},
        {"gl", {"scene", "fog", "--pack", file + ".pack", "--screenshot", file}, 1, "error cannot read"},
        // Outside the content the effects are missing.
        {"gl", {"scene", "bloom", "--screenshot", file}, 1,
         "error scene bloom needs Shaders/PostProcessing.fx and Shaders/GaussianBlur.fx"},
        {"gl", {"scene", "teapot", "--screenshot", file}, 2, "usage: dkrrender"},
        {"gl", {"scene", "clear"}, 2, "usage: dkrrender"},
        {"gl", {"scene", "clear", "--size", "0x10", "--screenshot", file}, 2, "usage: dkrrender"},
    };
    std::filesystem::create_directories(dir / "Art");
    for (const Case& c : cases) {
        const auto run = RunOnPlatform(c.platform, c.args, dir.Path());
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
    // One pixel 30 apart in red: the mean is over the three colour channels.
    TestSupport::WriteFileBytes(dir / "black.png", Platform::EncodePng(1, 1, 3, std::vector<uint8_t>{0, 0, 0}));
    TestSupport::WriteFileBytes(dir / "red.png", Platform::EncodePng(1, 1, 3, std::vector<uint8_t>{30, 0, 0}));
    // Alternately opaque and clear pixels of one colour: alpha is compared where a file has it.
    TestSupport::WriteFileBytes(dir / "opaque.png", Platform::EncodePng(1, 1, 4, std::vector<uint8_t>{9, 9, 9, 255}));
    TestSupport::WriteFileBytes(dir / "clear.png", Platform::EncodePng(1, 1, 4, std::vector<uint8_t>{9, 9, 9, 0}));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // From the checkout's root, the pictures named by absolute paths and by paths relative
    // to it (which climb out of it with "..").
    const auto root = TestSupport::SourceDir();
    for (const bool absolute : {true, false}) {
        const auto p = [&](const char* name) {
            return absolute ? (dir / name).string() : TestSupport::RelativePath(dir / name, root).string();
        };
        const Case cases[] = {
            {{"compare", p("a.png"), p("a.png")}, 0, "same\n"},
            {{"compare", p("a.png"), p("b.png")}, 1, "differ 2 10 0.0766667\n"},
            {{"compare", p("a.png"), p("b.png"), "--fraction", "0.98"}, 0, "same\n"},
            {{"compare", p("a.png"), p("b.png"), "--tolerance", "10"}, 0, "same\n"},
            {{"compare", p("a.png"), p("b.png"), "--tolerance", "2"}, 1, "differ 3 10 0.0766667\n"},
            {{"compare", p("black.png"), p("red.png")}, 1, "differ 1 30 10\n"},
            {{"compare", p("red.png"), p("black.png"), "--tolerance", "30"}, 0, "same\n"},
            {{"compare", p("opaque.png"), p("clear.png")}, 1, "differ 1 255 0\n"},
            {{"compare", p("a.png"), p("small.png")}, 2, ""},
            {{"compare", p("a.png"), p("text.png")}, 2, ""},
            {{"compare", p("a.png"), p("missing.png")}, 2, ""},
            {{"compare", p("a.png")}, 2, ""},
            {{"compare", p("a.png"), p("b.png"), "--fraction", "2"}, 2, ""},
        };
        for (const Case& c : cases) {
            const auto run = RunProgram(Tool(), c.args, root);
            EXPECT_EQ(run.status, c.status) << c.args[1] << " " << c.args[2] << ": " << run.err;
            if (c.status != 2) EXPECT_EQ(run.out, c.out) << c.args[1] << " " << c.args[2];
        }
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

TEST(DkrRender, CullScripts)
{
    TestSupport::TempDir dir;
    auto script = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    // The view is the box x, y in [0, 40], z in [-100, 100]; cells are 23 units.
    const std::string view = "view 0.05 0 0 0 0 0.05 0 0 0 0 0.005 0 -1 -1 0.5 1\n";
    const std::string good = script("good.txt", "tree 23 0 0 100 60\n"
                                                "item 1 5 5 0 6 6 1\n"
                                                "item 2 80 50 0 90 55 1\n"
                                                "item 3 30 30 0 50 50 1\n"
                                                "update\n" + view + "update\n"
                                                "move 2 10 10 0 11 11 1\n"
                                                "update\n"
                                                "remove 1\n"
                                                "update\n"
                                                "sphere 45 45 0 3\n"
                                                "update\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {{"cull", good}, 0, "tree 8 3\nvisible 0\nvisible 2 1 3\nvisible 3 1 2 3\nvisible 2 2 3\nvisible 1 3\n"},
        {{"cull", script("move.txt", "tree 23 0 0 100 60\nmove 9 0 0 0 1 1 1\n")},
         1,
         "tree 8 3\nerror line 2: no item 9\n"},
        {{"cull", script("first.txt", "item 1 0 0 0 1 1 1\n")}, 1, "error line 1: no tree yet\n"},
        {{"cull", script("short.txt", "tree 23 0 0 100\n")}, 1, "error line 1: expected 5 numbers\n"},
        {{"cull", script("big.txt", "tree 1 0 0 600 1\n")},
         1,
         "error Culling tree refused: the world is 600.000000 cells a side, more than 512\n"},
        {{"cull", (dir / "none.txt").string()}, 1, "error cannot read " + (dir / "none.txt").string() + "\n"},
        {{"cull"}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto run = RunProgram(Tool(), c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_EQ(run.out, c.out) << c.args.back();
    }
}

TEST(DkrRender, BlurSamples)
{
    const auto uniform = RunProgram(Tool(), {"blur", "3", "0.4", "0", "0.8", "1024", "1024", "--uniform"});
    EXPECT_EQ(uniform.status, 0);
    EXPECT_EQ(uniform.out, "sample 0 0.333333343 -0.0009765625 -0.0009765625\n"
                           "sample 1 0.333333343 0 0\n"
                           "sample 2 0.333333343 0.0009765625 0.0009765625\n");
    const auto bloom = RunProgram(Tool(), {"blur", "9", "0.5", "0", "3", "200", "100"});
    EXPECT_EQ(bloom.status, 0);
    EXPECT_NE(bloom.out.find("sample 4 0.0664"), std::string::npos) << bloom.out;
    EXPECT_EQ(std::count(bloom.out.begin(), bloom.out.end(), '\n'), 9);
    EXPECT_EQ(RunProgram(Tool(), {"blur", "3", "0.4", "0", "0.8", "0", "1"}).status, 2);
    EXPECT_EQ(RunProgram(Tool(), {"blur", "3", "0.4", "0", "0.8", "1", "1", "--even"}).status, 2);
}

TEST(DkrRender, ComposePrintsTheProgramsOfADrawCall)
{
    TestSupport::TempDir dir;
    const auto write = [&](const char* name, std::string text) {
        TestSupport::WriteFileBytes(dir.Path() / name, std::vector<uint8_t>(text.begin(), text.end()));
        return (dir.Path() / name).string();
    };
    const std::string quad = write("quad.set", "name quad\nfragment 0 place\n");
    const std::string glow = write("glow.set", "name glow\nfragment 10 glow\nmacro GLOW\nparam 84\n");
    const std::string willing = write("willing.set", "name willing\nflags 4\n");
    const std::string sun = write("sun.set", "name sun\nfragment 8 sun_light\n");
    const std::string haze = write("haze.set", "name haze\nfragment 9 haze_fog\n");
    const std::string broken = write("broken.set", "name broken\nfragment 11 far\n");

    // Shimmer has no fog, the program option off no lighting; the keys are the SHA-256
    // of the lists, macros and profiles.
    auto run = RunProgram(Tool(), {"compose", quad, "--blend", "9", "--sm2", "--option", "0"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out,
              "description 0x3D0A5808 9\n"
              "program lit quad_lighting "
              "ShaderProgram/05e2c9fe829fd9d58b6a0b0b60a68b31aed8f5e191f053e9900299627b62d95e\n"
              "vs place projection vectors_to_pixel_shader\n"
              "ps normal_to_world get_irradience_values output\n"
              "macros SHIMMER\n"
              "profiles vs_2_0 ps_2_0\n"
              "program shadow quad_shadow "
              "ShaderProgram/eb352526fcaef27e075153c906d057ae9e9c44b0582f747ba50b19f9c9262671\n"
              "vs place shadow_map_projection\n"
              "ps shadow_map_output\n"
              "macros SHIMMER\n"
              "profiles vs_2_0 ps_2_0\n");

    // An attached set's parameter names the variants; the scene sets join (the
    // environment's only into a set that takes it); four programs with instancing.
    run = RunProgram(Tool(), {"compose", quad, glow, willing, "--blend", "1", "--shadow", "1", "--instancing",
                              "--scene", sun, "--env", haze});
    EXPECT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> expected = {
        "program lit quad_glow_willing_sun_haze_lighting ",
        "vs colour_input_normal place projection vectors_to_pixel_shader\n",
        "ps normal_to_world get_irradience_values calculate_reflection_vector begin_lighting "
        "add_diffuse_irradience_cube add_specular_irradience_cube sun_light end_lighting haze_fog fog output glow\n",
        "macros GLOW OPAQUE SHADOW_MAPPING\n",
        "program shadow quad_glow_willing_sun_haze_shadow ",
        "program instanced-lit quad_glow_willing_sun_haze_lighting_instanced ",
        "vs colour_input_instanced place projection vectors_to_pixel_shader\n",
        "program instanced-shadow quad_glow_willing_sun_haze_lighting_shadow ",
    };
    size_t at = 0;
    for (const std::string& part : expected) {
        const size_t found = run.out.find(part, at);
        EXPECT_NE(found, std::string::npos) << part;
        if (found != std::string::npos) at = found + part.size();
    }

    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } failures[] = {
        {{"compose", broken, "--blend", "1"}, 1, "error " + broken + " line 2: fragment 11 far\n"},
        {{"compose", (dir.Path() / "none.set").string(), "--blend", "1"}, 1,
         "error cannot read " + (dir.Path() / "none.set").string() + "\n"},
        {{"compose", quad}, 2, ""},
        {{"compose", quad, "--blend", "10"}, 2, ""},
        {{"compose", quad, "--blend", "1", "--shadow", "3"}, 2, ""},
        {{"compose", "--blend", "1"}, 2, ""},
    };
    for (const auto& f : failures) {
        const auto failed = RunProgram(Tool(), f.args);
        EXPECT_EQ(failed.status, f.status) << f.args.back();
        EXPECT_EQ(failed.out, f.out) << f.args.back();
    }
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
    // The file named from the checkout's root, absolutely and with "..": opened as named.
    const auto root = TestSupport::SourceDir();
    for (const auto& file : {(dir / "t.tgm").string(), TestSupport::RelativePath(dir / "t.tgm", root).string()}) {
        const auto run = RunProgram(Tool(), {"mesh", file}, root);
        EXPECT_EQ(run.status, 0) << file << ": " << run.out << run.err;
        EXPECT_EQ(run.out, cases[0].out) << file;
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
        {{"mesh", "Art/Terrain/Sample/bridge_c1r1.tgt"}, "mesh D2 1"},
        {{"mesh", "Art/Terrain/Sample/bridge_c2r1.tgt"}, "mesh D1 2"},
        // The sample area's open ground and walled pieces.
        {{"mesh", "Art/Terrain/Sample/Area/slab_c2r1.tgt"}, "mesh D2 1"},
        {{"mesh", "Art/Terrain/Sample/Area/corner.tgt"}, "mesh D2 1"},
        {{"material", "Art/Textures/Sample/moss.mat"}, "material 1 1 1 5 0xFF4A6A34 1 1 0 0"},
        {{"material", "Art/Textures/Sample/ground.mat"}, "material 1 1 1 12 0xFF6B5A3C 1 1 0 0"},
        {{"material", "Art/Textures/Sample/ocean.mat"}, "material 5 3 1 5 0xFFFFFFFF 1 0 0 0"},
        {{"material", "Art/Textures/Misc/mapc.mat"}, "material 1 1 1 5 0xFFFFFFFF 1 0 0 1"},
        // The mask file stores one level; the loader makes the rest of its chain.
        {{"dds", "Art/Textures/masks/mask.dds"}, "dds 8 8 4 A8L8"},
        {{"dds", "Art/Textures/Sample/ground.dds"}, "dds 8 8 4 A8R8G8B8"},
    };
    for (const Case& c : cases) {
        const auto run = RunProgram(Tool(), c.args, content);
        EXPECT_EQ(run.status, 0) << c.args[1] << run.out;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.firstLine) << c.args[1];
        // The same files named from the checkout's root, relatively and absolutely: what
        // they name in turn comes from the build's pack. (The map marker's material is
        // the marker by its content path; named from elsewhere it is a plain material.)
        const auto root = TestSupport::SourceDir();
        if (c.args[1] == "Art/Textures/Misc/mapc.mat") continue;
        for (const auto& file : {("content/files/" + c.args[1]), (content / c.args[1]).string()}) {
            const auto fromRoot = RunProgram(Tool(), {c.args[0], file}, root);
            EXPECT_EQ(fromRoot.status, 0) << file << fromRoot.out;
            EXPECT_EQ(fromRoot.out.substr(0, fromRoot.out.find('\n')), c.firstLine) << file;
        }
    }
}

TEST(DkrRender, MinimapLayoutsAndPackNames)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"minimap-layout", "2", "2"}, 0, "quads 4 index-bits 16 explored-bytes 1\norder 1,1 1,0 0,1 0,0\n"},
        {{"minimap-layout", "3", "1"}, 0, "quads 3 index-bits 16 explored-bytes 1\norder 2,0 1,0 0,0\n"},
        {{"minimap-layout", "0", "5"}, 0, "quads 0 index-bits 16 explored-bytes 0\norder\n"},
        {{"mtp-name", "Metadata/Terrain/Forest/grass.tdt"}, 0, "Minimap/Metadata_Terrain_Forest.mtp\n"},
        {{"mtp-name", "grass.tdt"}, 0, "Minimap/.mtp\n"},
        {{"minimap-layout", "2"}, 2, ""},
        {{"minimap-layout", "-1", "2"}, 2, ""},
        {{"minimap-layout", "65536", "65536"}, 2, ""},
        {{"mtp-name"}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto run = RunProgram(Tool(), c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0];
        if (c.status == 0) EXPECT_EQ(run.out, c.out) << c.args[0];
        if (c.status == 2) EXPECT_NE(run.err.find("usage: dkrrender"), std::string::npos);
    }
    // 8 x 8 cells (256 vertices) need 32-bit indices, 7 x 9 (252) do not.
    EXPECT_EQ(RunProgram(Tool(), {"minimap-layout", "8", "8"}).out.substr(0, 35), "quads 64 index-bits 32 explored-byt");
    EXPECT_EQ(RunProgram(Tool(), {"minimap-layout", "7", "9"}).out.substr(0, 35), "quads 63 index-bits 16 explored-byt");
}

TEST(DkrRender, MinimapExploredFilesHoldTheCellsInDrawingOrder)
{
    TestSupport::TempDir dir;
    const std::string file = (dir / "explored").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<uint8_t> bytes;
    } cases[] = {
        // Quad 0 (the far corner) always; (0, 0) is the last quad, 8; (2, 1) is quad 1.
        {{"3", "3", file, "--set", "0,0", "--set", "2,1"}, 0, {0x03, 0x01}},
        {{"3", "3", file}, 0, {0x01, 0x00}},
        {{"2", "1", file, "--set", "0,0"}, 0, {0x03}},
        {{"3", "3", file, "--set", "3,0"}, 2, {}},
        {{"3", "3", file, "--set", "1"}, 2, {}},
        {{"3", "3", file, "--sat", "1,1"}, 2, {}},
        {{"3", "3", (dir / "none" / "explored").string()}, 1, {}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        std::vector<std::string> args{"minimap-explored"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = RunProgram(Tool(), args);
        EXPECT_EQ(run.status, c.status) << c.args.back() << run.out << run.err;
        if (c.status == 0) EXPECT_EQ(TestSupport::ReadFileBytes(file), c.bytes) << c.args.back();
        if (c.status == 1) EXPECT_NE(run.out.find("error cannot write"), std::string::npos) << run.out;
    }
}

// The atlas of SampleDungeon seed 12345 (the slabs' two-column images first, then the
// one-column ones, in 256 x 256) and its explored file after marking the 7 x 7 cells
// around the first waypoint.
TEST(DkrRender, MinimapOfTheSampleDungeonMatchesItsGoldenAtlas)
{
    TestSupport::TempDir dir;
    const auto pack = (TestSupport::BuildDir() / "Content.dskp").string();
    const auto run = RunProgram(Tool(), {"minimap", "--area", "SampleDungeon", "--seed", "12345", "--pack", pack,
                                         "--out", dir.Path().string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "atlas 256 256 tiles 19\nexplored-bytes 36\n");
    const auto golden = TestSupport::SourceDir() / "tests/golden";
    EXPECT_TRUE(TestSupport::MatchesGolden(dir / "minimap-atlas.png", golden / "minimap-atlas.png"));
    const auto explored = TestSupport::ReadFileBytes(dir / "explored.bin");
    EXPECT_EQ(explored, TestSupport::ReadFileBytes(golden / "minimap-explored.bin"));
    // Quad 0 and a few dozen cells around the start, not the whole area.
    size_t set = 0;
    for (const uint8_t b : explored) set += size_t(std::popcount(b));
    EXPECT_TRUE(explored.at(0) & 1);
    EXPECT_GT(set, 10u);
    EXPECT_LE(set, 50u);

    const auto bad = RunProgram(Tool(), {"minimap", "--area", "NoSuchArea", "--seed", "1", "--pack", pack, "--out",
                                         dir.Path().string()});
    EXPECT_EQ(bad.status, 1) << bad.out << bad.err;
    EXPECT_EQ(RunProgram(Tool(), {"minimap", "--area", "SampleDungeon", "--out", dir.Path().string()}).status, 2);
}

// The same area drawn whole by the minimap on OpenGL, centred on the start: a diamond of
// tile images with the area's first cell at the bottom corner, on the clear colour.
TEST(DkrRender, MinimapDrawnOnOpenGlMatchesItsGoldenPicture)
{
    TestSupport::TempDir dir;
    const auto pack = (TestSupport::BuildDir() / "Content.dskp").string();
    const auto file = (dir / "drawn.png").string();
    const auto run = RunOnPlatform("gl", {"minimap", "--area", "SampleDungeon", "--seed", "12345", "--pack", pack,
                                          "--out", dir.Path().string(), "--screenshot", file});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto golden = TestSupport::SourceDir() / "tests/golden/minimap-drawn.png";
    EXPECT_TRUE(TestSupport::MatchesGolden(file, golden));
    Platform::PngImage image;
    std::string error;
    ASSERT_TRUE(Platform::DecodePng(TestSupport::ReadFileBytes(file), image, error)) << error;
    const auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::array<int, 3> clear{0x20, 0x28, 0x30};
    // Corners of the screen outside the diamond; its middle covered by tiles.
    EXPECT_EQ(pixel(2, 2), clear);
    EXPECT_EQ(pixel(317, 237), clear);
    EXPECT_NE(pixel(120, 120), clear);
}

// Each particle scene (one per emitter shape, one per blend type over the same shell)
// matches its golden picture, and shows its particles over the lit world: each changes
// the lit-box picture, additive particles only brighten it, multiplicative and
// subtractive ones only darken it.
TEST(DkrRender, ParticleScenesMatchTheirGoldenPictures)
{
    ShaderContentFolder folder;
    const auto content = TestSupport::SourceDir() / "content/files";
    std::filesystem::create_directories(folder.dir / "Art/Textures/Particles");
    std::filesystem::copy_file(content / "Art/Textures/Particles/spark.dds",
                               folder.dir / "Art/Textures/Particles/spark.dds");
    const auto draw = [&](const std::string& scene) {
        const auto file = (folder.dir / (scene + ".png")).string();
        const auto drawn = RunOnPlatform("gl", {"scene", scene, "--screenshot", file}, folder.dir.Path());
        EXPECT_EQ(drawn.status, 0) << scene << ": " << drawn.out << drawn.err;
        Platform::PngImage image;
        std::string error;
        EXPECT_TRUE(Platform::DecodePng(TestSupport::ReadFileBytes(file), image, error)) << scene << ": " << error;
        return std::pair{file, image};
    };
    const auto [litFile, lit] = draw("lit-box");
    enum Change { Any, Brighter, Darker };
    const std::pair<const char*, Change> scenes[] = {
        {"particles-point", Any},        {"particles-line", Any},          {"particles-sphere", Any},
        {"particles-circle", Any},       {"particles-box", Any},           {"particles-cylinder", Any},
        {"particles-alphatest", Any},    {"particles-alphablend", Any},    {"particles-additive", Brighter},
        {"particles-multiplicative", Darker}, {"particles-subtractive", Darker},
    };
    for (const auto& [scene, change] : scenes) {
        const auto [file, image] = draw(scene);
        EXPECT_TRUE(TestSupport::MatchesGolden(file, Golden(scene))) << scene;
        ASSERT_EQ(image.rgba.size(), lit.rgba.size()) << scene;
        size_t brighter = 0, darker = 0;
        for (size_t p = 0; p < image.rgba.size(); p += 4) {
            int delta = 0;
            for (size_t c = 0; c < 3; ++c) delta += int(image.rgba[p + c]) - int(lit.rgba[p + c]);
            brighter += delta > 30;
            darker += delta < -30;
        }
        EXPECT_GT(brighter + darker, 300u) << scene;
        if (change == Brighter) EXPECT_EQ(darker, 0u) << scene;
        if (change == Darker) EXPECT_EQ(brighter, 0u) << scene;
    }
}

namespace {

std::filesystem::path ContentPack()
{
    return TestSupport::BuildDir() / "Content.dskp";
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The number after `prefix` on the line, or -1 when the line does not start with it.
long long NumberAfter(const std::string& line, const std::string& prefix)
{
    if (!line.starts_with(prefix)) return -1;
    return std::stoll(line.substr(prefix.size()));
}

}  // namespace

TEST(DkrRender, FrameUsageAndLoadErrors)
{
    const std::string pack = ContentPack().string();
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"frame", "--seed", "1", "--pack", pack}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--pack", pack}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "one"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "-1"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "4294967296"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--frames", "0"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--size", "320"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--size", "0x240"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--seed", "2"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--colour", "red"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--out"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--stat", "1042"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--stat", "65536=1"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--stat", "1042=1", "--stat", "1042=2"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--doodad", "0,0,1,1,1,1"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--doodad", "0,0,1,1,1,1,"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--doodad", "0,x,1,1,1,1,a.ao"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--doodad", "0,0,1,1.5,1,1,a.ao"}, 2, ""},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--doodad", "0,0,1,-1,1,1,a.ao"}, 2, ""},
        {{"frame", "--area", "Nowhere", "--seed", "1", "--pack", pack}, 1, "error no area Nowhere\n"},
        {{"frame", "--area", "SampleDungeon", "--seed", "12345", "--pack", pack, "--doodad",
          "0,0,1,1,1,1,Art/Models/Sample/figure.ao", "--doodad", "100000,0,1,1,1,1,Art/Models/Sample/figure.ao"},
         1, "error the area did not load: the doodad's place lies outside the map\n"},
        {{"frame", "--area", "SampleDungeon", "--seed", "12345", "--pack", pack, "--doodad", "0,0,1,1,1,1,Art/none.ao"}, 1,
         "error the area did not load: the doodad Art/none.ao shows nothing\n"},
        {{"frame", "--area", "SampleDungeon", "--seed", "1", "--pack", "missing.dskp"}, 1,
         "error cannot read missing.dskp\n"},
    };
    TestSupport::TempDir dir;
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        const auto run = RunOnPlatform("headless", c.args, dir.Path());
        EXPECT_EQ(run.status, c.status) << joined << run.err;
        EXPECT_EQ(run.out, c.out) << joined;
        if (c.status == 2) EXPECT_NE(run.err.find("usage: dkrrender"), std::string::npos) << joined;
    }
}

// The sample dungeon loaded as the client loads it and drawn headless: the report's
// lines in order, the hashes the terrain tool gives for the seed, the decoration, and
// a draw list and a screenshot (the clear colour) that agree with the report.
TEST(DkrRender, FrameReportsTheAreaTheProgramsAndTheDraws)
{
    TestSupport::TempDir dir;
    const std::string pack = ContentPack().string(), shot = (dir / "frame.png").string();
    const auto run = RunOnPlatform("headless",
                                   {"frame", "--area", "SampleDungeon", "--seed", "12345", "--pack", pack, "--frames",
                                    "2", "--size", "64x48", "--out", (dir / "out").string(), "--screenshot", shot},
                                   dir.Path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 16u) << run.out;

    const auto terrain = RunProgram(TestSupport::BuildDir() / "tools/dkrterrain/dkrterrain",
                                    {"gen", "--pack", pack, "--area", "SampleDungeon", "--seed", "12345"});
    ASSERT_EQ(terrain.status, 0) << terrain.err;
    const auto generated = Lines(terrain.out);
    const auto tileLine = std::find_if(generated.begin(), generated.end(),
                                       [](const std::string& line) { return line.starts_with("Tile hash: "); });
    ASSERT_TRUE(tileLine != generated.end() && tileLine + 1 != generated.end()) << terrain.out;
    EXPECT_EQ(lines[0], *tileLine);
    EXPECT_EQ(lines[1], *(tileLine + 1));
    EXPECT_TRUE(lines[0].starts_with("Tile hash: ")) << lines[0];

    unsigned long long composed = 0, compiled = 0, failed = 0, hits = 0, misses = 0;
    ASSERT_EQ(std::sscanf(lines[2].c_str(), "programs composed %llu compiled %llu failed %llu", &composed, &compiled,
                          &failed),
              3)
        << lines[2];
    EXPECT_EQ(composed, compiled + failed);
    EXPECT_EQ(failed, 0u);
    ASSERT_EQ(std::sscanf(lines[3].c_str(), "cache hits %llu misses %llu", &hits, &misses), 2) << lines[3];
    // Every composed program asked for its two shaders at least once.
    EXPECT_GE(hits + misses, 2 * composed);
    long long draws = 0;
    for (int layer = 1; layer <= 9; ++layer) {
        const long long n = NumberAfter(lines[size_t(3 + layer)], "layer " + std::to_string(layer) + " draws ");
        ASSERT_GE(n, 0) << lines[size_t(3 + layer)];
        draws += n;
    }
    EXPECT_GE(NumberAfter(lines[13], "cells visible "), 0) << lines[13];
    // The dungeon's floors carry decals and critters.
    EXPECT_GT(NumberAfter(lines[14], "decals "), 0) << lines[14];
    EXPECT_GT(NumberAfter(lines[15], "critters "), 0) << lines[15];

    const std::string list = TestSupport::ReadFileText(dir / "out/drawcalls.json");
    ASSERT_TRUE(list.starts_with("[\n")) << list.substr(0, 200);
    long long entries = 0;
    for (const std::string& line : Lines(list)) {
        if (!line.starts_with("  {\"layer\": ")) continue;
        ++entries;
        EXPECT_NE(line.find("\"program\": \"ShaderProgram/"), std::string::npos) << line;
        EXPECT_NE(line.find("\"world\": "), std::string::npos) << line;
    }
    EXPECT_EQ(entries, draws);
    // The materials' textures are listed too: the ground's (the floor mixes ground and
    // moss) and the walls' roof material.
    for (const char* texture : {"Art/Textures/Sample/ground.dds", "Art/Textures/Sample/moss.dds",
                                "Art/Textures/Sample/roof.dds"})
        EXPECT_NE(list.find(std::string("\"") + texture + "\""), std::string::npos) << texture;
    // The critters are drawn: their mesh's draws are placed objects (each its own world
    // transform) in the opaque layer, no more of them than critters were placed.
    long long critterDraws = 0;
    for (const std::string& line : Lines(list)) {
        if (line.find("\"Art/Models/Sample/Critters/beetle.dds\"") == std::string::npos) continue;
        ++critterDraws;
        EXPECT_TRUE(line.starts_with("  {\"layer\": 1, ")) << line;
        EXPECT_EQ(line.find("\"world\": null"), std::string::npos) << line;
    }
    EXPECT_GT(critterDraws, 0);
    EXPECT_LE(critterDraws, NumberAfter(lines[15], "critters "));

    Platform::PngImage image;
    std::string error;
    ASSERT_TRUE(Platform::DecodePng(TestSupport::ReadFileBytes(shot), image, error)) << error;
    ASSERT_EQ(image.width, 64u);
    ASSERT_EQ(image.height, 48u);
    for (size_t p = 0; p < size_t(image.width) * image.height; ++p)
        ASSERT_EQ(std::memcmp(&image.rgba[p * 4], &image.rgba[0], 4), 0) << "pixel " << p;
}

// The content's sample figure (a skinned mesh with a skeleton, in the lit world): posed by
// "Idle" half a second in, and with the trail its blade leaves over six rows.
TEST(DkrRender, AnimatedFigureScenesMatchTheirGoldenPictures)
{
    ShaderContentFolder folder;
    // Without the figure's files: the loader's error, no picture.
    const auto missing = RunOnPlatform(
        "gl", {"scene", "anim-posed-character", "--screenshot", (folder.dir / "none.png").string()}, folder.dir.Path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("Art/Models/Sample/figure.a"), std::string::npos) << missing.out << missing.err;
    EXPECT_FALSE(std::filesystem::exists(folder.dir / "none.png"));

    const auto content = TestSupport::SourceDir() / "content/files";
    for (const char* art : {"Art/Models/Sample", "Art/2DArt/Trails"}) {
        std::filesystem::create_directories(folder.dir / art);
        std::filesystem::copy(content / art, folder.dir / art, std::filesystem::copy_options::recursive);
    }
    std::map<std::string, Platform::PngImage> pictures;
    for (const std::string scene : {"anim-posed-character", "anim-trail"}) {
        const auto file = (folder.dir / (scene + ".png")).string();
        const auto drawn = RunOnPlatform("gl", {"scene", scene, "--screenshot", file}, folder.dir.Path());
        ASSERT_EQ(drawn.status, 0) << scene << ": " << drawn.out << drawn.err;
        const auto golden = TestSupport::SourceDir() / "tests/golden" / (scene + ".png");
        EXPECT_TRUE(TestSupport::MatchesGolden(file, golden)) << scene;
        std::string error;
        EXPECT_TRUE(Platform::DecodePng(TestSupport::ReadFileBytes(file), pictures[scene], error)) << error;
    }

    // What the pictures must show whatever the golden files say.
    const auto at = [&](const std::string& scene, uint32_t x, uint32_t y) {
        const Platform::PngImage& image = pictures[scene];
        const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto sum = [](std::array<int, 3> c) { return c[0] + c[1] + c[2]; };
    const std::string posed = "anim-posed-character", trail = "anim-trail";
    ASSERT_EQ(pictures[posed].width, 320u);
    EXPECT_EQ(at(posed, 10, 10), (std::array<int, 3>{32, 48, 64}));
    // The blue figure stands on the grey ground: a leg, the torso, and the blade of the
    // right arm raised out sideways above the shoulder.
    for (const auto& [x, y] : {std::pair(145u, 160u), std::pair(150u, 100u), std::pair(210u, 68u)}) {
        const auto c = at(posed, x, y);
        EXPECT_GT(c[2] - c[0], 40) << x << "," << y;
        EXPECT_NE(c, at(posed, 10, 10)) << x << "," << y;
    }
    const auto ground = at(posed, 40, 200);
    EXPECT_LT(std::abs(ground[2] - ground[0]), 20);
    // The ribbon between where the blade hung and where it is adds light; elsewhere the
    // two pictures are the same.
    for (const auto& [x, y] : {std::pair(190u, 120u), std::pair(195u, 130u), std::pair(175u, 145u)})
        EXPECT_GT(sum(at(trail, x, y)), sum(at(posed, x, y)) + 60) << x << "," << y;
    for (const auto& [x, y] : {std::pair(40u, 200u), std::pair(150u, 100u), std::pair(10u, 10u)})
        EXPECT_EQ(at(trail, x, y), at(posed, x, y)) << x << "," << y;
}

// The content pack's actors posed by their clips in a row: the six class models standing,
// running (two moments), striking, hit and fallen, and the cave beetle (the critter's
// model three times as large) striking.
TEST(DkrRender, SampleActorsPosedByTheirClipsMatchTheirGoldenPicture)
{
    ShaderContentFolder folder;
    TestSupport::TempDir& dir = folder.dir;
    const std::string pack = ContentPack().string();
    const std::string hold = "Art/Models/Sample/Hold/", beetle = "Art/Models/Sample/Critters/beetle.ao";
    std::vector<std::string> args = {"scene", "anim-models", "--pack", pack, "--size", "640x360"};
    for (const std::string& model : {hold + "str.ao,idle,0.5", hold + "dex.ao,run,0.2", hold + "int.ao,run,0.6",
                                    hold + "strdex.ao,attack,0.2", hold + "strint.ao,hit,0.1",
                                    hold + "dexint.ao,death,1", beetle + ",attack,0.2,3"})
        args.insert(args.end(), {"--model", model});
    const auto file = (dir / "actors.png").string();
    args.insert(args.end(), {"--screenshot", file});
    const auto drawn = RunOnPlatform("gl", args, dir.Path());
    ASSERT_EQ(drawn.status, 0) << drawn.out << drawn.err;
    const auto golden = TestSupport::SourceDir() / "tests/golden/anim-sample-actors.png";
    EXPECT_TRUE(TestSupport::MatchesGolden(file, golden));

    // Whatever the golden file says: each class's torso in its colour, the beetle's blue
    // shell, the sky and the ground.
    Platform::PngImage image;
    std::string error;
    ASSERT_TRUE(Platform::DecodePng(TestSupport::ReadFileBytes(file), image, error)) << error;
    ASSERT_EQ(image.width, 640u);
    const auto at = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const struct {
        uint32_t x, y;
        int strongest;  // 0 red, 1 green, 2 blue
    } torsos[] = {{165, 155, 0}, {215, 150, 1}, {262, 150, 2}, {310, 160, 0}, {355, 160, 0}, {405, 245, 1},
                  {455, 170, 2}};
    for (const auto& t : torsos) {
        const auto c = at(t.x, t.y);
        for (int channel = 0; channel < 3; ++channel)
            if (channel != t.strongest) EXPECT_GT(c[size_t(t.strongest)], c[size_t(channel)] + 15) << t.x << "," << t.y;
    }
    EXPECT_EQ(at(20, 20), (std::array<int, 3>{32, 48, 64}));
    const auto ground = at(320, 320);
    EXPECT_LT(std::abs(ground[2] - ground[0]), 20);
    // A clip the model lacks draws nothing.
    const auto lacking = RunOnPlatform("gl", {"scene", "anim-models", "--pack", pack, "--model", beetle + ",dance",
                                              "--screenshot", (dir / "none.png").string()},
                                       dir.Path());
    EXPECT_EQ(lacking.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
    // A model option out of its ranges, or none at all, is bad usage.
    for (const std::vector<std::string>& models : {std::vector<std::string>{"--model", beetle + ",idle,0,0"},
                                                   std::vector<std::string>{"--model", beetle + ",idle,-1"},
                                                   std::vector<std::string>{"--model", beetle + ",idle,1,2,3"},
                                                   std::vector<std::string>{"--model", beetle + ",idle,1,2,outline,3"},
                                                   std::vector<std::string>{"--model", ",idle"}}) {
        std::vector<std::string> bad = {"scene", "anim-models", "--pack", pack, "--screenshot", (dir / "bad.png").string()};
        bad.insert(bad.end(), models.begin(), models.end());
        EXPECT_EQ(RunOnPlatform("gl", bad, dir.Path()).status, 2) << models[1];
    }
    EXPECT_EQ(RunOnPlatform("gl", {"scene", "anim-models", "--pack", pack, "--screenshot", (dir / "bad.png").string()},
                            dir.Path())
                  .status,
              2);
}

// Pointed-at actors in the frame with post-processing, as the game draws them: the cave
// beetle and a class model, each outlined in red. The outline marks each model in the
// stencil; the picture put together after the scene must still show the models inside
// their rims (it once showed the clear colour there, as the stencil test stayed on).
TEST(DkrRender, OutlinedActorsShowInsideTheirRimsMatchingTheirGoldenPicture)
{
    ShaderContentFolder folder;
    TestSupport::TempDir& dir = folder.dir;
    const auto file = (dir / "outlined.png").string();
    const auto drawn = RunOnPlatform(
        "gl",
        {"scene", "anim-models", "--pack", ContentPack().string(), "--model",
         "Art/Models/Sample/Critters/beetle.ao,idle,0.2,3,outline", "--model",
         "Art/Models/Sample/Hold/str.ao,idle,0.5,1,outline", "--screenshot", file},
        dir.Path());
    ASSERT_EQ(drawn.status, 0) << drawn.out << drawn.err;
    const auto golden = TestSupport::SourceDir() / "tests/golden/anim-outlined-actors.png";
    EXPECT_TRUE(TestSupport::MatchesGolden(file, golden));

    Platform::PngImage image;
    std::string error;
    ASSERT_TRUE(Platform::DecodePng(TestSupport::ReadFileBytes(file), image, error)) << error;
    ASSERT_EQ(image.width, 320u);
    const auto at = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::array<int, 3> sky{32, 48, 64};
    EXPECT_EQ(at(10, 10), sky);
    // The rim along the top of the beetle's shell.
    EXPECT_EQ(at(130, 96), (std::array<int, 3>{254, 0, 0}));
    // Inside it the dark blue shell, not the sky.
    for (const auto& [x, y] : {std::pair(130u, 100u), std::pair(130u, 125u), std::pair(150u, 140u)}) {
        const auto c = at(x, y);
        EXPECT_NE(c, sky) << x << "," << y;
        EXPECT_GT(c[2], c[0] + 10) << x << "," << y;
        EXPECT_LT(c[0] + c[1] + c[2], 90) << x << "," << y;
    }
    // The class model's red coat.
    for (const auto& [x, y] : {std::pair(205u, 100u), std::pair(210u, 85u)}) {
        const auto c = at(x, y);
        EXPECT_GT(c[0], c[1] + 30) << x << "," << y;
        EXPECT_GT(c[0], c[2] + 30) << x << "," << y;
    }
}

// Areas of the content pack drawn by the frame on OpenGL as the in-game camera sees them
// from the start match their golden pictures.
TEST(DkrRender, AreaFramesMatchTheirGoldenPictures)
{
    ShaderContentFolder folder;
    const std::string pack = ContentPack().string();
    struct Case {
        const char* area;
        const char* seed;
        const char* size;
        const char* golden;
        std::vector<std::string> doodads;
        std::vector<std::string> stats = {};
    };
    // The dungeon again with two doodads by the start: a beetle drawn from its animated
    // file, and the (blue) figure in a green tint. The sample area with the pebbles and
    // bones its doodad list strews, and the barrel and crate its rooms stand by the start.
    // The dungeon of the same seed as the server makes it labyrinthine: its rooms and
    // floors laid out anew.
    const Case cases[] = {
        {"SampleDungeon", "12345", "320x240", "area-sample-dungeon-labyrinth.png", {}, {"1042=1"}},
        // The sample fireball and the beetle's spit in their flight clips, raised above
        // the floor with their shadows below them.
        {"SampleDungeon", "12345", "320x240", "area-sample-dungeon-projectiles.png",
         {"0,-20,1,1,1,1,Art/Models/Sample/Projectiles/fireball.ao", "25,-5,1,1,1,1,Art/Models/Sample/Projectiles/spit.ao"}},
        {"SampleDungeon", "12345", "320x240", "area-sample-dungeon.png", {}},
        {"SampleDungeon", "12345", "800x600", "area-sample-dungeon-800x600.png", {}},
        {"SampleOutdoor", "1", "800x600", "area-sample-outdoor-800x600.png", {}},
        {"SampleDungeon", "12345", "320x240", "area-sample-dungeon-doodads.png",
         {"0,-8,1,1,1,1,Art/Models/Sample/Critters/beetle.ao", "8,0,0.3,1,0.3,1,Art/Models/Sample/figure.ao"}},
        {"SampleArea", "1", "640x480", "area-sample-area-doodads.png",
         {"0,-8,1,1,1,1,Art/Models/Terrain/Sample/barrel.ao", "10,0,1,1,1,1,Art/Models/Terrain/Sample/crate.ao"}},
    };
    std::map<std::string, Platform::PngImage> pictures;
    for (const Case& c : cases) {
        const auto file = (folder.dir / c.golden).string();
        std::vector<std::string> args = {"frame", "--area",  c.area, "--seed",       c.seed, "--pack",
                                         pack,    "--size", c.size, "--screenshot", file};
        for (const std::string& doodad : c.doodads) args.insert(args.end(), {"--doodad", doodad});
        for (const std::string& stat : c.stats) args.insert(args.end(), {"--stat", stat});
        const auto drawn = RunOnPlatform("gl", args, folder.dir.Path());
        ASSERT_EQ(drawn.status, 0) << c.golden << ": " << drawn.out << drawn.err;
        const auto golden = TestSupport::SourceDir() / "tests/golden" / c.golden;
        EXPECT_TRUE(TestSupport::MatchesGolden(file, golden)) << c.golden;
        std::string error;
        EXPECT_TRUE(Platform::DecodePng(TestSupport::ReadFileBytes(file), pictures[c.golden], error)) << error;
    }

    // What the dungeon must show whatever the golden files say: the floor's brown ground
    // and green moss in their own colours (the post-processing hands them on unchanged),
    // a wall block's red top above its shaded side, a dark red decal and a critter on the
    // floor.
    const auto colourAt = [](const Platform::PngImage& image, uint32_t x, uint32_t y) {
        const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const Platform::PngImage& dungeon = pictures["area-sample-dungeon.png"];
    EXPECT_NE(pictures["area-sample-dungeon-labyrinth.png"].rgba, dungeon.rgba);
    // The fireball: bright orange over the floor.
    const auto fire = colourAt(pictures["area-sample-dungeon-projectiles.png"], 204, 147);
    EXPECT_GT(fire[0], fire[2] + 100) << fire[0] << "," << fire[1] << "," << fire[2];
    EXPECT_GT(fire[0], 180);
    ASSERT_EQ(dungeon.width, 320u);
    const auto at = [&](uint32_t x, uint32_t y) { return colourAt(dungeon, x, y); };
    const auto sum = [](std::array<int, 3> c) { return c[0] + c[1] + c[2]; };
    const auto ground = at(110, 90), moss = at(10, 110), top = at(260, 110), side = at(220, 120), decal = at(135, 130);
    EXPECT_TRUE(ground[0] > ground[1] && ground[1] > ground[2] && sum(ground) > 200) << ground[0] << "," << ground[1];
    EXPECT_GT(moss[1], moss[0] + 15);
    EXPECT_GT(moss[1], moss[2] + 15);
    EXPECT_GT(top[0], top[1] + 50);
    EXPECT_LT(sum(side), sum(top) - 60);
    EXPECT_LT(sum(decal), sum(ground) - 40);
    EXPECT_GT(decal[0], decal[1]);
    // A critter (a low dark blue-black box) on the far floor, bluer than the floor around
    // it, which the decals there stain dark red.
    const auto beetle = at(219, 14), floor = at(219, 5);
    EXPECT_GT(beetle[2], beetle[0] + 10) << beetle[0] << "," << beetle[1] << "," << beetle[2];
    EXPECT_GT(beetle[2] - beetle[0], floor[2] - floor[0] + 20) << floor[0] << "," << floor[1] << "," << floor[2];

    // The doodads: the figure, blue as it is, drawn green in its tint; the beetle where the
    // plain dungeon shows the floor, darker and bluer than it.
    const Platform::PngImage& doodads = pictures["area-sample-dungeon-doodads.png"];
    ASSERT_EQ(doodads.width, 320u);
    const auto figure = colourAt(doodads, 178, 95), doodadBeetle = colourAt(doodads, 176, 130);
    EXPECT_GT(figure[1], figure[0] + 40) << figure[0] << "," << figure[1] << "," << figure[2];
    EXPECT_GT(figure[1], figure[2]);
    EXPECT_GT(doodadBeetle[2], doodadBeetle[0] + 10);
    EXPECT_LT(sum(doodadBeetle), sum(at(176, 130)) - 30);

    // The sample area's doodads in their own colours on the brown floor: the pale bones,
    // the crate's light wooden top, the barrel's dark brown side.
    const Platform::PngImage& area = pictures["area-sample-area-doodads.png"];
    ASSERT_EQ(area.width, 640u);
    const auto areaFloor = colourAt(area, 230, 150), bones = colourAt(area, 253, 133), crate = colourAt(area, 360, 190),
               barrel = colourAt(area, 352, 255);
    EXPECT_GT(sum(bones), sum(areaFloor) + 200) << bones[0] << "," << bones[1] << "," << bones[2];
    EXPECT_LT(bones[0] - bones[2], 60);
    EXPECT_GT(sum(crate), sum(areaFloor) + 80);
    EXPECT_TRUE(crate[0] > crate[1] && crate[1] > crate[2]) << crate[0] << "," << crate[1] << "," << crate[2];
    EXPECT_GT(barrel[0], barrel[1] + 30);
    EXPECT_LT(sum(barrel), sum(crate) - 100);

    // Outdoors: the grass's moss green, and the fence blocks' red tops along the top.
    const Platform::PngImage& outdoor = pictures["area-sample-outdoor-800x600.png"];
    ASSERT_EQ(outdoor.width, 800u);
    const auto grass = colourAt(outdoor, 400, 400), fence = colourAt(outdoor, 300, 100);
    EXPECT_GT(grass[1], grass[0] + 15);
    EXPECT_GT(fence[0], fence[1] + 50);
}

// The area's decals are built when their cells come near (at time 0) and have no fade-in
// time: long after the program began they show as they did at its start.
TEST(DkrRender, DecalsStayOnceTheirFadeInIsOver)
{
    ShaderContentFolder folder;
    const auto file = (folder.dir / "later.png").string();
    const auto drawn = RunOnPlatform("gl",
                                     {"frame", "--area", "SampleDungeon", "--seed", "12345", "--pack",
                                      ContentPack().string(), "--time", "600", "--screenshot", file},
                                     folder.dir.Path());
    ASSERT_EQ(drawn.status, 0) << drawn.out << drawn.err;
    EXPECT_TRUE(TestSupport::MatchesGolden(file, TestSupport::SourceDir() / "tests/golden/area-sample-dungeon.png"));
}

// The in-game camera settled on a player: at zoom 1 the eye stands at the default
// offset from the player; at zoom 0 the offset shrinks to 60 percent across and 30
// percent down and the point looked at drops 75 units.
TEST(DkrRender, CameraStandsAtTheZoomedOffsetFromThePlayer)
{
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"camera", "--zoom", "0", "--player", "0", "0", "0"}, "eye -277.2 -277.2 -369.525 target 0 0 -75\n"},
        {{"camera", "--player", "1000", "500", "-78.125", "--zoom", "1"},
         "eye 538 38 -1059.88 target 1000 500 -78.125\n"},
    };
    for (const auto& c : cases) {
        const auto run = RunProgram(Tool(), c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    const std::vector<std::vector<std::string>> bad = {
        {"camera"},
        {"camera", "--zoom", "0.5"},
        {"camera", "--player", "0", "0", "0"},
        {"camera", "--zoom", "1.5", "--player", "0", "0", "0"},
        {"camera", "--zoom", "-0.1", "--player", "0", "0", "0"},
        {"camera", "--zoom", "nan", "--player", "0", "0", "0"},
        {"camera", "--zoom", "0", "--player", "0", "0"},
        {"camera", "--zoom", "0", "--player", "0", "x", "0"},
        {"camera", "--zoom", "0", "--zoom", "1", "--player", "0", "0", "0"},
        {"camera", "--zoom", "0", "--player", "0", "0", "0", "extra"},
    };
    for (const auto& args : bad) {
        const auto run = RunProgram(Tool(), args);
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_NE(run.err.find("usage: dkrrender"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
}

// The performance overlay drawn 10 or 1,000 frames leaves the line drawer holding as
// many strips; bad usage exits 2.
TEST(DkrRender, OverlayHoldsTheSameStripsAfterTenAndAThousandFrames)
{
    const auto ten = RunOnPlatform("headless", {"overlay", "--frames", "10"});
    EXPECT_EQ(ten.status, 0) << ten.err;
    EXPECT_EQ(ten.out, "strips 2\n");
    const auto thousand = RunOnPlatform("headless", {"overlay", "--frames", "1000"});
    EXPECT_EQ(thousand.status, 0) << thousand.err;
    EXPECT_EQ(thousand.out, ten.out);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"overlay"}, {"overlay", "--frames"}, {"overlay", "--frames", "0"},
          {"overlay", "--frames", "-3"}, {"overlay", "--frames", "10x"}, {"overlay", "--frames", "1000001"},
          {"overlay", "--frames", "5", "--frames", "6"}, {"overlay", "--frames", "5", "--screenshot"},
          {"overlay", "--frames", "5", "--loud", "1"}}) {
        const auto run = RunProgram(Tool(), args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_EQ(run.out, "") << args.back();
    }
    TestSupport::TempDir dir;
    const auto unwritable = RunOnPlatform("headless", {"overlay", "--frames", "2", "--screenshot",
                                                       (dir / "missing" / "overlay.png").string()});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.out, "error the screenshot cannot be saved\n");
}

// The overlay's four graphs drawn on OpenGL match their golden picture.
TEST(DkrRender, OverlayGraphsMatchTheirGoldenPicture)
{
    TestSupport::TempDir dir;
    const auto file = (dir / "overlay.png").string();
    const auto drawn = RunOnPlatform("gl", {"overlay", "--frames", "120", "--screenshot", file});
    ASSERT_EQ(drawn.status, 0) << drawn.out << drawn.err;
    EXPECT_EQ(drawn.out, "strips 2\n");
    const auto golden = TestSupport::SourceDir() / "tests/golden/hud-performance-overlay.png";
    EXPECT_TRUE(TestSupport::MatchesGolden(file, golden));
    // What the picture must show whatever the golden file says: the frames' white edges
    // (the frame time graph's top-left corner at (85, 85)) over the clear colour.
    Platform::PngImage image;
    std::string error;
    ASSERT_TRUE(Platform::DecodePng(TestSupport::ReadFileBytes(file), image, error)) << error;
    ASSERT_EQ(image.width, 1024u);
    const auto at = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(150, 85), (std::array<int, 3>{255, 255, 255}));  // the frame time graph's top edge
    EXPECT_EQ(at(85, 150), (std::array<int, 3>{255, 255, 255}));  // and its left edge
    EXPECT_EQ(at(20, 20), (std::array<int, 3>{0x20, 0x28, 0x30}));
}
