// The text layer under rich text: a paragraph is split into items of one script and one
// direction (ICU's bidi levels and script runs), each item is broken into characters,
// words and line-break opportunities (ICU's break iterators) and shaped into glyphs with
// their advances and cluster map (HarfBuzz in the font's own face). Carets and hit tests
// work on one shaped item. Text is UTF-16, one unit per wchar_t element.
#pragma once

#include "platform/D3D9Types.h"
#include "platform/gfx/D3DXFont.h"

#include <cstdint>
#include <string>
#include <vector>

struct hb_font_t;

namespace Platform::Text {

// The shaping cache of a run is empty until a font context is given.
constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000Au);

// Item analysis: the script (ICU's script code) and the bidi embedding level (odd: right
// to left).
struct ScriptAnalysis {
    int32_t script = 0;
    uint8_t level = 0;
    bool RightToLeft() const { return (level & 1) != 0; }
};

struct ScriptItem {
    int32_t start = 0;
    ScriptAnalysis analysis;
};

// Per character: a line may break before it, it is white space, a caret may stand before
// it, it is the first unit of a word.
struct LogicalAttribute {
    bool softBreak = false;
    bool whiteSpace = false;
    bool charStop = false;
    bool wordStop = false;
};

// Per glyph: it starts a cluster; it has no advance of its own (a mark).
struct VisualAttribute {
    bool clusterStart = false;
    bool zeroWidth = false;
};

struct GlyphOffset {
    int32_t du = 0, dv = 0;
};

// Left bearing, black box and right bearing of a placed run: their sum is its width.
struct AbcWidth {
    int32_t a = 0, b = 0, c = 0;
};

// The font a run is shaped in, and the placement of its last shaping. Filled from a font
// context the first time; until then shaping answers E_PENDING. A copy starts empty.
class ShapingCache {
public:
    ShapingCache() = default;
    ShapingCache(const ShapingCache&) {}
    ShapingCache& operator=(const ShapingCache&)
    {
        Free();
        return *this;
    }
    ShapingCache(ShapingCache&& other) noexcept;
    ShapingCache& operator=(ShapingCache&& other) noexcept;
    ~ShapingCache() { Free(); }

    bool Filled() const { return font_ != nullptr; }
    void Free();

private:
    friend HRESULT ShapeText(HDC, ShapingCache*, const wchar_t*, int32_t, int32_t, ScriptAnalysis*, uint16_t*,
                             uint16_t*, VisualAttribute*, int32_t*);
    friend HRESULT PlaceGlyphs(HDC, ShapingCache*, const uint16_t*, int32_t, const VisualAttribute*,
                               ScriptAnalysis*, int32_t*, GlyphOffset*, AbcWidth*);
    hb_font_t* font_ = nullptr;
    std::vector<uint16_t> lastGlyphs_;
    std::vector<int32_t> lastAdvances_;
    std::vector<GlyphOffset> lastOffsets_;
};

inline void FreeShapingCache(ShapingCache* cache)
{
    if (cache != nullptr) cache->Free();
}

// The digits a locale writes, as laying text out applies them: none (the digits stay),
// or its native digits from `nativeZero` on, for the digits of items of the digits'
// own script (context: the digits follow text of that script) or for every digit
// (national).
struct DigitSubstitution {
    enum class Method { None, Context, National };
    Method method = Method::None;
    uint32_t nativeZero = 0x30;
    int32_t script = 0;   // ICU's script code of the native digits
};

// The substitution of the locale (null: the user's default, from the environment);
// E_INVALIDARG when the system cannot tell the locale's digits.
HRESULT RecordDigitSubstitution(const char* locale, DigitSubstitution* out);
// The substitution that shaping applies from now on (the user's, once the UI settings
// are read; none until then).
void ApplyDigitSubstitution(const DigitSubstitution& substitution);
const DigitSubstitution& AppliedDigitSubstitution();
// The European digits of an item's text as the applied substitution writes them.
void SubstituteDigits(std::wstring& text, const ScriptAnalysis& analysis);

// Splits text[0, length) into items; items must hold maxItems + 1 entries, the one after
// the last item giving the text length as its start. E_OUTOFMEMORY when more than
// maxItems items are needed, E_INVALIDARG for no text or a bad count.
HRESULT ItemizeText(const wchar_t* text, int32_t length, int32_t maxItems, ScriptItem* items, int32_t* count);

// The logical attributes of one item's characters.
HRESULT BreakText(const wchar_t* text, int32_t length, const ScriptAnalysis& analysis, LogicalAttribute* attributes);

// Shapes one item: glyphs in visual order, the first glyph of each character's cluster.
// With an empty cache and no font context: E_PENDING. E_OUTOFMEMORY when more than
// `capacity` glyphs come out.
HRESULT ShapeText(HDC dc, ShapingCache* cache, const wchar_t* text, int32_t length, int32_t capacity,
                  ScriptAnalysis* analysis, uint16_t* glyphs, uint16_t* clusters, VisualAttribute* visual,
                  int32_t* glyphCount);

// Advances (whole pixels) and offsets of shaped glyphs: the placement the cache's last
// shaping gave them when these are its glyphs, else the font's own advances.
HRESULT PlaceGlyphs(HDC dc, ShapingCache* cache, const uint16_t* glyphs, int32_t glyphCount,
                    const VisualAttribute* visual, ScriptAnalysis* analysis, int32_t* advances, GlyphOffset* offsets,
                    AbcWidth* abc);

// The x of a caret at character cp of a shaped item (its leading edge, or trailing edge
// with `trailing`); cp at or past the end gives the item's far edge, cp < 0 its near one.
HRESULT CaretToX(int32_t cp, bool trailing, int32_t charCount, int32_t glyphCount, const uint16_t* clusters,
                 const VisualAttribute* visual, const int32_t* advances, const ScriptAnalysis& analysis, int32_t* x);

// The character under x and whether x is on its trailing half. Left of a left-to-right
// item: (-1, trailing); right of it: (charCount, leading); mirrored for right to left.
HRESULT XToCaret(int32_t x, int32_t charCount, int32_t glyphCount, const uint16_t* clusters,
                 const VisualAttribute* visual, const int32_t* advances, const ScriptAnalysis& analysis, int32_t* cp,
                 int32_t* trailing);

}  // namespace Platform::Text
