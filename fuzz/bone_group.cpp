// Feeds arbitrary UTF-16LE text to the "bone_group" value reader against a two-bone
// skeleton, and writes what it read back: it must read or fail with its own error,
// never crash or hang.
#include "animation/BoneGroups.h"

#include "TerrainText.h"

#include <iterator>

namespace {

// Two bones, "root" and "hand", no lights or animations.
std::vector<uint8_t> TwoBones()
{
    // Version 3, two bones, none skinned apart, no animations, no lights.
    std::vector<uint8_t> out{3, 2, 0, 0, 0, 0, 0, 0};
    const auto bone = [&](const char* name, uint8_t sibling, uint8_t child) {
        out.push_back(sibling);
        out.push_back(child);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const auto* bytes = reinterpret_cast<const uint8_t*>(identity);
        out.insert(out.end(), bytes, bytes + sizeof identity);
        out.push_back(uint8_t(std::char_traits<char>::length(name)));
        out.insert(out.end(), name, name + std::char_traits<char>::length(name));
    };
    bone("root", 255, 1);
    bone("hand", 255, 255);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Mesh::AnimatedSkeleton* skeleton = [] {
        try {
            return new Mesh::AnimatedSkeleton(L"Art/Fuzz/f.ast", nullptr, TwoBones());
        } catch (const Resource::Exception&) {
            return static_cast<Mesh::AnimatedSkeleton*>(nullptr);
        }
    }();
    TerrainFuzz::Run(data, size, [](std::wistream& in) {
        const std::wstring value(std::istreambuf_iterator<wchar_t>(in), {});
        const Animation::BoneGroup group = Animation::ReadBoneGroup(value, skeleton);
        Animation::BoneGroupSettings({group}, skeleton);
    });
    return 0;
}
