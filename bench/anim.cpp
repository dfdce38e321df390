// One frame of 1,000 skeleton poses of a 40-bone rig playing a looping animation (every
// bone keyed in scale, rotation and translation), against a plain loop doing the same
// matrix products on the same 40,000 bone matrices (each bone's transform times its
// parent's model matrix, then its inverse bind matrix times that): the frame may take at
// most 4 times as long, so sampling and blending cost at most three times the products.
// Prints the ratio; exit 1 when it misses the goal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "Mesh/AnimatedSkeleton.h"
#include "animation/SkeletonPose.h"
#include "animation/SkeletonWriter.h"

namespace {

using namespace Platform;

constexpr int Bones = 40;
constexpr int Poses = 1000;

// A spine of 40 bones, each a step along x from its parent, each turning, stretching
// and shifting through six keys of a 30-tick loop.
std::unique_ptr<Mesh::AnimatedSkeleton> Rig()
{
    TestSupport::SkeletonFile file;
    TestSupport::SkeletonAnimation walk{"Walk", 'l', 30, 0, {}};
    for (int b = 0; b < Bones; ++b) {
        file.bones.push_back({"bone" + std::to_string(b), 255, static_cast<uint8_t>(b + 1 < Bones ? b + 1 : 255), 1, 0, 0});
        TestSupport::SkeletonTrack track;
        track.target = static_cast<uint32_t>(b);
        for (int k = 0; k <= 5; ++k) {
            const float time = static_cast<float>(k * 6);
            const float angle = 0.2f * std::sin(static_cast<float>(k + b));
            track.rotations.push_back({time, 0, 0, std::sin(angle / 2), std::cos(angle / 2)});
            track.translations.push_back({time, 1, 0.1f * static_cast<float>(k % 3), 0});
            track.scales.push_back({time, 1, 1 + 0.01f * static_cast<float>(k), 1});
        }
        walk.tracks.push_back(track);
    }
    file.animations.push_back(walk);
    const std::vector<uint8_t> bytes = file.Write();
    return std::make_unique<Mesh::AnimatedSkeleton>(L"bench.ast", nullptr, bytes);
}

struct Crowd {
    std::unique_ptr<Mesh::AnimatedSkeleton> skeleton = Rig();
    std::vector<std::unique_ptr<Animation::SkeletonPose>> poses;
    Crowd()
    {
        for (int p = 0; p < Poses; ++p) {
            auto pose = std::make_unique<Animation::SkeletonPose>(*skeleton);
            pose->Start(0, 1.0f, false);
            pose->SetPosition(0.001 * p);
            pose->AdvancePose(0);
            poses.push_back(std::move(pose));
        }
    }
};

Crowd& TheCrowd()
{
    static Crowd crowd;
    return crowd;
}

void PoseFrame(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    for (auto _ : state) {
        for (auto& pose : crowd.poses) pose->AdvancePose(1.0f / 60.0f);
        benchmark::DoNotOptimize(crowd.poses.back()->SkinPalette().data());
    }
}
BENCHMARK(PoseFrame);

void MultiplyMatrices(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    std::vector<D3DXMATRIX> model(static_cast<size_t>(Bones)), palette(static_cast<size_t>(Bones) * Poses);
    const auto& bones = crowd.skeleton->Bones();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (auto _ : state) {
        D3DXMATRIX* target = palette.data();
        for (const auto& pose : crowd.poses) {
            const auto& transforms = pose->BoneTransforms();
            // The rig is a chain: each bone's parent is the one before it.
            for (size_t b = 0; b < transforms.size(); ++b) {
                D3DXMatrixMultiply(&model[b], &transforms[b], b == 0 ? &identity : &model[b - 1]);
                D3DXMatrixMultiply(target++, &bones[b].inverseBind, &model[b]);
            }
        }
        benchmark::DoNotOptimize(palette.data());
    }
}
BENCHMARK(MultiplyMatrices);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    const bool met = Bench::CompareRuns(reporter, "PoseFrame", "MultiplyMatrices",
                                        "One frame of 1,000 poses of a 40-bone rig", 4);
    return met ? 0 : 1;
}
