// The segments and extra meshes a Render type picks for a skinned body.
#include "Segments.h"

#include "Resource/Exception.h"
#include "animation/GraphicsResources.h"
#include "app/Random.h"
#include "objects/types/ObjectType.h"
#include "platform/Text.h"
#include "platform/Device.h"
#include "scripting/Render.h"
#include "support/ToolPack.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>

namespace Tools {

namespace {

// Accepts only a text that is a number to its last character and fits T: for int32_t "-5" is read,
// while "+5", "5 " and an empty text give nullopt.
template <class T> std::optional<T> Number(const std::string& text)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The graphics resources follow the device while it lives.
class DeviceScope {
public:
    // device_ is constructed before this body runs and destroyed after the destructor's body, so
    // both notices are given while the device exists.
    DeviceScope() { Resource::GetGraphicsResourceManager().OnDeviceCreated(device_); }
    ~DeviceScope() { Resource::GetGraphicsResourceManager().OnDeviceDestroyed(); }
    // A copy would send a second OnDeviceDestroyed when it went away.
    DeviceScope(const DeviceScope&) = delete;
    DeviceScope& operator=(const DeviceScope&) = delete;

private:
    Platform::Device device_;
};

}  // namespace

int SegmentsCommand(const std::vector<std::string>& args, int (*usage)())
{
    std::optional<std::string> mesh, text, extra, root;
    std::optional<int32_t> chance;
    std::optional<uint32_t> seed;
    // Options come in pairs, so an odd number of arguments is refused when the last one finds no
    // value.
    for (size_t at = 0; at < args.size(); at += 2) {
        if (at + 1 >= args.size()) return usage();
        const std::string& option = args[at];
        const std::string& value = args[at + 1];
        // Refuses an option given twice instead of letting the later value win.
        const auto take = [&](std::optional<std::string>& into) {
            if (into) return false;
            into = value;
            return true;
        };
        bool ok = false;
        if (option == "--mesh")
            ok = take(mesh);
        else if (option == "--text")
            ok = take(text);
        else if (option == "--extra")
            ok = take(extra);
        else if (option == "--root")
            ok = take(root);
        else if (option == "--chance")
            ok = !chance && (chance = Number<int32_t>(value)).has_value();
        else if (option == "--seed")
            ok = !seed && (seed = Number<uint32_t>(value)).has_value();
        // An unknown option, a repeated one and a number that does not parse all arrive here as
        // false.
        if (!ok) return usage();
    }
    // The extra meshes and their chance come together or not at all; the code below tests only
    // extra before it reads chance.
    if (!mesh || !text || !root || !seed || extra.has_value() != chance.has_value()) return usage();
    std::error_code error;
    // Has to precede the pack scope, which takes its files from the working folder. From here on a
    // relative mesh path is relative to the root.
    std::filesystem::current_path(*root, error);
    if (error) {
        std::cerr << "error: no folder " << *root << "\n";
        return 1;
    }
    // The files below the root, not the sample content.
    const Tools::ProcessPackScope files(Tools::ProcessPackScope::WorkingFolder{});
    try {
        // First in the block, so the type and the mesh are released before the device goes, also
        // when an exception leaves the block.
        const DeviceScope device;
        Game::ObjectType owner(L"dkrobj segments");
        // Built on owner, which is declared first and so outlives it.
        Game::RenderType type(owner);
        type.SetString("segments", Platform::WideFromUtf8(*text));
        // As a monster variety row gives them.
        if (extra) {
            type.extraMeshes = Game::ParseExtraMeshGroups(Platform::WideFromUtf8(*extra));
            type.extraMeshChance = *chance;
        }
        // Called once the segment text and the extra meshes are in place; the groups are read only
        // after it.
        type.Finalise();
        const auto body = Animation::GetSkinnedMeshData(Platform::WideFromUtf8(*mesh));
        // The segment list lives in the raw data, so a mesh without it ends in the second handler
        // below with exit 1.
        if (!body->rawData) throw std::runtime_error("the mesh has no raw data");
        const std::vector<Mesh::SkinnedSegment>& segments = body->rawData->segments;
        // Seeded after the mesh is loaded and right before the choice, so the picks depend on the
        // seed and the groups and not on draws made while loading.
        Utility::SetRandomState(*seed);
        // Everything starts visible, and stays so when the segment text gives no groups.
        std::vector<bool> visible(segments.size(), true);
        Game::SegmentChoice choice;
        // With neither segment groups nor extra meshes nothing is chosen, so no random number is
        // drawn here and choice.extras stays empty.
        if (!type.segmentGroups.empty() || !type.extraMeshes.empty())
            choice = Game::ChooseSegments(type.segmentGroups, type.extraMeshes, type.extraMeshChance);
        // Only segment groups can hide anything. With extra meshes alone the choice is made, but
        // its chosen part is not applied.
        if (!type.segmentGroups.empty()) visible = Game::ChosenSegmentMask(segments, choice.chosen);
        std::string names;
        // Goes by segment order, not by the order of choice. A segment beyond the end of the mask
        // counts as hidden.
        for (size_t i = 0; i < segments.size(); ++i)
            if (i < visible.size() && visible[i]) names += (names.empty() ? "" : ",") + Platform::Utf8FromWide(segments[i].name);
        std::cout << "visible " << (names.empty() ? "-" : names) << "\n";
        for (size_t group = 0; group < choice.extras.size(); ++group) {
            // An index into the group of the same number, negative when the group drew none:
            // extras of 1 and -1 print the second file of group 0, then "none" for group 1.
            const int32_t picked = choice.extras[group];
            std::cout << "extra " << group << " "
                      << (picked < 0 ? std::string("none")
                                     : Platform::Utf8FromWide(type.extraMeshes[group][static_cast<size_t>(picked)].file))
                      << "\n";
        }
        std::cout << "random " << Utility::GetRandomState() << "\n";
    } catch (const Resource::Exception& failure) {
        // Sends out the lines printed so far before the message, so they keep their order when
        // both streams go to one place.
        std::cout.flush();
        std::cerr << "error: " << Platform::Utf8FromWide(L"\"" + failure.Name() + L"\": " + failure.Details()) << "\n";
        return 1;
    } catch (const std::exception& failure) {
        std::cout.flush();
        std::cerr << "error: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace Tools
