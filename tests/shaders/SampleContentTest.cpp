// The shader content: the fragment files load, the programs the renderer composes from
// them compile for every profile, their parameters carry the renderer's names, and the
// committed cache table holds them. That every static set's program compiles for both
// shader models is checked once, by the shader tool's run over the content (its cache
// table is built from all of them and must be the committed one).
#include <gtest/gtest.h>

#include "ShaderFixtures.h"
#include "platform/gfx/ConstantTable.h"
#include "platform/gfx/ShaderCompiler.h"
#include "renderer/DrawCalls.h"
#include "renderer/ShaderParameter.h"
#include "shaders/HlslWriter.h"
#include "shaders/ShaderCache.h"
#include "shaders/ShaderFragments.h"
#include "shaders/ShaderParameterNames.h"
#include "shaders/ShaderProgramLibrary.h"
#include "shaders/StaticFragmentSets.h"
#include "shaders/StaticPrograms.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <memory>
#include <map>
#include <regex>

namespace Renderer {
namespace {

struct Program {
    const char* name;
    bool pixel;
    std::vector<std::string> fragments;
};

// Programs as the composer puts them together: a static mesh lit by a shadowed
// directional light, its shadow pass with the alpha test, a three-material ground, a
// skinned mesh, a camera-facing particle, a trail, an outline and a tinted mesh.
const Program kPrograms[] = {
    {"fixed_lighting_vertex", false,
     {"world_transform_input_normal", "input_vectors", "input_uv", "perform_tangent_flip", "transform_vectors_to_world",
      "create_binormal", "output_uv", "projection", "vectors_to_pixel_shader"}},
    {"fixed_lighting_pixel", true,
     {"input_uv1", "basic_texture", "get_normal_gloss", "normal_to_world", "get_irradience_values",
      "calculate_reflection_vector", "begin_lighting", "add_diffuse_irradience_cube", "add_specular_irradience_cube",
      "directional_light_shadowed", "end_lighting", "fog", "output"}},
    {"fixed_shadow_vertex", false,
     {"world_transform_input_instanced", "input_vectors", "input_uv", "perform_tangent_flip",
      "transform_vectors_to_world", "create_binormal", "shadow_map_projection", "output_uv"}},
    {"fixed_shadow_pixel", true, {"input_uv1", "kill_on_alpha_test", "shadow_map_output"}},
    {"ground_3a1b_lighting_vertex", false,
     {"blend2_uv_input_normal", "blend1_uv_input_normal", "ground_vectors", "output_user_blend_uvs",
      "create_projected_coords", "create_binormal", "generate_blend1_uvs", "generate_blend2_uvs", "projection",
      "vectors_to_pixel_shader"}},
    {"ground_3a1b_lighting_pixel", true,
     {"input_uv1", "ground_sample_first_to_col3", "ground_sample_second_to_col4",
      "blend_col3_and_col4_with_blend1_to_col1", "ground_sample_third_to_col2",
      "blend_col1_and_col2_with_blend2_to_col5", "ground_sample_fourth_to_col6",
      "blend_col5_and_col6_with_user_to_colour", "normal_to_world", "get_irradience_values", "fog", "output"}},
    {"animated_lighting_vertex", false,
     {"input_vectors", "input_uv", "perform_tangent_flip", "skin_vectors", "transform_vectors_to_world",
      "create_binormal", "output_uv", "projection", "vectors_to_pixel_shader"}},
    {"particle_lighting_vertex", false,
     {"input_position", "transform_position_only_to_world", "camera_facing_basis", "align_point_sprite",
      "create_binormal", "pass_through_texture_uvs", "pass_through_colour", "projection", "vectors_to_pixel_shader"}},
    {"particle_lighting_pixel", true,
     {"input_uv1", "flipbook", "basic_texture", "modulate_by_colour", "get_normal_gloss", "normal_to_world",
      "get_irradience_values", "fog", "output"}},
    {"trail_lighting_pixel", true,
     {"input_uv1", "trail_texture", "modulate_by_colour", "get_irradience_values", "output"}},
    {"outline_lighting_vertex", false,
     {"input_vectors", "input_uv", "perform_tangent_flip", "transform_vectors_to_world", "create_binormal",
      "inflate_model", "output_uv", "projection", "vectors_to_pixel_shader"}},
    {"outline_lighting_pixel", true, {"input_uv1", "outline_colour", "fog", "output"}},
    {"tinted_lighting_pixel", true,
     {"input_uv1", "basic_texture", "tint_by_object_colour", "get_normal_gloss", "normal_to_world",
      "get_irradience_values", "begin_lighting", "end_lighting", "fog", "output"}},
};

TEST(SampleShaderContent, EveryComposedProgramCompilesForBothShaderModels)
{
    FragmentTables tables;
    {
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(TestSupport::SourceDir() / "content" / "files");
        LoadFragmentFiles(tables);
        std::filesystem::current_path(previous);
    }
    EXPECT_EQ(tables.files.size(), 19u);
    EXPECT_EQ(tables.fragments.size(), 124u);
    // The ground block was patched on loading.
    const std::string& ground = tables.declarations.at("ground_materials").body;
    EXPECT_NE(ground.find("iTextureUV /= 2.0f; //SampleTileTexture"), std::string::npos);
    EXPECT_NE(ground.find("//else"), std::string::npos);

    const Platform::D3DXMACRO macros[] = {{"ALPHA_TEST_WITH_SHADOW", nullptr}, {"SHADOW_MAPPING", nullptr}, {nullptr, nullptr}};
    for (const Program& program : kPrograms) {
        const std::string hlsl = GenerateHlsl(program.fragments, tables, program.name);
        for (const char* profile : {program.pixel ? "ps_2_0" : "vs_2_0", program.pixel ? "ps_3_0" : "vs_3_0"}) {
            Platform::ComPtr<Platform::ID3DXBuffer> code, errors;
            const Platform::HRESULT result = Platform::D3DXCompileShader(
                hlsl.data(), static_cast<uint32_t>(hlsl.size()), macros, nullptr, program.name, profile,
                Platform::D3DXSHADER_OPTIMIZATION_LEVEL3, code.Receive(), errors.Receive(), nullptr);
            EXPECT_EQ(result, Platform::S_OK)
                << program.name << " " << profile << "\n"
                << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "") << "\n"
                << hlsl;
        }
    }
}

// The content folder's fragment files, read into a shader system.
void LoadContent(ShaderSystem& system)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(TestSupport::SourceDir() / "content" / "files");
    LoadFragmentFiles(system);
    std::filesystem::current_path(previous);
}

// A uniform or sampler whose name is not a parameter name keeps its handle null and
// its parameter silently does nothing.
TEST(SampleShaderContent, EveryUniformAndSamplerIsNamedAfterAParameter)
{
    ShaderSystem system;
    LoadContent(system);
    const auto names = ShaderParameterNames();
    const std::regex declaration(R"(^\s*(?:float|float[234]|float[34]x[34]|bool|sampler2D|samplerCUBE)\s+(\w+)\s*(?:\[[^\]]*\])?\s*;)");
    std::istringstream prologue(system.prologue);
    int declared = 0;
    for (std::string line; std::getline(prologue, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, declaration)) continue;
        ++declared;
        EXPECT_NE(std::find(names.begin(), names.end(), match[1].str()), names.end()) << line;
    }
    EXPECT_GT(declared, 80);
}

// Every parameter a draw call type can bind reaches its composed program: the program's
// vertex or pixel constant table has the parameter's name (a misspelt or missing name
// leaves both handles null and the parameter silently does nothing). The upper-case
// ids are the renderer's own (buffers, states, materials) and name no constant.
TEST(SampleShaderContent, EveryIdADrawCallBindsHasAHandleInItsProgram)
{
    ShaderSystem system;
    LoadContent(system);
    const StaticFragmentSets& sets = GetStaticFragmentSets();
    using Make = std::function<std::unique_ptr<DrawCall>()>;
    std::vector<std::pair<std::string, Make>> types = {
        {"trail", [] { return std::make_unique<DrawCalls::TrailDrawCall>(); }},
        {"skinned", [] { return std::make_unique<DrawCalls::SkinnedMeshDrawCall>(); }},
        {"skinned uv alpha", [] { return std::make_unique<DrawCalls::SkinnedUvAlphaMeshDrawCall>(); }},
        {"fixed", [&] { return std::make_unique<DrawCalls::StaticMeshDrawCall>(sets.fixed); }},
        {"doodad", [&] { return std::make_unique<DrawCalls::StaticMeshDrawCall>(sets.doodad); }},
        {"ocean", [] { return std::make_unique<DrawCalls::WaterDrawCall>(DrawCalls::WaterDrawCall::Kind::Ocean); }},
        {"deep ocean",
         [] { return std::make_unique<DrawCalls::WaterDrawCall>(DrawCalls::WaterDrawCall::Kind::DeepOcean); }},
        {"terrain", [] { return std::make_unique<DrawCalls::TerrainMeshDrawCall>(); }},
        {"particle", [&] { return std::make_unique<DrawCalls::EmitterDrawCall>(sets.particleOrientationSets[0][0]); }},
        {"decal", [] { return std::make_unique<DrawCalls::DecalDrawCall>(); }},
    };
    for (int layout = 0; layout < kGroundLayouts; ++layout)
        types.emplace_back("ground " + std::to_string(layout),
                           [layout] { return DrawCalls::Terrain::CreateGroundDrawCall(layout); });

    Settings::DisplaySettings settings;
    settings.shaderModel3 = true;
    settings.shadowType = 1;
    settings.instancing = false;
    settings.programOption = 1;
    const std::vector<SceneFragmentSet> scene = {{sets.sd.Copy(), false}};
    const auto table = [&](const ShaderProgramDefinition& d, bool pixel) {
        const auto code = CompileShader(system, d.name + (pixel ? "_pixel" : "_vertex"),
                                        pixel ? d.pixelFragments : d.vertexFragments, d.macros,
                                        pixel ? d.pixelProfile : d.vertexProfile);
        Platform::ComPtr<Platform::ID3DXConstantTable> constants;
        EXPECT_EQ(Platform::D3DXGetShaderConstantTableEx(code->Bytes(), 0, constants.Receive()), Platform::S_OK);
        return constants;
    };
    std::string unresolved;
    size_t checked = 0;
    for (const auto& [typeName, make] : types) {
        const std::string& name = typeName;
        const std::unique_ptr<DrawCall> drawCall = make();
        drawCall->SetBlendMode(1);
        ShaderProgramDescription description(drawCall->GetCombinedFragmentSet(), drawCall->BlendMode(), {}, {});
        ComposeShaderProgram(description, settings, &system, scene);
        ShaderProgram& program = *description.programs[ShaderProgramDescription::Lit];
        program.AdoptVertexTable(table(program.Definition(), false).Get());
        program.AdoptPixelTable(table(program.Definition(), true).Get());
        drawCall->ForEachSlot([&](const ParameterSlot& slot) {
            const std::string_view id = ShaderParameterName(slot.Id());
            if (std::none_of(id.begin(), id.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }))
                return;  // a pseudo id
            ++checked;
            if (program.VertexHandle(slot.Id()) == nullptr && program.PixelHandle(slot.Id()) == nullptr)
                unresolved += name + ": " + std::string(id) + "\n";
        });
    }
    EXPECT_GT(checked, 40u);
    EXPECT_EQ(unresolved, "");
}

// A warm start: with the committed table and an empty disk cache, the static programs'
// shaders are found at once except those the table leaves out for their size; after
// a fragment file changes, the shaders that use its fragments miss and no others change.
TEST(SampleShaderContent, AWarmStartCompilesOnlyWhatTheTableLeftOutOrWhatChanged)
{
    const std::filesystem::path content = TestSupport::SourceDir() / "content" / "files";
    ShaderFixtures::WorkFolder folder;
    std::filesystem::copy(content / "Shaders", folder.Path() / "Shaders", std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(content / "ShaderCache.dat", folder.Path() / "ShaderCache.dat");

    struct Request {
        StaticProgramShader shader;
        bool hit;
    };
    // Every shader by entry, profile and macros (the same in both runs), with whether it hit.
    const auto requests = []() {
        ShaderSystem system;
        LoadShaderFragmentFiles(system);
        std::map<std::string, Request> made;
        size_t misses = 0;
        for (bool shaderModel3 : {true, false})
            for (const StaticProgramShader& shader : StaticProgramShaders(system, shaderModel3)) {
                bool hit = false;
                GetOrCompileShader(shader.macros, system, shader.entry, shader.fragments, shader.profile,
                                   [&hit](std::span<const uint8_t>, Platform::ID3DXConstantTable*) { hit = true; });
                misses += hit ? 0 : 1;
                std::string id = shader.entry + " " + shader.profile;
                for (const auto& [name, value] : shader.macros) id += " " + name;
                made.emplace(id, Request{shader, hit});
            }
        // Each miss became one compile job; none was answered from the table.
        EXPECT_EQ(system.queue.PendingJobs(), misses);
        system.queue.Shutdown();
        return made;
    };

    const auto warm = requests();
    size_t hits = 0, checked = 0;
    ShaderSystem tables;
    LoadFragmentFiles(tables);
    for (const auto& [id, request] : warm) {
        hits += request.hit ? 1 : 0;
        // A sample of the misses: each is too large for the table.
        if (!request.hit && checked++ < 12) {
            const StaticProgramShader& s = request.shader;
            EXPECT_GT(CompileShader(tables, s.entry, s.fragments, s.macros, s.profile)->Bytes().size(),
                      kStaticProgramCodeLimit)
                << id;
        }
    }
    EXPECT_GT(hits, 100u);

    // A stale table: the file of the shadow fragments changed.
    std::ofstream(folder.Path() / "Shaders" / "Renderer" / "Shadows.ffx", std::ios::app | std::ios::binary)
        .write("\n\0", 2);
    const auto stale = requests();
    ASSERT_EQ(stale.size(), warm.size());
    size_t hitsLost = 0;
    for (const auto& [id, request] : stale) {
        const auto& fragments = request.shader.fragments;
        const bool edited = std::any_of(fragments.begin(), fragments.end(), [](const std::string& name) {
            return name == "shadow_map_projection" || name == "shadow_map_output";
        });
        const bool hitBefore = warm.at(id).hit;
        EXPECT_EQ(request.hit, hitBefore && !edited) << id;
        hitsLost += edited && hitBefore ? 1 : 0;
    }
    EXPECT_GT(hitsLost, 0u);
}

}  // namespace
}  // namespace Renderer
