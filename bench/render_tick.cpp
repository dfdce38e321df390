// Ticking the Render and Targetable components of 2,000 world objects for 100 frames
// (eased facing and height, selection centre, world transform handed to the shown
// object) against a loop that hands the same objects the same transforms. Goal: at
// most 4x.
#include "BenchRatio.h"
#include "WorkFolder.h"

#include "animation/AnimatedRegistration.h"
#include "animation/AnimatedRender.h"
#include "objects/AnimatedObjectType.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "objects/registries/ClientComponentFactories.h"
#include "objects/types/ComponentLookup.h"
#include "scripting/ClientObjectTypes.h"
#include "scripting/Render.h"
#include "scripting/Targetable.h"
#include "terrain/TileMap.h"

#include <filesystem>
#include <fstream>

namespace {

constexpr int kObjects = 2000;
constexpr int kFrames = 100;

// The path is relative to the current directory. An ofstream makes no folders, so the parent is
// created first. The temporary stream closes at the end of its statement, so the file is complete
// before anything reads it.
void WriteText(const std::string& path, const std::wstring& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::vector<uint8_t> bytes = Bench::TextFile(text);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// 2,000 objects of one type with Render and Targetable over an animated object with an
// AnimatedRender, spread over a 100 x 100-tile map and turning every frame.
struct Objects {
    // The members are already built when this body runs, so the registrations exist before the
    // type is looked up. The files must be written before that lookup, since they define the type
    // it loads.
    Objects() : folder("dkr_render_tick"), map(100, 100)
    {
        WriteText("Bench/body.amd", L"version 1 1\r\n\"Idle\" loop 1000 0\r\n");
        WriteText("Bench/body.ao", L"version 2\r\nextends \"nothing\"\r\nAnimationController { metadata = \"Bench/body.amd\" }\r\n");
        WriteText("Bench/body.aoc", L"version 2\r\nextends \"nothing\"\r\nAnimatedRender { }\r\n");
        WriteText("Bench/Thing.ot", L"version 2\r\nextends \"nothing\"\r\nAnimated { animated_object = \"Bench/body.ao\" }\r\n");
        WriteText("Bench/Thing.otc", L"version 2\r\nextends \"nothing\"\r\nRender { }\r\nTargetable { attackable = true }\r\n");
        world.SetTileMap(&map);
        type = Game::GetGameObjectType(L"Bench/Thing", resources, reg);
        for (int i = 0; i < kObjects; ++i) {
            Game::GameObject& object = Game::GameObject::CreateLocal(world, type);
            auto& positioned = static_cast<Game::Positioned&>(object.GetPositioned());
            // The objects fill 20 rows of 100 columns, and both arguments follow the same grid in
            // two scales, 23 and 250 per step. For i = 1234, column 34 and row 12 give {787, 281}
            // and {8550, 3050}.
            positioned.PlaceAt({(i % 100) * 23 + 5, (i / 100) * 23 + 5},
                               {float((i % 100) * 250 + 50), float((i / 100) * 250 + 50)});
            // Placement comes first, so a component that reads the position in OnCreated finds the
            // final one.
            for (uint32_t c = 0; c < object.ComponentCount(); ++c) object.GetComponent(c).OnCreated();
            renders.push_back(Game::GetRenderComponent(object));
            targets.push_back(Game::GetTargetableComponent(object));
            shown.push_back(Game::FindComponentAs<Animation::AnimatedRender>(
                *Game::GetAnimatedComponent(object)->GetAnimatedObject(), Animation::ComponentNames::AnimatedRender));
            positions.push_back(&positioned);
        }
    }
    // The body runs before any member is destroyed, so the objects go while the map, type and
    // registrations they were built with are still alive.
    ~Objects() { world.GetObjectManager().Clear(); }

    // Declaration order matters here: ot and otc take reg, and client takes the registry of ot, so
    // each must follow what it uses.
    Bench::WorkFolder folder;
    Game::AnimatedObjectTypeRegistration ao;
    std::unique_ptr<Animation::ClientAnimatedObjectTypeRegistration> aoc = Animation::RegisterClientAnimatedObjectTypes();
    Game::TypeRegister reg;
    Game::ObjectTypeRegistration ot{reg};
    Game::ClientComponentFactories client{ot.Registry()};
    Game::ClientObjectTypeRegistration otc{reg};
    Resource::ResourceManager resources;
    Terrain::TileMap map;
    Game::World world;
    Game::GameObjectTypeHandle type;
    // These four vectors run in parallel: index i is the same object in each. The pointers do not
    // own anything and are of no use once the world is cleared.
    std::vector<Game::Render*> renders;
    std::vector<Game::Targetable*> targets;
    std::vector<Animation::AnimatedRender*> shown;
    std::vector<Game::Positioned*> positions;
};

// Built on the first call, which both benchmarks make before their timed loop, so setup is not
// measured. They share the objects, and the second starts from the state the first left.
Objects& Shared()
{
    static Objects objects;
    return objects;
}

void TickRenderAndTargetable(benchmark::State& state)
{
    Objects& objects = Shared();
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int i = 0; i < kObjects; ++i) {
                // The angle steps by 0.1 per frame from 0 to 5.9, then wraps. Frame 70 of object
                // 15 gives 85 % 60 = 25, so 2.5. Adding i puts neighbours at different angles.
                objects.positions[size_t(i)]->SetRotation(float((frame + i) % 60) * 0.1f);
                objects.renders[size_t(i)]->Tick(0.016f);
                objects.renders[size_t(i)]->Update(0.016f);
                objects.targets[size_t(i)]->Tick(0.016f);
            }
        }
    }
}
BENCHMARK(TickRenderAndTargetable)->Iterations(1)->Unit(benchmark::kMillisecond);

void WriteTransforms(benchmark::State& state)
{
    Objects& objects = Shared();
    std::vector<Platform::D3DXMATRIX> transforms;
    // The matrices are copied before timing starts, so the loop below pays for handing them over
    // but not for computing them.
    for (const Game::Render* render : objects.renders) transforms.push_back(render->WorldTransform());
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int i = 0; i < kObjects; ++i) {
                // The same turn as in the measured loop, so its cost falls on both sides of the
                // ratio.
                objects.positions[size_t(i)]->SetRotation(float((frame + i) % 60) * 0.1f);
                objects.shown[size_t(i)]->SetWorldTransform(transforms[size_t(i)]);
            }
        }
    }
}
BENCHMARK(WriteTransforms)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    // Iterations(1) adds "/iterations:1" to the registered names, so these strings must change
    // with it.
    return Bench::CompareRuns(reporter, "TickRenderAndTargetable/iterations:1", "WriteTransforms/iterations:1",
                              "Render and Targetable of 2,000 objects for 100 frames", 4)
               ? 0
               : 1;
}
