// Itemising and breaking through ICU, shaping through HarfBuzz.
#include "platform/text/Shaping.h"

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unumsys.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Platform::Text {

namespace {

// ICU and HarfBuzz read UTF-16 in 16-bit units.
void CopyUnits(const wchar_t* text, int32_t length, std::u16string& out)
{
    // Keeps one output unit per wchar_t, so an index into the copy is also an index into the
    // caller's text. A wider wchar_t is cut to its low 16 bits: the text must already hold UTF-16
    // units, with surrogate pairs in two elements.
    out.resize(size_t(length));
    for (int32_t i = 0; i < length; ++i) out[size_t(i)] = char16_t(uint16_t(text[i]));
}

// True for the first half of a surrogate pair. U+1D7CE, for example, is stored as 0xD835 followed
// by 0xDFCE.
bool IsHigh(char16_t unit)
{
    return unit >= 0xD800 && unit < 0xDC00;
}
bool IsLow(char16_t unit)
{
    return unit >= 0xDC00 && unit < 0xE000;
}

// Scripts that take the script of the text around them.
bool IsNeutralScript(UScriptCode script)
{
    return script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN;
}

// The resolved script of every unit: a neutral character takes the script of the text
// before it at its own bidi level, else of the text after it at that level (a space
// between a right-to-left word and a left-to-right one joins the word of its level).
std::vector<int32_t> ResolveScripts(const std::u16string& units, const UBiDiLevel* levels)
{
    const size_t n = units.size();
    // -1 means not resolved yet. It has to differ from USCRIPT_COMMON, which is 0 and would look
    // like a settled script to the passes below.
    std::vector<int32_t> scripts(n, -1);
    for (size_t i = 0; i < n;) {
        UChar32 point = units[i];
        size_t width = 1;
        if (IsHigh(units[i]) && i + 1 < n && IsLow(units[i + 1])) {
            point = U16_GET_SUPPLEMENTARY(units[i], units[i + 1]);
            width = 2;
        }
        UErrorCode error = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(point, &error);
        // Both units of a pair get the same script, so no script change can fall between them. A
        // failed lookup is left at -1, like a neutral character.
        if (U_SUCCESS(error) && !IsNeutralScript(script))
            for (size_t j = i; j < i + width; ++j) scripts[j] = script;
        i += width;
    }
    // Forwards within a level, then backwards for what is left, then common.
    for (size_t i = 1; i < n; ++i)
        if (scripts[i] < 0 && scripts[i - 1] >= 0 && levels[i] == levels[i - 1]) scripts[i] = scripts[i - 1];
    // The body sees i from n - 1 down to 1 and fills i - 1 from i. This reaches neutrals at the
    // start of a level run, which have nothing before them to copy.
    for (size_t i = n; i-- > 1;)
        if (scripts[i - 1] < 0 && scripts[i] >= 0 && levels[i - 1] == levels[i]) scripts[i - 1] = scripts[i];
    // These two passes ignore levels. They serve a level run without a single scripted character,
    // which takes the script of its neighbour across the level boundary.
    for (size_t i = 1; i < n; ++i)
        if (scripts[i] < 0 && scripts[i - 1] >= 0) scripts[i] = scripts[i - 1];
    for (size_t i = n; i-- > 1;)
        if (scripts[i - 1] < 0 && scripts[i] >= 0) scripts[i - 1] = scripts[i];
    // Reached with -1 still present when no character of the text has a script of its own, as in
    // "12 + 3".
    for (int32_t& script : scripts)
        if (script < 0) script = USCRIPT_COMMON;
    return scripts;
}

// Opened without text, once for each thread that calls BreakText, which points the iterators at
// new text on each call. One that failed to open stays null, and BreakText checks for that.
struct BreakIterators {
    UBreakIterator* character = nullptr;
    UBreakIterator* word = nullptr;
    UBreakIterator* line = nullptr;
    BreakIterators()
    {
        UErrorCode error = U_ZERO_ERROR;
        character = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &error);
        // ICU functions return at once when handed a failed code, so it is reset to let each
        // iterator open or fail by itself.
        error = U_ZERO_ERROR;
        word = ubrk_open(UBRK_WORD, "", nullptr, 0, &error);
        error = U_ZERO_ERROR;
        line = ubrk_open(UBRK_LINE, "", nullptr, 0, &error);
    }
    ~BreakIterators()
    {
        for (UBreakIterator* iterator : {character, word, line})
            if (iterator != nullptr) ubrk_close(iterator);
    }
    // A copy would close the same iterators a second time.
    BreakIterators(const BreakIterators&) = delete;
    BreakIterators& operator=(const BreakIterators&) = delete;
};

// Turns 64ths of a pixel into whole pixels, halves going away from zero: 96 is 1.5 and gives 2,
// -96 gives -2.
int32_t RoundPixels(hb_position_t value)
{
    return static_cast<int32_t>(std::lround(double(value) / 64.0));
}

// The cache takes its font from the first device context and keeps it: later calls ignore dc,
// which may then be null, until Free empties the cache. The callers report a failure with a null
// dc as E_PENDING and other failures as E_FAIL.
bool FillCache(HDC dc, hb_font_t*& font)
{
    if (font != nullptr) return true;
    if (dc == nullptr) return false;
    hb_font_t* shaping = dc->ShapingFont();
    if (shaping == nullptr) return false;
    // The cache holds its own reference, which Free gives back.
    font = hb_font_reference(shaping);
    return true;
}

// The logical span [x0, x1) of every character, from the item's logical start: each
// cluster's glyph advances summed and shared over its characters.
int32_t CharacterSpans(int32_t charCount, int32_t glyphCount, const uint16_t* clusters, const int32_t* advances,
                       std::vector<int32_t>& starts)
{
    // One entry more than there are characters: the last holds the total width, so the end of
    // character i is always starts[i + 1].
    starts.assign(size_t(charCount) + 1, 0);
    // The glyphs of a cluster run from its map value to the next greater value.
    std::vector<uint16_t> values(clusters, clusters + charCount);
    // Map values fall along a right-to-left item, so they are sorted before looking for the next
    // greater one. With clusters {0, 0, 2} and three glyphs the values are {0, 2}: the first
    // cluster owns glyphs 0 and 1, the second glyph 2.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    auto clusterWidth = [&](uint16_t value) {
        const auto at = std::upper_bound(values.begin(), values.end(), value);
        const int32_t end = at == values.end() ? glyphCount : *at;
        int32_t width = 0;
        for (int32_t g = value; g < end && g < glyphCount; ++g) width += advances[g];
        return width;
    };
    int32_t x = 0;
    for (int32_t i = 0; i < charCount;) {
        int32_t j = i + 1;
        while (j < charCount && clusters[j] == clusters[i]) ++j;
        const int32_t width = clusterWidth(clusters[i]);
        const int32_t count = j - i;
        // Multiplying before dividing leaves the rounding remainder to the last character: a width
        // of 10 over three characters gives starts 0, 3 and 6, and the next cluster begins at 10.
        for (int32_t k = i; k < j; ++k) starts[size_t(k)] = x + width * (k - i) / count;
        x += width;
        i = j;
    }
    starts[size_t(charCount)] = x;
    return x;
}

// Guards the array reads in CharacterSpans. With no glyphs the map values are not checked, as the
// advances are then not read and each width is 0.
bool ValidShaped(int32_t charCount, int32_t glyphCount, const uint16_t* clusters, const int32_t* advances)
{
    if (charCount < 0 || glyphCount < 0 || (charCount > 0 && (clusters == nullptr || advances == nullptr)))
        return false;
    for (int32_t i = 0; i < charCount; ++i)
        if (clusters[i] >= glyphCount && glyphCount > 0) return false;
    return true;
}

}  // namespace

ShapingCache::ShapingCache(ShapingCache&& other) noexcept
    : font_(other.font_),
      lastGlyphs_(std::move(other.lastGlyphs_)),
      lastAdvances_(std::move(other.lastAdvances_)),
      lastOffsets_(std::move(other.lastOffsets_))
{
    // The reference has moved to this object; a later Free of the other must not release it too.
    other.font_ = nullptr;
}

ShapingCache& ShapingCache::operator=(ShapingCache&& other) noexcept
{
    // Moving onto itself would otherwise free the font and then keep a null one.
    if (this != &other) {
        Free();
        font_ = other.font_;
        other.font_ = nullptr;
        lastGlyphs_ = std::move(other.lastGlyphs_);
        lastAdvances_ = std::move(other.lastAdvances_);
        lastOffsets_ = std::move(other.lastOffsets_);
    }
    return *this;
}

// After this the next ShapeText or PlaceGlyphs call needs a device context again, and takes
// whatever font it then has.
void ShapingCache::Free()
{
    if (font_ != nullptr) hb_font_destroy(font_);
    font_ = nullptr;
    lastGlyphs_.clear();
    lastAdvances_.clear();
    lastOffsets_.clear();
}

namespace {

// The setting that ShapeText and SubstituteDigits both consult, through Substitutes.
DigitSubstitution g_digits;

// National applies to every item. Context applies where the item's resolved script is that of the
// native digits, so with Devanagari digits a Latin item keeps 0 to 9.
bool Substitutes(const ScriptAnalysis& analysis)
{
    return g_digits.method == DigitSubstitution::Method::National ||
           (g_digits.method == DigitSubstitution::Method::Context && analysis.script == g_digits.script);
}

}  // namespace

// Works out the digits of a locale, ICU's default one for null, without putting them into use:
// that takes ApplyDigitSubstitution. S_OK with a default-constructed result means there is nothing
// to substitute by offset from a zero.
HRESULT RecordDigitSubstitution(const char* locale, DigitSubstitution* out)
{
    if (out == nullptr) return E_INVALIDARG;
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UNumberingSystem, void (*)(UNumberingSystem*)> system(
        unumsys_open(locale != nullptr ? locale : uloc_getDefault(), &error), unumsys_close);
    if (U_FAILURE(error) || !system) return E_INVALIDARG;
    *out = DigitSubstitution{};
    // SubstituteDigits adds a digit's value to a native zero, which needs ten positional digits.
    // Algorithmic systems such as Roman numerals have none.
    if (unumsys_isAlgorithmic(system.get()) || unumsys_getRadix(system.get()) != 10) return S_OK;
    // For such a system the description is its digits in order, zero first. Ten digits take at
    // most 20 units, even as surrogate pairs.
    UChar digits[32] = {};
    const int32_t length = unumsys_getDescription(system.get(), digits, 32, &error);
    if (U_FAILURE(error) || length < 1) return E_INVALIDARG;
    UChar32 zero = 0;
    // Reads a surrogate pair as one code point, so a zero beyond the basic plane is recorded
    // whole.
    U16_GET(digits, 0, 0, length, zero);
    if (zero == U'0' || zero < 0) return S_OK;
    UErrorCode scriptError = U_ZERO_ERROR;
    out->method = DigitSubstitution::Method::Context;
    out->nativeZero = uint32_t(zero);
    out->script = uscript_getScript(zero, &scriptError);
    return S_OK;
}

// Affects later calls alone; glyphs already shaped keep their digits.
void ApplyDigitSubstitution(const DigitSubstitution& substitution)
{
    g_digits = substitution;
}

const DigitSubstitution& AppliedDigitSubstitution()
{
    return g_digits;
}

// Replaces in place, one unit for one: with a native zero of U+0966, '3' becomes U+0969. ShapeText
// does the same to its private copy, leaving the caller's text as it was.
void SubstituteDigits(std::wstring& text, const ScriptAnalysis& analysis)
{
    // Native digits beyond the basic plane would change the text's length: they stay.
    if (!Substitutes(analysis) || g_digits.nativeZero > 0xFFFF - 9) return;
    for (wchar_t& c : text)
        if (c >= L'0' && c <= L'9') c = wchar_t(g_digits.nativeZero + uint32_t(c - L'0'));
}

// Cuts the text wherever the bidi level or the resolved script changes. Three Latin letters
// followed by three Hebrew ones give items starting at 0 and 3, a closing entry at 6, and a count
// of 2.
HRESULT ItemizeText(const wchar_t* text, int32_t length, int32_t maxItems, ScriptItem* items, int32_t* count)
{
    if (text == nullptr || length <= 0 || maxItems < 1 || items == nullptr || count == nullptr) return E_INVALIDARG;
    thread_local std::u16string units;
    CopyUnits(text, length, units);
    UErrorCode error = U_ZERO_ERROR;
    // One bidi object per thread, grown by ICU as texts need.
    thread_local std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_open(), ubidi_close);
    if (!bidi) return E_OUTOFMEMORY;
    // The paragraph direction comes from the first strong character, left-to-right if there is
    // none. ICU keeps a pointer to the units instead of copying them, so they must stay unchanged
    // while the levels are in use.
    ubidi_setPara(bidi.get(), units.data(), length, UBIDI_DEFAULT_LTR, nullptr, &error);
    if (U_FAILURE(error)) return E_FAIL;
    const UBiDiLevel* levels = ubidi_getLevels(bidi.get(), &error);
    if (U_FAILURE(error) || levels == nullptr) return E_FAIL;
    const std::vector<int32_t> scripts = ResolveScripts(units, levels);

    int32_t made = 0;
    for (int32_t i = 0; i < length; ++i) {
        // Never split a surrogate pair.
        const bool insidePair = i > 0 && IsLow(units[size_t(i)]) && IsHigh(units[size_t(i - 1)]);
        if (i == 0 || (!insidePair && (levels[i] != levels[i - 1] || scripts[size_t(i)] != scripts[size_t(i - 1)]))) {
            // The items so far are written but the count is not; the caller can try again with a
            // larger array.
            if (made == maxItems) return E_OUTOFMEMORY;
            items[made].start = i;
            items[made].analysis.script = scripts[size_t(i)];
            items[made].analysis.level = levels[i];
            ++made;
        }
    }
    // The closing entry lets the end of any item be read as the start of the next. It is not
    // counted and may land at items[maxItems], so the array needs room for maxItems + 1 entries.
    items[made] = ScriptItem{length, {}};
    *count = made;
    return S_OK;
}

// Marks apply to the position before a unit. For "go on", charStop is set on all five units,
// whiteSpace at 2, softBreak at 3, and wordStop at 0 and 3.
HRESULT BreakText(const wchar_t* text, int32_t length, const ScriptAnalysis&, LogicalAttribute* attributes)
{
    if (text == nullptr || length <= 0 || attributes == nullptr) return E_INVALIDARG;
    thread_local BreakIterators iterators;
    if (iterators.character == nullptr || iterators.word == nullptr || iterators.line == nullptr) return E_FAIL;
    thread_local std::u16string units;
    CopyUnits(text, length, units);
    for (int32_t i = 0; i < length; ++i) {
        attributes[i] = LogicalAttribute{};
        // Testing single units is enough: all Unicode white space lies in the basic plane, so
        // surrogate halves give false.
        attributes[i].whiteSpace = u_isUWhiteSpace(units[size_t(i)]) != 0;
    }
    UErrorCode error = U_ZERO_ERROR;
    // The iterators refer to the units without copying them, so the buffer must not change before
    // the loops below are done.
    ubrk_setText(iterators.character, units.data(), length, &error);
    ubrk_setText(iterators.word, units.data(), length, &error);
    ubrk_setText(iterators.line, units.data(), length, &error);
    if (U_FAILURE(error)) return E_FAIL;
    for (int32_t at = ubrk_first(iterators.character); at != UBRK_DONE && at < length;
         at = ubrk_next(iterators.character))
        attributes[at].charStop = true;
    for (int32_t at = ubrk_first(iterators.line); at != UBRK_DONE && at < length; at = ubrk_next(iterators.line))
        if (at > 0) attributes[at].softBreak = true;
    // A word stop is the first unit of a word: a boundary whose following stretch is a
    // word of letters, numbers or ideographs (not spaces or punctuation).
    for (int32_t at = ubrk_first(iterators.word); at != UBRK_DONE && at < length;) {
        // The rule status describes the stretch that ends at the current boundary, so it is read
        // after moving on, yet belongs to the position the stretch began at.
        const int32_t next = ubrk_next(iterators.word);
        if (next == UBRK_DONE) break;
        if (ubrk_getRuleStatus(iterators.word) >= UBRK_WORD_NONE_LIMIT) attributes[at].wordStop = true;
        at = next;
    }
    return S_OK;
}

// Glyphs come out in visual order, left to right, while clusters is indexed by character. The
// rounded advances and offsets stay in the cache for PlaceGlyphs, which has no text to shape from.
HRESULT ShapeText(HDC dc, ShapingCache* cache, const wchar_t* text, int32_t length, int32_t capacity,
                  ScriptAnalysis* analysis, uint16_t* glyphs, uint16_t* clusters, VisualAttribute* visual,
                  int32_t* glyphCount)
{
    if (cache == nullptr || text == nullptr || length <= 0 || capacity <= 0 || analysis == nullptr ||
        glyphs == nullptr || clusters == nullptr || visual == nullptr || glyphCount == nullptr)
        return E_INVALIDARG;
    if (!FillCache(dc, cache->font_)) return dc == nullptr ? E_PENDING : E_FAIL;

    thread_local std::unique_ptr<hb_buffer_t, void (*)(hb_buffer_t*)> buffer(hb_buffer_create(), hb_buffer_destroy);
    thread_local std::u16string units;
    CopyUnits(text, length, units);
    if (Substitutes(*analysis) && g_digits.nativeZero <= 0xFFFF - 9)
        for (char16_t& unit : units)
            if (unit >= u'0' && unit <= u'9') unit = char16_t(g_digits.nativeZero + uint32_t(unit - u'0'));
    hb_buffer_t* b = buffer.get();
    // Clearing also resets direction, script and language, so they are set anew for each item.
    hb_buffer_clear_contents(b);
    hb_buffer_add_utf16(b, reinterpret_cast<const uint16_t*>(units.data()), length, 0, length);
    hb_buffer_set_direction(b, analysis->RightToLeft() ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    const char* scriptName = uscript_getShortName(static_cast<UScriptCode>(analysis->script));
    hb_script_t script = scriptName != nullptr ? hb_script_from_string(scriptName, -1) : HB_SCRIPT_UNKNOWN;
    // Covers inherited and unknown scripts as well, which HarfBuzz would otherwise get under their
    // own tags.
    if (IsNeutralScript(static_cast<UScriptCode>(analysis->script))) script = HB_SCRIPT_COMMON;
    hb_buffer_set_script(b, script);
    // Fills in what is still unset, here the language; the direction and script chosen above stay.
    hb_buffer_guess_segment_properties(b);
    hb_shape(cache->font_, b, nullptr, 0);
    // HarfBuzz reports running out of memory through the buffer, not from hb_shape.
    if (!hb_buffer_allocation_successful(b)) return E_OUTOFMEMORY;

    unsigned int count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &count);
    const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(b, &count);
    // Checked before any output is written. The cluster map has 16-bit entries and uses 0xFFFF for
    // "not set", so the highest glyph index allowed is 0xFFFE.
    if (count > uint32_t(capacity) || count > 0xFFFFu) return E_OUTOFMEMORY;

    // Control characters (line feeds, tabs) are shown by the font's blank glyph, never by
    // its missing-glyph box, and take no room.
    hb_codepoint_t blank = 0;
    if (!hb_font_get_nominal_glyph(cache->font_, 0x20, &blank) || blank > 0xFFFFu) blank = 0;
    std::fill(clusters, clusters + length, uint16_t(0xFFFF));
    cache->lastGlyphs_.resize(count);
    cache->lastAdvances_.resize(count);
    cache->lastOffsets_.resize(count);
    for (unsigned int g = 0; g < count; ++g) {
        // HarfBuzz clusters are indexes into the units given to it, so they lead straight back to
        // the character.
        const uint32_t cluster = std::min<uint32_t>(info[g].cluster, uint32_t(length - 1));
        const bool control = units[cluster] < 0x20 || units[cluster] == 0x7F;
        glyphs[g] = control                      ? uint16_t(blank)
                    : info[g].codepoint <= 0xFFFFu ? uint16_t(info[g].codepoint)
                                                   : uint16_t(0);
        // The lowest glyph index of a cluster wins. Three simple right-to-left characters give the
        // map {2, 1, 0}; a ligature of two characters sets the first entry and leaves the second
        // to the loop below.
        if (clusters[cluster] == 0xFFFF || g < clusters[cluster]) clusters[cluster] = uint16_t(g);
        visual[g].clusterStart = g == 0 || info[g].cluster != info[g - 1].cluster;
        visual[g].zeroWidth = control || position[g].x_advance == 0;
        cache->lastGlyphs_[g] = glyphs[g];
        cache->lastAdvances_[g] = control ? 0 : RoundPixels(position[g].x_advance);
        // HarfBuzz measures y upwards, so its sign is turned for offsets that grow downwards.
        cache->lastOffsets_[g] = {RoundPixels(position[g].x_offset), -RoundPixels(position[g].y_offset)};
    }
    // Characters inside a cluster take the glyph of the character that starts it.
    for (int32_t i = 0; i < length; ++i)
        if (clusters[i] == 0xFFFF) clusters[i] = i > 0 ? clusters[i - 1] : 0;
    if (count == 0) std::fill(clusters, clusters + length, uint16_t(0));
    *glyphCount = int32_t(count);
    return S_OK;
}

// Call it right after ShapeText with the same cache: the cache remembers one shaping, and shaping
// another run in between usually loses this run's kerning and mark offsets.
HRESULT PlaceGlyphs(HDC dc, ShapingCache* cache, const uint16_t* glyphs, int32_t glyphCount,
                    const VisualAttribute* visual, ScriptAnalysis* analysis, int32_t* advances, GlyphOffset* offsets,
                    AbcWidth* abc)
{
    if (cache == nullptr || glyphCount < 0 || (glyphCount > 0 && (glyphs == nullptr || visual == nullptr)) ||
        analysis == nullptr || advances == nullptr || offsets == nullptr || abc == nullptr)
        return E_INVALIDARG;
    if (!FillCache(dc, cache->font_)) return dc == nullptr ? E_PENDING : E_FAIL;
    // The glyphs themselves are compared, so a caller that changed or reordered them gets plain
    // font advances instead of values that belong to other glyphs.
    const bool lastShaping = cache->lastGlyphs_.size() == size_t(glyphCount) &&
                             std::equal(glyphs, glyphs + glyphCount, cache->lastGlyphs_.begin());
    int32_t width = 0;
    for (int32_t g = 0; g < glyphCount; ++g) {
        if (lastShaping) {
            advances[g] = cache->lastAdvances_[size_t(g)];
            offsets[g] = cache->lastOffsets_[size_t(g)];
        } else {
            // The font's own advance, without kerning. The zeroWidth flag keeps control
            // characters, now shown as the blank glyph, from taking its width.
            advances[g] = visual[g].zeroWidth ? 0 : RoundPixels(hb_font_get_glyph_h_advance(cache->font_, glyphs[g]));
            offsets[g] = {};
        }
        width += advances[g];
    }
    *abc = AbcWidth{0, width, 0};
    return S_OK;
}

// Measures from the logical start, then mirrors for right-to-left. With one cluster of three
// characters 10 wide, character 1 has its leading edge at 3 and its trailing edge at 6, or at 7
// and 4 when mirrored. A cp outside the item gives its start or end, whatever trailing says.
HRESULT CaretToX(int32_t cp, bool trailing, int32_t charCount, int32_t glyphCount, const uint16_t* clusters,
                 const VisualAttribute*, const int32_t* advances, const ScriptAnalysis& analysis, int32_t* x)
{
    if (x == nullptr || !ValidShaped(charCount, glyphCount, clusters, advances)) return E_INVALIDARG;
    std::vector<int32_t> starts;
    const int32_t total = CharacterSpans(charCount, glyphCount, clusters, advances, starts);
    int32_t offset = 0;
    if (cp >= charCount)
        offset = total;
    else if (cp >= 0)
        offset = trailing ? starts[size_t(cp) + 1] : starts[size_t(cp)];
    *x = analysis.RightToLeft() ? total - offset : offset;
    return S_OK;
}

HRESULT XToCaret(int32_t x, int32_t charCount, int32_t glyphCount, const uint16_t* clusters,
                 const VisualAttribute*, const int32_t* advances, const ScriptAnalysis& analysis, int32_t* cp,
                 int32_t* trailing)
{
    if (cp == nullptr || trailing == nullptr || !ValidShaped(charCount, glyphCount, clusters, advances))
        return E_INVALIDARG;
    std::vector<int32_t> starts;
    const int32_t total = CharacterSpans(charCount, glyphCount, clusters, advances, starts);
    // Twice the distance of the pixel's centre from the item's logical start.
    const bool rtl = analysis.RightToLeft();
    // Doubling keeps the half pixel in whole numbers: the centre of pixel x is at x + 0.5, so 2x +
    // 1. For right-to-left it is measured back from the right edge, 2 * total - (2x + 1).
    const int64_t along2 = rtl ? 2 * int64_t(total) - 2 * int64_t(x) - 1 : 2 * int64_t(x) + 1;
    // Before the logical start, which for right-to-left means beyond the right edge. An empty item
    // answers the same for any x.
    if (along2 < 0 || charCount == 0) {
        *cp = -1;
        *trailing = 1;
        return S_OK;
    }
    if (along2 >= 2 * int64_t(total)) {
        *cp = charCount;
        *trailing = 0;
        return S_OK;
    }
    // Finds the last character starting at or before the centre, so characters of no width are
    // passed over in favour of the one after them.
    int32_t i = 0;
    while (i + 1 < charCount && 2 * int64_t(starts[size_t(i) + 1]) <= along2) ++i;
    *cp = i;
    // The doubled distance into the character reaches its width at the midpoint. For a character
    // from 3 to 6, pixel 3 gives 7 - 6 = 1, the leading half; pixel 4 gives 9 - 6 = 3, the
    // trailing half.
    const int64_t width = starts[size_t(i) + 1] - starts[size_t(i)];
    *trailing = along2 - 2 * int64_t(starts[size_t(i)]) >= width ? 1 : 0;
    return S_OK;
}

}  // namespace Platform::Text
