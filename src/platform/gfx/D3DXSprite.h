// Screen-space sprites: textured quads queued between Begin and End and drawn through
// the device's fixed-function path from user memory, one draw per run of one texture.
// Quads are written as the two triangles they are drawn as straight into the device's
// stream bytes, so a flush only records the draws.
#pragma once

#include "platform/Device.h"
#include "platform/gfx/FixedFunctionState.h"
#include "platform/gfx/D3DXMath.h"

#include <span>
#include <utility>
#include <vector>

namespace Platform {

constexpr uint32_t D3DXSPRITE_DONOTSAVESTATE = 0x1, D3DXSPRITE_ALPHABLEND = 0x10;

class ID3DXSprite : public Unknown {
public:
    // The vertex the sprite draws with: position with rhw, colour, texture coordinate.
    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour;
        float u, v;
    };
    static constexpr uint32_t kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

    explicit ID3DXSprite(Device* device) : device_(device) {}

    // D3DERR_INVALIDCALL when already begun. Unless told not to, the device's state is
    // saved here and restored at End.
    HRESULT Begin(uint32_t flags);
    // Queues the source rectangle of the texture's top level (null: all of it) with its
    // corner `centre` placed at `position` (null: the origin), in whole pixels.
    HRESULT Draw(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* centre,
                 const D3DXVECTOR3* position, uint32_t colour);
    // A piece of a texture for DrawPieces: the source rectangle with its corner at (x, y).
    struct Piece {
        RECT source;
        float x, y;
    };
    // Queues the pieces in order, each as Draw queues its source at that position, all of
    // one texture and colour: the glyphs of a text come this way, written in one go.
    HRESULT DrawPieces(IDirect3DTexture9* texture, std::span<const Piece> pieces, uint32_t colour);
    // The transform of every later Draw's corners (row vectors: x' = x m11 + y m21 +
    // m41, y' = x m12 + y m22 + m42), as set; the identity until then. Null: invalid.
    HRESULT SetTransform(const D3DXMATRIX* transform);
    HRESULT GetTransform(D3DXMATRIX* transform) const;
    HRESULT Flush();
    HRESULT End();
    HRESULT OnLostDevice();
    HRESULT OnResetDevice();
    bool Begun() const { return begun_; }
    // Begun with D3DXSPRITE_ALPHABLEND: quads blend over what is drawn.
    bool Blends() const { return (flags_ & D3DXSPRITE_ALPHABLEND) != 0; }
    Device* GetDevice() const { return device_; }

private:
    // Quads of one texture side by side in the device's stream bytes: one draw. Six
    // vertices a quad (triangles 0 1 2 and 1 3 2 of its corners).
    struct Run {
        ComPtr<IDirect3DTexture9> texture;
        float width = 0, height = 0;  // the texture's top level
        uint32_t first = 0;           // the first quad's offset in the stream bytes
        uint32_t quads = 0;
        uint64_t generation = 0;      // the stream bytes' when the run was written
    };
    static constexpr uint32_t kQuadBytes = 6 * sizeof(Vertex);
    void SetState();
    // The texture's top level, as the last run knows it when it is that run's.
    std::pair<float, float> TextureSize(IDirect3DTexture9* texture) const;

    Device* device_;
    D3DXMATRIX transform_ = D3DXMATRIX{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    std::vector<Run> runs_;
    SavedFixedFunctionState saved_;
    uint32_t flags_ = 0;
    bool begun_ = false;
};

HRESULT D3DXCreateSprite(Device* device, ID3DXSprite** sprite);

}  // namespace Platform
