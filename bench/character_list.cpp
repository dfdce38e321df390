// The character selection's list: filling it with 200 characters and stepping through all
// of them with the Down key, against cloning the list's row template 200 times into a frame
// and giving each clone its name (goal: at most 3 times). Every row of the list is a clone of
// that template, whose parts (portrait, name, level line, league and its picture) the clone
// finds again; building as many plain labels with the names in a frame, the older baseline,
// leaves out the rows' parts and their copies, and its ratio is still printed.
#include "BenchRatio.h"
#include "UiBench.h"

#include "network/LoginMessages.h"
#include "platform/Device.h"
#include "pregame/CharacterSelectList.h"
#include "ui/InputEvents.h"
#include "ui/controls/Label.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kCharacters = 200;

struct Stage {
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root;
    States::CharacterSelectList* panel = nullptr;
    std::vector<Network::CharacterEntry> characters;

    Stage()
    {
        root = Bench::StartUiScreen(device, DKR_SOURCE_DIR, 1920, 1080);
        if (!root) throw std::runtime_error("no UI settings");
        auto made = std::make_unique<States::CharacterSelectList>();
        panel = made.get();
        root->GetRootFrame()->Children().Append(made.release());
        panel->SetVisible(true);
        for (int i = 0; i < kCharacters; ++i) {
            Network::CharacterEntry entry;
            entry.name = L"Character" + std::to_wstring(i);
            entry.league = i % 3 ? L"Standard" : L"Hardcore";
            entry.level = static_cast<uint32_t>(1 + i % 90);
            entry.classIndex = static_cast<uint8_t>(i % 2);
            characters.push_back(entry);
        }
    }
    ~Stage()
    {
        root.reset();
        Bench::StopUiDevice();
    }
};

Stage& TheStage()
{
    static Stage stage;
    return stage;
}

void FillAndStepThroughTheList(benchmark::State& state)
{
    Stage& stage = TheStage();
    for (auto _ : state) {
        stage.panel->FillCharacters(stage.characters, 0);
        for (int i = 1; i < kCharacters; ++i) {
            UI::KeyEvent down;
            down.key = 0x28;
            stage.panel->OnArrowKey(stage.root.get(), &down);
        }
        if (stage.panel->Entries()->SelectedIndex() != kCharacters - 1) state.SkipWithError("the last row is not reached");
    }
}
BENCHMARK(FillAndStepThroughTheList)->Unit(benchmark::kMillisecond);

void BuildPlainLabels(benchmark::State& state)
{
    Stage& stage = TheStage();
    for (auto _ : state) {
        auto frame = std::make_unique<UI::Frame>();
        for (const Network::CharacterEntry& character : stage.characters) {
            auto* label = new UI::Label();
            label->SetText(character.name);
            frame->Children().Append(label);
        }
        benchmark::DoNotOptimize(frame.get());
    }
}
BENCHMARK(BuildPlainLabels)->Unit(benchmark::kMillisecond);

// The rows the list is made of, without the list: the template cloned once per character,
// each clone named, appended to a frame and gone with it.
void CloneTheRowTemplate(benchmark::State& state)
{
    Stage& stage = TheStage();
    const UI::Control& row = *stage.panel->Entries()->Template();
    for (auto _ : state) {
        auto frame = std::make_unique<UI::Frame>();
        for (const Network::CharacterEntry& character : stage.characters) {
            std::unique_ptr<UI::Control> clone = row.Clone();
            static_cast<States::CharacterSelectEntry&>(*clone).SetName(character.name);
            frame->Children().Append(clone.release());
        }
        benchmark::DoNotOptimize(frame.get());
    }
}
BENCHMARK(CloneTheRowTemplate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "FillAndStepThroughTheList", "BuildPlainLabels",
                              "200 characters filled and stepped through");
    return Bench::CompareRuns(reporter, "FillAndStepThroughTheList", "CloneTheRowTemplate",
                              "200 characters filled and stepped through", 3.0)
               ? 0
               : 1;
}
