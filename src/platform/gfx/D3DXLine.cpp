// Line strips through the fixed-function path.
#include "platform/gfx/D3DXLine.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// A strip never draws more vertices than this, however fine its pattern.
constexpr size_t kMostVertices = 1u << 16;

}  // namespace

// Sizes are compared before the points, so the loop can index both lists by one counter. Floats
// are matched exactly, with no tolerance, so a strip holding a NaN is not equal even to its own
// copy.
bool ID3DXLine::Strip::operator==(const Strip& other) const
{
    if (points.size() != other.points.size() || colour != other.colour || pattern != other.pattern ||
        patternScale != other.patternScale || width != other.width)
        return false;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].x != other.points[i].x || points[i].y != other.points[i].y) return false;
    return true;
}

// Turns a strip into vertices in out, which is emptied first, and returns the primitive type they
// must be drawn as. Thin solid strips keep their points as they are; patterned or wide ones become
// separate pieces, two vertices each when thin and six when wide.
D3DPRIMITIVETYPE ID3DXLine::Tessellate(const Strip& strip, std::vector<Vertex>& out)
{
    out.clear();
    const bool wide = strip.width > 1.0f;
    const auto vertex = [&](float x, float y) { out.push_back({x, y, 0.0f, 1.0f, strip.colour}); };
    if (strip.pattern == 0xFFFFFFFFu && !wide) {
        for (const D3DXVECTOR2& p : strip.points) vertex(p.x, p.y);
        return D3DPT_LINESTRIP;
    }
    const auto piece = [&](D3DXVECTOR2 a, D3DXVECTOR2 b) {
        if (!wide) {
            vertex(a.x, a.y);
            vertex(b.x, b.y);
            return;
        }
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // A zero length would divide by zero below, and the negated test turns away NaN as well.
        if (!(length > 0.0f)) return;
        const float nx = -dy / length * strip.width * 0.5f, ny = dx / length * strip.width * 0.5f;
        const D3DXVECTOR2 q[4] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {a.x - nx, a.y - ny}, {b.x - nx, b.y - ny}};
        // Two triangles sharing the edge 1-2. From (0,0) to (10,0) at width 4 the offset is (0,2),
        // giving corners (0,2), (10,2), (0,-2) and (10,-2).
        for (const int i : {0, 1, 2, 1, 3, 2}) vertex(q[i].x, q[i].y);
    };
    if (strip.pattern == 0) return wide ? D3DPT_TRIANGLELIST : D3DPT_LINELIST;
    // Each bit of the pattern, lowest first, lights (or leaves dark) a stretch of the
    // scale's length; the pattern runs on across the strip's corners.
    const float scale = std::isfinite(strip.patternScale) && strip.patternScale >= 1.0f ? strip.patternScale : 1.0f;
    // Distance covered since the strip's first point; it is not reset per segment, which carries
    // the pattern round corners.
    double run = 0.0;
    for (size_t i = 1; i < strip.points.size() && out.size() < kMostVertices; ++i) {
        const D3DXVECTOR2 a = strip.points[i - 1], b = strip.points[i];
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // A skipped segment leaves run alone, so the pattern resumes where it stopped.
        if (!std::isfinite(length)) continue;
        // Only wide solid strips get here, one quad per segment with nothing added to fill the
        // corners.
        if (strip.pattern == 0xFFFFFFFFu) {
            piece(a, b);
            continue;
        }
        double at = 0.0;
        while (at < length && out.size() < kMostVertices) {
            // Position within the 32-bit cycle. At scale 2 and run 5, step is 5, bit is 2 and
            // advance is 3 * 2 - 5 = 1, the rest of that bit's stretch.
            const double step = std::fmod(run, 32.0 * scale);
            const auto bit = static_cast<uint32_t>(step / scale) & 31u;
            double advance = double(bit + 1) * scale - step;
            if (!(advance > 1e-6)) advance = scale;  // rounding put the step at its stretch's end
            const double to = std::min(length, at + advance);
            if ((strip.pattern >> bit) & 1u)
                piece({float(a.x + dx * at / length), float(a.y + dy * at / length)},
                      {float(a.x + dx * to / length), float(a.y + dy * to / length)});
            run += to - at;
            at = to;
        }
    }
    return wide ? D3DPT_TRIANGLELIST : D3DPT_LINELIST;
}

// Saves the device state once for all draws up to End, and starts the held strips afresh. Works
// without a device too, when strips are only recorded.
HRESULT ID3DXLine::Begin()
{
    if (begun_) return D3DERR_INVALIDCALL;
    begun_ = true;
    held_ = 0;
    if (device_ == nullptr) return S_OK;
    frame_ = device_->CallCount(Device::Call::Present);
    saved_.Save(*device_);
    SetState();
    return S_OK;
}

// Reuses strips left from earlier rounds, since held_ drops to zero while strips_ keeps its
// entries and their storage. Pattern, scale and width are copied now, so later setter calls don't
// alter it. The reference lasts only until strips_ next grows.
ID3DXLine::Strip& ID3DXLine::Hold(const D3DXVECTOR2* points, uint32_t count, uint32_t colour)
{
    if (held_ == strips_.size()) strips_.emplace_back();
    Strip& strip = strips_[held_++];
    strip.points.assign(points, points + count);
    strip.colour = colour;
    strip.pattern = pattern_;
    strip.patternScale = patternScale_;
    strip.width = width_;
    return strip;
}

// Between Begin and End the state is already set; otherwise each call saves, sets and restores it
// itself.
HRESULT ID3DXLine::Draw(const D3DXVECTOR2* points, uint32_t count, uint32_t colour)
{
    if (points == nullptr || count < 2) return D3DERR_INVALIDCALL;
    if (begun_) return Emit(Hold(points, count, colour));
    const uint64_t frame = device_ ? device_->CallCount(Device::Call::Present) : 0;
    // Outside Begin, strips pile up within a frame and are dropped at the first draw after a
    // Present.
    if (frame != frame_) held_ = 0;
    frame_ = frame;
    const Strip& strip = Hold(points, count, colour);
    if (device_ == nullptr) return S_OK;
    saved_.Save(*device_);
    SetState();
    const HRESULT result = Emit(strip);
    saved_.Restore(*device_);
    return result;
}

HRESULT ID3DXLine::End()
{
    if (!begun_) return D3DERR_INVALIDCALL;
    begun_ = false;
    if (device_) saved_.Restore(*device_);
    return S_OK;
}

// Needs a device, and the caller must have saved the state beforehand.
void ID3DXLine::SetState()
{
    SetScreenSpaceState(*device_, kFVF, true);
    // A disabled first stage passes the vertex colour on, whatever texture is bound.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

HRESULT ID3DXLine::Emit(const Strip& strip)
{
    if (device_ == nullptr) return S_OK;
    const D3DPRIMITIVETYPE type = Tessellate(strip, vertices_);
    const auto count = static_cast<uint32_t>(vertices_.size());
    // Five strip points make 4 lines, and 12 triangle vertices make 4 triangles. Draw's minimum of
    // two points keeps count - 1 from wrapping.
    const uint32_t primitives = type == D3DPT_LINESTRIP ? count - 1 : type == D3DPT_LINELIST ? count / 2 : count / 3;
    if (count == 0 || primitives == 0) return S_OK;  // a pattern without a lit stretch
    return device_->DrawPrimitiveUP(type, primitives, vertices_.data(), sizeof(Vertex));
}

HRESULT ID3DXLine::OnLostDevice()
{
    // Restoring has to come before the saved state is replaced below. An End after this returns
    // D3DERR_INVALIDCALL until Begin is called again.
    if (begun_ && device_) saved_.Restore(*device_);
    saved_ = SavedFixedFunctionState{};
    begun_ = false;
    return S_OK;
}

// Counts reserved capacity, including strips beyond held_ that wait for reuse.
size_t ID3DXLine::HeldBytes() const
{
    size_t bytes = strips_.capacity() * sizeof(Strip) + vertices_.capacity() * sizeof(Vertex);
    for (const Strip& strip : strips_) bytes += strip.points.capacity() * sizeof(D3DXVECTOR2);
    return bytes;
}

HRESULT ID3DXLine::SetPattern(uint32_t pattern)
{
    pattern_ = pattern;
    return S_OK;
}

// Takes any value; Tessellate uses 1 for a scale below 1 or not finite, so 0.5 draws as 1.
HRESULT ID3DXLine::SetPatternScale(float scale)
{
    patternScale_ = scale;
    return S_OK;
}

HRESULT ID3DXLine::SetWidth(float width)
{
    // Written as a negation so that NaN is refused along with zero and negatives. Widths up to 1
    // draw as plain lines.
    if (!(width > 0.0f)) return D3DERR_INVALIDCALL;
    width_ = width;
    return S_OK;
}

// On failure *line is left unwritten.
HRESULT D3DXCreateLine(Device* device, ID3DXLine** line)
{
    if (device == nullptr || line == nullptr) return D3DERR_INVALIDCALL;
    if (const HRESULT failure = device->TakeCreationFailure(); Failed(failure)) return failure;
    *line = new ID3DXLine(device);
    return S_OK;
}

}  // namespace Platform
