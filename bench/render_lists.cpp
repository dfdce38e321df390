// Render lists of 10,000 draw calls with seeded keys: building the frame's list with
// its command stream against std::sort of the same draw calls in the same order (goal:
// at most 6 times), and a frame's seeded insert/remove of 1% against a full rebuild
// (goal: the incremental frame at least 5 times faster).
#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "renderer/DrawCall.h"
#include "renderer/RenderList.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Renderer;

constexpr int kDrawCalls = 10000;
constexpr int kChangesPerFrame = kDrawCalls / 100;

// A mesh-like draw call: a material vector, an index buffer and a vertex buffer shared
// with others, and its own per-instance world transform.
struct BenchCall {
    // The call is linked to the slots beside it by address, so a BenchCall must stay where it was
    // made. Scene therefore holds each one through a unique_ptr, and its vector can grow without
    // moving them.
    explicit BenchCall(const FragmentSet& layout) : call(layout) {}
    DrawCall call;
    ParameterSlot material{113};
    ParameterSlot indices{INDEX_BUFFER};
    ParameterSlot vertices{VERTEX_BUFFER};
    EmbeddedSlot<MatrixParameter> world{WORLD_TRANSFORM, SlotInstance::Matrix};
};

// The calls point into the layouts and the three parameter vectors. Those vectors get their full
// size at construction and must not be resized afterwards; calls is declared last so that it is
// destroyed first.
struct Scene {
    std::vector<std::unique_ptr<FragmentSet>> layouts;
    std::vector<VectorParameter> materials = std::vector<VectorParameter>(64);
    std::vector<IndexBufferParameter> indexBuffers = std::vector<IndexBufferParameter>(256);
    std::vector<VertexBufferParameter> vertexBuffers = std::vector<VertexBufferParameter>(256);
    std::vector<std::unique_ptr<BenchCall>> calls;

    Scene()
    {
        // A fixed seed gives the same keys on every run. Adding or reordering draws from it
        // changes the whole scene, and with it the times.
        std::mt19937 random(50);
        for (int i = 0; i < 24; ++i) layouts.push_back(std::make_unique<FragmentSet>("layout" + std::to_string(i)));
        for (size_t i = 0; i < indexBuffers.size(); ++i) indexBuffers[i].indexCount = uint32_t(3 * (i + 1));
        for (size_t i = 0; i < vertexBuffers.size(); ++i) vertexBuffers[i].vertexCount = uint32_t(i + 1);
        // Four of the eight entries are mode 1, so about half the calls share it and each other
        // mode gets about an eighth.
        const int blendModes[] = {1, 1, 1, 1, 3, 4, 5, 7};
        // 10,000 + 100 * 10 = 11,000 calls: the first 10,000 fill the lists, the last 1,000 are
        // the spares that Churn swaps in.
        for (int i = 0; i < kDrawCalls + kChangesPerFrame * 10; ++i) {
            auto& b = *calls.emplace_back(std::make_unique<BenchCall>(*layouts[random() % layouts.size()]));
            const size_t mesh = random() % indexBuffers.size();
            b.material.parameter = &materials[random() % materials.size()];
            b.indices.parameter = &indexBuffers[mesh];
            b.vertices.parameter = &vertexBuffers[mesh];
            // The cast gives the braced list a single element type; without it the embedded slot's
            // pointer would stop the type from being deduced.
            for (ParameterSlot* slot : {&b.material, &b.indices, &b.vertices, static_cast<ParameterSlot*>(&b.world)})
                b.call.LinkSlot(*slot);
            b.call.SetBlendMode(blendModes[random() % 8]);
        }
    }
};

// Built on first use, which each benchmark makes before its timed loop. The calls are shared, so
// whoever inserts them into a list takes them out again before it is done.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BuildFrameList(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        RenderList list;
        for (int i = 0; i < kDrawCalls; ++i) list.Insert(scene.calls[size_t(i)]->call);
        // Asking for the commands keeps the stream in the measured work. The removals below are
        // timed as well, and leave the calls free for the next iteration's list.
        benchmark::DoNotOptimize(list.GetCommands().size());
        for (int i = 0; i < kDrawCalls; ++i) list.Remove(scene.calls[size_t(i)]->call);
    }
}
BENCHMARK(BuildFrameList)->Unit(benchmark::kMillisecond);

void SortSameDrawCalls(benchmark::State& state)
{
    Scene& scene = TheScene();
    std::vector<const DrawCall*> order(kDrawCalls);
    for (auto _ : state) {
        // Refilled each time, or every iteration after the first would sort an array already in
        // order.
        for (int i = 0; i < kDrawCalls; ++i) order[size_t(i)] = &scene.calls[size_t(i)]->call;
        std::sort(order.begin(), order.end(),
                  [](const DrawCall* a, const DrawCall* b) { return DrawCall::Compare(*a, *b) < 0; });
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(SortSameDrawCalls)->Unit(benchmark::kMillisecond);

// A list of 10,000 entries; each frame takes 100 seeded ones out and puts 100 others in.
struct Churn {
    // in and out hold indices into the scene's calls and split them without overlap: in names
    // exactly what the list holds. The fixed seed starts both benchmarks that use it from the same
    // state.
    RenderList list;
    std::vector<size_t> in, out;
    std::mt19937 random{1215};
    Churn()
    {
        Scene& scene = TheScene();
        for (size_t i = 0; i < scene.calls.size(); ++i) (i < size_t(kDrawCalls) ? in : out).push_back(i);
        for (size_t i : in) list.Insert(scene.calls[i]->call);
    }
    ~Churn()
    {
        // Walks in as it now stands, not the first 10,000 calls, since the frames have traded
        // members with out.
        for (size_t i : in) list.Remove(TheScene().calls[i]->call);
    }
    void Frame()
    {
        Scene& scene = TheScene();
        for (int change = 0; change < kChangesPerFrame; ++change) {
            // Each pick is swapped to the back, where it can be traded without shifting the
            // vector. If the backs are then 7 and 10,500, call 7 leaves the list, 10,500 enters,
            // and the last swap records it. Sizes stay 10,000 and 1,000, and a call just removed
            // can be picked again.
            std::swap(in[random() % in.size()], in.back());
            std::swap(out[random() % out.size()], out.back());
            list.Remove(scene.calls[in.back()]->call);
            list.Insert(scene.calls[out.back()]->call);
            std::swap(in.back(), out.back());
        }
    }
};

void IncrementalFrame(benchmark::State& state)
{
    // The 10,000 first inserts happen here, outside the timing. Frames then build on one another,
    // each starting from the list the last one left.
    Churn churn;
    for (auto _ : state) churn.Frame();
}
BENCHMARK(IncrementalFrame)->Unit(benchmark::kMillisecond);

void FullRebuild(benchmark::State& state)
{
    Churn churn;
    for (auto _ : state) churn.list.Rebuild();
}
BENCHMARK(FullRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    bool met = Bench::CompareRuns(reporter, "BuildFrameList", "SortSameDrawCalls",
                                  "Building a 10,000-entry list with its stream", 6);
    // The comparison stands before met so that it still runs and prints when the first goal was
    // missed.
    met = Bench::CompareSpeedup(reporter, "IncrementalFrame", "FullRebuild", "A frame changing 1% of the entries", 5) &&
          met;
    return met ? 0 : 1;
}
