// dkranim: looks inside skeleton files with the reader and the pose the game uses.
//
//   dkranim skeleton FILE [--find NAME]
//       The header, then one line per bone, light and animation; with --find, last, the
//       index of the first bone of exactly that name (the bone count when none has it).
//   dkranim pose FILE ANIM SECONDS
//       Plays the named animation alone from its start, advances it by SECONDS and
//       prints each bone's model-space matrix, row by row.
//   dkranim particles FILE --points "X,Y,Z;..." --seed S --dt SECONDS --frames N
//       Runs a particle effect on the points (Particles.cpp).
// Exit 0 when done, 1 when the file cannot be read or used ("error: DETAIL" on standard
// error), 2 on bad usage.
#include "Particles.h"

#include "Mesh/AnimatedSkeleton.h"
#include "Resource/Exception.h"
#include "animation/SkeletonPose.h"
#include "file/FileAccess.h"
#include "platform/Text.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::cerr << "usage: dkranim skeleton FILE [--find NAME]\n"
                 "       dkranim pose FILE ANIM SECONDS\n"
                 "       dkranim particles FILE --points \"X,Y,Z;...\" --seed S --dt SECONDS --frames N\n";
    return 2;
}

struct ContentError {
    std::string detail;
};

std::unique_ptr<Mesh::AnimatedSkeleton> Read(const std::string& file)
{
    const std::wstring path = Platform::WideFromUtf8(file);
    const std::unique_ptr<File::FileStream> stream = File::OpenFileStream(path);
    return std::make_unique<Mesh::AnimatedSkeleton>(path, nullptr, stream->Bytes());
}

std::string Bone(uint8_t index) { return index == Mesh::NoBone ? "-" : std::to_string(index); }

const char* Playback(Platform::D3DXPLAYBACK_TYPE type)
{
    switch (type) {
    case Platform::D3DXPLAY_LOOP: return "loop";
    case Platform::D3DXPLAY_ONCE: return "once";
    case Platform::D3DXPLAY_PINGPONG: return "pingpong";
    }
    return "?";
}

void ShowSkeleton(const Mesh::AnimatedSkeleton& skeleton, const std::string* find)
{
    const auto& bones = skeleton.Bones();
    const auto& sets = skeleton.AnimationSets();
    std::printf("skeleton version %u bones %zu skinning %u lights %zu animations %zu auxiliary %d\n",
                skeleton.Version(), bones.size(), skeleton.SkinningBoneCount(), skeleton.Lights().size(), sets.size(),
                skeleton.HasAuxiliaryTracks() ? 1 : 0);
    for (const Mesh::Bone& bone : bones)
        std::printf("bone %u %s sibling %s child %s aux %d\n", bone.index, bone.name.c_str(),
                    Bone(bone.nextSibling).c_str(), Bone(bone.firstChild).c_str(), bone.hasAuxiliaryTrack ? 1 : 0);
    for (size_t l = 0; l < skeleton.Lights().size(); ++l) {
        const Mesh::LightTemplate& light = skeleton.Lights()[l];
        std::printf("light %zu %s type %s colour %.6f %.6f %.6f\n", l, light.name.c_str(),
                    light.type == 0 ? "point" : "spot", ((light.colour >> 16) & 0xFF) / 255.0,
                    ((light.colour >> 8) & 0xFF) / 255.0, (light.colour & 0xFF) / 255.0);
    }
    for (size_t a = 0; a < sets.size(); ++a)
        std::printf("animation %zu %s ticks %.0f playback %s tracks %u\n", a, sets[a]->GetName().c_str(),
                    sets[a]->GetTicksPerSecond(), Playback(sets[a]->GetPlaybackType()), skeleton.TrackCounts()[a]);
    if (find != nullptr) std::printf("find %s %u\n", find->c_str(), skeleton.FindBone(*find));
}

void ShowPose(const Mesh::AnimatedSkeleton& skeleton, const std::string& animation, double seconds)
{
    const auto& names = skeleton.AnimationIndexByName();
    const auto found = names.find(animation);
    if (found == names.end()) throw ContentError{"no animation named " + animation};
    Animation::SkeletonPose pose(skeleton);
    pose.Start(static_cast<int32_t>(found->second), 1.0f, false);
    pose.AdvancePose(static_cast<float>(seconds));
    for (uint32_t b = 0; b < skeleton.Bones().size(); ++b) {
        const Platform::D3DXMATRIX m = pose.GetBoneTransform(b);
        std::printf("bone %u", b);
        for (const auto& row : m.m)
            for (const float v : row) std::printf(" %.6f", v == 0.0f ? 0.0f : v);
        std::printf("\n");
    }
}

int Run(const std::vector<std::string>& args)
{
    if (args.size() >= 2 && args[0] == "skeleton") {
        if (args.size() != 2 && !(args.size() == 4 && args[2] == "--find")) return Usage();
        const auto skeleton = Read(args[1]);
        ShowSkeleton(*skeleton, args.size() == 4 ? &args[3] : nullptr);
        return 0;
    }
    if (!args.empty() && args[0] == "particles") return Tools::RunParticles(args, Usage);
    if (args.size() == 4 && args[0] == "pose") {
        size_t used = 0;
        double seconds = 0;
        try {
            seconds = std::stod(args[3], &used);
        } catch (const std::exception&) {
            return Usage();
        }
        if (used != args[3].size() || !std::isfinite(seconds) || seconds < 0) return Usage();
        const auto skeleton = Read(args[1]);
        ShowPose(*skeleton, args[2], seconds);
        return 0;
    }
    return Usage();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return Run(args);
    } catch (const ContentError& error) {
        std::cerr << "error: " << error.detail << "\n";
    } catch (const Resource::Exception& error) {
        std::cerr << "error: " << Platform::Utf8FromWide(error.Details()) << "\n";
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
    }
    std::fflush(stdout);
    return 1;
}
