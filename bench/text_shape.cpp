// Rich text layout: 1,000 mixed paragraphs (Latin words, bold and coloured spans, a
// Hebrew phrase in some, an Arabic one with numbers in others) itemised, shaped and broken into lines through the paragraph
// layout, against HarfBuzz shaping the same runs alone in the same fonts. Prints the
// ratio at the end; the goal is at most 2.5x.
#include "BenchRatio.h"

#include "Resource/GraphicsResourceManager.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "ui/text/MarkupFormatter.h"
#include "ui/text/RichTextLayout.h"

#include <benchmark/benchmark.h>
#include <hb.h>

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

void ShapingAlone(benchmark::State& state)
{
    Setup& on = On();
    hb_buffer_t* buffer = hb_buffer_create();
    std::vector<uint16_t> units;
    for (auto _ : state) {
        size_t glyphs = 0;
        for (const Paragraph& paragraph : on.paragraphs) {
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
        benchmark::DoNotOptimize(glyphs);
    }
    hb_buffer_destroy(buffer);
    state.SetItemsProcessed(int64_t(state.iterations()) * kParagraphs);
}
BENCHMARK(ShapingAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    return Bench::CompareRuns(reporter, "Layout", "ShapingAlone",
                              "1,000 mixed paragraphs laid out through the paragraph layout", 2.5)
               ? 0
               : 1;
}
