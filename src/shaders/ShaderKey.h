// The shader key: the SHA-256 of everything that decides a shader's compiled code.
#pragma once

#include "shaders/ShaderFragments.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Renderer {

// Macro name -> value. Ordered by the names' bytes, so that keys and the cache builder
// see the macros in one order whatever order they were added in.
using ShaderMacroTable = std::map<std::string, std::string>;

// The only compile flag used: the highest optimisation level.
inline constexpr uint32_t kShaderCompileFlags = 0x00008000;

// SHA-256 of, without separators: each fragment name followed by the digest of the
// file that defines it, each macro's name and value, the profile, and the compile
// flags as a 32-bit little-endian integer; as 64 lower-case hexadecimal digits. The
// entry name takes no part. Throws ShaderCompileError "Fragment " + name + " was not
// found." for an unknown fragment.
std::wstring ComputeShaderKey(const FragmentTables& tables, const std::vector<std::string>& fragmentNames,
                              const ShaderMacroTable& macros, std::string_view profile);

}  // namespace Renderer
