// Effects: an HLSL text with techniques of passes, each pass a vertex and/or pixel
// shader with render states, and parameters set by name that reach every pass's
// shaders. The technique, pass and sampler blocks are pre-parsed (EffectText.h); the
// shaders compile through the project's HLSL compiler. A sampler's texture is set
// through the texture parameter its sampler_state names.
#pragma once

#include "platform/D3D9Types.h"
#include "platform/DeviceResources.h"
#include "platform/gfx/ConstantTable.h"
#include "platform/gfx/D3DXBuffer.h"
#include "platform/gfx/D3DXMath.h"
#include "platform/gfx/EffectText.h"
#include "platform/gfx/ShaderCompiler.h"
#include "platform/Unknown.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class Device;

constexpr uint32_t D3DXSHADER_DEBUG = 0x1;
// Begin flags; the effect never saves or restores device state, so both are accepted
// and change nothing.
constexpr uint32_t D3DXFX_DONOTSAVESTATE = 0x1;
constexpr uint32_t D3DXFX_DONOTSAVESHADERSTATE = 0x2;

class ID3DXEffect : public Unknown {
public:
    // Handles name one parameter or technique of this effect; null names none.
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, std::string_view name) const;
    D3DXHANDLE GetTechniqueByName(std::string_view name) const;
    D3DXHANDLE GetTechnique(uint32_t index) const;
    HRESULT SetTechnique(D3DXHANDLE technique);
    D3DXHANDLE GetCurrentTechnique() const;

    // Begin gives the current technique's pass count; BeginPass sets a pass's shaders,
    // its render states and every parameter value its shaders use; CommitChanges sends
    // values set since inside a pass. Out of order calls answer D3DERR_INVALIDCALL.
    HRESULT Begin(uint32_t* passes, uint32_t flags);
    HRESULT BeginPass(uint32_t pass);
    HRESULT CommitChanges();
    HRESULT EndPass();
    HRESULT End();

    // Values are kept by the effect until a pass sends them. A handle of another kind
    // (a texture for a value, a value for a texture) answers D3DERR_INVALIDCALL.
    HRESULT SetFloat(D3DXHANDLE parameter, float value);
    HRESULT SetBool(D3DXHANDLE parameter, bool value);
    HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* value);
    HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* value);
    HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values, uint32_t count);
    HRESULT SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4* values, uint32_t count);
    // Holds a reference to the texture; null unbinds it.
    HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture);

    // The effect holds no default-pool objects: both succeed and change nothing.
    HRESULT OnLostDevice() { return S_OK; }
    HRESULT OnResetDevice() { return S_OK; }

    struct Parameter;
    struct Pass;
    struct Technique;

    ID3DXEffect(Device& device, EffectText text);
    ~ID3DXEffect() override;
    // Compiles and creates every pass's shaders and gathers the parameters; false with
    // the message on the first failure.
    bool Build(const D3DXMACRO* defines, ID3DXInclude* include, std::string& errors);

private:
    HRESULT Send(bool onlyChanged);
    Parameter* ValueParameter(D3DXHANDLE handle);

    Device* device_;
    EffectText text_;
    std::vector<std::unique_ptr<Parameter>> parameters_;
    std::vector<std::unique_ptr<Technique>> techniques_;
    Technique* current_ = nullptr;
    bool begun_ = false;
    const Pass* pass_ = nullptr;
};

// Creates an effect from its text. D3DXERR_INVALIDDATA with the messages (pre-parser
// or compiler, zero-terminated) in *errors when it does not build; D3DERR_INVALIDCALL
// for a missing device, text or result pointer. Flags and pool are accepted and unused.
HRESULT D3DXCreateEffect(Device* device, const void* data, uint32_t length, const D3DXMACRO* defines,
                         ID3DXInclude* include, uint32_t flags, void* pool, ID3DXEffect** effect,
                         ID3DXBuffer** errors);

}  // namespace Platform
