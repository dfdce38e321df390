// A whole string itemised, broken and shaped in one font at once, for single-line edit
// fields: caret positions, hit tests and the logical attributes of every character.
// Items are placed side by side in text order; the characters of a right-to-left item run
// from its right edge.
#pragma once

#include "platform/text/Shaping.h"

#include <memory>
#include <vector>

namespace Platform::Text {

class StringAnalysis {
public:
    // Characters analysed, the terminating NUL included when it was given.
    int32_t CharCount() const { return int32_t(attributes_.size()); }
    const LogicalAttribute* LogicalAttributes() const { return attributes_.data(); }
    int32_t Width() const { return width_; }
    // cp outside [0, CharCount()) gives the near or far edge of the string.
    HRESULT CPtoX(int32_t cp, bool trailing, int32_t* x) const;
    // Left of the string: (-1, trailing); right of it: (the characters before a trailing
    // NUL, leading).
    HRESULT XtoCP(int32_t x, int32_t* cp, int32_t* trailing) const;

private:
    friend HRESULT AnalyseString(HDC, const wchar_t*, int32_t, int32_t, std::unique_ptr<StringAnalysis>*);
    struct Item {
        int32_t start = 0, length = 0, x = 0, width = 0;
        ScriptAnalysis analysis;
        std::vector<uint16_t> glyphs, clusters;
        std::vector<VisualAttribute> visual;
        std::vector<int32_t> advances;
    };
    std::vector<Item> items_;
    std::vector<LogicalAttribute> attributes_;
    int32_t width_ = 0;
    int32_t visibleCount_ = 0;
};

// Analyses text[0, length) in the font of the context; a last unit of NUL is counted but
// takes no room. E_INVALIDARG without a font context or for a negative length; a failure
// of shaping (more glyphs than `glyphCapacity` per item) is answered as it is.
HRESULT AnalyseString(HDC dc, const wchar_t* text, int32_t length, int32_t glyphCapacity,
                      std::unique_ptr<StringAnalysis>* analysis);
inline void FreeString(std::unique_ptr<StringAnalysis>* analysis)
{
    if (analysis != nullptr) analysis->reset();
}

}  // namespace Platform::Text
