// The markup of rich labels: spans written <tag>{text} that change the face, size, bold,
// italic and the text, background, outline and shadow colours, and nest. "<" opens a tag
// only when a ">" and then "{" follow; "}" closes the innermost span; an unmatched "}"
// ends tag reading (the rest is plain text). Tag and colour names come from two tables
// built on the first parse from a built-in list and "Metadata/UI/named_colours.txt".
#pragma once

#include "ui/text/TextStyle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace UI {

// A removed stretch of the markup: a tag with its "{", or a "}".
struct MarkupRange {
    size_t start = 0;
    size_t length = 0;
};

struct MarkupToken {
    bool isTag = true;
    std::wstring text;
};

// Spans nest at most this deep; a tag beyond it and everything after it stay plain text.
constexpr size_t kMaxMarkupDepth = 256;

// From `position`: the next "<" or "}" (position npos and length 0 when there is none).
// A "}" has length 1; a complete tag "<text>{" its whole length, and both are appended to
// `removed`. A "<" that does not start a complete tag is a tag token of length 0 with no
// text, at its position.
MarkupToken ScanMarkupToken(std::wstring_view text, std::vector<MarkupRange>& removed, size_t& position,
                            size_t& length);
// Tag text into (name, value) pairs: white space separates pairs, ":" starts the value,
// quotes keep spaces and colons, a backslash before a delimiter keeps it in the word.
std::vector<std::pair<std::wstring, std::wstring>> SplitMarkupTag(std::wstring_view tag);
// Applies one pair through the alias table and the tag handlers; unknown names and
// refused values change nothing.
void ApplyMarkupPair(TextStyle& style, const std::wstring& name, const std::wstring& value);
// "channels(n,n,...)" with the channels named by a, r, g, b (at most four), or, without
// "(", red, green and blue from the second character on. Every number must be a whole
// decimal number (its low 8 bits are used); anything else is refused and the colour
// stays as it was. The target is picked by the tag name.
bool ParseColourValue(const std::wstring& name, TextStyle& style, std::wstring_view value);
// "+n", "-n" (refused when n is above the size) or "n", n an unsigned 16-bit number.
bool ApplySizeValue(std::wstring_view value, TextStyle& style);

void BuildMarkupTables();
// A later registration of a name replaces the earlier one.
void RegisterNamedColour(const std::wstring& name, const std::wstring& value);
// Words taken two at a time, name then value; each pair of non-empty words is registered
// and its value checked: an invalid one raises Resource::Exception named `fileName`.
void ReadNamedColours(std::wistream& in, const std::wstring& fileName);

class MarkupFormatter {
public:
    virtual ~MarkupFormatter() = default;

    // Replaces both outputs: the plain text and its runs in text order (never none).
    virtual void Parse(std::vector<MarkupRun>& runs, std::wstring& plain, const std::wstring& markup);
    virtual void SetScale(float scale);
    virtual void SetBaseFont(const FontDescription& font, uint32_t colour, uint32_t backgroundColour);

    const TextStyle& BaseStyle() const { return base_; }
    // Counts as a change of the style: the caller may write through it.
    TextStyle& BaseStyle()
    {
        ++generation_;
        return base_;
    }
    // Grows with every change of the base style or scale (and every writable look at
    // the style): text laid out under one generation looks the same under it again.
    uint64_t Generation() const { return generation_; }

private:
    TextStyle base_;
    uint64_t generation_ = 0;
};

// Text shown as typed: the whole markup is one run in the base style and no tag is read.
class PlainTextFormatter : public MarkupFormatter {
public:
    void Parse(std::vector<MarkupRun>& runs, std::wstring& plain, const std::wstring& markup) override;
};

// A stretch of a plain text in one colour.
struct ColouredRun {
    size_t start = 0;
    size_t length = 0;
    uint32_t colour = 0;
    bool operator==(const ColouredRun&) const = default;
};

// Text shown as it stands (no tag is read) in the colours the colouring gives its
// stretches, in text order; the rest in the base style. Text that holds names from
// the network is shown this way.
class ColouredTextFormatter : public MarkupFormatter {
public:
    using Colouring = std::function<std::vector<ColouredRun>(const std::wstring& text)>;
    explicit ColouredTextFormatter(Colouring colouring) : colouring_(std::move(colouring)) {}
    void Parse(std::vector<MarkupRun>& runs, std::wstring& plain, const std::wstring& markup) override;

private:
    Colouring colouring_;
};

}  // namespace UI
