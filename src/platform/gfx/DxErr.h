// Names and descriptions of result codes, for error texts and logs.
#pragma once

#include "platform/D3D9Types.h"

#include <string>

namespace Platform {

// The symbolic name ("D3DERR_INVALIDCALL"); an unknown code as "0x" and eight
// upper-case hexadecimal digits.
std::string DXGetErrorString(HRESULT result);
// One sentence about the code; "Unknown error." for codes without one.
std::string DXGetErrorDescription(HRESULT result);

}  // namespace Platform
