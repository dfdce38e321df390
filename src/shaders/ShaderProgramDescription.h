// What a draw call's programs are made of: per {combined fragment-set hash, blend mode}
// one description with the combined set, the instance-input variant names, the vertex
// layout and the four programs composed from them.
#pragma once

#include "Resource/ResourceManager.h"
#include "platform/D3D9Types.h"
#include "shaders/FragmentSet.h"
#include "shaders/ShaderProgram.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Renderer {

struct ShaderProgramDescription {
    enum Program { InstancedLit = 0, Lit = 1, InstancedShadow = 2, Shadow = 3 };

    // Copies the set's layout; the variant names are given in their final order.
    ShaderProgramDescription(FragmentSet set, int blendMode, std::vector<std::string> instancedVariantNames,
                             std::vector<std::string> plainVariantNames);
    // A description drawing reads only the blend mode, stride and instance size of.
    ShaderProgramDescription() : set("") {}

    // The program a pass binds: the shadow one in the shadow pass, else the lit one.
    ShaderProgram* PassProgram(bool shadowPass) const { return programs[shadowPass ? Shadow : Lit].Get(); }

    FragmentSet set;
    uint8_t blendMode = 1;
    std::vector<std::string> instancedVariantNames;
    std::vector<std::string> plainVariantNames;
    std::vector<Platform::D3DVERTEXELEMENT9> vertexElements;
    uint32_t vertexSize = 0;
    uint32_t instanceDataSize = 0;
    std::array<Resource::Handle<ShaderProgram>, 4> programs;
};

}  // namespace Renderer
