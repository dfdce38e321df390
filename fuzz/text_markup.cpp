// Fuzz target: arbitrary bytes as UTF-16 markup (deep nesting, lone braces and angle
// brackets), as a named colours file, and the parsed runs laid out in DejaVu Sans at a
// width from the input. Findings: a crash, a hang, an exception other than the colour
// file's own, runs outside the plain text, glyph indexes outside the shaped buffers, or
// lines that do not cover the text exactly.
#include "Resource/Exception.h"
#include "Resource/GraphicsResourceManager.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "ui/text/MarkupFormatter.h"
#include "ui/text/RichTextLayout.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace {

struct Fonts {
    Fonts()
    {
        if (auto bytes = Platform::ReadWholeFile(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
            Platform::AddFontMemResource(*bytes);
        Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
        resources.OnDeviceCreated(device);
        resources.OnDeviceReset(device);
        base = UI::FontDescription(L"DejaVu Sans", false, false, 12, 1.0f, false);
    }
    Platform::Device device;
    // Held for the run: a font resource let go at the end of an input is parked until the
    // next takes it back, so every input would end with more allocations than it freed
    // and libFuzzer would search the whole heap for a leak after each.
    UI::FontDescription base;
};

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

// Made once, before the first input: its time is no input's (nor under -timeout).
Fonts& TheFonts()
{
    static Fonts fonts;
    return fonts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TheFonts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fonts& fonts = TheFonts();
    if (size < 2) return 0;
    const uint32_t width = uint32_t(data[0]) * 4;
    std::wstring units;
    for (size_t i = 2; i + 1 < size; i += 2) units.push_back(wchar_t(data[i] | data[i + 1] << 8));

    std::wistringstream stream(units);
    try {
        UI::ReadNamedColours(stream, L"Metadata/UI/named_colours.txt");
    } catch (const Resource::Exception&) {
        // an invalid colour value: the file's own error
    }

    UI::MarkupFormatter formatter;
    formatter.SetBaseFont(fonts.base, 0xFFFFFFFFu, 0);
    std::vector<UI::MarkupRun> runs;
    std::wstring plain;
    formatter.Parse(runs, plain, units);
    Check(!runs.empty() && plain.size() <= units.size());
    for (const UI::MarkupRun& run : runs) Check(uint64_t(run.start) + run.length <= plain.size());
    // A size of 0 or a face without a font makes shaping refuse, which is fine; keep the
    // text shapeable by giving every run the base font when the byte says so.
    if (data[1] & 1)
        for (UI::MarkupRun& run : runs) run.font = formatter.BaseStyle().font;

    UI::RichTextLayout layout;
    layout.ReplaceRuns(std::move(runs));
    if (plain.empty() || !layout.Itemize(plain)) return 0;
    if (!layout.Shape(plain)) return 0;
    size_t covered = 0;
    for (const UI::ShapedSegment& segment : layout.Segments()) {
        Check(segment.glyphCount >= 0 && size_t(segment.glyphCount) <= segment.glyphs.size());
        for (uint16_t cluster : segment.clusters) Check(segment.glyphCount == 0 || cluster < segment.glyphCount);
        covered += segment.length;
    }
    std::vector<UI::LayoutLine> lines;
    layout.BreakLines(lines, plain, width);
    Check(!lines.empty() && lines.front().start == 0);
    size_t counted = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        counted += size_t(lines[l].count);
        if (l + 1 < lines.size()) Check(lines[l + 1].start == lines[l].start + lines[l].count);
    }
    Check(counted == covered && covered == plain.size());
    int32_t x = 0, cp = 0, trailing = 0;
    layout.CPtoX(int32_t(data[1]), false, x);
    layout.XtoCP(int32_t(data[0]) * 3 - 50, cp, trailing);
    layout.Measure(plain, int32_t(plain.size()) - 1, width);
    return 0;
}
