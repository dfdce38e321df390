// One pass of the in-game UI's layout (the free area, the floating controls placed in it
// and the camera's view offset) against the same positions written straight into an
// array: the pass's bookkeeping over its plain arithmetic. The owner is built over the
// sample in-game layout with the stub parts. Goal: the pass at most 5 times the array.
#include "BenchRatio.h"
#include "HudBench.h"

#include <vector>

namespace {

// A side panel open and the vendor windows shown: every entry is placed.
struct Stage : Bench::InGameUiStage<HudTest::StubState> {
    Stage()
    {
        ui->OpenPanel(ui->Panel(UI::HudPanel::Character), false);
        for (UI::HudWindow window : {UI::HudWindow::Reward, UI::HudWindow::Skull, UI::HudWindow::QuitTimer})
            ui->Window(window)->SetVisible(true);
    }
};

Stage& TheStage()
{
    static Stage stage;
    return stage;
}

void LayoutPass(benchmark::State& state)
{
    UI::InGameUI& ui = *TheStage().ui;
    for (auto _ : state) {
        ui.Layout();
        benchmark::DoNotOptimize(ui.FreeArea().width);
    }
}
BENCHMARK(LayoutPass);

// The positions the pass computes, from the same controls, written into an array.
void PositionsIntoArray(benchmark::State& state)
{
    UI::InGameUI& ui = *TheStage().ui;
    const std::vector<UI::InGameUI::LayoutEntry>& entries = ui.LayoutEntries();
    std::vector<UI::PointF> positions(entries.size());
    const UI::InGameUI::Area area = ui.FreeArea();
    for (auto _ : state) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const UI::Control& control = *entries[i].control;
            if (!control.IsVisible()) continue;
            const UI::PointF scale = control.GetScale();
            const float w = control.GetWidth() * scale.x, h = control.GetHeight() * scale.y;
            const float x = entries[i].horizontalAnchor == UI::kAnchorInsideRight ? area.x + area.width - w
                            : entries[i].horizontalAnchor == UI::kAnchorCentre   ? area.x + area.width / 2 - w / 2
                                                                                 : area.x;
            const float y = entries[i].verticalAnchor == UI::kAnchorCentre ? area.height / 2 - h / 2 : 0.0f;
            positions[i] = {x / scale.x, y / scale.y};
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PositionsIntoArray);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    return Bench::CompareRuns(reporter, "LayoutPass", "PositionsIntoArray", "one HUD layout pass", 5.0) ? 0 : 1;
}
