// The HLSL compiler: DX9-style HLSL through glslang's HLSL front end into the
// program's shader blob (SPIR-V and a constant table with D3D-style registers).
#pragma once

#include "platform/D3D9Types.h"
#include "platform/gfx/ConstantTable.h"
#include "platform/gfx/D3DXBuffer.h"

#include <cstdint>

namespace Platform {

// One preprocessor definition; a list ends with an entry whose name is null. A null
// definition defines the name with no text.
struct D3DXMACRO {
    const char* Name;
    const char* Definition;
};

// Include handlers are not supported: the only value the compiler takes is null.
class ID3DXInclude;

constexpr uint32_t D3DXSHADER_OPTIMIZATION_LEVEL3 = 0x8000;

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
