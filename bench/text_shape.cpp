// Rich text layout: 1,000 mixed paragraphs (Latin words, bold and coloured spans, a
// Hebrew phrase in some, an Arabic one with numbers in others) itemised, shaped and broken
// into lines through the paragraph layout. Goal: at most 2.5 times the same paragraphs'
// bidirectional levels and character, word and line breaks found by ICU over each whole
// paragraph, and HarfBuzz shaping their runs in the same fonts: the layout finds the
// same levels, stops and breaks before it shapes. HarfBuzz shaping the runs alone, the
// older baseline, leaves out the itemising and the breaks; its ratio is still printed.
#include "BenchRatio.h"

#include "Resource/GraphicsResourceManager.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "ui/text/MarkupFormatter.h"
#include "ui/text/RichTextLayout.h"

#include <benchmark/benchmark.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kParagraphs = 1000;

struct Paragraph {
    std::wstring plain;
    std::vector<UI::MarkupRun> runs;
};

struct Setup {
    Setup()
    {
        if (auto bytes = Platform::ReadWholeFile(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
            Platform::AddFontMemResource(*bytes);
        if (auto bytes = Platform::ReadWholeFile(L"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"))
            Platform::AddFontMemResource(*bytes);
        Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
        resources.OnDeviceCreated(device);
        resources.OnDeviceReset(device);
        UI::MarkupFormatter formatter;
        formatter.SetBaseFont(UI::FontDescription(L"DejaVu Sans", false, false, 14, 1.0f, false), 0xFFFFFFFFu, 0);
        static const wchar_t* const kWords[] = {L"the", L"quick", L"grey", L"wolf", L"runs", L"over", L"frozen",
                                                L"hills", L"under", L"a", L"pale", L"moon"};
        for (int p = 0; p < kParagraphs; ++p) {
            std::wstring markup;
            for (int w = 0; w < 24; ++w) {
                const std::wstring word = kWords[(p * 7 + w * 5) % 12];
                if (w % 9 == 4) markup += L"<b>{" + word + L"} ";
                else if (w % 11 == 7) markup += L"<colour:rgb(255,90,80)>{" + word + L"} ";
                else markup += word + L" ";
            }
            if (p % 3 == 0) markup += L"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD end.";
            if (p % 3 == 1) markup += L"\u0644\u0627 \u0633\u0644\u0627\u0645 2026 \u0627\u0644\u0645\u0631\u062D\u0644\u0629 12 end.";
            Paragraph paragraph;
            formatter.Parse(paragraph.runs, paragraph.plain, markup);
            paragraphs.push_back(std::move(paragraph));
        }
    }
    Platform::Device device;
    std::vector<Paragraph> paragraphs;
};

Setup& On()
{
    static Setup setup;
    return setup;
}

void Layout(benchmark::State& state)
{
    Setup& on = On();
    std::vector<UI::LayoutLine> lines;
    UI::RichTextLayout layout;
    for (auto _ : state) {
        size_t total = 0;
        for (const Paragraph& paragraph : on.paragraphs) {
            layout.ReplaceRuns(paragraph.runs);
            if (!layout.Itemize(paragraph.plain) || !layout.Shape(paragraph.plain)) state.SkipWithError("layout failed");
            lines.clear();
            layout.BreakLines(lines, paragraph.plain, 300);
            total += lines.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParagraphs);
}
BENCHMARK(Layout)->Unit(benchmark::kMillisecond);

// The paragraphs' runs shaped by HarfBuzz; with breaks, each paragraph's levels and its
// character, word and line breaks found by ICU first.
void Shaping(benchmark::State& state, bool breaks)
{
    Setup& on = On();
    hb_buffer_t* buffer = hb_buffer_create();
    UErrorCode error = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_open();
    UBreakIterator* iterators[] = {ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &error),
                                   ubrk_open(UBRK_WORD, "", nullptr, 0, &error),
                                   ubrk_open(UBRK_LINE, "", nullptr, 0, &error)};
    if (U_FAILURE(error)) state.SkipWithError("no break iterators");
    std::vector<uint16_t> units;
    for (auto _ : state) {
        size_t glyphs = 0, stops = 0;
        for (const Paragraph& paragraph : on.paragraphs) {
            if (breaks && !U_FAILURE(error)) {
                std::vector<UChar> text(paragraph.plain.begin(), paragraph.plain.end());
                const auto length = static_cast<int32_t>(text.size());
                ubidi_setPara(bidi, text.data(), length, UBIDI_DEFAULT_LTR, nullptr, &error);
                benchmark::DoNotOptimize(ubidi_getLevels(bidi, &error));
                for (UBreakIterator* iterator : iterators) {
                    ubrk_setText(iterator, text.data(), length, &error);
                    for (int32_t at = ubrk_first(iterator); at != UBRK_DONE; at = ubrk_next(iterator)) ++stops;
                }
            }
            for (const UI::MarkupRun& run : paragraph.runs) {
                hb_font_t* font = run.font.LoadedFont()->ShapingFont();
                units.assign(paragraph.plain.begin() + run.start, paragraph.plain.begin() + run.start + run.length);
                hb_buffer_clear_contents(buffer);
                hb_buffer_add_utf16(buffer, units.data(), int(units.size()), 0, int(units.size()));
                hb_buffer_guess_segment_properties(buffer);
                hb_shape(font, buffer, nullptr, 0);
                glyphs += hb_buffer_get_length(buffer);
            }
        }
        benchmark::DoNotOptimize(glyphs + stops);
    }
    for (UBreakIterator* iterator : iterators) ubrk_close(iterator);
    ubidi_close(bidi);
    hb_buffer_destroy(buffer);
    state.SetItemsProcessed(int64_t(state.iterations()) * kParagraphs);
}
void ShapingAlone(benchmark::State& state) { Shaping(state, false); }
void BreaksAndShaping(benchmark::State& state) { Shaping(state, true); }
BENCHMARK(ShapingAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BreaksAndShaping)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "Layout", "ShapingAlone",
                              "1,000 mixed paragraphs laid out through the paragraph layout");
    return Bench::CompareRuns(reporter, "Layout", "BreaksAndShaping",
                              "1,000 mixed paragraphs laid out through the paragraph layout", 2.5)
               ? 0
               : 1;
}
