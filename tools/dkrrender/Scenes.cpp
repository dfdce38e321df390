// The fixture scenes of `dkrrender scene`: small pictures drawn through the device
// with shaders of their own, whose screenshots the golden pictures hold.
#include "Scenes.h"

#include "LitScene.h"
#include "ParticleScenes.h"
#include "PostScenes.h"

#include "platform/gfx/D3DXTexture.h"
#include "platform/gfx/ShaderCompiler.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/DrawCall.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace Scenes {

using namespace Platform;

namespace {

// Position (clip space), texture coordinates and colour.
struct Vertex {
    // The vertex declaration in Kit repeats this layout by byte offset: position at 0, texture
    // coordinates at 12, colour at 20, 24 bytes in all. Change both together.
    float x, y, z;
    float u, v;
    // Packed as 0xAARRGGBB. The D3DCOLOR element type hands it to the shader as red, green, blue,
    // alpha from 0 to 1.
    uint32_t colour;
};

// With w fixed at 1 the positions need no perspective divide: x and y run from -1 to 1 across the
// viewport, with y upwards.
constexpr const char* kVertexShader = R"(
struct VsIn { float3 pos : POSITION; float2 uv : TEXCOORD0; float4 colour : COLOR0; };
struct VsOut { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 colour : COLOR0; };
VsOut main(VsIn i)
{
    VsOut o;
    o.pos = float4(i.pos, 1.0);
    o.uv = i.uv;
    o.colour = i.colour;
    return o;
}
)";

// The three factors are multiplied, so a white texture, white vertices or a tint of ones each drop
// out of the result. The tint is the only plain constant and so lands in register 0, where
// Kit::Use writes it.
constexpr const char* kPixelShader = R"(
sampler2D picture : register(s0);
float4 tint;
float4 main(float2 uv : TEXCOORD0, float4 colour : COLOR0) : COLOR0
{
    return tex2D(picture, uv) * colour * tint;
}
)";

// The device objects every scene draws with.
class Kit {
public:
    // Everything is created once here and shared by all later draws. A failed step throws, and the
    // ComPtr members already filled release their objects.
    explicit Kit(Device& device) : device_(device)
    {
        vertexShader_ = Compile(kVertexShader, "vs_3_0");
        pixelShader_ = Compile(kPixelShader, "ps_3_0");
        ComPtr<IDirect3DVertexShader9> vs;
        ComPtr<IDirect3DPixelShader9> ps;
        Check(device.CreateVertexShader(vertexShader_, vs_.Receive()), "vertex shader");
        Check(device.CreatePixelShader(pixelShader_, ps_.Receive()), "pixel shader");
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                              {0, 20, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                              D3DDECL_END()};
        Check(device.CreateVertexDeclaration(elements, declaration_.Receive()), "vertex declaration");
        // Dynamic, because Triangles rewrites it for each draw.
        Check(device.CreateVertexBuffer(kMaxVertices * sizeof(Vertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                        D3DPOOL_DEFAULT, vertices_.Receive()),
              "vertex buffer");
        // Stands in when a scene passes no texture: sampling it gives 1 in each channel, which
        // leaves the vertex colour unchanged.
        white_ = Texture(1, 1, {0xFFFFFFFFu});
    }

    // A texture of 0xAARRGGBB pixels, rows top to bottom.
    ComPtr<IDirect3DTexture9> Texture(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels)
    {
        return MakeTexture(device_, width, height, pixels);
    }

    // Binds the shaders, layout and texture for the next draws.
    void Use(IDirect3DTexture9* texture, const std::array<float, 4>& tint = {1, 1, 1, 1})
    {
        // Triangles and Quad set none of this themselves and draw with whatever is bound, so call
        // Use first and again whenever the texture or tint changes.
        device_.SetVertexShader(vs_.Get());
        device_.SetPixelShader(ps_.Get());
        device_.SetVertexDeclaration(declaration_.Get());
        device_.SetStreamSource(0, vertices_.Get(), 0, sizeof(Vertex));
        device_.SetTexture(0, texture ? texture : white_.Get());
        device_.SetPixelShaderConstantF(0, tint.data(), 1);
    }

    // Triangles from clip-space vertices.
    void Triangles(const std::vector<Vertex>& list)
    {
        // The list must hold no more than kMaxVertices entries and a multiple of three; the scenes
        // here pass 3 or 6. Discarding on lock gives fresh memory, so draws already queued keep
        // their own vertices although each list starts at offset 0.
        void* bytes = nullptr;
        Check(vertices_->Lock(0, uint32_t(list.size() * sizeof(Vertex)), &bytes, D3DLOCK_DISCARD), "vertex lock");
        std::memcpy(bytes, list.data(), list.size() * sizeof(Vertex));
        vertices_->Unlock();
        Check(device_.DrawPrimitive(D3DPT_TRIANGLELIST, 0, uint32_t(list.size() / 3)), "draw");
    }

    // A rectangle in clip space, left/top to right/bottom, texture coordinates 0..1,
    // colours at the left and right edge.
    void Quad(float left, float top, float right, float bottom, uint32_t leftColour, uint32_t rightColour, float z = 0.5f)
    {
        // Corners are a top left, b top right, c bottom left, d bottom right. Both triangles,
        // a-b-c and b-d-c, run clockwise on screen, the winding that Direct3D's default culling
        // keeps. Top must be the larger y, or the winding turns round.
        const Vertex a{left, top, z, 0, 0, leftColour}, b{right, top, z, 1, 0, rightColour},
            c{left, bottom, z, 0, 1, leftColour}, d{right, bottom, z, 1, 1, rightColour};
        Triangles({a, b, c, b, d, c});
    }

private:
    static constexpr uint32_t kMaxVertices = 64;

    std::vector<uint8_t> Compile(const char* source, const char* profile)
    {
        // The owners take both buffers before the result is tested, so they are released on the
        // throwing path too. The error buffer can be null, hence the fallback text. The returned
        // vector is a copy, since the code buffer goes away on return.
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        const HRESULT result = D3DXCompileShader(source, uint32_t(std::strlen(source)), nullptr, nullptr, "main",
                                                 profile, 0, &code, &errors, nullptr);
        ComPtr<ID3DXBuffer> codeOwner(code), errorOwner(errors);
        if (Failed(result))
            throw std::runtime_error(std::string("shader: ") +
                                     (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "failed"));
        const auto* bytes = static_cast<const uint8_t*>(code->GetBufferPointer());
        return {bytes, bytes + code->GetBufferSize()};
    }

    // Held by reference, so the device must outlive the Kit.
    Device& device_;
    std::vector<uint8_t> vertexShader_, pixelShader_;
    ComPtr<IDirect3DVertexShader9> vs_;
    ComPtr<IDirect3DPixelShader9> ps_;
    ComPtr<IDirect3DVertexDeclaration9> declaration_;
    ComPtr<IDirect3DVertexBuffer9> vertices_;
    ComPtr<IDirect3DTexture9> white_;
};

// Keeps texel edges hard, so that checker squares and ramp steps are not blended with their
// neighbours. The setting stays on sampler 0 after the call.
void PointSampling(Device& device)
{
    device.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
}

// Four viewports cleared to four colours: red top left, green top right, blue bottom
// left, white bottom right.
void DrawClear(Device& device, Kit&)
{
    // Clear fills only the current viewport, which is how one target gets four colours. A 640 x
    // 480 back buffer gives quarters of 320 x 240.
    const SurfaceDescription back = device.BackBuffer();
    const uint32_t w = back.width / 2, h = back.height / 2;
    const struct {
        uint32_t x, y, colour;
    } quarters[] = {{0, 0, 0xFFFF0000u}, {w, 0, 0xFF00FF00u}, {0, h, 0xFF0000FFu}, {w, h, 0xFFFFFFFFu}};
    for (const auto& q : quarters) {
        device.SetViewport(D3DVIEWPORT9{q.x, q.y, w, h});
        device.Clear(D3DCLEAR_TARGET, q.colour, 1.0f, 0);
    }
    // The viewport stays on the device, so the full one is put back for whatever draws next.
    device.SetViewport(D3DVIEWPORT9{0, 0, back.width, back.height});
}

// Draw fills these once before its frame loop, and the scenes only read them.
struct Textures {
    ComPtr<IDirect3DTexture9> red, checker, ramp, alphaRamp;
};

// One triangle with its right angle in the top left corner of the target, covering half of that
// quarter. A picture flipped either way would show it in another corner.
void DrawOrientation(Device& device, Kit& kit, Textures& t)
{
    device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    kit.Use(t.red.Get());
    kit.Triangles({{-1, 1, 0.5f, 0, 0, 0xFFFFFFFFu}, {0, 1, 0.5f, 1, 0, 0xFFFFFFFFu}, {-1, 0, 0.5f, 0, 1, 0xFFFFFFFFu}});
}

// A grey checker, then one orange quad per blend mode 1..9 (three rows of three),
// opaque at its left edge and clear at its right.
void DrawBlendPresets(Device& device, Kit& kit, Textures& t)
{
    device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    // Gives the checker a known blend state, since an earlier frame may have left another. Depth
    // 0.9 puts it behind the quads, which use Quad's default of 0.5.
    Renderer::ApplyBlendPreset(device, 1);
    PointSampling(device);
    kit.Use(t.checker.Get());
    kit.Quad(-1, 1, 1, -1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.9f);
    kit.Use(nullptr);
    for (int mode = 1; mode <= 9; ++mode) {
        // Cells are 0.65 apart and quads 0.55 wide, leaving gaps of 0.1 where the checker shows.
        // Mode 5 falls in column 1, row 1, with its left edge at -0.30 and its top at 0.30.
        const int column = (mode - 1) % 3, row = (mode - 1) / 3;
        const float left = -0.95f + 0.65f * float(column), top = 0.95f - 0.65f * float(row);
        Renderer::ApplyBlendPreset(device, mode);
        // Only alpha differs between the edges, FF against 00, so the fade comes from the blend
        // mode and not from a change of colour.
        kit.Quad(left, top, left + 0.55f, top - 0.55f, 0xFFFF8020u, 0x00FF8020u);
    }
    // The loop ends in mode 9, and blend state outlives this function.
    Renderer::ApplyBlendPreset(device, 1);
}

// A grey ramp in four bands: as stored, read as sRGB, written as sRGB, both (which
// gives the ramp as stored again).
void DrawSrgb(Device& device, Kit& kit, Textures& t)
{
    device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device.SetRenderState(D3DRS_ZENABLE, 0);
    PointSampling(device);
    kit.Use(t.ramp.Get());
    for (int band = 0; band < 4; ++band) {
        // The two switches count through the four cases: band 0 has neither, band 1 reads, band 2
        // writes, band 3 does both. Each band is half a clip-space unit high, so band 3 runs from
        // -0.5 to -1.
        device.SetSamplerState(0, D3DSAMP_SRGBTEXTURE, band == 1 || band == 3);
        device.SetRenderState(D3DRS_SRGBWRITEENABLE, band >= 2);
        const float top = 1.0f - 0.5f * float(band);
        kit.Quad(-1, top, 1, top - 0.5f, 0xFFFFFFFFu, 0xFFFFFFFFu);
    }
    // Device states persist, so both conversions are switched off again for later draws.
    device.SetRenderState(D3DRS_SRGBWRITEENABLE, 0);
    device.SetSamplerState(0, D3DSAMP_SRGBTEXTURE, 0);
}

// A white ramp whose alpha rises left to right, drawn in four bands over blue with the
// alpha test: at least 64, at least 128, at least 192, below 128.
void DrawAlphaTest(Device& device, Kit& kit, Textures& t)
{
    device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF2040A0u, 1.0f, 0);
    PointSampling(device);
    kit.Use(t.alphaRamp.Get());
    device.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    // The 2 is Direct3D's "less" comparison. Texel i of the ramp has alpha i, so the first band
    // starts a quarter of the way across, at texel 64, and the last one ends halfway. Rejected
    // pixels keep the blue of the clear.
    const struct {
        uint32_t func, ref;
    } bands[] = {{D3DCMP_GREATEREQUAL, 64}, {D3DCMP_GREATEREQUAL, 128}, {D3DCMP_GREATEREQUAL, 192}, {2, 128}};
    for (int band = 0; band < 4; ++band) {
        device.SetRenderState(D3DRS_ALPHAFUNC, bands[band].func);
        device.SetRenderState(D3DRS_ALPHAREF, bands[band].ref);
        const float top = 1.0f - 0.5f * float(band);
        // The bands start 0.5 apart but are 0.45 high, so a thin blue strip separates them.
        kit.Quad(-1, top + 0.0f, 1, top - 0.45f, 0xFFFFFFFFu, 0xFFFFFFFFu);
    }
    device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
}

}  // namespace

// Turns a failed call into an exception that names the step; the post-processing scenes use it as
// well.
void Check(HRESULT result, const char* what)
{
    if (Failed(result)) throw std::runtime_error(std::string(what) + " failed");
}

// Built on the first call and kept, so the reference stays valid. A name added here also has to be
// known to Built and handled by Draw.
const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all{"clear",       "orientation",     "lit-box", "blend-presets",
                                     "srgb",        "alpha-test",      "shadow-basic",
                                     "shadow-variance", "fog",         "bloom",   "shimmer", "outline"};
        for (const std::string& name : ParticleSceneNames()) all.push_back(name);
        return all;
    }();
    return names;
}

namespace {

// The scenes drawn through the renderer's frame over the lit world.
const struct LitSceneCase {
    const char* name;
    // Fields not named in a row keep the defaults of LitSceneOptions, so each row states only what
    // sets its scene apart.
    LitSceneOptions options;
} kLitScenes[] = {
    {"lit-box", {}},
    {"shadow-basic", {.shadowType = Renderer::kBasicShadowMapping}},
    {"fog", {.fogStart = 500, .fogFull = 1100, .fogColour = 0xFFA0B0C0u}},
    {"shadow-variance", {.shadowType = Renderer::kVarianceShadowMapping}},
    {"outline", {.outlineColour = 0xFFFFD020u}},
};

// The pointer refers to the static table and needs no release; null means the name is not a lit
// scene.
const LitSceneCase* FindLitScene(const std::string& name)
{
    for (const LitSceneCase& c : kLitScenes)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

// The five literal names repeat the branches of Draw's frame loop and must be kept in step with
// them. Draw does not refuse an unknown name: it matches no branch, and frames are presented with
// nothing drawn.
bool Built(const std::string& name)
{
    return name == "clear" || name == "orientation" || name == "blend-presets" || name == "srgb" ||
           name == "alpha-test" || FindLitScene(name) != nullptr || IsPostScene(name) || IsParticleScene(name);
}

// The five scenes left out work with only the shader text and the small textures made in code
// here.
bool NeedsContent(const std::string& name)
{
    return FindLitScene(name) != nullptr || IsPostScene(name) || IsParticleScene(name);
}

// Post, particle and lit scenes bring their own drawing and return before the Kit is made. The
// others share one Kit and one set of textures across all frames.
void Draw(Device& device, const std::string& name, int frames)
{
    if (IsPostScene(name)) return DrawPostScene(device, name, frames);
    if (IsParticleScene(name)) return DrawParticleScene(device, name, frames);
    if (const LitSceneCase* lit = FindLitScene(name)) {
        LitScene scene(device, lit->options);
        // Waits ahead of the first frame, so that even a single-frame run draws after the wait.
        scene.WaitForPrograms();
        for (int frame = 0; frame < frames; ++frame) scene.DrawFrame(1.0f / 60);
        // The executor pointer can be null, in which case there is no shader error to ask for.
        // Otherwise an error recorded while drawing becomes an exception here, after the frames.
        if (device.Executor() && !Gl::LastShaderError(*device.Executor()).empty())
            throw std::runtime_error(Gl::LastShaderError(*device.Executor()));
        return;
    }
    Kit kit(device);
    Textures t;
    t.red = kit.Texture(1, 1, {0xFFFF0000u});
    std::vector<uint32_t> checker(64);
    // Column plus row decides the shade: texel 0 is even and light, texel 1 is dark, texel 8
    // starts the next row dark, and texel 9 is light again.
    for (uint32_t i = 0; i < 64; ++i) checker[i] = ((i % 8) + (i / 8)) % 2 ? 0xFF404040u : 0xFFC0C0C0u;
    t.checker = kit.Texture(8, 8, checker);
    std::vector<uint32_t> ramp(256), alphaRamp(256);
    for (uint32_t i = 0; i < 256; ++i) {
        // Shifts bind tighter than the ors, so i = 128 gives 0xFF808080 for the grey ramp and
        // 0x80FFFFFF for the alpha ramp.
        ramp[i] = 0xFF000000u | i << 16 | i << 8 | i;
        alphaRamp[i] = i << 24 | 0xFFFFFFu;
    }
    t.ramp = kit.Texture(256, 1, ramp);
    t.alphaRamp = kit.Texture(256, 1, alphaRamp);
    for (int frame = 0; frame < frames; ++frame) {
        // Each scene repaints its whole picture every frame, so the number of frames does not
        // change the result.
        Check(device.BeginScene(), "BeginScene");
        if (name == "clear") DrawClear(device, kit);
        else if (name == "orientation") DrawOrientation(device, kit, t);
        else if (name == "blend-presets") DrawBlendPresets(device, kit, t);
        else if (name == "srgb") DrawSrgb(device, kit, t);
        else if (name == "alpha-test") DrawAlphaTest(device, kit, t);
        Check(device.EndScene(), "EndScene");
        Check(device.Present(), "Present");
    }
    if (device.Executor() && !Gl::LastShaderError(*device.Executor()).empty())
        throw std::runtime_error(Gl::LastShaderError(*device.Executor()));
}

}  // namespace Scenes
