// The HLSL compiler over glslang.
#include "platform/gfx/ShaderCompiler.h"

// Debian's glslang is built with its HLSL front end; its header shows the HLSL-only
// calls only when told so.
#ifndef ENABLE_HLSL
#define ENABLE_HLSL 1
#endif
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {

namespace {

// Compiles HLSL for a named shader profile into SPIR-V and a table of constants with Direct3D
// register numbers. D3DXCompileShader is the D3DX-style front: it calls CompileShaderBlob, then
// packs the blob and the table into objects for the caller. CompileShaderBlob parses and links
// with glslang, feeding includes through IncludeAdapter, then reflects the uniforms and has Place
// describe each one so that registers can be dealt out. glslang's process-wide setup must run once
// before any shader object is used, which call_once ensures across threads too.
void EnsureGlslang()
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

ID3DXBuffer* TextBuffer(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // The closing zero lets the caller read the buffer as a C string.
    bytes.push_back(0);
    return new ID3DXBuffer(std::move(bytes));
}

// Where and how a uniform lives in D3D terms.
struct Placement {
    D3DXREGISTER_SET set;
    D3DXPARAMETER_CLASS kind;
    D3DXPARAMETER_TYPE type;
    uint32_t rows;
    uint32_t columns;
    uint32_t perElement;  // registers per array element
};

// Describes one element only; the caller multiplies by the array length. False means a type with
// no register set, such as a structure.
bool Place(const glslang::TType& type, Placement& out)
{
    if (type.getBasicType() == glslang::EbtSampler) {
        const glslang::TSampler& sampler = type.getSampler();
        // Dimensions not named in the switch are reported as 2D samplers.
        D3DXPARAMETER_TYPE kind = D3DXPT_SAMPLER2D;
        switch (sampler.dim) {
        case glslang::Esd1D: kind = D3DXPT_SAMPLER1D; break;
        case glslang::Esd3D: kind = D3DXPT_SAMPLER3D; break;
        case glslang::EsdCube: kind = D3DXPT_SAMPLERCUBE; break;
        default: break;
        }
        out = {D3DXRS_SAMPLER, D3DXPC_OBJECT, kind, 1, 1, 1};
        return true;
    }
    D3DXPARAMETER_TYPE scalar;
    D3DXREGISTER_SET set;
    switch (type.getBasicType()) {
    case glslang::EbtFloat: scalar = D3DXPT_FLOAT; set = D3DXRS_FLOAT4; break;
    case glslang::EbtInt:
    // Unsigned integers share the signed type and register set.
    case glslang::EbtUint: scalar = D3DXPT_INT; set = D3DXRS_INT4; break;
    case glslang::EbtBool: scalar = D3DXPT_BOOL; set = D3DXRS_BOOL; break;
    default: return false;
    }
    if (type.isMatrix()) {
        // HLSL's default packing is by column: one register per column. The HLSL front
        // end keeps floatRxC with its dimensions the other way round (R "columns" of C
        // "rows"), laid out in the constant block as those registers.
        const uint32_t rows = static_cast<uint32_t>(type.getMatrixCols());
        const uint32_t columns = static_cast<uint32_t>(type.getMatrixRows());
        // For float4x3 glslang reports 4 columns and 3 rows, which gives 4 rows, 3 columns and 3
        // registers here.
        out = {set, D3DXPC_MATRIX_COLUMNS, scalar, rows, columns, columns};
    } else {
        // A float3 becomes 1 row of 3 columns in one register; a scalar has size 1 and differs
        // only in its class.
        const uint32_t size = static_cast<uint32_t>(type.getVectorSize());
        out = {set, type.isVector() ? D3DXPC_VECTOR : D3DXPC_SCALAR, scalar, 1, size, 1};
    }
    return true;
}

// Hands glslang's #include requests to an ID3DXInclude: "" includes are local,
// <> includes system; each file's data is the parent of the files it includes.
class IncludeAdapter : public glslang::TShader::Includer {
public:
    explicit IncludeAdapter(ID3DXInclude* include) : include_(include) {}
    // Closes every file opened during the compile, once for each successful Open.
    ~IncludeAdapter() override
    {
        for (auto& [name, data] : open_) include_->Close(data);
    }
    IncludeResult* includeLocal(const char* name, const char* includer, size_t) override
    {
        return Include(D3DXINC_LOCAL, name, includer);
    }
    IncludeResult* includeSystem(const char* name, const char* includer, size_t) override
    {
        return Include(D3DXINC_SYSTEM, name, includer);
    }
    // Frees only the wrapper; the text still belongs to the include handler until Close.
    void releaseInclude(IncludeResult* result) override { delete result; }

private:
    IncludeResult* Include(D3DXINCLUDE_TYPE type, const char* name, const char* includer)
    {
        // A null result tells glslang that the include could not be resolved, which makes the
        // compile fail.
        if (include_ == nullptr) return nullptr;
        // The main source is not in open_, so files it includes get a null parent.
        const auto parent = open_.find(includer != nullptr ? includer : "");
        const void* data = nullptr;
        uint32_t bytes = 0;
        // Null data is accepted only for an empty file. A refused file is not recorded and so is
        // not closed later.
        if (include_->Open(type, name, parent != open_.end() ? parent->second : nullptr, &data, &bytes) < 0 ||
            (data == nullptr && bytes != 0))
            return nullptr;
        // Kept open until the compile ends: glslang may come back to a name it has seen.
        open_.emplace_back(name, data);
        return new IncludeResult(name, static_cast<const char*>(data), bytes, nullptr);
    }

    // A list searched from the front: a name opened twice has two entries to close, and a lookup
    // finds the first.
    struct Open : std::vector<std::pair<std::string, const void*>> {
        iterator find(std::string_view name)
        {
            return std::find_if(begin(), end(), [name](const auto& entry) { return entry.first == name; });
        }
    };
    ID3DXInclude* include_;
    Open open_;
};

}  // namespace

HRESULT CompileShaderBlob(std::string_view source, const D3DXMACRO* defines, ID3DXInclude* include,
                          const char* functionName, const char* profileName, ShaderBlob& blob, std::string& errors)
{
    // Sets the message and passes the result through, so that each failing exit is a single
    // return.
    const auto fail = [&errors](HRESULT result, const std::string& text) {
        errors = text;
        return result;
    };
    if (functionName == nullptr || profileName == nullptr) return fail(D3DERR_INVALIDCALL, "invalid arguments");
    const ShaderProfileLimits* profile = FindShaderProfile(profileName);
    if (profile == nullptr) return fail(D3DERR_INVALIDCALL, std::string("unknown profile ") + profileName);

    EnsureGlslang();
    const EShLanguage stage = profile->pixel ? EShLangFragment : EShLangVertex;
    std::string preamble;
    // The list ends at the first entry with a null Name. An entry N with "4" becomes "#define N
    // 4", and a null Definition defines an empty macro.
    for (const D3DXMACRO* m = defines; m != nullptr && m->Name != nullptr; ++m) {
        preamble += std::string("#define ") + m->Name + " " + (m->Definition ? m->Definition : "") + "\n";
    }
    glslang::TShader unit(stage);
    const char* texts[] = {source.data()};
    // The explicit length means the source needs no terminating zero.
    const int lengths[] = {static_cast<int>(source.size())};
    const char* names[] = {"shader"};
    unit.setStringsWithLengthsAndNames(texts, lengths, names, 1);
    unit.setPreamble(preamble.c_str());
    // Both names are the caller's, so the entry point keeps its HLSL name in the SPIR-V.
    unit.setEntryPoint(functionName);
    unit.setSourceEntryPoint(functionName);
    unit.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
    unit.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    unit.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // The semantics of inputs and outputs stay in the code: an executor binds vertex
    // elements and links the stages by them.
    unit.setEnvTargetHlslFunctionality1();
    unit.setAutoMapBindings(true);
    unit.setAutoMapLocations(true);
    const auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                                   EShMsgHlslDX9Compatible);
    // Lives until the function returns, so included text stays open through parsing and linking.
    IncludeAdapter includer(include);
    if (!unit.parse(GetDefaultResources(), 100, false, messages, includer)) return fail(E_FAIL, unit.getInfoLog());
    // Declared after `unit` so that it is destroyed first: the program keeps a pointer to the
    // shader.
    glslang::TProgram program;
    program.addShader(&unit);
    if (!program.link(messages)) return fail(E_FAIL, program.getInfoLog());
    // A missing entry point is only a warning of the linker.
    if (std::string_view(program.getInfoLog()).find("Entry point not found") != std::string_view::npos) {
        return fail(E_FAIL, std::string("entry point ") + functionName + " not found");
    }
    if (!program.buildReflection(EShReflectionDefault)) return fail(E_FAIL, "unable to reflect the constants");

    blob = ShaderBlob{};
    blob.profile = profile;
    // Registers follow the order of declaration: constants by their place in the
    // global block, samplers by their binding.
    std::vector<const glslang::TObjectReflection*> uniforms;
    for (int i = 0; i < program.getNumUniformVariables(); ++i) uniforms.push_back(&program.getUniform(i));
    // Sorts by offset, then by binding; the stable sort leaves equal entries in reflection order.
    std::stable_sort(uniforms.begin(), uniforms.end(), [](const auto* a, const auto* b) {
        return std::pair(a->offset, a->getBinding()) < std::pair(b->offset, b->getBinding());
    });
    // The next free register of each set, indexed by D3DXREGISTER_SET; the sets are numbered
    // independently.
    uint32_t next[4] = {};
    for (const glslang::TObjectReflection* entry : uniforms) {
        const glslang::TObjectReflection& uniform = *entry;
        const glslang::TType* type = uniform.getType();
        Placement place;
        if (type == nullptr || !Place(*type, place)) {
            return fail(E_FAIL, "constant " + uniform.name + " has a type without registers");
        }
        ID3DXConstantTable::Constant constant;
        constant.name = uniform.name;
        // Zero marks a constant that is not an array; an array counts as at least one element.
        const uint32_t elements = type->isArray() ? static_cast<uint32_t>(std::max(1, type->getOuterArraySize())) : 0;
        constant.desc.RegisterSet = place.set;
        constant.desc.Class = place.kind;
        constant.desc.Type = place.type;
        constant.desc.Rows = place.rows;
        constant.desc.Columns = place.columns;
        constant.desc.Elements = elements;
        constant.desc.RegisterIndex = next[place.set];
        // A float4x4 followed by float4 v[3] takes index 0 with count 4, then index 4 with count
        // 3, leaving 7 as the next index. The max keeps a non-array at one element's worth.
        constant.desc.RegisterCount = place.perElement * std::max(1u, elements);
        next[place.set] += constant.desc.RegisterCount;
        // Tested after the addition, so filling the set exactly is allowed. A failure here leaves
        // the blob partly filled and without code.
        if (next[place.set] > profile->registers[place.set]) {
            return fail(E_FAIL, "constant " + uniform.name + " needs more registers than " + profileName + " has");
        }
        blob.constants.push_back(std::move(constant));
    }
    // Runs last, once every constant has found its registers.
    glslang::GlslangToSpv(*program.getIntermediate(stage), blob.spirv);
    return S_OK;
}

// The unnamed parameter is ignored. Each output pointer may be null, and those given are cleared
// first, so a failure leaves no stale shader or table behind.
HRESULT D3DXCompileShader(const char* source, uint32_t sourceLength, const D3DXMACRO* defines, ID3DXInclude* include,
                          const char* functionName, const char* profileName, uint32_t, ID3DXBuffer** shader,
                          ID3DXBuffer** errorMessages, ID3DXConstantTable** constantTable)
{
    if (shader) *shader = nullptr;
    if (errorMessages) *errorMessages = nullptr;
    if (constantTable) *constantTable = nullptr;
    ShaderBlob blob;
    // Preset for a null source, where CompileShaderBlob is not called and writes no message.
    std::string errors = "invalid arguments";
    const HRESULT result =
        source == nullptr ? D3DERR_INVALIDCALL
                          : CompileShaderBlob(std::string_view(source, sourceLength), defines, include, functionName,
                                              profileName, blob, errors);
    if (result < 0) {
        if (errorMessages) *errorMessages = TextBuffer(errors);
        return result;
    }
    // Has to happen before the next line, which moves the constants out of the blob.
    const std::vector<uint8_t> code = EncodeShaderBlob(blob);
    if (constantTable) *constantTable = new ID3DXConstantTable(*blob.profile, std::move(blob.constants));
    if (shader) *shader = MakeD3DXBuffer(code);
    return S_OK;
}

}  // namespace Platform
