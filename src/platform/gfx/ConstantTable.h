// The constant table of a compiled shader: its uniform constants with D3D-style
// registers, read back from the shader blob the compiler writes.
#pragma once

#include "platform/D3D9Types.h"
#include "platform/gfx/D3DXMath.h"
#include "platform/Unknown.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class Device;

enum D3DXREGISTER_SET : uint32_t {
    D3DXRS_BOOL = 0,
    D3DXRS_INT4 = 1,
    D3DXRS_FLOAT4 = 2,
    D3DXRS_SAMPLER = 3,
};

enum D3DXPARAMETER_CLASS : uint32_t {
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};

enum D3DXPARAMETER_TYPE : uint32_t {
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_SAMPLER = 10,
    D3DXPT_SAMPLER1D = 11,
    D3DXPT_SAMPLER2D = 12,
    D3DXPT_SAMPLER3D = 13,
    D3DXPT_SAMPLERCUBE = 14,
};

// Flag of D3DXGetShaderConstantTableEx; the table is the same with or without it.
constexpr uint32_t D3DXCONSTTABLE_LARGEADDRESSAWARE = 0x20000;

// Names a constant of one table; null names none.
using D3DXHANDLE = const void*;

struct D3DXCONSTANT_DESC {
    const char* Name = nullptr;
    D3DXREGISTER_SET RegisterSet = D3DXRS_FLOAT4;
    uint32_t RegisterIndex = 0;
    uint32_t RegisterCount = 0;
    D3DXPARAMETER_CLASS Class = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE Type = D3DXPT_FLOAT;
    uint32_t Rows = 0;
    uint32_t Columns = 0;
    uint32_t Elements = 0;
    uint32_t StructMembers = 0;
    uint32_t Bytes = 0;
};

struct D3DXCONSTANTTABLE_DESC {
    const char* Creator = nullptr;
    uint32_t Version = 0;  // 0xFFFE0000 | major << 8 | minor for vertex shaders, 0xFFFF0000 | ... for pixel
    uint32_t Constants = 0;
};

// The registers a shader profile offers in each register set.
struct ShaderProfileLimits {
    std::string_view profile;
    bool pixel;
    uint32_t major;
    uint32_t registers[4];  // indexed by D3DXREGISTER_SET
};
// The limits of "vs_2_0", "vs_3_0", "ps_2_0" or "ps_3_0"; null for any other profile.
const ShaderProfileLimits* FindShaderProfile(std::string_view profile);

class ID3DXConstantTable : public Unknown {
public:
    struct Constant {
        std::string name;
        D3DXCONSTANT_DESC desc;
    };

    ID3DXConstantTable(const ShaderProfileLimits& profile, std::vector<Constant> constants);

    HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) const;
    // Top-level constants only: `parent` must be null (there are no structures).
    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, std::string_view name) const;
    D3DXHANDLE GetConstant(D3DXHANDLE parent, uint32_t index) const;
    // One description per handle; *count is set to 1.
    HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, uint32_t* count) const;
    // The sampler register of a sampler constant; -1 for any other handle.
    int32_t GetSamplerIndex(D3DXHANDLE constant) const;

    // Value setters: write the constant's registers on the device, the vertex or the
    // pixel set by the table's profile. Float registers, bool registers through SetBool
    // and int registers through SetInt are recorded: any other setter of a constant in
    // the bool or the integer set answers D3DERR_INVALIDCALL, as does a null device, a
    // handle of another table or a sampler. An int in the float set goes as a float.
    // Nothing is written past the constant's own registers. Matrices go as the
    // constant's class asks (rows or columns per register); a bool in the float set goes
    // as 0 or 1 in the register's first float, one in the bool set to its bool register.
    HRESULT SetFloat(Device* device, D3DXHANDLE constant, float value) const;
    HRESULT SetBool(Device* device, D3DXHANDLE constant, bool value) const;
    HRESULT SetInt(Device* device, D3DXHANDLE constant, int32_t value) const;
    HRESULT SetVector(Device* device, D3DXHANDLE constant, const D3DXVECTOR4* value) const;
    HRESULT SetMatrix(Device* device, D3DXHANDLE constant, const D3DXMATRIX* value) const;
    HRESULT SetVectorArray(Device* device, D3DXHANDLE constant, const D3DXVECTOR4* values, uint32_t count) const;
    HRESULT SetMatrixArray(Device* device, D3DXHANDLE constant, const D3DXMATRIX* values, uint32_t count) const;

    const ShaderProfileLimits& Profile() const { return *profile_; }
    std::span<const Constant> Constants() const { return constants_; }

private:
    const Constant* FromHandle(D3DXHANDLE handle) const;
    // The float constant of a handle, or null.
    const Constant* FloatConstant(Device* device, D3DXHANDLE handle) const;
    HRESULT WriteRegisters(Device& device, const Constant& constant, const float* values, uint32_t registers) const;

    const ShaderProfileLimits* profile_;
    std::vector<Constant> constants_;
};

// The code D3DXCompileShader returns, little-endian: the magic "DKSB"; the profile,
// 8 bytes zero-padded; the SPIR-V word count and words; the constant count and per
// constant {name length (16-bit) and bytes, register set, class, type, rows, columns
// (8-bit each), elements, register index, register count (16-bit each)}.
struct ShaderBlob {
    const ShaderProfileLimits* profile = nullptr;
    std::vector<uint32_t> spirv;
    std::vector<ID3DXConstantTable::Constant> constants;
};
std::vector<uint8_t> EncodeShaderBlob(const ShaderBlob& blob);
// False for bytes that are not one blob whole (see D3DXGetShaderConstantTableEx).
bool DecodeShaderBlob(std::span<const uint8_t> code, ShaderBlob& out);

// Reads the constant table from compiled shader code (the blob D3DXCompileShader
// writes). D3DXERR_INVALIDDATA, and no table, for code that is not such a blob
// whole: a wrong magic or profile, a count or length past the end, registers beyond
// the profile's limits, or bytes left over.
HRESULT D3DXGetShaderConstantTableEx(std::span<const uint8_t> code, uint32_t flags, ID3DXConstantTable** table);

}  // namespace Platform
