// Program composition, the description library and the program store.
#include "shaders/ShaderProgramLibrary.h"

#include "app/Sha256.h"
#include "platform/Text.h"
#include "platform/gfx/D3DXMath.h"
#include "shaders/ShaderSystem.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace Renderer {

namespace {

// Turns descriptions of draw calls into shader programs. A library keeps one description per hash
// and blend mode, composes a new one at once while it has a device, and composes them all in
// BuildAll and Rebuild. Composing sorts fragment names into stages, of which 0 to 3 form the
// vertex list and 4 to 10 the pixel list, and requests a program for each pair of lists. Programs
// live in one process-wide store under a name hashed from their ingredients, so descriptions that
// compose alike share them. ReleaseAll drops the program handles but keeps the descriptions for
// the next build.
constexpr int kStages = 11;
using StageLists = std::array<std::vector<std::string>, kStages>;

// The macro of each blend mode.
constexpr std::array<const char*, 10> kBlendMacros = {
    "ALPHA_TEST_WITH_SHADOW", "OPAQUE", "ALPHA_TEST_WITH_SHADOW", "ALPHA_TEST", "PREMULTIPLIED_ALPHA_BLEND",
    "ALPHA_BLEND", "MULTIPLICITIVE_BLEND", "ADDITIVE_BLEND", "SUBTRACTIVE_BLEND", "SHIMMER",
};

// Puts the variant names ahead of the fragments of stages first to last, both included; within a
// stage the order of adding is kept.
std::vector<std::string> Join(const std::vector<std::string>& variants, const StageLists& lists, int first, int last)
{
    std::vector<std::string> names = variants;
    for (int stage = first; stage <= last; ++stage)
        names.insert(names.end(), lists[size_t(stage)].begin(), lists[size_t(stage)].end());
    return names;
}

}  // namespace

ShaderProgramDescription::ShaderProgramDescription(FragmentSet combined, int mode,
                                                   std::vector<std::string> instancedNames,
                                                   std::vector<std::string> plainNames)
    : set(std::move(combined)),
      blendMode(static_cast<uint8_t>(mode)),
      instancedVariantNames(std::move(instancedNames)),
      plainVariantNames(std::move(plainNames))
{
    // Reads the member, since the parameter has been moved from. Without a layout the element list
    // stays empty and the vertex size 0.
    if (set.vertexLayout == nullptr) return;
    // The end marker (stream 0xFF) is copied before the loop stops, so the vector is itself a
    // terminated declaration.
    for (const Platform::D3DVERTEXELEMENT9* e = set.vertexLayout;; ++e) {
        vertexElements.push_back(*e);
        if (e->Stream == 0xFF) break;
    }
    // Counts stream 0 only; elements on other streams add nothing to the size.
    vertexSize = Platform::D3DXGetDeclVertexSize(set.vertexLayout, 0);
}

namespace {

// The store while it lives: a shader system that goes after it (at process exit) finds
// nothing to tell.
Resource::GraphicsResourceManager* liveStore = nullptr;

class ProgramStore : public Resource::GraphicsResourceManager {
public:
    ProgramStore() { liveStore = this; }
    ~ProgramStore() override { liveStore = nullptr; }
};

}  // namespace

Resource::GraphicsResourceManager& ShaderProgramStore()
{
    static ProgramStore store;
    return store;
}

void ForgetShaderSystem(const ShaderSystem& system)
{
    // Tests the pointer instead of calling ShaderProgramStore(), which would hand back a store
    // already destroyed at process exit, or make one just to find it empty.
    if (liveStore == nullptr) return;
    for (Resource::LoadedResource* resource : liveStore->Resources()) {
        auto* program = dynamic_cast<ShaderProgram*>(resource);
        if (program == nullptr || program->Definition().shaderSystem != &system) continue;
        // A program that is still held stays registered without a system, until GetShaderProgram
        // finds it again and gives it a new one.
        if (!liveStore->DestroyUnheld(program)) program->ChangeShaderSystem(nullptr, nullptr);
    }
}

std::wstring ShaderProgramResourceName(const ShaderProgramDefinition& definition)
{
    Utility::Sha256Context context;
    const auto add = [&context](std::string_view text) {
        Utility::Sha256Update(context, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    };
    for (const std::string& name : definition.vertexFragments) add(name);
    for (const std::string& name : definition.pixelFragments) add(name);
    // Macros are hashed in the table's own order, so the order in which composition set them does
    // not matter if the table is sorted by name.
    for (const auto& [name, value] : definition.macros) {
        add(name);
        add(value);
    }
    add(definition.vertexProfile);
    add(definition.pixelProfile);
    Utility::Sha256Digest digest;
    Utility::Sha256Finish(context, digest);
    return L"ShaderProgram/" + Platform::WideFromUtf8(Platform::HexFromBytes(digest));
}

Resource::Handle<ShaderProgram> GetShaderProgram(ShaderProgramDefinition definition)
{
    Resource::GraphicsResourceManager& store = ShaderProgramStore();
    // The name must be computed before the definition is moved into the new program below.
    std::wstring name = ShaderProgramResourceName(definition);
    if (auto found = store.FindHandle<ShaderProgram>(name)) {
        // Only a program without a system is changed. One that has a system keeps it, and the rest
        // of the passed definition is dropped in either case.
        if (found->Definition().shaderSystem == nullptr && definition.shaderSystem != nullptr) {
            try {
                found->ChangeShaderSystem(definition.shaderSystem, store.GetDevice());
            } catch (const std::exception& error) {
                ::ErrorCallback(error);
                throw;
            }
        }
        return found;
    }
    try {
        auto program = std::make_unique<ShaderProgram>(std::move(name), &store, std::move(definition));
        return Resource::Handle<ShaderProgram>(store.Register(std::move(program), &ShaderProgram::OnDeviceEvent));
    } catch (const Resource::Exception&) {
        throw;  // the store has reported it
    } catch (const std::exception& error) {
        ::ErrorCallback(error);
        throw;
    }
}

Platform::HRESULT ComposeShaderProgram(ShaderProgramDescription& description, const Settings::DisplaySettings& settings,
                                       ShaderSystem* shaderSystem, std::span<const SceneFragmentSet> sceneSets)
{
    // Scene sets are combined into a copy. Rebuild composes from the same description again, so
    // combining in place would add them a second time.
    FragmentSet set = description.set.Copy();
    for (const SceneFragmentSet& scene : sceneSets) {
        // Worked out anew for each scene set, from the flags of the set as combined so far.
        const bool takes = (set.flags & kFragmentSetTakesEnvironmentEffects) != 0 &&
                           (set.flags & kFragmentSetRefusesEnvironmentEffects) == 0;
        if (!scene.optional || takes) set.Combine(scene.set);
    }

    ShaderMacroTable macros;
    // Modes 0 to 9 have a macro; a larger one composes without any.
    if (description.blendMode < kBlendMacros.size()) macros[kBlendMacros[description.blendMode]] = "";
    // Shadow type 2 defines both macros, any other non-zero type only the first.
    if (settings.shadowType != 0) macros["SHADOW_MAPPING"] = "";
    if (settings.shadowType == 2) macros["VARIANCE_SHADOW_MAPPING"] = "";
    for (const char* macro : set.macros) macros[macro] = "";

    const bool noLighting = (set.flags & kFragmentSetNoLighting) != 0;
    const bool noNormals = (set.flags & kFragmentSetNoNormals) != 0;
    // Lighting needs both the setting and a set that does not rule it out; a set without normals
    // can still be lit.
    const bool lighting = settings.programOption != 0 && !noLighting;
    StageLists lit, shadow;
    // Names added before the loop over the set's fragments come ahead of them in the same stage,
    // and names added after it follow them. Stage 7 thus starts with these built-in names.
    if (!noNormals) lit[7].emplace_back("normal_to_world");
    lit[7].emplace_back("get_irradience_values");
    if (lighting) {
        lit[8] = {"calculate_reflection_vector", "begin_lighting", "add_diffuse_irradience_cube",
                  "add_specular_irradience_cube"};
        lit[9] = {"end_lighting"};
    }
    // Mode 9, the SHIMMER one, gets no fog.
    if (description.blendMode != 9) lit[10].emplace_back("fog");
    lit[10].emplace_back("output");
    shadow[3].emplace_back("shadow_map_projection");
    shadow[10].emplace_back("shadow_map_output");
    for (const FragmentSet::StagedFragment& fragment : set.fragments) {
        const int stage = fragment.stage;
        // The stage indexes the arrays directly, so a fragment outside 0 to 10 is left out.
        if (stage < 0 || stage >= kStages) continue;
        if (stage == 8 && !lighting) continue;
        // Stages 0 to 4 go to both programs, 5 to the shadow one only, 6 to 10 to the lit one
        // only. A stage 3 fragment thus lands in both vertex lists, a stage 5 one in the shadow
        // pixel list.
        if (stage != 5) lit[size_t(stage)].emplace_back(fragment.name);
        if (stage < 6) shadow[size_t(stage)].emplace_back(fragment.name);
    }
    // Added last, so projection follows the set's own stage 3 fragments; in the shadow list
    // shadow_map_projection precedes them.
    lit[3].emplace_back("projection");
    if (!noNormals) lit[3].emplace_back("vectors_to_pixel_shader");

    const std::string vertexProfile = settings.shaderModel3 ? "vs_3_0" : "vs_2_0";
    const std::string pixelProfile = settings.shaderModel3 ? "ps_3_0" : "ps_2_0";
    const auto make = [&](ShaderProgramDescription::Program slot, const char* ending,
                          const std::vector<std::string>& variants, const StageLists& lists) {
        ShaderProgramDefinition definition{shaderSystem,  set.name + ending,   Join(variants, lists, 0, 3),
                                           Join({}, lists, 4, 10), macros,     description.vertexElements,
                                           vertexProfile, pixelProfile};
        description.programs[slot] = GetShaderProgram(std::move(definition));
    };
    make(ShaderProgramDescription::Lit, "_lighting", description.plainVariantNames, lit);
    make(ShaderProgramDescription::Shadow, "_shadow", description.plainVariantNames, shadow);
    // With instancing off the instanced slots are left as they are; Rebuild has emptied them
    // through ReleaseAll by then.
    if (settings.instancing) {
        make(ShaderProgramDescription::InstancedLit, "_lighting_instanced", description.instancedVariantNames, lit);
        make(ShaderProgramDescription::InstancedShadow, "_lighting_shadow", description.instancedVariantNames,
             shadow);
    }
    return Platform::S_OK;
}

ShaderProgramDescription* ShaderProgramLibrary::Find(uint32_t hash, int blendMode)
{
    // The mode is narrowed to eight bits here just as in AddDescription, so both reach the same
    // key.
    const auto found = descriptions_.find({hash, static_cast<uint8_t>(blendMode)});
    return found == descriptions_.end() ? nullptr : &found->second;
}

ShaderProgramDescription& ShaderProgramLibrary::AddDescription(uint32_t hash, int blendMode, FragmentSet set,
                                                                std::span<const ShaderParameterId> parameterIds)
{
    std::vector<std::string> instanced, plain;
    for (ShaderParameterId id : parameterIds) {
        const std::string_view input = InstanceInputName(id);
        if (input.empty()) continue;
        // Inserting at the front reverses the walk order: inputs a then b give b_instanced,
        // a_instanced, and likewise b_normal, a_normal. Parameters that are not instance inputs
        // are skipped.
        instanced.insert(instanced.begin(), std::string(input) + "_instanced");
        plain.insert(plain.begin(), std::string(input) + "_normal");
    }
    // An existing key keeps its description and is not composed again. Map nodes do not move, so
    // the returned reference survives later additions.
    auto [position, added] = descriptions_.try_emplace({hash, static_cast<uint8_t>(blendMode)}, std::move(set),
                                                       blendMode, std::move(instanced), std::move(plain));
    if (added && device_ != nullptr) Compose(position->second);
    return position->second;
}

void ShaderProgramLibrary::Compose(ShaderProgramDescription& description)
{
    static const Settings::DisplaySettings defaults;
    // Settings are read at each composition, so a change reaches existing programs only when they
    // are composed again.
    ComposeShaderProgram(description, settings != nullptr ? *settings : defaults, shaderSystem, sceneSets_);
}

Platform::HRESULT ShaderProgramLibrary::BuildAll(Platform::Device& device, const Platform::D3DCAPS9& capabilities)
{
    device_ = &device;
    capabilities_ = capabilities;
    // The store needs the device before composing starts, so that newly registered programs are
    // created at once.
    if (ShaderProgramStore().DeviceState() == Resource::GraphicsResourceManager::NoDevice)
        ShaderProgramStore().OnDeviceCreated(device);
    for (auto& [key, description] : descriptions_) Compose(description);
    return Platform::S_OK;
}

void ShaderProgramLibrary::ReleaseAll()
{
    device_ = nullptr;
    capabilities_.reset();
    for (auto& [key, description] : descriptions_)
        for (auto& program : description.programs) program.Release();
}

bool ShaderProgramLibrary::Rebuild()
{
    if (device_ == nullptr) return false;
    // Device and capabilities are copied out first, because ReleaseAll clears both members before
    // BuildAll needs them.
    Platform::Device& device = *device_;
    const Platform::D3DCAPS9 capabilities = *capabilities_;
    if (shaderSystem != nullptr) shaderSystem->ReleaseCompiledVariants();
    ReleaseAll();
    BuildAll(device, capabilities);
    return true;
}

void ShaderProgramLibrary::AddSceneSet(const FragmentSet& set, bool optional)
{
    // Existing programs do not change here; the set takes part from the next composition on.
    sceneSets_.push_back({set.Copy(), optional});
}

void ShaderProgramLibrary::RemoveSceneSet(const FragmentSet& set, bool optional)
{
    const auto found = std::find_if(sceneSets_.begin(), sceneSets_.end(), [&](const SceneFragmentSet& entry) {
        return entry.set.hash == set.hash && entry.optional == optional;
    });
    // Removes the first match only, so a set added twice stays once; an unknown set is ignored.
    if (found != sceneSets_.end()) sceneSets_.erase(found);
}

}  // namespace Renderer
