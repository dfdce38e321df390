// The drawing functions through which controls draw images, fills, lines, borders and
// text. Positions are relative to the control and in its units; each coordinate p
// becomes the pixel edge trunc((p + origin) x scale + 0.5) - 0.5, which puts every
// corner on a pixel boundary. Functions that need an image draw nothing when it has no
// texture.
#pragma once

#include "ui/Control.h"
#include "ui/FontDescription.h"
#include "ui/ImageReference.h"
#include "ui/SpriteBatch.h"
#include "ui/text/RichTextLayout.h"

#include <array>
#include <cstdint>
#include <string>

namespace UI {

// A region of an image in texels from its top-left corner; all zero: the whole image.
struct ImageRegion {
    uint16_t left = 0, top = 0, right = 0, bottom = 0;
    bool IsWhole() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// u0, v0, u1, v1.
struct TextureRect {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// The images of a frame border: top-left corner, top edge, top-right corner, left edge,
// right edge, bottom-left corner, bottom edge, bottom-right corner.
using BorderImages = std::array<ImageReference, 8>;

// The pixel edge of one coordinate: the pixel nearest (value + origin) x scale, less half
// a pixel; NaN gives pixel 0 and values beyond 32 bits the nearest limit. Every quad
// drawn takes four, so it stays in line (what it gives is what a checked conversion of
// the same float gives).
inline float SnapToPixel(float value, float origin, float scale)
{
    const float at = (value + origin) * scale + 0.5f;
    int32_t pixel = 0;
    if (at <= -2147483648.0f) pixel = INT32_MIN;
    else if (at >= 2147483648.0f) pixel = INT32_MAX;
    else if (at == at) pixel = static_cast<int32_t>(at);
    return static_cast<float>(pixel) - 0.5f;
}

void FillRect(uint32_t colour, const RectF& rect, const DrawContext& context);
// The points in order as one triangle strip (at most 512 are drawn).
void FillPolygon(const PointF* points, int32_t count, uint32_t colour, const DrawContext& context);
void DrawLine(const DrawContext& context, PointF from, PointF to, uint32_t colour);

// An image placed as DrawImage places it: the corners (as DrawTexturedQuad takes them) and
// the texture rectangle. What is drawn the same way every frame can be placed once.
struct PlacedImage {
    std::array<PointF, 4> corners;
    TextureRect texture;
};
PlacedImage PlaceImage(const ImageRegion& region, const ImageReference& image, PointF origin, PointF position,
                       PointF scale, float rotation, bool mirrorX, bool mirrorY);
void DrawImage(const ImageRegion& region, const ImageReference& image, PointF origin, const DrawContext& context,
               PointF position, PointF scale, float rotation, bool mirrorX, bool mirrorY);
void DrawImageAt(const DrawContext& context, const ImageReference& image, float x, float y);
void DrawImageSized(const ImageReference& image, const DrawContext& context, float x, float y, float width,
                    float height);
void DrawImageRegionSized(const ImageRegion& region, const ImageReference& image, PointF origin,
                          const DrawContext& context, float x, float y, float width, float height, float rotation,
                          bool mirrorX, bool mirrorY);
void DrawImageTexels(const RectF& texels, const ImageReference& image, float x, float y, const DrawContext& context);
// Corners: 0 gets (u0, v0), 1 (u0, v1), 2 (u1, v0), 3 (u1, v1); triangles 0 1 2 and 1 3 2.
void DrawTexturedQuad(const ImageReference& image, const std::array<PointF, 4>& corners, const DrawContext& context,
                      const TextureRect& texture);
void DrawTexturedRect(const TextureRect& texture, const RectF& rect, const DrawContext& context,
                      const ImageReference& image);
// Tiles at natural size from (x, y), the last column and row cropped to the rectangle.
void DrawImageTiled(const ImageReference& image, const DrawContext& context, float x, float y, float width,
                    float height);
// Tiled with each tile mirrored as asked; the quarter turn lays the texture transposed.
void DrawImageTiledEx(const ImageReference& image, const DrawContext& context, float x, float y, float width,
                      float height, bool mirrorX, bool mirrorY, bool quarterTurn);
// Tiled over the rectangle moved up by the shift, then turned by the angle about (x, y).
void DrawImageTiledRotated(const ImageReference& image, const DrawContext& context, float x, float y, float width,
                           float height, float yShift, float angle);
// Mode 0 stretches the image from one point to the other, mode 1 tiles it; centred on
// the line either way. Other modes draw nothing.
void DrawImageSegment(const ImageReference& image, const DrawContext& context, float x0, float y0, float x1,
                      float y1, int32_t mode);

// Text in the rectangle with an outline and a shadow when their colours are not 0.
// Count -1: up to the first zero unit; a count above 65535 draws nothing.
void DrawText(const DrawContext& context, const FontDescription& font, const std::wstring& text, int32_t count,
              const RectF& rect, uint32_t format, uint32_t colour, uint32_t outlineColour, uint32_t shadowColour);
// The text drawn in eight directions at each distance from the radius down to 1 pixel,
// with the colour's alpha replaced by alpha x 255.
void DrawTextOutline(const DrawContext& context, Platform::ID3DXFont& font, const std::wstring& text, int32_t count,
                     uint32_t format, const Platform::RECT& rect, uint32_t colour, int32_t radius, float alpha);
// Outlines from the radius inwards, the outermost faintest.
void DrawTextShadow(const DrawContext& context, Platform::ID3DXFont& font, const std::wstring& text, int32_t count,
                    uint32_t format, const Platform::RECT& rect, uint32_t colour, int32_t radius);

// Rich text laid out in lines: the characters [first, first + count) of the plain text,
// each line placed in the box by the horizontal part of the alignment (0 to 8), each
// segment in its run's font, background and effects, in the colour override when it is
// not 0. Lines outside the clip rectangle are skipped.
void DrawLaidOutText(int32_t count, const DrawContext& context, const RichTextLayout& layout, const LayoutLine* lines,
                     int32_t lineCount, const std::wstring& text, int32_t first, const RectF& box, int32_t alignment,
                     uint32_t colourOverride);

void DrawBorderImages(const RectF& rect, const DrawContext& context, const BorderImages& images, bool outside);
void DrawBorderImagesGrown(const BorderImages& images, const RectF& rect, const DrawContext& context, float amount);

void DrawImageDisc(PointF centre, const ImageReference& image, const DrawContext& context, PointF texelCentre,
                   float texelRadius, float radius);
void DrawImageRingSector(PointF centre, const ImageReference& image, const DrawContext& context, PointF texelCentre,
                         float outerTexelRadius, float innerTexelRadius, float outerRadius, float innerRadius,
                         float startAngle, float endAngle, bool mirrorX, bool mirrorY);

}  // namespace UI
