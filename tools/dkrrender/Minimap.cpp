// dkrrender's minimap commands, over the game's minimap and its atlas building:
//   dkrrender minimap-layout W H
//       "quads N index-bits B explored-bytes E", then "order" and the cells "X,Y" in
//       drawing order
//   dkrrender minimap-explored W H OUT [--set X,Y]...
//       writes the explored-state file of a W x H area (every cell its own group) with
//       the cells explored (quad 0 always)
//   dkrrender minimap --area AREA --seed N [--pack PACK] --out DIR [--screenshot FILE]
//       generates the area, builds its minimap on a headless device (content from PACK,
//       else the working folder), marks the 7 x 7 cells around the player's start (the
//       first waypoint generation places, else the middle of the area) explored and
//       writes DIR/minimap-atlas.png (the atlas, 8-bit RGBA) and DIR/explored.bin;
//       prints "atlas W H tiles T" and "explored-bytes E". With --screenshot, the whole
//       area explored is drawn centred on the start (zoom 1, no markers) on the device
//       DUSKREACH_PLATFORM names (320 x 240) and saved as an 8-bit RGB PNG
//   dkrrender mtp-name PATH                    the minimap tile pack of a tile path
// Exit 0 on success, 1 on a content error (one line "error <text>"), 2 on bad usage.
#include "MinimapCommands.h"

#include "support/ToolArgs.h"
#include "support/ToolPack.h"

#include "Resource/Exception.h"
#include "animation/GraphicsResources.h"
#include "app/Log.h"
#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/gfx/D3DXTexture.h"
#include "platform/gfx/Png.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/Screenshot.h"
#include "renderer/terrain/Minimap.h"
#include "terrain/Generation.h"
#include "terrain/generation/Layouts.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace MinimapCommands {

namespace {

struct Usage {};
struct ContentError {
    std::string text;
};

int32_t Side(const std::string& text)
{
    const auto value = Tools::WholeNumber(text, 0, Terrain::MaxTileMapSide);
    if (!value) throw Usage{};
    return static_cast<int32_t>(*value);
}

// W and H of an area the tile map can hold.
std::pair<int32_t, int32_t> Size(const std::string& w, const std::string& h)
{
    const int32_t width = Side(w), height = Side(h);
    if (int64_t(width) * height >= Terrain::MaxTileMapCells) throw Usage{};
    return {width, height};
}

int Layout(const std::vector<std::string>& args)
{
    if (args.size() != 3) throw Usage{};
    const auto [width, height] = Size(args[1], args[2]);
    const auto order = Renderer::MinimapDrawingOrder(width, height);
    std::printf("quads %zu index-bits %d explored-bytes %u\norder", order.size(),
                Renderer::MinimapUses32BitIndices(width, height) ? 32 : 16,
                Renderer::MinimapExploredBytes(width, height));
    for (const Utility::Point& cell : order) std::printf(" %d,%d", cell.x, cell.y);
    std::printf("\n");
    return 0;
}

// The explored file must be there and whole after the minimap went.
void CheckWritten(const std::wstring& path, int32_t width, int32_t height)
{
    const auto written = Platform::ReadWholeFile(path);
    if (!written || written->size() != Renderer::MinimapExploredBytes(width, height))
        throw ContentError{"cannot write " + Platform::Utf8FromWide(path)};
}

int Explored(const std::vector<std::string>& args)
{
    if (args.size() < 4) throw Usage{};
    const auto [width, height] = Size(args[1], args[2]);
    const std::wstring out = Platform::WideFromUtf8(args[3]);
    std::vector<Utility::Point> cells;
    for (size_t i = 4; i < args.size(); i += 2) {
        if (args[i] != "--set" || i + 1 >= args.size()) throw Usage{};
        const std::string& cell = args[i + 1];
        const size_t comma = cell.find(',');
        if (comma == std::string::npos) throw Usage{};
        const auto x = Tools::WholeNumber(cell.substr(0, comma), 0, width - 1);
        const auto y = Tools::WholeNumber(cell.substr(comma + 1), 0, height - 1);
        if (!x || !y) throw Usage{};
        cells.push_back({int32_t(*x), int32_t(*y)});
    }
    Platform::DeleteFile(out);
    {
        const Terrain::TileMap map(width, height);
        Renderer::Minimap minimap(map, out, {});
        for (const Utility::Point& c : cells) minimap.MarkExplored(c.x, c.y, c.x, c.y);
    }
    CheckWritten(out, width, height);
    return 0;
}

// Keeps where the first waypoint stands; the tool makes no game objects.
class StartFinder : public Terrain::MapObjectFactory {
public:
    Terrain::ObjectSide SideOf(const std::wstring&) override { return Terrain::ObjectSide::Both; }
    Terrain::TileObject* CreateObject(const std::wstring& typePath, const Resource::ResourceHandle&,
                                      const std::wstring&, const Terrain::MapObjectPose& pose, bool) override
    {
        if (!start && typePath.ends_with(L"Waypoint"))
            start = Utility::Point{static_cast<int32_t>(pose.x / 250.0f), static_cast<int32_t>(pose.y / 250.0f)};
        return nullptr;
    }
    void ClearObjects() override { start.reset(); }

    std::optional<Utility::Point> start;
};

// Says nothing of generation's progress.
class QuietLog : public Utility::LogSink {
public:
    QuietLog() : LogSink("dkrrender", 0) {}
    void Write(const Utility::LogStamp&, std::wstring_view) override {}
};

void WriteAtlasPng(const Renderer::MinimapTilePack& atlas, const std::filesystem::path& file)
{
    const auto pixels = Platform::DecodeDxt1(atlas.texture->Level(0).Bytes(), atlas.width, atlas.height);
    std::vector<uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    for (const uint32_t p : pixels) rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    const auto png = Platform::EncodePng(atlas.width, atlas.height, 4, rgba);
    if (png.empty() || !Platform::ReplaceFile(file.wstring(), png)) throw ContentError{"cannot write " + file.string()};
}

// The whole area explored, centred on the start, on a minimap of its own (the explored
// file stays as marked).
void DrawWholeArea(Platform::Device& device, const Terrain::TileMap& map, Utility::Point start, const std::string& file)
{
    Renderer::Minimap minimap(map, L"", Animation::GetMinimapLoaders());
    minimap.OnDeviceCreated(device);
    minimap.OnDeviceReset(device, 320, 240);
    minimap.alpha = 1.0f;
    minimap.MarkExplored(0, 0, map.Width() - 1, map.Height() - 1);
    const float x = float(start.x) * 250.0f + 125.0f, y = float(start.y) * 250.0f + 125.0f;
    device.Clear(Platform::D3DCLEAR_TARGET, 0xFF202830, 1.0f, 0);
    device.BeginScene();
    minimap.Draw(x, y, 0.0f, 0.0f, 0.0f, 1.0f, {});
    device.EndScene();
    if (Platform::Failed(Renderer::SaveBackBuffer(device, Platform::WideFromUtf8(file))))
        throw ContentError{"cannot save " + file};
    minimap.OnDeviceLost();
}

int MinimapOfArea(const std::vector<std::string>& args)
{
    std::string area, pack, out, screenshot;
    std::optional<uint32_t> seed;
    for (size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size() || args[i + 1].empty()) throw Usage{};
        const std::string& value = args[i + 1];
        std::string* field = args[i] == "--area" ? &area : args[i] == "--pack" ? &pack : args[i] == "--out" ? &out : args[i] == "--screenshot" ? &screenshot : nullptr;
        if (args[i] == "--seed") {
            const auto number = Tools::WholeNumber(value, 0, UINT32_MAX);
            if (!number || seed) throw Usage{};
            seed = static_cast<uint32_t>(*number);
        } else if (field == nullptr || !field->empty()) {
            throw Usage{};
        } else {
            *field = value;
        }
    }
    if (area.empty() || out.empty() || !seed) throw Usage{};
    if (!pack.empty() && !std::filesystem::is_regular_file(pack)) throw ContentError{"cannot read " + pack};
    const std::filesystem::path folder(out);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    if (!std::filesystem::is_directory(folder)) throw ContentError{"cannot make " + out};

    const Tools::ProcessPackScope opened(Platform::WideFromUtf8(pack));
    const auto areas = Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager());
    Terrain::TileMap map;
    StartFinder objects;
    map.objectFactory = &objects;
    Terrain::GenerationParameters parameters;
    parameters.seed = *seed;
    parameters.requestedArea = Platform::WideFromUtf8(area);
    parameters.worldArea = areas->FindById(parameters.requestedArea);
    Terrain::GenerationContext context(map, parameters);
    context.layouts = &Terrain::Generation::DefaultLayouts();
    {
        QuietLog log;
        Utility::SetCurrentLog(&log);
        try {
            Terrain::Generation::GenerateTerrain(context);
        } catch (...) {
            Utility::SetCurrentLog(nullptr);
            throw;
        }
        Utility::SetCurrentLog(nullptr);
    }
    const Utility::Point start = objects.start.value_or(Utility::Point{map.Width() / 2, map.Height() / 2});

    const std::wstring explored = (folder / "explored.bin").wstring();
    Platform::DeleteFile(explored);
    if (!screenshot.empty()) Platform::Gl::UsePlatformFromEnvironmentOrExit();
    Platform::Device device;
    if (!screenshot.empty() && Platform::Failed(device.Reset(Platform::SurfaceDescription{320, 240, Platform::D3DFMT_A8R8G8B8, 0})))
        throw ContentError{"device reset failed"};
    auto& graphics = Resource::GetGraphicsResourceManager();
    graphics.OnDeviceCreated(device);
    {
        Renderer::Minimap minimap(map, explored, Animation::GetMinimapLoaders());
        minimap.OnDeviceCreated(device);
        minimap.MarkExplored(start.x - 3, start.y - 3, start.x + 3, start.y + 3);
        const Renderer::MinimapTilePack& atlas = *minimap.Atlas();
        WriteAtlasPng(atlas, folder / "minimap-atlas.png");
        std::printf("atlas %u %u tiles %zu\n", atlas.width, atlas.height, atlas.images.size());
        if (!screenshot.empty()) DrawWholeArea(device, map, start, screenshot);
        minimap.ReleaseDeviceObjects();
    }
    graphics.OnDeviceDestroyed();
    Resource::CollectGarbage(0);
    CheckWritten(explored, map.Width(), map.Height());
    std::printf("explored-bytes %u\n", Renderer::MinimapExploredBytes(map.Width(), map.Height()));
    return 0;
}

int PackName(const std::vector<std::string>& args)
{
    if (args.size() != 2) throw Usage{};
    std::printf("%s\n", Platform::Utf8FromWide(Renderer::MinimapPackPath(Platform::WideFromUtf8(args[1]))).c_str());
    return 0;
}

}  // namespace

bool Handles(const std::string& command)
{
    return command == "minimap-layout" || command == "minimap-explored" || command == "minimap" || command == "mtp-name";
}

int Run(const std::vector<std::string>& args)
{
    try {
        if (args[0] == "minimap-layout") return Layout(args);
        if (args[0] == "minimap-explored") return Explored(args);
        if (args[0] == "minimap") return MinimapOfArea(args);
        return PackName(args);
    } catch (const Usage&) {
        return 2;
    } catch (const ContentError& error) {
        std::printf("error %s\n", error.text.c_str());
        return 1;
    } catch (const Resource::Exception& error) {
        std::printf("error \"%s\": %s\n", Platform::Utf8FromWide(error.Name()).c_str(),
                    Platform::Utf8FromWide(error.Details()).c_str());
        return 1;
    } catch (const std::exception& error) {
        std::printf("error %s\n", error.what());
        return 1;
    }
}

}  // namespace MinimapCommands
