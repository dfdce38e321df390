// Vertex declaration resources.
#include "Resource/VertexDeclarationResource.h"

#include "Resource/D3DError.h"
#include "platform/gfx/D3DXMath.h"

namespace Resource {

VertexDeclarationResource::VertexDeclarationResource(std::wstring layout, ResourceManager* manager,
                                                     const LayoutLookup& lookup)
    : LoadedResource(layout, manager)
{
    // Calling an empty std::function would throw bad_function_call, so a missing lookup is treated
    // like an unknown layout.
    auto elements = lookup ? lookup(layout) : std::nullopt;
    // The Direct3D calls get no element count and read up to the 0xFF end marker, so a list
    // without one must not pass.
    if (!elements || elements->empty() || elements->back().Stream != 0xFF) FailFile(layout, L"Invalid vertex type");
    elements_ = std::move(*elements);
    vertexSize_ = Platform::D3DXGetDeclVertexSize(elements_.data(), 0);
}

bool VertexDeclarationResource::OnDeviceEvent(uint32_t event, Platform::Device* device)
{
    switch (event) {
    case 0:
        if (device) {
            // Made in a local first, so a failed creation throws with the old declaration still
            // held.
            Platform::ComPtr<Platform::IDirect3DVertexDeclaration9> made;
            ThrowIfFailed(device->CreateVertexDeclaration(elements_.data(), made.Receive()),
                          "Unable to create vertex declaration. ");
            declaration_ = std::move(made);
        }
        return true;
    case 3:
        // The elements stay, so a later event 0 can make the declaration again.
        declaration_.Reset();
        return true;
    case 1:
    case 2:
        return true;
    default:
        return false;
    }
}

}  // namespace Resource
