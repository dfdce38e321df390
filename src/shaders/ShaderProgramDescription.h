// What a composed program is made of. Not built yet: composition itself, the fragment
// lists, macros, names and the program variants; it holds the values drawing reads.
#pragma once

#include <cstdint>

namespace Renderer {

struct ShaderProgramDescription {
    uint8_t blendMode = 1;
    uint32_t vertexStride = 0;
    uint32_t instanceStride = 0;
};

}  // namespace Renderer
