// Vertex declarations shared by vertex layout name.
#pragma once

#include "Resource/ResourceManager.h"
#include "platform/Device.h"

#include <functional>
#include <optional>
#include <vector>

namespace Resource {

class VertexDeclarationResource : public LoadedResource {
public:
    // The element list (with its end marker) of a layout name; nullopt for none. The
    // layout table belongs to the shader system above this library.
    using LayoutLookup = std::function<std::optional<std::vector<Platform::D3DVERTEXELEMENT9>>(const std::wstring&)>;

    // Throws Exception "Invalid vertex type" named by the layout for an unknown name.
    VertexDeclarationResource(std::wstring layout, ResourceManager* manager, const LayoutLookup& lookup);

    uint32_t VertexSize() const { return vertexSize_; }
    const std::vector<Platform::D3DVERTEXELEMENT9>& Elements() const { return elements_; }
    Platform::IDirect3DVertexDeclaration9* Declaration() const { return declaration_.Get(); }
    // Device events: 0 makes the declaration, 3 releases it, 1 and 2 nothing.
    bool OnDeviceEvent(uint32_t event, Platform::Device* device);

private:
    std::vector<Platform::D3DVERTEXELEMENT9> elements_;
    uint32_t vertexSize_ = 0;
    Platform::ComPtr<Platform::IDirect3DVertexDeclaration9> declaration_;
};

}  // namespace Resource
