// Whole-string analysis over the item shaping.
#include "platform/text/StringAnalysis.h"

#include <algorithm>

namespace Platform::Text {

// Cuts a string into items of one script and direction, shapes each in the context's font and
// keeps the results, so that carets and hit tests need no further shaping. AnalyseString itemises,
// then breaks, shapes and places each item in turn, lays the items end to end and hands out the
// object only when every step succeeded. CPtoX and XtoCP pick the item that holds the character or
// pixel, let CaretToX or XToCaret work in that item's own coordinates, and shift the answer by the
// item's x or start.
HRESULT AnalyseString(HDC dc, const wchar_t* text, int32_t length, int32_t glyphCapacity,
                      std::unique_ptr<StringAnalysis>* analysis)
{
    if (analysis == nullptr) return E_INVALIDARG;
    // Dropped before the other checks, so a failed call leaves null and not the analysis of an
    // earlier string.
    analysis->reset();
    if (dc == nullptr || length < 0 || (length > 0 && text == nullptr) || dc->ShapingFont() == nullptr)
        return E_INVALIDARG;
    auto made = std::make_unique<StringAnalysis>();
    made->attributes_.resize(size_t(length));
    // A NUL in last place keeps an entry in attributes_, at its default values, but is not shaped:
    // two letters and a NUL give three attributes and a visible count of 2.
    const int32_t visible = length > 0 && text[length - 1] == L'\0' ? length - 1 : length;
    made->visibleCount_ = visible;
    if (visible > 0) {
        // With at least one unit per item, visible entries are enough; the extra one holds the
        // text length that closes the last item.
        std::vector<ScriptItem> items(size_t(visible) + 1);
        int32_t count = 0;
        if (const HRESULT result = ItemizeText(text, visible, visible, items.data(), &count); Failed(result))
            return result;
        // The items share one font and so one cache. It remembers only the last shaping, so each
        // item has to be placed before the next is shaped.
        ShapingCache cache;
        int32_t x = 0;
        for (int32_t k = 0; k < count; ++k) {
            StringAnalysis::Item item;
            item.start = items[size_t(k)].start;
            // Items starting at 0 and 5 in 8 visible units get the lengths 5 and 3.
            item.length = items[size_t(k) + 1].start - item.start;
            item.analysis = items[size_t(k)].analysis;
            const wchar_t* at = text + item.start;
            if (const HRESULT result = BreakText(at, item.length, item.analysis, &made->attributes_[size_t(item.start)]);
                Failed(result))
                return result;
            const int32_t capacity = std::max(glyphCapacity, 1);
            item.glyphs.resize(size_t(capacity));
            item.clusters.resize(size_t(item.length));
            item.visual.resize(size_t(capacity));
            int32_t glyphCount = 0;
            if (const HRESULT result = ShapeText(dc, &cache, at, item.length, capacity, &item.analysis,
                                                 item.glyphs.data(), item.clusters.data(), item.visual.data(),
                                                 &glyphCount);
                Failed(result))
                return result;
            // Trimmed to the glyphs that came out, because CPtoX and XtoCP pass the vector's size
            // as the glyph count.
            item.glyphs.resize(size_t(glyphCount));
            item.visual.resize(size_t(glyphCount));
            item.advances.resize(size_t(glyphCount));
            std::vector<GlyphOffset> offsets(static_cast<size_t>(glyphCount));
            AbcWidth abc;
            if (const HRESULT result = PlaceGlyphs(dc, &cache, item.glyphs.data(), glyphCount, item.visual.data(),
                                                   &item.analysis, item.advances.data(), offsets.data(), &abc);
                Failed(result))
                return result;
            item.x = x;
            item.width = abc.a + abc.b + abc.c;
            x += item.width;
            made->items_.push_back(std::move(item));
        }
        made->width_ = x;
    }
    *analysis = std::move(made);
    return S_OK;
}

HRESULT StringAnalysis::CPtoX(int32_t cp, bool trailing, int32_t* x) const
{
    if (x == nullptr) return E_INVALIDARG;
    *x = 0;
    if (items_.empty()) return S_OK;
    if (cp < 0) return CaretToX(-1, false, items_.front().length, int32_t(items_.front().glyphs.size()),
                                items_.front().clusters.data(), items_.front().visual.data(),
                                items_.front().advances.data(), items_.front().analysis, x);
    // The last item stands when cp lies past them all; cp - start is then at least its length,
    // which CaretToX answers with the far edge.
    const Item* item = &items_.back();
    for (const Item& candidate : items_)
        if (cp < candidate.start + candidate.length) {
            item = &candidate;
            break;
        }
    int32_t within = 0;
    const HRESULT result = CaretToX(cp - item->start, trailing, item->length, int32_t(item->glyphs.size()),
                                    item->clusters.data(), item->visual.data(), item->advances.data(), item->analysis,
                                    &within);
    if (Failed(result)) return result;
    *x = item->x + within;
    return S_OK;
}

HRESULT StringAnalysis::XtoCP(int32_t x, int32_t* cp, int32_t* trailing) const
{
    if (cp == nullptr || trailing == nullptr) return E_INVALIDARG;
    if (x < 0 || items_.empty()) {
        *cp = -1;
        *trailing = 1;
        return S_OK;
    }
    if (x >= width_) {
        *cp = visibleCount_;
        *trailing = 0;
        return S_OK;
    }
    for (const Item& item : items_) {
        // Items abut, so the first one ending beyond x holds it: with widths 30 and 20, x = 30
        // falls to the second item at its local 0.
        if (x >= item.x + item.width) continue;
        int32_t within = 0, edge = 0;
        const HRESULT result = XToCaret(x - item.x, item.length, int32_t(item.glyphs.size()), item.clusters.data(),
                                        item.visual.data(), item.advances.data(), item.analysis, &within, &edge);
        if (Failed(result)) return result;
        // Inside the item the caret is always on one of its characters.
        within = std::clamp(within, 0, item.length - 1);
        *cp = item.start + within;
        *trailing = edge;
        return S_OK;
    }
    *cp = visibleCount_;
    *trailing = 0;
    return S_OK;
}

}  // namespace Platform::Text
