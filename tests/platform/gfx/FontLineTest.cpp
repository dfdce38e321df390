// Fonts over FreeType, line strips, buffers and result texts.
#include "platform/Fonts.h"
#include "platform/gfx/D3DXBuffer.h"
#include "platform/gfx/D3DXFont.h"
#include "platform/gfx/D3DXLine.h"
#include "platform/gfx/DxErr.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace Platform;

namespace {

// Exercises fonts, line strips, error texts and byte buffers by calling them directly and
// comparing what they return or record. The font tests register real faces for their own scope
// through RegisteredFonts and create fonts with MakeFont, then compare metrics and family names.
// The line tests drive a Device and read back either the strips the line object holds or the draw
// records and vertex bytes in the device's stream. Batched drawing has to stand between Begin and
// End, and FailNextCreation is armed just before a create call to take its failure path.
constexpr const char* kFolder = "/usr/share/fonts/truetype/dejavu";

// Registers three faces of one family from the fonts-dejavu-core package for one test
// (the sample content's fonts are placeholders). The fallback system font is another
// family, so a match shows the registered bytes were read.
class RegisteredFonts {
public:
    // Each handle is kept as returned, even a zero one, so a test that depends on the faces has to
    // check them through Handles().
    RegisteredFonts()
    {
        for (const char* name : {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf"})
            handles_.push_back(
                AddFontMemResource(TestSupport::ReadFileBytes(std::filesystem::path(kFolder) / name)));
    }
    // The tests declare this object before their Device and fonts, so it is destroyed last and the
    // faces stay registered for as long as a font may use them.
    ~RegisteredFonts()
    {
        for (FontHandle handle : handles_) RemoveFontMemResource(handle);
    }
    const std::vector<FontHandle>& Handles() const { return handles_; }

private:
    std::vector<FontHandle> handles_;
};

// Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a function
// that returns one. After a failed creation the pointer comes back as the call left it, possibly
// empty.
ComPtr<ID3DXFont> MakeFont(Device& device, int32_t height, uint32_t weight, bool italic, const std::wstring& face)
{
    ComPtr<ID3DXFont> font;
    EXPECT_EQ(D3DXCreateFontW(&device, height, 0, weight, 1, italic, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face, font.Receive()),
              S_OK);
    return font;
}

}  // namespace

TEST(D3DXFont, CellHeightsGiveMatchingMetrics)
{
    RegisteredFonts fonts;
    // Stops at a zero handle: without the faces the family and metric checks below would be
    // measuring some other font.
    for (FontHandle handle : fonts.Handles()) ASSERT_NE(handle, 0u);
    Device device;
    struct Case {
        int32_t height;
        uint32_t weight;
        bool italic;
    };
    for (const Case c : {Case{16, FW_BOLD, true}, Case{14, FW_NORMAL, false}, Case{40, FW_NORMAL, true}}) {
        SCOPED_TRACE(c.height);
        // The face is asked for in lower case while the family is reported as "DejaVu Serif", so
        // the name match has to ignore case.
        auto font = MakeFont(device, c.height, c.weight, c.italic, L"dejavu serif");
        ASSERT_TRUE(font);
        EXPECT_EQ(font->FamilyName(), "DejaVu Serif");
        TEXTMETRICW metrics;
        ASSERT_TRUE(GetTextMetricsW(font->GetDC(), &metrics));
        EXPECT_EQ(metrics.tmHeight, c.height);
        // Ascent and descent must add up to the cell exactly, so rounding them separately may not
        // gain or lose a pixel.
        EXPECT_EQ(metrics.tmAscent + metrics.tmDescent, c.height);
        EXPECT_GT(metrics.tmAscent, metrics.tmDescent);
        EXPECT_GT(metrics.tmDescent, 0);
        EXPECT_EQ(metrics.tmWeight, int32_t(c.weight));
        EXPECT_EQ(metrics.tmItalic, c.italic ? 1 : 0);
    }
    // A negative height is the em: the cell comes out taller.
    TEXTMETRICW em;
    // The temporary font lives until the end of the full expression, so its DC is still valid
    // while the metrics are read.
    ASSERT_TRUE(GetTextMetricsW(MakeFont(device, -16, FW_NORMAL, false, L"DejaVu Serif")->GetDC(), &em));
    EXPECT_GT(em.tmHeight, 16);
    // The cell minus its internal leading is the em: a cell of 19 pixels, for instance, would have
    // to report a leading of 3 to give 16.
    EXPECT_EQ(em.tmHeight - em.tmInternalLeading, 16);
}

TEST(D3DXFont, AnUnknownFaceFallsBackAndKeepsTheRequest)
{
    RegisteredFonts fonts;
    Device device;
    auto font = MakeFont(device, 16, FW_BOLD, true, L"Tahoma");
    ASSERT_TRUE(font);
    // The requested face is not registered, so the family really in use is the registered one,
    // while the description below still carries the requested name.
    EXPECT_EQ(font->FamilyName(), "DejaVu Serif");
    D3DXFONT_DESCW desc;
    ASSERT_EQ(font->GetDescW(&desc), S_OK);
    EXPECT_EQ(desc.FaceName, L"Tahoma");
    TEXTMETRICW metrics;
    ASSERT_TRUE(GetTextMetricsW(font->GetDC(), &metrics));
    EXPECT_EQ(metrics.tmHeight, 16);
    EXPECT_FALSE(GetTextMetricsW(nullptr, &metrics));

    // Only the creation that follows is made to fail. Its code must come out of D3DXCreateFontW
    // unchanged, with no font handed over.
    device.FailNextCreation(E_OUTOFMEMORY);
    ComPtr<ID3DXFont> failed;
    EXPECT_EQ(D3DXCreateFontW(&device, 16, 0, FW_BOLD, 1, false, DEFAULT_CHARSET, 0, 0, 0, L"Tahoma",
                              failed.Receive()),
              E_OUTOFMEMORY);
    EXPECT_FALSE(failed);
}

TEST(D3DXLine, KeepsStripsWithThePatternInForce)
{
    Device device;
    ComPtr<ID3DXLine> line;
    ASSERT_EQ(D3DXCreateLine(&device, line.Receive()), S_OK);
    const D3DXVECTOR2 points[] = {{0, 0}, {10, 5}, {20, 0}};
    // Begin and End must alternate: End with no batch open is refused, and so is a second Begin
    // inside one.
    EXPECT_EQ(line->End(), D3DERR_INVALIDCALL);
    ASSERT_EQ(line->Begin(), S_OK);
    EXPECT_EQ(line->Begin(), D3DERR_INVALIDCALL);
    // Drawn before any setting is changed, so this strip records the defaults: a full pattern,
    // scale 1 and width 1.
    line->Draw(points, 3, 0xFFFFFFFFu);
    line->SetPattern(0xAAAAAAAAu);
    line->SetPatternScale(5);
    line->Draw(points, 2, 0xFF646464u);
    // One point makes no segment. The call is refused and adds no strip, which is why two are
    // expected below and not three.
    EXPECT_EQ(line->Draw(points, 1, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(line->End(), S_OK);
    // Each strip lists its points, colour, pattern, pattern scale and width as they were at its
    // Draw, so the pattern set after the first strip must not reach back into it.
    const std::vector<ID3DXLine::Strip> expected{
        {{points[0], points[1], points[2]}, 0xFFFFFFFFu, 0xFFFFFFFFu, 1.0f, 1.0f},
        {{points[0], points[1]}, 0xFF646464u, 0xAAAAAAAAu, 5.0f, 1.0f},
    };
    // Copying the held strips into a vector gives both sides one type, so == compares them strip
    // by strip.
    EXPECT_EQ(std::vector<ID3DXLine::Strip>(line->Strips().begin(), line->Strips().end()), expected);
    device.FailNextCreation(D3DERR_INVALIDCALL);
    ComPtr<ID3DXLine> failed;
    EXPECT_EQ(D3DXCreateLine(&device, failed.Receive()), D3DERR_INVALIDCALL);
}

// Strips go into the device's stream as pre-transformed coloured vertices: solid thin
// strips as line strips, a pattern's lit stretches as lines, wide strips as quads; the
// device's state is given back at End, and lone strips draw with it restored around them.
TEST(D3DXLine, StripsAreRecordedIntoTheDeviceStream)
{
    Device device;
    ComPtr<ID3DXLine> line;
    ASSERT_EQ(D3DXCreateLine(&device, line.Receive()), S_OK);
    ASSERT_EQ(device.BeginScene(), S_OK);
    // These two values differ from what the line sets for its own drawing, so the checks after End
    // can tell a restored state from one left behind.
    device.SetFVF(D3DFVF_XYZ);
    device.SetRenderState(D3DRS_ZENABLE, 1);
    const D3DXVECTOR2 points[] = {{0, 0}, {20, 0}, {20, 10}};
    ASSERT_EQ(line->Begin(), S_OK);
    // The state changes at Begin already, not at the first strip drawn.
    EXPECT_EQ(device.RenderState(D3DRS_ZENABLE), 0u);
    ASSERT_EQ(line->Draw(points, 3, 0xFFFF0000u), S_OK);
    line->SetPattern(0xAAAAAAAAu);  // dark, lit, dark, lit ... from the lowest bit
    // Each pattern bit covers 5 units, so the 20-unit strip uses four bits: dark 0-5, lit 5-10,
    // dark 10-15, lit 15-20. That makes two separate lines.
    line->SetPatternScale(5);
    ASSERT_EQ(line->Draw(points, 2, 0xFF00FF00u), S_OK);
    line->SetPattern(0xFFFFFFFFu);
    // Width 4 reaches 2 units to each side of the centre line, so the quad along y = 0 spans y
    // from 2 to -2.
    line->SetWidth(4);
    ASSERT_EQ(line->Draw(points, 2, 0xFF0000FFu), S_OK);
    line->SetPattern(0);
    ASSERT_EQ(line->Draw(points, 2, 0xFF0000FFu), S_OK);  // nothing lit: nothing drawn
    ASSERT_EQ(line->End(), S_OK);
    uint32_t fvf = 0;
    device.GetFVF(&fvf);
    EXPECT_EQ(fvf, D3DFVF_XYZ);
    EXPECT_EQ(device.RenderState(D3DRS_ZENABLE), 1u);

    std::vector<Record> draws;
    for (const Record& r : device.Stream())
        if (r.command == Command::DrawPrimitiveUP) draws.push_back(r);
    // Four strips were drawn but the one with an all-zero pattern must leave no record at all, not
    // even an empty draw.
    ASSERT_EQ(draws.size(), 3u);
    // In a draw record, d is the offset of the vertices in the stream's bytes and e their length
    // in bytes. They are copied out because the stream is plain bytes, not typed vertices.
    const auto vertices = [&](const Record& r) {
        std::vector<ID3DXLine::Vertex> out(r.e / sizeof(ID3DXLine::Vertex));
        std::memcpy(out.data(), device.StreamBytes().data() + r.d, r.e);
        return out;
    };
    struct Expected {
        uint32_t type, primitives;
        std::vector<std::array<float, 2>> at;
        uint32_t colour;
    };
    const Expected expected[] = {
        {D3DPT_LINESTRIP, 2, {{0, 0}, {20, 0}, {20, 10}}, 0xFFFF0000u},
        {D3DPT_LINELIST, 2, {{5, 0}, {10, 0}, {15, 0}, {20, 0}}, 0xFF00FF00u},
        {D3DPT_TRIANGLELIST, 2, {{0, 2}, {20, 2}, {0, -2}, {20, 2}, {20, -2}, {0, -2}}, 0xFF0000FFu},
    };
    for (size_t i = 0; i < draws.size(); ++i) {
        // For these records a is the primitive type, b the primitive count and c the vertex
        // stride.
        EXPECT_EQ(draws[i].a, expected[i].type) << i;
        EXPECT_EQ(draws[i].b, expected[i].primitives) << i;
        EXPECT_EQ(draws[i].c, sizeof(ID3DXLine::Vertex)) << i;
        const auto v = vertices(draws[i]);
        ASSERT_EQ(v.size(), expected[i].at.size()) << i;
        for (size_t k = 0; k < v.size(); ++k) {
            EXPECT_FLOAT_EQ(v[k].x, expected[i].at[k][0]) << i << " " << k;
            EXPECT_FLOAT_EQ(v[k].y, expected[i].at[k][1]) << i << " " << k;
            EXPECT_EQ(v[k].rhw, 1.0f);
            EXPECT_EQ(v[k].colour, expected[i].colour);
        }
    }
    // The pattern runs on across a corner: 3 units of a 5-unit stretch before it, 2 after.
    ID3DXLine::Strip cornered{{{0, 0}, {8, 0}, {8, 10}}, 0xFFFFFFFFu, 0xFFFFFFFFu, 5.0f, 1.0f};
    std::vector<ID3DXLine::Vertex> out;
    EXPECT_EQ(ID3DXLine::Tessellate(cornered, out), D3DPT_LINESTRIP);
    cornered.pattern = 0xAAAAAAAAu;
    // The lit stretches are 5-10 and 15-20 along an 18-unit path. The first is split at the corner
    // into x 5-8 and y 0-2, and the second ends with the strip, giving y 7-10: three lines, six
    // vertices. The count also shows that the vertices of the previous call were replaced.
    EXPECT_EQ(ID3DXLine::Tessellate(cornered, out), D3DPT_LINELIST);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_FLOAT_EQ(out[0].x, 5);
    EXPECT_FLOAT_EQ(out[1].x, 8);
    EXPECT_FLOAT_EQ(out[2].y, 0);
    EXPECT_FLOAT_EQ(out[3].y, 2);
    EXPECT_FLOAT_EQ(out[4].y, 7);
    EXPECT_FLOAT_EQ(out[5].y, 10);
    // A fine pattern along an enormous strip stops at a bound.
    const ID3DXLine::Strip endless{{{0, 0}, {1e30f, 0}}, 0xFFFFFFFFu, 0x1u, 1.0f, 1.0f};
    // One lit unit in every 32 along 1e30 units would need about 3e28 lines, so the loop must be
    // bounded by its output and not by the strip's length.
    ID3DXLine::Tessellate(endless, out);
    EXPECT_LE(out.size(), 1u << 16);
    ASSERT_EQ(device.EndScene(), S_OK);
}

// The strips held are those of the last batch and the lone strips drawn after it in the
// same frame; a lone strip of a later frame starts them anew.
TEST(D3DXLine, TheStripsHeldAreThoseOfTheLastBatch)
{
    Device device;
    ComPtr<ID3DXLine> line;
    ASSERT_EQ(D3DXCreateLine(&device, line.Receive()), S_OK);
    const D3DXVECTOR2 points[] = {{0, 0}, {10, 5}};
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(device.BeginScene(), S_OK);
        ASSERT_EQ(line->Begin(), S_OK);
        for (int i = 0; i < 4; ++i) line->Draw(points, 2, 0xFFFFFFFFu);
        ASSERT_EQ(line->End(), S_OK);
        line->Draw(points, 2, 0xFF646464u);
        // Four strips of the batch plus the lone one. Were the strips not dropped at Begin, the
        // second frame would hold 10.
        EXPECT_EQ(line->Strips().size(), 5u);
        ASSERT_EQ(device.EndScene(), S_OK);
        ASSERT_EQ(device.Present(), S_OK);
    }
    ASSERT_EQ(device.BeginScene(), S_OK);
    // No Begin comes first here, so it is the frame change since the last strip that has to empty
    // the list; otherwise this would be the sixth strip.
    line->Draw(points, 2, 0xFF646464u);
    EXPECT_EQ(line->Strips().size(), 1u);
    ASSERT_EQ(device.EndScene(), S_OK);
}

TEST(DxErr, NamesAndDescriptions)
{
    EXPECT_EQ(DXGetErrorString(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
    EXPECT_EQ(DXGetErrorString(D3DXERR_INVALIDDATA), "D3DXERR_INVALIDDATA");
    // A code without a name comes back as its hexadecimal value. The cast is needed because the
    // literal does not fit a signed 32-bit HRESULT.
    EXPECT_EQ(DXGetErrorString(static_cast<HRESULT>(0x80001234u)), "0x80001234");
    EXPECT_EQ(DXGetErrorDescription(static_cast<HRESULT>(0x80001234u)), "Unknown error.");
    EXPECT_FALSE(DXGetErrorDescription(E_OUTOFMEMORY).empty());
}

TEST(D3DXBuffer, HoldsItsBytes)
{
    ComPtr<ID3DXBuffer> buffer;
    ASSERT_EQ(D3DXCreateBuffer(6, buffer.Receive()), S_OK);
    EXPECT_EQ(buffer->GetBufferSize(), 6u);
    // Index 5 is the last byte of six. Writing through the raw pointer and reading through Bytes()
    // shows that both reach the same storage.
    static_cast<uint8_t*>(buffer->GetBufferPointer())[5] = 9;
    EXPECT_EQ(buffer->Bytes()[5], 9);
    ComPtr<ID3DXBuffer> copy = buffer;
    // Copying the pointer adds a reference and does not copy the buffer, so both names share one
    // object with a count of 2.
    EXPECT_EQ(buffer->References(), 2u);
}
