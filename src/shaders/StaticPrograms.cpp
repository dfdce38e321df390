// The shaders of the static sets' programs.
#include "shaders/StaticPrograms.h"

#include "renderer/DrawCall.h"
#include "shaders/ShaderProgramLibrary.h"
#include "shaders/StaticFragmentSets.h"

#include <set>

namespace Renderer {

namespace {

// The sets draw calls are made with (the others are parts of these).
std::vector<const FragmentSet*> DrawnSets(const StaticFragmentSets& sets)
{
    // The pointers lead into the given sets, which must outlive the list. With 5 sets here, 12
    // ground layouts, 3 of water and terrain, 6 particle sets and the decal it holds 27. A new set
    // that is drawn directly has to be added by hand.
    std::vector<const FragmentSet*> drawn = {&sets.trail, &sets.animated, &sets.animatedUvAlpha, &sets.fixed,
                                             &sets.doodad};
    for (const FragmentSet& layout : sets.groundLayouts) drawn.push_back(&layout);
    drawn.insert(drawn.end(), {&sets.waterOcean, &sets.waterDeepOcean, &sets.terrain});
    for (const auto& orientation : sets.particleOrientationSets)
        for (const FragmentSet& set : orientation) drawn.push_back(&set);
    drawn.push_back(&sets.decal);
    return drawn;
}

}  // namespace

// Composes programs as for real draw calls and collects their shaders. The 27 sets and 3 shadow
// types give 81 compositions per blend mode, each offering four shaders, or 324 candidates before
// duplicates are dropped.
std::vector<StaticProgramShader> StaticProgramShaders(ShaderSystem& system, bool shaderModel3)
{
    const StaticFragmentSets& sets = GetStaticFragmentSets();
    std::vector<StaticProgramShader> shaders;
    std::set<std::wstring> seen;
    const auto add = [&](const std::string& program, const char* stage, const std::vector<std::string>& fragments,
                         const ShaderMacroTable& macros, const std::string& profile) {
        std::wstring key = ComputeShaderKey(system, fragments, macros, profile);
        // Programs often share a shader; the first one to produce a key gives it its program and
        // entry name. The set stores a copy of the key, so moving the original afterwards is fine.
        if (!seen.insert(key).second) return;
        shaders.push_back({program, program + stage, fragments, macros, profile, std::move(key)});
    };
    for (int shadowType = 0; shadowType < 3; ++shadowType) {
        Settings::DisplaySettings settings;
        settings.shaderModel3 = shaderModel3;
        settings.shadowType = shadowType;
        settings.instancing = false;
        settings.programOption = 1;
        // Shadow type 0 takes the plain directional light, while 1 and 2 both take the shadowed
        // one.
        const std::vector<SceneFragmentSet> scene = {{(shadowType != 0 ? sets.sd : sets.d).Copy(), false}};
        for (const FragmentSet* set : DrawnSets(sets)) {
            for (int blend = 0; blend < kBlendModes; ++blend) {
                // A new draw call for each blend mode, so nothing set for the previous mode
                // carries over.
                DrawCall drawCall(*set);
                drawCall.SetBlendMode(blend);
                ShaderProgramDescription description(drawCall.GetCombinedFragmentSet(), drawCall.BlendMode(), {}, {});
                ComposeShaderProgram(description, settings, &system, scene);
                for (int which : {ShaderProgramDescription::Lit, ShaderProgramDescription::Shadow}) {
                    // Both program slots are read without a null check, so composing must have
                    // filled Lit and Shadow.
                    const ShaderProgramDefinition& d = description.programs[size_t(which)]->Definition();
                    add(d.name, "_vertex", d.vertexFragments, d.macros, d.vertexProfile);
                    add(d.name, "_pixel", d.pixelFragments, d.macros, d.pixelProfile);
                }
            }
        }
    }
    return shaders;
}

}  // namespace Renderer
