// The HLSL compiler and the constant tables read back from its code.
#include <gtest/gtest.h>

#include "platform/gfx/ConstantTable.h"
#include "platform/gfx/ShaderCompiler.h"

#include <cstring>
#include <map>
#include <string>

namespace Platform {
namespace {

// Compiles short HLSL sources held in memory and checks the result, the messages and the constant
// table that come back. Compile gathers the outputs of one call in a Compiled, and Describe looks
// up one constant by name, so that the tests can compare registers, classes and sizes with values
// worked from the source. The code bytes are also read back through D3DXGetShaderConstantTableEx:
// as compiled, damaged in various ways, or encoded by hand from a ShaderBlob. Headers serves
// include files from a map and balances opens against closes.
const char* const kVertex = R"(
float4x4 worldViewProjection;
float4 colours[3];
float scale;
bool enabled;
void main_vs(float4 iPosition : POSITION, float2 iUV : TEXCOORD0,
             out float4 oPosition : POSITION, out float2 oUV : TEXCOORD0, out float4 oColour : COLOR0)
{
#ifdef DOUBLE
    iPosition *= 2;
#endif
    oPosition = mul(iPosition, worldViewProjection) * scale;
    oUV = iUV;
    oColour = enabled ? colours[1] : colours[2];
}
)";

// Two samplers of different kinds and one float constant, all of them read by the entry point, so
// that sampler numbering can be told from float registers.
const char* const kPixel = R"(
sampler2D diffuseTexture;
samplerCUBE environment;
float4 tint;
float4 main_ps(float2 uv : TEXCOORD0, float3 n : TEXCOORD1) : COLOR0
{
    return tex2D(diffuseTexture, uv) * texCUBE(environment, n) * tint;
}
)";

// Everything one compile hands back. The tests expect code and table to be empty after a failure,
// and errors to be empty after a compile without messages, so each has to be tested before use.
struct Compiled {
    HRESULT result;
    ComPtr<ID3DXBuffer> code;
    ComPtr<ID3DXBuffer> errors;
    ComPtr<ID3DXConstantTable> table;
    // Reads the buffer as zero-terminated text. Having no buffer gives an empty string, so this
    // can be streamed into an assertion message whatever the result was.
    std::string ErrorText() const
    {
        return errors ? std::string(static_cast<const char*>(errors->GetBufferPointer())) : std::string();
    }
};

// The result is stored and not asserted here, because some tests compile sources that are meant to
// fail.
Compiled Compile(const std::string& text, const char* entry, const char* profile, const D3DXMACRO* macros = nullptr)
{
    Compiled c;
    c.result = D3DXCompileShader(text.data(), static_cast<uint32_t>(text.size()), macros, nullptr, entry, profile,
                                 D3DXSHADER_OPTIMIZATION_LEVEL3, c.code.Receive(), c.errors.Receive(),
                                 c.table.Receive());
    return c;
}

// A failed lookup is reported under the constant's name, but the function still returns, since it
// uses EXPECT; the comparisons in the caller then run on whatever the description holds.
D3DXCONSTANT_DESC Describe(const ID3DXConstantTable& table, const char* name)
{
    D3DXCONSTANT_DESC desc;
    uint32_t count = 0;
    EXPECT_EQ(table.GetConstantDesc(table.GetConstantByName(nullptr, name), &desc, &count), S_OK) << name;
    EXPECT_EQ(count, 1u);
    return desc;
}

TEST(ShaderCompiler, VertexConstantsGetFloatAndBoolRegistersInOrder)
{
    // A null definition is enough for #ifdef, which asks only whether the name is defined. The
    // entry with a null name ends the list.
    const D3DXMACRO macros[] = {{"DOUBLE", nullptr}, {nullptr, nullptr}};
    const Compiled c = Compile(kVertex, "main_vs", "vs_3_0", macros);
    ASSERT_EQ(c.result, S_OK) << c.ErrorText();
    ASSERT_TRUE(c.code && c.table);
    EXPECT_FALSE(c.errors);

    struct Row {
        const char* name;
        D3DXREGISTER_SET set;
        uint32_t index, count, elements;
        D3DXPARAMETER_CLASS kind;
    };
    // Float registers run on in declaration order: the matrix takes 0-3, the array 4-6 and the
    // scalar 7. The array keeps all three although the shader never reads its first element. Bools
    // are numbered in a set of their own, so enabled starts again at 0. An Elements value of 0
    // marks a constant that is not an array.
    const Row rows[] = {
        {"worldViewProjection", D3DXRS_FLOAT4, 0, 4, 0, D3DXPC_MATRIX_COLUMNS},
        {"colours", D3DXRS_FLOAT4, 4, 3, 3, D3DXPC_VECTOR},
        {"scale", D3DXRS_FLOAT4, 7, 1, 0, D3DXPC_SCALAR},
        {"enabled", D3DXRS_BOOL, 0, 1, 0, D3DXPC_SCALAR},
    };
    for (const Row& row : rows) {
        const D3DXCONSTANT_DESC desc = Describe(*c.table, row.name);
        EXPECT_STREQ(desc.Name, row.name);
        EXPECT_EQ(desc.RegisterSet, row.set) << row.name;
        EXPECT_EQ(desc.RegisterIndex, row.index) << row.name;
        EXPECT_EQ(desc.RegisterCount, row.count) << row.name;
        EXPECT_EQ(desc.Elements, row.elements) << row.name;
        EXPECT_EQ(desc.Class, row.kind) << row.name;
    }
    D3DXCONSTANTTABLE_DESC tableDesc;
    ASSERT_EQ(c.table->GetDesc(&tableDesc), S_OK);
    // The high half 0xFFFE marks a vertex shader, where pixel shaders have 0xFFFF, and 0x0300 is
    // version 3.0.
    EXPECT_EQ(tableDesc.Version, 0xFFFE0300u);
    EXPECT_EQ(tableDesc.Constants, 4u);
    EXPECT_EQ(c.table->GetConstantByName(nullptr, "absent"), nullptr);

    // The code carries the same table.
    ComPtr<ID3DXConstantTable> again;
    // Only the bytes of the code go in, so every name and register read here must have been stored
    // in them.
    ASSERT_EQ(D3DXGetShaderConstantTableEx(c.code->Bytes(), D3DXCONSTTABLE_LARGEADDRESSAWARE, again.Receive()), S_OK);
    EXPECT_EQ(Describe(*again, "scale").RegisterIndex, 7u);
    EXPECT_EQ(again->Constants().size(), 4u);
}

TEST(ShaderCompiler, MatricesTakeOneRegisterPerColumn)
{
    const Compiled c = Compile(R"(
float4x3 bones[2];
float3x4 wide;
float2x3 small;
float4x4 square;
float4 main(float4 p : POSITION) : POSITION
{
    return float4(mul(p, bones[1]), 1.0) + mul(p.xyz, wide) + float4(mul(p.xy, small), 0.0) + mul(p, square);
}
)",
                               "main", "vs_3_0");
    ASSERT_EQ(c.result, S_OK) << c.ErrorText();
    // The register count is the number of columns times the number of array elements: bones has 3
    // * 2 = 6, and small has 3 although it has just two rows.
    const struct {
        const char* name;
        uint32_t rows, columns, count;
    } matrices[] = {{"bones", 4, 3, 6}, {"wide", 3, 4, 4}, {"small", 2, 3, 3}, {"square", 4, 4, 4}};
    // Runs through the expected first registers 0, 6, 10 and 13: each matrix begins right after
    // the one before, with no gap.
    uint32_t next = 0;
    for (const auto& m : matrices) {
        const D3DXCONSTANT_DESC desc = Describe(*c.table, m.name);
        EXPECT_EQ(desc.Class, D3DXPC_MATRIX_COLUMNS) << m.name;
        EXPECT_EQ(desc.Rows, m.rows) << m.name;
        EXPECT_EQ(desc.Columns, m.columns) << m.name;
        EXPECT_EQ(desc.RegisterIndex, next) << m.name;
        EXPECT_EQ(desc.RegisterCount, m.count) << m.name;
        next += m.count;
    }
}

TEST(ShaderCompiler, PixelSamplersGetSamplerIndexes)
{
    const Compiled c = Compile(kPixel, "main_ps", "ps_2_0");
    ASSERT_EQ(c.result, S_OK) << c.ErrorText();
    const D3DXHANDLE diffuse = c.table->GetConstantByName(nullptr, "diffuseTexture");
    const D3DXHANDLE environment = c.table->GetConstantByName(nullptr, "environment");
    // Samplers count from 0 in their order of declaration, apart from the float registers. Asking
    // for the index of a constant that is not a sampler gives -1.
    EXPECT_EQ(c.table->GetSamplerIndex(diffuse), 0);
    EXPECT_EQ(c.table->GetSamplerIndex(environment), 1);
    EXPECT_EQ(c.table->GetSamplerIndex(c.table->GetConstantByName(nullptr, "tint")), -1);
    EXPECT_EQ(Describe(*c.table, "environment").Type, D3DXPT_SAMPLERCUBE);
    D3DXCONSTANTTABLE_DESC desc;
    c.table->GetDesc(&desc);
    EXPECT_EQ(desc.Version, 0xFFFF0200u);
}

TEST(ShaderCompiler, FailuresComeBackAsMessagesWithoutCode)
{
    struct Case {
        std::string text;
        const char* entry;
        const char* profile;
        const char* expected;  // part of the message
    };
    // The cases fail at different stages: an undeclared name, an entry point that is absent, a
    // profile that is not known, and constants that do not fit the profile, such as 40 float
    // registers where 32 exist.
    const Case cases[] = {
        {"float4 main(float4 p : POSITION) : POSITION { return undefinedThing; }", "main", "vs_3_0",
         "undefinedThing"},
        {kVertex, "missing_entry", "vs_3_0", "missing_entry"},
        {kVertex, "main_vs", "vs_4_0", "unknown profile vs_4_0"},
        // ps_2_0 has 32 float registers.
        {"float4 many[40]; float4 main() : COLOR0 { return many[39]; }", "main", "ps_2_0",
         "constant many needs more registers than ps_2_0 has"},
        // vs_2_0 has no samplers.
        {"sampler2D s; float4 main(float2 uv : TEXCOORD0) : POSITION { return tex2Dlod(s, float4(uv, 0, 0)); }",
         "main", "vs_2_0", "needs more registers than vs_2_0 has"},
    };
    for (const Case& c : cases) {
        const Compiled result = Compile(c.text, c.entry, c.profile);
        // A failed HRESULT is negative. The exact code is left open and only the sign is checked.
        EXPECT_TRUE(result.result < 0) << c.expected;
        EXPECT_FALSE(result.code) << c.expected;
        EXPECT_FALSE(result.table) << c.expected;
        // Only a fragment is looked for, so the text around it may change, but the message must
        // name what went wrong.
        EXPECT_NE(result.ErrorText().find(c.expected), std::string::npos) << result.ErrorText();
    }
}

TEST(ShaderCompiler, DamagedCodeHasNoTable)
{
    const Compiled c = Compile(kPixel, "main_ps", "ps_3_0");
    ASSERT_EQ(c.result, S_OK) << c.ErrorText();
    // The span borrows the bytes of c.code, so c has to stay alive while the copies below are
    // made.
    const std::span<const uint8_t> code = c.code->Bytes();
    std::vector<std::vector<uint8_t>> damaged;
    // Cuts the code to nothing, to a few bytes, to half, and to one byte short of whole; even the
    // last must be noticed.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{11}, code.size() / 2, code.size() - 1}) {
        damaged.emplace_back(code.begin(), code.begin() + static_cast<long>(cut));  // truncated
    }
    std::vector<uint8_t> longer(code.begin(), code.end());
    // One byte too many is an error too: the length has to match exactly, not merely be
    // sufficient.
    longer.push_back(0);
    damaged.push_back(longer);
    std::vector<uint8_t> magic(code.begin(), code.end());
    // Flipping a bit changes the byte whatever it held, so this copy is sure to differ from the
    // real code.
    magic[0] ^= 1;
    damaged.push_back(magic);
    std::vector<uint8_t> profile(code.begin(), code.end());
    profile[4] = 'x';
    damaged.push_back(profile);
    std::vector<uint8_t> words(code.begin(), code.end());
    // In little-endian order these bytes read 0x7FFFFFFF. At four bytes a word that is more bytes
    // than 32 bits can count, so the bounds check must not be fooled by a product that wraps.
    words[12] = 0xFF, words[13] = 0xFF, words[14] = 0xFF, words[15] = 0x7F;  // SPIR-V word count past the end
    damaged.push_back(words);
    for (size_t i = 0; i < damaged.size(); ++i) {
        ComPtr<ID3DXConstantTable> table;
        // Every kind of damage must give the same error and leave the table empty; the index in
        // the message tells which copy failed.
        EXPECT_EQ(D3DXGetShaderConstantTableEx(damaged[i], 0, table.Receive()), D3DXERR_INVALIDDATA) << i;
        EXPECT_FALSE(table) << i;
    }
}

TEST(ShaderCompiler, RegistersBeyondTheProfileMakeTheCodeInvalid)
{
    // Built by hand because the compiler refuses a shader that needs too many registers, so such
    // code cannot be obtained by compiling.
    ShaderBlob blob;
    blob.profile = FindShaderProfile("ps_2_0");
    ASSERT_NE(blob.profile, nullptr);
    ID3DXConstantTable::Constant constant;
    constant.name = "c";
    constant.desc.RegisterSet = D3DXRS_FLOAT4;
    constant.desc.RegisterIndex = 30;
    // Registers 30 and 31 are the last two of the profile's 32, so this is the largest count that
    // still fits from 30.
    constant.desc.RegisterCount = 2;
    blob.constants.push_back(constant);
    ComPtr<ID3DXConstantTable> table;
    EXPECT_EQ(D3DXGetShaderConstantTableEx(EncodeShaderBlob(blob), 0, table.Receive()), S_OK);
    blob.constants[0].desc.RegisterCount = 3;  // c30..c32: ps_2_0 ends at c31
    EXPECT_EQ(D3DXGetShaderConstantTableEx(EncodeShaderBlob(blob), 0, table.Receive()), D3DXERR_INVALIDDATA);
    EXPECT_EQ(FindShaderProfile("ps_4_0"), nullptr);
}

}  // namespace
}  // namespace Platform

namespace Platform {
namespace {

// Headers by name; counts what is open.
struct Headers : ID3DXInclude {
    // Open hands out pointers into these strings, so an entry must not be changed or erased while
    // its include is open.
    std::map<std::string, std::string> files;
    int open = 0;
    // The name is looked up exactly as the source wrote it. An unknown name fails before the
    // outputs or the count are touched, so it needs no matching Close.
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, uint32_t* bytes) override
    {
        const auto found = files.find(name);
        if (found == files.end()) return E_FAIL;
        *data = found->second.data();
        *bytes = static_cast<uint32_t>(found->second.size());
        ++open;
        return S_OK;
    }
    // There is nothing to free, since the map owns the text; the call only balances the count.
    HRESULT Close(const void*) override
    {
        --open;
        return S_OK;
    }
};

TEST(ShaderCompiler, IncludesComeFromTheHandler)
{
    Headers headers;
    headers.files["tint.h"] = "float4 tint;\n";
    const std::string text = "#include \"tint.h\"\nfloat4 main() : COLOR0 { return tint; }\n";
    ComPtr<ID3DXBuffer> code, errors;
    ComPtr<ID3DXConstantTable> table;
    ASSERT_EQ(D3DXCompileShader(text.data(), uint32_t(text.size()), nullptr, &headers, "main", "ps_3_0", 0,
                                code.Receive(), errors.Receive(), table.Receive()),
              S_OK);
    EXPECT_NE(table->GetConstantByName(nullptr, "tint"), nullptr);
    // Zero after the compile means that each opened header was closed again.
    EXPECT_EQ(headers.open, 0);
    // Without the header, or without a handler, the include fails the compile by name.
    for (ID3DXInclude* include : {static_cast<ID3DXInclude*>(&headers), static_cast<ID3DXInclude*>(nullptr)}) {
        // The first turn has a handler that no longer knows any header, the second has no handler
        // at all. Both must end in the same way.
        headers.files.clear();
        EXPECT_EQ(D3DXCompileShader(text.data(), uint32_t(text.size()), nullptr, include, "main", "ps_3_0", 0,
                                    code.Receive(), errors.Receive(), table.Receive()),
                  E_FAIL);
        // Stops here if there is no message, because the next check dereferences the buffer.
        ASSERT_TRUE(errors);
        EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("tint.h"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace Platform
