// dkranim: looks inside skeleton files with the reader and the pose the game uses.
//
//   dkranim skeleton FILE [--find NAME]
//       The header, then one line per bone, light and animation; with --find, last, the
//       index of the first bone of exactly that name (the bone count when none has it).
//   dkranim pose FILE ANIM SECONDS
//       Plays the named animation alone from its start, advances it by SECONDS and
//       prints each bone's model-space matrix, row by row.
//   dkranim mesh FILE [--hide NAME,...] [--skeleton SKEL --anim NAME --time SECONDS]
//       A skinned mesh header and its raw data: the mesh line, one line per segment, the
//       runs left after hiding the named segments and, with a pose (as "pose" plays it),
//       each vertex's skinned position.
//   dkranim fixed FILE
//       A fixed mesh: its merged segments, point groups and lights.
//   dkranim particles FILE --points "X,Y,Z;..." --seed S --dt SECONDS --frames N
//       Runs a particle effect on the points (Particles.cpp).
//   dkranim sound NAME --root DIR [--choose W,G,A,S,H --seed S --times N]
//       A sound group loaded from its name over the files below DIR: its keys and
//       files, and with --choose the choices the seed gives (Sound.cpp).
//   dkranim epk FILE
//       An effect pack's entries in file order (Sound.cpp).
// FILE is read as named (an absolute path, or relative to the working folder); what a
// file names in turn (a mesh's raw data, textures) is content, looked up in the sample
// content (the working folder's own when it holds content, else the build's pack).
// Exit 0 when done, 1 when the file cannot be read or used ("error: DETAIL" on standard
// error), 2 on bad usage.
#include "Particles.h"
#include "Sound.h"

#include "Mesh/AnimatedSkeleton.h"
#include "Resource/Exception.h"
#include "Mesh/FixedMesh.h"
#include "Mesh/PlacedLight.h"
#include "Mesh/SkinnedMesh.h"
#include "animation/SkeletonPose.h"
#include "animation/SkinMesh.h"
#include "animation/Skinning.h"
#include "file/FileAccess.h"
#include "file/NamedFile.h"
#include "platform/Text.h"
#include "support/ToolPack.h"
#include "support/ToolUsage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const Tools::ToolUsage kUsage("dkranim", {
    {"skeleton FILE [--find NAME]", "a skeleton's header, bones, lights and animations"},
    {"pose FILE ANIM SECONDS", "each bone's matrix after playing an animation"},
    {"mesh FILE [--hide NAME,...] [--skeleton SKEL --anim NAME --time SECONDS]", "a skinned mesh, posed when asked"},
    {"fixed FILE", "a fixed mesh's segments, point groups and lights"},
    {"particles FILE --points \"X,Y,Z;...\" --seed S --dt SECONDS --frames N", "a particle effect run on points"},
    {"sound NAME --root DIR [--choose W,G,A,S,H --seed S --times N]", "a sound group and the choices a seed gives"},
    {"epk FILE", "an effect pack's entries"},
});

int Usage()
{
    return kUsage.Bad();
}

struct ContentError {
    std::string detail;
};

std::unique_ptr<Mesh::AnimatedSkeleton> Read(const std::string& file)
{
    const std::wstring path = Platform::WideFromUtf8(file);
    const std::unique_ptr<File::FileStream> stream = File::OpenNamedFileStream(path);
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

// A time in seconds as the "pose" command takes it; nothing when it is not one.
bool ParseSeconds(const std::string& text, double& seconds)
{
    size_t used = 0;
    try {
        seconds = std::stod(text, &used);
    } catch (const std::exception&) {
        return false;
    }
    return used == text.size() && std::isfinite(seconds) && seconds >= 0;
}

// The index of the animation named `name`, or a content error.
int32_t FindAnimation(const Mesh::AnimatedSkeleton& skeleton, const std::string& name)
{
    const auto& names = skeleton.AnimationIndexByName();
    const auto found = names.find(name);
    if (found == names.end()) throw ContentError{"no animation named " + name};
    return static_cast<int32_t>(found->second);
}

void ShowPose(const Mesh::AnimatedSkeleton& skeleton, const std::string& animation, double seconds)
{
    Animation::SkeletonPose pose(skeleton);
    pose.Start(FindAnimation(skeleton, animation), 1.0f, false);
    pose.AdvancePose(static_cast<float>(seconds));
    for (uint32_t b = 0; b < skeleton.Bones().size(); ++b) {
        const Platform::D3DXMATRIX m = pose.GetBoneTransform(b);
        std::printf("bone %u", b);
        for (const auto& row : m.m)
            for (const float v : row) std::printf(" %.6f", v == 0.0f ? 0.0f : v);
        std::printf("\n");
    }
}

// A name as printed: "-" when empty.
std::string Utf8(const std::wstring& text) { return text.empty() ? "-" : Platform::Utf8FromWide(text); }
std::string Shown(const std::string& text) { return text.empty() ? "-" : text; }

struct MeshOptions {
    std::vector<std::wstring> hide;
    std::string skeleton, animation;
    double seconds = 0;
    bool posed = false;
};

void ShowMesh(const std::string& file, const MeshOptions& options)
{
    Platform::Device device;
    std::vector<uint8_t> rawBytes;
    const std::wstring path = Platform::WideFromUtf8(file);
    Mesh::SkinnedMeshData header(path, nullptr);
    // The mesh file is the one named; the raw data it names is content.
    header.Read(
        *File::OpenNamedFileStream(path),
        [&](const std::wstring& path) {
            Resource::Handle<Mesh::AnimatedMeshRawData> raw(new Mesh::AnimatedMeshRawData(path, nullptr));
            const std::unique_ptr<File::FileStream> stream = File::OpenFileStream(path);
            rawBytes.assign(stream->Bytes().begin(), stream->Bytes().end());
            raw->Read(device, rawBytes);
            return raw;
        },
        nullptr);
    const Mesh::AnimatedMeshRawData& raw = *header.rawData;
    Mesh::CheckMaterialCount(header);
    std::vector<bool> visible(raw.segments.size(), true);
    for (const std::wstring& name : options.hide) {
        const size_t index = Mesh::FindSegmentByName(raw.segments, name);
        if (index == raw.segments.size()) throw ContentError{"no segment named " + Platform::Utf8FromWide(name)};
        visible[index] = false;
    }
    // Everything that can fail comes before the first line.
    std::unique_ptr<Mesh::AnimatedSkeleton> skeleton;
    std::unique_ptr<Animation::SkeletonPose> pose;
    if (options.posed) {
        skeleton = Read(options.skeleton);
        pose = std::make_unique<Animation::SkeletonPose>(*skeleton);
        pose->Start(FindAnimation(*skeleton, options.animation), 1.0f, false);
        pose->AdvancePose(static_cast<float>(options.seconds));
    }
    const uint32_t vertices = raw.vertexBuffer.vertexCount;
    std::printf("mesh %s vertices %u triangles %u indices %u format %u segments %zu\n",
                Platform::Utf8FromWide(header.rawDataPath).c_str(), vertices, raw.indexBuffer.primitiveCount,
                raw.indexSize * 8, raw.vertexFormat, raw.segments.size());
    for (size_t i = 0; i < raw.segments.size(); ++i) {
        const Mesh::SkinnedSegment& segment = raw.segments[i];
        std::printf("segment %zu %s first %u count %u material %s\n", i, Utf8(segment.name).c_str(),
                    segment.firstIndex, segment.indexCount, Utf8(header.materialPaths[i]).c_str());
    }
    // Materials are told apart by path; an empty path draws nothing, as in the game.
    const auto materialOf = [&](size_t i) -> const void* {
        const std::vector<std::wstring>& paths = header.materialPaths;
        return paths[i].empty() ? nullptr : &*std::find(paths.begin(), paths.end(), paths[i]);
    };
    for (const auto& run : Animation::SkinMesh::FindRuns(raw.segments, visible, materialOf))
        std::printf("run %u %u %s\n", run.firstIndex, run.indexCount,
                    Utf8(header.materialPaths[run.firstSegment]).c_str());
    if (!pose) return;
    // The vertices follow the header, the segment table, the names and the indices.
    uint64_t offset = Mesh::kSkinnedRawHeaderSize + 8 * uint64_t(raw.segments.size()) +
                      uint64_t(raw.indexBuffer.indexCount) * raw.indexSize;
    for (const Mesh::SkinnedSegment& segment : raw.segments) offset += 2 * uint64_t(segment.name.size());
    const uint64_t vertexBytes = uint64_t(vertices) * Mesh::SkinnedVertexSize(raw.vertexFormat);
    const std::span<const uint8_t> bytes(rawBytes.data() + offset, vertexBytes);
    const auto positions = Animation::SkinPositions(bytes, raw.vertexFormat, pose->SkinPalette());
    for (size_t v = 0; v < positions.size(); ++v)
        std::printf("vertex %zu %.5f %.5f %.5f\n", v, positions[v].x + 0.0f, positions[v].y + 0.0f,
                    positions[v].z + 0.0f);
}

void ShowFixed(const std::string& file)
{
    Platform::Device device;
    const std::wstring path = Platform::WideFromUtf8(file);
    const std::unique_ptr<File::FileStream> stream = File::OpenNamedFileStream(path);
    Mesh::FixedMeshData mesh(path, nullptr, true);
    mesh.Read(device, stream->Bytes(), nullptr);
    std::printf("fixed %u vertices %u triangles %u\n", mesh.version, mesh.vertexCount, mesh.primitiveCount);
    for (size_t i = 0; i < mesh.segments.size(); ++i) {
        const Mesh::FixedMeshSegment& segment = mesh.segments[i];
        std::printf("segment %zu %s first %u count %u material %s\n", i, Utf8(segment.name).c_str(),
                    segment.startIndex, segment.indexCount, Utf8(segment.materialPath).c_str());
    }
    for (size_t g = 0; g < mesh.pointGroups.size(); ++g)
        std::printf("group %zu %s points %zu\n", g, Shown(mesh.pointGroups[g].name).c_str(),
                    mesh.pointGroups[g].points.size());
    for (size_t l = 0; l < mesh.lights.size(); ++l)
        std::printf("light %zu %s\n", l, Mesh::ReadLightDescription(mesh.lights[l]).IsSpot() ? "spot" : "point");
}

// The options after "mesh FILE"; false on bad usage.
bool ParseMeshOptions(const std::vector<std::string>& args, MeshOptions& options)
{
    bool time = false;
    for (size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return false;
        const std::string& value = args[i + 1];
        if (args[i] == "--hide") {
            std::stringstream names(value);
            std::string name;
            while (std::getline(names, name, ',')) {
                if (name.empty()) return false;
                options.hide.push_back(Platform::WideFromUtf8(name));
            }
        } else if (args[i] == "--skeleton") {
            options.skeleton = value;
        } else if (args[i] == "--anim") {
            options.animation = value;
        } else if (args[i] == "--time") {
            if (!ParseSeconds(value, options.seconds)) return false;
            time = true;
        } else {
            return false;
        }
    }
    const int given = int(!options.skeleton.empty()) + int(!options.animation.empty()) + int(time);
    options.posed = given == 3;
    return given == 0 || given == 3;
}

int Run(const std::vector<std::string>& args)
{
    if (args.size() >= 2 && args[0] == "mesh") {
        MeshOptions options;
        if (!ParseMeshOptions(args, options)) return Usage();
        ShowMesh(args[1], options);
        return 0;
    }
    if (args.size() == 2 && args[0] == "fixed") {
        ShowFixed(args[1]);
        return 0;
    }
    if (args.size() >= 2 && args[0] == "skeleton") {
        if (args.size() != 2 && !(args.size() == 4 && args[2] == "--find")) return Usage();
        const auto skeleton = Read(args[1]);
        ShowSkeleton(*skeleton, args.size() == 4 ? &args[3] : nullptr);
        return 0;
    }
    if (!args.empty() && args[0] == "particles") return Tools::RunParticles(args, Usage);
    if (!args.empty() && args[0] == "sound") return Tools::RunSound(args, Usage);
    if (!args.empty() && args[0] == "epk") return Tools::RunEffectPack(args, Usage);
    if (args.size() == 4 && args[0] == "pose") {
        double seconds = 0;
        if (!ParseSeconds(args[3], seconds)) return Usage();
        const auto skeleton = Read(args[1]);
        ShowPose(*skeleton, args[2], seconds);
        return 0;
    }
    return Usage();
}

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    // The sample content wherever the tool runs from: the working folder's own, else the
    // build's pack.
    const Tools::ProcessPackScope content(L"");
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
