// Line strips.
#include "platform/gfx/D3DXLine.h"

namespace Platform {

bool ID3DXLine::Strip::operator==(const Strip& other) const
{
    if (points.size() != other.points.size() || colour != other.colour || pattern != other.pattern ||
        patternScale != other.patternScale || width != other.width)
        return false;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].x != other.points[i].x || points[i].y != other.points[i].y) return false;
    return true;
}

HRESULT ID3DXLine::Begin()
{
    if (begun_) return D3DERR_INVALIDCALL;
    begun_ = true;
    return S_OK;
}

HRESULT ID3DXLine::Draw(const D3DXVECTOR2* points, uint32_t count, uint32_t colour)
{
    if (points == nullptr || count < 2) return D3DERR_INVALIDCALL;
    strips_.push_back({std::vector<D3DXVECTOR2>(points, points + count), colour, pattern_, patternScale_, width_});
    return S_OK;
}

HRESULT ID3DXLine::End()
{
    if (!begun_) return D3DERR_INVALIDCALL;
    begun_ = false;
    return S_OK;
}

HRESULT ID3DXLine::SetPattern(uint32_t pattern)
{
    pattern_ = pattern;
    return S_OK;
}

HRESULT ID3DXLine::SetPatternScale(float scale)
{
    patternScale_ = scale;
    return S_OK;
}

HRESULT ID3DXLine::SetWidth(float width)
{
    if (!(width > 0.0f)) return D3DERR_INVALIDCALL;
    width_ = width;
    return S_OK;
}

HRESULT D3DXCreateLine(Device* device, ID3DXLine** line)
{
    if (device == nullptr || line == nullptr) return D3DERR_INVALIDCALL;
    if (const HRESULT failure = device->TakeCreationFailure(); Failed(failure)) return failure;
    *line = new ID3DXLine();
    return S_OK;
}

}  // namespace Platform
