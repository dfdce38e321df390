// The debug line graph.
#include "renderer/DebugGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace Renderer {

using Platform::D3DXVECTOR2;

namespace {

// Turns an array of samples owned by the caller into a framed line graph with labels. Rescale
// fixes the value range and Geometry the plot rectangle, and ComputePoints and Draw map values to
// pixels through both. Rescale must run again after the samples, baseMaximum or symmetric change,
// or the points are plotted against the old range.
constexpr uint32_t kWhite = 0xFFFFFFFFu, kYellow = 0xFFFFFF00u, kGrey = 0xFF646464u;

void Square(Platform::ID3DXLine& line, float cx, float cy)
{
    const float h = 4.0f;
    // The first corner is repeated as the fifth point because Draw joins points into a strip and
    // does not close it.
    const D3DXVECTOR2 points[] = {{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}, {cx - h, cy - h}};
    line.Draw(points, 5, kYellow);
}

void VerticalLine(Platform::ID3DXLine& line, float x, float top, float bottom)
{
    const D3DXVECTOR2 points[] = {{x, top}, {x, bottom}};
    line.Draw(points, 2, kWhite);
}

Platform::RECT Rect(float left, float top, float right, float bottom)
{
    return {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
}

std::wstring Fixed1(float value)
{
    // The longest float needs a sign, 39 digits, a point and one decimal, so 64 characters hold
    // any value.
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", double(value));
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

}  // namespace

DebugGraph::DebugGraph(std::wstring name_, const float* samples_, float baseMaximum_, float ceiling_)
    : name(std::move(name_)), samples(samples_), ceiling(ceiling_), baseMaximum(baseMaximum_)
{
    // Reads all the samples, so the array must be filled before construction. symmetric is still
    // false here, and setting it later needs another Rescale.
    Rescale();
}

void DebugGraph::Rescale()
{
    // A symmetric scale must hold the most negative sample too, or it is drawn below
    // the frame: its size counts there.
    maximum = baseMaximum;
    // Starting at baseMaximum keeps small samples small: with a base of 50, samples up to 30 leave
    // the maximum at 50, and one of 80 raises it to 80. A positive base also keeps the range above
    // zero, which the divisions by it need.
    for (uint32_t i = 0; i < kSamples; ++i) maximum = std::max(maximum, symmetric ? std::fabs(samples[i]) : samples[i]);
    minimum = symmetric ? -maximum : 0.0f;
    halfRange = (maximum - minimum) * 0.5f;
}

DebugGraph::Frame DebugGraph::Geometry() const
{
    Frame f;
    // Leaves 35 pixels for the scale labels, 15 for the title and, with a current value, 10 for
    // its bar: x = 0 and width = 100 then plot from 35 to 90.
    f.left = float(x + 35);
    f.right = float(x + width - (currentValue ? 10 : 0));
    f.top = float(y + 15);
    f.bottom = float(y + height);
    f.plotHeight = float(height - 15);
    return f;
}

std::array<D3DXVECTOR2, DebugGraph::kSamples> DebugGraph::ComputePoints() const
{
    const Frame f = Geometry();
    std::array<D3DXVECTOR2, kSamples> points;
    // Dividing by 79 puts the last sample exactly on the right edge. Screen y grows downwards, so
    // the fraction is inverted: in a range of 0 to 50, with top 15 and plot height 85, a sample of
    // 10 lands at 15 + 0.8 * 85 = 83.
    for (uint32_t i = 0; i < kSamples; ++i)
        points[i] = {f.left + (f.right - f.left) * float(i) / float(kSamples - 1),
                     f.top + (1.0f - (samples[i] - minimum) / (maximum - minimum)) * f.plotHeight};
    return points;
}

void DebugGraph::Draw(Platform::ID3DXLine& line, Platform::ID3DXFont& font) const
{
    const Frame f = Geometry();
    const auto points = ComputePoints();
    line.Begin();
    const float fraction = (reference - minimum) / (maximum - minimum);
    // A reference on either edge is left out, as it would coincide with the frame; the default of
    // 0 therefore shows only in a symmetric graph, at half height.
    if (fraction > 0.0f && fraction < 1.0f) {
        const float ry = f.top + (1.0f - fraction) * f.plotHeight;
        const D3DXVECTOR2 referenceLine[] = {{f.left, ry}, {f.right, ry}};
        line.Draw(referenceLine, 2, kGrey);
    }
    const D3DXVECTOR2 frame[] = {{f.left, f.top}, {f.right, f.top}, {f.right, f.bottom}, {f.left, f.bottom},
                                 {f.left, f.top}};
    line.Draw(frame, 5, kWhite);
    line.Draw(points.data(), kSamples, kWhite);
    if (!compact)
        for (const D3DXVECTOR2& p : points) Square(line, p.x, p.y);
    if (currentValue) {
        VerticalLine(line, f.right + 10, f.top, f.bottom);
        if (!compact) Square(line, f.right + 10, f.top + (1.0f - *currentValue / halfRange) * f.plotHeight);
    }
    if (!compact && ceiling != baseMaximum) {
        const float sx = f.left - 10, low = f.bottom - 15, high = f.top + 15;
        VerticalLine(line, sx, high, low);
        // How far the scale has grown from its base towards the ceiling: base 50, ceiling 250 and
        // maximum 100 put the square a quarter of the way up. The test above keeps the divisor
        // from being zero.
        const float at = (maximum - baseMaximum) / (ceiling - baseMaximum);
        Square(line, sx, low - at * (low - high));
    }
    line.End();

    if (currentValue && *currentValue > 0.0f) {
        // The current value in pixels. The curve is repeated that far above and below itself as a
        // dashed band, held inside the frame.
        const float d = *currentValue * f.plotHeight / (maximum - minimum);
        line.SetPattern(0xAAAAAAAAu);
        line.SetPatternScale(5.0f);
        for (const float shift : {-d, d}) {
            std::array<D3DXVECTOR2, kSamples> shifted = points;
            for (D3DXVECTOR2& p : shifted) p.y = std::clamp(p.y + shift, f.top, f.bottom);
            line.Draw(shifted.data(), kSamples, kWhite);
        }
        // The line object belongs to the caller, so it goes back to a solid pattern for the next
        // user.
        line.SetPattern(0xFFFFFFFFu);
        line.SetPatternScale(1.0f);
    }

    using namespace Platform;
    RECT title = Rect(f.left, float(y), f.right, f.top);
    font.DrawTextW(nullptr, name, -1, &title, DT_CENTER | DT_SINGLELINE, kWhite);
    RECT top = Rect(float(x), f.top - 7, f.left, f.top + 7);
    font.DrawTextW(nullptr, Fixed1(maximum), -1, &top, DT_RIGHT | DT_VCENTER | DT_SINGLELINE, kWhite);
    RECT bottom = Rect(float(x), f.bottom - 7, f.left, f.bottom + 7);
    font.DrawTextW(nullptr, Fixed1(minimum), -1, &bottom, DT_RIGHT | DT_VCENTER | DT_SINGLELINE, kWhite);
    if (compact) {
        std::wostringstream last;
        last << samples[kSamples - 1];
        // An empty rectangle serves as a mere anchor; DT_NOCLIP lets the text run past it.
        RECT at = Rect(f.right + 2, (f.bottom + f.top - 15) / 2, f.right + 2, (f.bottom + f.top - 15) / 2);
        font.DrawTextW(nullptr, last.str(), -1, &at, DT_LEFT | DT_NOCLIP, kWhite);
    }
}

}  // namespace Renderer
