// Screen-space line strips. The headless line keeps each strip it draws, with the
// pattern in force, for tests and a later executor.
#pragma once

#include "platform/Device.h"
#include "platform/gfx/D3DXMath.h"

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

    HRESULT Begin();
    // Outside Begin/End a strip is drawn on its own.
    HRESULT Draw(const D3DXVECTOR2* points, uint32_t count, uint32_t colour);
    HRESULT End();
    HRESULT SetPattern(uint32_t pattern);
    HRESULT SetPatternScale(float scale);
    HRESULT SetWidth(float width);
    uint32_t GetPattern() const { return pattern_; }
    HRESULT OnLostDevice() { return S_OK; }
    HRESULT OnResetDevice() { return S_OK; }

    const std::vector<Strip>& Strips() const { return strips_; }
    void ClearStrips() { strips_.clear(); }
    bool Begun() const { return begun_; }

private:
    std::vector<Strip> strips_;
    uint32_t pattern_ = 0xFFFFFFFFu;
    float patternScale_ = 1.0f;
    float width_ = 1.0f;
    bool begun_ = false;
};

HRESULT D3DXCreateLine(Device* device, ID3DXLine** line);

}  // namespace Platform
