// Sprites drawn through the fixed-function path, and text laid out and drawn as glyph
// quads from the font's atlas.
#include "platform/Fonts.h"
#include "platform/gfx/D3DXFont.h"
#include "platform/gfx/D3DXSprite.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

using namespace Platform;

namespace {

using Vertex = ID3DXSprite::Vertex;

// The vertices of every DrawPrimitiveUP record of the stream, in order.
std::vector<Vertex> DrawnVertices(const Device& device)
{
    std::vector<Vertex> vertices;
    for (const Record& record : device.Stream()) {
        if (record.command != Command::DrawPrimitiveUP) continue;
        EXPECT_EQ(record.c, sizeof(Vertex));
        const size_t count = record.e / sizeof(Vertex);
        const size_t at = vertices.size();
        vertices.resize(at + count);
        std::memcpy(vertices.data() + at, device.StreamBytes().data() + record.d, record.e);
    }
    return vertices;
}

size_t CountOf(const Device& device, Command command)
{
    size_t count = 0;
    for (const Record& record : device.Stream()) count += record.command == command ? 1 : 0;
    return count;
}

ComPtr<IDirect3DTexture9> MakeTexture(Device& device, uint32_t width, uint32_t height)
{
    ComPtr<IDirect3DTexture9> texture;
    EXPECT_EQ(device.CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Receive()), S_OK);
    return texture;
}

class SansFont : public ::testing::Test {
protected:
    SansFont()
    {
        handle_ = AddFontMemResource(TestSupport::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        EXPECT_EQ(D3DXCreateFontW(&device_, 20, 0, FW_NORMAL, 1, false, DEFAULT_CHARSET, 0, 0, 0, L"DejaVu Sans",
                                  font_.Receive()),
                  S_OK);
        device_.BeginScene();
    }
    ~SansFont() override { RemoveFontMemResource(handle_); }

    // Where the text's first glyph quad lands (its top-left corner) with the format.
    std::pair<float, float> FirstCorner(const std::wstring& text, RECT rect, uint32_t format)
    {
        device_.ClearStream();
        font_->DrawTextW(nullptr, text, -1, &rect, format, 0xFFFFFFFFu);
        const auto vertices = DrawnVertices(device_);
        if (vertices.empty()) return {-1.0f, -1.0f};
        return {vertices[0].x, vertices[0].y};
    }

    FontHandle handle_ = 0;
    Device device_;
    ComPtr<ID3DXFont> font_;
};

}  // namespace

TEST(D3DXSprite, DrawsOneRunPerTextureAndRestoresTheState)
{
    Device device;
    device.BeginScene();
    auto a = MakeTexture(device, 64, 32), b = MakeTexture(device, 16, 16);
    device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    ComPtr<ID3DXSprite> sprite;
    ASSERT_EQ(D3DXCreateSprite(&device, sprite.Receive()), S_OK);
    EXPECT_EQ(sprite->Draw(a.Get(), nullptr, nullptr, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
    EXPECT_EQ(sprite->Begin(0), D3DERR_INVALIDCALL);
    const RECT part{16, 8, 48, 24};
    const D3DXVECTOR3 at{100, 50, 0}, centre{4, 2, 0};
    sprite->Draw(a.Get(), &part, &centre, &at, 0x80FF0000u);
    sprite->Draw(a.Get(), nullptr, nullptr, nullptr, 0xFFFFFFFFu);
    sprite->Draw(b.Get(), nullptr, nullptr, &at, 0xFFFFFFFFu);
    EXPECT_EQ(device.RenderState(D3DRS_ALPHABLENDENABLE), 0u);  // nothing is set before the flush
    ASSERT_EQ(sprite->End(), S_OK);

    EXPECT_EQ(CountOf(device, Command::DrawPrimitiveUP), 2u);
    const auto vertices = DrawnVertices(device);
    ASSERT_EQ(vertices.size(), 18u);
    // The first quad: the part's 32 x 16 texels, its corner (4, 2) at (100, 50), on
    // pixel edges; texture coordinates of the part.
    EXPECT_FLOAT_EQ(vertices[0].x, 95.5f);
    EXPECT_FLOAT_EQ(vertices[0].y, 47.5f);
    EXPECT_FLOAT_EQ(vertices[4].x, 127.5f);
    EXPECT_FLOAT_EQ(vertices[4].y, 63.5f);
    EXPECT_FLOAT_EQ(vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(vertices[4].v, 0.75f);
    EXPECT_EQ(vertices[0].colour, 0x80FF0000u);
    EXPECT_FLOAT_EQ(vertices[10].x, 63.5f);  // the whole of a at the origin
    // Blending was on while drawing; End put back what was there.
    EXPECT_EQ(device.RenderState(D3DRS_DESTBLEND), D3DBLEND_ONE);
    uint32_t op = 0, fvf = 1;
    device.GetTextureStageState(0, D3DTSS_COLOROP, &op);
    device.GetFVF(&fvf);
    EXPECT_EQ(op, D3DTOP_SELECTARG1);
    EXPECT_EQ(fvf, 0u);
    bool blended = false;
    for (const Record& r : device.Stream())
        blended = blended || (r.command == Command::SetRenderState && r.a == D3DRS_SRCBLEND && r.b == D3DBLEND_SRCALPHA);
    EXPECT_TRUE(blended);
}

TEST_F(SansFont, FormatsPlaceTheTextInItsRectangle)
{
    const RECT box{10, 20, 210, 80};
    RECT measured = box;
    const int32_t height = font_->DrawTextW(nullptr, L"Hello", -1, &measured, DT_CALCRECT | DT_SINGLELINE, 0);
    EXPECT_EQ(height, 20);
    EXPECT_EQ(measured.bottom, 40);
    const int32_t width = measured.right - box.left;
    EXPECT_GT(width, 30);
    EXPECT_LT(width, 80);
    EXPECT_TRUE(font_->TextCalls().empty()) << "measuring draws nothing";

    const auto [x, y] = FirstCorner(L"Hello", box, DT_LEFT | DT_TOP);
    struct Case {
        uint32_t format;
        float dx, dy;
    };
    const Case cases[] = {
        {DT_CENTER | DT_SINGLELINE, float((200 - width) / 2), 0},
        {DT_RIGHT | DT_SINGLELINE, float(200 - width), 0},
        {DT_VCENTER | DT_SINGLELINE, 0, 20},
        {DT_BOTTOM | DT_SINGLELINE, 0, 40},
        {DT_VCENTER, 0, 0},  // vertical placement needs a single line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const auto [cx, cy] = FirstCorner(L"Hello", box, c.format);
        EXPECT_FLOAT_EQ(cx - x, c.dx);
        EXPECT_FLOAT_EQ(cy - y, c.dy);
    }
    RECT again = box;
    EXPECT_EQ(font_->DrawTextW(nullptr, L"Hello", -1, &again, DT_BOTTOM | DT_SINGLELINE, 0), 60);
    EXPECT_EQ(font_->DrawTextW(nullptr, L"", -1, &again, 0, 0), 0);
}

TEST_F(SansFont, LinesBreakAtLineFeedsAndWithWordBreakAtSpaces)
{
    struct Case {
        const wchar_t* text;
        uint32_t format;
        int32_t height;
    };
    const Case cases[] = {
        {L"one two three four", DT_SINGLELINE, 20},
        {L"one two three four", 0, 20},
        {L"one\ntwo", 0, 40},
        {L"one\ntwo", DT_SINGLELINE, 20},
        {L"one two three four", DT_WORDBREAK, 40},  // two words fit a line of 90 pixels
        {L"abcdefghijklmnopqrstuvwxyz", DT_WORDBREAK, 20},  // no space: the word runs on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RECT rect{0, 0, 90, 0};
        RECT oneLine{0, 0, 1000, 0};
        font_->DrawTextW(nullptr, L"one two", -1, &oneLine, DT_CALCRECT, 0);
        ASSERT_LT(oneLine.right, 90);
        EXPECT_EQ(font_->DrawTextW(nullptr, c.text, -1, &rect, c.format | DT_CALCRECT, 0), c.height);
        EXPECT_EQ(rect.bottom, c.height);
    }
}

// Lines of complex scripts are ordered and shaped: Hebrew reads right to left (its first
// letter drawn rightmost), lam and alef join into one glyph, and a right-to-left
// paragraph puts a neutral at its end on the left; Latin text stays a glyph a character.
TEST_F(SansFont, ComplexScriptsAreOrderedAndShaped)
{
    struct Quad {
        float left, width, height;
    };
    const auto quads = [&](const std::wstring& text, uint32_t format) {
        device_.ClearStream();
        RECT wide{0, 0, 500, 40};
        font_->DrawTextW(nullptr, text, -1, &wide, format | DT_NOCLIP, 0xFFFFFFFFu);
        const auto vertices = DrawnVertices(device_);
        std::vector<Quad> out;
        for (size_t v = 0; v + 5 < vertices.size(); v += 6)
            out.push_back({vertices[v].x, vertices[v + 4].x - vertices[v].x, vertices[v + 4].y - vertices[v].y});
        return out;
    };
    const auto alef = quads(L"\u05D0", 0), bet = quads(L"\u05D1", 0);
    ASSERT_EQ(alef.size(), 1u);
    ASSERT_EQ(bet.size(), 1u);
    ASSERT_NE(alef[0].width, bet[0].width);
    const auto word = quads(L"\u05D0\u05D1", 0);
    ASSERT_EQ(word.size(), 2u);
    const Quad& right = word[0].left > word[1].left ? word[0] : word[1];
    EXPECT_FLOAT_EQ(right.width, alef[0].width);   // alef, read first, stands on the right

    EXPECT_EQ(quads(L"\u0644\u0627", 0).size(), 1u);           // lam-alef: one ligature glyph
    EXPECT_EQ(quads(L"\u0633\u0644\u0627\u0645", 0).size(), 3u);  // seen, lam-alef, meem

    // "!" after Hebrew: at the line's end (right) in a left-to-right paragraph, on the
    // left in a right-to-left one.
    const auto mark = quads(L"!", 0);
    ASSERT_EQ(mark.size(), 1u);
    const auto isMark = [&](const Quad& q) { return q.width == mark[0].width && q.height == mark[0].height; };
    const auto ltr = quads(L"\u05D0\u05D1!", 0), rtl = quads(L"\u05D0\u05D1!", DT_RTLREADING);
    ASSERT_EQ(ltr.size(), 3u);
    ASSERT_EQ(rtl.size(), 3u);
    const auto leftmost = [](const std::vector<Quad>& q) {
        return *std::min_element(q.begin(), q.end(), [](const Quad& a, const Quad& b) { return a.left < b.left; });
    };
    const auto rightmost = [](const std::vector<Quad>& q) {
        return *std::max_element(q.begin(), q.end(), [](const Quad& a, const Quad& b) { return a.left < b.left; });
    };
    EXPECT_TRUE(isMark(rightmost(ltr)));
    EXPECT_TRUE(isMark(leftmost(rtl)));

    // The measured width is the shaped one.
    RECT measured{0, 0, 500, 40};
    font_->DrawTextW(nullptr, L"\u0644\u0627", -1, &measured, DT_CALCRECT, 0);
    const auto ligature = quads(L"\u0644\u0627", 0);
    EXPECT_GE(measured.right, int32_t(ligature[0].width) - 2);
    EXPECT_EQ(quads(L"AB", 0).size(), 2u);
}

TEST_F(SansFont, GlyphsComeFromTheAtlasAndAreClippedUnlessNoClip)
{
    // Count -1 stops at a zero unit; a count draws that many units.
    device_.ClearStream();
    RECT wide{0, 0, 500, 40};
    font_->DrawTextW(nullptr, std::wstring(L"AB\0CD", 5), -1, &wide, DT_NOCLIP, 0xFF00FF00u);
    EXPECT_EQ(DrawnVertices(device_).size(), 12u);
    EXPECT_EQ(font_->TextCalls().back().text, L"AB");
    device_.ClearStream();
    font_->DrawTextW(nullptr, L"ABCD", 3, &wide, DT_NOCLIP, 0xFF00FF00u);
    const auto three = DrawnVertices(device_);
    ASSERT_EQ(three.size(), 18u);
    EXPECT_EQ(three[0].colour, 0xFF00FF00u);
    EXPECT_EQ(font_->AtlasPages(), 1u);

    // A rectangle 8 pixels high cuts the glyphs at its bottom; without clipping they
    // reach below it.
    auto lowest = [&](uint32_t format) {
        device_.ClearStream();
        RECT low{0, 0, 500, 8};
        font_->DrawTextW(nullptr, L"AB", -1, &low, format, 0xFFFFFFFFu);
        float bottom = 0;
        for (const Vertex& v : DrawnVertices(device_)) bottom = std::max(bottom, v.y);
        return bottom;
    };
    EXPECT_FLOAT_EQ(lowest(0), 7.5f);
    EXPECT_GT(lowest(DT_NOCLIP), 12.0f);
}

TEST(D3DXSprite, TheStreamKeepsOnlyTheLastFramesVertices)
{
    Device device;
    auto texture = MakeTexture(device, 8, 8);
    ComPtr<ID3DXSprite> sprite;
    ASSERT_EQ(D3DXCreateSprite(&device, sprite.Receive()), S_OK);
    constexpr int kQuads = 2000;  // 336,000 bytes of vertices a frame
    for (int frame = 0; frame < 12; ++frame) {
        device.BeginScene();
        sprite->Begin(0);
        for (int quad = 0; quad < kQuads; ++quad) {
            const D3DXVECTOR3 at{float(frame), float(quad), 0};
            sprite->Draw(texture.Get(), nullptr, nullptr, &at, 0xFFFFFFFFu);
        }
        sprite->End();
        device.EndScene();
        device.Present();
    }
    EXPECT_TRUE(device.StreamBytes().empty());
    EXPECT_EQ(device.LastFrameBytes().size(), kQuads * 6 * sizeof(Vertex));
    const Record* draw = nullptr;
    for (const Record& r : device.LastFrame())
        if (r.command == Command::DrawPrimitiveUP) draw = &r;
    ASSERT_TRUE(draw);
    ASSERT_LE(uint64_t(draw->d) + draw->e, device.LastFrameBytes().size());
    Vertex first;
    std::memcpy(&first, device.LastFrameBytes().data() + draw->d, sizeof first);
    EXPECT_FLOAT_EQ(first.x, 10.5f);  // the last frame's quads at x = 11
    EXPECT_FLOAT_EQ(first.y, -0.5f);
}

// The sprite writes its quads straight into the stream's bytes: other user-memory draws
// between its quads, a stream cleared or a frame presented before it flushes must not
// draw another's vertices as its own.
TEST(D3DXSprite, QuadsWrittenInPlaceDrawOnlyWhileTheirBytesStand)
{
    Device device;
    auto texture = MakeTexture(device, 8, 8);
    ComPtr<ID3DXSprite> sprite;
    ASSERT_EQ(D3DXCreateSprite(&device, sprite.Receive()), S_OK);
    const auto quadAt = [&](float x) {
        const D3DXVECTOR3 at{x, 0, 0};
        return sprite->Draw(texture.Get(), nullptr, nullptr, &at, 0xFFFFFFFFu);
    };

    // A strip drawn between two quads of one texture: the quads become two draws, each
    // with its own vertices, after the strip.
    device.BeginScene();
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_DONOTSAVESTATE), S_OK);
    quadAt(10);
    const float strip[4][5] = {{1, 2, 0, 1, 0}, {3, 4, 0, 1, 0}, {5, 6, 0, 1, 0}, {7, 8, 0, 1, 0}};
    ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, 20), S_OK);
    quadAt(20);
    quadAt(30);
    ASSERT_EQ(sprite->End(), S_OK);
    std::vector<Record> draws;
    for (const Record& r : device.Stream())
        if (r.command == Command::DrawPrimitiveUP) draws.push_back(r);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].a, uint32_t(D3DPT_TRIANGLESTRIP));
    float stripBack[4][5];
    std::memcpy(stripBack, device.StreamBytes().data() + draws[0].d, sizeof stripBack);
    EXPECT_EQ(std::memcmp(stripBack, strip, sizeof strip), 0);
    EXPECT_EQ(draws[1].b, 2u);
    EXPECT_EQ(draws[2].b, 4u);
    // Each quad's first corner: the pixel edge at its x.
    const auto cornerX = [&](const Record& draw, size_t quad) {
        Vertex corner;
        EXPECT_LE(draw.d + (quad + 1) * 6 * sizeof(Vertex), device.StreamBytes().size());
        std::memcpy(&corner, device.StreamBytes().data() + draw.d + quad * 6 * sizeof(Vertex), sizeof corner);
        return corner.x;
    };
    EXPECT_FLOAT_EQ(cornerX(draws[1], 0), 9.5f);
    EXPECT_FLOAT_EQ(cornerX(draws[2], 0), 19.5f);
    EXPECT_FLOAT_EQ(cornerX(draws[2], 1), 29.5f);

    // Quads whose frame was presented, or whose stream was cleared, are not drawn.
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "presented" : "cleared");
        device.ClearStream();
        device.BeginScene();
        ASSERT_EQ(sprite->Begin(D3DXSPRITE_DONOTSAVESTATE), S_OK);
        quadAt(40);
        if (present) {
            device.EndScene();
            device.Present();
            device.BeginScene();
        } else {
            device.ClearStream();
        }
        // The new frame's bytes hold something else where the quad was.
        const float other[3][5] = {};
        ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, other, 20), S_OK);
        EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
        EXPECT_EQ(CountOf(device, Command::DrawPrimitiveUP), 1u);
        device.EndScene();
    }

    // Drawing bytes that are not there is refused.
    device.ClearStream();
    device.BeginScene();
    uint32_t first = 0;
    device.AppendStreamBytes(60, first);
    EXPECT_EQ(device.DrawStreamBytes(D3DPT_TRIANGLELIST, 1, first, 20), S_OK);
    EXPECT_EQ(device.DrawStreamBytes(D3DPT_TRIANGLELIST, 1, first + 4, 20), D3DERR_INVALIDCALL);
    EXPECT_EQ(device.DrawStreamBytes(D3DPT_TRIANGLELIST, 2, first, 20), D3DERR_INVALIDCALL);
    EXPECT_EQ(device.DrawStreamBytes(D3DPT_TRIANGLELIST, 1, 0xFFFFFFF0u, 20), D3DERR_INVALIDCALL);
    device.EndScene();
    EXPECT_EQ(device.DrawStreamBytes(D3DPT_TRIANGLELIST, 1, first, 20), D3DERR_INVALIDCALL);
}

namespace {

TEST_F(SansFont, TheLogOfDrawingCallsKeepsOnlyTheLatest)
{
    RECT box{0, 0, 200, 40};
    for (size_t i = 0; i < ID3DXFont::kTextCallsKept + 10; ++i) {
        font_->DrawTextW(nullptr, std::to_wstring(i), -1, &box, DT_NOCLIP, 0xFFFFFFFFu);
        device_.ClearStream();
    }
    EXPECT_LE(font_->TextCalls().size(), ID3DXFont::kTextCallsKept);
    EXPECT_GE(font_->TextCalls().size(), ID3DXFont::kTextCallsKept / 2);
    EXPECT_EQ(font_->TextCalls().back().text, std::to_wstring(ID3DXFont::kTextCallsKept + 9));
}

// The log is made into calls when it is read: read between draws, it holds every call
// kept since it was last cleared, in order (an outline's each with its own rectangle,
// the older half dropped whenever the log was full), whatever was read before.
TEST_F(SansFont, TheLogReadBetweenDrawsHoldsEveryCallSinceItWasCleared)
{
    const std::pair<int32_t, int32_t> inPlace[] = {{0, 0}};
    const std::pair<int32_t, int32_t> ring[] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    struct Step {
        const char* name;
        std::span<const std::pair<int32_t, int32_t>> offsets;  // none: the log cleared
        size_t draws;
    };
    const Step steps[] = {
        {"a text", inPlace, 1},
        {"an outline", ring, 1},
        {"cleared", {}, 1},
        {"a text after the clear", inPlace, 1},
        {"outlines past a full log", ring, ID3DXFont::kTextCallsKept / 8 + 3},
        {"a text after the drop", inPlace, 1},
    };
    const RECT box{10, 20, 200, 40};
    std::vector<std::pair<std::wstring, RECT>> kept;  // what the log should hold
    size_t drawn = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (size_t d = 0; d < step.draws; ++d) {
            if (step.offsets.empty()) {
                font_->ClearTextCalls();
                kept.clear();
                continue;
            }
            const std::wstring text = L"text " + std::to_wstring(drawn++);
            font_->DrawTextShifted(nullptr, text, -1, box, DT_NOCLIP, 0xFFFFFFFFu, step.offsets);
            device_.ClearStream();
            for (const auto& [dx, dy] : step.offsets) {
                if (kept.size() >= ID3DXFont::kTextCallsKept)
                    kept.erase(kept.begin(), kept.begin() + ID3DXFont::kTextCallsKept / 2);
                kept.emplace_back(text, RECT{box.left + dx, box.top + dy, box.right + dx, box.bottom + dy});
            }
            ASSERT_EQ(font_->TextCalls().size(), kept.size());
            ASSERT_EQ(font_->TextCalls().back().text, kept.back().first);
        }
        const std::vector<ID3DXFont::TextCall>& calls = font_->TextCalls();
        ASSERT_EQ(calls.size(), kept.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            ASSERT_EQ(calls[i].text, kept[i].first) << i;
            ASSERT_EQ(calls[i].rect.left, kept[i].second.left) << i;
            ASSERT_EQ(calls[i].rect.top, kept[i].second.top) << i;
            ASSERT_EQ(calls[i].format, uint32_t(DT_NOCLIP)) << i;
        }
    }
}

}  // namespace

namespace {

// A font keeps the layouts of the texts it drew lately. Each case draws a first text,
// then a second that differs in one thing a layout depends on: the second must land
// where a font that never drew the first puts it (glyph corners, and the extent), so
// a layout kept past a change of its text, box width, format or font fails.
TEST_F(SansFont, ALaidOutTextIsLaidOutAgainWhenWhatItDependsOnChanges)
{
    struct Draw {
        std::wstring text;
        int32_t count;
        int32_t width;
        uint32_t format;
        int32_t height;  // the font's cell height
    };
    struct Case {
        const char* name;
        Draw first, second;
    };
    const Case cases[] = {
        {"text", {L"Hello world", -1, 400, 0, 20}, {L"Hello there", -1, 400, 0, 20}},
        {"count", {L"Hello world", -1, 400, 0, 20}, {L"Hello world", 5, 400, 0, 20}},
        {"wrapped width", {L"one two three four", -1, 400, DT_WORDBREAK, 20},
         {L"one two three four", -1, 90, DT_WORDBREAK, 20}},
        {"centred width", {L"one two", -1, 400, DT_CENTER | DT_SINGLELINE, 20},
         {L"one two", -1, 200, DT_CENTER | DT_SINGLELINE, 20}},
        {"line breaks", {L"one\ntwo", -1, 400, DT_SINGLELINE, 20}, {L"one\ntwo", -1, 400, 0, 20}},
        {"word break", {L"one two three four", -1, 90, 0, 20}, {L"one two three four", -1, 90, DT_WORDBREAK, 20}},
        {"reading order", {L"\u05e9\u05dc\u05d5\u05dd!", -1, 400, 0, 20},
         {L"\u05e9\u05dc\u05d5\u05dd!", -1, 400, DT_RTLREADING, 20}},
        {"font (a scaled label's height)", {L"Hello world", -1, 400, 0, 20}, {L"Hello world", -1, 400, 0, 30}},
    };
    auto makeFont = [this](int32_t height) {
        ComPtr<ID3DXFont> font;
        EXPECT_EQ(D3DXCreateFontW(&device_, height, 0, FW_NORMAL, 1, false, DEFAULT_CHARSET, 0, 0, 0, L"DejaVu Sans",
                                  font.Receive()),
                  S_OK);
        return font;
    };
    // The glyphs' corners and the extent the font gives the text.
    auto draw = [this](ID3DXFont& font, const Draw& d) {
        std::vector<std::pair<float, float>> corners;
        RECT extent{0, 0, d.width, 200};
        font.DrawTextW(nullptr, d.text, d.count, &extent, d.format | DT_CALCRECT, 0);
        device_.ClearStream();
        RECT box{10, 10, 10 + d.width, 210};
        font.DrawTextW(nullptr, d.text, d.count, &box, d.format, 0xFFFFFFFFu);
        const std::vector<Vertex> vertices = DrawnVertices(device_);
        for (const Vertex& v : vertices) corners.emplace_back(v.x, v.y);
        corners.emplace_back(float(extent.right), float(extent.bottom));
        return corners;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int32_t, ComPtr<ID3DXFont>> warm;
        for (const int32_t height : {c.first.height, c.second.height})
            if (!warm.count(height)) warm[height] = makeFont(height);
        const auto first = draw(*warm[c.first.height], c.first);
        // Drawn twice: the second time from the kept layout, the same.
        EXPECT_EQ(draw(*warm[c.first.height], c.first), first);
        const auto second = draw(*warm[c.second.height], c.second);
        const ComPtr<ID3DXFont> cold = makeFont(c.second.height);
        EXPECT_EQ(second, draw(*cold, c.second));
        EXPECT_NE(second, first) << "the case changes nothing drawn";
    }
}

// A font keeps where it placed the glyphs of the text it drew last (a text's fill
// follows its outline in the same rectangle). Each case draws a first text, then a
// second that differs in one thing the placing depends on: the second's glyphs must land
// where a font that never drew the first puts them.
TEST_F(SansFont, APlacedTextIsPlacedAgainWhenWhatItDependsOnChanges)
{
    struct Draw {
        const wchar_t* text;
        RECT rect;
        uint32_t format;
    };
    struct Case {
        const char* name;
        Draw first, second;
        bool layoutsStartAgain = false;  // between the two, as many texts measured as the font keeps layouts of
    };
    const RECT box{10, 10, 300, 40};
    const Case cases[] = {
        {"text", {L"Hello world", box, 0}, {L"Hello there", box, 0}},
        {"left", {L"Hello", box, 0}, {L"Hello", {17, 10, 300, 40}, 0}},
        {"top", {L"Hello", box, 0}, {L"Hello", {10, 15, 300, 40}, 0}},
        {"right", {L"Hello", box, DT_RIGHT}, {L"Hello", {10, 10, 309, 40}, DT_RIGHT}},
        {"bottom", {L"Hello", box, DT_BOTTOM | DT_SINGLELINE},
         {L"Hello", {10, 10, 300, 46}, DT_BOTTOM | DT_SINGLELINE}},
        {"clipping", {L"Hello", {10, 10, 300, 18}, 0}, {L"Hello", {10, 10, 300, 18}, DT_NOCLIP}},
        {"centred", {L"Hello", box, 0}, {L"Hello", box, DT_CENTER}},
        {"centred in height", {L"Hello", box, DT_SINGLELINE}, {L"Hello", box, DT_SINGLELINE | DT_VCENTER}},
        {"layouts started again", {L"Hello world", box, 0}, {L"Hello there", box, 0}, true},
    };
    auto makeFont = [this] {
        ComPtr<ID3DXFont> font;
        EXPECT_EQ(D3DXCreateFontW(&device_, 20, 0, FW_NORMAL, 1, false, DEFAULT_CHARSET, 0, 0, 0, L"DejaVu Sans",
                                  font.Receive()),
                  S_OK);
        return font;
    };
    auto corners = [this](ID3DXFont& font, const Draw& d) {
        device_.ClearStream();
        RECT rect = d.rect;
        font.DrawTextW(nullptr, d.text, -1, &rect, d.format, 0xFFFFFFFFu);
        std::vector<std::pair<float, float>> out;
        for (const Vertex& v : DrawnVertices(device_)) out.emplace_back(v.x, v.y);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ComPtr<ID3DXFont> warm = makeFont(), cold = makeFont();
        const auto first = corners(*warm, c.first);
        if (c.layoutsStartAgain)
            for (size_t i = 0; i <= ID3DXFont::kLayoutsKept; ++i) {
                RECT measured{0, 0, 300, 40};
                warm->DrawTextW(nullptr, std::to_wstring(i), -1, &measured, DT_CALCRECT, 0);
            }
        const auto second = corners(*warm, c.second);
        EXPECT_EQ(second, corners(*cold, c.second));
        EXPECT_NE(second, first) << "the case changes nothing drawn";
    }
}

}  // namespace

// An outline is its text drawn at eight offsets. Drawn in one opacity in a few frames,
// each glyph the rectangle does not clip comes as one quad of its composite picture (the
// colour made opaque: the picture holds the opacity), one texel wider all round for
// offsets of one; a clipped glyph, a fading text (a new opacity each frame, however often
// drawn in it) and a sprite that does not blend keep one quad per offset.
TEST_F(SansFont, AnOutlineDrawnFrameAfterFrameBecomesOnePictureAGlyph)
{
    const std::pair<int32_t, int32_t> ring[] = {{1, 0}, {0, 0}, {0, 1}, {-1, 0}, {-1, 0}, {-1, -1}, {0, -1}, {0, -1}};
    const RECT wide{10, 10, 500, 40};
    // Quads of the outline, drawn `times` in a frame of its own (the last time's).
    auto draw = [this, &ring](const RECT& rect, uint32_t colour, int times = 1, ID3DXSprite* sprite = nullptr) {
        std::vector<Vertex> vertices;
        device_.ClearStream();
        for (int i = 0; i < times; ++i) {
            const size_t before = DrawnVertices(device_).size();
            font_->DrawTextShifted(sprite, L"AB", -1, rect, 0, colour, ring);
            if (sprite != nullptr) sprite->Flush();
            vertices = DrawnVertices(device_);
            vertices.erase(vertices.begin(), vertices.begin() + ptrdiff_t(before));
        }
        return vertices;
    };
    // The plain glyphs' corners and sizes, to find the composites' against.
    device_.ClearStream();
    RECT plain = wide;
    font_->DrawTextW(nullptr, L"AB", -1, &plain, 0, 0xFFFFFFFFu);
    const auto glyphs = DrawnVertices(device_);
    ASSERT_EQ(glyphs.size(), 12u);

    // A fading outline never settles on one opacity, even drawn many times in each frame.
    for (uint32_t alpha = 0x20; alpha < 0x20 + 4 * ID3DXFont::kOutlineFramesBeforeComposing; ++alpha)
        ASSERT_EQ(draw(wide, alpha << 24, 20).size(), 6u * 16) << alpha;

    // One opacity, frame after frame: the copies until then, the composites after.
    for (uint32_t i = 1; i < ID3DXFont::kOutlineFramesBeforeComposing; ++i)
        ASSERT_EQ(draw(wide, 0xAC102030u).size(), 6u * 16) << i;
    const auto composed = draw(wide, 0xAC102030u);
    ASSERT_EQ(composed.size(), 12u);
    for (size_t g = 0; g < 2; ++g) {
        const Vertex &glyphFirst = glyphs[g * 6], &glyphLast = glyphs[g * 6 + 4];
        const Vertex &first = composed[g * 6], &last = composed[g * 6 + 4];
        EXPECT_EQ(first.colour, 0xFF102030u);
        EXPECT_FLOAT_EQ(first.x, glyphFirst.x - 1);
        EXPECT_FLOAT_EQ(first.y, glyphFirst.y - 1);
        EXPECT_FLOAT_EQ(last.x, glyphLast.x + 1);
        EXPECT_FLOAT_EQ(last.y, glyphLast.y + 1);
    }
    // The same offsets in another order are the same set; another opacity is not.
    const std::pair<int32_t, int32_t> reordered[] = {{0, -1}, {-1, -1}, {1, 0}, {0, 0},
                                                     {-1, 0}, {0, 1},   {0, -1}, {-1, 0}};
    device_.ClearStream();
    font_->DrawTextShifted(nullptr, L"AB", -1, wide, 0, 0xAC102030u, reordered);
    EXPECT_EQ(DrawnVertices(device_).size(), 12u);
    EXPECT_EQ(draw(wide, 0xAB102030u).size(), 6u * 16);
    // Every offset is still a call of its own in the log.
    EXPECT_EQ(font_->TextCalls().size() % 8, 1u);
    EXPECT_EQ(font_->TextCalls().back().rect.top, wide.top - 1);

    // A rectangle through B: A as its composite, B's clipped copies one by one.
    const RECT throughB{10, 10, int32_t(glyphs[6].x + 0.5f) + 3, 40};
    EXPECT_EQ(draw(throughB, 0xAC102030u).size(), 6u * (1 + 8));
    // Through a sprite that does not blend, each copy stands on its own; through one that
    // scales, each copy is filtered on its own.
    ComPtr<ID3DXSprite> opaque, scaling;
    ASSERT_EQ(D3DXCreateSprite(&device_, opaque.Receive()), S_OK);
    ASSERT_EQ(opaque->Begin(0), S_OK);
    EXPECT_EQ(draw(wide, 0xAC102030u, 1, opaque.Get()).size(), 6u * 16);
    opaque->End();
    ASSERT_EQ(D3DXCreateSprite(&device_, scaling.Receive()), S_OK);
    ASSERT_EQ(scaling->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
    const D3DXMATRIX twice{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    scaling->SetTransform(&twice);
    EXPECT_EQ(draw(wide, 0xAC102030u, 1, scaling.Get()).size(), 6u * 16);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    scaling->SetTransform(&identity);
    EXPECT_EQ(draw(wide, 0xAC102030u, 1, scaling.Get()).size(), 6u * 2);
    scaling->End();
}

// A set of offsets is found again by the order its outline was last drawn in. Once
// fading texts have taken every place for sets, an outline of wider offsets in the same
// opacity takes one: an outline then drawn in the first offsets frame after frame is
// composed for those offsets (the picture one texel wider all round), not for the wider
// ones whose place it was found in.
TEST_F(SansFont, AnOutlineIsComposedForItsOwnOffsetsAfterAnotherTookItsSetsPlace)
{
    const std::pair<int32_t, int32_t> ring[] = {{1, 0}, {0, 0}, {0, 1}, {-1, 0}, {-1, 0}, {-1, -1}, {0, -1}, {0, -1}};
    const std::pair<int32_t, int32_t> wider[] = {{2, 0}, {1, 1}, {0, 2}, {-2, 1}, {-2, 0}, {-2, -2}, {0, -2}, {1, -2}};
    const RECT wide{10, 10, 500, 40};
    const auto draw = [this, &wide](std::span<const std::pair<int32_t, int32_t>> offsets, uint32_t colour) {
        device_.ClearStream();
        font_->DrawTextShifted(nullptr, L"AB", -1, wide, 0, colour, offsets);
        return DrawnVertices(device_);
    };
    device_.ClearStream();
    RECT plain = wide;
    font_->DrawTextW(nullptr, L"AB", -1, &plain, 0, 0xFFFFFFFFu);
    const auto glyphs = DrawnVertices(device_);
    ASSERT_EQ(glyphs.size(), 12u);

    draw(ring, 0xAC102030u);
    for (uint32_t alpha = 0x20; alpha < 0x60; ++alpha) draw(ring, alpha << 24);
    draw(wider, 0xAC102030u);
    for (uint32_t i = 1; i < ID3DXFont::kOutlineFramesBeforeComposing; ++i)
        ASSERT_EQ(draw(ring, 0xAC102030u).size(), 6u * 16) << i;
    const auto composed = draw(ring, 0xAC102030u);
    ASSERT_EQ(composed.size(), 12u);
    EXPECT_FLOAT_EQ(composed[0].x, glyphs[0].x - 1);
    EXPECT_FLOAT_EQ(composed[4].y, glyphs[4].y + 1);
}
