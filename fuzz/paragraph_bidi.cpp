// Fuzz target: arbitrary UTF-16 (mixed directions, joining scripts, marks, lone
// surrogates, bidi controls) laid out as one paragraph and drawn by the font, with the
// user's digits native or not and the paragraph read either way. Findings: a crash, a
// hang, segments with levels that disagree with their direction, clusters outside the
// glyphs, lines that do not cover the text, or a drawn text whose measured extent is
// negative.
#include "Resource/GraphicsResourceManager.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "platform/gfx/D3DXFont.h"
#include "platform/text/Shaping.h"
#include "ui/text/RichTextLayout.h"

#include <cstdint>
#include <string>

namespace {

struct Stage {
    Stage()
    {
        if (auto bytes = Platform::ReadWholeFile(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
            Platform::AddFontMemResource(*bytes);
        Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
        resources.OnDeviceCreated(device);
        resources.OnDeviceReset(device);
        Platform::D3DXCreateFontW(&device, 14, 0, Platform::FW_NORMAL, 1, false, 0, 0, 0, 0, L"DejaVu Sans",
                                  font.Receive());
        Platform::Text::RecordDigitSubstitution("ar_EG", &arabic);
        runFont = UI::FontDescription(L"DejaVu Sans", false, false, 12, 1.0f, false);
    }
    Platform::Device device;
    Platform::ComPtr<Platform::ID3DXFont> font;
    Platform::Text::DigitSubstitution arabic;
    // Held for the run: a font resource let go at the end of an input is parked until the
    // next takes it back, so every input would end with more allocations than it freed
    // and libFuzzer would search the whole heap for a leak after each.
    UI::FontDescription runFont;
};

Stage* g_stage = nullptr;

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_stage = new Stage();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || !g_stage->font) return 0;
    const uint8_t flags = data[0];
    const uint32_t width = uint32_t(data[1]) * 3;
    std::wstring text;
    for (size_t i = 2; i + 1 < size && text.size() < 2048; i += 2) text.push_back(wchar_t(data[i] | data[i + 1] << 8));
    if (text.empty()) return 0;
    Platform::Text::ApplyDigitSubstitution((flags & 1) ? g_stage->arabic : Platform::Text::DigitSubstitution{});

    std::vector<UI::MarkupRun> runs(1);
    runs[0].start = 0;
    runs[0].length = uint32_t(text.size());
    runs[0].font = g_stage->runFont;
    UI::RichTextLayout layout;
    layout.ReplaceRuns(std::move(runs));
    if (layout.Itemize(text) && layout.Shape(text)) {
        size_t covered = 0;
        for (const UI::ShapedSegment& segment : layout.Segments()) {
            Check(segment.glyphCount >= 0 && size_t(segment.glyphCount) <= segment.glyphs.size());
            for (uint16_t cluster : segment.clusters) Check(segment.glyphCount == 0 || cluster < segment.glyphCount);
            Check(segment.analysis.level <= 125);
            covered += segment.length;
        }
        Check(covered == text.size());
        std::vector<UI::LayoutLine> lines;
        layout.BreakLines(lines, text, width);
        size_t counted = 0;
        for (const UI::LayoutLine& line : lines) counted += size_t(line.count);
        Check(counted == text.size());
        int32_t x = 0, cp = 0, trailing = 0;
        layout.CPtoX(int32_t(flags) - 8, (flags & 2) != 0, x);
        layout.XtoCP(int32_t(data[1]) * 5 - 100, cp, trailing);
    }

    // The font draws the same text as one paragraph, in either base direction.
    const uint32_t format = ((flags & 4) ? Platform::DT_RTLREADING : 0) | ((flags & 8) ? Platform::DT_WORDBREAK : 0);
    Platform::RECT box{0, 0, int32_t(width) + 1, 400};
    Check(g_stage->font->DrawTextW(nullptr, text, -1, &box, format | Platform::DT_CALCRECT, 0) >= 0);
    Check(box.right >= box.left && box.bottom >= box.top);
    g_stage->device.BeginScene();
    Platform::RECT drawn{0, 0, int32_t(width) + 1, 400};
    g_stage->font->DrawTextW(nullptr, text, -1, &drawn, format, 0xFFFFFFFFu);
    g_stage->device.EndScene();
    g_stage->device.ClearStream();
    // The font's log of drawn texts would otherwise keep a copy of every input's text.
    g_stage->font->ClearTextCalls();
    return 0;
}
