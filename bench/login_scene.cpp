// One frame of the login scene from the sample content (the ship and six class models
// standing idle) against advancing the same ship and everything attached to it without
// the scene's environment events and walk bookkeeping: the scene's frame may take at
// most 1.5 times as long. Prints the ratio; exit 1 when it misses the goal.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "Resource/ResourceManager.h"
#include "animation/AnimatedRegistration.h"
#include "data/CharacterTables.h"
#include "data/TableWriter.h"
#include "items/CharacterTables.h"
#include "objects/AnimatedObjectType.h"
#include "objects/types/ObjectInstance.h"
#include "pregame/LoginScene.h"

namespace {

// Both benchmarks step by this same 1/60 s, so their times compare an equal stretch of animation.
constexpr float kFrame = 1.0f / 60.0f;
// Ordered by class number: class c takes entry c - 1, so class 1 is "str" and class 6 is "dexint".
// Each name also forms the path of that class's .ao file.
const wchar_t* const kModels[] = {L"str", L"dex", L"int", L"strdex", L"strint", L"dexint"};

// Components that are not AnimatedComponents fail the cast and are skipped. Attached objects are
// not visited here; they move only as far as a component's own Advance moves them.
void AdvanceAll(Game::AnimatedObject& object, float elapsed)
{
    for (uint32_t c = 0; c < object.ComponentCount(); ++c)
        if (auto* component = dynamic_cast<Game::AnimatedComponent*>(&object.GetComponent(c)))
            component->Advance(elapsed);
}

// Member order matters: the registrations are made before the constructor body builds the scene,
// and the scene, declared last, is destroyed first.
struct Hold {
    Game::AnimatedObjectTypeRegistration registration;
    std::unique_ptr<Animation::ClientAnimatedObjectTypeRegistration> client =
        Animation::RegisterClientAnimatedObjectTypes();
    Data::TableHandle<Data::Characters_Row> classes;
    std::unique_ptr<States::LoginScene> scene;
    Hold()
    {
        // Relative content paths resolve from here, so this comes before the table and the scene
        // are made. The change holds for the whole process.
        std::filesystem::current_path(std::filesystem::path(DKR_SOURCE_DIR) / "content" / "files");
        Data::TableWriter rows(100);
        for (uint32_t c = 1; c <= 6; ++c) {
            const uint32_t r = rows.AddRow();
            rows.String(r, 0, std::wstring(Items::CharacterClassPath(c)));
            rows.String(r, 4, kModels[c - 1]);
            rows.String(r, 8, std::wstring(L"Art/Models/Sample/Hold/") + kModels[c - 1] + L".ao");
            for (const uint32_t offset : {12u, 40u, 68u}) rows.String(r, offset, L"");
            rows.RefList(r, 60, {});
            rows.Ref(r, 72, Data::NoRowIndex);
            rows.Ref(r, 80, Data::NoRowIndex);
        }
        const std::vector<uint8_t> bytes = rows.Bytes();
        classes = Data::GetTableFromBytes<Data::Characters_Row>(Resource::GetDefaultResourceManager(), bytes);
        scene = std::make_unique<States::LoginScene>();
        // With fewer models the scene's frame would be cheaper and the ratio would no longer
        // describe six of them.
        if (scene->ModelCount() != 6) throw std::runtime_error("the sample hold lacks class models");

    }
};

Hold& TheHold()
{
    // Built on the first call, ahead of that benchmark's timed loop. Both benchmarks share it, so
    // the second goes on from the poses the first left.
    static Hold hold;
    return hold;
}

void SceneFrame(benchmark::State& state)
{
    Hold& hold = TheHold();
    for (auto _ : state) {
        hold.scene->Update(kFrame);
        benchmark::DoNotOptimize(hold.scene.get());
    }
}
BENCHMARK(SceneFrame);

void PlainFrame(benchmark::State& state)
{
    Hold& hold = TheHold();
    for (auto _ : state) {
        // Goes straight to the ship, past LoginScene::Update, whose extra work is what the ratio
        // shows.
        AdvanceAll(hold.scene->GetShip(), kFrame);
        benchmark::DoNotOptimize(&hold.scene->GetShip());
    }
}
BENCHMARK(PlainFrame);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    // The two names must match the registered benchmark functions, or there are no times to
    // compare.
    const bool met = Bench::CompareRuns(reporter, "SceneFrame", "PlainFrame",
                                        "One frame of the login scene with six idle class models", 1.5);
    return met ? 0 : 1;
}
