// Sprites through the fixed-function path.
#include "platform/gfx/D3DXSprite.h"

#include <cstddef>
#include <cstring>

namespace Platform {

HRESULT ID3DXSprite::Begin(uint32_t flags)
{
    if (begun_ || device_ == nullptr) return D3DERR_INVALIDCALL;
    begun_ = true;
    flags_ = flags;
    if ((flags_ & D3DXSPRITE_DONOTSAVESTATE) == 0) saved_.Save(*device_);
    return S_OK;
}

HRESULT ID3DXSprite::Draw(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* centre,
                          const D3DXVECTOR3* position, uint32_t colour)
{
    if (!begun_ || texture == nullptr) return D3DERR_INVALIDCALL;
    Piece piece{};
    if (source != nullptr) piece.source = *source;
    else {
        const auto [tw, th] = TextureSize(texture);
        piece.source = RECT{0, 0, int32_t(tw), int32_t(th)};
    }
    piece.x = (position ? position->x : 0.0f) - (centre ? centre->x : 0.0f);
    piece.y = (position ? position->y : 0.0f) - (centre ? centre->y : 0.0f);
    return DrawPieces(texture, std::span(&piece, 1), colour);
}

std::pair<float, float> ID3DXSprite::TextureSize(IDirect3DTexture9* texture) const
{
    // Glyphs come by the thousand from one texture: its size is asked once a run.
    if (!runs_.empty() && runs_.back().texture.Get() == texture) return {runs_.back().width, runs_.back().height};
    D3DSURFACE_DESC level;
    texture->GetLevelDesc(0, &level);
    return {float(level.Width), float(level.Height)};
}

HRESULT ID3DXSprite::DrawPieces(IDirect3DTexture9* texture, std::span<const Piece> pieces, uint32_t colour)
{
    if (!begun_ || texture == nullptr) return D3DERR_INVALIDCALL;
    uint32_t quads = 0;
    for (const Piece& piece : pieces)
        if (piece.source.right > piece.source.left && piece.source.bottom > piece.source.top) ++quads;
    if (quads == 0) return S_OK;
    const auto [tw, th] = TextureSize(texture);
    uint32_t first = 0;
    uint8_t* out = device_->AppendStreamBytes(quads * kQuadBytes, first);
    // Read once: the stores below could be to the transform for all the compiler knows,
    // which would have it read and every corner worked out again after each.
    const float m00 = transform_.m[0][0], m01 = transform_.m[0][1], m10 = transform_.m[1][0],
                m11 = transform_.m[1][1], m30 = transform_.m[3][0], m31 = transform_.m[3][1];
    for (const Piece& piece : pieces) {
        const RECT& r = piece.source;
        if (r.right <= r.left || r.bottom <= r.top) continue;
        const float x = piece.x, y = piece.y;
        const float w = float(r.right - r.left), h = float(r.bottom - r.top);
        const float u0 = float(r.left) / tw, v0 = float(r.top) / th, u1 = float(r.right) / tw,
                    v1 = float(r.bottom) / th;
        // Pixel centres sit half a pixel in: corners go half a pixel back to meet texels.
        // Each field is stored in place (the bytes promise no alignment): whole vertices
        // built aside and copied cost more than the arithmetic, by the thousand glyphs a
        // frame.
        const auto corner = [&](uint32_t index, float cx, float cy, float u, float v) {
            const float fields[] = {cx * m00 + cy * m10 + m30 - 0.5f, cx * m01 + cy * m11 + m31 - 0.5f, 0.0f, 1.0f};
            uint8_t* at = out + index * sizeof(Vertex);
            std::memcpy(at + offsetof(Vertex, x), fields, sizeof fields);
            std::memcpy(at + offsetof(Vertex, colour), &colour, 4);
            std::memcpy(at + offsetof(Vertex, u), &u, 4);
            std::memcpy(at + offsetof(Vertex, v), &v, 4);
        };
        // Triangles 0 1 2 and 1 3 2 of the corners. The shared corners are worked out
        // again rather than read back from the bytes just stored (a stall).
        corner(0, x, y, u0, v0);
        corner(1, x + w, y, u1, v0);
        corner(2, x, y + h, u0, v1);
        corner(3, x + w, y, u1, v0);
        corner(4, x + w, y + h, u1, v1);
        corner(5, x, y + h, u0, v1);
        out += kQuadBytes;
    }
    // A run goes on while its quads lie side by side in the bytes of one frame.
    const uint64_t generation = device_->StreamBytesGeneration();
    Run* run = !runs_.empty() && runs_.back().texture.Get() == texture ? &runs_.back() : nullptr;
    if (run == nullptr || run->generation != generation || run->first + run->quads * kQuadBytes != first) {
        texture->AddRef();
        runs_.push_back({ComPtr<IDirect3DTexture9>(texture), tw, th, first, 0, generation});
        run = &runs_.back();
    }
    run->quads += quads;
    return S_OK;
}

HRESULT ID3DXSprite::SetTransform(const D3DXMATRIX* transform)
{
    if (transform == nullptr) return D3DERR_INVALIDCALL;
    transform_ = *transform;
    return S_OK;
}

HRESULT ID3DXSprite::GetTransform(D3DXMATRIX* transform) const
{
    if (transform == nullptr) return D3DERR_INVALIDCALL;
    *transform = transform_;
    return S_OK;
}

void ID3DXSprite::SetState()
{
    SetScreenSpaceState(*device_, kFVF, (flags_ & D3DXSPRITE_ALPHABLEND) != 0);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

HRESULT ID3DXSprite::Flush()
{
    if (!begun_) return D3DERR_INVALIDCALL;
    if (runs_.empty()) return S_OK;
    SetState();
    HRESULT result = S_OK;
    const uint64_t generation = device_->StreamBytesGeneration();
    for (const Run& run : runs_) {
        // Quads written before the frame was presented went with it.
        HRESULT drawn = D3DERR_INVALIDCALL;
        if (run.generation == generation) {
            device_->SetTexture(0, run.texture.Get());
            drawn = device_->DrawStreamBytes(D3DPT_TRIANGLELIST, run.quads * 2, run.first, sizeof(Vertex));
        }
        if (Failed(drawn) && !Failed(result)) result = drawn;
    }
    device_->SetTexture(0, nullptr);
    runs_.clear();
    return result;
}

HRESULT ID3DXSprite::End()
{
    if (!begun_) return D3DERR_INVALIDCALL;
    const HRESULT result = Flush();
    if ((flags_ & D3DXSPRITE_DONOTSAVESTATE) == 0) saved_.Restore(*device_);
    begun_ = false;
    return result;
}

HRESULT ID3DXSprite::OnLostDevice()
{
    runs_.clear();
    saved_ = SavedFixedFunctionState{};
    begun_ = false;
    return S_OK;
}

HRESULT ID3DXSprite::OnResetDevice()
{
    return S_OK;
}

HRESULT D3DXCreateSprite(Device* device, ID3DXSprite** sprite)
{
    if (device == nullptr || sprite == nullptr) return D3DERR_INVALIDCALL;
    if (const HRESULT failure = device->TakeCreationFailure(); Failed(failure)) return failure;
    *sprite = new ID3DXSprite(device);
    return S_OK;
}

}  // namespace Platform
