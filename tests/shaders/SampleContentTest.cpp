// The sample fragment files: they load, and the programs the renderer composes from
// them compile for every profile.
#include <gtest/gtest.h>

#include "ShaderFixtures.h"
#include "platform/gfx/ShaderCompiler.h"
#include "shaders/HlslWriter.h"
#include "shaders/ShaderFragments.h"

namespace Renderer {
namespace {

struct Program {
    const char* name;
    bool pixel;
    std::vector<std::string> fragments;
};

// Programs as the composer puts them together: a static mesh lit by a shadowed
// directional light, its shadow pass with the alpha test, a three-material ground, a
// skinned mesh, a camera-facing particle, a trail and an outline.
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
    EXPECT_EQ(tables.files.size(), 18u);
    EXPECT_EQ(tables.fragments.size(), 123u);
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

}  // namespace
}  // namespace Renderer
