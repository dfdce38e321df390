// Fonts made from a face name and a logical height, read through FreeType from the
// fonts registered from memory (else a system font), with their text metrics. Text is
// laid out as GDI's DrawText lays it out for the formats below and drawn as sprite
// quads from a glyph atlas of the font's own; each drawn call is also kept for tests.
#pragma once

#include "platform/Device.h"

#include <memory>
#include <span>
#include <utility>
#include <string>
#include <vector>

struct hb_font_t;

namespace Platform {

constexpr uint32_t FW_NORMAL = 400;
constexpr uint32_t FW_BOLD = 700;
constexpr uint32_t DEFAULT_CHARSET = 1;
constexpr uint32_t OUT_DEFAULT_PRECIS = 0;
constexpr uint32_t DEFAULT_QUALITY = 0;
constexpr uint32_t DEFAULT_PITCH = 0;
constexpr uint32_t FF_DONTCARE = 0;

constexpr uint32_t DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
                   DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100,
                   DT_CALCRECT = 0x400, DT_RTLREADING = 0x20000;

struct TEXTMETRICW {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 0;
    uint8_t tmItalic = 0;
};

struct D3DXFONT_DESCW {
    int32_t Height = 0;
    uint32_t Width = 0;
    uint32_t Weight = 0;
    uint32_t MipLevels = 0;
    bool Italic = false;
    uint32_t CharSet = 0;
    uint32_t OutputPrecision = 0;
    uint32_t Quality = 0;
    uint32_t PitchAndFamily = 0;
    std::wstring FaceName;
};

class ID3DXFont;
class ID3DXSprite;
// The font's device context: what GetTextMetricsW reads.
using HDC = const ID3DXFont*;

class ID3DXFont : public Unknown {
public:
    struct TextCall {
        std::wstring text;
        RECT rect;
        uint32_t format;
        uint32_t colour;
    };
    struct Face;

    struct Atlas;

    ID3DXFont(Device* device, const D3DXFONT_DESCW& desc, std::unique_ptr<Face> face, const TEXTMETRICW& metrics);
    ~ID3DXFont() override;

    HRESULT GetDescW(D3DXFONT_DESCW* desc) const;
    HDC GetDC() const { return this; }
    // The family of the face FreeType found ("DejaVu Sans" when the name fell back).
    const std::string& FamilyName() const;
    HRESULT OnLostDevice();
    HRESULT OnResetDevice();
    bool Lost() const { return lost_; }
    // count -1: up to the first zero unit (the whole text without one). Lines break at
    // line feeds (not with DT_SINGLELINE) and, with DT_WORDBREAK, at the last space
    // that keeps a line inside the rectangle; DT_VCENTER and DT_BOTTOM place a single
    // line. Glyphs are clipped to the rectangle unless DT_NOCLIP. DT_CALCRECT draws
    // nothing and sets the rectangle's right and bottom to the text's extent. A line of
    // a complex script (right to left, joining, marks) is ordered by its bidi levels and
    // shaped, as one paragraph whose base direction is right to left with DT_RTLREADING;
    // other text is drawn a character at a time. Returns
    // the text's height (from the rectangle's top to its bottom with DT_VCENTER or
    // DT_BOTTOM), 0 for no text. A null sprite draws at once through a sprite of the
    // font's own.
    int32_t DrawTextW(ID3DXSprite* sprite, const std::wstring& text, int32_t count, RECT* rect, uint32_t format,
                      uint32_t colour);
    // The text drawn as DrawTextW draws it into the rectangle moved by each offset in
    // turn (each a call of its own in the log), laid out once: an outline is the same
    // text drawn in eight directions. Through a blending sprite, once the same offsets
    // have been drawn in the same opacity in a few frames, each glyph the rectangle does
    // not clip is drawn once, as the picture its copies blend to (kept in the atlas for
    // that set of offsets and opacity). Returns what DrawTextW would.
    int32_t DrawTextShifted(ID3DXSprite* sprite, const std::wstring& text, int32_t count, const RECT& rect,
                            uint32_t format, uint32_t colour, std::span<const std::pair<int32_t, int32_t>> offsets);
    // In how many frames (of the device's) a set of offsets is drawn in one opacity
    // before its glyphs are composed.
    static constexpr uint32_t kOutlineFramesBeforeComposing = 8;
    // How many texts' layouts a font keeps; past it the cache starts again.
    static constexpr size_t kLayoutsKept = 2048;
    // The drawing calls, oldest first: at most the last kTextCallsKept (the older half is
    // dropped when the log is full). Brought up to date when read: the vector returned
    // earlier shows later calls once the log is read again.
    static constexpr size_t kTextCallsKept = 4096;
    const std::vector<TextCall>& TextCalls() const;
    void ClearTextCalls();
    // Textures of the glyph atlas made so far.
    size_t AtlasPages() const;
    // The shaping font over this font's face, made on first use (null without a face);
    // its advances are the hinted ones the text is drawn with, in 26.6 pixels.
    hb_font_t* ShapingFont() const;

private:
    friend bool GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
    Device* device_;
    D3DXFONT_DESCW desc_;
    std::unique_ptr<Atlas> atlas_;
    std::unique_ptr<Face> face_;
    TEXTMETRICW metrics_;
    struct Log;
    std::unique_ptr<Log> log_;
    mutable hb_font_t* shaping_ = nullptr;
    bool lost_ = false;
};

// Height > 0 is the cell height (ascent + descent), < 0 the em height, 0 a default of
// 16. A face name no registered font carries falls back to the first registered font,
// then to a system font; D3DERR_NOTAVAILABLE when there is none at all.
HRESULT D3DXCreateFontW(Device* device, int32_t height, uint32_t width, uint32_t weight, uint32_t mipLevels,
                        bool italic, uint32_t charSet, uint32_t outputPrecision, uint32_t quality,
                        uint32_t pitchAndFamily, const std::wstring& faceName, ID3DXFont** font);
bool GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);

}  // namespace Platform
