// The passive skill screen's canvas: one frame of the sample graph's view (backdrops,
// class starts, lines with ornaments, arcs and the node buttons of a character with a
// path allocated) recorded through UIRoot::Render on the headless device at 1920 x 1080,
// against writing the same quads into an array; the goal is at most 3x. Then laying
// out a generated graph of 1,500 nodes (every button placed and the edge list rebuilt),
// its median over repetitions.
#include "actions/CharacterPassiveSkills.h"
#include "actions/GeneratedPassiveSkills.h"
#include "actions/PassiveSkillGraphWriter.h"
#include "ingameui/panels/PassiveSkillGraphView.h"
#include "platform/Device.h"
#include "ui/ImageReference.h"
#include "ui/SpriteBatch.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"

#include "BenchRatio.h"
#include "QuadBench.h"
#include "UiBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;
constexpr uint32_t kLayoutNodes = 1500;

struct Scene {
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root;
    std::unique_ptr<Actions::CharacterPassiveSkills> passives;
    std::vector<Bench::Quad> quads;
    uint32_t triangles = 0;
};

void Record(Scene& s)
{
    Bench::RecordFrame(s.device, *s.root);
}

Scene& GetScene()
{
    static Scene scene;
    static const bool made = [] {
        scene.root = Bench::StartUiScreen(scene.device, DKR_SOURCE_DIR, kWidth, kHeight);
        if (!scene.root) return false;
        UI::Frame constants;
        constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
        UI::LoadImageDefinitions();
        const auto graph = Actions::GetPassiveSkillGraph(Resource::GetDefaultResourceManager());
        auto* view = new UI::PassiveSkillGraphView(*graph);
        scene.root->GetRootFrame()->Children().Append(view);
        scene.passives = std::make_unique<Actions::CharacterPassiveSkills>(graph);
        scene.passives->SetAllocated(6, 0, std::vector<uint16_t>{101, 102, 103}, 0, 0);
        view->Rebuild(scene.passives.get());
        // The Warden's side of the graph on the screen.
        view->SetPosition(-view->GetSize().x / 2 + 1500, -view->GetSize().y / 2 + 400);
        scene.root->Update(0);
        scene.root->Update(16);
        Record(scene);
        Record(scene);
        Bench::CollectBatchQuads(scene.device, scene.quads, scene.triangles);
        return true;
    }();
    if (!made) std::abort();
    return scene;
}

void RecordFrame(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state) {
        Record(scene);
        benchmark::DoNotOptimize(scene.device.LastFrame().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene.quads.size()));
}
BENCHMARK(RecordFrame)->Unit(benchmark::kMicrosecond);

void WriteQuads(benchmark::State& state)
{
    Bench::WriteQuads(state, GetScene().quads);
}
BENCHMARK(WriteQuads)->Unit(benchmark::kMicrosecond);

// 1,500 nodes in 60 groups of 25 (five on each orbit), each node linked to the next of
// its group and the first of a group to the first of the one before: in a manager of
// their own.
struct LayoutFixture {
    LayoutFixture()
    {
        GetScene();
        Actions::LoadGeneratedPassiveTables(held, manager, kLayoutNodes, {1});
        Actions::PsgFile file;
        file.skillsPerOrbit = {1, 6, 12, 12, 12};
        file.rootLinks = {1};
        for (uint32_t g = 0; g < kLayoutNodes / 25; ++g) {
            Actions::PsgGroupRecord group{float(g % 10) * 1200.0f - 6000.0f, float(g / 10) * 1200.0f - 3000.0f, {}};
            for (uint32_t n = 0; n < 25; ++n) {
                const uint32_t id = g * 25 + n + 1;
                Actions::PsgNodeRecord node{id, n % 5, n / 5, {}};
                if (n + 1 < 25) node.links.push_back(id + 1);
                if (n == 0 && g > 0) node.links.push_back(id - 25);
                group.nodes.push_back(node);
            }
            file.groups.push_back(group);
        }
        graph = std::make_unique<Actions::PassiveSkillGraph>(L"Metadata/PassiveSkillGraph.psg", &manager,
                                                             Actions::WritePassiveSkillGraph(file));
        view = std::make_unique<UI::PassiveSkillGraphView>(*graph);
    }

    Resource::ResourceManager manager;
    std::vector<Resource::ResourceHandle> held;
    std::unique_ptr<Actions::PassiveSkillGraph> graph;
    std::unique_ptr<UI::PassiveSkillGraphView> view;
};

void LayOut1500Nodes(benchmark::State& state)
{
    static LayoutFixture fixture;
    for (auto _ : state) {
        fixture.view->Rebuild(nullptr);
        benchmark::DoNotOptimize(fixture.view->Edges().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLayoutNodes);
}
BENCHMARK(LayOut1500Nodes)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

void TearDown(Scene& scene)
{
    scene.root.reset();
    scene.passives.reset();
    Bench::StopUiDevice();
}

int main(int argc, char** argv)
{
    Scene& scene = GetScene();
    return Bench::CompareFrameWithQuads(argc, argv, scene.quads, scene.triangles, "the sample passive graph", 3.0,
                                        [&scene] { TearDown(scene); });
}
