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

// Vertex elements by usage and usage index; -1 for an element no input reads.
int AttributeLocation(uint8_t usage, uint8_t usageIndex);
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
    bool boolean = false; // from the bool registers, one 32-bit value each
};

struct TranslatedShader {
    bool pixel = false;
    std::string glsl;
    uint32_t blockSize = 0;  // 0: no constants
    std::vector<RegisterCopy> copies;
};

// False (and `error` says why) for code that is no blob or that SPIRV-Cross refuses.
bool TranslateShader(std::span<const uint8_t> code, TranslatedShader& out, std::string& error);

// The stage's uniform block from its float registers (4 floats each) and bool registers
// (0 or 1 each).
void FillConstantBlock(const TranslatedShader& shader, std::span<const float> registers,
                       std::span<const float> bools, std::vector<uint8_t>& block);

}  // namespace Platform::Gl
