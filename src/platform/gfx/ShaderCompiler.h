// The HLSL compiler: DX9-style HLSL through glslang's HLSL front end into the
// program's shader blob (SPIR-V and a constant table with D3D-style registers).
#pragma once

#include "platform/D3D9Types.h"
#include "platform/gfx/ConstantTable.h"
#include "platform/gfx/D3DXBuffer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

// One preprocessor definition; a list ends with an entry whose name is null. A null
// definition defines the name with no text.
struct D3DXMACRO {
    const char* Name;
    const char* Definition;
};

enum D3DXINCLUDE_TYPE : uint32_t { D3DXINC_LOCAL = 0, D3DXINC_SYSTEM = 1 };

// Supplies the text of #include'd files: Open hands out a file's bytes (kept valid
// until Close with the same pointer); parentData is the data of the including file,
// null for the main text. A failing Open fails the compile with the include's name.
class ID3DXInclude {
public:
    virtual HRESULT Open(D3DXINCLUDE_TYPE type, const char* fileName, const void* parentData, const void** data,
                         uint32_t* bytes) = 0;
    virtual HRESULT Close(const void* data) = 0;

protected:
    ID3DXInclude() = default;
    ~ID3DXInclude() = default;
    ID3DXInclude(const ID3DXInclude&) = default;
    ID3DXInclude& operator=(const ID3DXInclude&) = default;
};

constexpr uint32_t D3DXSHADER_OPTIMIZATION_LEVEL3 = 0x8000;

// The compiler's core: compiles the function of the text for the profile into a blob
// (its constants with their registers). On failure the result and the messages.
HRESULT CompileShaderBlob(std::string_view source, const D3DXMACRO* defines, ID3DXInclude* include,
                          const char* functionName, const char* profile, ShaderBlob& blob, std::string& errors);

// Compiles the function `functionName` of the HLSL text for the profile ("vs_2_0",
// "vs_3_0", "ps_2_0", "ps_3_0"). On success *shader holds the code blob (read it back
// with D3DXGetShaderConstantTableEx) and, when asked for, *constantTable its table; on
// failure E_FAIL (D3DERR_INVALIDCALL for an unknown profile or missing text) and
// *errorMessages, when asked for, holds the compiler's messages as zero-terminated
// text. Constants that need more registers than the profile has fail the compile.
// Warnings are not returned. Safe to call from any thread.
HRESULT D3DXCompileShader(const char* source, uint32_t sourceLength, const D3DXMACRO* defines, ID3DXInclude* include,
                          const char* functionName, const char* profile, uint32_t flags, ID3DXBuffer** shader,
                          ID3DXBuffer** errorMessages, ID3DXConstantTable** constantTable);

}  // namespace Platform
