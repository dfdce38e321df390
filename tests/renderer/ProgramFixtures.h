// Programs for drawing tests: ready on a device with constant tables that declare the
// given parameter names, without the compiler.
#pragma once

#include "platform/Device.h"
#include "platform/gfx/ConstantTable.h"
#include "platform/Text.h"
#include "shaders/ShaderProgramLibrary.h"

#include <string>
#include <vector>

namespace ProgramFixtures {

inline Platform::ID3DXConstantTable::Constant Vector(std::string name, uint32_t index)
{
    Platform::ID3DXConstantTable::Constant c;
    c.name = std::move(name);
    c.desc.RegisterSet = Platform::D3DXRS_FLOAT4;
    c.desc.RegisterIndex = index;
    c.desc.RegisterCount = 1;
    c.desc.Class = Platform::D3DXPC_VECTOR;
    c.desc.Rows = 1;
    c.desc.Columns = 4;
    return c;
}

// A program of the store whose shaders arrived: both stages declare the named float4
// constants at registers 0, 1, ... in order. The name makes it a program of its own.
inline Resource::Handle<Renderer::ShaderProgram> ReadyProgram(Platform::Device& device, const std::string& name,
                                                              const std::vector<std::string>& constants,
                                                              std::vector<Platform::D3DVERTEXELEMENT9> layout = {})
{
    auto program = Renderer::GetShaderProgram({.name = name, .vertexFragments = {name}, .vertexLayout = layout});
    program->Create(device);  // the declaration; there is no shader system to ask
    std::vector<Platform::ID3DXConstantTable::Constant> declared;
    for (size_t i = 0; i < constants.size(); ++i) declared.push_back(Vector(constants[i], uint32_t(i)));
    Platform::ComPtr<Platform::ID3DXConstantTable> vertex(
        new Platform::ID3DXConstantTable(*Platform::FindShaderProfile("vs_3_0"), declared));
    Platform::ComPtr<Platform::ID3DXConstantTable> pixel(
        new Platform::ID3DXConstantTable(*Platform::FindShaderProfile("ps_3_0"), declared));
    const uint8_t code[] = {1};
    program->OnVertexShaderReady(device, code, vertex.Get());
    program->OnPixelShaderReady(device, code, pixel.Get());
    return program;
}

}  // namespace ProgramFixtures
