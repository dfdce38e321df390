// Layout loading: the sample gallery repeated to 1 MiB of UTF-16 text (each copy's
// top-level ids and templates renamed, so every copy loads; the sample images and the
// game's fonts from the build's content) read by LoadUiFile into a frame and let go.
// Goal: at most 4 times a plain tokenizer that reads the same file and takes its tokens,
// followed by the same controls made plainly, as a copy of the loaded tree, and let go: the
// load adds the keyword table and the grammar to the reading, tokenizing and making.
// The tokenizer alone, the older baseline, leaves out the controls and their properties
// (among them every label laying out its text) that the file asks for; its ratio is still
// printed.
#include "file/FileAccess.h"
#include "platform/Text.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"
#include "ui/layout/UiConstants.h"
#include "ui/layout/UiParser.h"

#include "BenchRatio.h"
#include "ContentPack.h"
#include "UiBench.h"
#include "WorkFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kTargetBytes = 1 << 20;
const std::filesystem::path kUi = std::filesystem::path(DKR_SOURCE_DIR) / "content/files/Metadata/UI";

// A sample layout's text after its byte-order mark, its includes and its marker.
std::wstring Body(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::wstring text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) text.push_back(wchar_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    const size_t marker = text.find(L"<DEFINITIONS>");
    return marker == std::wstring::npos ? std::wstring() : text.substr(marker + 13);
}

// The ids of the layout's top-level controls and templates: the first id after each line
// that begins one.
std::vector<std::wstring> TopLevelIds(const std::wstring& text)
{
    std::vector<std::wstring> ids;
    bool open = false;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(L'\n', at), text.size());
        const std::wstring_view line(text.data() + at, end - at);
        if (line.starts_with(L"begin ") || line.starts_with(L"template ")) open = true;
        if (const size_t id = line.find(L"id = "); open && id != std::wstring_view::npos) {
            const size_t from = id + 5, to = line.find(L';', from);
            if (to != std::wstring_view::npos) ids.emplace_back(line.substr(from, to - from));
            open = false;
        }
        at = end + 1;
    }
    return ids;
}

struct Setup {
    // The images the layouts name come from the build's content, as the game finds them;
    // the generated layout is the one file of the working folder.
    std::unique_ptr<Bench::ContentPack> pack;
    std::unique_ptr<Bench::WorkFolder> folder;
    size_t bytes = 0;
    // The file's controls once loaded, copied by the plain baseline.
    std::unique_ptr<UI::Frame> loaded;
};

Setup& GetSetup()
{
    static Setup setup = [] {
        Setup s;
        s.pack = std::make_unique<Bench::ContentPack>(DKR_CONTENT_PACK);
        s.folder = std::make_unique<Bench::WorkFolder>("dkr-bench-ui-parse-");
        Bench::RegisterGameFonts();
        UI::UIManager& manager = UI::GetUIManager();
        if (manager.LoadUISettings(L"Metadata/UI/UISettings.xml") != 0) std::printf("the UI settings did not load\n");
        manager.SetBaseResolution(1920, 1080);
        manager.SetScreenSize(1920, 1080);
        manager.UpdateScale();
        UI::SetUiLoadMessageStream(nullptr);
        // The sample images the gallery names.
        const std::wstring sheet = L"Art/2DArt/UIImages/SampleAtlas.dds";
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/Background1", sheet, 0, 0, 64, 64);
        for (const wchar_t* part : {L"TopLeft", L"Top", L"TopRight", L"Left", L"Right", L"BottomLeft", L"Bottom",
                                    L"BottomRight"})
            UI::RegisterImageDefinition(std::wstring(L"Art/2DArt/UIImages/Borders/Border2") + part, sheet, 0, 0, 16, 16);
        const std::wstring gallery = Body(kUi / "Test/Gallery.ui");
        std::wstring text = L"<DEFINITIONS>\n" + Body(kUi / "Common/Constants.ui");
        std::wstring alternatives;
        for (const std::wstring& id : TopLevelIds(gallery)) alternatives += (alternatives.empty() ? L"" : L"|") + id;
        const std::wregex names(L"\\b(" + alternatives + L")\\b");
        for (int copy = 0; text.size() * 2 < kTargetBytes; ++copy)
            text += std::regex_replace(gallery, names, L"$&_" + std::to_wstring(copy));
        const auto file = Bench::TextFile(text);
        std::ofstream(std::filesystem::current_path() / "Bench.ui", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        s.bytes = file.size();
        return s;
    }();
    return setup;
}

// The controls under a control.
int64_t CountControls(const UI::Control& control)
{
    int64_t count = 0;
    for (const UI::Control* child : control.Children().List()) count += 1 + CountControls(*child);
    return count;
}

// Loads the file into a fresh frame; returns the controls made, or -1 on failure.
int64_t LoadOnce()
{
    UI::ClearUiConstants();
    UI::Frame frame;
    try {
        frame.LoadUiFile(L"Bench.ui");
    } catch (const std::exception& error) {
        std::printf("the load failed: %s\n", error.what());
        return -1;
    }
    return CountControls(frame);
}

void LoadGallery(benchmark::State& state)
{
    GetSetup();
    for (auto _ : state) benchmark::DoNotOptimize(LoadOnce());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(GetSetup().bytes));
}
BENCHMARK(LoadGallery)->Unit(benchmark::kMillisecond);

bool IsWordChar(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'.';
}

// Reads the file as the loader does and cuts it into words, numbers, strings and
// single punctuation marks, skipping white space and comments; each token's text is kept.
size_t PlainTokenize()
{
    const auto stream = File::OpenFileStream(L"Bench.ui");
    std::wstring text{std::istreambuf_iterator<wchar_t>(*stream), std::istreambuf_iterator<wchar_t>()};
    size_t tokens = 0, i = 0;
    std::wstring token;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
            ++i;
            continue;
        }
        const size_t start = i;
        if (c == L'/' && i + 1 < text.size() && text[i + 1] == L'/') {
            while (i < text.size() && text[i] != L'\n') ++i;
            continue;
        }
        if (c == L'/' && i + 1 < text.size() && text[i + 1] == L'*') {
            const size_t end = text.find(L"*/", i + 2);
            i = end == std::wstring::npos ? text.size() : end + 2;
            continue;
        }
        if (c == L'"') {
            ++i;
            while (i < text.size() && !(text[i] == L'"' && text[i - 1] != L'\\')) ++i;
            ++i;
        } else if (IsWordChar(c)) {
            while (i < text.size() && IsWordChar(text[i])) ++i;
        } else {
            ++i;
        }
        token.assign(text, start, i - start);
        benchmark::DoNotOptimize(token.data());
        ++tokens;
    }
    return tokens;
}

void PlainTokenizer(benchmark::State& state)
{
    GetSetup();
    for (auto _ : state) benchmark::DoNotOptimize(PlainTokenize());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(GetSetup().bytes));
}
BENCHMARK(PlainTokenizer)->Unit(benchmark::kMillisecond);

// The tokens, then the loaded controls made again by copying the tree, and let go.
void PlainTokenizerAndCopy(benchmark::State& state)
{
    Setup& setup = GetSetup();
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainTokenize());
        std::unique_ptr<UI::Control> copy = setup.loaded->Clone();
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(setup.bytes));
}
BENCHMARK(PlainTokenizerAndCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The repeated gallery must load before its time means anything.
    GetSetup();
    const int64_t controls = LoadOnce();
    if (controls <= 0) return 1;
    GetSetup().loaded = std::make_unique<UI::Frame>();
    GetSetup().loaded->LoadUiFile(L"Bench.ui");
    if (CountControls(*GetSetup().loaded->Clone()) != controls) {
        std::printf("a copy of the loaded controls holds another number of controls\n");
        return 1;
    }
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    char text[96];
    std::snprintf(text, sizeof text, "loading %zu bytes of layout (%lld controls)", GetSetup().bytes,
                  static_cast<long long>(controls));
    Bench::CompareWithoutGoal(reporter, "LoadGallery", "PlainTokenizer", text);
    const bool met = Bench::CompareRuns(reporter, "LoadGallery", "PlainTokenizerAndCopy", text, 4.0);
    GetSetup().loaded.reset();
    return met ? 0 : 1;
}
