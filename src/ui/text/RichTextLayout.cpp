// Itemising, shaping, line breaking and hit testing of rich text.
#include "ui/text/RichTextLayout.h"

#include <algorithm>
#include <array>
#include <memory>

namespace UI {

namespace Text = Platform::Text;

// Turns plain text and its styled runs into shaped segments, and from those into lines, sizes and
// caret positions. Itemize splits the text into script items, BuildSegments cuts these at the run
// borders, and Shape fills in the glyphs and widths that BreakLines, CPtoX and XtoCP read. The
// order is therefore ReplaceRuns, Itemize, Shape and then the questions, with the same text each
// time, because segments hold offsets into it and not characters. Segments name their run by
// index, so new runs make them useless; their arrays are kept as spares for the next itemising.
void RichTextLayout::FreeSegments()
{
    for (MarkupRun& run : runs_) Text::FreeShapingCache(&run.cache);
    SpareSegments();
}

void RichTextLayout::SpareSegments()
{
    // Moving an element hands over the storage of its vectors, so the clear that follows drops
    // only emptied shells.
    spare_.insert(spare_.end(), std::make_move_iterator(segments_.begin()), std::make_move_iterator(segments_.end()));
    segments_.clear();
}

void RichTextLayout::ReplaceRuns(std::vector<MarkupRun> runs)
{
    // Must come before the assignment: the caches are freed through the old runs, and the segments
    // index those runs.
    FreeSegments();
    runs_ = std::move(runs);
}

bool RichTextLayout::Itemize(std::wstring_view text)
{
    // The upper bound keeps length + 1 further down within int32_t.
    if (text.empty() || text.size() > size_t(INT32_MAX) - 1) return false;
    const int32_t length = int32_t(text.size());
    int32_t count = 0;
    std::array<Text::ScriptItem, kStackItems> onStack;
    // One array slot is held back because BuildSegments reads items[k + 1] for the end of item k,
    // so an entry must exist after the last item.
    Platform::HRESULT result = Text::ItemizeText(text.data(), length, kStackItems - 1, onStack.data(), &count);
    if (!Platform::Failed(result)) {
        BuildSegments(text, onStack.data(), count);
        return true;
    }
    std::unique_ptr<Text::ScriptItem[]> onHeap;
    // Only a lack of room is tried again; any other failure ends the loop. A text of 100 units
    // gets one heap try with 128 items, as 128 > 101, while one of 200 may go on to 256.
    for (int32_t size = kStackItems * 2; result == Platform::E_OUTOFMEMORY && size > 0; size *= 2) {
        onHeap = std::make_unique<Text::ScriptItem[]>(size_t(size));
        result = Text::ItemizeText(text.data(), length, size - 1, onHeap.get(), &count);
        if (size > length + 1) break;  // room for one item per unit: no further growth can help
    }
    if (Platform::Failed(result)) return false;
    // Reached only on success, so a failed itemising leaves the earlier segments in place.
    BuildSegments(text, onHeap.get(), count);
    return true;
}

void RichTextLayout::BuildSegments(std::wstring_view text, const Text::ScriptItem* items, int32_t itemCount)
{
    // Done before the loop so that this call can take back the arrays of the segments it replaces.
    SpareSegments();
    segments_.reserve(size_t(std::max(itemCount, 0)));
    for (size_t r = 0; r < runs_.size(); ++r) {
        // The sum is made in 64 bits, so a large start plus a large length cannot wrap round and
        // seem to end early.
        const uint64_t runStart = runs_[r].start, runEnd = runStart + runs_[r].length;
        for (int32_t k = 0; k < itemCount; ++k) {
            const uint64_t itemStart = uint64_t(items[k].start), itemEnd = uint64_t(items[k + 1].start);
            // Runs [0,5) and [5,9) over items [0,3) and [3,9) give the segments [0,3), [3,5) and
            // [5,9). The result is ordered by run, then by item, so it follows the text as long as
            // the runs do.
            const uint64_t start = std::max(runStart, itemStart), end = std::min(runEnd, itemEnd);
            // Drops pairs that do not meet, and overlaps reaching past the text, which BreakText
            // would otherwise read beyond its end.
            if (start >= end || end > text.size()) continue;
            ShapedSegment segment;
            if (!spare_.empty()) {
                segment = std::move(spare_.back());
                spare_.pop_back();
                // A spare still holds the results of its former text. They are reset here, while
                // the vectors keep their capacity.
                segment.width = 0;
                segment.glyphCount = 0;
                segment.glyphs.clear();
                segment.advances.clear();
                segment.visual.clear();
                segment.offsets.clear();
            }
            segment.analysis = items[k].analysis;
            segment.run = uint32_t(r);
            segment.start = uint32_t(start);
            segment.length = uint32_t(end - start);
            segment.itemStart = uint32_t(itemStart);
            segment.itemLength = uint32_t(itemEnd - itemStart);
            // The per-character arrays get their size here. Shape writes into the clusters and
            // widths through raw pointers and does not resize them.
            segment.clusters.assign(segment.length, 0);
            segment.characterWidths.assign(segment.length, 0);
            segment.logical.assign(segment.length, {});
            Text::BreakText(text.data() + start, int32_t(segment.length), segment.analysis, segment.logical.data());
            segments_.push_back(std::move(segment));
        }
    }
}

void RichTextLayout::SplitClusterWidths(const uint16_t* clusters, int32_t length, const int32_t* advances,
                                        int32_t glyphCount, int32_t* widths)
{
    for (int32_t i = 0; i < length;) {
        int32_t j = i;
        while (j + 1 < length && clusters[j + 1] == clusters[i]) ++j;
        // A cluster entry with no glyph behind it counts as zero wide, which keeps the read inside
        // the advances.
        const int32_t advance = clusters[i] < glyphCount ? advances[clusters[i]] : 0;
        // Clusters {0, 0, 1} with advances {9, 6} give the widths 4, 4 and 6. The remainder is
        // dropped, so the shares may add up to less than the advance.
        for (int32_t k = i; k <= j; ++k) widths[k] = advance / (j - i + 1);
        i = j + 1;
    }
}

bool RichTextLayout::Shape(std::wstring_view text)
{
    if (text.empty()) return false;
    for (ShapedSegment& segment : segments_) {
        // Segments can be older than the text or runs now in hand, so index and range are checked
        // before either is read.
        if (segment.run >= runs_.size() || uint64_t(segment.start) + segment.length > text.size()) return false;
        MarkupRun& run = runs_[segment.run];
        Platform::ID3DXFont* font = run.font.LoadedFont();
        if (font == nullptr) return false;
        const int32_t length = int32_t(segment.length);
        // Allows one and a half glyphs per character plus 16, so 10 characters get room for 31.
        // The arrays keep this full size afterwards: glyphCount, not size(), tells how many
        // entries are filled.
        const int32_t capacity = length * 3 / 2 + 16;
        segment.glyphs.assign(size_t(capacity), 0);
        segment.visual.assign(size_t(capacity), {});
        segment.advances.assign(size_t(capacity), 0);
        segment.offsets.assign(size_t(capacity), {});
        // First from the cache alone; the font's context only when the cache is empty.
        Platform::HRESULT result = Platform::E_FAIL;
        for (Platform::HDC dc : {Platform::HDC(nullptr), font->GetDC()}) {
            result = Text::ShapeText(dc, &run.cache, text.data() + segment.start, length, capacity,
                                     &segment.analysis, segment.glyphs.data(), segment.clusters.data(),
                                     segment.visual.data(), &segment.glyphCount);
            if (result != Text::E_PENDING) break;
        }
        if (Platform::Failed(result)) return false;
        Text::AbcWidth abc;
        // Placing can also report E_PENDING, so it gets the same two tries as shaping.
        for (Platform::HDC dc : {Platform::HDC(nullptr), font->GetDC()}) {
            result = Text::PlaceGlyphs(dc, &run.cache, segment.glyphs.data(), segment.glyphCount,
                                       segment.visual.data(), &segment.analysis, segment.advances.data(),
                                       segment.offsets.data(), &abc);
            if (result != Text::E_PENDING) break;
        }
        if (Platform::Failed(result)) return false;
        // The ABC widths add up to the advance of the whole segment. PickSegment sums these to
        // find where each segment begins.
        segment.width = abc.a + abc.b + abc.c;
        SplitClusterWidths(segment.clusters.data(), length, segment.advances.data(), segment.glyphCount,
                           segment.characterWidths.data());
    }
    return true;
}

void RichTextLayout::BreakLines(std::vector<LayoutLine>& lines, std::wstring_view text, uint32_t wrapWidth) const
{
    const size_t firstLine = lines.size();
    // One line exists from the start, so lines.back() is valid even when there are no characters.
    lines.push_back({});
    struct Character {
        uint32_t segment, index;
    };
    std::vector<Character> order;
    // Flattening the segments lets a line cross their borders. From here k counts in this list,
    // while position(k) gives the index in the text.
    for (uint32_t s = 0; s < segments_.size(); ++s)
        for (uint32_t i = 0; i < segments_[s].length; ++i) order.push_back({s, i});
    auto position = [&](size_t k) { return int32_t(segments_[order[k].segment].start + order[k].index); };
    auto width = [&](size_t k) {
        const ShapedSegment& segment = segments_[order[k].segment];
        return order[k].index < segment.characterWidths.size() ? segment.characterWidths[order[k].index] : 0;
    };
    auto white = [&](size_t k) {
        const ShapedSegment& segment = segments_[order[k].segment];
        return order[k].index < segment.logical.size() && segment.logical[order[k].index].whiteSpace;
    };

    size_t lineFirst = 0;  // index into `order` of the last line's first character
    for (size_t k = 0; k < order.size(); ++k) {
        const int32_t ch = position(k);
        // The line feed is counted in the line it opens: "ab\ncd" gives a line at 0 with 2
        // characters and one at 2 with 3.
        if (size_t(ch) < text.size() && text[size_t(ch)] == L'\n') {
            const LayoutLine& last = lines.back();
            lines.push_back({last.start + last.count, 0, 0, 0, 0});
            lineFirst = k;
        }
        LayoutLine& line = lines.back();
        line.count += 1;
        line.width += width(k);
        // White space never causes a break itself, so spaces at the end of a line may hang past
        // wrapWidth.
        if (wrapWidth == 0 || white(k) || line.width <= 0 || uint32_t(line.width) <= wrapWidth) continue;
        size_t space = k;
        while (space > lineFirst && !white(space - 1)) --space;
        if (space > lineFirst) {
            // Ends after the white space; the characters after it start the next line.
            const size_t w = space - 1;
            // With "ab cd", 10 pixels a character and a wrap width of 40, the d makes 50. The walk
            // back stops after the space, so this line keeps 3 characters and 30 pixels, and the
            // next starts at 3.
            line.count = int32_t(w - lineFirst + 1);
            line.width = 0;
            for (size_t m = lineFirst; m <= w; ++m) line.width += width(m);
            lines.push_back({position(w) + 1, 0, 0, 0, 0});
            lineFirst = w + 1;
            // The loop's increment moves on to w + 1, so characters already counted beyond the
            // break are counted afresh in the new line.
            k = w;
        } else if (line.count > 1) {
            line.count -= 1;
            line.width -= width(k);
            lines.push_back({ch, 0, 0, 0, 0});
            lineFirst = k;
            // Visits this character again as the first of the new line. The test for more than one
            // character is what ends this: a single character wider than wrapWidth stays where it
            // is.
            --k;
        }
    }

    for (size_t l = firstLine; l < lines.size(); ++l) {
        LayoutLine& line = lines[l];
        // An empty line is treated as one character long so that it still finds a segment: in
        // "\nab" the first line has no characters but takes the height of the segment holding
        // index 0.
        const int64_t from = line.start, to = int64_t(line.start) + std::max(line.count, 1);
        line.height = 0;
        line.ascent = 0;
        for (const ShapedSegment& segment : segments_) {
            if (int64_t(segment.start) >= to || int64_t(segment.start) + segment.length <= from) continue;
            int32_t height = 1, ascent = 1;
            if (segment.run < runs_.size()) {
                const auto& font = runs_[segment.run].font.Font();
                if (runs_[segment.run].font.LoadedFont() != nullptr) {
                    height = font->MetricHeight();
                    ascent = font->Ascent();
                }
            }
            // The comparison is strict, so among fonts of equal height the first segment's ascent
            // stays.
            if (height > line.height) {
                line.height = height;
                line.ascent = ascent;
            }
        }
    }
}

TextSize RichTextLayout::Measure(std::wstring_view text, int32_t lastIndex, uint32_t wrapWidth) const
{
    if (text.empty() || segments_.empty() || runs_.empty()) return {};
    // One list for the process, overwritten by every call (main thread only).
    static std::vector<LayoutLine> lines = [] {
        std::vector<LayoutLine> made;
        made.reserve(1000);
        return made;
    }();
    lines.clear();
    // lastIndex is only compared with -1, which leaves the list empty and the size (0, 0).
    if (lastIndex != -1) BreakLines(lines, text, wrapWidth);
    TextSize size;
    for (const LayoutLine& line : lines) {
        size.width = std::max(size.width, line.width);
        size.height += line.height;
    }
    return size;
}

namespace {

// The first segment `holds` accepts (given the widths of the segments before it), else
// the last one; with the widths of the segments before the one chosen.
template <class Holds>
std::pair<const ShapedSegment*, int32_t> PickSegment(const std::vector<ShapedSegment>& segments, Holds holds)
{
    int32_t sum = 0;
    // The last segment is never tested, being the answer when the others refuse. The list must not
    // be empty, or back() has nothing to return.
    for (size_t s = 0; s + 1 < segments.size(); ++s) {
        if (holds(segments[s], sum)) return {&segments[s], sum};
        sum += segments[s].width;
    }
    return {&segments.back(), sum};
}

}  // namespace

bool RichTextLayout::CPtoX(int32_t cp, bool trailing, int32_t& x) const
{
    x = 0;
    if (segments_.empty()) return false;
    const auto [segment, before] = PickSegment(segments_, [cp](const ShapedSegment& s, int32_t) {
        return cp >= 0 && uint32_t(cp) >= s.start && uint32_t(cp) - s.start < s.length;
    });
    if (segment->clusters.size() != segment->length) return false;
    int32_t within = 0;
    // The position is passed relative to the segment: with the last one starting at 6 and 4 long,
    // cp 10 becomes 4, its end.
    if (Platform::Failed(Text::CaretToX(int32_t(int64_t(cp) - segment->start), trailing, int32_t(segment->length),
                                        segment->glyphCount, segment->clusters.data(), segment->visual.data(),
                                        segment->advances.data(), segment->analysis, &within)))
        return false;
    x = before + within;
    return true;
}

bool RichTextLayout::XtoCP(int32_t x, int32_t& cp, int32_t& trailing) const
{
    cp = 0;
    trailing = 0;
    if (segments_.empty()) return false;
    // Spans are half open, so an x on a border belongs to the segment on its right: with widths 30
    // and 20, x 30 is offset 0 of the second.
    const auto [segment, before] = PickSegment(
        segments_, [x](const ShapedSegment& s, int32_t sum) { return x >= sum && int64_t(x) < int64_t(sum) + s.width; });
    if (segment->clusters.size() != segment->length) return false;
    int32_t within = 0, edge = 0;
    if (Platform::Failed(Text::XToCaret(x - before, int32_t(segment->length), segment->glyphCount,
                                        segment->clusters.data(), segment->visual.data(), segment->advances.data(),
                                        segment->analysis, &within, &edge)))
        return false;
    cp = within + int32_t(segment->start);
    trailing = edge;
    return true;
}

}  // namespace UI
