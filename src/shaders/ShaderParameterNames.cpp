// The parameter id table: the constant names every composed program declares.
#include "shaders/ShaderParameterNames.h"

namespace Renderer {

namespace {

// Maps parameter ids to constant names through one fixed array in which a name's position is its
// id. A lookup by id checks the range first, and the whole array is also handed out for resolving
// names against a program. A separate switch names the instance inputs of four ids. Inserting or
// removing an entry shifts the ids after it, and a list that is too short still compiles, with
// empty names at its end.
constexpr std::array<std::string_view, kShaderParameterCount> kNames = {
    "BASIC_MATERIAL", "basic_texture_map", "basic_texture_map2",
    "basic_texture_map3", "basic_normal_mapping_enabled", "basic_gloss_map_enabled",
    "normal_gloss_map", "normal_gloss_map2", "normal_gloss_map3",
    "specular_exponent", "", "FIRST_GROUND_MATERIAL",
    "first_ground_material_texture", "", "",
    "", "", "first_ground_material_normal",
    "", "", "first_ground_material_specular_exponent",
    "first_ground_material_tiled", "SECOND_GROUND_MATERIAL", "second_ground_material_texture",
    "", "", "",
    "", "second_ground_material_normal", "",
    "", "second_ground_material_specular_exponent", "second_ground_material_tiled",
    "THIRD_GROUND_MATERIAL", "third_ground_material_texture", "",
    "", "", "",
    "third_ground_material_normal", "", "",
    "third_ground_material_specular_exponent", "third_ground_material_tiled", "FOURTH_GROUND_MATERIAL",
    "fourth_ground_material_texture", "", "",
    "", "", "fourth_ground_material_normal",
    "", "", "fourth_ground_material_specular_exponent",
    "fourth_ground_material_tiled", "LIGHT0", "light_position_data_0",
    "light_direction_data_0", "light_colour_data_0", "light_matrices_0",
    "shadow_map_0", "LIGHT1", "light_position_data_1",
    "light_direction_data_1", "light_colour_data_1", "light_matrices_1",
    "shadow_map_1", "LIGHT2", "light_position_data_2",
    "light_direction_data_2", "light_colour_data_2", "light_matrices_2",
    "shadow_map_2", "LIGHT3", "light_position_data_3",
    "light_direction_data_3", "light_colour_data_3", "light_matrices_3",
    "shadow_map_3", "basic_normal_map", "INDEX_BUFFER",
    "VERTEX_BUFFER", "world_transform", "view_projection_transform",
    "object_colour", "instancing_data_INVALID", "blend1_uv_transform_a",
    "blend1_uv_transform_b", "blend2_uv_transform_a", "blend2_uv_transform_b",
    "tile_texture_mapping_index", "time", "animation_palette",
    "small_animation_palette", "uv_alpha_palette", "camera_position",
    "directional_light_enabled", "RENDER_STATE_CHANGE", "shadow_map_view_projection",
    "shadow_map_view", "flip_tangent", "user_blend_texture",
    "invert_g_mask", "camera_up_vector", "outline_colour",
    "diffuse_cube", "specular_cube", "diffuse_cube_enabled",
    "specular_cube_enabled", "cube_brightness", "minimap_speckle_colour",
    "fade_time", "fog_enable", "fog_vals",
    "fog_colour", "ground_scale", "beam_width",
    "expand_distance", "multiply_texture", "multiply_scalar",
    "screen_texture", "screen_scalar", "darken_scalar",
    "scale_move_uv", "muddle_vals", "height_fade",
    "surface_water_spec", "surface_water_texprops", "minimap_colour",
    "grass_disturb_location_a", "grass_disturb_location_b", "grass_disturb_times",
    "grass_disturb_force", "water_colour", "water_spec",
    "water_scale", "water_movement", "num_flipbook_textures",
    "flipbook_speed", "ambient", "fresnel_fade_scale",
    "particle_offset", "extra_spec_cube_brightness", "roof_fade",
    "VERTEX_DECLARATION", "CHANGE_DRAW_CALL_TYPE", "PERFORM_DRAW",
};

}  // namespace

// Index and id are the same, blanks included, so callers must skip empty names themselves. Ground
// materials repeat every 11 ids from 11, lights every 6 from 55: light_colour_data_2 is 55 + 2 * 6
// + 3 = 70.
std::span<const std::string_view> ShaderParameterNames() { return kNames; }

std::string_view ShaderParameterName(ShaderParameterId id)
{
    // The range check has to precede the cast, which would turn -1 into a huge index. An empty
    // result has two meanings: id 10 is in the table but blank, while 147 lies outside it.
    return IsShaderParameterId(id) ? kNames[static_cast<size_t>(id)] : std::string_view{};
}

std::string_view InstanceInputName(ShaderParameterId id)
{
    // The cases are positions in the name table: 82 is world_transform, 84 object_colour, 86 and
    // 88 the "_a" halves of the two blend transforms. The "_b" ids 87 and 89 give an empty name.
    // Moving one of these names means changing its case too.
    switch (id) {
    case 82: return "world_transform_input";
    case 84: return "colour_input";
    case 86: return "blend1_uv_input";
    case 88: return "blend2_uv_input";
    default: return {};
    }
}

}  // namespace Renderer
