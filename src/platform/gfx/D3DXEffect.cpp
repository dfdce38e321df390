// Effects over the pre-parser and the HLSL compiler.
#include "platform/gfx/D3DXEffect.h"

#include "platform/Device.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace Platform {

// Builds effects from parsed text and replays them on the device. D3DXCreateEffect parses the text
// and calls Build, which compiles the shaders of each pass and links their constants and samplers,
// by name, to Parameter objects that passes share. The setters only store a value in a Parameter;
// BeginPass and CommitChanges carry the stored values to the device through Send. Calls must run
// Begin, BeginPass, any CommitChanges, EndPass, End. Passes keep plain pointers to parameters, so
// each parameter must stay at its address for the effect's whole life.
struct ID3DXEffect::Parameter {
    enum class Kind : uint8_t { None, Float, Bool, Vector, Matrix, VectorArray };
    std::string name;
    bool texture = false;
    Kind kind = Kind::None;  // what the last value set was
    std::vector<float> values;
    ComPtr<IDirect3DBaseTexture9> textureValue;
};

// All that BeginPass needs, prepared once by Build. A stage without a shader keeps a null table
// and a null shader pointer.
struct ID3DXEffect::Pass {
    struct Sampler {
        // The device's sampler number, already offset for vertex samplers, so Send uses it as it
        // is.
        uint32_t stage;
        Parameter* texture;
        std::vector<std::pair<uint32_t, uint32_t>> states;
    };
    struct Stage {
        ComPtr<ID3DXConstantTable> table;
        // The handle belongs to this stage's own table, while the parameter may be shared: one
        // name used by both shaders has two handles and one value.
        std::vector<std::pair<D3DXHANDLE, Parameter*>> values;
        std::vector<Sampler> samplers;
    };
    ComPtr<IDirect3DVertexShader9> vertexShader;
    ComPtr<IDirect3DPixelShader9> pixelShader;
    Stage vertex;
    Stage pixel;
    std::vector<std::pair<uint32_t, uint32_t>> renderStates;
};

struct ID3DXEffect::Technique {
    std::string name;
    std::vector<Pass> passes;
};

namespace {

// Names in these tables must be lower case, because ParseState lowers the text before it compares.
struct NamedValue {
    std::string_view name;
    uint32_t value;
};
constexpr NamedValue kBooleans[] = {{"true", 1}, {"false", 0}};
constexpr NamedValue kCullModes[] = {{"none", 1}, {"cw", 2}, {"ccw", 3}};
constexpr NamedValue kBlends[] = {{"zero", 1},        {"one", 2},          {"srccolor", 3}, {"invsrccolor", 4},
                                  {"srcalpha", 5},    {"invsrcalpha", 6},  {"destalpha", 7}, {"invdestalpha", 8},
                                  {"destcolor", 9},   {"invdestcolor", 10}};
constexpr NamedValue kBlendOps[] = {{"add", 1}, {"subtract", 2}, {"revsubtract", 3}, {"min", 4}, {"max", 5}};
constexpr NamedValue kCompares[] = {{"never", 1},   {"less", 2},     {"equal", 3},  {"lessequal", 4},
                                    {"greater", 5}, {"notequal", 6}, {"greaterequal", 7}, {"always", 8}};
constexpr NamedValue kFilters[] = {{"none", 0}, {"point", 1}, {"linear", 2}, {"anisotropic", 3}};
constexpr NamedValue kAddresses[] = {{"wrap", 1}, {"mirror", 2}, {"clamp", 3}, {"border", 4}};

struct StateRow {
    std::string_view name;
    uint32_t state;
    // Empty for a state that takes only numbers, such as alpharef.
    std::span<const NamedValue> values;
};
// A state missing from this table makes Build fail for the whole effect, so supporting another one
// starts with a row here.
const StateRow kRenderStates[] = {
    {"zenable", 7, kBooleans},           {"zwriteenable", 14, kBooleans},    {"alphatestenable", 15, kBooleans},
    {"srcblend", 19, kBlends},           {"destblend", 20, kBlends},         {"cullmode", 22, kCullModes},
    {"zfunc", 23, kCompares},            {"alpharef", 24, {}},               {"alphafunc", 25, kCompares},
    {"alphablendenable", 27, kBooleans}, {"blendop", 171, kBlendOps},        {"srgbwriteenable", 194, kBooleans},
    {"stencilenable", 52, kBooleans},    {"colorwriteenable", 168, {}},
};
const StateRow kSamplerStates[] = {
    {"addressu", 1, kAddresses},  {"addressv", 2, kAddresses},      {"addressw", 3, kAddresses},
    {"magfilter", 5, kFilters},   {"minfilter", 6, kFilters},       {"mipfilter", 7, kFilters},
    {"maxanisotropy", 10, {}},    {"srgbtexture", 11, kBooleans},
};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char above 127 can have.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A state assignment as (state, value): the value a name of the state's table or a
// whole unsigned number. False for anything else.
bool ParseState(std::span<const StateRow> rows, const EffectState& assignment,
                std::pair<uint32_t, uint32_t>& out)
{
    // Both sides are matched without regard to case. "SrcBlend = SrcAlpha" finds row 19 and the
    // name's value 5, giving (19, 5).
    const std::string name = Lower(assignment.first);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const StateRow& r) { return r.name == name; });
    if (row == rows.end()) return false;
    const std::string value = Lower(assignment.second);
    for (const NamedValue& named : row->values) {
        if (named.name == value) {
            out = {row->state, named.value};
            return true;
        }
    }
    // Numbers also work for states that have names, so "ZFunc = 4" gives (23, 4) just like
    // "LessEqual". The whole text must be decimal digits that fit 32 bits: "12a", "0x0F", "-1" and
    // an empty value all fail, since from_chars reports an error or stops before the end.
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size()) return false;
    out = {row->state, number};
    return true;
}

// Reads each include once for all the shaders of an effect, and closes them all when
// the effect is built.
class IncludeOnce : public ID3DXInclude {
public:
    // The inner handler may be null as long as Open is not called: the destructor then has no
    // entries to close. Build relies on this when it gets no handler.
    explicit IncludeOnce(ID3DXInclude* inner) : inner_(inner) {}
    ~IncludeOnce()
    {
        // Runs on every way out of Build, so failed builds close their includes too.
        for (const Entry& entry : entries_) inner_->Close(entry.data);
    }
    IncludeOnce(const IncludeOnce&) = delete;
    IncludeOnce& operator=(const IncludeOnce&) = delete;

    HRESULT Open(D3DXINCLUDE_TYPE type, const char* name, const void* parent, const void** data,
                 uint32_t* bytes) override
    {
        for (const Entry& entry : entries_) {
            // The parent is part of the key because the same relative name can mean another file
            // when included from elsewhere. Comparing its address works because the buffers stay
            // open until the end, so no address is reused for a different include meanwhile.
            if (entry.type == type && entry.name == name && entry.parent == parent) {
                *data = entry.data;
                *bytes = entry.bytes;
                return S_OK;
            }
        }
        Entry entry{type, name, parent, nullptr, 0};
        const HRESULT result = inner_->Open(type, name, parent, &entry.data, &entry.bytes);
        // Failures are not remembered; a later request for the same include asks the inner handler
        // again.
        if (result < 0) return result;
        entries_.push_back(entry);
        *data = entry.data;
        *bytes = entry.bytes;
        return result;
    }
    // Does nothing on purpose: a later shader may be given the same data, so the real Close waits
    // for the destructor.
    HRESULT Close(const void*) override { return S_OK; }

private:
    struct Entry {
        D3DXINCLUDE_TYPE type;
        std::string name;
        const void* parent;
        const void* data;
        uint32_t bytes;
    };
    ID3DXInclude* inner_;
    std::vector<Entry> entries_;
};

}  // namespace

ID3DXEffect::ID3DXEffect(Device& device, EffectText text) : device_(&device), text_(std::move(text)) {}

// Defined here because Parameter, Pass and Technique are complete only in this file, and
// destroying the owned objects needs their full types.
ID3DXEffect::~ID3DXEffect() = default;

// Returns false at the first problem, with the text in errors. The effect is then only partly
// filled and must be discarded, as D3DXCreateEffect does.
bool ID3DXEffect::Build(const D3DXMACRO* defines, ID3DXInclude* userInclude, std::string& errors)
{
    IncludeOnce once(userInclude);
    ID3DXInclude* include = userInclude != nullptr ? &once : nullptr;
    // Finds a parameter by name or creates it. Null means the name is already taken by the other
    // sort, a texture where a value is wanted or the reverse.
    auto parameter = [this](const std::string& name, bool texture) -> Parameter* {
        for (auto& p : parameters_)
            if (p->name == name) return p->texture == texture ? p.get() : nullptr;
        parameters_.push_back(std::make_unique<Parameter>());
        parameters_.back()->name = name;
        parameters_.back()->texture = texture;
        return parameters_.back().get();
    };
    // Declared textures come first, so they exist even when no shader samples them, and a shader
    // constant of the same name is reported as a clash.
    for (const std::string& texture : text_.textures) parameter(texture, true);

    for (const EffectTechniqueText& techniqueText : text_.techniques) {
        auto technique = std::make_unique<Technique>();
        technique->name = techniqueText.name;
        for (const EffectPassText& passText : techniqueText.passes) {
            Pass pass;
            const std::string where = "technique " + techniqueText.name + " pass " + passText.name + ": ";
            auto fail = [&](const std::string& what) {
                errors = where + what;
                return false;
            };
            for (const EffectState& state : passText.states) {
                std::pair<uint32_t, uint32_t> parsed;
                if (!ParseState(kRenderStates, state, parsed))
                    return fail("unsupported state " + state.first + " = " + state.second);
                pass.renderStates.push_back(parsed);
            }
            for (const bool pixel : {false, true}) {
                const EffectShaderText& shader = pixel ? passText.pixel : passText.vertex;
                // An empty profile means the pass names no shader for this stage.
                if (shader.profile.empty()) continue;
                const ShaderProfileLimits* profile = FindShaderProfile(shader.profile);
                // Catches a profile in the wrong slot, such as a pixel profile given for the
                // vertex shader.
                if (profile == nullptr || profile->pixel != pixel)
                    return fail("profile " + shader.profile + " is not a " + (pixel ? "pixel" : "vertex") + " profile");
                ShaderBlob blob;
                std::string messages;
                if (CompileShaderBlob(text_.code, defines, include, shader.entry.c_str(), shader.profile.c_str(), blob,
                                      messages) < 0)
                    return fail(messages);
                // Must come before the constant table is made, which moves the constants out of
                // the blob.
                const std::vector<uint8_t> code = EncodeShaderBlob(blob);
                const HRESULT created = pixel ? device_->CreatePixelShader(code, pass.pixelShader.Receive())
                                              : device_->CreateVertexShader(code, pass.vertexShader.Receive());
                if (created < 0) return fail("the device refused the shader " + shader.entry);
                Pass::Stage& stage = pixel ? pass.pixel : pass.vertex;
                stage.table =
                    ComPtr<ID3DXConstantTable>(new ID3DXConstantTable(*blob.profile, std::move(blob.constants)));
                for (const ID3DXConstantTable::Constant& constant : stage.table->Constants()) {
                    const D3DXHANDLE handle = stage.table->GetConstantByName(nullptr, constant.name);
                    // Values bind by name alone, so setting one parameter reaches each pass and
                    // stage whose shader has a constant of that name.
                    if (constant.desc.RegisterSet != D3DXRS_SAMPLER) {
                        Parameter* value = parameter(constant.name, false);
                        if (value == nullptr) return fail(constant.name + " is both a texture and a value");
                        stage.values.emplace_back(handle, value);
                        continue;
                    }
                    // A sampler is set through the texture its sampler_state names, or
                    // by its own name when it has none.
                    const auto declared =
                        std::find_if(text_.samplers.begin(), text_.samplers.end(),
                                     [&](const EffectSamplerText& s) { return s.name == constant.name; });
                    // With a sampler "s" whose state names texture "t", the parameter is "t";
                    // without such a texture, a texture parameter called "s" is used.
                    const bool named = declared != text_.samplers.end() && !declared->texture.empty();
                    Parameter* texture = parameter(named ? declared->texture : constant.name, true);
                    if (texture == nullptr) return fail(constant.name + " names a value as its texture");
                    const auto index = static_cast<uint32_t>(stage.table->GetSamplerIndex(handle));
                    // Vertex samplers have their own range on the device: index 1 becomes
                    // D3DVERTEXTEXTURESAMPLER0 + 1, while pixel sampler 1 stays 1.
                    Pass::Sampler sampler{pixel ? index : D3DVERTEXTEXTURESAMPLER0 + index, texture, {}};
                    if (declared != text_.samplers.end()) {
                        // Parsed only for samplers found in a compiled shader's table, so a bad
                        // state on an unused sampler goes unreported.
                        for (const EffectState& state : declared->states) {
                            std::pair<uint32_t, uint32_t> parsed;
                            if (!ParseState(kSamplerStates, state, parsed))
                                return fail("unsupported sampler state " + state.first + " = " + state.second);
                            sampler.states.push_back(parsed);
                        }
                    }
                    stage.samplers.push_back(std::move(sampler));
                }
            }
            technique->passes.push_back(std::move(pass));
        }
        techniques_.push_back(std::move(technique));
    }
    // The first technique is the default. With no techniques current_ is null and Begin refuses to
    // start.
    current_ = techniques_.empty() ? nullptr : techniques_.front().get();
    return true;
}

// Handles are the addresses of the effect's own parameters, textures and values alike. Names are
// case-sensitive, and nested lookups through a parent find nothing.
D3DXHANDLE ID3DXEffect::GetParameterByName(D3DXHANDLE parent, std::string_view name) const
{
    if (parent != nullptr) return nullptr;
    for (const auto& p : parameters_)
        if (p->name == name) return p.get();
    return nullptr;
}

D3DXHANDLE ID3DXEffect::GetTechniqueByName(std::string_view name) const
{
    for (const auto& t : techniques_)
        if (t->name == name) return t.get();
    return nullptr;
}

D3DXHANDLE ID3DXEffect::GetTechnique(uint32_t index) const
{
    // Null past the end lets a caller list techniques by counting up until it gets null.
    return index < techniques_.size() ? techniques_[index].get() : nullptr;
}

D3DXHANDLE ID3DXEffect::GetCurrentTechnique() const { return current_; }

HRESULT ID3DXEffect::SetTechnique(D3DXHANDLE handle)
{
    // The handle is only compared with the owned techniques, never dereferenced, so a null or
    // foreign one is refused and the current technique stays.
    for (const auto& t : techniques_) {
        if (t.get() == handle) {
            current_ = t.get();
            return S_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT ID3DXEffect::Begin(uint32_t* passes, uint32_t)
{
    // Begin does not nest: a second call before End fails.
    if (current_ == nullptr || begun_) return D3DERR_INVALIDCALL;
    begun_ = true;
    if (passes != nullptr) *passes = static_cast<uint32_t>(current_->passes.size());
    return S_OK;
}

HRESULT ID3DXEffect::BeginPass(uint32_t index)
{
    // Needs Begin first and the previous pass closed. The begun_ test also guards current_, which
    // is non-null once Begin has succeeded.
    if (!begun_ || pass_ != nullptr || index >= current_->passes.size()) return D3DERR_INVALIDCALL;
    pass_ = &current_->passes[index];
    // A stage without a shader sends null here, replacing the shader an earlier pass set.
    device_->SetVertexShader(pass_->vertexShader.Get());
    device_->SetPixelShader(pass_->pixelShader.Get());
    for (const auto& [state, value] : pass_->renderStates) device_->SetRenderState(state, value);
    return Send(false);
}

// Needed after a setter is called inside an open pass, since setters do not touch the device. It
// sends the pass's values, textures and sampler states again, but not its shaders or render
// states.
HRESULT ID3DXEffect::CommitChanges() { return pass_ == nullptr ? D3DERR_INVALIDCALL : Send(true); }

HRESULT ID3DXEffect::EndPass()
{
    if (pass_ == nullptr) return D3DERR_INVALIDCALL;
    // Clearing pass_ is what allows the next BeginPass, or End. Nothing is sent to the device.
    pass_ = nullptr;
    return S_OK;
}

HRESULT ID3DXEffect::End()
{
    // An open pass must be closed first; otherwise the effect stays begun.
    if (!begun_ || pass_ != nullptr) return D3DERR_INVALIDCALL;
    begun_ = false;
    return S_OK;
}

// Sends the stored values of the open pass, vertex stage first. It reads pass_ unchecked, so
// callers must make sure a pass is open.
HRESULT ID3DXEffect::Send(bool)
{
    for (const Pass::Stage* stage : {&pass_->vertex, &pass_->pixel}) {
        if (!stage->table) continue;
        const ID3DXConstantTable& table = *stage->table;
        for (const auto& [handle, p] : stage->values) {
            HRESULT result = S_OK;
            // The last setter used picks the call, not the type the shader declares.
            switch (p->kind) {
            // Continues the loop over values: a parameter that was never set is skipped, leaving
            // its registers as they are.
            case Parameter::Kind::None: continue;
            case Parameter::Kind::Float: result = table.SetFloat(device_, handle, p->values[0]); break;
            case Parameter::Kind::Bool: result = table.SetBool(device_, handle, p->values[0] != 0); break;
            case Parameter::Kind::Vector: {
                const D3DXVECTOR4 v{p->values[0], p->values[1], p->values[2], p->values[3]};
                result = table.SetVector(device_, handle, &v);
                break;
            }
            case Parameter::Kind::Matrix: {
                D3DXMATRIX m;
                // Undoes the flattening in SetMatrix: value 6 goes back to row 1, column 2.
                for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = p->values[size_t(i)];
                result = table.SetMatrix(device_, handle, &m);
                break;
            }
            case Parameter::Kind::VectorArray: {
                // Four floats make one register, so 12 stored values give 3 vectors.
                std::vector<D3DXVECTOR4> vectors(p->values.size() / 4);
                for (size_t i = 0; i < vectors.size(); ++i)
                    vectors[i] = {p->values[4 * i], p->values[4 * i + 1], p->values[4 * i + 2], p->values[4 * i + 3]};
                result = table.SetVectorArray(device_, handle, vectors.data(), static_cast<uint32_t>(vectors.size()));
                break;
            }
            }
            // Stops at the first refusal; values already sent stay on the device, and this stage's
            // samplers are not reached.
            if (result < 0) return result;
        }
        for (const Pass::Sampler& sampler : stage->samplers) {
            // A texture parameter that was never set sends null, which unbinds the sampler.
            device_->SetTexture(sampler.stage, sampler.texture->textureValue.Get());
            for (const auto& [state, value] : sampler.states) device_->SetSamplerState(sampler.stage, state, value);
        }
    }
    return S_OK;
}

// Resolves a handle for the value setters. Unknown handles and texture parameters both give null,
// which those setters turn into D3DERR_INVALIDCALL.
ID3DXEffect::Parameter* ID3DXEffect::ValueParameter(D3DXHANDLE handle)
{
    for (const auto& p : parameters_)
        if (p.get() == handle) return p->texture ? nullptr : p.get();
    return nullptr;
}

HRESULT ID3DXEffect::SetFloat(D3DXHANDLE handle, float value)
{
    Parameter* p = ValueParameter(handle);
    if (p == nullptr) return D3DERR_INVALIDCALL;
    p->kind = Parameter::Kind::Float;
    p->values = {value};
    return S_OK;
}

HRESULT ID3DXEffect::SetBool(D3DXHANDLE handle, bool value)
{
    Parameter* p = ValueParameter(handle);
    if (p == nullptr) return D3DERR_INVALIDCALL;
    p->kind = Parameter::Kind::Bool;
    // Stored as a float like the other values; Send turns it back with a test against zero.
    p->values = {value ? 1.0f : 0.0f};
    return S_OK;
}

HRESULT ID3DXEffect::SetVector(D3DXHANDLE handle, const D3DXVECTOR4* value)
{
    Parameter* p = ValueParameter(handle);
    if (p == nullptr || value == nullptr) return D3DERR_INVALIDCALL;
    p->kind = Parameter::Kind::Vector;
    p->values = {value->x, value->y, value->z, value->w};
    return S_OK;
}

HRESULT ID3DXEffect::SetMatrix(D3DXHANDLE handle, const D3DXMATRIX* value)
{
    Parameter* p = ValueParameter(handle);
    if (p == nullptr || value == nullptr) return D3DERR_INVALIDCALL;
    p->kind = Parameter::Kind::Matrix;
    p->values.clear();
    for (int i = 0; i < 16; ++i) p->values.push_back(value->m[i / 4][i % 4]);
    return S_OK;
}

HRESULT ID3DXEffect::SetFloatArray(D3DXHANDLE handle, const float* values, uint32_t count)
{
    // One element a register: each float goes to its register's first component.
    Parameter* p = ValueParameter(handle);
    if (p == nullptr || (values == nullptr && count != 0)) return D3DERR_INVALIDCALL;
    p->kind = Parameter::Kind::VectorArray;
    // Zeroes the other three components: {2, 5} is stored as 2, 0, 0, 0, 5, 0, 0, 0. A null array
    // with count 0 leaves an empty list.
    p->values.assign(size_t(count) * 4, 0.0f);
    for (uint32_t i = 0; i < count; ++i) p->values[size_t(i) * 4] = values[i];
    return S_OK;
}

HRESULT ID3DXEffect::SetVectorArray(D3DXHANDLE handle, const D3DXVECTOR4* values, uint32_t count)
{
    Parameter* p = ValueParameter(handle);
    if (p == nullptr || (values == nullptr && count != 0)) return D3DERR_INVALIDCALL;
    // The same kind as SetFloatArray, so Send treats both alike; here all four components come
    // from the caller.
    p->kind = Parameter::Kind::VectorArray;
    p->values.clear();
    for (uint32_t i = 0; i < count; ++i)
        p->values.insert(p->values.end(), {values[i].x, values[i].y, values[i].z, values[i].w});
    return S_OK;
}

HRESULT ID3DXEffect::SetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9* texture)
{
    for (const auto& p : parameters_) {
        if (p.get() != handle) continue;
        if (!p->texture) return D3DERR_INVALIDCALL;
        // The new reference is taken before the assignment drops the old one, so setting the same
        // texture again cannot free it. Null clears the texture.
        if (texture != nullptr) texture->AddRef();
        p->textureValue = ComPtr<IDirect3DBaseTexture9>(texture);
        return S_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT D3DXCreateEffect(Device* device, const void* data, uint32_t length, const D3DXMACRO* defines,
                         ID3DXInclude* include, uint32_t, void*, ID3DXEffect** effect, ID3DXBuffer** errors)
{
    // Cleared before the arguments are checked, so a failed call leaves null in both outputs the
    // caller passed.
    if (errors != nullptr) *errors = nullptr;
    if (effect != nullptr) *effect = nullptr;
    if (device == nullptr || effect == nullptr || (data == nullptr && length != 0)) return D3DERR_INVALIDCALL;
    const auto fail = [errors](const std::string& text) {
        if (errors != nullptr) {
            std::vector<uint8_t> bytes(text.begin(), text.end());
            // The terminating zero lets the caller read the buffer as a C string.
            bytes.push_back(0);
            *errors = MakeD3DXBuffer(bytes);
        }
        return E_FAIL;
    };
    EffectText text;
    std::string messages;
    if (!ParseEffectText(std::string_view(static_cast<const char*>(data), length), text, messages))
        return fail(messages);
    ComPtr<ID3DXEffect> made(new ID3DXEffect(*device, std::move(text)));
    // The ComPtr frees the partly built effect on failure; on success Detach passes its reference
    // to the caller.
    if (!made->Build(defines, include, messages)) return fail(messages);
    *effect = made.Detach();
    return S_OK;
}

}  // namespace Platform
