// The drawing functions.
#include "ui/DrawHelpers.h"

#include "app/MathHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

namespace UI {

namespace {

// A corner before snapping: Queue turns the position into pixels and passes u and v through
// unchanged.
struct Corner {
    PointF at;  // units, relative to the control
    float u, v;
};

// Takes units relative to the control and returns pixels; the context's origin is in units as well
// and is scaled along with the point.
PointF Snap(PointF p, const DrawContext& context)
{
    return {SnapToPixel(p.x, context.origin.x, context.scale.x), SnapToPixel(p.y, context.origin.y, context.scale.y)};
}

// An image may cover only part of its texture, so these fractions need not run from 0 to 1. The
// order is u0, v0, u1, v1.
TextureRect WholeRect(const ImageReference& image)
{
    const float* r = image.GetTextureRect();
    return {r[0], r[1], r[2], r[3]};
}

// Queues the quad (corners top-left, bottom-left, top-right, bottom-right as the
// texture lies) as triangles 0 1 2 and 1 3 2.
void Queue(const ImageReference& image, const std::array<Corner, 4>& corners, const DrawContext& context)
{
    Platform::IDirect3DBaseTexture9* texture = image.DeviceTexture();
    // Without a texture or a batch the quad is dropped, so callers that come through here need no
    // check of their own.
    if (texture == nullptr || context.batch == nullptr) return;
    SpriteBatch& batch = *context.batch;
    batch.SetTexture(texture);
    // The corners go straight into the batch's call (an array of them would be cleared
    // first, for every picture drawn).
    if (corners[0].at.x == corners[1].at.x && corners[2].at.x == corners[3].at.x &&
        corners[0].at.y == corners[2].at.y && corners[1].at.y == corners[3].at.y) {
        // Upright (as nearly every quad is): two columns and two rows to snap.
        const float x0 = SnapToPixel(corners[0].at.x, context.origin.x, context.scale.x);
        const float x1 = SnapToPixel(corners[2].at.x, context.origin.x, context.scale.x);
        const float y0 = SnapToPixel(corners[0].at.y, context.origin.y, context.scale.y);
        const float y1 = SnapToPixel(corners[1].at.y, context.origin.y, context.scale.y);
        // When u depends only on the column and v only on the row, two opposite corners describe
        // the whole quad. A mirrored quad passes this test too, with x0 greater than x1 or y0
        // greater than y1.
        if (corners[0].u == corners[1].u && corners[2].u == corners[3].u && corners[0].v == corners[2].v &&
            corners[1].v == corners[3].v) {
            batch.AddRect(x0, y0, x1, y1, corners[0].u, corners[0].v, corners[3].u, corners[3].v);
            return;
        }
        // A quarter turn of the texture.
        batch.AddQuad(BatchVertex{x0, y0, 0.0f, corners[0].u, corners[0].v},
                      BatchVertex{x0, y1, 0.0f, corners[1].u, corners[1].v},
                      BatchVertex{x1, y0, 0.0f, corners[2].u, corners[2].v},
                      BatchVertex{x1, y1, 0.0f, corners[3].u, corners[3].v});
        return;
    }
    // A turned quad has no shared rows or columns, so each corner is snapped separately.
    const auto vertex = [&](const Corner& corner) {
        const PointF p = Snap(corner.at, context);
        return BatchVertex{p.x, p.y, 0.0f, corner.u, corner.v};
    };
    batch.AddQuad(vertex(corners[0]), vertex(corners[1]), vertex(corners[2]), vertex(corners[3]));
}

// One tile of a tiled drawing: its rectangle in units and its texture rectangle, laid
// as asked.
void QueueTile(const ImageReference& image, const DrawContext& context, const RectF& r, const TextureRect& t,
               bool mirrorX, bool mirrorY, bool quarterTurn)
{
    // Mirroring swaps the positions and leaves the texture rectangle alone: for a tile from 0 to
    // 10 mirrored in x, u0 lands at 10 and u1 at 0. The tile still covers the same area.
    float left = r.left, right = r.right, top = r.top, bottom = r.bottom;
    if (mirrorX) std::swap(left, right);
    if (mirrorY) std::swap(top, bottom);
    // Transposed, (u0, v1) goes to the top-right corner and (u1, v0) to the bottom-left.
    const Corner bottomLeft = quarterTurn ? Corner{{left, bottom}, t.u1, t.v0} : Corner{{left, bottom}, t.u0, t.v1};
    const Corner topRight = quarterTurn ? Corner{{right, top}, t.u0, t.v1} : Corner{{right, top}, t.u1, t.v0};
    Queue(image, {Corner{{left, top}, t.u0, t.v0}, bottomLeft, topRight, Corner{{right, bottom}, t.u1, t.v1}},
          context);
}

// Calls tile(rectangle, texture rectangle) for each tile over the rectangle.
template <class Tile>
void ForEachTile(const ImageReference& image, float x, float y, float width, float height, bool quarterTurn,
                 Tile&& tile)
{
    const float w = image.Width(), h = image.Height();
    const float tw = image.TextureWidth(), th = image.TextureHeight();
    // An image without a size or texture would never advance.
    if (w <= 0.0f || h <= 0.0f || tw <= 0.0f || th <= 0.0f || image.DeviceTexture() == nullptr) return;
    const TextureRect whole = WholeRect(image);
    const float right = x + width, bottom = y + height;
    // Tiles start at the top-left corner and step by the image's size, so only the last row and
    // the last column can be cut.
    for (float row = y; row < bottom; row += h) {
        for (float column = x; column < right; column += w) {
            RectF r{column, row, column + w, row + h};
            TextureRect t = whole;
            // An upright tile is cut by shortening its texture, not by squeezing it. With a width
            // of 100 and an image 40 wide, the third column starts at 80 and has 20 left; in a
            // texture 160 wide its u1 becomes u0 + 0.125.
            if (r.right > right) {
                const float remaining = right - column;
                r.right = right;
                if (quarterTurn)
                    t.v1 = t.v0 + remaining / tw;
                else
                    t.u1 = t.u0 + remaining / tw;
            }
            if (r.bottom > bottom) {
                const float remaining = bottom - row;
                r.bottom = bottom;
                // Transposed, the rows run along u: the strip ends exactly at the bottom
                // with its texture cut to match.
                if (quarterTurn)
                    t.u1 = t.u0 + remaining / th;
                else
                    t.v1 = t.v0 + remaining / th;
            }
            tile(r, t);
        }
    }
}

}  // namespace

void FillRect(uint32_t colour, const RectF& rect, const DrawContext& context)
{
    // Only the value 0 as a whole means no fill; a colour whose alpha alone is 0 still goes to the
    // batch.
    if (colour == 0 || context.batch == nullptr) return;
    const PointF lt = Snap({rect.left, rect.top}, context), rb = Snap({rect.right, rect.bottom}, context);
    // Strip order, not a walk round the edge: bottom-left, top-left, bottom-right, top-right. The
    // triangles 0 1 2 and 1 2 3 then cover the rectangle between them.
    const StripVertex strip[4] = {{lt.x, rb.y}, {lt.x, lt.y}, {rb.x, rb.y}, {rb.x, lt.y}};
    context.batch->DrawColouredStrip(strip, 4, colour);
}

// The points reach the strip in the order given, so the caller must supply them in strip order.
void FillPolygon(const PointF* points, int32_t count, uint32_t colour, const DrawContext& context)
{
    if (colour == 0 || context.batch == nullptr || points == nullptr) return;
    // Keeps the loop within the fixed array below. Points beyond the capacity are left out, and a
    // negative count becomes 0.
    const int32_t used = std::clamp(count, 0, SpriteBatch::kStripCapacity);
    StripVertex strip[SpriteBatch::kStripCapacity];
    for (int32_t i = 0; i < used; ++i) {
        const PointF p = Snap(points[i], context);
        strip[i] = {p.x, p.y};
    }
    context.batch->DrawColouredStrip(strip, used, colour);
}

// Unlike the fills, this does not treat colour 0 as nothing to draw.
void DrawLine(const DrawContext& context, PointF from, PointF to, uint32_t colour)
{
    if (context.batch == nullptr) return;
    const PointF a = Snap(from, context), b = Snap(to, context);
    context.batch->DrawLine(a.x, a.y, b.x, b.y, colour);
}

namespace {

// In line in DrawImage, which every picture drawn goes through.
[[gnu::always_inline]] inline PlacedImage Place(const ImageRegion& region, const ImageReference& image, PointF origin,
                                               PointF position, PointF scale, float rotation, bool mirrorX,
                                               bool mirrorY)
{
    const bool whole = region.IsWhole();
    const float width = whole ? image.Width() : static_cast<uint16_t>(region.right - region.left);
    const float height = whole ? image.Height() : static_cast<uint16_t>(region.bottom - region.top);
    // The origin is taken off after scaling, so it is measured at the drawn size. It is the point
    // that lands on the position and that a rotation turns about. A width of 100 at scale 2 with
    // origin 50 runs from -50 to 150, and at position 300 from 250 to 450.
    float left = -origin.x, top = -origin.y;
    float right = width * scale.x - origin.x, bottom = height * scale.y - origin.y;
    // Swapping edges flips the picture within the same rectangle; the texture coordinates stay as
    // they are.
    if (mirrorX) std::swap(left, right);
    if (mirrorY) std::swap(top, bottom);
    PlacedImage placed{{PointF{left, top}, PointF{left, bottom}, PointF{right, top}, PointF{right, bottom}},
                       WholeRect(image)};
    if (rotation < 0.001f) {
        for (PointF& c : placed.corners) c = {c.x + position.x, c.y + position.y};
    } else {
        // The angle is in radians. Since y grows downwards, a positive angle turns clockwise: a
        // quarter turn takes a corner at (1, 0) to (0, 1), which is below the origin.
        const float cosine = std::cos(rotation), sine = std::sin(rotation);
        for (PointF& c : placed.corners)
            c = {cosine * c.x - sine * c.y + position.x, sine * c.x + cosine * c.y + position.y};
    }
    // The region is measured from the image's own corner, so its fractions are added to the
    // image's start: u0 of 0.25 and a left of 64 in a texture 256 wide give 0.5. The result is
    // held within the image's rectangle so that neighbours in the same texture do not show; the
    // corners are not changed by this.
    if (!whole) {
        const float tw = image.TextureWidth(), th = image.TextureHeight();
        TextureRect& t = placed.texture;
        // A copy is needed because t is a reference and t.u0 and t.v0 are overwritten before the
        // right and bottom edges are worked out from the old values.
        const TextureRect i = t;
        t.u0 = std::max(i.u0, i.u0 + region.left / tw);
        t.v0 = std::max(i.v0, i.v0 + region.top / th);
        t.u1 = std::min(i.u1, i.u0 + region.right / tw);
        t.v1 = std::min(i.v1, i.v0 + region.bottom / th);
    }
    return placed;
}

}  // namespace

// Gives the corners and texture rectangle that DrawImage would use, without drawing. The corners
// are still in units and not snapped; that happens in Queue.
PlacedImage PlaceImage(const ImageRegion& region, const ImageReference& image, PointF origin, PointF position,
                       PointF scale, float rotation, bool mirrorX, bool mirrorY)
{
    return Place(region, image, origin, position, scale, rotation, mirrorX, mirrorY);
}

void DrawImage(const ImageRegion& region, const ImageReference& image, PointF origin, const DrawContext& context,
               PointF position, PointF scale, float rotation, bool mirrorX, bool mirrorY)
{
    // Checked here as well as in Queue, which saves the placing work for an image without a
    // texture.
    if (image.DeviceTexture() == nullptr) return;
    const PlacedImage placed = Place(region, image, origin, position, scale, rotation, mirrorX, mirrorY);
    DrawTexturedQuad(image, placed.corners, context, placed.texture);
}

void DrawImageAt(const DrawContext& context, const ImageReference& image, float x, float y)
{
    DrawImage({}, image, {}, context, {x, y}, {1.0f, 1.0f}, 0.0f, false, false);
}

void DrawImageSized(const ImageReference& image, const DrawContext& context, float x, float y, float width,
                    float height)
{
    // A size of zero counts as 1 to keep the division below defined. The scale is what stretches
    // the image to the size asked for: 150 wide from an image 50 wide gives 3.
    const float w = image.Width() == 0 ? 1.0f : image.Width(), h = image.Height() == 0 ? 1.0f : image.Height();
    DrawImage({}, image, {}, context, {x, y}, {width / w, height / h}, 0.0f, false, false);
}

void DrawImageRegionSized(const ImageRegion& region, const ImageReference& image, PointF origin,
                          const DrawContext& context, float x, float y, float width, float height, float rotation,
                          bool mirrorX, bool mirrorY)
{
    // The scale has to be based on the same size that Place will multiply by, the region's or the
    // whole image's. A region 20 wide drawn 50 wide gets 2.5.
    const bool whole = region.IsWhole();
    float w = whole ? image.Width() : static_cast<uint16_t>(region.right - region.left);
    float h = whole ? image.Height() : static_cast<uint16_t>(region.bottom - region.top);
    if (w == 0.0f) w = 1.0f;
    if (h == 0.0f) h = 1.0f;
    DrawImage(region, image, origin, context, {x, y}, {width / w, height / h}, rotation, mirrorX, mirrorY);
}

// The texels are counted from the corner of the texture, not of the image, whose own offset is not
// added. One texel covers one unit, so the drawn size is the size of the texel rectangle.
void DrawImageTexels(const RectF& texels, const ImageReference& image, float x, float y, const DrawContext& context)
{
    const float tw = image.TextureWidth(), th = image.TextureHeight();
    if (tw == 0.0f || th == 0.0f) return;
    const TextureRect t{texels.left / tw, texels.top / th, texels.right / tw, texels.bottom / th};
    DrawTexturedRect(t, {x, y, x + (texels.right - texels.left), y + (texels.bottom - texels.top)}, context, image);
}

// The corners must come as top-left, bottom-left, top-right, bottom-right, because the texture
// coordinates are paired with them by index. Corners in another order show the picture flipped or
// twisted.
void DrawTexturedQuad(const ImageReference& image, const std::array<PointF, 4>& corners, const DrawContext& context,
                      const TextureRect& t)
{
    Queue(image,
          {Corner{corners[0], t.u0, t.v0}, Corner{corners[1], t.u0, t.v1}, Corner{corners[2], t.u1, t.v0},
           Corner{corners[3], t.u1, t.v1}},
          context);
}

void DrawTexturedRect(const TextureRect& texture, const RectF& rect, const DrawContext& context,
                      const ImageReference& image)
{
    DrawTexturedQuad(image,
                     {PointF{rect.left, rect.top}, PointF{rect.left, rect.bottom}, PointF{rect.right, rect.top},
                      PointF{rect.right, rect.bottom}},
                     context, texture);
}

void DrawImageTiled(const ImageReference& image, const DrawContext& context, float x, float y, float width,
                    float height)
{
    // The tiles of ForEachTile, upright: one texture for them all, and the edges of a
    // column snapped once for every row (the same pixels each tile would snap to).
    const float w = image.Width(), h = image.Height();
    const float tw = image.TextureWidth(), th = image.TextureHeight();
    Platform::IDirect3DBaseTexture9* texture = image.DeviceTexture();
    if (w <= 0.0f || h <= 0.0f || tw <= 0.0f || th <= 0.0f || texture == nullptr || context.batch == nullptr) return;
    SpriteBatch& batch = *context.batch;
    const TextureRect whole = WholeRect(image);
    const float right = x + width, bottom = y + height;
    // One column of tiles: its snapped edges in pixels, and the u at its right edge, which differs
    // from the image's only when the column is cut.
    struct Column {
        float left, right, u1;
    };
    // Kept between calls so that its memory is reused, one per thread; it must therefore be
    // cleared before use.
    thread_local std::vector<Column> columns;
    columns.clear();
    for (float column = x; column < right; column += w) {
        // A tile that ends exactly on the right edge is not cut and keeps the whole u1. For a
        // width of 50 and an image 20 wide, columns start at 0, 20 and 40; the last has 10 left,
        // so in a texture 64 wide its u1 is u0 + 0.15625.
        const bool cut = column + w > right;
        columns.push_back({SnapToPixel(column, context.origin.x, context.scale.x),
                           SnapToPixel(cut ? right : column + w, context.origin.x, context.scale.x),
                           cut ? whole.u0 + (right - column) / tw : whole.u1});
    }
    // A zero or negative width gives no columns. DrawBorderImages depends on this when its corners
    // leave no room for an edge.
    if (columns.empty()) return;
    bool textureSet = false;
    for (float row = y; row < bottom; row += h) {
        const bool cut = row + h > bottom;
        const float top = SnapToPixel(row, context.origin.y, context.scale.y);
        const float lower = SnapToPixel(cut ? bottom : row + h, context.origin.y, context.scale.y);
        const float v1 = cut ? whole.v0 + (bottom - row) / th : whole.v1;
        // Set on the first row rather than before the loop, so an area without height leaves the
        // batch's texture as it was.
        if (!textureSet) {
            batch.SetTexture(texture);
            textureSet = true;
        }
        for (const Column& c : columns) batch.AddRect(c.left, top, c.right, lower, whole.u0, whole.v0, c.u1, v1);
    }
}

// Mirroring and turning apply to each tile within its own cell, not to the area as a whole, so the
// tiles keep their order. A tile cut at the edge is flipped inside its shortened rectangle.
void DrawImageTiledEx(const ImageReference& image, const DrawContext& context, float x, float y, float width,
                      float height, bool mirrorX, bool mirrorY, bool quarterTurn)
{
    ForEachTile(image, x, y, width, height, quarterTurn, [&](const RectF& r, const TextureRect& t) {
        QueueTile(image, context, r, t, mirrorX, mirrorY, quarterTurn);
    });
}

void DrawImageTiledRotated(const ImageReference& image, const DrawContext& context, float x, float y, float width,
                           float height, float yShift, float angle)
{
    const float cosine = std::cos(angle), sine = std::sin(angle);
    // Turns a point about (x, y), the start given by the caller, and not about the corner of the
    // shifted strip.
    auto turn = [&](float cx, float cy) {
        return PointF{x + (cx - x) * cosine - (cy - y) * sine, y + (cx - x) * sine + (cy - y) * cosine};
    };
    // The tiles are laid out as an upright strip moved up by yShift, and only then is each corner
    // turned. With yShift at half the height, the line from (x, y) along the angle runs through
    // the middle of the strip.
    ForEachTile(image, x, y - yShift, width, height, false, [&](const RectF& r, const TextureRect& t) {
        DrawTexturedQuad(image,
                         {turn(r.left, r.top), turn(r.left, r.bottom), turn(r.right, r.top), turn(r.right, r.bottom)},
                         context, t);
    });
}

// Mode 0 stretches one copy of the image along the segment, mode 1 repeats it at its own size, and
// other modes draw nothing. The thickness is the image's height in both cases.
void DrawImageSegment(const ImageReference& image, const DrawContext& context, float x0, float y0, float x1,
                      float y1, int32_t mode)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The arctangent covers only half a circle, so the sign of dx picks the other half. A full
    // turn is added to negative angles because Place turns only by 0.001 or more. A step of (-10,
    // 10) gives -pi/4 + pi = 3pi/4, and (10, -10) gives 7pi/4.
    float angle = std::atan(dy / dx);
    if (dx < 0.0f)
        angle += std::numbers::pi_v<float>;
    else if (dy < 0.0f)
        angle += 2.0f * std::numbers::pi_v<float>;
    const float height = image.Height();
    // An origin half way down the left edge makes the segment run through the middle of the image,
    // and the turn is about its starting point.
    if (mode == 0) {
        DrawImageRegionSized({}, image, {0.0f, height * 0.5f}, context, x0, y0, length, height, angle, false, false);
    } else if (mode == 1) {
        DrawImageTiledRotated(image, context, x0, y0, length, height, height * 0.5f, angle);
    }
}

void DrawTextOutline(const DrawContext& context, Platform::ID3DXFont& font, const std::wstring& text, int32_t count,
                     uint32_t format, const Platform::RECT& rect, uint32_t colour, int32_t radius, float alpha)
{
    if (colour == 0 || alpha < 0.001f || context.batch == nullptr) return;
    SpriteBatch& batch = *context.batch;
    // The alpha argument replaces the colour's own alpha byte; an alpha of 1 gives 255. Only the
    // low three bytes of the colour are used.
    const uint32_t alphaByte = static_cast<uint32_t>(Utility::CheckedFloatToInt<int32_t>(alpha * 255.0f)) & 0xFF;
    const uint32_t modulated = batch.ModulateColour((colour & 0x00FFFFFFu) | alphaByte << 24);
    // Eight directions at 45 degree steps, as vectors of length 1024: 724 is 1024 times the cosine
    // of 45 degrees. Whole numbers with a shift by 10 then stand in for fractions.
    static constexpr int32_t kDirections[8][2] = {{1024, 0},  {724, 724},   {0, 1024},  {-724, 724},
                                                  {-1024, 0}, {-724, -724}, {0, -1024}, {724, -724}};
    // Every ring's offsets in drawing order, the text laid out once for all of them (on
    // the stack for the few rings an outline has).
    std::array<std::pair<int32_t, int32_t>, 64> few;
    std::vector<std::pair<int32_t, int32_t>> many;
    // Eight offsets for each ring, so the 64 places on the stack hold up to 8 rings. A negative
    // radius counts as 0 and gives no offsets.
    const size_t total = size_t(std::max(radius, 0)) * 8;
    if (total > few.size()) many.resize(total);
    const std::span<std::pair<int32_t, int32_t>> offsets =
        total > few.size() ? std::span(many) : std::span(few).first(total);
    size_t at = 0;
    // The widest ring comes first, so the inner ones are drawn over it. The shift rounds
    // downwards: at distance 3 a diagonal step is 2172 >> 10 = 2 one way and -2172 >> 10 = -3 the
    // other.
    for (int32_t d = radius; d >= 1; --d)
        for (const auto& [dx, dy] : kDirections) offsets[at++] = {(d * dx) >> 10, (d * dy) >> 10};
    font.DrawTextShifted(batch.GetSprite(), text, count, rect, format, modulated, offsets);
}

void DrawTextShadow(const DrawContext& context, Platform::ID3DXFont& font, const std::wstring& text, int32_t count,
                    uint32_t format, const Platform::RECT& rect, uint32_t colour, int32_t radius)
{
    // A radius of 0 has no shadow and would divide by zero below.
    if (radius == 0) return;
    const float f = static_cast<float>(radius), g = 1.0f / f;
    // Each pass draws a complete outline, including its inner rings, so the shadow builds up
    // towards the text. For radius 4, h takes 1, 0.75, 0.5 and 0.25, and the alpha rises through
    // 0.01, 0.07, 0.13 and 0.19 as the outline shrinks.
    for (float h = 1.0f; h > 0.0f; h -= g) {
        DrawTextOutline(context, font, text, count, format, rect, colour,
                        Utility::CheckedFloatToInt<int32_t>(h * f + 0.5f), (0.01f - g) * h + g);
    }
}

void DrawText(const DrawContext& context, const FontDescription& font, const std::wstring& text, int32_t count,
              const RectF& rect, uint32_t format, uint32_t colour, uint32_t outlineColour, uint32_t shadowColour)
{
    Platform::ID3DXFont* loaded = font.LoadedFont();
    // A count above 65535 is refused; DrawLaidOutText keeps the same limit.
    if (loaded == nullptr || context.batch == nullptr || count > 65535) return;
    auto pixels = [](float low, float high, float origin, float scale) {
        int32_t a = Utility::CheckedFloatToInt<int32_t>(SnapToPixel(low, origin, scale));
        int32_t b = Utility::CheckedFloatToInt<int32_t>(SnapToPixel(high, origin, scale));
        // Puts the edges in order and makes the span at least one pixel, so the rectangle given to
        // the font is never empty. Both edges then move by one: 10 and 10 become 11 and 12.
        // DrawLaidOutText adds the same 1, which keeps the two kinds of text aligned.
        if (a > b) std::swap(a, b);
        if (a == b) ++b;
        return std::pair{a + 1, b + 1};
    };
    const auto [left, right] = pixels(rect.left, rect.right, context.origin.x, context.scale.x);
    const auto [top, bottom] = pixels(rect.top, rect.bottom, context.origin.y, context.scale.y);
    Platform::RECT r{left, top, right, bottom};
    SpriteBatch& batch = *context.batch;
    // Opened once round outline, shadow and text, and closed at the end. A return added in between
    // would leave the section open.
    batch.BeginSpriteSection();
    const float scaleY = context.scale.y;
    // The outline grows with the vertical scale but is never thinner than one pixel; below scale 1
    // it fades instead. Scale 2 gives radius 2 at full alpha, and scale 0.6 gives radius 1 at
    // alpha 0.6.
    if (outlineColour != 0)
        DrawTextOutline(context, *loaded, text, count, format, r, outlineColour,
                        Utility::CheckedFloatToInt<int32_t>(std::max(scaleY, 1.0f)), std::min(scaleY, 1.0f));
    if (shadowColour != 0)
        DrawTextShadow(context, *loaded, text, count, format, r, shadowColour,
                       Utility::CheckedFloatToInt<int32_t>(std::max(scaleY * 7.0f, 1.0f)));
    // Drawn last so that the text lies on top of its outline and shadow.
    batch.DrawText(*loaded, text, count, &r, format, colour);
    batch.EndSpriteSection();
}

void DrawBorderImages(const RectF& rect, const DrawContext& context, const BorderImages& images, bool outside)
{
    // The images go row by row from the top left, with the centre left out. Arrays passed in must
    // keep this order.
    const ImageReference &topLeft = images[0], &topEdge = images[1], &topRight = images[2], &leftEdge = images[3],
                         &rightEdge = images[4], &bottomLeft = images[5], &bottomEdge = images[6],
                         &bottomRight = images[7];
    auto w = [](const ImageReference& i) { return static_cast<float>(i.Width()); };
    auto h = [](const ImageReference& i) { return static_cast<float>(i.Height()); };
    float u = rect.left, v = rect.top, e = rect.right - rect.left, f = rect.bottom - rect.top;
    // Outside, the frame grows by the thickness of the edge images, so that their inner sides lie
    // on the rectangle. A rectangle from 100 to 300 with edges 8 wide starts at 92 and is 216
    // wide.
    if (outside) {
        u -= w(leftEdge);
        v -= h(topEdge);
        e += w(leftEdge) + w(rightEdge);
        f += h(topEdge) + h(bottomEdge);
    }
    DrawImageTiled(topLeft, context, u, v, w(topLeft), h(topLeft));
    DrawImageTiled(topRight, context, u + e - w(topRight), v, w(topRight), h(topRight));
    // An edge fills what its two corners leave: a width of 200 between corners of 16 gives 168. If
    // the corners need more than the whole width, the result is negative and no edge is drawn.
    DrawImageTiled(topEdge, context, u + w(topLeft), v, e - (w(topRight) + w(topLeft)), h(topEdge));
    DrawImageTiled(bottomLeft, context, u, v + f - h(bottomLeft), w(bottomLeft), h(bottomLeft));
    DrawImageTiled(bottomRight, context, u + e - w(bottomRight), v + f - h(bottomRight), w(bottomRight),
                   h(bottomRight));
    DrawImageTiled(bottomEdge, context, u + w(bottomLeft), v + f - h(bottomEdge), e - (w(bottomRight) + w(bottomLeft)),
                   h(bottomEdge));
    // The side edges work in the same way, using the heights of the corners on their own side, so
    // corners of different sizes still meet them.
    DrawImageTiled(leftEdge, context, u, v + h(topLeft), w(leftEdge), f - (h(bottomLeft) + h(topLeft)));
    DrawImageTiled(rightEdge, context, u + e - w(rightEdge), v + h(topRight), w(rightEdge),
                   f - (h(bottomRight) + h(topRight)));
}

void DrawBorderImagesGrown(const BorderImages& images, const RectF& rect, const DrawContext& context, float amount)
{
    RectF grown = rect;
    // An amount close to zero leaves the rectangle as given. A negative amount pulls the border
    // inwards.
    if (2.0f * std::fabs(amount) > 0.001f)
        grown = {rect.left - amount, rect.top - amount, rect.right + amount, rect.bottom + amount};
    DrawBorderImages(grown, context, images, true);
}

void DrawImageDisc(PointF centre, const ImageReference& image, const DrawContext& context, PointF texelCentre,
                   float texelRadius, float radius)
{
    Platform::IDirect3DBaseTexture9* texture = image.DeviceTexture();
    const float tw = image.TextureWidth(), th = image.TextureHeight();
    if (texture == nullptr || context.batch == nullptr || tw == 0.0f || th == 0.0f) return;
    context.batch->SetTexture(texture);
    const PointF at = Snap(centre, context);
    // The radius uses the vertical scale alone, so the disc stays round when the axes are scaled
    // differently. The texel centre is counted from the image's corner, hence the added X and Y,
    // and the texel radius becomes a fraction of the texture's height.
    context.batch->DrawTexturedDisc(radius * context.scale.y, texelRadius / th, at.x, at.y,
                                    (image.X() + texelCentre.x) / tw, (image.Y() + texelCentre.y) / th);
}

void DrawImageRingSector(PointF centre, const ImageReference& image, const DrawContext& context, PointF texelCentre,
                         float outerTexelRadius, float innerTexelRadius, float outerRadius, float innerRadius,
                         float startAngle, float endAngle, bool mirrorX, bool mirrorY)
{
    Platform::IDirect3DBaseTexture9* texture = image.DeviceTexture();
    const float tw = image.TextureWidth(), th = image.TextureHeight();
    if (texture == nullptr || context.batch == nullptr || tw == 0.0f || th == 0.0f) return;
    context.batch->SetTexture(texture);
    const PointF at = Snap(centre, context);
    // Both radii follow the vertical scale, as in DrawImageDisc, and the texel radii are fractions
    // of the texture's height. The angles and mirror flags go to the batch unchanged.
    context.batch->DrawTexturedArc(outerRadius * context.scale.y, innerRadius * context.scale.y,
                                   outerTexelRadius / th, innerTexelRadius / th, startAngle, endAngle, mirrorX,
                                   mirrorY, at.x, at.y, (image.X() + texelCentre.x) / tw,
                                   (image.Y() + texelCentre.y) / th);
}

void DrawLaidOutText(int32_t count, const DrawContext& context, const RichTextLayout& layout, const LayoutLine* lines,
                     int32_t lineCount, const std::wstring& text, int32_t first, const RectF& box, int32_t alignment,
                     uint32_t colourOverride)
{
    if (count <= 0 || count > 65535 || context.batch == nullptr || lines == nullptr || lineCount <= 0) return;
    SpriteBatch& batch = *context.batch;
    const float left = SnapToPixel(box.left, context.origin.x, context.scale.x);
    const float top = SnapToPixel(box.top, context.origin.y, context.scale.y);
    const float right = SnapToPixel(box.right, context.origin.x, context.scale.x);
    const float boxWidth = right - left;
    // Widened to 64 bits so that a large first plus count cannot overflow.
    const int64_t drawnFrom = first, drawnTo = int64_t(first) + count;
    const auto& runs = layout.Runs();
    batch.BeginSpriteSection();
    float y = 0.0f;
    for (int32_t l = 0; l < lineCount; ++l) {
        const LayoutLine& line = lines[l];
        const float lineTop = top + y;
        // Moved on before the clip test, so a line that is skipped still takes up its height.
        y += float(line.height);
        // Only the column of the alignment matters here: 0 left, 1 centre, 2 right. The row has no
        // effect, so the caller has to place the box vertically itself.
        const int32_t column = alignment % 3;
        const float offset = column == 1 ? (boxWidth - float(line.width)) * 0.5f
                             : column == 2 ? boxWidth - float(line.width)
                                           : 0.0f;
        if (!batch.ClipStack().empty()) {
            const RectF& clip = batch.ClipStack().back();
            const float lineLeft = left + offset, lineRight = lineLeft + float(line.width);
            // Lines run downwards, so once one starts below the clip none of the later ones can
            // show, and the loop ends. A line that misses the clip in another way is only skipped.
            if (lineTop > clip.bottom) break;
            if (!(clip.right > lineLeft && lineTop < clip.bottom && lineRight >= clip.left &&
                  lineTop + float(line.height) >= clip.top))
                continue;
        }
        const int64_t lineFrom = line.start, lineTo = int64_t(line.start) + line.count;
        // Advances over drawn characters only. Characters before first take no room, so the drawn
        // part starts at the line's aligned left edge.
        float cursor = 0.0f;
        for (const ShapedSegment& segment : layout.Segments()) {
            // The characters drawn are those shared by the segment, the line, the requested range
            // and the text. A segment from 10 to 30 on a line from 0 to 25, with first at 12 and a
            // large enough count, gives 12 to 25. A segment crossing a line break is drawn in
            // parts, one for each line.
            const int64_t from = std::max({int64_t(segment.start), lineFrom, drawnFrom});
            const int64_t to = std::min({int64_t(segment.start) + segment.length, lineTo, drawnTo, int64_t(text.size())});
            if (from >= to || segment.run >= runs.size()) continue;
            int32_t width = 0;
            for (int64_t i = from; i < to; ++i) {
                // The widths are indexed from the start of the segment, not of the text. A
                // character without a stored width adds nothing.
                const size_t index = size_t(i - segment.start);
                if (index < segment.characterWidths.size()) width += segment.characterWidths[index];
            }
            const MarkupRun& run = runs[segment.run];
            Platform::ID3DXFont* font = run.font.LoadedFont();
            const float segmentLeft = left + offset + cursor;
            // Advanced before the check for a missing font, so a run that cannot be drawn still
            // leaves its space and later segments keep their places.
            cursor += float(width);
            float segmentRight = segmentLeft + float(width);
            uint32_t format = Platform::DT_SINGLELINE | Platform::DT_NOCLIP;
            // Text is drawn without clipping until it would pass the right edge of the box. There
            // the rectangle is cut and the no-clip flag dropped, so that the font cuts the text
            // off.
            if (segmentRight > right) {
                segmentRight = right;
                format = Platform::DT_SINGLELINE;
            }
            const float ascent = font != nullptr ? float(run.font.Font()->Ascent()) : 1.0f;
            // Lines up the baselines of fonts of different sizes: with a line ascent of 20, a font
            // with ascent 14 starts 6 pixels lower.
            const float segmentTop = lineTop + float(line.ascent) - ascent;
            const float segmentBottom = lineTop + float(line.height);
            const Platform::RECT rect{Utility::CheckedFloatToInt<int32_t>(segmentLeft + 1.0f),
                                      Utility::CheckedFloatToInt<int32_t>(segmentTop + 1.0f),
                                      Utility::CheckedFloatToInt<int32_t>(segmentRight + 1.0f),
                                      Utility::CheckedFloatToInt<int32_t>(segmentBottom + 1.0f)};
            if (run.backgroundColour != 0) {
                // FillRect expects units and snaps them itself, so the pixel edges are converted
                // back first: pixel 230 at scale 2 with origin 100 gives 115 - 100 = 15.
                const auto units = [&](float pixels, float origin, float scale) { return pixels / scale - origin; };
                FillRect(run.backgroundColour,
                         {units(float(rect.left), context.origin.x, context.scale.x),
                          units(float(rect.top), context.origin.y, context.scale.y),
                          units(float(rect.right), context.origin.x, context.scale.x),
                          units(float(rect.bottom), context.origin.y, context.scale.y)},
                         context);
            }
            if (font == nullptr) continue;
            // The font orders and shapes a segment of a complex script itself, reading it in
            // the segment's direction; line feeds take no room.
            std::wstring drawn(text.data() + from, size_t(to - from));
            std::erase_if(drawn, [](wchar_t c) { return c == L'\n' || c == L'\r'; });
            Platform::Text::SubstituteDigits(drawn, segment.analysis);
            if (segment.analysis.RightToLeft()) format |= Platform::DT_RTLREADING;
            // Effects are drawn before the text so that it covers them, with the sizes and fading
            // that DrawText uses. They keep their own colours even when colourOverride is set.
            for (const MarkupEffect& effect : run.effects) {
                if (effect.kind == MarkupEffectKind::Outline)
                    DrawTextOutline(context, *font, drawn, -1, format, rect, effect.colour,
                                    Utility::CheckedFloatToInt<int32_t>(std::max(context.scale.y, 1.0f)),
                                    std::min(context.scale.y, 1.0f));
                else if (effect.kind == MarkupEffectKind::Shadow)
                    DrawTextShadow(context, *font, drawn, -1, format, rect, effect.colour,
                                   Utility::CheckedFloatToInt<int32_t>(std::max(context.scale.y * 7.0f, 1.0f)));
            }
            // DrawText takes a pointer to a rectangle that it may write to, so it gets a copy of
            // the constant one.
            Platform::RECT target = rect;
            // An override of 0 means each run's own colour, so 0 cannot itself be asked for as the
            // text colour.
            batch.DrawText(*font, drawn, -1, &target, format, colourOverride != 0 ? colourOverride : run.colour);
        }
    }
    batch.EndSpriteSection();
}

}  // namespace UI
