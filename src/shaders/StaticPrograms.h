// The shaders of the programs composed for every static fragment set: each drawable set
// with each blend mode, shadow type and shader model, as the renderer composes them.
// The shader cache table is built from them, and the tool compiles them all.
#pragma once

#include "shaders/ShaderKey.h"
#include "shaders/ShaderSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Renderer {

// One vertex or pixel shader of a composed program.
struct StaticProgramShader {
    std::string program;  // the program's name, as in the composer's definition
    std::string entry;    // program + "_vertex" or "_pixel"
    std::vector<std::string> fragments;
    ShaderMacroTable macros;
    std::string profile;
    std::wstring key;
};

// The table keeps the static sets' shaders up to this size: their many combinations are
// mostly never drawn, and the larger ones would make the table many times the pack's
// size. The shaders the game is seen to ask for (Shaders/Programs.txt) are kept whatever
// their size.
inline constexpr uint32_t kStaticProgramCodeLimit = 8192;

// Every distinct shader (by key) of the static sets' programs, in composition order.
// Throws ShaderCompileError when a fragment is missing from the tables.
std::vector<StaticProgramShader> StaticProgramShaders(ShaderSystem& system, bool shaderModel3);

}  // namespace Renderer
