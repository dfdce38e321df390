/*
 * Checks how shader parameters are named, compared, packed as instance data and applied to a
 * device. A TestProgram declares constants in made-up vertex and pixel tables, a DrawContext
 * carries the device and program, and Apply turns a parameter and its id into recorded commands.
 * The tests then read the stream, so they see the register, the stage and the values and not only
 * the outcome. The draw itself depends on order: index and vertex buffer parameters leave their
 * counts in the context, and the draw parameter uses them.
 */
#include "renderer/ShaderParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace Renderer;
using namespace Platform;

namespace {

// Rows and columns are 4 whatever the class, so for a matrix it is the register count that says
// how much of it the shader uses.
ID3DXConstantTable::Constant MakeConstant(std::string name, D3DXREGISTER_SET set, uint32_t index, uint32_t count,
                                          D3DXPARAMETER_CLASS cls = D3DXPC_VECTOR)
{
    ID3DXConstantTable::Constant c;
    c.name = std::move(name);
    c.desc.RegisterSet = set;
    c.desc.RegisterIndex = index;
    c.desc.RegisterCount = count;
    c.desc.Class = cls;
    c.desc.Rows = 4;
    c.desc.Columns = 4;
    return c;
}

// A program whose vertex and pixel tables declare the given constants.
struct TestProgram {
    // Both tables are declared before program, which is given their addresses, so they are built
    // first and destroyed last.
    ID3DXConstantTable vertex;
    ID3DXConstantTable pixel;
    ShaderProgram program{L"test", nullptr, {}};
    TestProgram(std::vector<ID3DXConstantTable::Constant> vs, std::vector<ID3DXConstantTable::Constant> ps)
        : vertex(*FindShaderProfile("vs_3_0"), std::move(vs)), pixel(*FindShaderProfile("ps_3_0"), std::move(ps))
    {
        program.AdoptVertexTable(&vertex);
        program.AdoptPixelTable(&pixel);
    }
};

// Record field c is the index of the first float and b the number of registers, four floats each:
// b = 4 gives 16 floats.
std::vector<float> ConstantsOf(const Device& device, const Record& record)
{
    const auto first = device.StreamConstants().begin() + record.c;
    return {first, first + record.b * 4};
}

// The value of the last sampler state `type` set on `sampler`, if any.
std::optional<uint32_t> SamplerState(const Device& device, uint32_t sampler, uint32_t type)
{
    // A later setting replaces an earlier one, as on the device. No value means the state was
    // never set, which differs from set to 0.
    std::optional<uint32_t> found;
    for (const Record& r : device.Stream())
        if (r.command == Command::SetSamplerState && r.a == sampler && r.b == type) found = r.c;
    return found;
}

}  // namespace

TEST(ShaderParameterIds, NamesAndInstanceInputsFollowTheBlocks)
{
    const auto names = ShaderParameterNames();
    ASSERT_EQ(names.size(), 147u);
    // 25 ids within the range have no name, which leaves 122 of the 147 that a shader constant can
    // be found by.
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string_view{}), 25);
    // Named ids, gaps such as 10, and one id beyond each end. An id outside the range gives empty
    // names and is not an error. Of the pair 86 and 87 only the first has an instance input.
    struct Case {
        ShaderParameterId id;
        std::string_view name;
        std::string_view input;
    } cases[] = {
        {0, "BASIC_MATERIAL", ""},
        {10, "", ""},
        {11, "FIRST_GROUND_MATERIAL", ""},
        {50, "fourth_ground_material_normal", ""},
        {54, "fourth_ground_material_tiled", ""},
        {60, "shadow_map_0", ""},
        {77, "light_matrices_3", ""},
        {82, "world_transform", "world_transform_input"},
        {84, "object_colour", "colour_input"},
        {86, "blend1_uv_transform_a", "blend1_uv_input"},
        {87, "blend1_uv_transform_b", ""},
        {88, "blend2_uv_transform_a", "blend2_uv_input"},
        {143, "roof_fade", ""},
        {146, "PERFORM_DRAW", ""},
        {-1, "", ""},
        {147, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShaderParameterName(c.id), c.name) << c.id;
        EXPECT_EQ(InstanceInputName(c.id), c.input) << c.id;
    }
    int inputs = 0;
    // The four are 82, 84, 86 and 88 from the table above, so no other id can be fed from an
    // instance stream.
    for (ShaderParameterId id = 0; id < kShaderParameterCount; ++id) inputs += !InstanceInputName(id).empty();
    EXPECT_EQ(inputs, 4);
}

TEST(ShaderParameters, ComparisonsDecideWhatIsReapplied)
{
    FloatParameter a, b;
    a.value = 1.0f;
    b.value = 1.00005f;
    // Equal allows a small difference and Less does not: 1 and 1.00005 count as equal and are
    // still ordered. A difference of 0.001 is too large to be equal.
    EXPECT_TRUE(a.Equal(b));
    EXPECT_TRUE(a.Less(b));
    EXPECT_FALSE(b.Less(a));
    b.value = 1.001f;
    EXPECT_FALSE(a.Equal(b));

    const RenderStateParameter cull(D3DRS_CULLMODE, 1), zwrite(D3DRS_ZWRITEENABLE, 1), zwriteOff(D3DRS_ZWRITEENABLE, 0);
    // Only the value is compared, not the state it is for, so equality means something only
    // between parameters for the same state.
    EXPECT_TRUE(cull.Equal(zwrite));
    EXPECT_FALSE(zwrite.Equal(zwriteOff));
    EXPECT_TRUE(zwriteOff.Less(zwrite));

    // Matrices compare by identity: equal values are still different parameters.
    MatrixParameter m1, m2;
    EXPECT_FALSE(m1.Equal(m2));
    EXPECT_TRUE(m1.Equal(m1));
    // Exactly one of the two has to come first, or sorting by these comparisons would have no
    // consistent order. Which one is left open.
    EXPECT_NE(m1.Less(m2), m2.Less(m1));
}

TEST(ShaderParameters, PixelSamplerFilteringFollowsTheAnisotropyLevel)
{
    // Filter 3 turns anisotropic only when the level is above 1. Filter 9 is anisotropic at any
    // level and raises level 0 to 2. Point filtering ignores the level. Where the result is not
    // anisotropic, the maximum is not set at all.
    struct Case {
        uint32_t filter;
        int32_t level;
        uint32_t minFilter;
        std::optional<uint32_t> maxAnisotropy;
    } cases[] = {
        {3, 1, D3DTEXF_LINEAR, std::nullopt},
        {3, 8, D3DTEXF_ANISOTROPIC, 8u},
        {9, 0, D3DTEXF_ANISOTROPIC, 2u},
        {9, 4, D3DTEXF_ANISOTROPIC, 4u},
        {D3DTEXF_POINT, 16, D3DTEXF_POINT, std::nullopt},
    };
    // Register 5 and not 0, so a parameter that ignored the table's register would set the wrong
    // sampler.
    TestProgram test({}, {MakeConstant("basic_texture_map", D3DXRS_SAMPLER, 5, 1, D3DXPC_OBJECT)});
    for (const Case& c : cases) {
        Device device;
        Settings::DisplaySettings settings;
        settings.textureFiltering = c.level;
        DrawContext context{.device = &device, .displaySettings = &settings, .program = &test.program};
        DeviceTextureParameter texture;
        texture.sampler.filter = c.filter;
        texture.sampler.srgb = true;
        texture.Apply(context, 1);
        EXPECT_EQ(SamplerState(device, 5, D3DSAMP_MINFILTER), c.minFilter) << c.filter << " " << c.level;
        EXPECT_EQ(SamplerState(device, 5, D3DSAMP_MAXANISOTROPY), c.maxAnisotropy) << c.filter << " " << c.level;
        EXPECT_EQ(SamplerState(device, 5, D3DSAMP_SRGBTEXTURE), 1u);
        const float bias = -0.5f;
        uint32_t bits = 0;
        // Sampler states are 32-bit integers, so the device takes the bit pattern of the float and
        // not its value converted.
        std::memcpy(&bits, &bias, sizeof bits);
        EXPECT_EQ(SamplerState(device, 5, D3DSAMP_MIPMAPLODBIAS), bits);
    }
}

TEST(ShaderParameters, VertexSamplersArePointFilteredWithoutSrgb)
{
    TestProgram test({MakeConstant("tile_texture_mapping_index", D3DXRS_SAMPLER, 2, 1, D3DXPC_OBJECT)}, {});
    Device device;
    DrawContext context{.device = &device, .program = &test.program};
    DeviceTextureParameter texture;
    // Anisotropic filtering and sRGB are asked for on purpose: the vertex stage has to override
    // both, while the address mode still goes through.
    texture.sampler.filter = 9;
    texture.sampler.srgb = true;
    texture.sampler.addressU = 3;
    texture.Apply(context, 90);
    // Direct3D 9 numbers vertex samplers from 257 on, so register 2 of the vertex stage is sampler
    // 259.
    const uint32_t sampler = D3DVERTEXTEXTURESAMPLER0 + 2;
    for (uint32_t type : {D3DSAMP_MIPFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER})
        EXPECT_EQ(SamplerState(device, sampler, type), D3DTEXF_POINT) << type;
    EXPECT_EQ(SamplerState(device, sampler, D3DSAMP_SRGBTEXTURE), 0u);
    EXPECT_EQ(SamplerState(device, sampler, D3DSAMP_ADDRESSU), 3u);
    EXPECT_FALSE(SamplerState(device, sampler, D3DSAMP_MAXANISOTROPY).has_value());
    // The pixel stage does not declare it: no pixel sampler is touched.
    EXPECT_FALSE(SamplerState(device, 2, D3DSAMP_MINFILTER).has_value());
}

TEST(ShaderParameters, InstanceDataMatchesTheInstanceElements)
{
    MatrixParameter identity;
    for (int i = 0; i < 4; ++i) identity.value.m[i][i] = 1.0f;
    identity.value.m[3][0] = 7.0f;  // a translation lands in the first column's last float
    VectorParameter vector;
    vector.value = {1, 2, 3, 4};
    ColourParameter colour;
    colour.value = 0x80FF4020;

    // A matrix takes three registers of 16 bytes, the vector one, and the colour stays packed in 4
    // bytes: 48 + 16 + 4 = 68.
    std::vector<uint8_t> bytes(identity.InstanceDataSize() + vector.InstanceDataSize() + colour.InstanceDataSize());
    ASSERT_EQ(bytes.size(), 48u + 16u + 4u);
    uint8_t* cursor = bytes.data();
    // Each write moves the cursor on by its own size, so the order of the calls is the layout of
    // the element.
    identity.WriteInstanceData(cursor);
    vector.WriteInstanceData(cursor);
    colour.WriteInstanceData(cursor);
    EXPECT_EQ(cursor, bytes.data() + bytes.size());

    float floats[16];
    std::memcpy(floats, bytes.data(), sizeof floats);
    // The matrix is written by columns and its fourth is left out. Column 0 is m[0][0] to m[3][0],
    // so the 7 is the fourth float; the vector follows from index 12.
    const float expected[16] = {1, 0, 0, 7, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 4};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(floats[i], expected[i]) << i;
    uint32_t packed = 0;
    // Behind 48 bytes of matrix and 16 of vector.
    std::memcpy(&packed, bytes.data() + 64, 4);
    EXPECT_EQ(packed, colour.value);

    FloatParameter scalar;
    // Size 0 says that this type has no place in instance data.
    EXPECT_EQ(scalar.InstanceDataSize(), 0u);
}

TEST(ShaderParameters, ValuesReachOnlyTheStagesThatDeclareThem)
{
    // The colour is declared in both stages at different registers, 10 and 2, the matrix only for
    // the vertex stage and the fog flag only for the pixel stage.
    TestProgram test({MakeConstant("world_transform", D3DXRS_FLOAT4, 4, 4, D3DXPC_MATRIX_COLUMNS),
                      MakeConstant("object_colour", D3DXRS_FLOAT4, 10, 1)},
                     {MakeConstant("object_colour", D3DXRS_FLOAT4, 2, 1),
                      MakeConstant("fog_enable", D3DXRS_BOOL, 0, 1, D3DXPC_SCALAR)});
    Device device;
    DrawContext context{.device = &device, .program = &test.program};

    MatrixParameter matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix.value.m[r][c] = float(r * 4 + c);
    matrix.Apply(context, WORLD_TRANSFORM);
    ASSERT_EQ(device.Stream().size(), 1u);
    const Record& m = device.Stream()[0];
    EXPECT_EQ(m.command, Command::SetVertexShaderConstantF);
    EXPECT_EQ(m.a, 4u);
    EXPECT_EQ(m.b, 4u);
    // Column-major constant: each register holds one column.
    EXPECT_EQ(ConstantsOf(device, m),
              (std::vector<float>{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));

    device.ClearStream();
    ColourParameter colour;
    colour.value = 0xFF336699;  // A R G B
    colour.Apply(context, OBJECT_COLOUR);
    ASSERT_EQ(device.Stream().size(), 2u);
    EXPECT_EQ(device.Stream()[0].command, Command::SetVertexShaderConstantF);
    EXPECT_EQ(device.Stream()[1].command, Command::SetPixelShaderConstantF);
    EXPECT_EQ(device.Stream()[1].a, 2u);
    // The packed A, R, G, B is sent as r, g, b, a in the range 0 to 1: 0x33 / 255 is 0.2 and the
    // alpha 0xFF comes last as 1.
    const auto rgba = ConstantsOf(device, device.Stream()[1]);
    const float expected[4] = {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(rgba[size_t(i)], expected[i], 1e-6f) << i;

    // Nothing declared under the id: nothing is set. A bool goes to its bool register.
    device.ClearStream();
    // Id 91 is in neither table.
    FloatParameter time;
    time.Apply(context, 91);
    EXPECT_TRUE(device.Stream().empty());
    BoolParameter fog;
    fog.value = 1;
    fog.Apply(context, 112);
    ASSERT_EQ(device.Stream().size(), 1u);
    const Record& b = device.Stream()[0];
    EXPECT_EQ(b.command, Command::SetPixelShaderConstantB);
    Platform::D3DXCONSTANT_DESC fogDesc;
    // On the way in, the count says how many descriptions there is room for.
    uint32_t one = 1;
    ASSERT_EQ(test.pixel.GetConstantDesc(test.program.PixelHandle(112), &fogDesc, &one), Platform::S_OK);
    EXPECT_EQ(fogDesc.RegisterSet, Platform::D3DXRS_BOOL);
    // Compared with the register the table reports and not with a fixed number.
    EXPECT_EQ(b.a, fogDesc.RegisterIndex);
    EXPECT_EQ(b.b, 1u);
    // The stream keeps its constants as floats, so true is found as 1.0.
    EXPECT_EQ(device.StreamConstants()[b.c], 1.0f);
    EXPECT_EQ(test.pixel.SetBool(nullptr, test.program.PixelHandle(112), true), D3DERR_INVALIDCALL);
    EXPECT_EQ(test.vertex.SetFloat(nullptr, test.program.VertexHandle(84), 1.0f), D3DERR_INVALIDCALL);
}

TEST(ShaderParameters, RenderStatesAndDrawsGoThroughTheContext)
{
    Device device;
    // Draws fail outside a scene, and the last case below has to get through.
    ASSERT_EQ(device.BeginScene(), S_OK);
    DrawContext context{.device = &device};

    device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    SavedRenderStateParameter saved(D3DRS_ZWRITEENABLE, 0);
    saved.Apply(context, RENDER_STATE_CHANGE);
    // The old value is read before the new one is set; in the other order the parameter would save
    // its own 0.
    EXPECT_EQ(saved.savedValue, 1u);
    EXPECT_EQ(device.RenderState(D3DRS_ZWRITEENABLE), 0u);

    IndexBufferParameter indices;
    indices.indexCount = 0;
    indices.primitiveCount = 0;
    VertexBufferParameter vertices;
    vertices.vertexCount = 12;
    PerformDrawParameter draw;
    // A draw needs both a ready program and at least one primitive. If either is missing it is
    // left out and not counted.
    struct Case {
        bool ready;
        uint32_t primitives;
        uint32_t draws;
    } cases[] = {{true, 0, 0}, {false, 4, 0}, {true, 4, 1}};
    for (const Case& c : cases) {
        device.ClearStream();
        // The context adds up draws, so the count starts again for each case.
        context.drawCount = 0;
        context.programReady = c.ready;
        indices.primitiveCount = c.primitives;
        indices.startIndex = 6;
        indices.Apply(context, INDEX_BUFFER);
        vertices.Apply(context, VERTEX_BUFFER);
        draw.Apply(context, PERFORM_DRAW);
        EXPECT_EQ(context.drawCount, c.draws);
        const auto drawn = std::count_if(device.Stream().begin(), device.Stream().end(), [](const Record& r) {
            return r.command == Command::DrawIndexedPrimitive;
        });
        EXPECT_EQ(drawn, c.draws);
        if (c.draws == 1) {
            // In Direct3D order: primitive type, base vertex 0, lowest index 0, 12 vertices, start
            // index 6, 4 primitives.
            EXPECT_EQ(device.Stream().back(), (Record{Command::DrawIndexedPrimitive, D3DPT_TRIANGLELIST, 0, 0, 12, 6, 4}));
        }
    }
}

TEST(ShaderParameters, TranslucentStatesChangeOnlyUnderBlendingPrograms)
{
    // Mode 3 leaves the state at 1, while 4 and 7 change it to 0. The old value is saved in all
    // three, so putting it back does no harm where nothing was changed.
    struct Case {
        uint8_t blendMode;
        uint32_t after;
    } cases[] = {{3, 1}, {4, 0}, {7, 0}};
    for (const Case& c : cases) {
        Device device;
        device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
        ShaderProgramDescription description;
        description.blendMode = c.blendMode;
        DrawContext context{.device = &device, .description = &description};
        TranslucentRenderStateParameter parameter(D3DRS_ZWRITEENABLE, 0);
        parameter.Apply(context, RENDER_STATE_CHANGE);
        EXPECT_EQ(parameter.savedValue, 1u) << int(c.blendMode);
        EXPECT_EQ(device.RenderState(D3DRS_ZWRITEENABLE), c.after) << int(c.blendMode);
    }
}

TEST(ShaderParameters, ArraysTexturesAndInstanceStreams)
{
    TestProgram test({MakeConstant("animation_palette", D3DXRS_FLOAT4, 20, 6, D3DXPC_MATRIX_ROWS),
                      MakeConstant("basic_texture_map", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT)},
                     {MakeConstant("animation_palette", D3DXRS_FLOAT4, 0, 6, D3DXPC_MATRIX_ROWS),
                      MakeConstant("basic_texture_map", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT)});
    Device device;
    ShaderProgramDescription description;
    // The stride of the instance stream: 48 bytes of matrix, 16 of vector and 4 of colour.
    description.instanceDataSize = 68;
    DrawContext context{.device = &device, .description = &description, .program = &test.program};

    // Three four-row matrices into a constant of 6 registers: only the vertex stage,
    // and never past the constant's registers.
    D3DXMATRIX palette[3];
    for (int i = 0; i < 3; ++i) palette[i].m[0][0] = float(i + 1);
    MatrixArrayParameter bones;
    bones.matrices = palette;
    bones.count = 3;
    // Three matrices offer 12 rows, of which the 6 that fit are set from register 20. The pixel
    // table declares the palette too and still gets nothing.
    bones.Apply(context, 92);
    ASSERT_EQ(device.Stream().size(), 1u);
    EXPECT_EQ(device.Stream()[0].command, Command::SetVertexShaderConstantF);
    EXPECT_EQ(device.Stream()[0].a, 20u);
    EXPECT_EQ(device.Stream()[0].b, 6u);

    // A texture parameter with no texture leaves the binding alone.
    device.ClearStream();
    TextureParameter empty;
    empty.Apply(context, 1);
    EXPECT_TRUE(device.Stream().empty());

    InstanceBufferParameter instances;
    instances.instanceCount = 9;
    // Two instances of 68 bytes further on, so this batch starts inside a buffer shared with
    // others.
    instances.byteOffset = 136;
    instances.Apply(context, INSTANCING_DATA);
    ASSERT_EQ(device.Stream().size(), 2u);
    // Instance data goes to stream 1, with the offset as given and the stride taken from the
    // program description.
    EXPECT_EQ(device.Stream()[0], (Record{Command::SetStreamSource, 1, 136, 68}));
    // The flag with the count 9 on stream 0 makes the device draw the indexed geometry nine times.
    EXPECT_EQ(device.Stream()[1], (Record{Command::SetStreamSourceFreq, 0, D3DSTREAMSOURCE_INDEXEDDATA | 9}));
}
