// Screen-space line strips, drawn through the device's fixed-function path from user
// memory. The line keeps the strips of its last Begin/End batch (and the lone strips
// drawn after it in the same frame), with the pattern in force, for tests.
#pragma once

#include "platform/Device.h"
#include "platform/gfx/D3DXMath.h"
#include "platform/gfx/FixedFunctionState.h"

#include <span>
#include <vector>

namespace Platform {

class ID3DXLine : public Unknown {
public:
    struct Strip {
        std::vector<D3DXVECTOR2> points;
        uint32_t colour;
        uint32_t pattern;
        float patternScale;
        float width;
        bool operator==(const Strip& other) const;
    };
    // The vertex a line draws with: position with rhw and colour.
    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour;
    };
    static constexpr uint32_t kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

    explicit ID3DXLine(Device* device) : device_(device) {}

    // Starts a batch: the strips held so far are let go, the device's state is saved
    // and set for lines until End.
    HRESULT Begin();
    // Outside Begin/End a strip is drawn on its own with the device's state saved and
    // given back around it; it joins the strips held while the device is in the same
    // frame, else it starts them anew.
    HRESULT Draw(const D3DXVECTOR2* points, uint32_t count, uint32_t colour);
    HRESULT End();
    HRESULT SetPattern(uint32_t pattern);
    HRESULT SetPatternScale(float scale);
    HRESULT SetWidth(float width);
    uint32_t GetPattern() const { return pattern_; }
    HRESULT OnLostDevice();
    HRESULT OnResetDevice() { return S_OK; }

    std::span<const Strip> Strips() const { return {strips_.data(), held_}; }
    void ClearStrips() { held_ = 0; }
    bool Begun() const { return begun_; }
    // The bytes the line keeps for its strips and vertices: the same from frame to
    // frame once the strips drawn a frame are.
    size_t HeldBytes() const;

    // The vertices and primitive type that draw a strip: a line strip when solid and
    // thin, else the pattern's lit stretches as separate lines (thin) or quads (wide).
    static D3DPRIMITIVETYPE Tessellate(const Strip& strip, std::vector<Vertex>& out);

private:
    void SetState();
    HRESULT Emit(const Strip& strip);
    Strip& Hold(const D3DXVECTOR2* points, uint32_t count, uint32_t colour);

    Device* device_;
    std::vector<Strip> strips_;  // the first held_ are held; the rest keep their storage
    size_t held_ = 0;
    uint64_t frame_ = ~0ull;     // the device frame of the strips held
    std::vector<Vertex> vertices_;
    SavedFixedFunctionState saved_;
    uint32_t pattern_ = 0xFFFFFFFFu;
    float patternScale_ = 1.0f;
    float width_ = 1.0f;
    bool begun_ = false;
};

HRESULT D3DXCreateLine(Device* device, ID3DXLine** line);

}  // namespace Platform
