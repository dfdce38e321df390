// A composed program on the device. Not built yet: creating and binding its shaders,
// its instance data and restoring state on leave; it holds the two constant tables
// and, per parameter id, the constant handles that parameters apply through.
#pragma once

#include "platform/gfx/ConstantTable.h"

#include <span>
#include <string_view>
#include <vector>

namespace Renderer {

struct ShaderProgram {
    Platform::ID3DXConstantTable* vertexConstants = nullptr;
    Platform::ID3DXConstantTable* pixelConstants = nullptr;
    // Indexed by parameter id; null where a stage does not declare the name.
    std::vector<Platform::D3DXHANDLE> vertexHandles;
    std::vector<Platform::D3DXHANDLE> pixelHandles;

    // Looks every name up once in both tables; an empty name finds nothing.
    void LookUpHandles(std::span<const std::string_view> names)
    {
        vertexHandles.assign(names.size(), nullptr);
        pixelHandles.assign(names.size(), nullptr);
        for (size_t id = 0; id < names.size(); ++id) {
            if (names[id].empty()) continue;
            if (vertexConstants != nullptr) vertexHandles[id] = vertexConstants->GetConstantByName(nullptr, names[id]);
            if (pixelConstants != nullptr) pixelHandles[id] = pixelConstants->GetConstantByName(nullptr, names[id]);
        }
    }
    Platform::D3DXHANDLE VertexHandle(size_t id) const { return id < vertexHandles.size() ? vertexHandles[id] : nullptr; }
    Platform::D3DXHANDLE PixelHandle(size_t id) const { return id < pixelHandles.size() ? pixelHandles[id] : nullptr; }
};

}  // namespace Renderer
