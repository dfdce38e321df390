// Scrolling a list: a list box of 10,000 rows scrolled through its whole length one row
// at a time (the wheel's path: the scroll bar moves, the list draws from its position),
// each step one frame drawn through UIRoot::Render on the headless device, against
// drawing the same frames from an array: the background, the selection bar and the text
// of the same visible rows at the same places. Prints the ratio of the two times; the
// goal is at most 2x.
#include "platform/Device.h"
#include "platform/gfx/D3DXFont.h"
#include "ui/DrawHelpers.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/ListBox.h"

#include "BenchRatio.h"
#include "UiBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;
constexpr int32_t kRows = 10000;
constexpr uint16_t kFontSize = 16;

struct Scene {
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root;
    UI::ListBox* list = nullptr;
    std::vector<std::wstring> texts;
    UI::ImageReference background;
    UI::ImageReference selection;
};

Scene& GetScene()
{
    static Scene scene;
    static const bool made = [] {
        scene.root = Bench::StartUiScreen(scene.device, DKR_SOURCE_DIR, kWidth, kHeight);
        if (!scene.root) return false;
        auto list = std::make_unique<UI::ListBox>();
        list->SetScaleMode(UI::kScaleNone);
        list->SetPosition(200.0f, 100.0f);
        list->SetSize(400.0f, 800.0f);
        list->SetFont(UI::FontDescription(L"DejaVu Sans", false, false, kFontSize, 1.0f, false));
        list->GetSelectionColourInterface()->SetSelectionColour(0xFFFFFFFFu);
        scene.list = list.get();
        scene.root->GetRootFrame()->Children().Append(list.release());
        for (int32_t i = 0; i < kRows; ++i) {
            scene.texts.push_back(L"Row " + std::to_wstring(i) + L" of the long list");
            scene.list->AddItem(scene.texts.back(), i);
        }
        scene.list->SetCurrentIndex(kRows / 2);
        scene.list->ListScrollbar()->step = 1;
        scene.background = UI::GetImageReference(L"imgListBoxMain");
        scene.selection = UI::GetImageReference(L"imgListBoxSelection");
        scene.root->Update(16);
        return scene.list->GetFont().LoadedFont() != nullptr && scene.list->RowHeight() == kFontSize;
    }();
    if (!made) std::abort();
    return scene;
}

// One frame around the drawing.
template <class Draw> void Frame(Scene& s, Draw&& draw)
{
    s.device.BeginScene();
    s.device.Clear(Platform::D3DCLEAR_TARGET, 0xFF101010u, 1.0f, 0);
    draw();
    s.device.EndScene();
    s.device.Present();
}

// The list scrolled from its top to its end by the wheel's one-row steps, a frame each.
void ScrollList(benchmark::State& state)
{
    Scene& s = GetScene();
    UI::Scrollbar& bar = *s.list->ListScrollbar();
    UI::MouseEvent wheel;
    wheel.wheelLines = 1;
    int64_t frames = 0;
    for (auto _ : state) {
        bar.SetPosition(0);
        const int32_t end = bar.maximum - bar.page;
        while (bar.position < end) {
            s.list->OnMouseWheel(wheel);
            Frame(s, [&] { s.root->Render(); });
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(ScrollList)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same frames drawn straight from the array of texts: the background, then from each
// position the rows that fit, the current one on its selection bar.
void DrawRowsFromArray(benchmark::State& state)
{
    Scene& s = GetScene();
    const UI::ListBox& list = *s.list;
    const UI::IntRect text = list.TextRect(), inner = list.InnerRect();
    const int32_t page = list.ListScrollbar()->page, end = kRows - page, current = list.current_index;
    UI::SpriteBatch& batch = UI::GetUIManager().GetSpriteBatch();
    UI::DrawContext context{{0.0f, 0.0f}, {1.0f, 1.0f}, &batch};
    const UI::PointF position = list.GetScreenPosition();
    int64_t frames = 0;
    for (auto _ : state) {
        for (int32_t first = 1; first <= end; ++first) {
            Frame(s, [&] {
                batch.Begin();
                UI::DrawImageSized(s.background, context, position.x, position.y, list.GetWidth(), list.GetHeight());
                float top = static_cast<float>(text.top);
                for (int32_t row = first; row < first + page; ++row) {
                    const UI::RectF rect{static_cast<float>(text.left), top, static_cast<float>(text.right),
                                         top + kFontSize};
                    uint32_t colour = list.GetForegroundColour();
                    if (row == current) {
                        UI::DrawImageSized(s.selection, context, static_cast<float>(inner.left), top,
                                           static_cast<float>(inner.right - inner.left), kFontSize);
                        colour = 0xFFFFFFFFu;
                    }
                    UI::DrawText(context, list.GetFont(), s.texts[static_cast<size_t>(row)], -1, rect,
                                 Platform::DT_SINGLELINE, colour, 0, 0);
                    top += kFontSize;
                }
                batch.End();
            });
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(DrawRowsFromArray)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The controls hold fonts and textures of the graphics resources: they go before those
// do at exit.
void TearDown(Scene& scene)
{
    scene.root.reset();
    scene.background = {};
    scene.selection = {};
    Bench::StopUiDevice();
}

int main(int argc, char** argv)
{
    Scene& scene = GetScene();
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) {
        TearDown(scene);
        return 1;
    }
    char text[96];
    std::snprintf(text, sizeof text, "a %d-row list box scrolled through (page %d)", kRows,
                  scene.list->ListScrollbar()->page);
    const bool met = Bench::CompareRuns(reporter, "ScrollList/iterations:1", "DrawRowsFromArray/iterations:1", text, 2.0);
    TearDown(scene);
    return met ? 0 : 1;
}
