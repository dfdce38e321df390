// Item tooltips: composing a rare item's tooltip (goal: the median composition at most 4
// times building its description and giving each text the tooltip shows, the name, the
// property, requirement and mod lines, to a plain rich label of the tooltip's font in a
// column; building the description alone, the older baseline, leaves out every line's
// layout, and its ratio is still printed), and a grid of 60
// cells, each with a live tooltip that is never shown, made, updated and drawn against
// the same grid whose cells carry a plain frame as their tooltip part (goal: at most 1.2
// times), since a tooltip off screen lays nothing out: what is left is the tooltip's own
// frame, made with its cell, walked each frame and taken away with it. The grid without
// tooltips, the older baseline, leaves out making, attaching and taking away that control
// of every cell, which a live tooltip is; its ratio is still printed. The sample content's
// cap, made rare, with the UI of the source tree.
#include "BenchMedian.h"
#include "UiBench.h"

#include "Resource/ResourceManager.h"
#include "ingameui/items/ItemDescriptionLines.h"
#include "ingameui/items/ItemTooltip.h"
#include "items/Components.h"
#include "items/Item.h"
#include "ui/ControlTypes.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/layout/UiConstants.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct Stage {
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root;
    std::unique_ptr<Items::ItemObjectTypes> types;
    std::unique_ptr<Items::Item> item;
    UI::Frame constants;

    Stage()
    {
        root = Bench::StartUiScreen(device, DKR_SOURCE_DIR, 1920, 1080);
        if (!root) throw std::runtime_error("no UI settings");
        constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
        types = std::make_unique<Items::ItemObjectTypes>();
        item = std::make_unique<Items::Item>(
            Items::GetItemObjectType(L"Metadata/Items/Armours/Helmets/LeatherCap", Resource::GetDefaultResourceManager()));
        item->Get<Items::Mods>()->mods.rarity = 2;
        item->Get<Items::Mods>()->mods.identified = true;
        item->Get<Items::Mods>()->itemLevel = 20;
    }
    ~Stage()
    {
        root->GetRootFrame()->Children().DeleteAllOfType(UI::kAnyControlType, true);
        root.reset();
        item.reset();
        types.reset();
        UI::ClearUiConstants();
        Bench::StopUiDevice();
    }
};

Stage& GetStage()
{
    static Stage stage;
    return stage;
}

const Items::CharacterAttributes kAttributes{20, 20, 20};

using Bench::Median;

void BuildDescription(benchmark::State& state)
{
    Stage& stage = GetStage();
    Median(state, [&] {
        auto description = Items::BuildItemDescription(kAttributes, *stage.item, false, 30, false, nullptr);
        benchmark::DoNotOptimize(description);
    });
}
BENCHMARK(BuildDescription)->UseManualTime();

std::wstring Joined(const std::vector<std::wstring>& lines)
{
    std::wstring text;
    for (const std::wstring& line : lines) text += (text.empty() ? L"" : L"\n") + line;
    return text;
}

// The description built, then its texts laid out in plain labels of the tooltip's font.
void DescriptionIntoLabels(benchmark::State& state)
{
    Stage& stage = GetStage();
    const float* size = UI::FindNumberConstant(L"$globalFontSizeNormal");
    const UI::FontDescription font(UI::GetConstantText(L"$fontNameSmallcaps").second, false, false,
                                   size != nullptr ? static_cast<uint16_t>(*size) : uint16_t{0}, 1.0f, false);
    auto* frame = new UI::Frame();
    stage.root->GetRootFrame()->Children().Append(frame);
    Median(state, [&] {
        const auto description = Items::BuildItemDescription(kAttributes, *stage.item, false, 30, false, nullptr);
        auto* column = new UI::VerticalLayout();
        frame->Children().Append(column);
        column->LockLayout();
        std::vector<std::wstring> texts{description->name + L"\n" + description->typeLine};
        for (const Items::DescriptionLine& line : description->properties) texts.push_back(UI::PropertyLineText(line));
        if (!description->requirements.empty()) texts.push_back(UI::RequirementLineText(description->requirements));
        for (const auto* mods : {&description->implicitTexts, &description->explicitTexts})
            if (!mods->empty()) texts.push_back(L"<augmented>{" + Joined(*mods) + L"}");
        for (const std::wstring& text : texts) {
            auto* label = new UI::AdvancedLabel();
            column->Children().Append(label);
            label->SetFont(font);
            label->SetText(text);
        }
        column->UnlockLayout();
        frame->Children().Delete(column);
    });
    stage.root->GetRootFrame()->Children().Delete(frame);
}
BENCHMARK(DescriptionIntoLabels)->UseManualTime();

void ComposeTooltip(benchmark::State& state)
{
    Stage& stage = GetStage();
    auto* tooltip = new UI::ItemTooltip(nullptr, stage.item.get());
    stage.root->GetRootFrame()->Children().Append(tooltip);
    Median(state, [&] {
        auto deferred = std::make_shared<UI::DeferredItemDescription>();
        deferred->item = stage.item.get();
        deferred->attributes = kAttributes;
        deferred->playerLevel = 30;
        tooltip->Compose(deferred);
    });
    stage.root->GetRootFrame()->Children().Delete(tooltip);
}
BENCHMARK(ComposeTooltip)->UseManualTime();

// What each cell of a grid carries as its tooltip part.
enum class Tooltips { None, PlainFrames, LiveItemTooltips };

// A grid of 60 cells with a count label each, made, updated and drawn, then taken away;
// with tooltips each cell carries a live tooltip of the item, or a plain frame, as its
// tooltip part.
void Grid(benchmark::State& state, Tooltips tooltips)
{
    Stage& stage = GetStage();
    Median(state, [&] {
        auto* grid = new UI::Frame();
        grid->SetSize(12 * 78.0f, 5 * 78.0f);
        stage.root->GetRootFrame()->Children().Append(grid);
        for (int cell = 0; cell < 60; ++cell) {
            auto* frame = new UI::Frame();
            frame->SetPosition(float(cell % 12) * 78.0f, float(cell / 12) * 78.0f);
            frame->SetSize(78.0f, 78.0f);
            frame->SetMouseEnabled(true);
            auto* count = new UI::AdvancedLabel();
            count->SetText(L"1");
            frame->Children().Append(count);
            if (tooltips == Tooltips::LiveItemTooltips)
                frame->SetTooltipPart(1, new UI::ItemTooltip(nullptr, stage.item.get(), nullptr, UI::ItemTooltip::Live));
            else if (tooltips == Tooltips::PlainFrames)
                frame->SetTooltipPart(1, new UI::Frame());
            grid->Children().Append(frame);
        }
        stage.root->Update(16);
        stage.root->Render();
        stage.root->GetRootFrame()->Children().Delete(grid);
    });
}
void GridWithoutTooltips(benchmark::State& state) { Grid(state, Tooltips::None); }
void GridWithPlainTooltipFrames(benchmark::State& state) { Grid(state, Tooltips::PlainFrames); }
void GridWithHiddenTooltips(benchmark::State& state) { Grid(state, Tooltips::LiveItemTooltips); }
BENCHMARK(GridWithoutTooltips)->UseManualTime();
BENCHMARK(GridWithPlainTooltipFrames)->UseManualTime();
BENCHMARK(GridWithHiddenTooltips)->UseManualTime();


}  // namespace

int main(int argc, char** argv)
{
    Bench::MedianReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "ComposeTooltip/manual_time", "BuildDescription/manual_time",
                              "composing a rare item's tooltip (p50)");
    const bool compose = Bench::CompareRuns(reporter, "ComposeTooltip/manual_time", "DescriptionIntoLabels/manual_time",
                                            "composing a rare item's tooltip (p50)", 4.0);
    Bench::CompareWithoutGoal(reporter, "GridWithHiddenTooltips/manual_time", "GridWithoutTooltips/manual_time",
                              "60 grid cells with hidden live tooltips");
    const bool grid = Bench::CompareRuns(reporter, "GridWithHiddenTooltips/manual_time",
                                         "GridWithPlainTooltipFrames/manual_time",
                                         "60 grid cells with hidden live tooltips", 1.2);
    return compose && grid ? 0 : 1;
}
