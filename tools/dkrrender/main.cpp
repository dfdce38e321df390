// dkrrender: the renderer's tool, over the same helpers and loaders the game uses.
//   dkrrender matrix perspective FOV ASPECT ZN ZF | ortho W H ZN ZF
//            | lookat EX EY EZ AX AY AZ UX UY UZ | axis X Y Z ANGLE
//            | inverse M00 .. M33 | multiply A00 .. A33 B00 .. B33
//       "matrix" and the 16 values row by row (%.9g); a singular inverse prints
//       "singular" and exits 1
//   dkrrender dds FILE [--quality Q] [--ui]    "dds W H LEVELS FORMAT" of the texture as loaded
//   dkrrender font FACE HEIGHT FLAGS           "font HEIGHT ASCENT DESCENT" (FLAGS: 1 bold, 2 italic)
//   dkrrender scene NAME [--pack PACK] [--size WxH] --screenshot FILE
//       draws a fixture scene three frames (320 x 240 by default) on the device that
//       DUSKREACH_PLATFORM names and saves the last back buffer as an 8-bit RGB PNG
//   dkrrender compare A.png B.png [--tolerance N] [--fraction F]
//       "same" when at least F (0.995) of the pixels are within N (3) on every channel
//       (R, G, B, A), else "differ PIXELS MAXDELTA MEAN" and exit 1; unreadable files
//       or different sizes exit 2
//   dkrrender screenshot-name DIR              the file name the next screenshot in DIR takes
//   dkrrender params                           147 lines "ID NAME INPUT" (shader parameter names and
//                                              instance input names, "-" when empty)
// Exit 0 on success, 1 on a content error (one line "error <text>"), 2 on bad usage.
#include "Resource/D3DError.h"
#include "Resource/FontResource.h"
#include "Resource/TextureResource.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/gfx/D3DXMath.h"
#include "platform/gfx/Png.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/Screenshot.h"
#include "Scenes.h"
#include "renderer/ShaderParameter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace Platform;

constexpr const char* kUsage =
    "usage: dkrrender matrix perspective FOV ASPECT ZN ZF | matrix ortho W H ZN ZF\n"
    "       | matrix lookat EX EY EZ AX AY AZ UX UY UZ | matrix axis X Y Z ANGLE\n"
    "       | matrix inverse M00..M33 | matrix multiply A00..A33 B00..B33\n"
    "       | dds FILE [--quality Q] [--ui] | font FACE HEIGHT FLAGS | params\n"
    "       | scene NAME [--pack PACK] [--size WxH] --screenshot FILE\n"
    "       | compare A.png B.png [--tolerance N] [--fraction F] | screenshot-name DIR";

struct Usage {};
struct ContentError {
    std::string text;
};

float Number(const std::string& text)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0') throw Usage{};
    return value;
}

long Integer(const std::string& text, long low, long high)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high) throw Usage{};
    return value;
}

std::vector<float> Numbers(const std::vector<std::string>& args, size_t from, size_t count)
{
    if (args.size() != from + count) throw Usage{};
    std::vector<float> values;
    for (size_t i = from; i < args.size(); ++i) values.push_back(Number(args[i]));
    return values;
}

D3DXMATRIX MatrixOf(const float* values)
{
    D3DXMATRIX m;
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = values[i];
    return m;
}

void PrintMatrix(const D3DXMATRIX& m)
{
    std::printf("matrix");
    for (int i = 0; i < 16; ++i) std::printf(" %.9g", double(m.m[i / 4][i % 4]));
    std::printf("\n");
}

int Matrix(const std::vector<std::string>& args)
{
    if (args.size() < 2) throw Usage{};
    const std::string& kind = args[1];
    D3DXMATRIX m;
    if (kind == "perspective") {
        const auto v = Numbers(args, 2, 4);
        D3DXMatrixPerspectiveFovLH(&m, v[0], v[1], v[2], v[3]);
    } else if (kind == "ortho") {
        const auto v = Numbers(args, 2, 4);
        D3DXMatrixOrthoLH(&m, v[0], v[1], v[2], v[3]);
    } else if (kind == "lookat") {
        const auto v = Numbers(args, 2, 9);
        const D3DXVECTOR3 eye{v[0], v[1], v[2]}, at{v[3], v[4], v[5]}, up{v[6], v[7], v[8]};
        D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    } else if (kind == "axis") {
        const auto v = Numbers(args, 2, 4);
        const D3DXVECTOR3 axis{v[0], v[1], v[2]};
        D3DXMatrixRotationAxis(&m, &axis, v[3]);
    } else if (kind == "inverse") {
        const auto v = Numbers(args, 2, 16);
        const D3DXMATRIX source = MatrixOf(v.data());
        if (D3DXMatrixInverse(&m, nullptr, &source) == nullptr) {
            std::printf("singular\n");
            return 1;
        }
    } else if (kind == "multiply") {
        const auto v = Numbers(args, 2, 32);
        const D3DXMATRIX a = MatrixOf(v.data()), b = MatrixOf(v.data() + 16);
        D3DXMatrixMultiply(&m, &a, &b);
    } else {
        throw Usage{};
    }
    PrintMatrix(m);
    return 0;
}

int Dds(const std::vector<std::string>& args)
{
    if (args.size() < 2) throw Usage{};
    uint32_t quality = 0;
    bool ui = false;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--ui") {
            ui = true;
        } else if (args[i] == "--quality" && i + 1 < args.size()) {
            quality = static_cast<uint32_t>(Integer(args[++i], 0, 1000));
        } else {
            throw Usage{};
        }
    }
    const std::wstring path = WideFromUtf8(args[1]);
    const auto bytes = ReadWholeFile(path);
    if (!bytes) throw ContentError{"cannot read " + args[1]};
    Device device;
    const auto texture = Resource::LoadTextureFromBytes(
        device, *bytes, ui ? Resource::TextureKind::Plain : Resource::TextureKind::QualityAware, quality, path);
    auto* plain = static_cast<IDirect3DTexture9*>(texture.Get());
    D3DSURFACE_DESC desc;
    plain->GetLevelDesc(0, &desc);
    std::printf("dds %u %u %u %s\n", desc.Width, desc.Height, plain->GetLevelCount(), FormatName(desc.Format));
    return 0;
}

int Font(const std::vector<std::string>& args)
{
    if (args.size() != 4) throw Usage{};
    const auto height = static_cast<uint16_t>(Integer(args[2], 1, 4096));
    const auto flags = static_cast<uint16_t>(Integer(args[3], 0, 3));
    Device device;
    Resource::ResourceManager manager;
    Resource::FontResource font(Resource::FontResource::MakeKey(WideFromUtf8(args[1]), height, flags), &manager);
    font.CreateFont(device);
    std::printf("font %d %d %d\n", font.MetricHeight(), font.Ascent(), font.Descent());
    return 0;
}

int Scene(const std::vector<std::string>& args)
{
    if (args.size() < 2) throw Usage{};
    const std::string& name = args[1];
    uint32_t width = 320, height = 240;
    std::string screenshot;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--pack" && i + 1 < args.size()) {
            ++i;  // the fixture scenes built so far need no content
        } else if (args[i] == "--size" && i + 1 < args.size()) {
            const std::string& size = args[++i];
            const size_t x = size.find('x');
            if (x == std::string::npos) throw Usage{};
            width = static_cast<uint32_t>(Integer(size.substr(0, x), 1, 4096));
            height = static_cast<uint32_t>(Integer(size.substr(x + 1), 1, 4096));
        } else if (args[i] == "--screenshot" && i + 1 < args.size()) {
            screenshot = args[++i];
        } else {
            throw Usage{};
        }
    }
    const auto& names = Scenes::Names();
    if (screenshot.empty() || std::find(names.begin(), names.end(), name) == names.end()) throw Usage{};
    if (!Scenes::Built(name)) throw ContentError{"scene " + name + " needs the lit scene and shader content"};
    Gl::UsePlatformFromEnvironmentOrExit();
    Device device;
    if (Failed(device.Reset(SurfaceDescription{width, height, D3DFMT_A8R8G8B8, 0})))
        throw ContentError{"device reset failed"};
    Scenes::Draw(device, name, 3);
    if (Failed(Renderer::SaveBackBuffer(device, WideFromUtf8(screenshot))))
        throw ContentError{"cannot save " + screenshot};
    return 0;
}

struct BadFiles {
    std::string text;
};

PngImage ReadPng(const std::string& path)
{
    const auto bytes = ReadWholeFile(WideFromUtf8(path));
    if (!bytes) throw BadFiles{"cannot read " + path};
    PngImage image;
    std::string error;
    if (!DecodePng(*bytes, image, error)) throw BadFiles{path + ": " + error};
    return image;
}

int Compare(const std::vector<std::string>& args)
{
    if (args.size() < 3) throw Usage{};
    long tolerance = 3;
    double fraction = 0.995;
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--tolerance" && i + 1 < args.size()) {
            tolerance = Integer(args[++i], 0, 255);
        } else if (args[i] == "--fraction" && i + 1 < args.size()) {
            const std::string& text = args[++i];
            char* end = nullptr;
            fraction = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !(fraction >= 0.0 && fraction <= 1.0)) throw Usage{};
        } else {
            throw Usage{};
        }
    }
    const PngImage a = ReadPng(args[1]), b = ReadPng(args[2]);
    if (a.width != b.width || a.height != b.height)
        throw BadFiles{"the pictures differ in size (" + std::to_string(a.width) + "x" + std::to_string(a.height) +
                       " and " + std::to_string(b.width) + "x" + std::to_string(b.height) + ")"};
    const size_t pixels = size_t(a.width) * a.height;
    size_t outside = 0;
    int largest = 0;
    double sum = 0.0;
    for (size_t p = 0; p < pixels; ++p) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) {
            const int delta = std::abs(int(a.rgba[p * 4 + c]) - int(b.rgba[p * 4 + c]));
            worst = std::max(worst, delta);
            sum += delta;
        }
        largest = std::max(largest, worst);
        if (worst > tolerance) ++outside;
    }
    if (pixels == 0 || double(pixels - outside) >= fraction * double(pixels)) {
        std::printf("same\n");
        return 0;
    }
    std::printf("differ %zu %d %.6g\n", outside, largest, sum / double(pixels * 4));
    return 1;
}

int ScreenshotName(const std::vector<std::string>& args)
{
    if (args.size() != 2) throw Usage{};
    std::printf("%s\n", Utf8FromWide(Renderer::NextScreenshotName(WideFromUtf8(args[1]))).c_str());
    return 0;
}

int Params(const std::vector<std::string>& args)
{
    if (args.size() != 1) throw Usage{};
    auto orDash = [](std::string_view text) { return text.empty() ? std::string("-") : std::string(text); };
    for (Renderer::ShaderParameterId id = 0; id < Renderer::kShaderParameterCount; ++id) {
        std::printf("%d %s %s\n", id, orDash(Renderer::ShaderParameterName(id)).c_str(),
                    orDash(Renderer::InstanceInputName(id)).c_str());
    }
    return 0;
}

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty()) throw Usage{};
        if (args[0] == "matrix") return Matrix(args);
        if (args[0] == "dds") return Dds(args);
        if (args[0] == "font") return Font(args);
        if (args[0] == "scene") return Scene(args);
        if (args[0] == "compare") return Compare(args);
        if (args[0] == "screenshot-name") return ScreenshotName(args);
        if (args[0] == "params") return Params(args);
        throw Usage{};
    } catch (const Usage&) {
        std::cerr << kUsage << "\n";
        return 2;
    } catch (const BadFiles& error) {
        std::printf("error %s\n", OneLine(error.text).c_str());
        return 2;
    } catch (const ContentError& error) {
        std::printf("error %s\n", error.text.c_str());
        return 1;
    } catch (const Resource::Exception& error) {
        std::printf("error %s\n", OneLine(Utf8FromWide(error.Details())).c_str());
        return 1;
    } catch (const std::exception& error) {
        std::printf("error %s\n", OneLine(error.what()).c_str());
        return 1;
    }
}
