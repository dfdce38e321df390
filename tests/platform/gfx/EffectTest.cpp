// Effects: the pre-parser of technique, pass and sampler blocks, includes, and what
// a pass sends to the recorded device.
#include <gtest/gtest.h>

#include "platform/Device.h"
#include "platform/gfx/D3DXEffect.h"
#include "platform/gfx/EffectText.h"

#include <cstring>
#include <map>
#include <string>

namespace Platform {
namespace {

// The source mixes real blocks with lookalikes: a technique in a comment, a macro whose name
// begins with the keyword, and a semicolon inside an annotation string that must not end the
// texture declaration. The test checks first what was recorded, then what remains in the code.
TEST(EffectText, RecordsTechniquesPassesAndSamplersAndBlanksThem)
{
    const std::string source = "// technique Commented { }\n"
                               "texture source_texture <string name = \"x;\";>;\n"
                               "uniform sampler2D SourceSampler : register(s0) = sampler_state\n"
                               "{ Texture = <source_texture>; MinFilter = Linear; AddressU = Clamp; };\n"
                               "sampler2D plain;\n"
                               "float4 Bright(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(SourceSampler, uv); }\n"
                               "#define technique_like 1\n"
                               "technique BrightPass < int order = 1; >\n"
                               "{\n"
                               "    pass P0 { ZEnable = false; VertexShader = NULL; PixelShader = compile ps_3_0 Bright(); }\n"
                               "    pass { CullMode = None; Sampler[0] = (SourceSampler); }\n"
                               "}\n";
    EffectText text;
    std::string error;
    ASSERT_TRUE(ParseEffectText(source, text, error)) << error;
    ASSERT_EQ(text.techniques.size(), 1u);
    const EffectTechniqueText& technique = text.techniques[0];
    EXPECT_EQ(technique.name, "BrightPass");
    ASSERT_EQ(technique.passes.size(), 2u);
    EXPECT_EQ(technique.passes[0].name, "P0");
    // A shader set to NULL is accepted and recorded with an empty profile.
    EXPECT_TRUE(technique.passes[0].vertex.profile.empty());
    EXPECT_EQ(technique.passes[0].pixel.profile, "ps_3_0");
    EXPECT_EQ(technique.passes[0].pixel.entry, "Bright");
    EXPECT_EQ(technique.passes[0].states, (std::vector<EffectState>{{"ZEnable", "false"}}));
    // The index in Sampler[0] is dropped from the recorded name, while the value keeps its
    // parentheses.
    EXPECT_EQ(technique.passes[1].states,
              (std::vector<EffectState>{{"CullMode", "None"}, {"Sampler", "(SourceSampler)"}}));
    EXPECT_EQ(text.textures, std::vector<std::string>{"source_texture"});
    ASSERT_EQ(text.samplers.size(), 1u);
    EXPECT_EQ(text.samplers[0].name, "SourceSampler");
    // The texture goes into a field of its own, so the sampler's state list holds just the filter
    // and address settings.
    EXPECT_EQ(text.samplers[0].texture, "source_texture");
    EXPECT_EQ(text.samplers[0].states, (std::vector<EffectState>{{"MinFilter", "Linear"}, {"AddressU", "Clamp"}}));

    // The code keeps every line break where it was; what was recorded is blank.
    ASSERT_EQ(text.code.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\n') {
            EXPECT_EQ(text.code[i], '\n') << i;
        }
    }
    EXPECT_EQ(text.code.find("technique BrightPass"), std::string::npos);
    EXPECT_EQ(text.code.find("sampler_state"), std::string::npos);
    EXPECT_EQ(text.code.find("source_texture"), std::string::npos);
    // Only the initialiser is cut from a sampler declaration, so its name and register remain for
    // the shader code that reads it. Samplers without a state block, comments and macros stay
    // whole.
    for (const char* kept : {"// technique Commented { }", "uniform sampler2D SourceSampler : register(s0) ",
                             "sampler2D plain;", "tex2D(SourceSampler, uv)", "#define technique_like 1"})
        EXPECT_NE(text.code.find(kept), std::string::npos) << kept;
}

TEST(EffectText, RefusesBrokenBlocksWithTheirLine)
{
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"technique T {\n pass P { ZEnable = false; }\n", "line 3: expected a pass"},
        {"technique T\n pass", "line 2: expected '{' opening the technique"},
        {"technique T { pass { PixelShader = compile ps_3_0 F(1); } }", "PixelShader must be compile PROFILE ENTRY()"},
        {"technique T { pass { PixelShader = compile ps_3_0 F(); PixelShader = NULL; } }", "sets PixelShader twice"},
        {"technique T { pass { ZEnable = ; } }", "expected a value for ZEnable"},
        {"technique T { pass { ZEnable = { 1 }; } }", "expected ';' after the value of ZEnable"},
        {"technique T { pass < int a = 1; { } }", "expected '>' closing the annotations"},
        {"sampler s = sampler_state { Texture = <a>; Texture = <b>; };", "names its texture twice"},
        {"sampler s = sampler_state { Texture = <1>; };", "expected a texture name"},
        {"sampler s = sampler_state { MinFilter = Linear;", "expected a state name"},
        {"/* unclosed comment technique T {", nullptr},  // nothing but a comment
        {"float4 F() : COLOR { return 1; } technique T { pass { } } \"unclosed", nullptr},
    };
    for (const auto& c : cases) {
        // Text and error are fresh for each case, so nothing recorded by an earlier one can
        // satisfy a later check.
        EffectText text;
        std::string error;
        const bool parsed = ParseEffectText(c.source, text, error);
        if (c.error == nullptr) {
            EXPECT_TRUE(parsed) << c.source << ": " << error;
            continue;
        }
        EXPECT_FALSE(parsed) << c.source;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.source << ": " << error;
    }
}

// Include files by name, recording each open with its parent's name.
class TestInclude : public ID3DXInclude {
public:
    // Open hands out pointers into these strings. Map nodes stay in place when others are added,
    // so the pointers hold as long as no entry is changed or erased.
    std::map<std::string, std::string> files;
    std::vector<std::string> opened;  // "name<-parent"
    // Opens minus closes: zero after a create means that each opened include was closed.
    int open = 0;

    // The parent arrives as the data pointer that an earlier Open returned, so comparing it with
    // the stored texts finds the including file. A pointer that matches none is taken for the main
    // source. An unknown name fails before anything is recorded or counted.
    HRESULT Open(D3DXINCLUDE_TYPE type, const char* name, const void* parent, const void** data,
                 uint32_t* bytes) override
    {
        const auto found = files.find(name);
        if (found == files.end()) return E_FAIL;
        std::string parentName = "main";
        for (const auto& [n, text] : files)
            if (text.data() == parent) parentName = n;
        opened.push_back(std::string(name) + "<-" + parentName + (type == D3DXINC_SYSTEM ? " system" : ""));
        *data = found->second.data();
        *bytes = static_cast<uint32_t>(found->second.size());
        ++open;
        return S_OK;
    }
    // Nothing is freed because the map owns the text; closing just balances the count.
    HRESULT Close(const void*) override
    {
        --open;
        return S_OK;
    }
};

// The two techniques exercise different routes. Bright reads threshold and scale, and only
// threshold gets a value. In the blur pass offsets is read by both shaders, so one parameter has
// to reach two stages. The parameters themselves are declared in the include files set up by the
// fixture.
const char* const kEffect = R"(#include "common.fxh"
texture source_texture;
sampler2D SourceSampler = sampler_state { Texture = <source_texture>; MinFilter = Point; AddressU = Clamp; };
float4 Bright(float2 uv : TEXCOORD0) : COLOR0
{
    float4 c = tex2D(SourceSampler, uv);
    return c * step(threshold, c.r) * scale;
}
float4 Pos(float4 p : POSITION) : POSITION { return p + offsets[1]; }
float4 Blur(float2 uv : TEXCOORD0) : COLOR0 { return weights[0] * tex2D(SourceSampler, uv + offsets[0].xy); }
technique BrightPassTechnique { pass P0 { ZEnable = false; CullMode = None; PixelShader = compile ps_3_0 Bright(); } }
technique BlurTechnique
{
    pass P0 { VertexShader = compile vs_3_0 Pos(); PixelShader = compile ps_3_0 Blur(); ZWriteEnable = 0; }
}
)";

struct EffectFixture : ::testing::Test {
    void SetUp() override
    {
        // One include pulls in another, and with angle brackets, so both the parent's name and the
        // system type are covered. The size of weights comes from a macro that Create passes in.
        include.files["common.fxh"] = "#include <values.fxh>\nfloat4 offsets[2];\nfloat weights[NUM_SAMPLES];\n";
        include.files["values.fxh"] = "float threshold;\nfloat scale;\n";
    }
    // Compiles the text into effect and returns the result unchecked, so that tests can expect
    // failures. Messages are copied out when the caller asks for them.
    HRESULT Create(const std::string& text, std::string* messages = nullptr)
    {
        // The pair of nulls marks the end of the macro list.
        const D3DXMACRO macros[] = {{"NUM_SAMPLES", "3"}, {nullptr, nullptr}};
        ID3DXBuffer* errors = nullptr;
        ID3DXEffect* made = nullptr;
        const HRESULT result = D3DXCreateEffect(&device, text.data(), static_cast<uint32_t>(text.size()), macros,
                                                &include, 0x8001, nullptr, &made, &errors);
        // made starts as null, so if creation stores nothing here, any effect from an earlier call
        // is replaced by an empty pointer.
        effect = ComPtr<ID3DXEffect>(made);
        if (errors != nullptr) {
            if (messages != nullptr) *messages = static_cast<const char*>(errors->GetBufferPointer());
            // The buffer is released after its text has been copied, whether or not the caller
            // wanted the text.
            errors->Release();
        }
        return result;
    }
    // Returns a copy, so values gathered from one pass do not depend on the stream after it is
    // cleared.
    std::vector<float> Constants(const Record& r) const
    {
        const auto& all = device.StreamConstants();
        return {all.begin() + r.c, all.begin() + r.c + 4 * r.b};
    }

    // Members are destroyed in reverse order, so the effect goes before the include handler and
    // the device it was created with.
    Device device;
    TestInclude include;
    ComPtr<ID3DXEffect> effect;
};

TEST_F(EffectFixture, PassesSendShadersStatesValuesAndTheSamplersTexture)
{
    std::string messages;
    ASSERT_EQ(Create(kEffect, &messages), S_OK) << messages;
    EXPECT_EQ(include.opened, (std::vector<std::string>{"common.fxh<-main", "values.fxh<-common.fxh system"}));
    EXPECT_EQ(include.open, 0);  // every include closed again

    const D3DXHANDLE bright = effect->GetTechniqueByName("BrightPassTechnique");
    const D3DXHANDLE blur = effect->GetTechniqueByName("BlurTechnique");
    ASSERT_NE(bright, nullptr);
    ASSERT_NE(blur, nullptr);
    // Without a call to SetTechnique, the first technique in the text is the current one.
    EXPECT_EQ(effect->GetCurrentTechnique(), bright);
    EXPECT_EQ(effect->GetTechniqueByName("Missing"), nullptr);
    const D3DXHANDLE texture = effect->GetParameterByName(nullptr, "source_texture");
    const D3DXHANDLE threshold = effect->GetParameterByName(nullptr, "threshold");
    const D3DXHANDLE weights = effect->GetParameterByName(nullptr, "weights");
    const D3DXHANDLE offsets = effect->GetParameterByName(nullptr, "offsets");
    for (D3DXHANDLE h : {texture, threshold, weights, offsets}) ASSERT_NE(h, nullptr);
    EXPECT_EQ(effect->GetParameterByName(nullptr, "SourceSampler"), nullptr);  // set through its texture

    ComPtr<IDirect3DTexture9> picture;
    ASSERT_EQ(device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, picture.Receive()), S_OK);
    EXPECT_EQ(effect->SetTexture(texture, picture.Get()), S_OK);
    EXPECT_EQ(effect->SetFloat(threshold, 0.3f), S_OK);
    // The setters check the parameter's type in both directions: no number into a texture and no
    // texture into a float.
    EXPECT_EQ(effect->SetFloat(texture, 1.0f), D3DERR_INVALIDCALL);  // a texture is no value
    EXPECT_EQ(effect->SetTexture(threshold, picture.Get()), D3DERR_INVALIDCALL);

    uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    EXPECT_EQ(passes, 1u);
    // Clearing here leaves in the stream just what BeginPass sends, so the records can be checked
    // by position.
    device.ClearStream();
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    const auto& stream = device.Stream();
    // The checks below index up to 5, and fewer records would read past the end; the ASSERT stops
    // the test first.
    ASSERT_GE(stream.size(), 6u);
    EXPECT_EQ(stream[0], (Record{Command::SetVertexShader}));  // none: pre-transformed vertices
    EXPECT_EQ(stream[1].command, Command::SetPixelShader);
    EXPECT_NE(stream[1].object, 0u);
    EXPECT_EQ(stream[2], (Record{Command::SetRenderState, 7, 0}));
    EXPECT_EQ(stream[3], (Record{Command::SetRenderState, 22, 1}));
    // The one value set reaches its register; the unset scale sends nothing.
    EXPECT_EQ(stream[4].command, Command::SetPixelShaderConstantF);
    EXPECT_EQ(Constants(stream[4])[0], 0.3f);
    EXPECT_EQ(stream[5], (Record{Command::SetTexture, 0, 0, 0, 0, 0, 0, picture->Id()}));
    // The sampler block sets two states besides its texture. Comparing the whole tail also shows
    // that nothing else follows them.
    EXPECT_EQ(std::vector<Record>(stream.begin() + 6, stream.end()),
              (std::vector<Record>{{Command::SetSamplerState, 0, 6, 1}, {Command::SetSamplerState, 0, 1, 3}}));
    EXPECT_EQ(effect->SetTechnique(blur), S_OK);  // takes effect at the next Begin
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);  // already in a pass
    EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);         // pass still open
    EXPECT_EQ(effect->EndPass(), S_OK);
    // The calls must nest: EndPass first, then End. The refused End above leaves the pass open, so
    // this sequence still succeeds.
    EXPECT_EQ(effect->End(), S_OK);

    // Arrays: floats one a register, vectors as given, in the stage that uses them.
    const float w[3] = {0.25f, 0.5f, 0.25f};
    const D3DXVECTOR4 o[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    EXPECT_EQ(effect->SetFloatArray(weights, w, 3), S_OK);
    EXPECT_EQ(effect->SetVectorArray(offsets, o, 2), S_OK);
    // This Begin picks up the blur technique chosen while the earlier pass was running.
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    device.ClearStream();
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    std::vector<std::vector<float>> vertexValues, pixelValues;
    for (const Record& r : device.Stream()) {
        if (r.command == Command::SetVertexShaderConstantF) vertexValues.push_back(Constants(r));
        if (r.command == Command::SetPixelShaderConstantF) pixelValues.push_back(Constants(r));
    }
    // Both vectors arrive in one upload, although the vertex shader reads only offsets[1].
    EXPECT_EQ(vertexValues, (std::vector<std::vector<float>>{{1, 2, 3, 4, 5, 6, 7, 8}}));
    EXPECT_EQ(pixelValues.size(), 2u);
    // Each float fills the first component of its own register and zeros pad the rest, so three
    // weights become twelve floats. Counting matches leaves the order of the weights and offsets
    // uploads open.
    EXPECT_TRUE(std::count(pixelValues.begin(), pixelValues.end(),
                           std::vector<float>{0.25f, 0, 0, 0, 0.5f, 0, 0, 0, 0.25f, 0, 0, 0}) == 1);
    EXPECT_EQ(std::count(device.Stream().begin(), device.Stream().end(), Record{Command::SetRenderState, 14, 0}), 1);
    // A value changed inside the pass goes out with CommitChanges.
    device.ClearStream();
    // Setting fewer elements than the array holds is allowed; here just the first of three weights
    // is written.
    EXPECT_EQ(effect->SetFloatArray(weights, w, 1), S_OK);
    EXPECT_EQ(effect->CommitChanges(), S_OK);
    EXPECT_FALSE(device.Stream().empty());
    EXPECT_EQ(effect->EndPass(), S_OK);
    EXPECT_EQ(effect->CommitChanges(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), S_OK);
}

TEST_F(EffectFixture, FailuresCarryTheirMessages)
{
    const std::string shaders = R"(#include "common.fxh"
float4 Bright(float2 uv : TEXCOORD0) : COLOR0 { return threshold; }
)";
    // The cases fail at different stages: a missing entry point, a vertex profile on a pixel
    // shader, states that parse but are not supported, an include that cannot be opened, and text
    // that does not parse. Each must name its cause in the message.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {shaders + "technique T { pass P { PixelShader = compile ps_3_0 Missing(); } }", "technique T pass P: "},
        {shaders + "technique T { pass P { PixelShader = compile vs_3_0 Bright(); } }", "not a pixel profile"},
        {shaders + "technique T { pass P { FillMode = Wireframe; } }", "unsupported state FillMode = Wireframe"},
        {shaders + "technique T { pass P { ZEnable = maybe; } }", "unsupported state ZEnable = maybe"},
        {"#include \"absent.fxh\"\ntechnique T { pass P { PixelShader = compile ps_3_0 F(); } }", "absent.fxh"},
        {"technique T { pass P {", "line 1"},
    };
    for (const auto& c : cases) {
        std::string messages;
        EXPECT_EQ(Create(c.text, &messages), E_FAIL) << c.text;
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        EXPECT_EQ(effect.Get(), nullptr);
        // Includes opened before the failure must be closed too.
        EXPECT_EQ(include.open, 0);
    }
    ID3DXEffect* none = nullptr;
    EXPECT_EQ(D3DXCreateEffect(nullptr, "x", 1, nullptr, nullptr, 0, nullptr, &none, nullptr), D3DERR_INVALIDCALL);
    // Without techniques nothing can begin.
    ASSERT_EQ(Create(shaders), S_OK);
    uint32_t passes = 7;
    EXPECT_EQ(effect->Begin(&passes, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetTechnique(nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace Platform
