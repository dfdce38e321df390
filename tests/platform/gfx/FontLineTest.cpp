// Fonts over FreeType, line strips, buffers and result texts.
#include "platform/Fonts.h"
#include "platform/gfx/D3DXBuffer.h"
#include "platform/gfx/D3DXFont.h"
#include "platform/gfx/D3DXLine.h"
#include "platform/gfx/DxErr.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

constexpr const char* kFolder = "/usr/share/fonts/truetype/dejavu";

// Registers three faces of one family from the fonts-dejavu-core package for one test
// (the sample content's fonts are placeholders). The fallback system font is another
// family, so a match shows the registered bytes were read.
class RegisteredFonts {
public:
    RegisteredFonts()
    {
        for (const char* name : {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf"})
            handles_.push_back(
                AddFontMemResource(TestSupport::ReadFileBytes(std::filesystem::path(kFolder) / name)));
    }
    ~RegisteredFonts()
    {
        for (FontHandle handle : handles_) RemoveFontMemResource(handle);
    }
    const std::vector<FontHandle>& Handles() const { return handles_; }

private:
    std::vector<FontHandle> handles_;
};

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
    for (FontHandle handle : fonts.Handles()) ASSERT_NE(handle, 0u);
    Device device;
    struct Case {
        int32_t height;
        uint32_t weight;
        bool italic;
    };
    for (const Case c : {Case{16, FW_BOLD, true}, Case{14, FW_NORMAL, false}, Case{40, FW_NORMAL, true}}) {
        SCOPED_TRACE(c.height);
        auto font = MakeFont(device, c.height, c.weight, c.italic, L"dejavu serif");
        ASSERT_TRUE(font);
        EXPECT_EQ(font->FamilyName(), "DejaVu Serif");
        TEXTMETRICW metrics;
        ASSERT_TRUE(GetTextMetricsW(font->GetDC(), &metrics));
        EXPECT_EQ(metrics.tmHeight, c.height);
        EXPECT_EQ(metrics.tmAscent + metrics.tmDescent, c.height);
        EXPECT_GT(metrics.tmAscent, metrics.tmDescent);
        EXPECT_GT(metrics.tmDescent, 0);
        EXPECT_EQ(metrics.tmWeight, int32_t(c.weight));
        EXPECT_EQ(metrics.tmItalic, c.italic ? 1 : 0);
    }
    // A negative height is the em: the cell comes out taller.
    TEXTMETRICW em;
    ASSERT_TRUE(GetTextMetricsW(MakeFont(device, -16, FW_NORMAL, false, L"DejaVu Serif")->GetDC(), &em));
    EXPECT_GT(em.tmHeight, 16);
    EXPECT_EQ(em.tmHeight - em.tmInternalLeading, 16);
}

TEST(D3DXFont, AnUnknownFaceFallsBackAndKeepsTheRequest)
{
    RegisteredFonts fonts;
    Device device;
    auto font = MakeFont(device, 16, FW_BOLD, true, L"Tahoma");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->FamilyName(), "DejaVu Serif");
    D3DXFONT_DESCW desc;
    ASSERT_EQ(font->GetDescW(&desc), S_OK);
    EXPECT_EQ(desc.FaceName, L"Tahoma");
    TEXTMETRICW metrics;
    ASSERT_TRUE(GetTextMetricsW(font->GetDC(), &metrics));
    EXPECT_EQ(metrics.tmHeight, 16);
    EXPECT_FALSE(GetTextMetricsW(nullptr, &metrics));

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
    EXPECT_EQ(line->End(), D3DERR_INVALIDCALL);
    ASSERT_EQ(line->Begin(), S_OK);
    EXPECT_EQ(line->Begin(), D3DERR_INVALIDCALL);
    line->Draw(points, 3, 0xFFFFFFFFu);
    line->SetPattern(0xAAAAAAAAu);
    line->SetPatternScale(5);
    line->Draw(points, 2, 0xFF646464u);
    EXPECT_EQ(line->Draw(points, 1, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(line->End(), S_OK);
    const std::vector<ID3DXLine::Strip> expected{
        {{points[0], points[1], points[2]}, 0xFFFFFFFFu, 0xFFFFFFFFu, 1.0f, 1.0f},
        {{points[0], points[1]}, 0xFF646464u, 0xAAAAAAAAu, 5.0f, 1.0f},
    };
    EXPECT_EQ(line->Strips(), expected);
    device.FailNextCreation(D3DERR_INVALIDCALL);
    ComPtr<ID3DXLine> failed;
    EXPECT_EQ(D3DXCreateLine(&device, failed.Receive()), D3DERR_INVALIDCALL);
}

TEST(DxErr, NamesAndDescriptions)
{
    EXPECT_EQ(DXGetErrorString(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
    EXPECT_EQ(DXGetErrorString(D3DXERR_INVALIDDATA), "D3DXERR_INVALIDDATA");
    EXPECT_EQ(DXGetErrorString(static_cast<HRESULT>(0x80001234u)), "0x80001234");
    EXPECT_EQ(DXGetErrorDescription(static_cast<HRESULT>(0x80001234u)), "Unknown error.");
    EXPECT_FALSE(DXGetErrorDescription(E_OUTOFMEMORY).empty());
}

TEST(D3DXBuffer, HoldsItsBytes)
{
    ComPtr<ID3DXBuffer> buffer;
    ASSERT_EQ(D3DXCreateBuffer(6, buffer.Receive()), S_OK);
    EXPECT_EQ(buffer->GetBufferSize(), 6u);
    static_cast<uint8_t*>(buffer->GetBufferPointer())[5] = 9;
    EXPECT_EQ(buffer->Bytes()[5], 9);
    ComPtr<ID3DXBuffer> copy = buffer;
    EXPECT_EQ(buffer->References(), 2u);
}
