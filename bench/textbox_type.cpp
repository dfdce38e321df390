// Typing: 10,000 characters typed one at a time into a text box (the key table, the
// insertion, the caret's scrolling over the shaped line) against appending them to a
// UTF-16 string and shaping the whole line after each, the least a box must do. Prints
// the ratio of the two times at the end; the goal is at most 3x.
#include "BenchRatio.h"
#include "UiBench.h"

#include "Resource/GraphicsResourceManager.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "ui/UIRoot.h"
#include "ui/controls/TextBox.h"
#include "ui/text/TextEditBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kCharacters = 10000;

const UI::FontDescription& Font()
{
    static const UI::FontDescription font(L"DejaVu Sans", false, false, 14, 1.0f, false);
    return font;
}

// The constructor brings up the font, the device resources, the screen and then the UI root. The
// destructor takes them down in reverse, and the root has to go first.
struct Setup {
    Setup()
    {
        if (auto bytes = Platform::ReadWholeFile(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
            Platform::AddFontMemResource(*bytes);
        Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
        resources.OnDeviceCreated(device);
        resources.OnDeviceReset(device);
        Bench::UseFullHdScreen();
        root = std::make_unique<UI::UIRoot>();
        // The literal holds 20 characters with its closing space, so i % 20 never reaches the
        // terminator: index 19 is that space and index 20 starts again at t.
        for (int i = 0; i < kCharacters; ++i) text.push_back(wchar_t(L"the quick grey wolf "[i % 20]));
    }
    ~Setup()
    {
        // Reset by hand, since members are destroyed only after this body, when the device
        // resources would already be gone.
        root.reset();
        Resource::GetGraphicsResourceManager().OnDeviceLost();
        Resource::GetGraphicsResourceManager().OnDeviceDestroyed();
    }
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root;
    std::wstring text;
};

Setup& On()
{
    static Setup setup;
    return setup;
}

void TypeIntoTextBox(benchmark::State& state)
{
    Setup& on = On();
    for (auto _ : state) {
        // A fresh box for each iteration, so typing starts from an empty line. The root frame's
        // children take it by raw pointer and Delete removes it below.
        auto* box = new UI::TextBox();
        box->SetSize(300, 24);
        box->SetFont(Font());
        on.root->GetRootFrame()->Children().Append(box);
        for (const wchar_t c : on.text) {
            UI::KeyEvent event;
            // The key stays the same for each event, spaces included; only the character changes.
            event.key = 65;
            event.character = uint16_t(c);
            box->OnKeyDown(event);
        }
        // A dropped keystroke would make the box look faster than it is, so both length and caret
        // must reach 10,000.
        if (box->TextLength() != kCharacters || box->Caret() != kCharacters) state.SkipWithError("not all typed");
        on.root->GetRootFrame()->Children().Delete(box);
    }
}

void AppendAndShape(benchmark::State& state)
{
    Setup& on = On();
    UI::FontDescription font;
    font.CopyFrom(Font());
    font.Acquire();
    for (auto _ : state) {
        std::u16string typed;
        std::unique_ptr<Platform::Text::StringAnalysis> analysis;
        for (const wchar_t c : on.text) {
            typed.push_back(char16_t(c));
            // Step n shapes n characters again, so one iteration shapes 10000 * 10001 / 2 =
            // 50,005,000 in total. The copy into a wide string is timed too.
            if (!UI::AnalyseScriptString(analysis, std::wstring(typed.begin(), typed.end()), &font))
                state.SkipWithError("shaping failed");
        }
        benchmark::DoNotOptimize(analysis);
        UI::FreeScriptString(analysis);
    }
}

// One iteration already covers all 10,000 characters. Fixing the count also adds "/iterations:1"
// to the reported name, which main has to repeat.
BENCHMARK(TypeIntoTextBox)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(AppendAndShape)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Builds the shared setup before the first run, so its cost stays out of the times.
    On();
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    const bool met = Bench::CompareRuns(reporter, "TypeIntoTextBox/iterations:1", "AppendAndShape/iterations:1",
                                        "10,000 characters typed into a text box", 3.0);
    return met ? 0 : 1;
}
