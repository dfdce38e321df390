// Composed programs on the device.
#include "shaders/ShaderProgram.h"

#include "Resource/D3DError.h"
#include "app/Log.h"
#include "app/Strings.h"
#include "shaders/ShaderCache.h"
#include "shaders/ShaderSystem.h"

namespace Renderer {

// Turns a program definition into device objects and keeps them in step with the device. A Created
// event builds the vertex declaration and requests both stage shaders; each arrives through a
// callback, at once or in a later poll, which makes the shader, then keeps its constant table and
// resolves the parameter handles. A shared token ties the callbacks to the current set of objects:
// Destroy drops it, so late results are ignored. The definition is kept, so the objects can be
// built again.
ShaderProgram::ShaderProgram(std::wstring resourceName, Resource::ResourceManager* manager,
                             ShaderProgramDefinition definition)
    : LoadedResource(std::move(resourceName), manager), definition_(std::move(definition))
{
}

ShaderProgram::~ShaderProgram() = default;

bool ShaderProgram::OnDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource,
                                  Platform::Device* device)
{
    // The cast is unchecked: the event must come with a non-null resource that is a ShaderProgram.
    auto& program = static_cast<ShaderProgram&>(*resource);
    switch (event) {
    case Resource::DeviceEventKind::Created:
        if (device != nullptr) program.Create(*device);
        return true;
    case Resource::DeviceEventKind::Destroyed:
        program.Destroy();
        return true;
    case Resource::DeviceEventKind::Reset:
    case Resource::DeviceEventKind::Lost:
        // Shaders, tables and handles stay as they are; Direct3D 9 shaders and vertex declarations
        // outlast a device reset.
        return true;
    case Resource::DeviceEventKind::ReloadQuery:
        return false;
    }
    return false;
}

void ShaderProgram::Create(Platform::Device& device)
{
    if (!definition_.vertexLayout.empty()) {
        const Platform::HRESULT result =
            device.CreateVertexDeclaration(definition_.vertexLayout.data(), declaration_.Receive());
        // Throws ahead of the token and the requests, so a failed declaration starts no shader
        // job.
        if (Platform::Failed(result))
            throw Resource::MakeD3DError(result, L"ShaderProgram", 31, Utility::WidenString(definition_.name));
    }
    // Must exist before the requests: a cache hit runs its callback inside GetOrCompileShader, and
    // an expired token would discard the result. Replacing an older token also disarms callbacks
    // that still watch it.
    life_ = std::make_shared<int>(0);
    // Only the declaration is built in this case; ChangeShaderSystem can supply the system later.
    if (definition_.shaderSystem == nullptr) return;
    const std::weak_ptr<int> life = life_;
    Platform::Device* target = &device;
    GetOrCompileShader(definition_.macros, *definition_.shaderSystem, definition_.name + "_vertex",
                       definition_.vertexFragments, definition_.vertexProfile,
                       [this, life, target](std::span<const uint8_t> code, Platform::ID3DXConstantTable* table) {
                           // The lambda holds raw pointers to the program and the device, so the
                           // token is tested before either is used.
                           if (!life.expired()) OnVertexShaderReady(*target, code, table);
                       });
    GetOrCompileShader(definition_.macros, *definition_.shaderSystem, definition_.name + "_pixel",
                       definition_.pixelFragments, definition_.pixelProfile,
                       [this, life, target](std::span<const uint8_t> code, Platform::ID3DXConstantTable* table) {
                           if (!life.expired()) OnPixelShaderReady(*target, code, table);
                       });
}

void ShaderProgram::Destroy()
{
    life_.reset();
    vertexTable_.Reset();
    pixelTable_.Reset();
    pixelShader_.Reset();
    vertexShader_.Reset();
    declaration_.Reset();
    // Handles belong to the tables released above and must not be used after them.
    vertexHandles_.fill(nullptr);
    pixelHandles_.fill(nullptr);
}

void ShaderProgram::ChangeShaderSystem(ShaderSystem* system, Platform::Device* device)
{
    definition_.shaderSystem = system;
    // Without a device the new system simply waits for the next Create.
    if (device == nullptr || Ready()) return;
    // Drops a stage that has already arrived and disarms requests made to the former system, so
    // both stages are requested afresh.
    Destroy();
    Create(*device);
}

namespace {

// Keeps a stage's table (one more reference) and looks every parameter name up in it.
void Adopt(Platform::ComPtr<Platform::ID3DXConstantTable>& held, std::span<Platform::D3DXHANDLE> handles,
           Platform::ID3DXConstantTable* table)
{
    // The table is only lent to the callback; the reference added here is the one that the held
    // pointer takes over.
    if (table != nullptr) table->AddRef();
    held = Platform::ComPtr<Platform::ID3DXConstantTable>(table);
    const auto names = ShaderParameterNames();
    // Handles are stored by parameter id, so the span must not be longer than the name table. A
    // blank id such as 10 gets null without a lookup.
    for (size_t id = 0; id < handles.size(); ++id)
        handles[id] = table == nullptr || names[id].empty() ? nullptr : table->GetConstantByName(nullptr, names[id]);
}

// Makes a stage's shader; without a table no parameter could reach it, so it is
// refused like a broken one, with the stage's critical line.
template <class Shader, class Create>
bool TakeShader(Platform::ComPtr<Shader>& shader, Create create, Platform::ID3DXConstantTable* table,
                const wchar_t* failure, uint32_t site)
{
    // The table is tested first, so no device shader is created for a stage that would be refused
    // anyway.
    if (table != nullptr && !Platform::Failed(create(shader.Receive()))) return true;
    shader.Reset();
    Utility::LogMessage(failure, site, Utility::LogLevel::Crit);
    return false;
}

}  // namespace

void ShaderProgram::AdoptVertexTable(Platform::ID3DXConstantTable* table) { Adopt(vertexTable_, vertexHandles_, table); }

void ShaderProgram::AdoptPixelTable(Platform::ID3DXConstantTable* table) { Adopt(pixelTable_, pixelHandles_, table); }

void ShaderProgram::OnVertexShaderReady(Platform::Device& device, std::span<const uint8_t> code,
                                        Platform::ID3DXConstantTable* table)
{
    const auto create = [&](Platform::IDirect3DVertexShader9** out) { return device.CreateVertexShader(code, out); };
    // The table is adopted only once the shader exists, so a refused stage gains no handles.
    if (TakeShader(vertexShader_, create, table, L"Cached vertex shader compile error. Some objects may not be drawn",
                   0x5E01))
        AdoptVertexTable(table);
}

void ShaderProgram::OnPixelShaderReady(Platform::Device& device, std::span<const uint8_t> code,
                                       Platform::ID3DXConstantTable* table)
{
    const auto create = [&](Platform::IDirect3DPixelShader9** out) { return device.CreatePixelShader(code, out); };
    // The stages succeed or fail separately: a refused pixel shader leaves the vertex stage
    // untouched.
    if (TakeShader(pixelShader_, create, table, L"Cached pixel shader compile error. Some objects may not be drawn",
                   0x5E02))
        AdoptPixelTable(table);
}

}  // namespace Renderer
