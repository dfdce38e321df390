// The frame command: the area loaded through the client world and drawn K frames by the
// renderer on the device that DUSKREACH_PLATFORM names; what the last frame drew is
// printed and written out.
#include "Frame.h"

#include "AreaFrame.h"
#include "support/ToolArgs.h"
#include "support/ToolPack.h"

#include "Resource/Exception.h"
#include "Resource/ResourceManager.h"
#include "Resource/TextureResource.h"
#include "animation/AnimatedRegistration.h"
#include "app/Log.h"
#include "data/DataTable.h"
#include "objects/AnimatedObjectType.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/registries/ClientComponentFactories.h"
#include "platform/Text.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/Material.h"
#include "renderer/Screenshot.h"
#include "scripting/ClientObjectTypes.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace DkrRender {

namespace {

using namespace Platform;

// What the command line asks for. The seed is optional because 0 is a valid seed, so a missing one
// must stay distinguishable; an empty path means that option was not given.
struct Options {
    std::string area;
    std::optional<uint32_t> seed;
    std::string pack;
    uint32_t frames = 3;
    // The scene's clock, as the program's frame sets it: seconds since the program began.
    uint32_t seconds = 0;
    uint32_t width = 320, height = 240;
    std::string out;
    std::string screenshot;
    std::vector<Scenes::ExtraDoodad> doodads;
    Stats::SortedStatList areaStats;
};

// "DX,DY,R,G,B,A,FILE": world units from the start, the tint's channels (0 to 1), the
// file; none when the text is not that.
std::optional<Scenes::ExtraDoodad> ParseDoodad(const std::string& text)
{
    // Six comma-separated fields are cut off the front and whatever follows the sixth comma is the
    // file, so a file name may itself contain commas. "2,-3,1,0.5,0,1,a,b.ao" gives offset (2,
    // -3), tint (1, 0.5, 0, 1) and file "a,b.ao".
    std::vector<std::string> fields;
    size_t from = 0;
    for (int i = 0; i < 6; ++i) {
        const size_t comma = text.find(',', from);
        if (comma == std::string::npos) return std::nullopt;
        fields.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    // Nothing after the sixth comma means no file was named.
    if (from >= text.size()) return std::nullopt;
    Scenes::ExtraDoodad doodad;
    for (int i = 0; i < 2; ++i) {
        const auto value = Tools::WholeNumber(fields[size_t(i)], -100000, 100000);
        if (!value) return std::nullopt;
        (i == 0 ? doodad.offset.x : doodad.offset.y) = static_cast<int32_t>(*value);
    }
    for (size_t i = 0; i < 4; ++i) {
        const std::string& field = fields[2 + i];
        char* end = nullptr;
        const float value = std::strtof(field.c_str(), &end);
        // The range test is written as a negation so that NaN, which fails both comparisons, is
        // refused too.
        if (field.empty() || end != field.c_str() + field.size() || !(value >= 0.0f && value <= 1.0f)) return std::nullopt;
        doodad.tint[i] = value;
    }
    doodad.file = WideFromUtf8(text.substr(from));
    return doodad;
}

// Reads the arguments after the command name as name and value pairs. Whatever is malformed,
// unknown or out of range throws FrameUsage, before a pack is opened or a device made.
Options ParseOptions(const std::vector<std::string>& args)
{
    Options options;
    std::set<std::string> seen;
    for (size_t i = 1; i < args.size(); i += 2) {
        const std::string& name = args[i];
        // A name without a value is refused, and so is a repeated name, except for --doodad and
        // --stat, which add an entry each time.
        if (i + 1 >= args.size() || (name != "--doodad" && name != "--stat" && !seen.insert(name).second))
            throw FrameUsage{};
        const std::string& value = args[i + 1];
        // No option takes an empty value, which lets the rest of the command treat an empty string
        // as not given.
        if (value.empty()) throw FrameUsage{};
        if (name == "--area") {
            options.area = value;
        } else if (name == "--seed") {
            const auto seed = Tools::WholeNumber(value, 0, UINT32_MAX);
            if (!seed) throw FrameUsage{};
            options.seed = static_cast<uint32_t>(*seed);
        } else if (name == "--pack") {
            options.pack = value;
        } else if (name == "--frames") {
            const auto frames = Tools::WholeNumber(value, 1, 1000);
            if (!frames) throw FrameUsage{};
            options.frames = static_cast<uint32_t>(*frames);
        } else if (name == "--time") {
            const auto seconds = Tools::WholeNumber(value, 0, 1000000);
            if (!seconds) throw FrameUsage{};
            options.seconds = static_cast<uint32_t>(*seconds);
        } else if (name == "--size") {
            const size_t x = value.find('x');
            const auto width = Tools::WholeNumber(value.substr(0, x), 1, 4096);
            // For "320x240" the split gives 320 and 240. Without an x the first part is the whole
            // text, so "320" still yields a width, and the missing height is what makes it bad
            // usage.
            const auto height = x == std::string::npos ? std::nullopt : Tools::WholeNumber(value.substr(x + 1), 1, 4096);
            if (!width || !height) throw FrameUsage{};
            options.width = static_cast<uint32_t>(*width);
            options.height = static_cast<uint32_t>(*height);
        } else if (name == "--out") {
            options.out = value;
        } else if (name == "--screenshot") {
            options.screenshot = value;
        } else if (name == "--stat") {
            const auto stat = Tools::IdAndValue(value, 0xFFFF);
            // GetStat returning 0 is taken to mean that the stat is not set yet, which is how a
            // repeated id is caught. A value of 0 would defeat that test, so it is refused.
            if (!stat || stat->second == 0 || options.areaStats.GetStat(static_cast<Stats::StatId>(stat->first)) != 0)
                throw FrameUsage{};
            options.areaStats.Set(static_cast<Stats::StatId>(stat->first), stat->second);
        } else if (name == "--doodad") {
            const std::optional<Scenes::ExtraDoodad> doodad = ParseDoodad(value);
            if (!doodad) throw FrameUsage{};
            options.doodads.push_back(*doodad);
        } else {
            throw FrameUsage{};
        }
    }
    if (options.area.empty() || !options.seed) throw FrameUsage{};
    return options;
}

// The run's log lines go to the error stream: the output stays the report.
class ErrorStreamLog : public Utility::LogSink {
public:
    // The object makes itself the current log for its lifetime. The destructor sets the current
    // log to null instead of restoring an earlier one, so these must not be nested.
    ErrorStreamLog() : LogSink("dkrrender", 0) { Utility::SetCurrentLog(this); }
    ~ErrorStreamLog() override { Utility::SetCurrentLog(nullptr); }
    void Write(const Utility::LogStamp&, std::wstring_view text) override
    {
        std::cerr << Utf8FromWide(std::wstring(text)) << '\n';
    }
};

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Line breaks turn into spaces, so an error message stays on the one line of the report that it
// belongs to.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// One entry of the camera's render list as the frame drew it.
struct DrawnCall {
    int layer;
    std::string program;
    std::vector<std::string> textures;
    std::optional<D3DXMATRIX> world;
};

// Turns each entry of the render list into plain data, in list order, by looking up its program
// and walking its parameter slots. Both the layer counts of the report and drawcalls.json are made
// from the result.
std::vector<DrawnCall> DrawnCalls(Renderer::RenderSystem& renderer, Renderer::RenderList& list)
{
    std::vector<DrawnCall> calls;
    for (const auto& [drawCall, position] : list.GetEntries()) {
        DrawnCall call{drawCall->BlendMode(), "", {}, std::nullopt};
        // A draw call whose description or pass program is not found stays in the list with an
        // empty program name.
        if (const Renderer::ShaderProgramDescription* description =
                renderer.programLibrary.Find(drawCall->CombinedHash(), drawCall->BlendMode())) {
            if (const Renderer::ShaderProgram* program = description->PassProgram(false))
                call.program = Utf8FromWide(program->Name());
        }
        const auto addTexture = [&](const Renderer::TextureParameter& texture) {
            if (texture.texture) call.textures.push_back(Utf8FromWide(texture.texture->Path()));
        };
        // The parameter's dynamic type decides what is recorded: a texture gives its path, a
        // material the paths of its colour and then its normal and gloss textures, and a matrix
        // counts only in the world transform slot. Other parameters are passed over.
        drawCall->ForEachSlot([&](const Renderer::ParameterSlot& slot) {
            const Renderer::ShaderParameter* parameter = slot.Parameter();
            if (const auto* texture = dynamic_cast<const Renderer::TextureParameter*>(parameter)) {
                addTexture(*texture);
            } else if (const auto* material = dynamic_cast<const Materials::Material*>(parameter)) {
                // A material slot (the ground's and the tile meshes' materials) binds its own.
                for (const Renderer::TextureParameter& texture : material->colourTextures) addTexture(texture);
                for (const Renderer::TextureParameter& texture : material->normalGlossTextures) addTexture(texture);
            } else if (const auto* matrix = dynamic_cast<const Renderer::MatrixParameter*>(parameter);
                       matrix != nullptr && slot.Id() == Renderer::WORLD_TRANSFORM && !call.world) {
                // Only the first world transform is kept; the condition above skips later ones.
                call.world = matrix->value;
            }
        });
        calls.push_back(std::move(call));
    }
    return calls;
}

// Writes one JSON object per draw call on its own line. The text is built in memory first and goes
// to the file in a single write.
void WriteDrawCalls(const std::filesystem::path& path, const std::vector<DrawnCall>& calls)
{
    std::ostringstream out;
    out << "[\n";
    for (size_t i = 0; i < calls.size(); ++i) {
        const DrawnCall& call = calls[i];
        out << "  {\"layer\": " << call.layer << ", \"program\": " << JsonString(call.program) << ", \"textures\": [";
        for (size_t t = 0; t < call.textures.size(); ++t) out << (t ? ", " : "") << JsonString(call.textures[t]);
        out << "], \"world\": ";
        if (call.world) {
            out << "[";
            for (int e = 0; e < 16; ++e) {
                char value[32];
                // Nine significant digits are enough to read back the same float. The index runs
                // row by row, so e = 6 is m[1][2].
                std::snprintf(value, sizeof value, "%.9g", double(call.world->m[e / 4][e % 4]));
                out << (e ? ", " : "") << value;
            }
            out << "]";
        } else {
            // A draw call without a world transform gets null, which keeps it distinct from one
            // with an identity matrix.
            out << "null";
        }
        out << "}" << (i + 1 < calls.size() ? "," : "") << "\n";
    }
    out << "]\n";
    std::ofstream file(path, std::ios::binary);
    file << out.str();
    // Stream errors are sticky, so this one check covers a file that did not open as well as a
    // failed write or flush.
    if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

// The cells whose drawing the camera's list holds.
size_t VisibleCells(const InGame::ClientTileMap& map, const Renderer::RenderList& list)
{
    // Draw calls are matched by address, so the map's records and the render list have to refer to
    // the same objects. The set keeps each lookup cheap while the whole map is scanned.
    std::set<const Renderer::DrawCall*> listed;
    for (const auto& [drawCall, position] : list.GetEntries()) listed.insert(drawCall);
    size_t cells = 0;
    for (int32_t y = 0; y < map.Height(); ++y) {
        for (int32_t x = 0; x < map.Width(); ++x) {
            for (const auto& drawCall : map.DrawRecord(x, y).drawCalls) {
                if (listed.count(drawCall.get()) == 0) continue;
                ++cells;
                // One listed draw call is enough; stopping here counts a cell once however many of
                // its draw calls are listed.
                break;
            }
        }
    }
    return cells;
}

}  // namespace

// Sets up the content, loads the area, draws the frames and then reports on the last one. An
// unreadable pack, an unknown area, an area that does not load and shader programs that failed to
// compile return 1; bad usage and failures of the device or of writing the output leave as
// exceptions.
int Frame(const std::vector<std::string>& args)
{
    const Options options = ParseOptions(args);
    if (!options.pack.empty() && !std::filesystem::is_regular_file(options.pack)) {
        std::printf("error cannot read %s\n", options.pack.c_str());
        return 1;
    }
    // Declared ahead of everything that loads content, so it is also the last of these locals to
    // be destroyed.
    const ErrorStreamLog log;
    const Tools::ProcessPackScope pack(WideFromUtf8(options.pack));
    // The object types of the area's objects, as the client registers them.
    const auto objectTypes = Game::RegisterObjectTypes();
    // The registrations are kept in named locals because their lifetime matters: declared before
    // the frame, they are released only after the area and its objects are gone.
    const auto clientComponents = Game::InstallClientComponentFactories();
    const auto clientObjectTypes = Game::RegisterClientObjectTypes();
    const auto animatedTypes = Game::RegisterAnimatedObjectTypes();
    const auto clientAnimatedTypes = Animation::RegisterClientAnimatedObjectTypes();
    const auto areas = Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager());
    const auto area = areas->FindById(WideFromUtf8(options.area));
    if (!area) {
        std::printf("error no area %s\n", options.area.c_str());
        return 1;
    }

    // The platform is settled before the device is constructed.
    Gl::UsePlatformFromEnvironmentOrExit();
    Device device;
    if (Failed(device.Reset(SurfaceDescription{options.width, options.height, D3DFMT_A8R8G8B8, 0})))
        throw std::runtime_error("device reset failed");
    // Declared after the device, which the client world keeps a pointer to, so the frame is
    // destroyed first on every way out.
    std::unique_ptr<Scenes::AreaFrame> frame;
    try {
        // Only the loading is guarded: a bad area or doodad becomes an error line and a return of
        // 1. Resource exceptions are caught separately for their wide-character details.
        frame = std::make_unique<Scenes::AreaFrame>(device, area, *options.seed, Settings::DisplaySettings{},
                                                    options.doodads, options.areaStats);
    } catch (const Resource::Exception& error) {
        std::printf("error the area did not load: %s\n", OneLine(Utf8FromWide(error.Details())).c_str());
        return 1;
    } catch (const std::exception& error) {
        std::printf("error the area did not load: %s\n", OneLine(error.what()).c_str());
        return 1;
    }
    Scenes::FrameRenderer& renderer = frame->Frame();
    renderer.SettlePrograms();
    // The option's limit of 1000000 seconds lies well below 2^24, so the conversion to float is
    // exact.
    renderer.Renderer().GetScene().time.value = static_cast<float>(options.seconds);
    for (uint32_t i = 0; i < options.frames; ++i) renderer.DrawFrame(1.0f / 30.0f);

    InGame::ClientWorld& world = frame->World();
    // Taken from the camera after the drawing loop, so the report describes the last frame and not
    // the sum of them.
    Renderer::RenderList& list = frame->Camera().GetRenderList();
    const Scenes::FrameRenderer::ProgramCounts programs = renderer.CountPrograms();
    // Programs that were composed but did not compile: 40 composed and 38 compiled leave 2 failed,
    // and the command then returns 1.
    const size_t failed = programs.composed - programs.compiled;
    std::printf("Tile hash: %u\n", world.AreaHashes().tile);
    std::printf("Doodad hash: %u\n", world.AreaHashes().doodad);
    std::printf("programs composed %zu compiled %zu failed %zu\n", programs.composed, programs.compiled, failed);
    std::printf("cache hits %llu misses %llu\n", static_cast<unsigned long long>(renderer.Shaders().cacheHits),
                static_cast<unsigned long long>(renderer.Shaders().cacheMisses));
    const std::vector<DrawnCall> calls = DrawnCalls(renderer.Renderer(), list);
    // Ten elements so that the layer number is the index; element 0 is counted but not printed. A
    // draw call with a layer outside 0 to 9 is left out of these counts, though drawcalls.json
    // still lists it.
    std::array<size_t, 10> layers{};
    for (const DrawnCall& call : calls)
        if (call.layer >= 0 && call.layer < int(layers.size())) ++layers[size_t(call.layer)];
    for (size_t layer = 1; layer <= 9; ++layer) std::printf("layer %zu draws %zu\n", layer, layers[layer]);
    std::printf("cells visible %zu\n", VisibleCells(*world.GetClientTileMap(), list));
    std::printf("decals %zu\n", world.Decoration().decals);
    std::printf("critters %zu\n", world.Decoration().critters);
    // The report is pushed out before the file writes below, which can throw.
    std::fflush(stdout);

    if (!options.out.empty()) {
        // Missing parent directories are created as well, and an existing directory is no error.
        std::filesystem::create_directories(options.out);
        WriteDrawCalls(std::filesystem::path(options.out) / "drawcalls.json", calls);
    }
    if (!options.screenshot.empty() && Failed(Renderer::SaveBackBuffer(device, WideFromUtf8(options.screenshot))))
        throw std::runtime_error("cannot save " + options.screenshot);
    // Decided last, so the report, the draw calls and the screenshot are there to look at even
    // when programs failed.
    return failed == 0 ? 0 : 1;
}

}  // namespace DkrRender
