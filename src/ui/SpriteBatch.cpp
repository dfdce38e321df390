// The sprite batch.
#include "ui/SpriteBatch.h"

#include "app/MathHelpers.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/gfx/ShaderCompiler.h"
#include "ui/Colour.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace UI {

using namespace Platform;

namespace {

// Queues coloured, textured triangles in one dynamic vertex buffer and draws them in runs, with
// text, lines and plain strips drawn directly between runs. Colour and saturation are written into
// each vertex as it is queued, while texture, blend mode and clip rectangle apply to a whole draw,
// so changing one of those flushes first. OnDeviceCreated builds the shaders and OnDeviceReset the
// buffer and transform; both come before Begin. From Begin to End the buffer stays locked except
// while a flush draws, and flushedCount_ and vertexCount_ bound the part still to be drawn.
constexpr char kVertexShader[] = R"(float4x4 transform;

struct Output {
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float4 colour : COLOR0;
    float saturation : TEXCOORD1;
};

Output VShad(float2 position : POSITION, float2 uv : TEXCOORD0, float4 colour : COLOR0, float saturation : TEXCOORD1)
{
    Output result;
    result.position = mul(float4(position, 0.0, 1.0), transform);
    result.uv = uv;
    result.colour = colour;
    result.saturation = saturation;
    return result;
}
)";

// The vertex colour arrives premultiplied and linear, and the sampler linearises the texture, so
// the product suits the ONE / INVSRCALPHA blend that Begin sets. Saturation 1 keeps the colour and
// 0 leaves only its grey: pure red (1, 0, 0) becomes 0.30 in all three channels.
constexpr char kPixelShader[] = R"(sampler tex;

float4 PShad(float2 uv : TEXCOORD0, float4 colour : COLOR0, float saturation : TEXCOORD1) : COLOR0
{
    float4 result = colour * tex2D(tex, uv);
    float grey = dot(result.rgb, float3(0.30, 0.59, 0.11));
    result.rgb = lerp(float3(grey, grey, grey), result.rgb, saturation);
    return result;
}
)";

constexpr uint32_t kStride = sizeof(BatchVertex);

// Compiles one of the batch's shaders; the compiler's messages go to a message box.
HRESULT Compile(const char* text, size_t length, const char* entry, const char* profile, const wchar_t* caption,
                ComPtr<ID3DXBuffer>& code, ComPtr<ID3DXConstantTable>& table)
{
    ComPtr<ID3DXBuffer> errors;
    HRESULT result = D3DXCompileShader(text, uint32_t(length), nullptr, nullptr, entry, profile, 0, code.Receive(),
                                       errors.Receive(), nullptr);
    // The compiler can leave messages even when it succeeds, so they are shown before the result
    // is looked at. The length is bounded by the buffer's size in case the text has no terminator.
    if (errors) {
        const auto* bytes = static_cast<const char*>(errors->GetBufferPointer());
        ShowMessageBox(WideFromUtf8(std::string(bytes, strnlen(bytes, errors->GetBufferSize()))), caption);
        errors.Reset();
    }
    if (Failed(result)) return result;
    const auto* begin = static_cast<const uint8_t*>(code->GetBufferPointer());
    return D3DXGetShaderConstantTableEx({begin, code->GetBufferSize()}, D3DXCONSTTABLE_LARGEADDRESSAWARE,
                                        table.Receive());
}

// Half a pixel is added before the conversion, so an edge at 10.6 goes into it as 11.1.
int32_t Snap(float value)
{
    return Utility::CheckedFloatToInt<int32_t>(value + 0.5f);
}

// A quad's triangles a b c and b d c.
void WriteQuad(BatchVertex* out, const BatchVertex& a, const BatchVertex& b, const BatchVertex& c, const BatchVertex& d)
{
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = b;
    out[4] = d;
    out[5] = c;
}

}  // namespace

// The reserve only spares early reallocations; the stacks can grow past it.
SpriteBatch::SpriteBatch()
{
    tintStack_.reserve(kStackReserve);
    saturationStack_.reserve(kStackReserve);
    clipStack_.reserve(kStackReserve);
}

// Makes what outlives a device reset: shaders, constant handles, vertex layout, sprite and line.
// The compiled code is needed only until the shader objects exist, so it stays in locals, while
// the constant tables are kept because Begin sets the transform through one of them.
HRESULT SpriteBatch::OnDeviceCreated(Device& device)
{
    device_ = &device;
    ComPtr<ID3DXBuffer> vertexCode, pixelCode;
    // The length passed leaves out the literal's closing zero.
    HRESULT result = Compile(kVertexShader, sizeof kVertexShader - 1, "VShad", "vs_2_0", L"Vertex Shader",
                             vertexCode, vertexConstants_);
    if (Failed(result)) return result;
    result = Compile(kPixelShader, sizeof kPixelShader - 1, "PShad", "ps_2_0", L"Pixel Shader", pixelCode,
                     pixelConstants_);
    if (Failed(result)) return result;
    transformHandle_ = vertexConstants_->GetConstantByName(nullptr, "transform");
    samplerHandle_ = pixelConstants_->GetConstantByName(nullptr, "tex");
    // A negative index, meaning the sampler was not found, falls back to sampler 0.
    samplerIndex_ = uint32_t(std::max(pixelConstants_->GetSamplerIndex(samplerHandle_), 0));
    auto bytes = [](const ComPtr<ID3DXBuffer>& code) {
        return std::span<const uint8_t>(static_cast<const uint8_t*>(code->GetBufferPointer()), code->GetBufferSize());
    };
    result = device.CreateVertexShader(bytes(vertexCode), vertexShader_.Receive());
    if (Failed(result)) return result;
    result = device.CreatePixelShader(bytes(pixelCode), pixelShader_.Receive());
    if (Failed(result)) return result;
    // The offsets must match BatchVertex, and the usages the vertex shader's inputs. The position
    // is read as two floats from offset 0, so the z at offset 8 is skipped and the texture
    // coordinates start at 12.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 20, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
        {0, 24, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END(),
    };
    result = device.CreateVertexDeclaration(elements, declaration_.Receive());
    if (Failed(result)) return result;
    result = D3DXCreateSprite(&device, sprite_.Receive());
    if (Failed(result)) return result;
    return D3DXCreateLine(&device, line_.Receive());
}

// The buffer lives in the default pool, which does not survive a reset, so it is made here each
// time and released in OnDeviceLost. The sprite and the line take back their own device resources
// last.
HRESULT SpriteBatch::OnDeviceReset(Device& device, const SurfaceDescription& backBuffer)
{
    device_ = &device;
    HRESULT result = device.CreateVertexBuffer(kVertexCapacity * kStride, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                               D3DPOOL_DEFAULT, vertexBuffer_.Receive());
    if (Failed(result)) return result;
    screenWidth_ = float(backBuffer.width);
    screenHeight_ = float(backBuffer.height);
    D3DXMATRIX scaling, translation;
    // Maps pixels to clip space with y turned over: on an 800 by 600 back buffer, (0, 0) goes to
    // (-1, 1), (400, 300) to (0, 0) and (800, 600) to (1, -1).
    D3DXMatrixScaling(&scaling, 1.0f / (screenWidth_ * 0.5f), -1.0f / (screenHeight_ * 0.5f), 1.0f);
    D3DXMatrixTranslation(&translation, -1.0f, 1.0f, 0.0f);
    D3DXMatrixMultiply(&transform_, &scaling, &translation);
    if (sprite_) result = sprite_->OnResetDevice();
    if (Failed(result)) return result;
    return line_ ? line_->OnResetDevice() : S_OK;
}

// Default-pool resources have to be released before the device can be reset. Triangles still
// queued are dropped undrawn, and with both counts at zero the next Lock starts the new buffer
// from its beginning.
void SpriteBatch::OnDeviceLost()
{
    vertexBuffer_.Reset();
    flushedCount_ = vertexCount_ = 0;
    lockPointer_ = nullptr;
    if (sprite_) sprite_->OnLostDevice();
    if (line_) line_->OnLostDevice();
}

void SpriteBatch::OnDeviceDestroyed()
{
    pixelShader_.Reset();
    vertexShader_.Reset();
    declaration_.Reset();
    sprite_.Reset();
    line_.Reset();
    pixelConstants_.Reset();
    vertexConstants_.Reset();
    texture_.Reset();
    samplerHandle_ = transformHandle_ = nullptr;
    samplerIndex_ = 0;
    device_ = nullptr;
}

// Triangles can be queued only after this has locked the buffer. The blend set here expects
// premultiplied colours, and culling is off, so triangles of either winding are drawn; mirrored
// arcs depend on that.
HRESULT SpriteBatch::Begin()
{
    if (device_ == nullptr || !vertexBuffer_ || !vertexConstants_) return D3DERR_INVALIDCALL;
    HRESULT result = vertexConstants_->SetMatrix(device_, transformHandle_, &transform_);
    if (Failed(result)) return result;
    result = Lock();
    if (Failed(result)) return result;
    for (const auto& [state, value] : {std::pair{D3DRS_CULLMODE, D3DCULL_NONE}, std::pair{D3DRS_LIGHTING, 0u},
                                       std::pair{D3DRS_ZENABLE, 1u}, std::pair{D3DRS_ALPHABLENDENABLE, 1u},
                                       std::pair{D3DRS_SRCBLEND, D3DBLEND_ONE},
                                       std::pair{D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}}) {
        result = device_->SetRenderState(state, value);
        if (Failed(result)) return result;
    }
    return S_OK;
}

// Appending with NOOVERWRITE promises the driver that vertices already handed to a draw are left
// alone, so it need not wait for the GPU. At count 0 DISCARD asks for fresh memory instead, since
// old draws may still be reading the start.
HRESULT SpriteBatch::Lock()
{
    void* data = nullptr;
    const uint32_t count = uint32_t(vertexCount_);
    const HRESULT result = vertexBuffer_->Lock(count * kStride, (kVertexCapacity - count) * kStride, &data,
                                               count == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE);
    if (Failed(result)) return result;
    lockPointer_ = static_cast<BatchVertex*>(data);
    return S_OK;
}

// The pointer is cleared before the flush so that Flush draws the rest without locking the buffer
// again. The counts carry over, and the next Begin goes on filling behind them.
void SpriteBatch::End()
{
    if (vertexBuffer_ && lockPointer_) vertexBuffer_->Unlock();
    lockPointer_ = nullptr;
    Flush();
}

// Draws the vertices from flushedCount_ to vertexCount_: with 300 and 318 it starts at vertex 300
// and draws 6 triangles. Calling it with nothing queued costs only the first test, so callers
// flush freely.
HRESULT SpriteBatch::Flush()
{
    if (flushedCount_ == vertexCount_ || device_ == nullptr || !vertexBuffer_) return S_OK;
    // Direct3D 9 cannot draw from a buffer that is still locked, so the lock is given up for the
    // draw and taken again at the end only if it was held.
    const bool wasLocked = lockPointer_ != nullptr;
    if (wasLocked) {
        vertexBuffer_->Unlock();
        lockPointer_ = nullptr;
    }
    const uint32_t sampler = samplerIndex_;
    // The texture bound here is the one current since these triangles were queued, which is why
    // SetTexture flushes before it replaces texture_.
    device_->SetTexture(sampler, texture_.Get());
    device_->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(sampler, D3DSAMP_SRGBTEXTURE, 1);
    device_->SetVertexDeclaration(declaration_.Get());
    device_->SetVertexShader(vertexShader_.Get());
    device_->SetPixelShader(pixelShader_.Get());
    device_->SetStreamSource(0, vertexBuffer_.Get(), 0, kStride);
    device_->SetIndices(nullptr);
    if (blendMode_ == kBlendNormal) device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (blendMode_ == kBlendAdditive) device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device_->DrawPrimitive(D3DPT_TRIANGLELIST, uint32_t(flushedCount_), uint32_t(vertexCount_ - flushedCount_) / 3);
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    flushedCount_ = vertexCount_;
    // Capacity 3000 is a multiple of 3, so whole triangles fill the buffer exactly. Going back to
    // 0 makes the following Lock discard it and start over.
    if (vertexCount_ == int32_t(kVertexCapacity)) flushedCount_ = vertexCount_ = 0;
    // Only the buffer is taken again: the transform and the states Begin set still hold
    // (the draw above changes none of them but the destination blend, which every flush
    // sets for itself, and the direct paths put back what they change).
    return wasLocked ? Lock() : S_OK;
}

void SpriteBatch::ConvertVertexColour()
{
    // Converted only for a tint and modulation that are neither the last nor the one
    // before.
    if (tint_ == previousTint_ && modulation_ == previousModulation_) {
        // Reached only when the wanted pair differs from the current one, so a match with the
        // previous entry means the two trade places. Drawing that alternates between tints A and B
        // converts each once and then only swaps.
        std::swap(colourTint_, previousTint_);
        std::swap(colourModulation_, previousModulation_);
        std::swap(vertexColour_, previousColour_);
        return;
    }
    // The current entry moves down and the older one is forgotten. Tint, modulation and colour
    // must move together, or a later match would return the wrong colour.
    previousTint_ = colourTint_;
    previousModulation_ = colourModulation_;
    previousColour_ = vertexColour_;
    colourTint_ = tint_;
    colourModulation_ = modulation_;
    // Opaque white needs no conversion. Otherwise the order counts: alpha is multiplied in first
    // and the result is then made linear.
    vertexColour_ = tint_ == 0xFFFFFFFFu && modulation_ == 0xFFFFFFFFu
                        ? 0xFFFFFFFFu
                        : ColourToLinear(PremultiplyAlpha(MultiplyColours(tint_, modulation_)));
}

// The pointer and the count advance together. Filling the buffer flushes at once, and the lock
// taken there replaces lockPointer_, so a copy of the pointer from before this call must not be
// written through.
void SpriteBatch::QuadStored()
{
    lockPointer_ += 6;
    vertexCount_ += 6;
    if (vertexCount_ >= int32_t(kVertexCapacity)) Flush();
}

// With 2997 vertices queued, the first triangle brings the count to 3000 and flushes, and the
// second starts the buffer again at 0. When the buffer is not locked, QuadRoom also gives null and
// both AddTriangle calls return without storing.
void SpriteBatch::AddQuad(const BatchVertex& a, const BatchVertex& b, const BatchVertex& c, const BatchVertex& d)
{
    BatchVertex* out = QuadRoom();
    // Where the buffer fills after the first triangle, it is drawn between the two.
    if (out == nullptr) {
        AddTriangle(a, b, c);
        AddTriangle(b, d, c);
        return;
    }
    // Made whole before any is stored: the corners may not lie in the buffer.
    WriteQuad(out, BatchVertex{a.x, a.y, a.z, a.u, a.v, vertexColour_, saturation_},
              BatchVertex{b.x, b.y, b.z, b.u, b.v, vertexColour_, saturation_},
              BatchVertex{c.x, c.y, c.z, c.u, c.v, vertexColour_, saturation_},
              BatchVertex{d.x, d.y, d.z, d.u, d.v, vertexColour_, saturation_});
    QuadStored();
}

// The corners go in as top left, bottom left, top right, bottom right, so the shared edge of the
// two triangles runs from bottom left to top right. Without room, AddQuad meets the same null from
// QuadRoom and splits the quad.
void SpriteBatch::AddRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
{
    BatchVertex* out = QuadRoom();
    if (out == nullptr) {
        AddQuad(BatchVertex{x0, y0, 0.0f, u0, v0}, BatchVertex{x0, y1, 0.0f, u0, v1}, BatchVertex{x1, y0, 0.0f, u1, v0},
                BatchVertex{x1, y1, 0.0f, u1, v1});
        return;
    }
    WriteQuad(out, BatchVertex{x0, y0, 0.0f, u0, v0, vertexColour_, saturation_},
              BatchVertex{x0, y1, 0.0f, u0, v1, vertexColour_, saturation_},
              BatchVertex{x1, y0, 0.0f, u1, v0, vertexColour_, saturation_},
              BatchVertex{x1, y1, 0.0f, u1, v1, vertexColour_, saturation_});
    QuadStored();
}

void SpriteBatch::AddTriangle(const BatchVertex& a, const BatchVertex& b, const BatchVertex& c)
{
    // This also covers a lock that failed after a flush: the pointer is then null and triangles
    // are dropped.
    if (lockPointer_ == nullptr) return;
    UpdateVertexColour();
    BatchVertex* out = lockPointer_;
    out[0] = BatchVertex{a.x, a.y, a.z, a.u, a.v, vertexColour_, saturation_};
    out[1] = BatchVertex{b.x, b.y, b.z, b.u, b.v, vertexColour_, saturation_};
    out[2] = BatchVertex{c.x, c.y, c.z, c.u, c.v, vertexColour_, saturation_};
    lockPointer_ = out + 3;
    vertexCount_ += 3;
    if (vertexCount_ >= int32_t(kVertexCapacity)) Flush();
}

// Setting the same texture again costs nothing, so neighbouring controls that share one end up in
// a single draw. The batch takes its own reference before it wraps the pointer.
void SpriteBatch::SetTexture(IDirect3DBaseTexture9* texture)
{
    if (texture == texture_.Get()) return;
    if (lockPointer_ != nullptr) Flush();
    if (texture) texture->AddRef();
    texture_ = ComPtr<IDirect3DBaseTexture9>(texture);
}

void SpriteBatch::SetScissor(const RectF& rect)
{
    if (device_) device_->SetScissorRect({Snap(rect.left), Snap(rect.top), Snap(rect.right), Snap(rect.bottom)});
}

// The scissor acts when triangles are drawn, not when they are queued, so those queued under the
// old clip go out first. The scissor test is switched on with the first rectangle and off again
// when PopClipRect empties the stack.
void SpriteBatch::PushClipRect(RectF& out, const RectF& rect, bool intersect)
{
    Flush();
    if (clipStack_.empty()) {
        out = rect;
        if (device_) device_->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    } else if (intersect) {
        const RectF& top = clipStack_.back();
        const RectF overlap{std::max(top.left, rect.left), std::max(top.top, rect.top),
                            std::min(top.right, rect.right), std::min(top.bottom, rect.bottom)};
        // Rectangles that do not meet give crossed edges: 0 to 100 against 150 to 200 has left 150
        // and right 100. Such an overlap becomes a default RectF, which is still pushed so that
        // each push keeps its pop.
        out = overlap.left < overlap.right && overlap.top < overlap.bottom ? overlap : RectF{};
    }
    SetScissor(out);
    clipStack_.push_back(out);
}

// Flushes first for the same reason as PushClipRect, then puts back the enclosing rectangle. A pop
// on an empty stack just leaves the scissor test off.
void SpriteBatch::PopClipRect()
{
    Flush();
    if (!clipStack_.empty()) clipStack_.pop_back();
    if (clipStack_.empty()) {
        if (device_) device_->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
    } else {
        SetScissor(clipStack_.back());
    }
}

// The new tint replaces the old one and is not multiplied with it; a caller that wants both
// combines them first. No flush is needed, because vertices already queued carry their own colour.
void SpriteBatch::PushState(uint32_t tint)
{
    tintStack_.push_back(tint_);
    tint_ = tint;
}

void SpriteBatch::PopState()
{
    if (tintStack_.empty()) return;
    tint_ = tintStack_.back();
    tintStack_.pop_back();
}

// Saturation travels in each vertex like the colour, so controls of different saturation can share
// one draw.
void SpriteBatch::PushSaturation(float saturation)
{
    saturationStack_.push_back(saturation_);
    saturation_ = saturation;
}

void SpriteBatch::PopSaturation()
{
    if (saturationStack_.empty()) return;
    saturation_ = saturationStack_.back();
    saturationStack_.pop_back();
}

// Queued triangles are drawn with the old mode before it changes. The new mode reaches the device
// only when a later Flush sets the destination blend.
void SpriteBatch::SetBlendMode(int32_t mode)
{
    Flush();
    blendMode_ = mode;
    Flush();
}

// Repeats on the CPU the grey weights and the blend of the pixel shader. With white tint and
// modulation, opaque red at saturation 0.5 has grey 0.3, so red becomes 0.7 * 0.5 + 0.3 = 0.65 and
// green and blue become 0.15. The result is neither premultiplied nor linear; callers that need
// linear convert it.
uint32_t SpriteBatch::ModulateColour(uint32_t colour) const
{
    const uint32_t m = MultiplyColours(MultiplyColours(tint_, modulation_), colour);
    const float red = float((m >> 16) & 0xFF) / 255.0f, green = float((m >> 8) & 0xFF) / 255.0f,
                blue = float(m & 0xFF) / 255.0f;
    const float grey = 0.59f * green + 0.3f * red + 0.11f * blue;
    return PackColourARGB(float(m >> 24) / 255.0f, (red - grey) * saturation_ + grey,
                          (green - grey) * saturation_ + grey, (blue - grey) * saturation_ + grey);
}

// Only the outermost section touches the sprite. The queue is drawn before the sprite opens so
// that earlier triangles stay beneath what the sprite draws.
void SpriteBatch::BeginSpriteSection()
{
    if (spriteDepth_++ == 0) {
        Flush();
        if (sprite_) sprite_->Begin(D3DXSPRITE_ALPHABLEND);
    }
}

// An end without a begin is ignored, which keeps the depth from going negative.
void SpriteBatch::EndSpriteSection()
{
    if (spriteDepth_ == 0) return;
    if (--spriteDepth_ == 0 && sprite_) sprite_->End();
}

int32_t SpriteBatch::DrawText(ID3DXFont& font, const std::wstring& text, int32_t count, RECT* rect, uint32_t format,
                              uint32_t colour)
{
    // Inside an open section the text joins the sprite already begun, so several texts share one
    // Begin and End. Alone, it opens and closes the sprite itself and flushes first to keep the
    // drawing order.
    const bool own = spriteDepth_ == 0;
    if (own) {
        Flush();
        if (sprite_) sprite_->Begin(D3DXSPRITE_ALPHABLEND);
    }
    const int32_t result = font.DrawTextW(sprite_.Get(), text, count, rect, format, ModulateColour(colour));
    if (own && sprite_) sprite_->End();
    return result;
}

// Takes only x and y from the caller's vertices; depth, rhw and colour are filled in here, one
// colour for the whole strip. The positions are screen pixels and bypass the batch's transform.
void SpriteBatch::DrawColouredStrip(const StripVertex* vertices, int32_t count, uint32_t colour)
{
    if (colour == 0 || device_ == nullptr || vertices == nullptr) return;
    Flush();
    // At most the local array's worth is drawn: the triangle count follows what was
    // copied, never the caller's count.
    const int32_t copied = std::clamp(count, 0, kStripCapacity);
    // A strip of n vertices makes n - 2 triangles, so fewer than three draw nothing and the full
    // 512 give 510.
    if (copied < 3) return;
    StripVertex* local = strip_.data();
    const uint32_t converted = ColourToLinear(ModulateColour(colour));
    for (int32_t i = 0; i < copied; ++i) {
        local[i] = StripVertex{vertices[i].x, vertices[i].y, 0.0f, 1.0f, converted};
    }
    ComPtr<IDirect3DVertexDeclaration9> declaration;
    ComPtr<IDirect3DVertexShader9> vertexShader;
    ComPtr<IDirect3DPixelShader9> pixelShader;
    // Everything changed below is read first and put back after the draw, because Flush relies on
    // the states Begin set and sets only some of them again. The declaration is saved too, since
    // SetFVF replaces it.
    device_->GetVertexDeclaration(declaration.Receive());
    device_->GetVertexShader(vertexShader.Receive());
    device_->GetPixelShader(pixelShader.Receive());
    constexpr uint32_t kStates[] = {D3DRS_ZENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_BLENDOP, D3DRS_SRCBLEND,
                                    D3DRS_DESTBLEND};
    // Values pair with kStates by position, so both arrays must change together. The source blend
    // is SRCALPHA here because the strip's colour is not premultiplied.
    constexpr uint32_t kValues[] = {0, 1, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
    uint32_t saved[std::size(kStates)] = {};
    for (size_t i = 0; i < std::size(kStates); ++i) device_->GetRenderState(kStates[i], &saved[i]);
    uint32_t colourOp = 0, alphaOp = 0;
    device_->GetTextureStageState(0, D3DTSS_COLOROP, &colourOp);
    device_->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);

    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    for (size_t i = 0; i < std::size(kStates); ++i) device_->SetRenderState(kStates[i], kValues[i]);
    // With stage 0 disabled and no pixel shader, the interpolated vertex colour is output without
    // any texture.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // DrawPrimitiveUP leaves stream 0 unset; that needs no restoring here, as each drawing flush
    // sets the stream source itself.
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, uint32_t(copied - 2), local, sizeof(StripVertex));

    device_->SetVertexDeclaration(declaration.Get());
    device_->SetVertexShader(vertexShader.Get());
    device_->SetPixelShader(pixelShader.Get());
    for (size_t i = 0; i < std::size(kStates); ++i) device_->SetRenderState(kStates[i], saved[i]);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, colourOp);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
}

void SpriteBatch::DrawLine(float x0, float y0, float x1, float y1, uint32_t colour)
{
    if (colour == 0 || !line_) return;
    // The line is drawn at once, so the queue goes first to stay beneath it.
    Flush();
    line_->SetWidth(1.0f);
    // A pattern with every bit set gives a solid line.
    line_->SetPattern(0xFFFFFFFFu);
    line_->SetPatternScale(1.0f);
    line_->Begin();
    const D3DXVECTOR2 points[] = {{x0, y0}, {x1, y1}};
    line_->Draw(points, 2, ColourToLinear(ModulateColour(colour)));
    line_->End();
}

namespace {

// A full turn takes 64 of these steps, 5.625 degrees each.
constexpr float kStep = std::numbers::pi_v<float> / 32.0f;

}  // namespace

// Queues a fan of triangles around the centre, using the current texture. Angle 0 points along +y,
// which is down the screen, and a quarter turn points to +x. Position and texture coordinates use
// the same sine and cosine, so the disc shows a round cut of the texture about (u, v).
void SpriteBatch::DrawTexturedDisc(float radius, float textureRadius, float x, float y, float u, float v)
{
    auto rim = [&](float angle) {
        const float s = std::sin(angle), c = std::cos(angle);
        return BatchVertex{x + s * radius, y + c * radius, 0, u + s * textureRadius, v + c * textureRadius};
    };
    const BatchVertex centre{x, y, 0, u, v};
    const float full = 2.0f * std::numbers::pi_v<float>;
    float angle = 0.0f;
    BatchVertex previous = rim(angle);
    while (angle < full) {
        // The last step is cut to what remains, so the rim closes at the full turn instead of
        // overlapping its start.
        angle += std::min(kStep, full - angle);
        const BatchVertex next = rim(angle);
        AddTriangle(centre, previous, next);
        previous = next;
    }
}

void SpriteBatch::DrawTexturedArc(float outerRadius, float innerRadius, float outerTextureRadius,
                                  float innerTextureRadius, float startAngle, float endAngle, bool mirrorX,
                                  bool mirrorY, float x, float y, float u, float v)
{
    const float full = 2.0f * std::numbers::pi_v<float>;
    // An end before the start runs on through the full turn: from 270 to 90 degrees gives 360 -
    // 270 + 90 = 180. Equal angles give 0 and draw nothing, so a whole ring needs an end one full
    // turn after the start.
    const float extent = endAngle < startAngle ? full - startAngle + endAngle : endAngle - startAngle;
    if (!(extent > 0.0f)) return;
    // Mirroring flips the positions about (x, y) but not the texture coordinates, so one corner's
    // piece of texture can serve the other corners.
    const float sx = mirrorX ? -1.0f : 1.0f, sy = mirrorY ? -1.0f : 1.0f;
    auto point = [&](float angle, float radius, float textureRadius) {
        const float s = std::sin(angle), c = std::cos(angle);
        return BatchVertex{x + s * radius * sx, y + c * radius * sy, 0, u + s * textureRadius,
                           v + c * textureRadius};
    };
    float done = 0.0f;
    BatchVertex outer = point(startAngle, outerRadius, outerTextureRadius);
    BatchVertex inner = point(startAngle, innerRadius, innerTextureRadius);
    while (done < extent) {
        done += std::min(kStep, extent - done);
        const BatchVertex nextOuter = point(startAngle + done, outerRadius, outerTextureRadius);
        const BatchVertex nextInner = point(startAngle + done, innerRadius, innerTextureRadius);
        // Each step adds one four-sided piece of the ring as two triangles that share the edge
        // from inner to nextOuter. With an inner radius of 0 the inner points coincide at the
        // centre and the arc becomes a wedge.
        AddTriangle(outer, inner, nextOuter);
        AddTriangle(inner, nextInner, nextOuter);
        outer = nextOuter;
        inner = nextInner;
    }
}

}  // namespace UI
