// The replay of a recorded device stream on OpenGL.
#include "platform/gfx/gl/GlExecutor.h"

#include "platform/gfx/gl/GlContext.h"
#include "platform/gfx/gl/GlShaders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#ifndef GL_TEXTURE_SRGB_DECODE_EXT
// These tokens belong to extensions, and a core-only OpenGL header may lack them. The guard tests
// the first token of each group and defines the whole group with it.
#define GL_TEXTURE_SRGB_DECODE_EXT 0x8A48
#define GL_DECODE_EXT 0x8A49
#define GL_SKIP_DECODE_EXT 0x8A4A
#endif
#ifndef GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT 0x8C4D
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT 0x8C4E
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT 0x8C4F
#endif

namespace Platform::Gl {

namespace {

// Render and sampler state numbers the replay reads.
enum : uint32_t {
    // These are Direct3D 9's own render state numbers and they index states_ directly, so a new
    // entry must keep its Direct3D value and stay below kStates.
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_ALPHABLENDENABLE = 27,
    RS_STENCILENABLE = 52,
    RS_STENCILFAIL = 53,
    RS_STENCILZFAIL = 54,
    RS_STENCILPASS = 55,
    RS_STENCILFUNC = 56,
    RS_STENCILREF = 57,
    RS_STENCILMASK = 58,
    RS_STENCILWRITEMASK = 59,
    RS_COLORWRITEENABLE = 168,
    RS_SCISSORTESTENABLE = 174,
    RS_BLENDOP = 171,
    RS_SLOPESCALEDEPTHBIAS = 175,
    RS_BLENDFACTOR = 193,
    RS_SRGBWRITEENABLE = 194,
    RS_DEPTHBIAS = 195,
    RS_SEPARATEALPHABLENDENABLE = 206,
    RS_SRCBLENDALPHA = 207,
    RS_DESTBLENDALPHA = 208,
    RS_BLENDOPALPHA = 209,
};
// Counting runs on from 1 in Direct3D's sampler state order, which makes SS_SRGBTEXTURE 11 and
// SS_COUNT 12. SS_COUNT sizes the per-unit arrays, whose entry 0 is unused.
enum : uint32_t { SS_ADDRESSU = 1, SS_ADDRESSV, SS_ADDRESSW, SS_BORDERCOLOR, SS_MAGFILTER, SS_MINFILTER, SS_MIPFILTER,
                  SS_MIPMAPLODBIAS, SS_MAXMIPLEVEL, SS_MAXANISOTROPY, SS_SRGBTEXTURE, SS_COUNT };

// One slot per render state number. Execute drops a record whose state number is not below this,
// so the array is not written past its end.
constexpr size_t kStates = 256;
// 0.5 - 0.0078125 = 0.4921875. The shift moves Direct3D 9's whole-numbered pixel centres onto
// OpenGL's half-numbered ones, and the small remainder keeps an edge that runs exactly through a
// centre from landing on the tie.
constexpr float kHalfPixel = 0.5f - 1.0f / 128.0f;
constexpr size_t kUnits = 20;  // 16 pixel samplers, 4 vertex samplers
constexpr size_t kStreams = 16;
constexpr size_t kTargets = 4;
// Float and integer registers hold four components, bool registers one. The register arrays are
// sized from these, and Execute clips incoming ranges to them.
constexpr size_t kVertexRegisters = 256, kPixelRegisters = 256, kBoolRegisters = 16, kIntRegisters = 16;

// The states a device starts with: the device's own table.
std::array<uint32_t, kStates> DefaultStates()
{
    static_assert(kStates == 256);
    return Platform::DefaultRenderStates();
}

// Direct3D's starting values: wrap addressing (1) on the three axes, point filtering (1) for
// magnifying and minifying, anisotropy 1. The zeros left elsewhere mean no mip filter, a
// transparent black border, no level bias and no sRGB decoding.
std::array<uint32_t, SS_COUNT> DefaultSampler()
{
    std::array<uint32_t, SS_COUNT> s{};
    s[SS_ADDRESSU] = s[SS_ADDRESSV] = s[SS_ADDRESSW] = 1;
    s[SS_MAGFILTER] = s[SS_MINFILTER] = 1;
    s[SS_MAXANISOTROPY] = 1;
    return s;
}

// How a Direct3D format is stored and transferred. An internal format of 0 marks a format the
// replay cannot store, and callers must test for it. The swizzle rebuilds the channels Direct3D
// promises a shader from those OpenGL keeps.
struct GlFormat {
    GLenum internal = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool compressed = false;
    bool depth = false;
    std::array<GLint, 4> swizzle{GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

// The 8-bit colour and DXT formats get sRGB storage, so that sRGB conversion can be switched
// afterwards: on reading by the sampler's decode parameter, on writing by GL_FRAMEBUFFER_SRGB.
// With both off the stored bytes pass through unchanged, so one texture serves both uses.
GlFormat FormatOf(D3DFORMAT format)
{
    // Formats with an unused X channel read alpha as one, whatever bits the X channel holds.
    const std::array<GLint, 4> noAlpha{GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
    switch (format) {
    case D3DFMT_A8R8G8B8: return {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE};
    case D3DFMT_X8R8G8B8: return {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, noAlpha};
    case D3DFMT_A8B8G8R8: return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case D3DFMT_X8B8G8R8: return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, false, false, noAlpha};
    case D3DFMT_R8G8B8: return {GL_SRGB8, GL_BGR, GL_UNSIGNED_BYTE};
    case D3DFMT_R5G6B5: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case D3DFMT_X1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false, noAlpha};
    case D3DFMT_A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case D3DFMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    // Direct3D reads an alpha-only texel as black with that alpha. The single stored byte lives in
    // red, so the swizzle moves it to alpha and puts zero in the colour channels.
    case D3DFMT_A8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
    case D3DFMT_L8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false, {GL_RED, GL_RED, GL_RED, GL_ONE}};
    case D3DFMT_A8L8: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false, false, {GL_RED, GL_RED, GL_RED, GL_GREEN}};
    case D3DFMT_L16: return {GL_R16, GL_RED, GL_UNSIGNED_SHORT, false, false, {GL_RED, GL_RED, GL_RED, GL_ONE}};
    case D3DFMT_V8U8: return {GL_RG8_SNORM, GL_RG, GL_BYTE, false, false, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}};
    case D3DFMT_G16R16: return {GL_RG16, GL_RG, GL_UNSIGNED_SHORT, false, false, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}};
    case D3DFMT_A2R10G10B10: return {GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV};
    case D3DFMT_A16B16G16R16: return {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT};
    // Float formats with missing channels read them as one, as Direct3D 9 does: an R16F texel of
    // 0.25 arrives in the shader as (0.25, 1, 1, 1).
    case D3DFMT_R16F: return {GL_R16F, GL_RED, GL_HALF_FLOAT, false, false, {GL_RED, GL_ONE, GL_ONE, GL_ONE}};
    case D3DFMT_G16R16F: return {GL_RG16F, GL_RG, GL_HALF_FLOAT, false, false, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}};
    case D3DFMT_A16B16G16R16F: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case D3DFMT_R32F: return {GL_R32F, GL_RED, GL_FLOAT, false, false, {GL_RED, GL_ONE, GL_ONE, GL_ONE}};
    case D3DFMT_G32R32F: return {GL_RG32F, GL_RG, GL_FLOAT, false, false, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}};
    case D3DFMT_A32B32G32R32F: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    // Format and type stay 0 for compressed data: Upload sends the blocks as they are, with the
    // internal format, and does not use a pixel transfer description.
    case D3DFMT_DXT1: return {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 0, 0, true};
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: return {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, true};
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, true};
    case D3DFMT_D16: return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false, true};
    case D3DFMT_D32: return {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false, true};
    case D3DFMT_D24S8:
    // D24X8 gets the packed depth-stencil storage of D24S8 too, so HasStencil is true for it and
    // FramebufferOf attaches it at the combined depth-stencil point.
    case D3DFMT_D24X8: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, true};
    default: return {};
    }
}

bool HasStencil(const GlFormat& f)
{
    return f.internal == GL_DEPTH24_STENCIL8;
}

// Direct3D numbers its comparisons 1 to 8 in the same order as OpenGL's consecutive tokens: 4
// (less or equal) becomes GL_NEVER + 3, which is GL_LEQUAL. A value outside the range passes, as
// GL_ALWAYS.
GLenum Compare(uint32_t d3d)
{
    return d3d >= 1 && d3d <= 8 ? GL_NEVER + (d3d - 1) : GL_ALWAYS;
}

// Direct3D's blend factor numbers. The both-alpha modes 12 and 13 are missing here because they
// set source and destination together; ApplyStates handles them before calling this. A number
// without a case blends with one.
GLenum BlendFactor(uint32_t d3d)
{
    switch (d3d) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    case 14: return GL_CONSTANT_COLOR;
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

GLenum BlendOp(uint32_t d3d)
{
    switch (d3d) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// Index 0 is no Direct3D operation and keeps the stencil value. Operations 4 and 5 saturate
// (GL_INCR, GL_DECR), while 7 and 8 wrap around.
GLenum StencilOp(uint32_t d3d)
{
    static constexpr GLenum kOps[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP,
                                      GL_DECR_WRAP};
    return d3d < 9 ? kOps[d3d] : GL_KEEP;
}

GLenum Address(uint32_t d3d)
{
    switch (d3d) {
    case 2: return GL_MIRRORED_REPEAT;
    case 3: return GL_CLAMP_TO_EDGE;
    case 4: return GL_CLAMP_TO_BORDER;
    case 5: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

struct AttributeType {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// What glVertexAttribFormat needs for a vertex element type. GL_FALSE on an integer type still
// gives the shader floats, just not scaled: a UBYTE4 of 200 arrives as 200.0, a UBYTE4N of 255 as
// 1.0. Size 0 marks an unknown type, which ApplyVertexInput leaves out.
AttributeType AttributeOf(uint8_t type)
{
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
    // A D3DCOLOR lies in memory as blue, green, red, alpha. GL_BGRA in place of a component count
    // makes OpenGL reorder the bytes, so the shader sees red first.
    case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_UDEC3: return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
    case D3DDECLTYPE_DEC3N: return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
    case D3DDECLTYPE_FLOAT16_2: return {2, GL_HALF_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT16_4: return {4, GL_HALF_FLOAT, GL_FALSE};
    default: return {0, 0, GL_FALSE};
    }
}

struct Primitive {
    GLenum mode;
    uint32_t vertices;
};

// Direct3D counts primitives, OpenGL counts vertices. Two triangles take 6 vertices as a list and
// 4 as a strip or fan; three lines take 6 as a list and 4 as a strip. An unknown type gives no
// vertices, so its draw call produces nothing.
Primitive PrimitiveOf(uint32_t type, uint32_t count)
{
    switch (type) {
    case D3DPT_POINTLIST: return {GL_POINTS, count};
    case D3DPT_LINELIST: return {GL_LINES, count * 2};
    case D3DPT_LINESTRIP: return {GL_LINE_STRIP, count + 1};
    case D3DPT_TRIANGLELIST: return {GL_TRIANGLES, count * 3};
    case D3DPT_TRIANGLESTRIP: return {GL_TRIANGLE_STRIP, count + 2};
    case D3DPT_TRIANGLEFAN: return {GL_TRIANGLE_FAN, count + 2};
    default: return {GL_POINTS, 0};
    }
}

constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Row-major product: element (r, c) is row r of a times column c of b. With row vectors, v * (a *
// b) applies a first, which is why the caller multiplies world, view and projection in that order.
std::array<float, 16> Multiply(const std::array<float, 16>& a, const std::array<float, 16>& b)
{
    std::array<float, 16> out{};
    for (size_t r = 0; r < 4; ++r)
        for (size_t c = 0; c < 4; ++c)
            for (size_t k = 0; k < 4; ++k) out[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
    return out;
}

// Where a flexible vertex format puts what the fixed-function path reads; stride 0 for
// a format it cannot draw.
struct FvfLayout {
    uint32_t stride = 0;
    int colour = -1, uv = -1;   // byte offsets, -1 for none
    bool transformed = false;   // untransformed positions, through the transforms
};

// Walks the vertex in the fixed order Direct3D lays it out, adding up byte sizes. A
// pre-transformed position with diffuse colour and one two-float coordinate set gives colour at
// 16, uv at 20 and stride 28.
FvfLayout LayoutOfFvf(uint32_t fvf)
{
    FvfLayout layout;
    uint32_t at = 0;
    switch (fvf & 0xE) {
    case D3DFVF_XYZ: at = 12, layout.transformed = true; break;
    case D3DFVF_XYZRHW: at = 16; break;
    default: return {};  // blend weights in the position: not drawn without shaders
    }
    if (fvf & 0x10) at += 12;  // normal
    if (fvf & 0x20) at += 4;   // point size
    if (fvf & D3DFVF_DIFFUSE) layout.colour = int(at), at += 4;
    if (fvf & 0x80) at += 4;   // specular
    const uint32_t sets = (fvf >> 8) & 0xF;
    // Direct3D allows eight coordinate sets, while the four-bit count could name up to fifteen.
    // The larger counts are rejected through stride 0.
    if (sets > 8) return {};
    for (uint32_t set = 0; set < sets; ++set) {
        // Two floats unless the set's size bits say one, three or four.
        static constexpr uint32_t kFloats[] = {2, 3, 4, 1};
        // Each set has two size bits from bit 16 up: set 0 uses bits 16 and 17, set 1 bits 18 and
        // 19.
        const uint32_t floats = kFloats[(fvf >> (16 + 2 * set)) & 3];
        // The fixed-function path reads two floats, so a one-float first set counts as no
        // coordinate. Its bytes still go into the stride.
        if (set == 0) layout.uv = floats >= 2 ? int(at) : -1;
        at += floats * 4;
    }
    layout.stride = at;
    return layout;
}

// The OpenGL copy of a device texture. The versions run face by face, with a face's levels
// together: for a cube map of 8 levels, face 2 level 3 is entry 2 * 8 + 3 = 19. A version that
// differs from the device's marks that level for upload.
struct Texture {
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    GlFormat format;
    std::vector<uint64_t> versions;  // per face-level, as uploaded
    bool renderTarget = false;
};

// A surface as something to draw into or read: a level of a texture, or storage of its own.
struct Attachment {
    GLuint texture = 0;
    GLuint renderbuffer = 0;
    GLint level = 0;
    GLint layer = -1;  // cube face
    GLenum target = GL_TEXTURE_2D;
    GlFormat format;
    uint32_t width = 0, height = 0;
    uint32_t samples = 0;
};

// A cached shader stage. An entry with name 0 records a shader that failed, so ShaderOf does not
// translate or compile it again. Programs keep pointers to these entries.
struct Shader {
    GLuint name = 0;
    TranslatedShader translated;
};

// A linked pair of stages with its uniform locations; -1 stands for a uniform the program does not
// have. As with Shader, name 0 in the cache records a failed link.
struct Program {
    GLuint name = 0;
    GLint alphaFunc = -1, alphaRef = -1, pixelOffset = -1, viewportSize = -1;
    // The values the program's own uniforms hold, set again only when they change.
    GLint alphaFuncSet = -1;
    // Starts at a value no recorded reference can have (they run from 0 to 255), so the first
    // ApplyConstants sets the uniform.
    float alphaRefSet = -1.0f;
    // The viewport size behind the size-dependent uniform: dkr_pixelOffset for programs with a
    // bound vertex shader, viewportSize for those with the made pre-transformed stage.
    std::array<float, 2> sizeSet{-1.0f, -1.0f};
    const Shader* vertex = nullptr;
    const Shader* pixel = nullptr;
};

struct Buffer {
    GLuint name = 0;
    // The version starts at the largest number so that a new entry does not match the device
    // object's version and its bytes are sent on first use.
    uint64_t version = ~0ull;
};

// Replays recorded device commands. State records are mostly just stored in members with a dirty
// flag, and the OpenGL calls follow when a draw or clear needs them. Code that changes OpenGL
// state behind these members must set the matching flag, or the next draw runs with stale state.
// The context must be current on the calling thread, for the constructor and destructor too.
class Executor final : public DeviceExecutor {
public:
    Executor() { Create(); }
    ~Executor() override { Destroy(); }

    void Execute(Device& device, std::span<const Record> records, std::span<const float> constants) override;
    void Present(Device& device) override;
    HRESULT ReadRenderTarget(Device& device, const IDirect3DSurface9& source,
                             IDirect3DSurface9& destination) override;
    // A device reset drops every OpenGL object and the recorded bindings. The caches fill again on
    // demand, since contents are uploaded from the device's objects.
    void Reset(Device&) override
    {
        Destroy();
        Create();
    }

    // These counters and the last shader error outlive a Reset, because neither Create nor Destroy
    // clears them.
    ExecutorCounters counters;
    std::string lastShaderError;
    bool timePasses = false;
    std::vector<PassTime> lastFramePasses;

private:
    void Create();
    void Destroy();
    void Prune(const Device& device);

    // Device::FindObject through a small cache kept while no object is made or goes.
    DeviceObject* Find(const Device& device, uint64_t id);
    bool Resolve(const Device& device, uint64_t surfaceId, Attachment& out);
    Texture* TextureOf(const Device& device, uint64_t id, bool upload);
    void Upload(const IDirect3DBaseTexture9& object, Texture& texture);
    void UploadVolume(const IDirect3DVolumeTexture9& object, Texture& texture);
    // The buffer's OpenGL name (0 for none), its bytes sent again when they changed.
    GLuint BufferOf(const Device& device, uint64_t id);
    Shader* ShaderOf(const Device& device, uint64_t id);
    Program* ProgramOf(const Device& device);
    // Links the stages into the cached program; null (with the log) when they do not link.
    Program* Link(Program& program, GLuint vertexStage, const Shader* vertex, const Shader& pixel);
    GLuint FramebufferOf(const Device& device);
    // Binds the framebuffer of the device's targets when they changed and notes whether
    // it is complete.
    void BindFramebuffer(const Device& device);
    void Attach(GLuint framebuffer, GLenum point, const Attachment& a);

    // Pass timing: the pass a clear, draw or copy belongs to, begun when the targets changed.
    void NotePass(const Device& device);
    void EndPass();

    void Clear(const Device& device, const Record& r);
    void Draw(const Device& device, const Record& r);
    void StretchRect(const Device& device, const Record& r, std::span<const float> constants);
    // A draw from the stream's bytes through the fixed-function path (flexible vertex
    // formats of pre-transformed vertices: a colour, at most one texture coordinate).
    void DrawUserPrimitive(const Device& device, const Record& r);
    // The same vertices through the bound pixel shader (image passes): a vertex stage
    // made for that shader hands it the texture coordinates and the colour.
    void DrawUserPrimitiveShaded(const Device& device, const Record& r);
    // The same vertices through the bound vertex and pixel shaders, read as the bound
    // vertex declaration's stream 0.
    void DrawUserPrimitiveThroughShaders(const Device& device, const Record& r);
    // Everything a draw through the bound shaders needs before its call: false when it
    // cannot be drawn.
    bool PrepareShaderDraw(const Device& device, uint32_t& instances);
    Program* PretransformedProgramOf(const Device& device);
    bool MakeFixedProgram();
    void ApplyScissor();
    // The recorded viewport, when it changed (the half-pixel offset follows it).
    void ApplyViewport();
    void ApplyStates();
    void ApplySamplers(const Device& device);
    bool ApplyVertexInput(const Device& device, uint32_t& instances);
    void ApplyConstants(Program& program);
    void DefaultViewport(const Device& device);

    // The device state as recorded so far.
    std::array<uint32_t, kStates> states_ = DefaultStates();
    // Units 0 to 15 belong to the pixel shader and the last four to the vertex shader; samplers_,
    // textures_, samplerDirty_ and bound_ share this numbering.
    std::array<std::array<uint32_t, SS_COUNT>, kUnits> samplers_{};
    std::array<uint64_t, kUnits> textures_{};
    struct Stream {
        uint64_t buffer = 0;
        // The divider holds Direct3D's stream frequency word with its flag bits: an instance count
        // on stream 0 for indexed data, or the mark that a stream advances per instance.
        uint32_t offset = 0, stride = 0, divider = 1;
    };
    std::array<Stream, kStreams> streams_{};
    // Device object ids, 0 for none. They are resolved to OpenGL objects at the draw, so a
    // recorded id may name an object whose contents change before then.
    uint64_t indices_ = 0, declaration_ = 0, vertexShader_ = 0, pixelShader_ = 0;
    std::array<float, kVertexRegisters * 4> vertexRegisters_{};
    std::array<float, kPixelRegisters * 4> pixelRegisters_{};
    // Bools are kept as floats, one per register, because the recorder's constant stream carries
    // floats.
    std::array<float, kBoolRegisters> vertexBools_{};
    std::array<float, kBoolRegisters> pixelBools_{};
    std::array<int32_t, kIntRegisters * 4> vertexInts_{};
    std::array<int32_t, kIntRegisters * 4> pixelInts_{};
    std::array<uint64_t, kTargets> targets_{};
    uint64_t depth_ = 0;
    D3DVIEWPORT9 viewport_{};
    std::array<bool, kUnits> samplerDirty_{};
    // Lets ApplySamplers skip needless binds. ~0u stands for a binding that is no longer known and
    // matches no texture name in use.
    std::array<GLuint, kUnits> bound_{};  // texture names bound to the units
    // What must go to OpenGL again before the next draw: the fixed states, the two constant
    // blocks, and the vertex layout with its buffers.
    bool statesDirty_ = true, vertexDirty_ = true, pixelDirty_ = true, inputDirty_ = true;
    bool framebufferDirty_ = true, viewportDirty_ = true;
    uint32_t fvf_ = 0;
    // Zero until the stream sets them. Zero differs from D3DTOP_DISABLE, so a bound texture is
    // modulated by default.
    uint32_t colourOp_ = 0, alphaOp_ = 0;  // texture stage 0
    RECT scissor_{};
    GLuint fixedProgram_ = 0, fixedBuffer_ = 0;
    GLint fixedViewport_ = -1, fixedTextured_ = -1, fixedAlphaTextured_ = -1, fixedTransformed_ = -1,
          fixedWorldViewProjection_ = -1;
    // The world, view and projection transforms, rows of four.
    std::array<std::array<float, 16>, 3> transforms_{kIdentity, kIdentity, kIdentity};

    // The OpenGL objects, by the ids of the device objects they stand for.
    std::unordered_map<uint64_t, Texture> textureCache_;
    std::unordered_map<uint64_t, Attachment> surfaceCache_;  // surfaces of their own
    std::unordered_map<uint64_t, Buffer> bufferCache_;
    std::unordered_map<uint64_t, Shader> shaderCache_;
    // Keyed by vertex and pixel shader ids. The map's nodes stay where they are when others are
    // added, which program_ and the pointers returned by ProgramOf rely on.
    std::map<std::pair<uint64_t, uint64_t>, Program> programCache_;
    // Keyed by the four colour target ids and, last, the depth surface id, so switching back to an
    // earlier set of targets reuses its framebuffer.
    std::map<std::array<uint64_t, kTargets + 1>, GLuint> framebufferCache_;
    std::array<GLuint, kUnits> samplerObjects_{};
    GLuint vertexArray_ = 0;
    GLuint constantBuffers_[2] = {};
    GLuint readFramebuffer_ = 0, drawFramebuffer_ = 0;
    GLuint framebuffer_ = 0;  // bound for drawing
    Program* program_ = nullptr;
    // Working space in which FillConstantBlock builds a constant block; it is swapped with the
    // sent copy, so both allocations are reused.
    std::vector<uint8_t> block_;
    std::array<std::vector<uint8_t>, 2> sentBlocks_;  // what each stage's constant buffer holds
    GLuint elementBuffer_ = 0;                         // bound to the vertex array
    uint64_t prunedGeneration_ = ~0ull;
    std::vector<uint8_t> scratch_;
    bool complete_ = false;
    // A direct-mapped cache indexed by id modulo 64. Two ids 64 apart share a slot and push each
    // other out, which costs a lookup but gives no wrong answer, since the stored id is compared.
    std::array<std::pair<uint64_t, DeviceObject*>, 64> found_{};
    uint64_t foundGeneration_ = ~0ull;
    // The pass being timed.
    bool passOpen_ = false, passChanged_ = false;
    PassTime pass_;
    std::vector<PassTime> passes_;
    uint64_t passDraws_ = 0;
    std::chrono::steady_clock::time_point passStart_;
    GLuint fragmentQuery_ = 0;
    int fragmentsCounted_ = -1;  // -1: not asked yet
};

// The pointers hold only while no object is made or destroyed. The ledger's generation counts
// those events, and a change empties the cache before a pointer that may dangle can be returned.
DeviceObject* Executor::Find(const Device& device, uint64_t id)
{
    if (foundGeneration_ != device.Ledger()->generation) {
        found_.fill({0, nullptr});
        foundGeneration_ = device.Ledger()->generation;
    }
    auto& slot = found_[id % found_.size()];
    // A null result is looked up again each time, so an empty slot is not mistaken for a known
    // object.
    if (slot.first != id || slot.second == nullptr) slot = {id, device.FindObject(id)};
    return slot.second;
}

// Drivers also send performance hints and notices through this callback. Those are dropped and
// only errors are printed.
void APIENTRY PrintMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*)
{
    if (type == GL_DEBUG_TYPE_ERROR) std::fprintf(stderr, "OpenGL: %s\n", message);
}

// Sets up the context state the rest of the class counts on and puts the recorded state back to a
// device's defaults. The constructor and Reset both use it; after Destroy the caches are already
// empty.
void Executor::Create()
{
    // DUSKREACH_GL_DEBUG=1 prints every error OpenGL reports as it happens.
    if (const char* debug = std::getenv("DUSKREACH_GL_DEBUG"); debug && *debug == '1') {
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(PrintMessage, nullptr);
    }
    // Gives OpenGL Direct3D's conventions: window rows run from the top and clip-space depth runs
    // from 0 to 1. Viewports, scissor rectangles and projection matrices can then be used as
    // recorded.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glGenVertexArrays(1, &vertexArray_);
    // One vertex array stays bound for the executor's life. ApplyVertexInput and the
    // user-primitive draws rewrite its attributes, and Draw tracks its index buffer.
    glBindVertexArray(vertexArray_);
    glCreateBuffers(2, constantBuffers_);
    // The binding points are the ones the translated shaders name for their blocks. The buffers
    // get their storage later, when ApplyConstants first sends a block.
    glBindBufferBase(GL_UNIFORM_BUFFER, kVertexConstantBlock, constantBuffers_[0]);
    glBindBufferBase(GL_UNIFORM_BUFFER, kPixelConstantBlock, constantBuffers_[1]);
    for (auto& sent : sentBlocks_) sent.clear();
    elementBuffer_ = 0;
    prunedGeneration_ = ~0ull;
    glGenSamplers(GLsizei(kUnits), samplerObjects_.data());
    glCreateFramebuffers(1, &readFramebuffer_);
    glCreateFramebuffers(1, &drawFramebuffer_);
    // Direct3D 9 filters within a single cube face, but with this on OpenGL blends across face
    // edges and so hides the seams.
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Rows are taken as tightly packed bytes. With OpenGL's default alignment of 4, a 3-pixel row
    // of a one-byte format would be read as 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    states_ = DefaultStates();
    for (auto& s : samplers_) s = DefaultSampler();
    textures_.fill(0);
    streams_.fill(Stream{});
    indices_ = declaration_ = vertexShader_ = pixelShader_ = depth_ = 0;
    targets_.fill(0);
    statesDirty_ = vertexDirty_ = pixelDirty_ = inputDirty_ = framebufferDirty_ = viewportDirty_ = true;
    samplerDirty_.fill(true);
    bound_.fill(0);
    foundGeneration_ = ~0ull;
    program_ = nullptr;
    fvf_ = colourOp_ = alphaOp_ = 0;
    transforms_.fill(kIdentity);
    scissor_ = RECT{};
    counters.objectsCreated += 4;
}

// Frees the OpenGL objects this executor made. A cached surface uses either a texture or a
// renderbuffer; the other name is 0, which OpenGL's delete calls ignore.
void Executor::Destroy()
{
    for (auto& [id, t] : textureCache_) glDeleteTextures(1, &t.name);
    for (auto& [id, a] : surfaceCache_) {
        glDeleteTextures(1, &a.texture);
        glDeleteRenderbuffers(1, &a.renderbuffer);
    }
    for (auto& [id, b] : bufferCache_) glDeleteBuffers(1, &b.name);
    for (auto& [id, s] : shaderCache_) glDeleteShader(s.name);
    for (auto& [key, p] : programCache_) glDeleteProgram(p.name);
    for (auto& [key, f] : framebufferCache_) glDeleteFramebuffers(1, &f);
    textureCache_.clear();
    surfaceCache_.clear();
    bufferCache_.clear();
    shaderCache_.clear();
    programCache_.clear();
    framebufferCache_.clear();
    glDeleteSamplers(GLsizei(kUnits), samplerObjects_.data());
    if (fixedProgram_) glDeleteProgram(fixedProgram_);
    if (fixedBuffer_) glDeleteBuffers(1, &fixedBuffer_);
    // The zeros make the next MakeFixedProgram build the program and buffer again after a Reset.
    fixedProgram_ = fixedBuffer_ = 0;
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteBuffers(2, constantBuffers_);
    glDeleteFramebuffers(1, &readFramebuffer_);
    glDeleteFramebuffers(1, &drawFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    framebuffer_ = 0;
    program_ = nullptr;
    // A query must be ended before it is deleted. While a pass is open fragmentsCounted_ is 0 or
    // 1, since NotePass has asked by then, so the test means that a query is running.
    if (passOpen_ && fragmentsCounted_) glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    passOpen_ = false;
    if (fragmentQuery_) glDeleteQueries(1, &fragmentQuery_);
    fragmentQuery_ = 0;
    fragmentsCounted_ = -1;
}

// Objects the device no longer has.
void Executor::Prune(const Device& device)
{
    // Nothing went while the ledger counted no object made or gone.
    if (prunedGeneration_ == device.Ledger()->generation) return;
    prunedGeneration_ = device.Ledger()->generation;
    // An id the device can no longer find belongs to a destroyed object, and its OpenGL copy is of
    // no more use.
    const auto gone = [&](uint64_t id) { return device.FindObject(id) == nullptr; };
    // Each cache lets go of the GL objects of the entries it drops.
    const auto drop = [&](auto& cache, auto&& dead, auto&& release) {
        // The OpenGL object is released inside the predicate, just before erase_if removes the
        // entry. The result tells whether anything went, which callers use to reset state that may
        // refer to it.
        return std::erase_if(cache, [&](const auto& entry) {
                   if (!dead(entry.first)) return false;
                   release(entry.second);
                   return true;
               }) > 0;
    };
    bool framebuffers = drop(textureCache_, gone, [](const Texture& t) { glDeleteTextures(1, &t.name); });
    framebuffers |= drop(surfaceCache_, gone, [](const Attachment& a) {
        glDeleteTextures(1, &a.texture);
        glDeleteRenderbuffers(1, &a.renderbuffer);
    });
    // OpenGL can hand out a deleted name again. Forgetting the bound index buffer makes the next
    // indexed draw attach its buffer, even if the new one has the old name.
    if (drop(bufferCache_, gone, [](const Buffer& b) { glDeleteBuffers(1, &b.name); })) elementBuffer_ = 0;
    const auto programGone = [&](const std::pair<uint64_t, uint64_t>& key) { return gone(key.first) || gone(key.second); };
    // Programs go before shaders because they hold pointers to shader cache entries. Dropping any
    // program also clears program_, which may point at an erased one.
    if (drop(programCache_, programGone, [](const Program& p) { glDeleteProgram(p.name); })) program_ = nullptr;
    drop(shaderCache_, gone, [](const Shader& shader) { glDeleteShader(shader.name); });
    if (framebuffers) {
        // A framebuffer's key does not show which textures it was built from, so when any texture
        // or surface goes they are all rebuilt on demand.
        for (auto& [key, f] : framebufferCache_) glDeleteFramebuffers(1, &f);
        framebufferCache_.clear();
        framebufferDirty_ = true;
        framebuffer_ = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

// Gives the OpenGL texture of a device texture, made on first use with fixed storage for its
// levels. Null means the id names no texture or the format cannot be stored. Callers that draw
// into a texture pass false for upload, as they do not need the device's bytes.
Texture* Executor::TextureOf(const Device& device, uint64_t id, bool upload)
{
    const auto* object = dynamic_cast<const IDirect3DBaseTexture9*>(Find(device, id));
    if (object == nullptr) return nullptr;
    auto [it, made] = textureCache_.try_emplace(id);
    Texture& t = it->second;
    if (made) {
        t.format = FormatOf(object->Format());
        // Compressed volumes have no 3D storage here.
        const bool volume = object->GetType() == D3DRTYPE_VOLUMETEXTURE;
        if (t.format.internal == 0 || (volume && t.format.compressed)) {
            // The empty entry is taken out again so that a later call does not find it and return
            // a texture without a name.
            textureCache_.erase(it);
            return nullptr;
        }
        uint32_t width = 0, height = 0, depth = 1, usage = 0;
        if (const auto* plain = dynamic_cast<const IDirect3DTexture9*>(object)) {
            t.target = GL_TEXTURE_2D;
            width = plain->Level(0).Desc().Width;
            height = plain->Level(0).Desc().Height;
            usage = plain->Usage();
        } else if (const auto* cube = dynamic_cast<const IDirect3DCubeTexture9*>(object)) {
            t.target = GL_TEXTURE_CUBE_MAP;
            width = height = cube->Face(0, 0).Desc().Width;
            usage = cube->Usage();
        } else if (const auto* box = dynamic_cast<const IDirect3DVolumeTexture9*>(object)) {
            t.target = GL_TEXTURE_3D;
            width = box->LevelDesc(0).Width;
            height = box->LevelDesc(0).Height;
            depth = box->LevelDesc(0).Depth;
            usage = box->Usage();
        }
        t.renderTarget = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
        glGenTextures(1, &t.name);
        glBindTexture(t.target, t.name);
        bound_[0] = ~0u;  // unit 0 holds another texture now
        if (t.target == GL_TEXTURE_3D)
            glTexStorage3D(t.target, GLsizei(object->GetLevelCount()), t.format.internal, GLsizei(width),
                           GLsizei(height), GLsizei(depth));
        else
            glTexStorage2D(t.target, GLsizei(object->GetLevelCount()), t.format.internal, GLsizei(width),
                           GLsizei(height));
        glTexParameteriv(t.target, GL_TEXTURE_SWIZZLE_RGBA, t.format.swizzle.data());
        // Limits sampling to the levels that exist, so a texture with one level stays usable with
        // a mip filter.
        glTexParameteri(t.target, GL_TEXTURE_MAX_LEVEL, GLint(object->GetLevelCount()) - 1);
        // The largest number stands for never uploaded, so the first Upload sends each level. Cube
        // maps need six sets of levels.
        t.versions.assign(object->GetLevelCount() * (t.target == GL_TEXTURE_CUBE_MAP ? 6 : 1), ~0ull);
        ++counters.objectsCreated;
    }
    // A render target's contents are produced on the OpenGL side; sending the device's bytes would
    // overwrite what was drawn.
    if (upload && !t.renderTarget) Upload(*object, t);
    return &t;
}

// Compares the version of each face and level with the one last sent and uploads those that
// changed, whole. An unchanged texture costs a comparison per level and no OpenGL call.
void Executor::Upload(const IDirect3DBaseTexture9& object, Texture& t)
{
    const uint32_t levels = object.GetLevelCount();
    if (t.target == GL_TEXTURE_3D) {
        UploadVolume(static_cast<const IDirect3DVolumeTexture9&>(object), t);
        return;
    }
    const uint32_t faces = t.target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    bool bound = false;
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            const IDirect3DSurface9& surface =
                faces == 6 ? static_cast<const IDirect3DCubeTexture9&>(object).Face(face, level)
                           : static_cast<const IDirect3DTexture9&>(object).Level(level);
            uint64_t& version = t.versions[face * levels + level];
            if (version == surface.Version()) continue;
            version = surface.Version();
            // The upload calls act on the bound texture, so it is bound before the first changed
            // level and stays so for the rest of the loop.
            if (!bound) glBindTexture(t.target, t.name);
            bound_[0] = ~0u;  // unit 0 holds another texture now
            bound = true;
            const GLenum target = faces == 6 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : t.target;
            const auto& desc = surface.Desc();
            const auto& bytes = surface.Bytes();
            if (t.format.compressed) {
                glCompressedTexSubImage2D(target, GLint(level), 0, 0, GLsizei(desc.Width), GLsizei(desc.Height),
                                          t.format.internal, GLsizei(bytes.size()), bytes.data());
            } else {
                const uint32_t pixelBytes = LayoutOf(desc.Format).bytesPerBlock;
                // OpenGL wants the row length in pixels, the surface knows its pitch in bytes. A
                // pitch of 1024 at 4 bytes a pixel gives 256, which skips the padding of a
                // narrower level. It is set back to 0 (tight rows) because other uploads share the
                // setting.
                glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(surface.Pitch() / std::max(pixelBytes, 1u)));
                glTexSubImage2D(target, GLint(level), 0, 0, GLsizei(desc.Width), GLsizei(desc.Height), t.format.format,
                                t.format.type, bytes.data());
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            }
        }
    }
}

// The same version check as for flat textures, one entry per level, with a whole box sent at a
// time. The caller has already turned away compressed volumes.
void Executor::UploadVolume(const IDirect3DVolumeTexture9& object, Texture& t)
{
    const uint32_t pixelBytes = std::max(LayoutOf(object.Format()).bytesPerBlock, 1u);
    for (uint32_t level = 0; level < object.GetLevelCount(); ++level) {
        uint64_t& version = t.versions[level];
        if (version == object.LevelVersion(level)) continue;
        version = object.LevelVersion(level);
        glBindTexture(t.target, t.name);
        bound_[0] = ~0u;  // unit 0 holds another texture now
        const D3DVOLUME_DESC& desc = object.LevelDesc(level);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(object.RowPitch(level) / pixelBytes));
        // Rows per slice, from the two pitches: a slice of 4096 bytes with rows of 256 gives 16.
        // The divisor is kept at 1 or more for an empty level.
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, GLint(object.SlicePitch(level) / std::max(object.RowPitch(level), 1u)));
        glTexSubImage3D(t.target, GLint(level), 0, 0, 0, GLsizei(desc.Width), GLsizei(desc.Height),
                        GLsizei(desc.Depth), t.format.format, t.format.type, object.LevelBytes(level).data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
    }
}

// Finds or makes what stands for a surface in OpenGL. A surface inside a texture refers to that
// texture's level and face, so drawing into it changes what samplers read; a standalone surface
// gets storage in surfaceCache_. False means no such surface or a format it cannot use.
bool Executor::Resolve(const Device& device, uint64_t id, Attachment& out)
{
    const auto* surface = dynamic_cast<const IDirect3DSurface9*>(device.FindObject(id));
    if (surface == nullptr) return false;
    const auto& desc = surface->Desc();
    if (surface->ContainerId() != 0) {
        Texture* t = TextureOf(device, surface->ContainerId(), false);
        if (t == nullptr) return false;
        // The layer is the cube face, or -1 for other textures, which tells Attach whether to pick
        // out one face.
        out = Attachment{t->name, 0, GLint(surface->ContainerLevel()),
                         t->target == GL_TEXTURE_CUBE_MAP ? GLint(surface->ContainerFace()) : -1,
                         t->target, t->format, desc.Width, desc.Height, 0};
        return true;
    }
    auto [it, made] = surfaceCache_.try_emplace(id);
    Attachment& a = it->second;
    if (made) {
        a.format = FormatOf(desc.Format);
        if (a.format.internal == 0 || a.format.compressed) {
            surfaceCache_.erase(it);
            return false;
        }
        a.width = desc.Width;
        a.height = desc.Height;
        // Only the device's own back buffer and depth surface take the back buffer's sample count.
        // Other standalone surfaces are made single-sampled.
        const bool own = surface == device.BackBufferSurface() || surface == device.AutoDepthStencil();
        a.samples = own ? device.BackBuffer().multiSampleType : 0;
        // Multisampled and depth surfaces are attached or blitted here and not sampled, so a
        // renderbuffer is enough. Single-sampled colour surfaces become one-level textures.
        if (a.samples > 1 || a.format.depth) {
            glGenRenderbuffers(1, &a.renderbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, a.renderbuffer);
            // A sample count of 0 asks for ordinary single-sampled storage, so one call covers
            // both kinds.
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, a.samples > 1 ? GLsizei(a.samples) : 0,
                                             a.format.internal, GLsizei(a.width), GLsizei(a.height));
        } else {
            glGenTextures(1, &a.texture);
            glBindTexture(GL_TEXTURE_2D, a.texture);
            bound_[0] = ~0u;  // unit 0 holds another texture now
            glTexStorage2D(GL_TEXTURE_2D, 1, a.format.internal, GLsizei(a.width), GLsizei(a.height));
        }
        ++counters.objectsCreated;
    }
    out = a;
    return true;
}

// Exactly one of three forms applies: a renderbuffer, a single cube face as a layer, or a texture
// level. Attaching a cube level without the layer would make the framebuffer layered over its six
// faces.
void Executor::Attach(GLuint framebuffer, GLenum point, const Attachment& a)
{
    if (a.renderbuffer != 0) {
        glNamedFramebufferRenderbuffer(framebuffer, point, GL_RENDERBUFFER, a.renderbuffer);
    } else if (a.layer >= 0) {
        glNamedFramebufferTextureLayer(framebuffer, point, a.texture, a.level, a.layer);
    } else {
        glNamedFramebufferTexture(framebuffer, point, a.texture, a.level);
    }
}

// The completeness check is done once per change of targets and its answer kept in complete_,
// which draws and clears read before they touch the framebuffer.
void Executor::BindFramebuffer(const Device& device)
{
    if (!framebufferDirty_) return;
    framebuffer_ = FramebufferOf(device);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    framebufferDirty_ = false;
}

// Looks the current targets up as a set and builds a framebuffer the first time the set is seen.
// The entry is made before the attachments are resolved; the reference stays valid because Resolve
// does not touch this cache.
GLuint Executor::FramebufferOf(const Device& device)
{
    std::array<uint64_t, kTargets + 1> key{};
    std::copy(targets_.begin(), targets_.end(), key.begin());
    key[kTargets] = depth_;
    auto [it, made] = framebufferCache_.try_emplace(key, 0);
    if (!made) return it->second;
    glCreateFramebuffers(1, &it->second);
    ++counters.objectsCreated;
    const GLuint framebuffer = it->second;
    std::array<GLenum, kTargets> buffers{};
    for (size_t i = 0; i < kTargets; ++i) {
        Attachment a;
        buffers[i] = GL_NONE;
        // A slot that is empty, cannot be resolved or holds a depth format keeps GL_NONE, so
        // shader output to it is discarded while the other slots keep their own index.
        if (targets_[i] != 0 && Resolve(device, targets_[i], a) && !a.format.depth) {
            Attach(framebuffer, GLenum(GL_COLOR_ATTACHMENT0 + i), a);
            buffers[i] = GLenum(GL_COLOR_ATTACHMENT0 + i);
        }
    }
    glNamedFramebufferDrawBuffers(framebuffer, GLsizei(kTargets), buffers.data());
    Attachment d;
    if (depth_ != 0 && Resolve(device, depth_, d) && d.format.depth) {
        // A packed depth-stencil format goes to the combined point, so one surface serves both
        // tests; a depth-only format would not be complete there.
        Attach(framebuffer, HasStencil(d.format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, d);
    }
    return framebuffer;
}

GLuint Executor::BufferOf(const Device& device, uint64_t id)
{
    const auto* object = dynamic_cast<const BufferObject*>(Find(device, id));
    if (object == nullptr) return 0;
    auto [it, made] = bufferCache_.try_emplace(id);
    Buffer& b = it->second;
    if (made) {
        glCreateBuffers(1, &b.name);
        ++counters.objectsCreated;
    }
    if (b.version != object->Version()) {
        b.version = object->Version();
        // Replaces the whole storage and keeps the name, so vertex and index bindings made earlier
        // stay valid. The driver can also leave the old storage to draws still using it. The
        // dynamic flag becomes just a hint.
        glNamedBufferData(b.name, GLsizeiptr(object->Bytes().size()), object->Bytes().data(),
                          (object->Desc().Usage & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    }
    return b.name;
}

// Translates the device's shader to GLSL and compiles it on first use. Failures leave an entry
// with name 0, so a broken shader used by a thousand draws is counted and reported once.
Shader* Executor::ShaderOf(const Device& device, uint64_t id)
{
    auto found = shaderCache_.find(id);
    if (found != shaderCache_.end()) return found->second.name ? &found->second : nullptr;
    Shader& shader = shaderCache_[id];
    const auto* object = dynamic_cast<const ShaderObject*>(device.FindObject(id));
    std::string error;
    if (object == nullptr || !TranslateShader(object->Code(), shader.translated, error)) {
        lastShaderError = object ? error : "no shader object";
        ++counters.shaderErrors;
        return nullptr;
    }
    const GLuint name = glCreateShader(shader.translated.pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
    const char* text = shader.translated.glsl.c_str();
    glShaderSource(name, 1, &text, nullptr);
    glCompileShader(name);
    GLint ok = 0;
    glGetShaderiv(name, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> log{};
        glGetShaderInfoLog(name, GLsizei(log.size()), nullptr, log.data());
        // The generated GLSL is added to the log, because the compiler's line numbers refer to
        // that text and not to the device's shader code.
        lastShaderError = std::string("GLSL not compiled: ") + log.data() + "\n" + shader.translated.glsl;
        ++counters.shaderErrors;
        glDeleteShader(name);
        return nullptr;
    }
    shader.name = name;
    ++counters.objectsCreated;
    return &shader;
}

// Gives the linked program of the two bound shaders. The cache entry is made before the stages are
// tried, so a pair that fails keeps name 0 and later draws with it give up at once.
Program* Executor::ProgramOf(const Device& device)
{
    const auto key = std::pair(vertexShader_, pixelShader_);
    auto found = programCache_.find(key);
    if (found != programCache_.end()) return found->second.name ? &found->second : nullptr;
    Program& program = programCache_[key];
    Shader* vs = ShaderOf(device, vertexShader_);
    Shader* ps = ShaderOf(device, pixelShader_);
    if (vs == nullptr || ps == nullptr || vs->translated.pixel || !ps->translated.pixel) {
        if (vs && ps) lastShaderError = "a vertex and a pixel shader are needed";
        return nullptr;
    }
    return Link(program, vs->name, vs, *ps);
}

// Shared by real shader pairs and the made pre-transformed stage, for which vertex is null. The
// program keeps pointers to its shaders, since ApplyConstants needs their block layouts.
Program* Executor::Link(Program& program, GLuint vertexStage, const Shader* vertex, const Shader& pixel)
{
    const GLuint name = glCreateProgram();
    glAttachShader(name, vertexStage);
    glAttachShader(name, pixel.name);
    glLinkProgram(name);
    GLint ok = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> log{};
        glGetProgramInfoLog(name, GLsizei(log.size()), nullptr, log.data());
        lastShaderError = std::string("GLSL not linked: ") + log.data();
        ++counters.shaderErrors;
        glDeleteProgram(name);
        return nullptr;
    }
    program.name = name;
    program.alphaFunc = glGetUniformLocation(name, "dkr_alphaFunc");
    program.alphaRef = glGetUniformLocation(name, "dkr_alphaRef");
    program.pixelOffset = glGetUniformLocation(name, "dkr_pixelOffset");
    program.viewportSize = glGetUniformLocation(name, "viewportSize");
    program.vertex = vertex;
    program.pixel = &pixel;
    ++counters.objectsCreated;
    return &program;
}

// Setting render target 0 resets the viewport to the whole surface in Direct3D. If the target
// cannot be resolved the old rectangle stays.
void Executor::DefaultViewport(const Device& device)
{
    Attachment a;
    if (targets_[0] != 0 && Resolve(device, targets_[0], a)) viewport_ = D3DVIEWPORT9{0, 0, a.width, a.height};
    viewportDirty_ = true;
}

// Walks the records in order. State records change members; clears, copies and draws act at once
// with the state recorded so far. Large values lie in the constants span, and a record holds their
// offset and count. Recorded state carries over to the next call, so a frame may come in several
// pieces.
void Executor::Execute(Device& device, std::span<const Record> records, std::span<const float> constants)
{
    // With no target known, as after Create, the device's own back buffer and depth surface are
    // the starting targets, as on a new Direct3D device.
    if (targets_[0] == 0 && device.BackBufferSurface()) {
        targets_[0] = device.BackBufferSurface()->Id();
        depth_ = device.AutoDepthStencil() ? device.AutoDepthStencil()->Id() : 0;
        DefaultViewport(device);
    }
    for (const Record& r : records) {
        switch (r.command) {
        case Command::SetRenderState:
            // The renderer sets its presets whole before each range: most values are the ones in force.
            if (r.a < kStates && states_[r.a] != r.b) {
                states_[r.a] = r.b;
                statesDirty_ = true;
            }
            break;
        case Command::SetSamplerState: {
            // Vertex samplers have their own number range in Direct3D. They are moved to the units
            // from kVertexSamplerUnit on, and a number that fits neither range fails the unit
            // check below.
            const uint32_t unit = r.a >= D3DVERTEXTEXTURESAMPLER0 ? kVertexSamplerUnit + (r.a - D3DVERTEXTEXTURESAMPLER0)
                                                                 : r.a;
            if (unit < kUnits && r.b < SS_COUNT && samplers_[unit][r.b] != r.c) {
                samplers_[unit][r.b] = r.c;
                samplerDirty_[unit] = true;
            }
            break;
        }
        case Command::SetTexture: {
            const uint32_t unit = r.a >= D3DVERTEXTEXTURESAMPLER0 ? kVertexSamplerUnit + (r.a - D3DVERTEXTEXTURESAMPLER0)
                                                                 : r.a;
            if (unit < kUnits) textures_[unit] = r.object;
            break;
        }
        case Command::SetStreamSource:
            if (r.a < kStreams) {
                streams_[r.a].buffer = r.object;
                streams_[r.a].offset = r.b;
                streams_[r.a].stride = r.c;
            }
            inputDirty_ = true;
            break;
        case Command::SetStreamSourceFreq:
            if (r.a < kStreams) streams_[r.a].divider = r.b;
            inputDirty_ = true;
            break;
        case Command::SetIndices:
            indices_ = r.object;
            inputDirty_ = true;
            break;
        case Command::SetVertexDeclaration:
            declaration_ = r.object;
            // A vertex declaration and a flexible vertex format replace each other, so setting one
            // clears the other. Setting a null declaration leaves the format in force.
            if (declaration_ != 0) fvf_ = 0;
            inputDirty_ = true;
            break;
        case Command::SetVertexShader:
            vertexShader_ = r.object;
            // Makes the next shader draw look up and bind the program of the new pair, which also
            // marks constants and vertex input for sending.
            program_ = nullptr;
            break;
        case Command::SetPixelShader:
            pixelShader_ = r.object;
            program_ = nullptr;
            break;
        case Command::SetVertexShaderConstantF:
        case Command::SetPixelShaderConstantF: {
            const bool vertex = r.command == Command::SetVertexShaderConstantF;
            float* registers = vertex ? vertexRegisters_.data() : pixelRegisters_.data();
            const size_t limit = vertex ? kVertexRegisters : kPixelRegisters;
            // r.a is the first register, r.b the count and r.c the offset into the constants. The
            // sum is taken in size_t so that large 32-bit values do not wrap past the check on
            // 64-bit systems.
            if (r.a >= limit || size_t(r.c) + size_t(r.b) * 4 > constants.size()) break;
            // A range that runs over the end is cut: 10 registers from register 250 store 6.
            const size_t count = std::min<size_t>(r.b, limit - r.a);
            std::memcpy(registers + size_t(r.a) * 4, constants.data() + r.c, count * 4 * sizeof(float));
            (vertex ? vertexDirty_ : pixelDirty_) = true;
            break;
        }
        case Command::SetVertexShaderConstantB:
        case Command::SetPixelShaderConstantB: {
            const bool vertex = r.command == Command::SetVertexShaderConstantB;
            auto& bools = vertex ? vertexBools_ : pixelBools_;
            if (r.a >= kBoolRegisters || size_t(r.c) + r.b > constants.size()) break;
            const size_t count = std::min<size_t>(r.b, kBoolRegisters - r.a);
            std::copy_n(constants.data() + r.c, count, bools.data() + r.a);
            (vertex ? vertexDirty_ : pixelDirty_) = true;
            break;
        }
        case Command::SetVertexShaderConstantI:
        case Command::SetPixelShaderConstantI: {
            const bool vertex = r.command == Command::SetVertexShaderConstantI;
            auto& ints = vertex ? vertexInts_ : pixelInts_;
            if (r.a >= kIntRegisters || size_t(r.c) + size_t(r.b) * 4 > constants.size()) break;
            const size_t count = std::min<size_t>(r.b, kIntRegisters - r.a) * 4;
            // Integers travel in the float stream as raw bits. Converting them by value would turn
            // them into other numbers.
            for (size_t i = 0; i < count; ++i) ints[size_t(r.a) * 4 + i] = std::bit_cast<int32_t>(constants[r.c + i]);
            (vertex ? vertexDirty_ : pixelDirty_) = true;
            break;
        }
        case Command::SetRenderTarget:
            if (r.a == 0 && r.object != targets_[0]) passChanged_ = true;
            if (r.a < kTargets) targets_[r.a] = r.object;
            // Runs after the new target is stored, because it takes the size from targets_[0]. A
            // SetViewport recorded later in the stream overrides it.
            if (r.a == 0) DefaultViewport(device);
            framebufferDirty_ = true;
            break;
        case Command::SetDepthStencilSurface:
            if (r.object != depth_) passChanged_ = true;
            depth_ = r.object;
            framebufferDirty_ = true;
            break;
        case Command::SetViewport:
            // The depth range is recorded as float bits in integer fields, hence the bit casts.
            viewport_ = D3DVIEWPORT9{r.a, r.b, r.c, r.d, std::bit_cast<float>(r.e), std::bit_cast<float>(r.f)};
            viewportDirty_ = true;
            break;
        case Command::Clear:
            if (timePasses) NotePass(device);
            Clear(device, r);
            break;
        case Command::BeginScene:
        case Command::EndScene: break;
        case Command::DrawPrimitive:
        case Command::DrawIndexedPrimitive:
            if (timePasses) NotePass(device);
            Draw(device, r);
            break;
        case Command::StretchRect:
            if (timePasses) {
                // A copy is a pass of its own, its size the destination's.
                passChanged_ = true;
                NotePass(device);
                if (Attachment to; Resolve(device, r.a, to)) {
                    pass_.width = to.width;
                    pass_.height = to.height;
                }
                passChanged_ = true;
            }
            StretchRect(device, r, constants);
            break;
        case Command::SetScissorRect:
            scissor_ = RECT{int32_t(r.a), int32_t(r.b), int32_t(r.c), int32_t(r.d)};
            break;
        case Command::SetFVF:
            fvf_ = r.a;
            if (fvf_ != 0) declaration_ = 0;
            inputDirty_ = true;
            break;
        case Command::SetTextureStageState:
            if (r.a == 0 && r.b == D3DTSS_COLOROP) colourOp_ = r.c;
            if (r.a == 0 && r.b == D3DTSS_ALPHAOP) alphaOp_ = r.c;
            break;
        case Command::DrawPrimitiveUP:
            if (timePasses) NotePass(device);
            DrawUserPrimitive(device, r);
            break;
        case Command::SetTransform: {
            // World, view and projection take slots 0, 1 and 2. Other transforms, such as texture
            // matrices, are ignored.
            const int slot = r.a == D3DTS_WORLD ? 0 : r.a == D3DTS_VIEW ? 1 : r.a == D3DTS_PROJECTION ? 2 : -1;
            if (slot < 0 || size_t(r.c) + 16 > constants.size()) break;
            std::copy_n(constants.data() + r.c, 16, transforms_[size_t(slot)].begin());
            break;
        }
        }
    }
}

// Called by each draw path before the constants or viewport size are sent. It works from the
// recorded rectangle unchanged, as the clip origin is upper left.
void Executor::ApplyViewport()
{
    if (!viewportDirty_) return;
    glViewport(GLint(viewport_.X), GLint(viewport_.Y), GLsizei(viewport_.Width), GLsizei(viewport_.Height));
    glDepthRangef(viewport_.MinZ, viewport_.MaxZ);
    viewportDirty_ = false;
    vertexDirty_ = true;  // the half-pixel offset follows the viewport
}

// Sends the whole set of render states. Callers test statesDirty_ first, and clears, copies and
// reads that disturb masks or sRGB writing set that flag. The scissor test and alpha test are not
// handled here but in ApplyScissor and ApplyConstants.
void Executor::ApplyStates()
{
    const auto& s = states_;
    if (s[RS_ZENABLE] != 0) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthFunc(Compare(s[RS_ZFUNC]));
    glDepthMask(s[RS_ZWRITEENABLE] != 0 ? GL_TRUE : GL_FALSE);
    if (s[RS_CULLMODE] == 2 || s[RS_CULLMODE] == 3) {
        glEnable(GL_CULL_FACE);
        // Clockwise triangles face the viewer; the mode names the winding culled.
        glFrontFace(GL_CW);
        // Mode 3 culls counter-clockwise triangles, which are the back faces once clockwise is the
        // front; mode 2 culls the clockwise ones.
        glCullFace(s[RS_CULLMODE] == 3 ? GL_BACK : GL_FRONT);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glPolygonMode(GL_FRONT_AND_BACK, s[RS_FILLMODE] == 1 ? GL_POINT : s[RS_FILLMODE] == 2 ? GL_LINE : GL_FILL);
    if (s[RS_ALPHABLENDENABLE] != 0) {
        glEnable(GL_BLEND);
        const bool separate = s[RS_SEPARATEALPHABLENDENABLE] != 0;
        const auto factors = [](uint32_t src, uint32_t dst, GLenum& glSrc, GLenum& glDst) {
            // Both-alpha modes set the two factors at once.
            if (src == 12) {
                glSrc = GL_SRC_ALPHA;
                glDst = GL_ONE_MINUS_SRC_ALPHA;
            } else if (src == 13) {
                glSrc = GL_ONE_MINUS_SRC_ALPHA;
                glDst = GL_SRC_ALPHA;
            } else {
                glSrc = BlendFactor(src);
                glDst = BlendFactor(dst);
            }
        };
        GLenum srcColour, dstColour, srcAlpha, dstAlpha;
        factors(s[RS_SRCBLEND], s[RS_DESTBLEND], srcColour, dstColour);
        // Without separate alpha blending the alpha channel uses the colour's factors and
        // operation, whatever the alpha states hold.
        if (separate) factors(s[RS_SRCBLENDALPHA], s[RS_DESTBLENDALPHA], srcAlpha, dstAlpha);
        else srcAlpha = srcColour, dstAlpha = dstColour;
        glBlendFuncSeparate(srcColour, dstColour, srcAlpha, dstAlpha);
        glBlendEquationSeparate(BlendOp(s[RS_BLENDOP]), BlendOp(separate ? s[RS_BLENDOPALPHA] : s[RS_BLENDOP]));
        const uint32_t f = s[RS_BLENDFACTOR];
        // The colour is packed as alpha, red, green, blue from the top byte down: 0x80FF0000 gives
        // red 1.0 and alpha 128 / 255, about 0.5.
        glBlendColor(float((f >> 16) & 0xFF) / 255.0f, float((f >> 8) & 0xFF) / 255.0f, float(f & 0xFF) / 255.0f,
                     float(f >> 24) / 255.0f);
    } else {
        glDisable(GL_BLEND);
    }
    const uint32_t mask = s[RS_COLORWRITEENABLE];
    // The low four bits enable red, green, blue and alpha in that order; a mask of 7 writes colour
    // and keeps the target's alpha.
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    if (s[RS_STENCILENABLE] != 0) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(Compare(s[RS_STENCILFUNC]), GLint(s[RS_STENCILREF]), s[RS_STENCILMASK]);
        glStencilOp(StencilOp(s[RS_STENCILFAIL]), StencilOp(s[RS_STENCILZFAIL]), StencilOp(s[RS_STENCILPASS]));
        glStencilMask(s[RS_STENCILWRITEMASK]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // Both biases are floats stored as raw bits in the state table. All-zero bits are 0.0, so the
    // default leaves the offset off.
    const float bias = std::bit_cast<float>(s[RS_DEPTHBIAS]);
    const float slope = std::bit_cast<float>(s[RS_SLOPESCALEDEPTHBIAS]);
    if (bias != 0.0f || slope != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Direct3D's bias is a fraction of the depth range, OpenGL's counts smallest depth steps.
        // The factor is 2^24 - 1, the steps of a 24-bit buffer: a bias of 0.0001 becomes about
        // 1678 units.
        glPolygonOffset(slope, bias * 16777215.0f);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (s[RS_SRGBWRITEENABLE] != 0) glEnable(GL_FRAMEBUFFER_SRGB);
    else glDisable(GL_FRAMEBUFFER_SRGB);
    statesDirty_ = false;
}

// Brings the units in line with the recorded textures, uploading changed levels on the way, and
// sends sampler parameters that changed. A texture that cannot be made is bound as 0.
void Executor::ApplySamplers(const Device& device)
{
    for (size_t unit = 0; unit < kUnits; ++unit) {
        if (textures_[unit] == 0 && bound_[unit] == 0) continue;
        Texture* t = textures_[unit] ? TextureOf(device, textures_[unit], true) : nullptr;
        const GLuint name = t ? t->name : 0;
        if (bound_[unit] != name) glBindTextureUnit(GLuint(unit), name);
        bound_[unit] = name;
        // Without a texture the dirty flag stays set, so the parameters are sent once the unit
        // gets one.
        if (t == nullptr || !samplerDirty_[unit]) continue;
        samplerDirty_[unit] = false;
        const auto& s = samplers_[unit];
        const GLuint sampler = samplerObjects_[unit];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(Address(s[SS_ADDRESSU])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(Address(s[SS_ADDRESSV])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(Address(s[SS_ADDRESSW])));
        const uint32_t border = s[SS_BORDERCOLOR];
        const float colour[4] = {float((border >> 16) & 0xFF) / 255.0f, float((border >> 8) & 0xFF) / 255.0f,
                                 float(border & 0xFF) / 255.0f, float(border >> 24) / 255.0f};
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, colour);
        // Anisotropic filtering has a higher number than linear, so it counts as linear here and
        // gets its degree from the separate parameter below.
        const bool linearMag = s[SS_MAGFILTER] >= D3DTEXF_LINEAR;
        const bool linearMin = s[SS_MINFILTER] >= D3DTEXF_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
        // A mip filter of none keeps the plain filter, which reads just the base level. The other
        // cases combine the filter within a level with the one between levels.
        GLenum min = linearMin ? GL_LINEAR : GL_NEAREST;
        if (s[SS_MIPFILTER] == D3DTEXF_POINT) min = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (s[SS_MIPFILTER] >= D3DTEXF_LINEAR) min = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(min));
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(s[SS_MIPMAPLODBIAS]));
        // Direct3D's maximum mip level names the largest image allowed, which in OpenGL is the
        // lowest level of detail: 2 keeps sampling away from levels 0 and 1.
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(s[SS_MAXMIPLEVEL]));
        const bool anisotropic = s[SS_MINFILTER] == D3DTEXF_ANISOTROPIC || s[SS_MAGFILTER] == D3DTEXF_ANISOTROPIC;
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, anisotropic ? float(std::max(s[SS_MAXANISOTROPY], 1u))
                                                                            : 1.0f);
        // The sampler decides whether sRGB storage is decoded, so the same texture can be read as
        // linear colour on one unit and as raw values on another.
        glSamplerParameteri(sampler, GL_TEXTURE_SRGB_DECODE_EXT, s[SS_SRGBTEXTURE] ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
        glBindSampler(GLuint(unit), sampler);
    }
}

// Points the vertex array at the recorded streams, as the declaration describes them and at the
// locations the program's vertex shader reads. It needs program_ to be set first. instances
// receives the instance count from stream 0, or 0 for a plain draw; false means there is no
// declaration.
bool Executor::ApplyVertexInput(const Device& device, uint32_t& instances)
{
    instances = 0;
    // The top two bits are the flags and the rest is the count, which the mask keeps.
    if (streams_[0].divider & D3DSTREAMSOURCE_INDEXEDDATA) instances = streams_[0].divider & 0x3FFFFFFFu;
    const auto* declaration = dynamic_cast<const IDirect3DVertexDeclaration9*>(device.FindObject(declaration_));
    if (declaration == nullptr) return false;
    // The elements go where the bound vertex shader reads them.
    const TranslatedShader* vertex = program_ && program_->vertex ? &program_->vertex->translated : nullptr;
    if (!inputDirty_) {
        // The bound buffers may have changed since the last draw.
        for (const Stream& s : streams_)
            if (s.buffer) BufferOf(device, s.buffer);
        return true;
    }
    std::array<bool, kAttributeLocations> used{};
    for (const D3DVERTEXELEMENT9& e : declaration->Elements()) {
        const int location = vertex ? InputLocation(*vertex, e.Usage, e.UsageIndex) : -1;
        const AttributeType type = AttributeOf(e.Type);
        // Elements the shader does not read, types without an OpenGL match and streams out of
        // range are left out.
        if (location < 0 || type.size == 0 || e.Stream >= kStreams) continue;
        used[size_t(location)] = true;
        glEnableVertexAttribArray(GLuint(location));
        glVertexAttribFormat(GLuint(location), type.size, type.type, type.normalized, e.Offset);
        glVertexAttribBinding(GLuint(location), e.Stream);
    }
    for (size_t location = 0; location < used.size(); ++location)
        if (!used[location]) glDisableVertexAttribArray(GLuint(location));
    for (size_t stream = 0; stream < kStreams; ++stream) {
        const Stream& s = streams_[stream];
        const GLuint buffer = s.buffer ? BufferOf(device, s.buffer) : 0;
        // A stream without a buffer is bound as 0, so a buffer from an earlier draw does not
        // linger at that binding.
        glBindVertexBuffer(GLuint(stream), buffer, s.offset, GLsizei(s.stride));
        // Per-instance streams advance once per instance; the frequency number in the divider is
        // not read for them.
        glVertexBindingDivisor(GLuint(stream), (s.divider & D3DSTREAMSOURCE_INSTANCEDATA) ? 1 : 0);
    }
    inputDirty_ = false;
    return true;
}

// Sends what the program needs beyond its textures. The program must be in use, since glUniform
// acts on the current one, and the viewport must be applied first, as it marks the vertex block
// dirty and gives the size used here.
void Executor::ApplyConstants(Program& program)
{
    const Shader* vs = program.vertex;
    const Shader* ps = program.pixel;
    // A block is sent only when its bytes differ from the ones the buffer holds: draws in a
    // row often change constants the program does not read, or set the same values again.
    const auto send = [this](const TranslatedShader& shader, std::span<const float> registers,
                             std::span<const float> bools, std::span<const int32_t> ints, size_t stage) {
        FillConstantBlock(shader, registers, bools, ints, block_);
        std::vector<uint8_t>& sent = sentBlocks_[stage];
        if (block_ == sent) return;
        glNamedBufferData(constantBuffers_[stage], GLsizeiptr(block_.size()), block_.data(), GL_STREAM_DRAW);
        // After the swap the sent copy holds the new bytes and block_ gets the old allocation to
        // fill next time.
        sent.swap(block_);
    };
    if (vertexDirty_ && vs != nullptr && vs->translated.blockSize > 0)
        send(vs->translated, vertexRegisters_, vertexBools_, vertexInts_, 0);
    if (pixelDirty_ && ps->translated.blockSize > 0) send(ps->translated, pixelRegisters_, pixelBools_, pixelInts_, 1);
    // Cleared even when a stage has no block. That holds because binding another program sets both
    // flags again.
    vertexDirty_ = pixelDirty_ = false;
    // Zero tells the shader that no alpha test applies; Direct3D's comparison functions start at
    // 1, so the value is free.
    const GLint alphaFunc = states_[RS_ALPHATESTENABLE] ? GLint(states_[RS_ALPHAFUNC]) : 0;
    if (program.alphaFunc >= 0 && program.alphaFuncSet != alphaFunc) {
        glUniform1i(program.alphaFunc, alphaFunc);
        program.alphaFuncSet = alphaFunc;
    }
    const float alphaRef = float(states_[RS_ALPHAREF] & 0xFF);
    if (program.alphaRef >= 0 && program.alphaRefSet != alphaRef) {
        glUniform1f(program.alphaRef, alphaRef);
        program.alphaRefSet = alphaRef;
    }
    // At least 1 in each direction, because the sizes are divisors in the offset below.
    const std::array<float, 2> size{float(std::max(viewport_.Width, 1u)), float(std::max(viewport_.Height, 1u))};
    // Clip space is 2 wide, so one pixel of an 800-wide viewport is 2 / 800 and the offset is
    // 0.4921875 * 2 / 800, about 0.00123. The y offset is negative because clip space points up
    // while pixel rows run down.
    if (program.pixelOffset >= 0 && program.sizeSet != size) {
        // Half a pixel less a little: edges on pixel centres fall as the original rules put them.
        glUniform2f(program.pixelOffset, kHalfPixel * 2.0f / size[0], -kHalfPixel * 2.0f / size[1]);
        program.sizeSet = size;
    }
}

// The order matters: the framebuffer decides whether to go on, the program must be known before
// the vertex input is laid out for it, and the viewport comes before the constants that depend on
// its size.
bool Executor::PrepareShaderDraw(const Device& device, uint32_t& instances)
{
    BindFramebuffer(device);
    if (!complete_ || vertexShader_ == 0 || pixelShader_ == 0) return false;
    if (program_ == nullptr) {
        program_ = ProgramOf(device);
        if (program_ == nullptr) return false;
        glUseProgram(program_->name);
        // The constant buffers and attribute locations may suit the previous program, so the new
        // one gets its own layout even if no value changed.
        vertexDirty_ = pixelDirty_ = inputDirty_ = true;
    }
    if (!ApplyVertexInput(device, instances)) return false;
    ApplyViewport();
    if (statesDirty_) ApplyStates();
    ApplySamplers(device);
    ApplyConstants(*program_);
    ApplyScissor();
    return true;
}

// A plain draw reads the primitive type, first vertex and count from r.a, r.b and r.c. An indexed
// one has the base vertex in r.b, the first index in r.e and the count in r.f.
void Executor::Draw(const Device& device, const Record& r)
{
    uint32_t instances = 0;
    if (!PrepareShaderDraw(device, instances)) {
        ++counters.skippedDraws;
        return;
    }
    if (r.command == Command::DrawPrimitive) {
        const Primitive p = PrimitiveOf(r.a, r.c);
        if (instances > 1) glDrawArraysInstanced(p.mode, GLint(r.b), GLsizei(p.vertices), GLsizei(instances));
        else glDrawArrays(p.mode, GLint(r.b), GLsizei(p.vertices));
    } else {
        const auto* indices = dynamic_cast<const BufferObject*>(Find(device, indices_));
        if (indices == nullptr) {
            ++counters.skippedDraws;
            return;
        }
        // BufferOf runs for every indexed draw, so changed index bytes are sent even when the
        // binding itself can be kept.
        if (const GLuint name = BufferOf(device, indices_); name != elementBuffer_) {
            glVertexArrayElementBuffer(vertexArray_, name);
            elementBuffer_ = name;
        }
        const bool wide = indices->Desc().Format == D3DFMT_INDEX32;
        const Primitive p = PrimitiveOf(r.a, r.f);
        // OpenGL takes the start as a byte offset: first index 6 is 12 bytes into 16-bit indices
        // and 24 into 32-bit ones.
        const auto offset = reinterpret_cast<const void*>(uintptr_t(r.e) * (wide ? 4 : 2));
        const GLenum type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        // The base vertex is signed but recorded in an unsigned field, and the cast brings a
        // negative one back.
        const auto base = static_cast<GLint>(static_cast<int32_t>(r.b));
        if (instances > 1)
            glDrawElementsInstancedBaseVertex(p.mode, GLsizei(p.vertices), type, offset, GLsizei(instances), base);
        else
            glDrawElementsBaseVertex(p.mode, GLsizei(p.vertices), type, offset, base);
    }
    ++counters.draws;
}

// Runs on every draw and has no dirty flag, because clears, copies and presentation switch the
// test off. An inverted rectangle becomes empty, as OpenGL rejects negative sizes.
void Executor::ApplyScissor()
{
    if (states_[RS_SCISSORTESTENABLE] == 0) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // Window rows run from the top as the device's do (the clip origin is upper left).
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor_.left, scissor_.top, std::max(scissor_.right - scissor_.left, 0),
              std::max(scissor_.bottom - scissor_.top, 0));
}

namespace {

// Pre-transformed vertices: pixels to clip space with the device's half-pixel rule;
// the colour and the first texture stage as the fixed-function path combines them
// (modulate, or the colour alone when the stage is disabled).
constexpr const char* kFixedVertex = R"(#version 450
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 uv;
uniform vec2 viewportSize;
uniform int transformed;
uniform mat4 worldViewProjection;
out vec4 vColour;
out vec2 vUv;
void main()
{
    if (transformed != 0) {
        gl_Position = worldViewProjection * vec4(position.xyz, 1.0);
        // Pixel centres sit on whole coordinates in the original rasterizer.
        gl_Position.xy += vec2(HALF_PIXEL * 2.0, -HALF_PIXEL * 2.0) / viewportSize * gl_Position.w;
    } else {
        vec2 p = (position.xy + vec2(HALF_PIXEL)) / viewportSize * 2.0 - 1.0;
        gl_Position = vec4(p.x, -p.y, 0.0, 1.0);
    }
    vColour = colour;
    vUv = uv;
}
)";
// Colour and alpha are modulated separately, since the stage can have its alpha operation disabled
// while colour is still textured. The texel is fetched in either case but used only where the flag
// is set.
constexpr const char* kFixedPixel = R"(#version 450
in vec4 vColour;
in vec2 vUv;
uniform sampler2D tex;
uniform int textured;
uniform int alphaTextured;
out vec4 result;
void main()
{
    vec4 texel = texture(tex, vUv);
    result.rgb = textured != 0 ? vColour.rgb * texel.rgb : vColour.rgb;
    result.a = alphaTextured != 0 ? vColour.a * texel.a : vColour.a;
}
)";

// Compiles one stage of the built-in programs. It returns 0 on failure, with the shader already
// deleted; otherwise the caller owns the name.
GLuint CompileStage(GLenum stage, const std::string& text)
{
    const GLuint shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Builds the fixed-function program and the streaming vertex buffer on first use. The two
// shader-based user-primitive draws call it as well, because they put their vertices in the same
// buffer.
bool Executor::MakeFixedProgram()
{
    if (fixedProgram_) return true;
    std::string vertex = kFixedVertex;
    // GLSL cannot see the C++ constant, so its text is put in for each HALF_PIXEL, 10 characters
    // long. The loop ends because the inserted number does not contain the word.
    for (size_t at = vertex.find("HALF_PIXEL"); at != std::string::npos; at = vertex.find("HALF_PIXEL"))
        vertex.replace(at, 10, std::to_string(kHalfPixel));
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, vertex), ps = CompileStage(GL_FRAGMENT_SHADER, kFixedPixel);
    if (vs == 0 || ps == 0) {
        if (vs) glDeleteShader(vs);
        if (ps) glDeleteShader(ps);
        lastShaderError = "the fixed-function program did not compile";
        ++counters.shaderErrors;
        return false;
    }
    fixedProgram_ = glCreateProgram();
    glAttachShader(fixedProgram_, vs);
    glAttachShader(fixedProgram_, ps);
    glLinkProgram(fixedProgram_);
    // Deleting an attached shader only marks it; it goes together with the program.
    glDeleteShader(vs);
    glDeleteShader(ps);
    fixedViewport_ = glGetUniformLocation(fixedProgram_, "viewportSize");
    fixedTextured_ = glGetUniformLocation(fixedProgram_, "textured");
    fixedAlphaTextured_ = glGetUniformLocation(fixedProgram_, "alphaTextured");
    fixedTransformed_ = glGetUniformLocation(fixedProgram_, "transformed");
    fixedWorldViewProjection_ = glGetUniformLocation(fixedProgram_, "worldViewProjection");
    // The sampler reads unit 0, the first texture stage. It is set once here and without making
    // the program current.
    glProgramUniform1i(fixedProgram_, glGetUniformLocation(fixedProgram_, "tex"), 0);
    glCreateBuffers(1, &fixedBuffer_);
    counters.objectsCreated += 2;
    return true;
}

// Draws vertices carried in the stream itself: r.a is the primitive type, r.b the count, r.c the
// vertex stride, and r.d and r.e the offset and size of the bytes. The bound shaders and the
// vertex format pick one of three paths; a lone shader that fits none of them skips the draw.
void Executor::DrawUserPrimitive(const Device& device, const Record& r)
{
    const std::span<const uint8_t> bytes = device.StreamBytes();
    if ((fvf_ & D3DFVF_XYZRHW) != 0 && vertexShader_ == 0 && pixelShader_ != 0) return DrawUserPrimitiveShaded(device, r);
    if (vertexShader_ != 0 && pixelShader_ != 0) return DrawUserPrimitiveThroughShaders(device, r);
    // Without shaders: pre-transformed vertices, or untransformed ones through the world,
    // view and projection transforms; a colour (else white) and at most the first
    // texture coordinate are read.
    const FvfLayout layout = LayoutOfFvf(fvf_);
    // The sum is taken in 64 bits so that it cannot wrap. The stride may be larger than the layout
    // needs, but not smaller, or attributes would reach into the next vertex.
    if (layout.stride == 0 || vertexShader_ != 0 || pixelShader_ != 0 || uint64_t(r.d) + r.e > bytes.size() ||
        r.c < layout.stride) {
        ++counters.skippedDraws;
        return;
    }
    BindFramebuffer(device);
    if (!complete_ || !MakeFixedProgram()) {
        ++counters.skippedDraws;
        return;
    }
    ApplyViewport();
    if (statesDirty_) ApplyStates();
    ApplySamplers(device);
    ApplyScissor();
    glUseProgram(fixedProgram_);
    program_ = nullptr;  // the next shader draw binds its program again
    glUniform2f(fixedViewport_, float(std::max(viewport_.Width, 1u)), float(std::max(viewport_.Height, 1u)));
    const bool textured = layout.uv >= 0;
    // Texturing needs a coordinate, a bound texture and an enabled stage. Otherwise the vertex
    // colour is drawn alone.
    const bool stageOn = textured && colourOp_ != D3DTOP_DISABLE && textures_[0] != 0;
    glUniform1i(fixedTextured_, stageOn ? 1 : 0);
    glUniform1i(fixedAlphaTextured_, stageOn && alphaOp_ != D3DTOP_DISABLE ? 1 : 0);
    glUniform1i(fixedTransformed_, layout.transformed ? 1 : 0);
    if (layout.transformed) {
        // Row vectors times world, view and projection; uploaded as they stand, OpenGL
        // reads the rows as columns, which turns its column-vector product into ours.
        std::array<float, 16> m = Multiply(Multiply(transforms_[0], transforms_[1]), transforms_[2]);
        glUniformMatrix4fv(fixedWorldViewProjection_, 1, GL_FALSE, m.data());
    }
    glNamedBufferData(fixedBuffer_, GLsizeiptr(r.e), bytes.data() + r.d, GL_STREAM_DRAW);
    // The vertex array is shared with shader draws, whose leftover attributes would read from
    // unrelated buffers.
    for (GLuint location = 0; location < kAttributeLocations; ++location) glDisableVertexAttribArray(location);
    glEnableVertexAttribArray(0);
    glVertexAttribFormat(0, layout.transformed ? 3 : 4, GL_FLOAT, GL_FALSE, 0);
    glVertexAttribBinding(0, 0);
    if (layout.colour >= 0) {
        glEnableVertexAttribArray(1);
        // The colour is a D3DCOLOR, so it needs the BGRA order and scaling to the range 0 to 1.
        glVertexAttribFormat(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLuint(layout.colour));
        glVertexAttribBinding(1, 0);
    } else {
        // A disabled attribute takes this constant value, so vertices without a colour are drawn
        // in opaque white.
        glVertexAttrib4f(1, 1, 1, 1, 1);
    }
    if (textured) {
        glEnableVertexAttribArray(2);
        glVertexAttribFormat(2, 2, GL_FLOAT, GL_FALSE, GLuint(layout.uv));
        glVertexAttribBinding(2, 0);
    } else {
        glVertexAttrib4f(2, 0, 0, 0, 1);
    }
    glBindVertexBuffer(0, fixedBuffer_, 0, GLsizei(r.c));
    // An instanced draw may have left binding 0 advancing per instance, which would give all
    // vertices the same data.
    glVertexBindingDivisor(0, 0);
    inputDirty_ = true;  // the next shader draw sets its own inputs again
    const Primitive p = PrimitiveOf(r.a, r.b);
    glDrawArrays(p.mode, 0, GLsizei(p.vertices));
    ++counters.draws;
}

// MakeFixedProgram is called for its buffer, not its program. PrepareShaderDraw must come before
// the bytes are bound, because it may bind the recorded stream 0 to the same binding point.
void Executor::DrawUserPrimitiveThroughShaders(const Device& device, const Record& r)
{
    const std::span<const uint8_t> bytes = device.StreamBytes();
    uint32_t instances = 0;
    if (uint64_t(r.d) + r.e > bytes.size() || r.c == 0 || !MakeFixedProgram() || !PrepareShaderDraw(device, instances)) {
        ++counters.skippedDraws;
        return;
    }
    // The vertices stand in for stream 0 for this draw only.
    glNamedBufferData(fixedBuffer_, GLsizeiptr(r.e), bytes.data() + r.d, GL_STREAM_DRAW);
    glBindVertexBuffer(0, fixedBuffer_, 0, GLsizei(r.c));
    glVertexBindingDivisor(0, 0);
    // The recorded stream 0 is no longer bound, so the next shader draw has to set it again.
    inputDirty_ = true;
    const Primitive p = PrimitiveOf(r.a, r.b);
    glDrawArrays(p.mode, 0, GLsizei(p.vertices));
    ++counters.draws;
}

namespace {

// The vertex stage of pre-transformed vertices for a translated pixel shader: its
// inputs at the texture-coordinate-0 and colour-0 places get the vertex's values in the
// types the pixel shader declares them with.
std::string PretransformedVertexStage(const std::string& pixelGlsl)
{
    // Both strings grow in step: a declaration for each pixel input that is found and the line in
    // main that fills it. An input the pixel shader lacks adds nothing.
    std::string outputs, assignments;
    const struct {
        const char* place;
        const char* source;   // a vec4
    } inputs[] = {{"layout(location = 0) in ", "vec4(uv, 0.0, 1.0)"}, {"layout(location = 16) in ", "colour"}};
    for (const auto& input : inputs) {
        // The generated GLSL is searched for the exact text of the location qualifier, so this
        // function depends on how the translator writes its inputs. Location 0 carries the texture
        // coordinate and location 16 the colour.
        const size_t at = pixelGlsl.find(input.place);
        if (at == std::string::npos) continue;
        const size_t typeStart = at + std::strlen(input.place);
        const size_t typeEnd = pixelGlsl.find(' ', typeStart);
        if (typeEnd == std::string::npos) continue;
        const std::string type = pixelGlsl.substr(typeStart, typeEnd - typeStart);
        std::string value;
        if (type == "float") value = std::string(input.source) + ".x";
        else if (type == "vec2") value = std::string(input.source) + ".xy";
        else if (type == "vec3") value = std::string(input.source) + ".xyz";
        else if (type == "vec4") value = input.source;
        else continue;
        const std::string name = std::string("dkr_out") + (input.source[0] == 'c' ? "Colour" : "Uv");
        // Turns the qualifier's closing "in " into "out ". A pixel input "layout(location = 0) in
        // vec2" gives "layout(location = 0) out vec2 dkr_outUv;". The stages are matched by
        // location, so the names on the two sides may differ.
        outputs += std::string(input.place).replace(std::strlen(input.place) - 3, 3, "out ") + type + " " + name + ";\n";
        assignments += "    " + name + " = " + value + ";\n";
    }
    return "#version 450\n"
           "layout(location = 0) in vec4 position;\n"
           "layout(location = 1) in vec4 colour;\n"
           "layout(location = 2) in vec2 uv;\n"
           "uniform vec2 viewportSize;\n" +
           outputs +
           "void main()\n{\n"
           "    vec2 p = (position.xy + vec2(" + std::to_string(kHalfPixel) + ")) / viewportSize * 2.0 - 1.0;\n"
           "    gl_Position = vec4(p.x, -p.y, 0.0, 1.0);\n" +
           assignments + "}\n";
}

}  // namespace

// Gives the program that joins the bound pixel shader with a vertex stage written for it. As in
// ProgramOf, the entry is made first, so a failure is remembered.
Program* Executor::PretransformedProgramOf(const Device& device)
{
    // Vertex shader id 0 names the made stage: a real program always has a vertex shader.
    const auto key = std::pair(uint64_t(0), pixelShader_);
    auto found = programCache_.find(key);
    if (found != programCache_.end()) return found->second.name ? &found->second : nullptr;
    Program& program = programCache_[key];
    Shader* ps = ShaderOf(device, pixelShader_);
    if (ps == nullptr || !ps->translated.pixel) return nullptr;
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, PretransformedVertexStage(ps->translated.glsl));
    if (vs == 0) {
        lastShaderError = "the pre-transformed vertex stage did not compile";
        ++counters.shaderErrors;
        return nullptr;
    }
    // The null vertex shader tells ApplyConstants that this program has no vertex constant block.
    Program* linked = Link(program, vs, nullptr, *ps);
    glDeleteShader(vs);   // kept while the program holds it
    return linked;
}

// For image passes: pre-transformed vertices with a pixel shader and no vertex shader. It follows
// the fixed path's steps but uses a program made for the pixel shader and sends that shader's
// constants.
void Executor::DrawUserPrimitiveShaded(const Device& device, const Record& r)
{
    const std::span<const uint8_t> bytes = device.StreamBytes();
    const bool coloured = (fvf_ & D3DFVF_DIFFUSE) != 0;
    const bool textured = ((fvf_ >> 8) & 0xF) >= 1;
    // The position with its reciprocal w takes 16 bytes and a colour 4 more, so the coordinates
    // start at 20 or 16. A vertex with both needs a stride of at least 28.
    const uint32_t uvOffset = coloured ? 20u : 16u;
    if (uint64_t(r.d) + r.e > bytes.size() || r.c < uvOffset + (textured ? 8u : 0u)) {
        ++counters.skippedDraws;
        return;
    }
    BindFramebuffer(device);
    Program* program = complete_ && MakeFixedProgram() ? PretransformedProgramOf(device) : nullptr;
    if (program == nullptr) {
        ++counters.skippedDraws;
        return;
    }
    ApplyViewport();
    if (statesDirty_) ApplyStates();
    ApplySamplers(device);
    glUseProgram(program->name);
    program_ = nullptr;  // the next shader draw binds its program again
    // The pixel constant buffer may hold a block laid out for another shader, so it is filled
    // again for this one.
    pixelDirty_ = true;
    ApplyConstants(*program);
    ApplyScissor();
    const std::array<float, 2> size{float(std::max(viewport_.Width, 1u)), float(std::max(viewport_.Height, 1u))};
    // The made vertex stage turns pixels into clip space with viewportSize, which is sent again
    // when the recorded viewport's size differs from the one this program last got.
    if (program->sizeSet != size) {
        glUniform2f(program->viewportSize, size[0], size[1]);
        program->sizeSet = size;
    }
    glNamedBufferData(fixedBuffer_, GLsizeiptr(r.e), bytes.data() + r.d, GL_STREAM_DRAW);
    for (GLuint location = 0; location < kAttributeLocations; ++location) glDisableVertexAttribArray(location);
    glEnableVertexAttribArray(0);
    glVertexAttribFormat(0, 4, GL_FLOAT, GL_FALSE, 0);
    glVertexAttribBinding(0, 0);
    if (coloured) {
        glEnableVertexAttribArray(1);
        glVertexAttribFormat(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 16);
        glVertexAttribBinding(1, 0);
    } else {
        glVertexAttrib4f(1, 1, 1, 1, 1);
    }
    if (textured) {
        glEnableVertexAttribArray(2);
        glVertexAttribFormat(2, 2, GL_FLOAT, GL_FALSE, uvOffset);
        glVertexAttribBinding(2, 0);
    } else {
        glVertexAttrib4f(2, 0, 0, 0, 1);
    }
    glBindVertexBuffer(0, fixedBuffer_, 0, GLsizei(r.c));
    glVertexBindingDivisor(0, 0);
    inputDirty_ = true;  // the next shader draw sets its own inputs again
    const Primitive p = PrimitiveOf(r.a, r.b);
    glDrawArrays(p.mode, 0, GLsizei(p.vertices));
    ++counters.draws;
}

// Opens a timed pass if none is open or the targets changed, closing the previous one. Calls
// within the same pass return at once.
void Executor::NotePass(const Device& device)
{
    if (passOpen_ && !passChanged_) return;
    EndPass();
    passChanged_ = false;
    // The extension list is searched once, at the first timed pass. Without pipeline statistics
    // passes are still timed, but without a fragment count.
    if (fragmentsCounted_ < 0) {
        GLint extensions = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
        fragmentsCounted_ = 0;
        for (GLint i = 0; i < extensions; ++i)
            if (std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))),
                            "GL_ARB_pipeline_statistics_query") == 0)
                fragmentsCounted_ = 1;
        if (fragmentsCounted_) glGenQueries(1, &fragmentQuery_);
    }
    pass_ = PassTime{};
    Attachment target;
    if (targets_[0] != 0 && Resolve(device, targets_[0], target)) {
        pass_.width = target.width;
        pass_.height = target.height;
    }
    passDraws_ = counters.draws;
    // Waits for earlier work, so that its time is not charged to the pass that starts now.
    glFinish();
    if (fragmentsCounted_) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, fragmentQuery_);
    passStart_ = std::chrono::steady_clock::now();
    passOpen_ = true;
}

void Executor::EndPass()
{
    if (!passOpen_) return;
    if (fragmentsCounted_) glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    // The clock is read after the graphics processor has finished, so the time covers the drawing
    // and not just the issuing of commands. These waits slow the frame, which is why timing is
    // optional.
    glFinish();
    pass_.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - passStart_).count();
    // The difference from the count noted at the start. Skipped draws are not in it, as they do
    // not raise counters.draws.
    pass_.draws = counters.draws - passDraws_;
    if (fragmentsCounted_) {
        GLuint64 fragments = 0;
        glGetQueryObjectui64v(fragmentQuery_, GL_QUERY_RESULT, &fragments);
        pass_.fragments = fragments;
    }
    passes_.push_back(pass_);
    passOpen_ = false;
}

// r.a holds the flags, r.b the colour, r.c the depth as float bits and r.d the stencil value.
// glClear obeys the scissor and the write masks, so the scissor confines it to the viewport and
// each cleared buffer has its mask opened first.
void Executor::Clear(const Device& device, const Record& r)
{
    BindFramebuffer(device);
    if (!complete_) return;
    // The viewport's rectangle, every channel, raw values.
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(viewport_.X), GLint(viewport_.Y), GLsizei(viewport_.Width), GLsizei(viewport_.Height));
    glDisable(GL_FRAMEBUFFER_SRGB);
    GLbitfield mask = 0;
    if (r.a & D3DCLEAR_TARGET) {
        const uint32_t c = r.b;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f,
                     float(c >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (r.a & D3DCLEAR_ZBUFFER) {
        glDepthMask(GL_TRUE);
        glClearDepth(double(std::bit_cast<float>(r.c)));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (r.a & D3DCLEAR_STENCIL) {
        glStencilMask(0xFF);
        glClearStencil(GLint(r.d));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    // The masks and sRGB switch no longer match the recorded states, so the next draw sends them
    // again. The scissor test needs no flag, as ApplyScissor runs on each draw.
    statesDirty_ = true;
}

// Copies between two surfaces with a blit. The constants hold eight floats at r.c: left, top,
// right and bottom of the source, then of the destination. Blits are subject to the scissor, so it
// is switched off.
void Executor::StretchRect(const Device& device, const Record& r, std::span<const float> constants)
{
    Attachment from, to;
    if (!Resolve(device, r.object, from) || !Resolve(device, r.a, to) || size_t(r.c) + 8 > constants.size()) return;
    const float* rect = constants.data() + r.c;
    Attach(readFramebuffer_, GL_COLOR_ATTACHMENT0, from);
    Attach(drawFramebuffer_, GL_COLOR_ATTACHMENT0, to);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    statesDirty_ = true;
    // A multisampled source resolves only at its own size.
    const bool scaled = rect[2] - rect[0] != rect[6] - rect[4] || rect[3] - rect[1] != rect[7] - rect[5];
    // Linear filtering applies only to a single-sampled source; a multisampled one is resolved
    // with the nearest filter.
    const GLenum filter = r.b == D3DTEXF_LINEAR && from.samples <= 1 ? GL_LINEAR : GL_NEAREST;
    if (from.samples > 1 && scaled) return;
    glBlitNamedFramebuffer(readFramebuffer_, drawFramebuffer_, GLint(rect[0]), GLint(rect[1]), GLint(rect[2]),
                           GLint(rect[3]), GLint(rect[4]), GLint(rect[5]), GLint(rect[6]), GLint(rect[7]),
                           GL_COLOR_BUFFER_BIT, filter);
}

// Copies a colour surface into the destination's bytes. Pixels arrive in the source's format while
// row length comes from the destination's, so the two must agree in format and size. Compressed
// and depth sources are refused before any OpenGL state changes.
HRESULT Executor::ReadRenderTarget(Device& device, const IDirect3DSurface9& source, IDirect3DSurface9& destination)
{
    Attachment from;
    if (!Resolve(device, source.Id(), from) || from.format.compressed || from.format.depth) return D3DERR_INVALIDCALL;
    // Only the read's own errors count.
    while (glGetError() != GL_NO_ERROR) {
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    statesDirty_ = true;
    GLuint resolved = 0, resolvedFramebuffer = 0;
    Attach(readFramebuffer_, GL_COLOR_ATTACHMENT0, from);
    GLuint readFrom = readFramebuffer_;
    if (from.samples > 1) {
        // Pixels cannot be read from a multisampled framebuffer, so the samples are first resolved
        // into a temporary texture of the same size, which is deleted at the end.
        glCreateTextures(GL_TEXTURE_2D, 1, &resolved);
        glTextureStorage2D(resolved, 1, from.format.internal, GLsizei(from.width), GLsizei(from.height));
        glCreateFramebuffers(1, &resolvedFramebuffer);
        glNamedFramebufferTexture(resolvedFramebuffer, GL_COLOR_ATTACHMENT0, resolved, 0);
        glBlitNamedFramebuffer(readFramebuffer_, resolvedFramebuffer, 0, 0, GLint(from.width), GLint(from.height), 0,
                               0, GLint(from.width), GLint(from.height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        readFrom = resolvedFramebuffer;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFrom);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const uint32_t pixelBytes = LayoutOf(destination.Desc().Format).bytesPerBlock;
    // Rows are written at the destination's pitch, given to OpenGL in pixels, so padded rows line
    // up.
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(destination.Pitch() / std::max(pixelBytes, 1u)));
    auto& bytes = destination.Bytes();
    // This form of the read is given the size of the destination and reports an error instead of
    // writing past its end.
    glReadnPixels(0, 0, GLsizei(from.width), GLsizei(from.height), from.format.format, from.format.type,
                  GLsizei(bytes.size()), bytes.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Binding to GL_FRAMEBUFFER restores reading and drawing together to the framebuffer of the
    // recorded targets.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (resolved) {
        glDeleteFramebuffers(1, &resolvedFramebuffer);
        glDeleteTextures(1, &resolved);
    }
    return glGetError() == GL_NO_ERROR ? S_OK : D3DERR_DRIVERINTERNALERROR;
}

// Ends a frame. With a window the back buffer is scaled onto it and swapped; offscreen the
// commands are only flushed. Pass timings are then handed over, and last of all objects the device
// dropped are released.
void Executor::Present(Device& device)
{
    if (OpenBackend() == Backend::Window && device.BackBufferSurface()) {
        Attachment back;
        if (Resolve(device, device.BackBufferSurface()->Id(), back)) {
            // The window is shown before its size is asked for, since showing it may resize it to
            // the back buffer.
            ShowWindow(back.width, back.height);
            int width = 0, height = 0;
            WindowSize(width, height);
            Attach(readFramebuffer_, GL_COLOR_ATTACHMENT0, back);
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_FRAMEBUFFER_SRGB);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            statesDirty_ = true;
            // The window's own framebuffer takes the window's new size when the viewport
            // is set on it (Mesa's software drawables grow no other way).
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glViewport(0, 0, width, height);
            // Framebuffer 0 and the window's viewport are bound now, so the next draw must restore
            // the recorded ones.
            framebufferDirty_ = viewportDirty_ = true;
            // The window's framebuffer has its origin at the bottom.
            glBlitNamedFramebuffer(readFramebuffer_, 0, 0, 0, GLint(back.width), GLint(back.height), 0, height, width,
                                   0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            SwapWindow(device.BackBuffer().presentInterval);
        }
    } else {
        glFlush();
    }
    // The second test closes a pass left open when timing was switched off in the middle of a
    // frame.
    if (timePasses || passOpen_) {
        EndPass();
        // The finished list becomes readable through LastFramePasses until the next timed frame,
        // and the old list's storage is reused for it.
        lastFramePasses.swap(passes_);
        passes_.clear();
    }
    Prune(device);
}

}  // namespace

// Chooses what new devices draw with. The factory is set only after the context has opened, so a
// failure leaves the previous factory in place and returns the reason.
std::string UseBackend(Backend backend)
{
    if (backend == Backend::Headless) {
        SetDeviceExecutorFactory(nullptr);
        return {};
    }
    const std::string error = OpenContext(backend);
    if (!error.empty()) return error;
    SetDeviceExecutorFactory(MakeExecutor);
    return {};
}

// An unset variable counts as an empty value, which ParseBackend accepts as headless. The error
// text is therefore built only when value is not null.
std::string UsePlatformFromEnvironment()
{
    const char* value = std::getenv("DUSKREACH_PLATFORM");
    Backend backend;
    if (!ParseBackend(value ? value : "", backend))
        return std::string("unknown DUSKREACH_PLATFORM value \"") + value + "\" (headless, gl or sdl)";
    return UseBackend(backend);
}

// For programs that cannot go on without the chosen backend: the reason goes to stderr, flushed
// before the process exits with status 1.
void UsePlatformFromEnvironmentOrExit()
{
    const std::string error = UsePlatformFromEnvironment();
    if (error.empty()) return;
    std::fprintf(stderr, "OpenGL executor unavailable: %s\n", error.c_str());
    std::fflush(stderr);
    std::exit(1);
}

// The factory given to the device framework. It returns null while no context is open, because
// Executor's constructor already calls OpenGL.
std::unique_ptr<DeviceExecutor> MakeExecutor()
{
    if (OpenBackend() == Backend::Headless) return nullptr;
    return std::make_unique<Executor>();
}

// The device holds its executor through the general interface. For an executor of another kind the
// cast gives null and the counters come back as their defaults; the other accessors here work the
// same way.
ExecutorCounters Counters(const DeviceExecutor& executor)
{
    const auto* gl = dynamic_cast<const Executor*>(&executor);
    return gl ? gl->counters : ExecutorCounters{};
}

std::string LastShaderError(const DeviceExecutor& executor)
{
    const auto* gl = dynamic_cast<const Executor*>(&executor);
    return gl ? gl->lastShaderError : std::string();
}

// Blocks until OpenGL has completed the work issued so far. Without an open context there is
// nothing to wait for and no OpenGL call is made.
void Finish()
{
    if (OpenBackend() != Backend::Headless) glFinish();
}

// Takes effect with the next clear, draw or copy that is replayed. Executors of another kind
// ignore it.
void TimePasses(DeviceExecutor& executor, bool on)
{
    if (auto* gl = dynamic_cast<Executor*>(&executor)) gl->timePasses = on;
}

std::vector<PassTime> LastFramePasses(const DeviceExecutor& executor)
{
    const auto* gl = dynamic_cast<const Executor*>(&executor);
    return gl ? gl->lastFramePasses : std::vector<PassTime>{};
}

}  // namespace Platform::Gl
