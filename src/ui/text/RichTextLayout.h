// The paragraph layout of rich text: the plain text is split into script items, every
// overlap of a run with an item becomes a segment that is broken, shaped and placed in
// the run's font, and the segments give the widths from which lines are broken and the
// positions carets and clicks need. All measures are in pixels of the run fonts. The
// plain text is not kept: every operation receives it.
#pragma once

#include "platform/text/Shaping.h"
#include "ui/text/TextStyle.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace UI {

struct ShapedSegment {
    Platform::Text::ScriptAnalysis analysis;
    uint32_t run = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    uint32_t itemStart = 0;
    uint32_t itemLength = 0;
    int32_t width = 0;
    // Per glyph, in drawing order.
    std::vector<uint16_t> glyphs;
    std::vector<int32_t> advances;
    std::vector<Platform::Text::VisualAttribute> visual;
    std::vector<Platform::Text::GlyphOffset> offsets;
    int32_t glyphCount = 0;
    // Per character: its cluster's first glyph, its share of the cluster's width.
    std::vector<uint16_t> clusters;
    std::vector<int32_t> characterWidths;
    std::vector<Platform::Text::LogicalAttribute> logical;
};

struct LayoutLine {
    int32_t start = 0;
    int32_t count = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t ascent = 0;
};

struct TextSize {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const TextSize&, const TextSize&) = default;
};

class RichTextLayout {
public:
    // Items are first itemised into a buffer of this many on the stack (each is made
    // afresh on every itemising, so a large buffer costs every text, however short).
    static constexpr int32_t kStackItems = 64;

    const std::vector<MarkupRun>& Runs() const { return runs_; }
    std::vector<MarkupRun>& Runs() { return runs_; }
    const std::vector<ShapedSegment>& Segments() const { return segments_; }
    // Frees every run's shaping cache and the segments, then takes the new runs.
    void ReplaceRuns(std::vector<MarkupRun> runs);

    // Items and segments with their logical attributes; false for no text or a failure.
    bool Itemize(std::wstring_view text);
    void BuildSegments(std::wstring_view text, const Platform::Text::ScriptItem* items, int32_t itemCount);
    // Glyphs, advances and widths; false for no text, a run without a ready font or a
    // failure of shaping.
    bool Shape(std::wstring_view text);
    // Appends the lines (the caller clears the list): breaks after the last white space
    // that keeps a line within `wrapWidth` (0: no wrapping), inside a word that alone is
    // wider, and before every line feed. Each line is as tall as the tallest font among
    // the segments it holds.
    void BreakLines(std::vector<LayoutLine>& lines, std::wstring_view text, uint32_t wrapWidth) const;
    // The widest line and the sum of the line heights; (0, 0) for no text, no segments
    // or no runs. `lastIndex` is the index of the text's last character (-1: empty).
    TextSize Measure(std::wstring_view text, int32_t lastIndex, uint32_t wrapWidth) const;
    // The text as one line: x of a caret at cp in the segment holding it (the last one for
    // cp at or past the end); false with x 0 when nothing is shaped.
    bool CPtoX(int32_t cp, bool trailing, int32_t& x) const;
    // The character under x in the segment whose span holds it (the last one for an x
    // outside every span); false with (0, 0) when nothing is shaped.
    bool XtoCP(int32_t x, int32_t& cp, int32_t& trailing) const;

    // Each character of a cluster (equal entries of the map) gets the advance of the
    // cluster's first glyph divided by its character count, in whole pixels.
    static void SplitClusterWidths(const uint16_t* clusters, int32_t length, const int32_t* advances,
                                   int32_t glyphCount, int32_t* widths);

private:
    void FreeSegments();
    // Moves the segments to the spares.
    void SpareSegments();

    std::vector<MarkupRun> runs_;
    std::vector<ShapedSegment> segments_;
    // Segments no longer used, their arrays kept: a label laying its text out again, or a
    // layout serving paragraph after paragraph, takes them up in place of new arrays for
    // every segment.
    std::vector<ShapedSegment> spare_;
};

}  // namespace UI
