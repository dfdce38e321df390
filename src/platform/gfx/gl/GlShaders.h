// Shader code for the OpenGL executor: the compiler's blob (SPIR-V and constant table)
// turned into GLSL 4.50 through SPIRV-Cross. Constants stay in one uniform block per
// stage, filled from the stage's constant registers; samplers are bound to texture
// units by their registers; vertex inputs and the values passed between the stages
// sit at locations their semantics fix, so that any vertex shader links with any
// pixel shader. The pixel stage gains the alpha test as `discard`, the vertex stage
// the half-pixel offset of the original rasterizer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Platform::Gl {

// The vertex input places OpenGL guarantees.
constexpr uint32_t kAttributeLocations = 16;
// First texture unit of the vertex stage's samplers.
constexpr uint32_t kVertexSamplerUnit = 16;
// Uniform block bindings of the two stages' constants.
constexpr uint32_t kVertexConstantBlock = 0, kPixelConstantBlock = 1;

// Copies one constant's registers into the stage's uniform block.
struct RegisterCopy {
    uint32_t firstRegister = 0;
    uint32_t registers = 0;
    uint32_t offset = 0;  // bytes into the block
    uint32_t size = 0;    // bytes of the constant in the block
    enum class Kind : uint8_t { Float, Bool, Int };
    Kind kind = Kind::Float;  // bools: one 32-bit value a register; ints: four
};

// Where a vertex shader reads a vertex element of a usage and usage index.
struct InputPlace {
    uint8_t usage = 0, usageIndex = 0;
    int location = 0;
};

struct TranslatedShader {
    bool pixel = false;
    std::vector<InputPlace> inputs;  // vertex shaders
    std::string glsl;
    uint32_t blockSize = 0;  // 0: no constants
    std::vector<RegisterCopy> copies;
};

// The place where the vertex shader reads the element; -1 for an element it does not read.
int InputLocation(const TranslatedShader& shader, uint8_t usage, uint8_t usageIndex);

// False (and `error` says why) for code that is no blob or that SPIRV-Cross refuses.
bool TranslateShader(std::span<const uint8_t> code, TranslatedShader& out, std::string& error);

// The stage's uniform block from its float registers (4 floats each), bool registers
// (0 or 1 each) and int registers (4 values each).
void FillConstantBlock(const TranslatedShader& shader, std::span<const float> registers,
                       std::span<const float> bools, std::span<const int32_t> ints, std::vector<uint8_t>& block);

}  // namespace Platform::Gl
