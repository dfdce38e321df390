// Program composition: which programs a draw call needs and from which fragments,
// macros and profiles they are made; the library of descriptions, one per {combined
// fragment-set hash, blend mode}; and the program store, where identical programs
// reached from different descriptions are one resource.
#pragma once

#include "Resource/GraphicsResourceManager.h"
#include "platform/Device.h"
#include "settings/DisplaySettings.h"
#include "shaders/ShaderProgramDescription.h"

#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Renderer {

class ShaderSystem;

// A set the scene adds to every program: the directional light's (not optional) and
// each environment effect feature's (optional: only sets that take them, flag 4
// without 8, get it).
struct SceneFragmentSet {
    FragmentSet set;
    bool optional = false;
};

// The store that holds every program, created on first use and kept for the process.
Resource::GraphicsResourceManager& ShaderProgramStore();
// "ShaderProgram/" + the SHA-256 (lower-case hex) of the vertex fragment names, the
// pixel fragment names, each macro's name and value, and the two profiles, without
// separators. The definition's own name takes no part.
std::wstring ShaderProgramResourceName(const ShaderProgramDefinition& definition);
// The program of that resource name: a held or parked one, else a new one registered
// for device events (and created at once when the store has a device). A found program
// left without a shader system takes the definition's. A failure is reported through
// the error callback and passed on.
Resource::Handle<ShaderProgram> GetShaderProgram(ShaderProgramDefinition definition);
// Called by a shader system that is going: the store's programs made from it are
// destroyed where no handle holds them, and left without a shader system otherwise, so
// that no program asks a destroyed system for shaders.
void ForgetShaderSystem(const ShaderSystem& system);

// Fills the description's lit and shadow programs, and with instancing on its two
// instanced ones; returns 0.
Platform::HRESULT ComposeShaderProgram(ShaderProgramDescription& description, const Settings::DisplaySettings& settings,
                                       ShaderSystem* shaderSystem, std::span<const SceneFragmentSet> sceneSets);

class ShaderProgramLibrary {
public:
    // The store is made first, so that it outlives every library's program handles.
    ShaderProgramLibrary() { ShaderProgramStore(); }

    // The description of the draw call's {combined hash, blend mode}; a new one is made
    // from its combined set and the ids of its parameters in slot-walk order, and is
    // composed at once while there is a device. Takes any draw call with CombinedHash,
    // BlendMode, GetCombinedFragmentSet and ForEachSlot.
    template <class DrawCallType> ShaderProgramDescription& GetDescription(const DrawCallType& drawCall)
    {
        if (ShaderProgramDescription* found = Find(drawCall.CombinedHash(), drawCall.BlendMode())) return *found;
        std::vector<ShaderParameterId> ids;
        drawCall.ForEachSlot([&ids](const auto& slot) {
            if (slot.Parameter() != nullptr) ids.push_back(slot.Id());
        });
        return AddDescription(drawCall.CombinedHash(), drawCall.BlendMode(), drawCall.GetCombinedFragmentSet(), ids);
    }
    ShaderProgramDescription* Find(uint32_t hash, int blendMode);
    ShaderProgramDescription& AddDescription(uint32_t hash, int blendMode, FragmentSet set,
                                             std::span<const ShaderParameterId> parameterIds);

    // Keeps the device and capabilities (bringing the program store to the device when
    // it has none) and composes every description in map order; 0.
    Platform::HRESULT BuildAll(Platform::Device& device, const Platform::D3DCAPS9& capabilities);
    // Forgets the device and capabilities and releases every description's programs.
    void ReleaseAll();
    // With a device: drops the callbacks of every compile still running, releases every
    // program and builds them all again. False (nothing done) without a device.
    bool Rebuild();

    // The scene's sets, in the order added; a set is known by its hash and flag.
    void AddSceneSet(const FragmentSet& set, bool optional);
    void RemoveSceneSet(const FragmentSet& set, bool optional);
    const std::vector<SceneFragmentSet>& SceneSets() const { return sceneSets_; }

    const std::map<std::pair<uint32_t, uint8_t>, ShaderProgramDescription>& Descriptions() const
    {
        return descriptions_;
    }
    Platform::Device* Device() const { return device_; }

    // The renderer's display settings (the defaults while none are given).
    const Settings::DisplaySettings* settings = nullptr;
    ShaderSystem* shaderSystem = nullptr;

private:
    void Compose(ShaderProgramDescription& description);

    std::map<std::pair<uint32_t, uint8_t>, ShaderProgramDescription> descriptions_;
    Platform::Device* device_ = nullptr;
    std::optional<Platform::D3DCAPS9> capabilities_;
    std::vector<SceneFragmentSet> sceneSets_;
};

}  // namespace Renderer
