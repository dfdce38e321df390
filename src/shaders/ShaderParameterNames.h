// The 147 shader parameter ids: one name table shared by every composed program and
// the parameters that feed it, and the instance input names of the per-instance ids.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Renderer {

using ShaderParameterId = int32_t;
constexpr ShaderParameterId kShaderParameterCount = 147;

constexpr bool IsShaderParameterId(ShaderParameterId id) { return id >= 0 && id < kShaderParameterCount; }
// The names by id (25 are empty); the whole table for program handle lookups.
std::span<const std::string_view> ShaderParameterNames();
// "" for an id outside the table.
std::string_view ShaderParameterName(ShaderParameterId id);
// The instance input name of a per-instance id ("world_transform_input", ...), else "".
std::string_view InstanceInputName(ShaderParameterId id);

}  // namespace Renderer
