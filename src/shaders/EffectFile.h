// Effect files: the two full-screen passes' effects, read through the file opener
// (pack first, then disk) with an include handler that reads included files the same way.
#pragma once

#include "file/FileAccess.h"
#include "platform/gfx/D3DXEffect.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Renderer {

// Hands out the bytes of included files, each kept open until it is closed.
class ShaderIncludeHandler : public Platform::ID3DXInclude {
public:
    ShaderIncludeHandler() = default;
    ~ShaderIncludeHandler() = default;
    ShaderIncludeHandler(const ShaderIncludeHandler&) = delete;
    ShaderIncludeHandler& operator=(const ShaderIncludeHandler&) = delete;

    // E_FAIL for a file the opener cannot read.
    Platform::HRESULT Open(Platform::D3DXINCLUDE_TYPE type, const char* fileName, const void* parentData,
                           const void** data, uint32_t* bytes) override;
    // E_FAIL for data this handler did not hand out (or has closed).
    Platform::HRESULT Close(const void* data) override;

    size_t OpenFiles() const { return open_.size(); }

private:
    std::vector<std::pair<const void*, std::unique_ptr<File::FileStream>>> open_;
};

// Reads the effect file and creates its effect. A file that cannot be read shows
// "Error loading shader: " + path (caption "Fatal Error") and answers E_FAIL; an
// effect that does not build shows the compiler's messages, when there are any, and
// answers the creation's result.
Platform::HRESULT LoadEffectFile(const std::wstring& path, Platform::Device& device, const Platform::D3DXMACRO* macros,
                                 Platform::ID3DXEffect** effect);
// An effect file that built without what its user needs (`what`): noted as a damaged
// content file; answers E_FAIL.
Platform::HRESULT MissingFromEffect(const std::wstring& path, const std::string& what);

}  // namespace Renderer
