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

// Lit and shadow programs of a textured mesh with lighting on, and of the ground,
// a skinned mesh and particles.
const Program kPrograms[] = {
    {"mesh_lighting_vertex", false, {"static_input", "projection", "vectors_to_pixel_shader"}},
    {"mesh_lighting_pixel", true,
     {"texture_sample", "normal_to_world", "get_irradience_values", "calculate_reflection_vector", "begin_lighting",
      "add_diffuse_irradience_cube", "add_specular_irradience_cube", "end_lighting", "fog", "output"}},
    {"mesh_shadow_vertex", false, {"static_input", "shadow_map_projection"}},
    {"mesh_shadow_pixel", true, {"shadow_map_output"}},
    {"ground_lighting_pixel", true,
     {"ground_texture", "normal_to_world", "normal_map", "get_irradience_values", "fog", "output"}},
    {"skinned_lighting_vertex", false,
     {"static_input", "skin_bone", "skin_bone", "skin_bone", "skin_bone", "grass_sway", "projection",
      "vectors_to_pixel_shader"}},
    {"particle_lighting_vertex", false, {"dynamic_input", "flipbook_uv", "water_ripple", "projection",
                                         "vectors_to_pixel_shader"}},
    {"particle_lighting_pixel", true,
     {"texture_sample", "particle_colour", "decal_fade", "roof_fade", "normal_to_world", "get_irradience_values",
      "output"}},
    {"outline_lighting_pixel", true, {"outline_colour", "output"}},
    {"trail_shadow_vertex", false, {"trail_input", "shadow_map_projection"}},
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
    // The ground block was patched on loading.
    EXPECT_NE(tables.declarations.at("ground_materials").body.find("iTextureUV /= 2.0f; //SampleTileTexture"),
              std::string::npos);

    const Platform::D3DXMACRO macros[] = {{"OPAQUE", nullptr}, {"SHADOW_MAPPING", nullptr}, {nullptr, nullptr}};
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
