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
//       DUSKREACH_PLATFORM names and saves the last back buffer as an 8-bit RGB PNG; the
//       lit scenes (lit-box, shadow-basic, shadow-variance, fog, outline) draw the shader
//       content read from PACK, else the sample content; so do the particle scenes
//       (particles-point, -line, -sphere, -circle, -box, -cylinder, -alphatest, -alphablend,
//       -additive, -multiplicative, -subtractive), which also read Art/Textures/Particles/spark.dds;
//       anim-posed-character and anim-trail draw the content's sample figure
//       (Art/Models/Sample/figure.ao) in it; anim-models draws the animated objects of
//       its --model options in a row facing the camera with post-processing, each its
//       clip SECONDS in (0) at SCALE (1), outlined in red when the fifth field is
//       "outline" (as a pointed-at monster); a clip the object lacks exits 1
//   dkrrender compare A.png B.png [--tolerance N] [--fraction F]
//       "same" when at least F (0.995) of the pixels are within N (3) on every channel
//       (R, G, B, and A where a file has one), else "differ PIXELS MAXDELTA MEAN" and exit 1
//       (MEAN: the mean absolute difference over the R, G and B channels of every pixel);
//       unreadable files or different sizes exit 2
//   dkrrender screenshot-name DIR              the file name the next screenshot in DIR takes
//   dkrrender params                           147 lines "ID NAME INPUT" (shader parameter names and
//                                              instance input names, "-" when empty)
//   dkrrender cull FILE    runs a culling script: lines "tree CELL OX OY W H" (first), "item ID X0 Y0 Z0
//       X1 Y1 Z1", "move ID X0 Y0 Z0 X1 Y1 Z1", "remove ID", "view M00 .. M33" (row-vector
//       view-projection) or "sphere X Y Z R" (each replaces the one query's test), "update";
//       prints "tree CELLS DEPTH", then per update "visible N ID..." in ascending order
//   dkrrender blur N MULT MEAN DEV W H [--uniform]   N lines "sample I WEIGHT OX OY" (%.9g)
//   dkrrender compose BASE [ATTACHED]... --blend N [--shadow 0|1|2] [--sm2] [--instancing]
//            [--option 0|1] [--scene SET] [--env SET]
//       the programs of a draw call on the BASE set with the ATTACHED sets: "description
//       0x<hash> BLEND", then per program "program KIND NAME ShaderProgram/<key>", "vs ...",
//       "ps ...", "macros ...", "profiles VS PS". A SET file holds lines "name N",
//       "flags F", "fragment STAGE NAME", "remove NAME", "macro NAME", "blend MODE",
//       "order N", "param ID".
//   dkrrender material FILE                    the material as read (texture paths relative to the
//       working folder): "material BLEND ADDRU ADDRV EXPONENT 0xMINIMAP FACTOR TILED ROOF MARKER",
//       "textures COLOUR NORMAL SPECULAR NORMALSPECULAR", "source \"TEXT\"", "shader \"TEXT\""
//   dkrrender mesh FILE                        a tile mesh (FILE as named; what it names is content):
//       "mesh VARIANT FORMAT", then "normal FIRST COUNT \"MATERIAL\" BOX" per normal segment,
//       "ground FIRST COUNT \"MASK\" BOX" per ground segment (BOX: minimum then maximum corner,
//       %.9g) and "light KIND 0xCOLOUR X Y Z RANGE SHADOWS" per light
//   dkrrender ground X Y M0:G0:W0 M1:G1:W1 M2:G2:W2 M3:G3:W3 [--centre M] [--mask]
//       the layout of a tile from its corners' material paths, ground indices and data bytes:
//       "layout NAME invert F", "materials M..", "blend1 A0..A3 B0..B3", "blend2 .." (%.9g)
//   dkrrender minimap-layout | minimap-explored | minimap | mtp-name: see Minimap.cpp
//   dkrrender frame --area AREA --seed N [--pack PACK] [--frames K] [--size WxH] [--time S] [--out DIR]
//            [--screenshot FILE] [--doodad ...]... [--stat ID=VALUE]...
//       the area loaded through the client world and drawn K (3) frames, 320 x 240 by default,
//       with the scene's clock at S (0) seconds since the program began,
//       with the server's area stats (non-zero, each id once: 1042=1 a labyrinth):
//       "Tile hash: H", "Doodad hash: D", "programs composed C compiled K failed F",
//       "cache hits H misses M", "layer L draws N" for L = 1..9, "cells visible V", "decals N",
//       "critters N"; DIR/drawcalls.json lists the last frame's draws (layer, program, textures,
//       world transform); exit 1 when the area does not load or a program fails
//   dkrrender camera --zoom Z --player X Y Z
//       "eye X Y Z target X Y Z" (%.6g): the in-game camera settled on a player at render
//       position (X, Y) and render height Z (up is -z) at zoom Z (0 closest, 1 farthest)
//   dkrrender overlay --frames N [--screenshot FILE]
//       the performance overlay drawn N frames (1024 x 448) on the device DUSKREACH_PLATFORM
//       names, over a fixed sequence of samples: "strips K", the strips the line drawer
//       holds after the last frame; --screenshot saves the last back buffer as a PNG
// Exit 0 on success, 1 on a content error (one line "error <text>"), 2 on bad usage.
#include "AnimScenes.h"
#include "CameraCommand.h"
#include "Frame.h"
#include "MinimapCommands.h"
#include "Overlay.h"
#include "Scenes.h"
#include "support/ToolPack.h"
#include "support/ToolUsage.h"

#include "Mesh/PlacedLight.h"
#include "Mesh/TileMesh.h"
#include "Resource/D3DError.h"
#include "Resource/FontResource.h"
#include "Resource/TextureResource.h"
#include "file/NamedFile.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/gfx/D3DXMath.h"
#include "platform/gfx/Png.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/CullingQuadtree.h"
#include "renderer/DrawCall.h"
#include "renderer/GaussianBlur.h"
#include "renderer/GroundLayout.h"
#include "renderer/Material.h"
#include "renderer/Screenshot.h"
#include "renderer/ShaderParameter.h"
#include "shaders/ShaderProgramLibrary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Platform;

const Tools::ToolUsage kUsage("dkrrender", {
    {"matrix perspective FOV ASPECT ZN ZF | ortho W H ZN ZF | lookat EX EY EZ AX AY AZ UX UY UZ | axis X Y Z ANGLE | "
     "inverse M00..M33 | multiply A00..A33 B00..B33",
     "a matrix of the renderer's helpers, row by row"},
    {"dds FILE [--quality Q] [--ui]", "a texture's size, levels and format as loaded"},
    {"font FACE HEIGHT FLAGS", "a font's height, ascent and descent"},
    {"params", "the shader parameter and instance input names"},
    {"cull FILE", "a culling script's visible items after each update"},
    {"blur N MULT MEAN DEV W H [--uniform]", "a blur's samples and weights"},
    {"compose BASE [ATTACHED]... --blend N [--shadow 0|1|2] [--sm2] [--instancing] [--option 0|1] [--scene SET] "
     "[--env SET]",
     "the shader programs of a draw call"},
    {"material FILE", "a material as read"},
    {"mesh FILE", "a tile mesh's segments and lights"},
    {"ground X Y M0:G0:W0 M1:G1:W1 M2:G2:W2 M3:G3:W3 [--centre M] [--mask]", "the ground layout of a tile"},
    {"scene NAME [--model PATH[,CLIP[,SECONDS[,SCALE[,outline]]]]]... [--pack PACK] [--size WxH] --screenshot FILE",
     "a fixture scene drawn and saved as a PNG (--model for anim-models)"},
    {"compare A.png B.png [--tolerance N] [--fraction F]", "whether two pictures are the same within a tolerance"},
    {"screenshot-name DIR", "the file name the next screenshot in DIR takes"},
    {"minimap-layout W H", "a minimap's quads and drawing order"},
    {"minimap-explored W H OUT [--set X,Y]...", "writes an explored-state file"},
    {"minimap --area AREA --seed N [--pack PACK] --out DIR [--screenshot FILE]", "an area's minimap atlas"},
    {"mtp-name PATH", "the minimap tile pack of a tile path"},
    {"frame --area AREA --seed N [--pack PACK] [--frames K] [--size WxH] [--time S] [--out DIR] [--screenshot FILE] "
     "[--doodad DX,DY,R,G,B,A,FILE]... [--stat ID=VALUE]...",
     "an area of the content drawn through the client's frame, with doodads of files placed from the start in a tint"},
    {"camera --zoom Z --player X Y Z", "the in-game camera settled on a player"},
    {"overlay --frames N [--screenshot FILE]", "the performance overlay drawn over sample frames"},
});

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

// A fragment-set file read into a set, the ids of its "param" lines beside it. The
// texts the set points to live in `texts`.
struct SetFile {
    Renderer::FragmentSet set{""};
    std::vector<int32_t> params;
};

SetFile ReadSetFile(const std::string& path, std::deque<std::string>& texts)
{
    const auto bytes = ReadWholeFile(WideFromUtf8(path));
    if (!bytes) throw ContentError{"cannot read " + path};
    SetFile file;
    file.set = Renderer::FragmentSet(std::filesystem::path(path).stem().string());
    std::istringstream lines(std::string(bytes->begin(), bytes->end()));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        std::string word, extra;
        if (!(words >> word)) continue;
        const auto fail = [&] { return ContentError{path + " line " + std::to_string(number) + ": " + line}; };
        const auto integer = [&](long low, long high) {
            std::string text;
            if (!(words >> text)) throw fail();
            char* end = nullptr;
            const long value = std::strtol(text.c_str(), &end, 10);
            if (*end != '\0' || value < low || value > high) throw fail();
            return static_cast<int32_t>(value);
        };
        const auto text = [&] {
            std::string value;
            if (!(words >> value)) throw fail();
            return texts.emplace_back(std::move(value)).c_str();
        };
        Renderer::FragmentSet& set = file.set;
        if (word == "name") {
            const Renderer::FragmentSet named(text());
            set.name = named.name;
            set.hash = named.hash;
        } else if (word == "flags") {
            set.flags = static_cast<uint8_t>(integer(0, 255));
        } else if (word == "fragment") {
            const int32_t stage = integer(0, 10);
            set.fragments.push_back({stage, text()});
        } else if (word == "remove") {
            set.removals.push_back(text());
        } else if (word == "macro") {
            set.macros.push_back(text());
        } else if (word == "blend") {
            set.hasForcedBlend = true;
            set.forcedBlendMode = integer(0, 9);
        } else if (word == "order") {
            set.drawOrder = integer(0, 255);
        } else if (word == "param") {
            file.params.push_back(integer(0, Renderer::kShaderParameterCount - 1));
        } else {
            throw fail();
        }
        if (words >> extra) throw fail();
    }
    return file;
}

// Slots holding a parameter under the ids; they only name the instance variants.
std::vector<std::unique_ptr<Renderer::ParameterSlot>> MakeSlots(const std::vector<int32_t>& ids)
{
    static const Renderer::FloatParameter value;
    std::vector<std::unique_ptr<Renderer::ParameterSlot>> slots;
    for (int32_t id : ids) slots.push_back(std::make_unique<Renderer::ParameterSlot>(id, Renderer::SlotInstance::Plain, &value));
    return slots;
}

int Compose(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    std::optional<int> blend;
    std::string scenePath, environmentPath;
    Settings::DisplaySettings settings;
    settings.shadowType = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--blend" && hasValue) {
            blend = static_cast<int>(Integer(args[++i], 0, 9));
        } else if (a == "--shadow" && hasValue) {
            settings.shadowType = static_cast<int32_t>(Integer(args[++i], 0, 2));
        } else if (a == "--option" && hasValue) {
            settings.programOption = static_cast<int32_t>(Integer(args[++i], 0, 1));
        } else if (a == "--scene" && hasValue) {
            scenePath = args[++i];
        } else if (a == "--env" && hasValue) {
            environmentPath = args[++i];
        } else if (a == "--sm2") {
            settings.shaderModel3 = false;
        } else if (a == "--instancing") {
            settings.instancing = true;
        } else if (a.starts_with("--")) {
            throw Usage{};
        } else {
            files.push_back(a);
        }
    }
    if (files.empty() || !blend) throw Usage{};

    std::deque<std::string> texts;
    std::deque<SetFile> sets;
    for (const std::string& path : files) sets.push_back(ReadSetFile(path, texts));
    Renderer::DrawCall drawCall(sets.front().set);
    auto ownSlots = MakeSlots(sets.front().params);
    for (auto& slot : ownSlots) drawCall.LinkSlot(*slot);
    drawCall.SetBlendMode(*blend);
    std::vector<std::unique_ptr<Renderer::EffectFeature>> features;
    std::vector<std::vector<std::unique_ptr<Renderer::ParameterSlot>>> featureSlots;
    for (size_t i = 1; i < sets.size(); ++i) {
        auto& feature = *features.emplace_back(std::make_unique<Renderer::EffectFeature>(sets[i].set));
        auto& slots = featureSlots.emplace_back(MakeSlots(sets[i].params));
        std::stable_sort(slots.begin(), slots.end(), [](auto& a, auto& b) { return a->Id() < b->Id(); });
        for (auto slot = slots.rbegin(); slot != slots.rend(); ++slot) {
            (*slot)->next = feature.slots;
            feature.slots = slot->get();
        }
        drawCall.AddFragmentSet(feature);
    }

    std::vector<Renderer::SceneFragmentSet> sceneSets;
    if (!scenePath.empty()) sceneSets.push_back({ReadSetFile(scenePath, texts).set, false});
    if (!environmentPath.empty()) sceneSets.push_back({ReadSetFile(environmentPath, texts).set, true});
    Renderer::ShaderProgramLibrary library;
    Renderer::ShaderProgramDescription& description = library.GetDescription(drawCall);
    Renderer::ComposeShaderProgram(description, settings, nullptr, sceneSets);

    std::printf("description 0x%08X %d\n", description.set.hash, int(description.blendMode));
    using Program = Renderer::ShaderProgramDescription::Program;
    const std::pair<const char*, Program> kinds[] = {{"lit", Program::Lit},
                                                     {"shadow", Program::Shadow},
                                                     {"instanced-lit", Program::InstancedLit},
                                                     {"instanced-shadow", Program::InstancedShadow}};
    for (const auto& [kind, slot] : kinds) {
        const Renderer::ShaderProgram* program = description.programs[slot].Get();
        if (program == nullptr) continue;
        const Renderer::ShaderProgramDefinition& d = program->Definition();
        std::printf("program %s %s %s\n", kind, d.name.c_str(), Utf8FromWide(program->Name()).c_str());
        const auto list = [](const char* label, const std::vector<std::string>& names) {
            std::string line = label;
            for (const std::string& name : names) line += " " + name;
            std::printf("%s\n", line.c_str());
        };
        list("vs", d.vertexFragments);
        list("ps", d.pixelFragments);
        std::vector<std::string> macros;
        for (const auto& [name, value] : d.macros) macros.push_back(name);
        list("macros", macros);
        std::printf("profiles %s %s\n", d.vertexProfile.c_str(), d.pixelProfile.c_str());
    }
    return 0;
}

// PATH[,CLIP[,SECONDS[,SCALE[,outline]]]]
Scenes::PosedModel PosedModelFrom(const std::string& text)
{
    std::vector<std::string> fields(1);
    for (const char c : text) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    if (fields.size() > 5 || fields[0].empty()) throw Usage{};
    Scenes::PosedModel model;
    model.path = fields[0];
    if (fields.size() > 1) model.animation = fields[1];
    if (fields.size() > 2) model.seconds = Number(fields[2]);
    if (fields.size() > 3) model.scale = Number(fields[3]);
    if (fields.size() > 4) {
        if (fields[4] != "outline") throw Usage{};
        model.outlined = true;
    }
    if (model.seconds < 0 || model.seconds > 60 || model.scale <= 0 || model.scale > 100) throw Usage{};
    return model;
}

int Scene(const std::vector<std::string>& args)
{
    if (args.size() < 2) throw Usage{};
    const std::string& name = args[1];
    uint32_t width = 320, height = 240;
    std::string screenshot, pack;
    std::vector<Scenes::PosedModel> models;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--model" && i + 1 < args.size() && name == "anim-models") {
            models.push_back(PosedModelFrom(args[++i]));
        } else if (args[i] == "--pack" && i + 1 < args.size()) {
            pack = args[++i];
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
    if (name == "anim-models" && models.empty()) throw Usage{};
    const auto& names = Scenes::Names();
    const bool animated = Scenes::IsAnimScene(name);
    if (screenshot.empty() || (!animated && std::find(names.begin(), names.end(), name) == names.end())) throw Usage{};
    if (!animated && !Scenes::Built(name)) throw ContentError{"scene " + name + " is not built yet"};
    if (!pack.empty() && !std::filesystem::is_regular_file(pack)) throw ContentError{"cannot read " + pack};
    // Content comes from the pack named, else from the sample content.
    const Tools::ProcessPackScope packScope(animated || Scenes::NeedsContent(name) ? WideFromUtf8(pack)
                                                                                    : std::wstring());
    Gl::UsePlatformFromEnvironmentOrExit();
    Device device;
    if (Failed(device.Reset(SurfaceDescription{width, height, D3DFMT_A8R8G8B8, 0})))
        throw ContentError{"device reset failed"};
    if (animated)
        Scenes::DrawAnimScene(device, name, 3, models);
    else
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
    const PictureDifference difference = ComparePictures(a, b, int(tolerance));
    if (difference.Within(fraction)) {
        std::printf("same\n");
        return 0;
    }
    std::printf("differ %zu %d %.6g\n", difference.outside, difference.largest, difference.mean);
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

// An item of a culling script.
struct ScriptItem : Renderer::CullingNode {
    ~ScriptItem() { Detach(); }
};

// The script's one query as the kind asked for, replacing one of the other kind.
template <class Q> Q& QueryOfKind(std::unique_ptr<Renderer::CullingQuery>& query, Renderer::CullingQuadtree& tree)
{
    if (auto* same = dynamic_cast<Q*>(query.get())) return *same;
    query.reset();
    auto made = std::make_unique<Q>(tree, nullptr);
    Q& kind = *made;
    query = std::move(made);
    return kind;
}

int Cull(const std::vector<std::string>& args)
{
    if (args.size() != 2) throw Usage{};
    std::ifstream file(args[1]);
    if (!file) throw ContentError{"cannot read " + args[1]};
    std::unique_ptr<Renderer::CullingQuadtree> tree;
    std::map<uint32_t, std::unique_ptr<ScriptItem>> items;
    std::unique_ptr<Renderer::CullingQuery> query;   // destroyed before the items and the tree
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        auto numbers = [&](size_t count) {
            std::vector<float> v(count);
            for (float& x : v)
                if (!(in >> x)) throw ContentError{where + "expected " + std::to_string(count) + " numbers"};
            std::string extra;
            if (in >> extra) throw ContentError{where + "unexpected \"" + extra + "\""};
            return v;
        };
        auto id = [&] {
            long long value = -1;
            if (!(in >> value) || value < 0 || value > 0xFFFFFFFFll) throw ContentError{where + "expected an id"};
            return uint32_t(value);
        };
        if (word == "tree") {
            if (tree) throw ContentError{where + "a second tree"};
            const auto v = numbers(5);
            tree = std::make_unique<Renderer::CullingQuadtree>(v[0], v[1], v[2], v[3], v[4]);
            std::printf("tree %u %d\n", tree->CellsPerSide(), tree->Depth());
            continue;
        }
        if (!tree) throw ContentError{where + "no tree yet"};
        if (word == "item" || word == "move") {
            const uint32_t key = id();
            const auto v = numbers(6);
            auto& item = items[key];
            if ((word == "item") == bool(item))
                throw ContentError{where + (item ? "item " : "no item ") + std::to_string(key)};
            if (!item) item = std::make_unique<ScriptItem>();
            item->box.values = {v[0], v[1], v[2], v[3], v[4], v[5]};
            if (item->tree == nullptr)
                item->Attach(*tree);
            else
                item->Update();
        } else if (word == "remove") {
            const uint32_t key = id();
            if (items.erase(key) == 0) throw ContentError{where + "no item " + std::to_string(key)};
        } else if (word == "view") {
            const auto v = numbers(16);
            Renderer::Frustum frustum;
            frustum.Build(MatrixOf(v.data()));
            QueryOfKind<Renderer::FrustumQuery>(query, *tree).SetFrustum(frustum);
        } else if (word == "sphere") {
            const auto v = numbers(4);
            QueryOfKind<Renderer::SphereQuery>(query, *tree).SetSphere({v[0], v[1], v[2]}, v[3] * v[3]);
        } else if (word == "update") {
            numbers(0);
            std::vector<uint32_t> visible;
            if (query) {
                query->Update();
                for (const auto& [key, item] : items)
                    if (query->Visible().count(item.get())) visible.push_back(key);
            }
            std::printf("visible %zu", visible.size());
            for (const uint32_t key : visible) std::printf(" %u", key);
            std::printf("\n");
        } else {
            throw ContentError{where + "unknown command \"" + word + "\""};
        }
    }
    query.reset();
    items.clear();
    return 0;
}

int Blur(const std::vector<std::string>& args)
{
    if (args.size() != 7 && args.size() != 8) throw Usage{};
    if (args.size() == 8 && args[7] != "--uniform") throw Usage{};
    const auto count = static_cast<uint32_t>(Integer(args[1], 0, 4096));
    const auto width = static_cast<uint32_t>(Integer(args[5], 1, 1 << 20));
    const auto height = static_cast<uint32_t>(Integer(args[6], 1, 1 << 20));
    const Renderer::GaussianBlur blur(Number(args[2]), Number(args[3]), Number(args[4]), count, args.size() == 8);
    const auto samples = blur.Samples(width, height);
    for (size_t i = 0; i < samples.size(); ++i)
        std::printf("sample %zu %.9g %.9g %.9g\n", i, double(samples[i].weight), double(samples[i].offsetX),
                    double(samples[i].offsetY));
    return 0;
}

int MaterialCommand(const std::vector<std::string>& args)
{
    if (args.size() != 2) throw Usage{};
    const std::wstring path = WideFromUtf8(args[1]);
    const auto bytes = ReadWholeFile(path);
    if (!bytes) throw ContentError{"cannot read " + args[1]};
    std::wstring text = WideFromUtf16Le(*bytes);
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    std::wistringstream in(text);
    Materials::Material m(path);
    Materials::ReadMaterial(in, path, m);
    std::printf("material %d %d %d %.9g 0x%08X %.9g %d %d %d\n", m.blendMode, m.addressU, m.addressV,
                double(m.specularExponent.value), m.minimapColour, double(m.minimapColourFactor), m.tiled.value != 0,
                int(m.roofSection), int(m.mapMarker));
    std::printf("textures %zu %zu %zu %zu\n", m.colourTexturePaths.size(), m.normalTexturePaths.size(),
                m.specularTexturePaths.size(), m.normalSpecularTexturePaths.size());
    std::printf("source \"%s\"\n", Utf8FromWide(m.sourceTextures).c_str());
    std::printf("shader \"%s\"\n", Utf8FromWide(m.shaderType).c_str());
    return 0;
}

void PrintSegment(const char* kind, const Mesh::TileMeshSegment& segment, const std::wstring& name)
{
    std::printf("%s %u %u \"%s\"", kind, segment.startIndex, segment.indexCount, Utf8FromWide(name).c_str());
    for (float v : segment.box.values) std::printf(" %.9g", double(v));
    std::printf("\n");
}

int MeshCommand(const std::vector<std::string>& args)
{
    if (args.size() != 2) throw Usage{};
    Device device;
    Resource::ResourceManager textures;
    Mesh::TileMeshLoaders loaders;
    // Masks are named, not loaded: a texture resource without a device holds its path.
    loaders.texture = [&](const std::wstring& path) {
        if (auto found = textures.FindHandle<Resource::TextureResource>(path)) return found;
        return Resource::Handle<Resource::TextureResource>(
            textures.Add(std::make_unique<Resource::TextureResource>(path, &textures)));
    };
    Mesh::TileMesh mesh;
    // The file as named; what it names in turn (a binary, materials) is content.
    const std::wstring path = WideFromUtf8(args[1]);
    std::unique_ptr<File::FileStream> stream;
    try {
        stream = File::OpenNamedFileStream(path);
    } catch (const File::FileNotFound&) {
        throw ContentError{"Error: File not found: " + args[1]};
    }
    Mesh::ReadTileMesh(mesh, device, *stream, path, loaders);
    static const char* const kVariants[] = {"R", "D1", "D2"};
    std::printf("mesh %s %d\n", kVariants[int(mesh.variant)], mesh.groundVertexFormat);
    for (const Mesh::TileMeshSegment& segment : mesh.normalSegments) PrintSegment("normal", segment, segment.materialPath);
    for (const Mesh::TileMeshSegment& segment : mesh.groundSegments)
        PrintSegment("ground", segment, segment.groundMask.texture ? segment.groundMask.texture->Path() : L"");
    for (const Mesh::TileLightRecord& record : mesh.lights) {
        const Mesh::LightDescription light = Mesh::ReadLightDescription(record);
        std::printf("light %u 0x%06X %.9g %.9g %.9g %.9g %u\n", light.kind, light.colour & 0xFFFFFF,
                    double(light.position.x), double(light.position.y), double(light.position.z),
                    double(light.Range()), unsigned(light.flags));
    }
    return 0;
}

// Materials named by path: the layouts compare them by identity, one resource a path.
struct NamedMaterials {
    Resource::ResourceManager manager;
    Resource::ResourceHandle Get(const std::string& path)
    {
        const std::wstring name = WideFromUtf8(path);
        if (Resource::LoadedResource* found = manager.Find(name)) return Resource::ResourceHandle(found);
        return Resource::ResourceHandle(manager.Add(std::make_unique<Resource::LoadedResource>(name, &manager)));
    }
};

void PrintBlend(const char* name, const Renderer::DrawCalls::Terrain::BlendTransform& t)
{
    std::printf("%s %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", name, double(t.a.x), double(t.a.y), double(t.a.z),
                double(t.a.w), double(t.b.x), double(t.b.y), double(t.b.z), double(t.b.w));
}

int Ground(const std::vector<std::string>& args)
{
    if (args.size() < 7) throw Usage{};
    const auto x = static_cast<int32_t>(Integer(args[1], -1000000, 1000000));
    const auto y = static_cast<int32_t>(Integer(args[2], -1000000, 1000000));
    NamedMaterials materials;
    std::array<Resource::ResourceHandle, 4> corners;
    std::array<uint8_t, 4> indices{};
    std::array<uint8_t, 4> data{};
    for (size_t c = 0; c < 4; ++c) {
        const std::string& corner = args[3 + c];
        const size_t second = corner.rfind(':');
        const size_t first = second == std::string::npos || second == 0 ? std::string::npos : corner.rfind(':', second - 1);
        if (first == std::string::npos || first == 0) throw Usage{};
        corners[c] = materials.Get(corner.substr(0, first));
        indices[c] = static_cast<uint8_t>(Integer(corner.substr(first + 1, second - first - 1), 0, 255));
        data[c] = static_cast<uint8_t>(Integer(corner.substr(second + 1), 0, 255));
    }
    Resource::ResourceHandle centre;
    bool mask = false;
    for (size_t i = 7; i < args.size(); ++i) {
        if (args[i] == "--mask")
            mask = true;
        else if (args[i] == "--centre" && i + 1 < args.size())
            centre = materials.Get(args[++i]);
        else
            throw Usage{};
    }
    namespace T = Renderer::DrawCalls::Terrain;
    T::GroundLayoutDescription d;
    try {
        d = T::ChooseGroundLayout(corners, centre, mask, indices, data, x, y, float(x), float(y));
    } catch (const T::MaterialLayoutUnsupported& error) {
        std::printf("error %s\n", error.what());
        return 1;
    }
    std::printf("layout %s invert %d\nmaterials", std::string(T::GroundLayoutName(d.layout)).c_str(), int(d.invert));
    for (int i = 0; i < T::GroundLayoutMaterials(d.layout); ++i)
        std::printf(" %s", Utf8FromWide(d.materials[size_t(i)].Get()->Name()).c_str());
    std::printf("\n");
    PrintBlend("blend1", d.blend1);
    PrintBlend("blend2", d.blend2);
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
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    // The sample content wherever the tool runs from: the working folder's own, else the
    // build's pack.
    const Tools::ProcessPackScope content(L"");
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
        if (args[0] == "cull") return Cull(args);
        if (args[0] == "blur") return Blur(args);
        if (args[0] == "compose") return Compose(args);
        if (args[0] == "material") return MaterialCommand(args);
        if (args[0] == "mesh") return MeshCommand(args);
        if (args[0] == "ground") return Ground(args);
        if (MinimapCommands::Handles(args[0])) {
            const int status = MinimapCommands::Run(args);
            return status == 2 ? kUsage.Bad() : status;
        }
        if (args[0] == "frame") return DkrRender::Frame(args);
        if (args[0] == "camera") return DkrRender::Camera(args);
        if (args[0] == "overlay") return DkrRender::Overlay(args);
        throw Usage{};
    } catch (const DkrRender::CameraUsage&) {
        return kUsage.Bad();
    } catch (const DkrRender::OverlayUsage&) {
        return kUsage.Bad();
    } catch (const DkrRender::FrameUsage&) {
        return kUsage.Bad();
    } catch (const Usage&) {
        return kUsage.Bad();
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
