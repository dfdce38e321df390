// 1,000 pool changes with eight skills bound on the skills bar (each change looks at
// every slot's cost, darkening and note), against working the eight costs out in a plain
// loop. Goal: at most 10 times the loop. The bar stands under a UI root on the full HD
// screen with the sample content's UI, so its notes' text is laid out in real fonts as in
// the game (without fonts every note fails to lay out and tries again each time).
#include "BenchRatio.h"
#include "UiBench.h"

#include "actions/Skill.h"
#include "ingameui/hud/SkillsBar.h"
#include "network/LayeredStatList.h"
#include "ui/ImageReference.h"
#include "ui/layout/UiConstants.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int32_t kChanges = 1000;

struct Stage {
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root = Bench::StartUiScreen(device, DKR_SOURCE_DIR, 1920, 1080);
    std::vector<std::shared_ptr<Actions::Skill>> skills;
    std::vector<std::unique_ptr<Network::LayeredStatList>> stats;
    UI::SkillsBar* bar = nullptr;

    Stage()
    {
        if (!root) throw std::runtime_error("no UI settings");
        UI::DefineTextConstant(L"$fontName", L"DejaVu Sans");
        UI::DefineNumberConstant(L"$globalFontSizeNormal", 20);
        for (const wchar_t* name : {L"HUD/SkillsBarMouseButtons", L"HUD/AuraFrame", L"HUD/AuraCircle",
                                    L"Buttons/DetonateButtonNormal", L"Buttons/DetonateButtonHover"})
            UI::RegisterImageDefinition(std::wstring(L"Art/2DArt/UIImages/") + name, L"Art/2DArt/UIImages/SampleHud.dds", 0, 0, 31, 31);
        bar = new UI::SkillsBar();
        root->GetRootFrame()->Children().Append(bar);
        for (int32_t i = 0; i < UI::SkillsBar::kSlotCount; ++i) {
            auto skill = std::make_shared<Actions::Skill>();
            skill->id = static_cast<uint16_t>(100 + i);
            skill->hasRow = true;
            skill->manaCost = 8 + 9 * i;
            if (i % 3 == 0) skill->activeSkillTypes = {17};
            if (i % 4 == 1) skill->activeSkillTypes.push_back(16);
            auto list = std::make_unique<Network::LayeredStatList>(nullptr, Network::LayeredStatList::Detached{});
            list->Set(249, 120);
            list->Set(796, -10 * (i % 3));
            list->Set(871, -5);
            skill->stats = list.get();
            stats.push_back(std::move(list));
            bar->AssignChosenSkill(i, bar->Slot(i), skill);
            skills.push_back(std::move(skill));
        }
    }
    ~Stage()
    {
        root.reset();
        UI::ClearUiConstants();
        Bench::StopUiDevice();
    }
};

Stage& TheStage()
{
    static Stage stage;
    return stage;
}

// Pools that swing across the costs, so notes come and go.
int32_t PoolAt(int32_t change)
{
    return (change * 37) % 90;
}

void PoolChangesOnTheBar(benchmark::State& state)
{
    Stage& stage = TheStage();
    for (auto _ : state) {
        for (int32_t change = 0; change < kChanges; ++change) stage.bar->SetPools(500, PoolAt(change));
        benchmark::DoNotOptimize(stage.bar->Slot(0).icon);
    }
}
BENCHMARK(PoolChangesOnTheBar);

void CostsInALoop(benchmark::State& state)
{
    Stage& stage = TheStage();
    int64_t affordable = 0;
    for (auto _ : state) {
        for (int32_t change = 0; change < kChanges; ++change) {
            const int32_t pool = PoolAt(change);
            for (const std::shared_ptr<Actions::Skill>& skill : stage.skills) {
                const int32_t cost = UI::SkillCostNow(*skill);
                affordable += cost >= 0 && cost <= pool ? 1 : 0;
            }
            benchmark::DoNotOptimize(affordable);
        }
    }
}
BENCHMARK(CostsInALoop);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    return Bench::CompareRuns(reporter, "PoolChangesOnTheBar", "CostsInALoop", "1,000 pool changes", 10.0) ? 0 : 1;
}
