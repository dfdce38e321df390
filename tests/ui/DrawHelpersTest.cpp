// The drawing functions, read back from the batch's buffer and the device's stream.
#include "platform/Fonts.h"
#include "ui/DrawHelpers.h"

#include "UiDevice.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace Platform;

namespace {

struct Corner {
    float x, y, u, v;
    bool operator==(const Corner&) const = default;
};

class DrawHelpers : public ::testing::Test {
protected:
    DrawHelpers()
    {
        // A 32 x 16 image at (32, 16) of a 128 x 64 sheet.
        image_ = UiTest::MakeImage(folder_, on_.device, "Art/Sheet.dds", L"Image", 32, 16, 32, 16);
        EXPECT_TRUE(image_.DeviceTexture());
        EXPECT_EQ(on_.batch.Begin(), S_OK);
    }

    // The corners of the quads queued since the vertex `first`, four per quad in the
    // order the texture lies: (u0, v0), (u0, v1), (u1, v0), (u1, v1).
    std::vector<Corner> Corners(int32_t first = 0) const
    {
        const int32_t count = on_.batch.VertexCount() - first;
        const auto v = on_.Vertices(size_t(first), size_t(count));
        std::vector<Corner> corners;
        for (size_t i = 0; i + 6 <= v.size(); i += 6)
            for (size_t k : {0, 1, 2, 4}) corners.push_back({v[i + k].x, v[i + k].y, v[i + k].u, v[i + k].v});
        return corners;
    }

    UiTest::ContentFolder folder_;
    UiTest::BatchOnDevice on_;
    UI::ImageReference image_;
    UI::DrawContext context_{{0, 0}, {1, 1}, &on_.batch};
};

TEST_F(DrawHelpers, CoordinatesSnapToPixelEdges)
{
    struct Case {
        float value, origin, scale, pixel;
    };
    for (const Case c : {Case{3, 10.25f, 1.5f, 19.5f}, Case{0, 0, 1, -0.5f}, Case{10.4f, 0, 1, 9.5f},
                         Case{10.5f, 0, 1, 10.5f}, Case{-3, 0, 1, -2.5f}}) {
        EXPECT_FLOAT_EQ(UI::SnapToPixel(c.value, c.origin, c.scale), c.pixel) << c.value;
    }
}

TEST_F(DrawHelpers, ImagesAtTinyOrNegativeRotationsStayUnrotated)
{
    EXPECT_FLOAT_EQ(image_.GetTextureRect()[0], 0.25f);
    EXPECT_FLOAT_EQ(image_.GetTextureRect()[3], 0.5f);
    auto draw = [&](float rotation) {
        const int32_t first = on_.batch.VertexCount();
        UI::DrawImage({}, image_, {0, 0}, context_, {10, 20}, {1, 1}, rotation, false, false);
        return Corners(first);
    };
    const std::vector<Corner> straight{{9.5f, 19.5f, 0.25f, 0.25f},
                                       {9.5f, 35.5f, 0.25f, 0.5f},
                                       {41.5f, 19.5f, 0.5f, 0.25f},
                                       {41.5f, 35.5f, 0.5f, 0.5f}};
    EXPECT_EQ(draw(0.0f), straight);
    EXPECT_EQ(draw(-0.5f), straight);
    EXPECT_EQ(draw(0.0005f), straight);
    // A quarter turn about the position: the right edge goes down.
    const auto turned = draw(std::numbers::pi_v<float> / 2);
    EXPECT_EQ(turned[2].x, 9.5f);
    EXPECT_EQ(turned[2].y, 51.5f);
    EXPECT_EQ(turned[1].x, -5.5f);  // -6 snaps towards zero: trunc(-5.5) - 0.5
    // A region, mirrored, scaled by two: texels 8..24 across from the image's corner.
    const int32_t first = on_.batch.VertexCount();
    UI::DrawImage({8, 0, 24, 16}, image_, {0, 0}, context_, {0, 0}, {2, 1}, 0, true, false);
    const auto region = Corners(first);
    EXPECT_EQ(region[0], (Corner{31.5f, -0.5f, 0.3125f, 0.25f}));
    EXPECT_EQ(region[2], (Corner{-0.5f, -0.5f, 0.4375f, 0.25f}));
    // An image without a texture draws nothing.
    UI::DrawImageAt(context_, UI::ImageReference(), 0, 0);
    EXPECT_EQ(on_.batch.VertexCount(), first + 6);
}

TEST_F(DrawHelpers, TilesCropTheLastColumnAndRow)
{
    UI::DrawImageTiled(image_, context_, 0, 0, 70, 20);
    const auto corners = Corners();
    ASSERT_EQ(corners.size(), 6u * 4);  // three columns, two rows
    const Corner& lastOfFirstRow = corners[2 * 4 + 3];
    EXPECT_FLOAT_EQ(lastOfFirstRow.x, 69.5f);
    EXPECT_FLOAT_EQ(lastOfFirstRow.u, 0.25f + 6.0f / 128.0f);
    const Corner& lastRow = corners[3 * 4 + 3];
    EXPECT_FLOAT_EQ(lastRow.y, 19.5f);
    EXPECT_FLOAT_EQ(lastRow.v, 0.25f + 4.0f / 64.0f);
    // A quarter turn lays v along the tile's width; mirroring swaps the sides.
    const int32_t first = on_.batch.VertexCount();
    UI::DrawImageTiledEx(image_, context_, 0, 0, 32, 16, true, false, true);
    const auto turned = Corners(first);
    ASSERT_EQ(turned.size(), 4u);
    EXPECT_EQ(turned[0], (Corner{31.5f, -0.5f, 0.25f, 0.25f}));
    EXPECT_EQ(turned[2], (Corner{-0.5f, -0.5f, 0.25f, 0.5f}));
    // An empty rectangle, and an image without a size, draw nothing.
    UI::DrawImageTiled(image_, context_, 0, 0, 0, 20);
    UI::DrawImageTiled(UI::ImageReference(), context_, 0, 0, 50, 50);
    EXPECT_EQ(on_.batch.VertexCount(), first + 6);
}

TEST_F(DrawHelpers, BordersSurroundTheRectangle)
{
    UI::BorderImages border;
    for (UI::ImageReference& piece : border)
        piece = UiTest::MakeImage(folder_, on_.device, "Art/Border.dds", L"Piece", 0, 0, 8, 8, 8, 8);
    UI::DrawBorderImages({100, 100, 200, 150}, context_, border, true);
    const auto corners = Corners();
    // Corners one tile each; edges of 100 and 50 units in 8-unit tiles.
    EXPECT_EQ(corners.size(), (4u + 13 + 13 + 7 + 7) * 4);
    EXPECT_EQ(corners[0].x, 91.5f);
    EXPECT_EQ(corners[0].y, 91.5f);
    EXPECT_EQ(corners[4].x, 199.5f);  // the top-right corner
    const int32_t first = on_.batch.VertexCount();
    UI::DrawBorderImagesGrown(border, {100, 100, 200, 150}, context_, -4);
    EXPECT_EQ(Corners(first)[0].x, 95.5f);
}

TEST_F(DrawHelpers, FillsSkipOnlyTheZeroColour)
{
    on_.device.ClearStream();
    UI::FillRect(0x00000000u, {0, 0, 10, 10}, context_);
    EXPECT_TRUE(on_.Draws(Command::DrawPrimitiveUP).empty());
    UI::FillRect(0x00FFFFFFu, {0, 0, 10, 10}, context_);
    const auto draws = on_.Draws(Command::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].b, 2u);
    UI::StripVertex strip[4];
    std::memcpy(strip, on_.device.StreamBytes().data() + draws[0].d, sizeof strip);
    // left-bottom, left-top, right-bottom, right-top
    EXPECT_EQ(strip[0].y, 9.5f);
    EXPECT_EQ(strip[1].y, -0.5f);
    EXPECT_EQ(strip[2].x, 9.5f);
    EXPECT_EQ(strip[0].colour, 0x00FFFFFFu);
    const UI::PointF triangle[] = {{0, 0}, {5, 5}, {10, 0}};
    UI::FillPolygon(triangle, 3, 0xFF000000u, context_);
    EXPECT_EQ(on_.Draws(Command::DrawPrimitiveUP).size(), 2u);
}

class DrawHelpersText : public DrawHelpers {
protected:
    DrawHelpersText()
        : handle_(AddFontMemResource(TestSupport::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))),
          font_(L"DejaVu Sans", false, false, 20, 1.0f, false)
    {
    }
    ~DrawHelpersText() override { RemoveFontMemResource(handle_); }
    const std::vector<ID3DXFont::TextCall>& Calls() const { return font_.LoadedFont()->TextCalls(); }

    FontHandle handle_;
    UI::FontDescription font_;
};

TEST_F(DrawHelpersText, CountsAndRectangles)
{
    ASSERT_TRUE(font_.LoadedFont());
    const std::wstring text(L"AB\0CD", 5);
    UI::DrawText(context_, font_, text, -1, {10.4f, 20, 5, 20}, DT_LEFT, 0xFFFFFFFFu, 0, 0);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].text, L"AB");
    // Left and right swapped, an empty height grown by one pixel.
    EXPECT_EQ(Calls()[0].rect.left, 5);
    EXPECT_EQ(Calls()[0].rect.right, 10);
    EXPECT_EQ(Calls()[0].rect.top, 20);
    EXPECT_EQ(Calls()[0].rect.bottom, 21);
    UI::DrawText(context_, font_, text, 70000, {0, 0, 50, 50}, DT_LEFT, 0xFFFFFFFFu, 0, 0);
    UI::DrawText(context_, UI::FontDescription(), text, 2, {0, 0, 50, 50}, DT_LEFT, 0xFFFFFFFFu, 0, 0);
    EXPECT_EQ(Calls().size(), 1u);
    // The sprite section opened around the text is closed again.
    EXPECT_EQ(on_.batch.SpriteDepth(), 0);
    EXPECT_FALSE(on_.batch.GetSprite()->Begun());
}

TEST_F(DrawHelpersText, ShadowsRingFromTheRadiusInwards)
{
    ID3DXFont& font = *font_.LoadedFont();
    const RECT rect{100, 100, 200, 130};
    UI::DrawTextShadow(context_, font, L"Hi", -1, DT_LEFT, rect, 0xFF000000u, 7);
    const auto& calls = Calls();
    ASSERT_EQ(calls.size(), 8u * (7 + 6 + 5 + 4 + 3 + 2 + 1));
    // The outermost ring: distance 7 and alpha 0.01; the innermost: 1 and about 0.12.
    EXPECT_EQ(calls[0].rect.left, 107);
    EXPECT_EQ(calls[1].rect.left, 104);  // (7 x 724) >> 10
    EXPECT_EQ(calls[1].rect.top, 104);
    EXPECT_EQ(calls[0].colour >> 24, 2u);
    EXPECT_EQ(calls.back().colour >> 24, 31u);
    EXPECT_EQ(calls.back().rect.left, 100);  // (1 x 724) >> 10 rounds to 0
    EXPECT_EQ(calls.back().rect.top, 99);
    uint32_t previous = 0;
    size_t rings = 0;
    for (const auto& call : calls) {
        EXPECT_GE(call.colour >> 24, previous);
        rings += (call.colour >> 24) != previous ? 1 : 0;
        previous = call.colour >> 24;
    }
    EXPECT_EQ(rings, 7u);

    // Through DrawText: an outline, then the shadow at scale 1, then the text.
    const size_t before = calls.size();
    UI::DrawText(context_, font_, L"Hi", -1, {0, 0, 100, 30}, DT_LEFT, 0xFFFFFFFFu, 0xFF0000FFu, 0xFF000000u);
    EXPECT_EQ(Calls().size() - before, 8u + 224 + 1);
    EXPECT_EQ(Calls()[before].colour, 0xFF0000FFu);
    EXPECT_EQ(Calls().back().colour, 0xFFFFFFFFu);
    UI::DrawTextShadow(context_, font, L"Hi", -1, DT_LEFT, rect, 0xFF000000u, 0);
    UI::DrawTextOutline(context_, font, L"Hi", -1, DT_LEFT, rect, 0, 3, 1.0f);
    UI::DrawTextOutline(context_, font, L"Hi", -1, DT_LEFT, rect, 0xFF000000u, 3, 0.0005f);
    EXPECT_EQ(Calls().size() - before, 8u + 224 + 1);
}

}  // namespace
