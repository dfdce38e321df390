// SpriteBatch: the one 2D renderer of the UI. Textured triangles queue in a dynamic
// vertex buffer used as a ring and are drawn with the batch's own shaders, one draw per
// texture run; text goes through the D3DX font and sprite, lines through the D3DX line
// and untextured fills through the fixed-function path. It carries the drawing state
// the control tree passes down: colour modulation, tint, saturation, clip rectangles
// (the scissor rectangle) and the blend mode.
#pragma once

#include "platform/Device.h"
#include "platform/gfx/ConstantTable.h"
#include "platform/gfx/D3DXFont.h"
#include "platform/gfx/D3DXLine.h"
#include "platform/gfx/D3DXMath.h"
#include "platform/gfx/D3DXSprite.h"
#include "ui/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UI {

// A vertex of the batch's buffer, 28 bytes; the third coordinate is not read.
struct BatchVertex {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0;
    uint32_t colour = 0;
    float saturation = 1.0f;
};
static_assert(sizeof(BatchVertex) == 28);

// A vertex of the untextured fills: pixels with rhw, and a colour.
struct StripVertex {
    float x = 0, y = 0, z = 0, rhw = 1.0f;
    uint32_t colour = 0;
};
static_assert(sizeof(StripVertex) == 20);

enum BlendMode : int32_t { kBlendNormal = 0, kBlendAdditive = 1 };

class SpriteBatch {
public:
    static constexpr uint32_t kVertexCapacity = 3000;
    static constexpr int32_t kStripCapacity = 512;
    static constexpr size_t kStackReserve = 50;

    SpriteBatch();

    // Device lifetime; each returns the first failing call's result and skips the rest.
    Platform::HRESULT OnDeviceCreated(Platform::Device& device);
    Platform::HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer);
    void OnDeviceLost();
    void OnDeviceDestroyed();
    bool HasDevice() const { return device_ != nullptr; }

    // A frame: Begin locks the buffer and sets the batch's states, End draws what is
    // queued.
    Platform::HRESULT Begin();
    void End();
    Platform::HRESULT Flush();

    // Queues a triangle with the batch's colour and saturation (the vertices' own
    // colours are ignored). Nothing while the buffer is not locked.
    void AddTriangle(const BatchVertex& a, const BatchVertex& b, const BatchVertex& c);
    // The triangles a b c and b d c, as two AddTriangle calls would queue them.
    void AddQuad(const BatchVertex& a, const BatchVertex& b, const BatchVertex& c, const BatchVertex& d);
    // The upright quad from (x0, y0) to (x1, y1) showing the texture from (u0, v0) to
    // (u1, v1), as AddQuad queues those corners: from values in hand, with no corners
    // stored for the batch to read back.
    void AddRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1);
    // Makes the texture the one of the next triangles, drawing the queued ones first
    // when it differs.
    void SetTexture(Platform::IDirect3DBaseTexture9* texture);

    void PushClipRect(RectF& out, const RectF& rect, bool intersect);
    void PopClipRect();
    const std::vector<RectF>& ClipStack() const { return clipStack_; }
    void PushState(uint32_t tint);
    void PopState();
    void PushSaturation(float saturation);
    void PopSaturation();
    uint32_t Tint() const { return tint_; }
    uint32_t ColourModulation() const { return modulation_; }
    void SetColourModulation(uint32_t colour) { modulation_ = colour; }
    float Saturation() const { return saturation_; }
    int32_t GetBlendMode() const { return blendMode_; }
    // Draws what is queued before and after the change.
    void SetBlendMode(int32_t mode);

    // The colour through tint, modulation and saturation, for the paths that do not go
    // through the batch's pixel shader.
    uint32_t ModulateColour(uint32_t colour) const;

    // Sprite sections nest: the first opens the sprite (drawing the queue first), the
    // last closes it.
    void BeginSpriteSection();
    void EndSpriteSection();
    int32_t SpriteDepth() const { return spriteDepth_; }

    // Direct paths.
    int32_t DrawText(Platform::ID3DXFont& font, const std::wstring& text, int32_t count, Platform::RECT* rect,
                     uint32_t format, uint32_t colour);
    void DrawColouredStrip(const StripVertex* vertices, int32_t count, uint32_t colour);
    void DrawLine(float x0, float y0, float x1, float y1, uint32_t colour);
    void DrawTexturedDisc(float radius, float textureRadius, float x, float y, float u, float v);
    void DrawTexturedArc(float outerRadius, float innerRadius, float outerTextureRadius, float innerTextureRadius,
                         float startAngle, float endAngle, bool mirrorX, bool mirrorY, float x, float y, float u,
                         float v);

    Platform::Device* GetDevice() const { return device_; }
    Platform::ID3DXSprite* GetSprite() const { return sprite_.Get(); }
    Platform::ID3DXLine* GetLine() const { return line_.Get(); }
    Platform::IDirect3DVertexBuffer9* GetVertexBuffer() const { return vertexBuffer_.Get(); }
    int32_t FlushedCount() const { return flushedCount_; }
    int32_t VertexCount() const { return vertexCount_; }
    bool Locked() const { return lockPointer_ != nullptr; }
    float ScreenWidth() const { return screenWidth_; }
    float ScreenHeight() const { return screenHeight_; }

private:
    // The vertex colour follows the tint and the modulation.
    void UpdateVertexColour()
    {
        if (tint_ != colourTint_ || modulation_ != colourModulation_) ConvertVertexColour();
    }
    void ConvertVertexColour();
    // Room for a quad's six vertices in the locked buffer with the vertex colour made
    // current, or null when they do not all fit (the quad then goes as two triangles).
    BatchVertex* QuadRoom()
    {
        if (lockPointer_ == nullptr || vertexCount_ + 6 > int32_t(kVertexCapacity)) return nullptr;
        UpdateVertexColour();
        return lockPointer_;
    }
    // The six vertices of QuadRoom are written.
    void QuadStored();
    void SetScissor(const RectF& rect);
    // Locks the rest of the buffer after what is queued (all of it, discarded, when empty).
    Platform::HRESULT Lock();

    Platform::ComPtr<Platform::ID3DXConstantTable> vertexConstants_;
    Platform::ComPtr<Platform::IDirect3DVertexShader9> vertexShader_;
    Platform::ComPtr<Platform::ID3DXConstantTable> pixelConstants_;
    Platform::ComPtr<Platform::IDirect3DPixelShader9> pixelShader_;
    Platform::ComPtr<Platform::IDirect3DVertexDeclaration9> declaration_;
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> vertexBuffer_;
    Platform::D3DXHANDLE samplerHandle_ = nullptr;
    Platform::D3DXHANDLE transformHandle_ = nullptr;
    // The texture's sampler, looked up once with the shader rather than at every flush.
    uint32_t samplerIndex_ = 0;
    int32_t blendMode_ = kBlendNormal;
    Platform::Device* device_ = nullptr;
    float screenWidth_ = 0, screenHeight_ = 0;
    Platform::ComPtr<Platform::ID3DXSprite> sprite_;
    Platform::ComPtr<Platform::ID3DXLine> line_;
    int32_t flushedCount_ = 0;
    int32_t vertexCount_ = 0;
    BatchVertex* lockPointer_ = nullptr;
    Platform::D3DXMATRIX transform_;
    Platform::ComPtr<Platform::IDirect3DBaseTexture9> texture_;
    uint32_t tint_ = 0xFFFFFFFFu;
    uint32_t modulation_ = 0xFFFFFFFFu;
    float saturation_ = 1.0f;
    int32_t spriteDepth_ = 0;
    // The vertex colour of the last tint and modulation.
    uint32_t colourTint_ = 0xFFFFFFFFu, colourModulation_ = 0xFFFFFFFFu, vertexColour_ = 0xFFFFFFFFu;
    // The one before it: drawing goes back and forth between two (dimmed and plain controls).
    uint32_t previousTint_ = 0xFFFFFFFFu, previousModulation_ = 0xFFFFFFFFu, previousColour_ = 0xFFFFFFFFu;
    std::vector<uint32_t> tintStack_;
    std::vector<float> saturationStack_;
    std::vector<RectF> clipStack_;
    // The coloured strip's vertices as drawn, made once: a strip copies into it instead of
    // building a whole capacity's worth on the stack at every call.
    std::vector<StripVertex> strip_ = std::vector<StripVertex>(kStripCapacity);
};

}  // namespace UI
