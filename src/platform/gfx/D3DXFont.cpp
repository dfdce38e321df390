// Fonts over FreeType.
#include "platform/gfx/D3DXFont.h"

#include "platform/Files.h"
#include "platform/Fonts.h"
#include "platform/Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <mutex>

namespace Platform {

namespace {

// FreeType's library object is not safe across threads: faces are made and freed under
// this lock (re-entrant: a face dropped while searching frees itself under it).
std::recursive_mutex g_freeTypeLock;

FT_Library Library()
{
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

// Tried when no registered font will do.
constexpr const wchar_t* kSystemFonts[] = {
    L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    L"/usr/share/fonts/TTF/DejaVuSans.ttf",
    L"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
};

bool SameAsciiFolded(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

}  // namespace

struct ID3DXFont::Face {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    FT_Face face = nullptr;
    std::string family;

    ~Face()
    {
        std::lock_guard<std::recursive_mutex> guard(g_freeTypeLock);
        if (face) FT_Done_Face(face);
    }
};

namespace {

std::unique_ptr<ID3DXFont::Face> OpenFace(std::shared_ptr<const std::vector<uint8_t>> bytes, FT_Long index)
{
    auto face = std::make_unique<ID3DXFont::Face>();
    face->bytes = std::move(bytes);
    FT_Library library = Library();
    if (library == nullptr ||
        FT_New_Memory_Face(library, face->bytes->data(), FT_Long(face->bytes->size()), index, &face->face) != 0) {
        face->face = nullptr;
        return nullptr;
    }
    face->family = face->face->family_name ? face->face->family_name : "";
    return face;
}

// Score of a face for the request: the family first, then bold and italic agreeing.
int Score(FT_Face face, const std::string& family, bool bold, bool italic)
{
    if (face->family_name == nullptr || !SameAsciiFolded(face->family_name, family)) return -1;
    int score = 10;
    if (((face->style_flags & FT_STYLE_FLAG_BOLD) != 0) == bold) score += 2;
    if (((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0) == italic) score += 1;
    return score;
}

std::unique_ptr<ID3DXFont::Face> FindFace(const std::wstring& name, bool bold, bool italic)
{
    std::lock_guard<std::recursive_mutex> guard(g_freeTypeLock);
    const std::string family = Utf8FromWide(name);
    const auto files = RegisteredFontFiles();
    std::unique_ptr<ID3DXFont::Face> best;
    int bestScore = -1;
    for (const auto& file : files) {
        auto probe = OpenFace(file, 0);
        if (!probe) continue;
        const FT_Long faces = probe->face->num_faces;
        for (FT_Long index = 0; index < faces; ++index) {
            auto face = index == 0 ? std::move(probe) : OpenFace(file, index);
            if (!face) continue;
            const int score = Score(face->face, family, bold, italic);
            if (score > bestScore) {
                bestScore = score;
                best = std::move(face);
            }
        }
    }
    if (best) return best;
    for (const auto& file : files)
        if (auto face = OpenFace(file, 0)) return face;
    for (const wchar_t* path : kSystemFonts) {
        auto bytes = ReadWholeFile(path);
        if (!bytes) continue;
        if (auto face = OpenFace(std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)), 0)) return face;
    }
    return nullptr;
}

int32_t Round(double value)
{
    return static_cast<int32_t>(std::lround(value));
}

// The metrics a font of the logical height has: the cell is the face's Windows ascent
// plus descent (its typographic ones without an OS/2 table).
TEXTMETRICW Measure(FT_Face face, int32_t height, uint32_t weight, bool italic)
{
    double ascent = face->ascender, descent = -face->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
    const double units = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    if (ascent + descent <= 0) {
        ascent = units * 0.8;
        descent = units * 0.2;
    }
    TEXTMETRICW m;
    double scale = 0;
    if (height > 0) {
        scale = height / (ascent + descent);
        m.tmHeight = height;
        m.tmAscent = Round(ascent * scale);
        m.tmDescent = height - m.tmAscent;
    } else {
        scale = -double(height) / units;
        m.tmAscent = Round(ascent * scale);
        m.tmDescent = Round(descent * scale);
        m.tmHeight = m.tmAscent + m.tmDescent;
    }
    m.tmInternalLeading = m.tmHeight - Round(units * scale);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    m.tmAveCharWidth = os2 ? Round(os2->xAvgCharWidth * scale) : Round(units * scale * 0.5);
    m.tmMaxCharWidth = Round(double(face->bbox.xMax - face->bbox.xMin) * scale);
    m.tmWeight = int32_t(weight == 0 ? FW_NORMAL : weight);
    m.tmItalic = italic ? 1 : 0;
    // Glyphs are rendered at the em size this cell gives.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(units * scale * 64.0)), 72, 72);
    return m;
}

}  // namespace

ID3DXFont::ID3DXFont(const D3DXFONT_DESCW& desc, std::unique_ptr<Face> face, const TEXTMETRICW& metrics)
    : desc_(desc), face_(std::move(face)), metrics_(metrics)
{
}

ID3DXFont::~ID3DXFont() = default;

HRESULT ID3DXFont::GetDescW(D3DXFONT_DESCW* desc) const
{
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return S_OK;
}

const std::string& ID3DXFont::FamilyName() const
{
    return face_->family;
}

HRESULT ID3DXFont::OnLostDevice()
{
    lost_ = true;
    return S_OK;
}

HRESULT ID3DXFont::OnResetDevice()
{
    lost_ = false;
    return S_OK;
}

int32_t ID3DXFont::DrawTextW(void*, const std::wstring& text, int32_t count, RECT* rect, uint32_t format,
                             uint32_t colour)
{
    const size_t length = count < 0 ? text.size() : std::min(text.size(), size_t(count));
    textCalls_.push_back({text.substr(0, length), rect ? *rect : RECT{}, format, colour});
    return metrics_.tmHeight;
}

HRESULT D3DXCreateFontW(Device* device, int32_t height, uint32_t width, uint32_t weight, uint32_t mipLevels,
                        bool italic, uint32_t charSet, uint32_t outputPrecision, uint32_t quality,
                        uint32_t pitchAndFamily, const std::wstring& faceName, ID3DXFont** font)
{
    if (device == nullptr || font == nullptr) return D3DERR_INVALIDCALL;
    if (const HRESULT failure = device->TakeCreationFailure(); Failed(failure)) return failure;
    auto face = FindFace(faceName, weight >= FW_BOLD, italic);
    if (!face) return D3DERR_NOTAVAILABLE;
    TEXTMETRICW metrics;
    {
        std::lock_guard<std::recursive_mutex> guard(g_freeTypeLock);
        metrics = Measure(face->face, height == 0 ? 16 : height, weight, italic);
    }
    const D3DXFONT_DESCW desc{height, width, weight, mipLevels, italic, charSet, outputPrecision, quality,
                              pitchAndFamily, faceName};
    *font = new ID3DXFont(desc, std::move(face), metrics);
    return S_OK;
}

bool GetTextMetricsW(HDC dc, TEXTMETRICW* metrics)
{
    if (dc == nullptr || metrics == nullptr || dc->metrics_.tmHeight <= 0) return false;
    *metrics = dc->metrics_;
    return true;
}

}  // namespace Platform
