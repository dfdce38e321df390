// Program composition: the fragment lists, macros, names and profiles of the four
// programs, the scene sets, descriptions per {hash, blend mode}, and the program store
// that makes identical programs one resource.
#include <gtest/gtest.h>

#include "shaders/ShaderProgramLibrary.h"

#include <string>
#include <vector>

namespace Renderer {
namespace {

using Names = std::vector<std::string>;

// Checks how a fragment set, a blend mode, display settings and scene sets become the programs of
// one description. Most tests fill a ShaderProgramDescription, run ComposeShaderProgram on it
// without a device, and read the resulting Definition of each program slot, so no shader needs
// compiling. The library test adds the lookup of descriptions by hash and blend mode. The last
// test covers the sharing of programs through resource names; it depends on process-wide resource
// state, so it starts a new generation before it releases anything.
Names MacroNames(const ShaderProgram& program)
{
    Names names;
    for (const auto& [name, value] : program.Definition().macros) {
        EXPECT_EQ(value, "");
        names.push_back(name);
    }
    return names;
}

// The four fragments sit in stages that end up in different lists: skin (3) in both vertex lists,
// alpha_kill (5) only in the shadow pixel list, and tint (7) and point_light (8) only in the lit
// pixel list. SKINNED shows that the set's own macros join those derived from the settings.
FragmentSet MeshSet(uint8_t flags)
{
    FragmentSet set("mesh");
    set.flags = flags;
    set.fragments = {{3, "skin"}, {5, "alpha_kill"}, {7, "tint"}, {8, "point_light"}};
    set.macros = {"SKINNED"};
    return set;
}

TEST(ShaderComposition, StagesFlagsBlendModesAndSettingsDecideTheLists)
{
    // Only point_light comes from the set; the names around it are added by composition. The set's
    // stage 8 fragment must land after the irradiance terms and before end_lighting.
    const Names lighting = {"calculate_reflection_vector", "begin_lighting", "add_diffuse_irradience_cube",
                            "add_specular_irradience_cube", "point_light", "end_lighting"};
    const auto concat = [](Names a, const Names& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Expected macros are in sorted order. Blend modes 0, 1, 3 and 9 give ALPHA_TEST_WITH_SHADOW,
    // OPAQUE, ALPHA_TEST and SHIMMER. Shadow type 0 adds no shadow macro, 1 adds SHADOW_MAPPING,
    // and 2 adds VARIANCE_SHADOW_MAPPING as well. The last two rows lose the whole lighting block,
    // one through the set's flag and the other through the program option.
    struct Case {
        const char* what;
        uint8_t flags;
        int blend;
        int shadowType;
        int option;
        bool shaderModel3;
        Names litVertex, litPixel, macros;
        const char* vertexProfile;
    } cases[] = {
        {"plain", 0, 1, 2, 1, true, {"skin", "projection", "vectors_to_pixel_shader"},
         concat(concat({"normal_to_world", "get_irradience_values", "tint"}, lighting), {"fog", "output"}),
         {"OPAQUE", "SHADOW_MAPPING", "SKINNED", "VARIANCE_SHADOW_MAPPING"}, "vs_3_0"},
        {"no normals, shimmer, no shadows", kFragmentSetNoNormals, 9, 0, 1, true, {"skin", "projection"},
         concat(concat({"get_irradience_values", "tint"}, lighting), {"output"}), {"SHIMMER", "SKINNED"}, "vs_3_0"},
        {"no lighting", kFragmentSetNoLighting, 3, 1, 1, false, {"skin", "projection", "vectors_to_pixel_shader"},
         {"normal_to_world", "get_irradience_values", "tint", "fog", "output"},
         {"ALPHA_TEST", "SHADOW_MAPPING", "SKINNED"}, "vs_2_0"},
        {"program option off", 0, 0, 2, 0, true, {"skin", "projection", "vectors_to_pixel_shader"},
         {"normal_to_world", "get_irradience_values", "tint", "fog", "output"},
         {"ALPHA_TEST_WITH_SHADOW", "SHADOW_MAPPING", "SKINNED", "VARIANCE_SHADOW_MAPPING"}, "vs_3_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings::DisplaySettings settings;
        settings.shadowType = c.shadowType;
        settings.programOption = c.option;
        settings.shaderModel3 = c.shaderModel3;
        ShaderProgramDescription description(MeshSet(c.flags), c.blend, {}, {});
        ASSERT_EQ(ComposeShaderProgram(description, settings, nullptr, {}), Platform::S_OK);

        const ShaderProgram& lit = *description.programs[ShaderProgramDescription::Lit];
        EXPECT_EQ(lit.Definition().name, "mesh_lighting");
        EXPECT_EQ(lit.Definition().vertexFragments, c.litVertex);
        EXPECT_EQ(lit.Definition().pixelFragments, c.litPixel);
        EXPECT_EQ(MacroNames(lit), c.macros);
        EXPECT_EQ(lit.Definition().vertexProfile, c.vertexProfile);
        // Both profiles share a shader model: replacing the first two characters turns vs_3_0 into
        // ps_3_0.
        EXPECT_EQ(lit.Definition().pixelProfile, std::string(c.vertexProfile).replace(0, 2, "ps"));

        // Shadow programs are composed whatever the shadow type: stage 5 only here,
        // stages 6 to 10 never.
        const ShaderProgram& shadow = *description.programs[ShaderProgramDescription::Shadow];
        EXPECT_EQ(shadow.Definition().name, "mesh_shadow");
        // The same lists are expected for each row. The projection comes before skin here, whereas
        // the lit vertex list has skin before projection.
        EXPECT_EQ(shadow.Definition().vertexFragments, (Names{"shadow_map_projection", "skin"}));
        EXPECT_EQ(shadow.Definition().pixelFragments, (Names{"alpha_kill", "shadow_map_output"}));
        EXPECT_EQ(MacroNames(shadow), c.macros);
        // Instancing is off: the instanced handles stay empty.
        EXPECT_FALSE(description.programs[ShaderProgramDescription::InstancedLit]);
        EXPECT_FALSE(description.programs[ShaderProgramDescription::InstancedShadow]);
    }
}

TEST(ShaderComposition, VariantNamesLeadTheVertexListsInReverseParameterOrder)
{
    ShaderProgramLibrary library;
    FragmentSet set("quad");
    static const Platform::D3DVERTEXELEMENT9 layout[] = {{0, 0, Platform::D3DDECLTYPE_FLOAT3, 0, 0, 0},
                                                         {0, 12, Platform::D3DDECLTYPE_FLOAT2, 0, 5, 0},
                                                         Platform::D3DDECL_END()};
    set.vertexLayout = layout;
    // Four ids yield only two names per list, so an id need not contribute a variant. The expected
    // lists run opposite to the order of the ids.
    const ShaderParameterId ids[] = {82, 1, 84, 85};
    ShaderProgramDescription& description = library.AddDescription(set.hash, 1, set, ids);
    EXPECT_EQ(description.plainVariantNames, (Names{"colour_input_normal", "world_transform_input_normal"}));
    EXPECT_EQ(description.instancedVariantNames, (Names{"colour_input_instanced", "world_transform_input_instanced"}));
    // The count of three includes the end marker. The size is 20 bytes: three floats (12) followed
    // by two floats (8).
    EXPECT_EQ(description.vertexElements.size(), 3u);
    EXPECT_EQ(description.vertexSize, 20u);
    EXPECT_EQ(description.instanceDataSize, 0u);
    // Without a device nothing is composed yet.
    EXPECT_FALSE(description.programs[ShaderProgramDescription::Lit]);
    // Hash and blend mode alone identify a description: the same pair returns the existing one,
    // even though another set is passed. The reference is used again after the second description
    // is added, so adding must not move those already held.
    EXPECT_EQ(&library.AddDescription(set.hash, 1, FragmentSet("other"), {}), &description);
    EXPECT_NE(&library.AddDescription(set.hash, 2, set, {}), &description);

    Settings::DisplaySettings settings;
    // With instancing on, all four slots are filled, and the loop below dereferences each of them.
    settings.instancing = true;
    ComposeShaderProgram(description, settings, nullptr, {});
    const struct {
        ShaderProgramDescription::Program slot;
        const char* name;
        const char* first;
    } programs[] = {
        {ShaderProgramDescription::Lit, "quad_lighting", "colour_input_normal"},
        {ShaderProgramDescription::Shadow, "quad_shadow", "colour_input_normal"},
        {ShaderProgramDescription::InstancedLit, "quad_lighting_instanced", "colour_input_instanced"},
        {ShaderProgramDescription::InstancedShadow, "quad_lighting_shadow", "colour_input_instanced"},
    };
    for (const auto& p : programs) {
        const ShaderProgramDefinition& definition = description.programs[p.slot]->Definition();
        EXPECT_EQ(definition.name, p.name);
        // Both variant names stand at the front, so at least two entries must exist before the
        // first is read.
        ASSERT_GE(definition.vertexFragments.size(), 2u);
        EXPECT_EQ(definition.vertexFragments[0], p.first);
        EXPECT_EQ(definition.vertexLayout.size(), 3u);
    }
}

TEST(ShaderComposition, TheDirectionalLightJoinsEverySetAndEnvironmentSetsOnlyWilling)
{
    // The two scene sets differ in their second member: sun has false and joins each mesh, while
    // haze has true and joins only where the mesh's flags allow it.
    SceneFragmentSet sun{FragmentSet("sun"), false};
    sun.set.fragments = {{8, "sun_light"}};
    SceneFragmentSet haze{FragmentSet("haze"), true};
    haze.set.fragments = {{9, "haze_fog"}};
    const SceneFragmentSet scene[] = {sun, haze};
    // Names of the joined scene sets go between the mesh's name and the suffix, in scene order. In
    // the third row both flags are set, and the refusal wins.
    const struct {
        uint8_t flags;
        const char* name;
        bool haze;
    } cases[] = {
        {0, "mesh_sun_lighting", false},
        {kFragmentSetTakesEnvironmentEffects, "mesh_sun_haze_lighting", true},
        {kFragmentSetTakesEnvironmentEffects | kFragmentSetRefusesEnvironmentEffects, "mesh_sun_lighting", false},
    };
    for (const auto& c : cases) {
        ShaderProgramDescription description(FragmentSet("mesh"), 1, {}, {});
        // The flags are set after construction, so composition must read them from the
        // description's set when it runs.
        description.set.flags = c.flags;
        ComposeShaderProgram(description, Settings::DisplaySettings{}, nullptr, scene);
        const ShaderProgramDefinition& lit = description.programs[ShaderProgramDescription::Lit]->Definition();
        EXPECT_EQ(lit.name, c.name);
        const Names& pixel = lit.pixelFragments;
        EXPECT_NE(std::find(pixel.begin(), pixel.end(), "sun_light"), pixel.end()) << int(c.flags);
        EXPECT_EQ(std::find(pixel.begin(), pixel.end(), "haze_fog") != pixel.end(), c.haze) << int(c.flags);
    }
}

TEST(ShaderProgramStore, IdenticalListsAreOneProgramWhateverTheirNames)
{
    // Releases park only above the garbage threshold; a collection of everything (a
    // manager destroyed earlier in the process runs one) leaves the threshold at the
    // current generation.
    Resource::StartResourceGeneration();
    ShaderProgramDefinition definition{nullptr, "x", {"a", "b"}, {"c"}, {{"M", ""}}, {}, "vs_3_0", "ps_3_0"};
    // A literal value pins the name: any change to what goes into it, or in which order, shows up
    // here.
    EXPECT_EQ(ShaderProgramResourceName(definition),
              L"ShaderProgram/c73ba932cfd03a2e35112ea8756da9309b02bf70350e61239edd87eb339e5f49");
    // No separators: moving a name between the lists keeps the resource name.
    ShaderProgramDefinition moved = definition;
    // Both forms run together as a, b, c, which is why the names match.
    moved.vertexFragments = {"a"};
    moved.pixelFragments = {"b", "c"};
    EXPECT_EQ(ShaderProgramResourceName(moved), ShaderProgramResourceName(definition));

    // Two sets of other names whose lists coincide share both programs.
    ShaderProgramDescription first(FragmentSet("one"), 1, {}, {});
    ShaderProgramDescription second(FragmentSet("two"), 1, {}, {});
    ShaderProgramDescription shimmer(FragmentSet("one"), 9, {}, {});
    // The order matters: first is composed before second, so the shared program is created under
    // the name one_lighting and keeps it when second finds it. The shimmer description has the
    // same set name as first but blend mode 9, and must get a lit program of its own.
    for (ShaderProgramDescription* d : {&first, &second, &shimmer})
        ComposeShaderProgram(*d, Settings::DisplaySettings{}, nullptr, {});
    EXPECT_EQ(first.programs[ShaderProgramDescription::Lit], second.programs[ShaderProgramDescription::Lit]);
    EXPECT_EQ(first.programs[ShaderProgramDescription::Shadow], second.programs[ShaderProgramDescription::Shadow]);
    EXPECT_EQ(first.programs[ShaderProgramDescription::Lit]->Definition().name, "one_lighting");
    EXPECT_NE(first.programs[ShaderProgramDescription::Lit], shimmer.programs[ShaderProgramDescription::Lit]);

    // A released program waits in the garbage and is revived by the same name.
    const ShaderProgram* program = first.programs[ShaderProgramDescription::Lit].Get();
    // Both descriptions hold the program, so both must let go before it parks. The shimmer
    // description has a different lit program and can stay.
    first.programs = {};
    second.programs = {};
    EXPECT_TRUE(program->IsParked());
    ShaderProgramDescription again(FragmentSet("three"), 1, {}, {});
    ComposeShaderProgram(again, Settings::DisplaySettings{}, nullptr, {});
    // The same address shows that the parked program was taken back into use rather than built
    // again.
    EXPECT_EQ(again.programs[ShaderProgramDescription::Lit].Get(), program);
    EXPECT_FALSE(program->IsParked());
}

}  // namespace
}  // namespace Renderer
