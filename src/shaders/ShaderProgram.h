// A composed program on the device: its definition (fragment lists, macros, layout and
// profiles), the vertex declaration, the two shaders that arrive from the cache or the
// compile worker, and per parameter id the constant handles parameters apply through.
#pragma once

#include "Resource/ResourceManager.h"
#include "Resource/GraphicsResourceManager.h"
#include "platform/Device.h"
#include "platform/gfx/ConstantTable.h"
#include "shaders/ShaderKey.h"
#include "shaders/ShaderParameterNames.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Renderer {

class ShaderSystem;

// What composition decides; the name is the base of the two entry names.
struct ShaderProgramDefinition {
    ShaderSystem* shaderSystem = nullptr;
    std::string name{};
    std::vector<std::string> vertexFragments{};
    std::vector<std::string> pixelFragments{};
    ShaderMacroTable macros{};
    // Stream layout, end marker included; empty when the set has none.
    std::vector<Platform::D3DVERTEXELEMENT9> vertexLayout{};
    std::string vertexProfile{};
    std::string pixelProfile{};
};

class ShaderProgram : public Resource::LoadedResource {
public:
    ShaderProgram(std::wstring resourceName, Resource::ResourceManager* manager, ShaderProgramDefinition definition);
    ~ShaderProgram() override;

    // The program store's device-event callback: created -> Create, destroyed -> Destroy.
    static bool OnDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource,
                              Platform::Device* device);

    // Makes the vertex declaration (Resource::D3DError when it cannot be made) and asks
    // for both shaders; with a warm cache table they are ready when this returns.
    void Create(Platform::Device& device);
    // Releases every device object and clears the handles; shaders still on their way
    // for this device are dropped when they arrive.
    void Destroy();

    // Points the program at another shader system (null: none, when its own is going).
    // With a device, a program that is not ready asks the new system for its shaders.
    void ChangeShaderSystem(ShaderSystem* system, Platform::Device* device);

    // A shader that cannot be created, or arrives without a constant table, leaves the
    // program not ready after one critical log line.
    void OnVertexShaderReady(Platform::Device& device, std::span<const uint8_t> code,
                             Platform::ID3DXConstantTable* table);
    void OnPixelShaderReady(Platform::Device& device, std::span<const uint8_t> code,
                            Platform::ID3DXConstantTable* table);
    // Keeps a table (one more reference) and looks every parameter name up in it once.
    void AdoptVertexTable(Platform::ID3DXConstantTable* table);
    void AdoptPixelTable(Platform::ID3DXConstantTable* table);

    bool Ready() const { return vertexShader_ && pixelShader_; }
    const ShaderProgramDefinition& Definition() const { return definition_; }
    Platform::IDirect3DVertexDeclaration9* VertexDeclaration() const { return declaration_.Get(); }
    Platform::IDirect3DVertexShader9* VertexShader() const { return vertexShader_.Get(); }
    Platform::IDirect3DPixelShader9* PixelShader() const { return pixelShader_.Get(); }
    Platform::ID3DXConstantTable* VertexConstants() const { return vertexTable_.Get(); }
    Platform::ID3DXConstantTable* PixelConstants() const { return pixelTable_.Get(); }
    // Null where the stage does not declare the id's name (or for an id outside the table).
    Platform::D3DXHANDLE VertexHandle(size_t id) const { return id < vertexHandles_.size() ? vertexHandles_[id] : nullptr; }
    Platform::D3DXHANDLE PixelHandle(size_t id) const { return id < pixelHandles_.size() ? pixelHandles_[id] : nullptr; }

private:
    using Handles = std::array<Platform::D3DXHANDLE, kShaderParameterCount>;

    ShaderProgramDefinition definition_;
    Platform::ComPtr<Platform::IDirect3DVertexDeclaration9> declaration_;
    Platform::ComPtr<Platform::IDirect3DVertexShader9> vertexShader_;
    Platform::ComPtr<Platform::IDirect3DPixelShader9> pixelShader_;
    Handles vertexHandles_{};
    Handles pixelHandles_{};
    Platform::ComPtr<Platform::ID3DXConstantTable> vertexTable_;
    Platform::ComPtr<Platform::ID3DXConstantTable> pixelTable_;
    // One token per device life: requests made before a Destroy (or this program's
    // end) see it expired and drop their shader.
    std::shared_ptr<int> life_;
};

}  // namespace Renderer
