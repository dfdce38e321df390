// Writes the HLSL text of one shader function from an ordered list of fragments.
#pragma once

#include "shaders/ShaderFragments.h"

#include <string>
#include <string_view>
#include <vector>

namespace Renderer {

// The HLSL of one function named `entry`: the prologue, the declaration blocks the
// fragments need (each once, after the blocks it includes), then the function whose
// parameters are the fragments' system-semantic inputs and outputs and whose body holds
// one block per listed fragment, user semantics passed between them through locals.
// Throws ShaderCompileError for a missing fragment or block, an unwired or clashing
// parameter, or a declaration block that includes itself.
std::string GenerateHlsl(const std::vector<std::string>& fragmentNames, const FragmentTables& tables,
                         std::string_view entry);

// Appends to `needed` every declaration block that `names` require and that it lacks,
// the blocks each one includes first.
void FindNamedDeclaration(const FragmentTables& tables, const std::vector<std::string>& names,
                          std::vector<std::string>& needed);

// A semantic the shader model knows: after trailing digits are removed, one of
// BINORMAL, BLENDINDICES, BLENDWEIGHT, COLOR, NORMAL, POSITION, POSITIONT, PSIZE,
// TANGENT, TEXCOORD, FOG, TESSFACTOR, VFACE, VPOS, DEPTH (case counts).
bool IsSystemSemantic(std::string_view semantic);

// The parameter declared under `name`: type, a blank, the name, then the type's array
// suffix ("float4[3]" under "v" reads "float4 v[3]").
std::string DeclareParameter(std::string_view type, std::string_view name);

}  // namespace Renderer
