// 10,000 key presses (down and up) through the in-game UI's root: its handler sets, the
// owner's key handlers and the action key table. The keys are the arrows (the owner's own
// handler pans the large map), the zoom keys (bound actions) and unbound function keys.
// Goal: at most 4 times the same messages given plainly to what the root must run for
// them: the modifiers read, the handler sets before and after the focus invoked and the
// key table fired, in that order, each stage only while none before took the key. One map
// lookup per message, the older baseline, leaves out the handlers and the bound actions;
// its ratio is still printed.
#include "BenchRatio.h"
#include "HudBench.h"

#include "platform/Window.h"
#include "ui/InputEvents.h"

#include <map>
#include <vector>

namespace {

// The state's zoom and the other actions do nothing here.
class QuietState final : public UI::InGameStateLink {
public:
    int32_t GetLifeMode() const override { return 0; }
    Game::GameObject* HoveredEntity() const override { return nullptr; }
    Renderer::PerspectiveCamera* ViewCamera() override { return nullptr; }
    void SetZoomSpeed(float speed) override { zoom = speed; }
    float zoom = 0.0f;
};

constexpr size_t kKeys = 10000;

std::vector<Platform::WPARAM> Keys()
{
    static constexpr Platform::WPARAM kCycle[] = {37, 38, 39, 40, 33, 34, 0x70, 0x71, 0x7A};
    std::vector<Platform::WPARAM> keys(kKeys);
    for (size_t i = 0; i < kKeys; ++i) keys[i] = kCycle[i % std::size(kCycle)];
    return keys;
}

struct Stage : Bench::InGameUiStage<QuietState> {
    std::vector<Platform::WPARAM> keys = Keys();
};

Stage& TheStage()
{
    static Stage stage;
    return stage;
}

void KeysThroughTheRoot(benchmark::State& state)
{
    Stage& stage = TheStage();
    UI::UIRoot& root = *stage.root;
    for (auto _ : state) {
        for (const Platform::WPARAM key : stage.keys) {
            benchmark::DoNotOptimize(root.HandleMessage(nullptr, Platform::WM_KEYDOWN, key, 0));
            benchmark::DoNotOptimize(root.HandleMessage(nullptr, Platform::WM_KEYUP, key, 0));
        }
    }
}
BENCHMARK(KeysThroughTheRoot);

// The same messages, each one lookup of its key in a map of the bound keys.
void KeysInAMap(benchmark::State& state)
{
    Stage& stage = TheStage();
    std::map<int32_t, int32_t> bound;
    for (int32_t key = 0; key < 256; ++key)
        if (stage.root->KeyBindings().Find(key) != nullptr) bound.emplace(key, key);
    int64_t sum = 0;
    for (auto _ : state) {
        for (const Platform::WPARAM key : stage.keys) {
            for (int message = 0; message < 2; ++message) {
                const auto found = bound.find(static_cast<int32_t>(key));
                sum += found != bound.end() ? found->second : 0;
                benchmark::DoNotOptimize(sum);
            }
        }
    }
}
BENCHMARK(KeysInAMap);

// The same messages, each handed straight to the root's handler sets and key table.
void KeysToTheHandlersPlainly(benchmark::State& state)
{
    Stage& stage = TheStage();
    UI::UIRoot& root = *stage.root;
    UI::KeyEvent event;
    for (auto _ : state) {
        for (const Platform::WPARAM key : stage.keys) {
            for (const bool down : {true, false}) {
                bool handled = false;
                for (UI::InputHandlerSet* set : {&root.PreFocusHandlers(), &root.PostFocusHandlers()}) {
                    event = UI::KeyEvent{};
                    event.key = static_cast<int32_t>(key);
                    event.shift = UI::IsShiftKeyDown();
                    event.ctrl = UI::IsCtrlKeyDown();
                    event.alt = UI::IsAltKeyDown();
                    (down ? set->keyDown : set->keyUp).Invoke(&root, &event);
                    if ((handled = event.handled)) break;
                }
                if (!handled)
                    handled = root.KeyBindings().FireThenArm(down ? UI::KeyBinding::kPress : UI::KeyBinding::kRelease,
                                                             down ? UI::KeyBinding::kRelease : UI::KeyBinding::kPress,
                                                             static_cast<int32_t>(key));
                benchmark::DoNotOptimize(handled);
            }
        }
    }
}
BENCHMARK(KeysToTheHandlersPlainly);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "KeysThroughTheRoot", "KeysInAMap", "10,000 key presses");
    return Bench::CompareRuns(reporter, "KeysThroughTheRoot", "KeysToTheHandlersPlainly", "10,000 key presses", 4.0) ? 0
                                                                                                                    : 1;
}
