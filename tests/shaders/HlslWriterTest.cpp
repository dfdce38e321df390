// HLSL generation: the written text of small programs, and every wiring fault.
#include <gtest/gtest.h>

#include "ShaderFixtures.h"
#include "shaders/HlslWriter.h"

namespace Renderer {
namespace {

using ShaderFixtures::Parse;

// The expected text is spelled out here and not taken from the tables, so a change to the prologue
// shows up as a difference in the generated programs.
const std::string kPrologue = "#define CONCAT_HELPER( x, y ) x##y\n#define CONCAT( x, y ) CONCAT_HELPER( x, y )\n";

TEST(HlslWriter, WritesAVertexProgramWithArraySuffixesBehindNames)
{
    FragmentTables tables;
    // POSITION and BLENDWEIGHT0 are system semantics and become parameters of the program. The
    // name skinned_position is not one, so it only connects the output of skin to the input of
    // project.
    Parse(tables,
          "DECLARATIONS {{ float4x4 transform;}}\n"
          "DECLARATIONS bones {{ float4x3 bones[40];}}\n"
          "FRAGMENT skin include bones in float4 iPosition : POSITION in float4[2] weights : BLENDWEIGHT0 "
          "out float4 skinned : skinned_position {{\n"
          "skinned = iPosition * weights[0].x;\n"
          "}}\n"
          "FRAGMENT project in float4 p : skinned_position out float4 oPosition : POSITION "
          "out float2[2] oUV : TEXCOORD0 {{\n"
          "oPosition = mul(p, transform); oUV[0] = oUV[1] = 0;\n"
          "}}");
    const std::string hlsl = GenerateHlsl({"skin", "project"}, tables, "mesh_vertex");
    // Inputs come first in the signature, then outputs, and float4[2] weights is written as
    // weights[2]. The user semantic becomes skinned_position_local, declared outside the braces of
    // skin so that project can read it. Inside its own braces each fragment uses its own names:
    // skin copies skinned out to the local, and project copies the local into p. System outputs
    // such as oPosition are written directly, without a copy.
    EXPECT_EQ(hlsl, kPrologue + " float4x4 transform;\n" + " float4x3 bones[40];\n" +
                        "void mesh_vertex(\n"
                        "\tfloat4 iPosition : POSITION,\n"
                        "\tfloat4 weights[2] : BLENDWEIGHT0,\n"
                        "\tout float4 oPosition : POSITION,\n"
                        "\tout float2 oUV[2] : TEXCOORD0)\n"
                        "{\n"
                        "\n\t//skin\n"
                        "\tfloat4 skinned_position_local;\n"
                        "\t{\n"
                        "\t\tfloat4 skinned;\n"
                        "\n"
                        "\n\tskinned = iPosition * weights[0].x;\n\t\n"
                        "\t\tskinned_position_local = skinned;\n"
                        "\t}\n"
                        "\n\t//project\n"
                        "\t{\n"
                        "\t\tfloat4 p = skinned_position_local;\n"
                        "\n"
                        "\n\toPosition = mul(p, transform); oUV[0] = oUV[1] = 0;\n\t\n"
                        "\t}\n"
                        "}\n");
}

TEST(HlslWriter, WritesAPixelProgramWithCountersSharedParametersAndBlocksOnce)
{
    FragmentTables tables;
    // The base block is reached twice, through light and directly from add, but may be written
    // only once. It must also come before light, which includes it, hence B ahead of L.
    Parse(tables,
          "DECLARATIONS base {{ B}}\n"
          "DECLARATIONS light : base {{ L}}\n"
          "FRAGMENT start include light out float4 c : colour {{ c = 0; }}\n"
          "AUTOINCREMENT INDEX\n"
          "FRAGMENT add include base in float3 n : NORMAL in float4 c : colour out float4 r : colour "
          "{{ r = c + INDEX; }}\n");
    Parse(tables, "FRAGMENT finish in float3 n : NORMAL in float4 c : colour out float4 o : COLOR0 {{ o = c; }}",
          L"Two.ffx");
    const std::string hlsl = GenerateHlsl({"start", "add", "add", "finish"}, tables, "p");
    // The two runs of add show the counter at work: INDEX is 0 in the first and 1 in the second,
    // with an #undef after each so that the next #define does not redefine it. Both read and write
    // colour, so colour_local is declared once, by start, and passed along. NORMAL is used by add
    // and finish but appears once in the signature. The finish fragment comes from a file without
    // a tag and gets no #define.
    EXPECT_EQ(hlsl, kPrologue + "\n B\n L\n" +
                        "void p(\n\tfloat3 n : NORMAL,\n\tout float4 o : COLOR0)\n{\n"
                        "\n\t//start\n\tfloat4 colour_local;\n\t{\n\t\tfloat4 c;\n\n c = 0; \n"
                        "\t\tcolour_local = c;\n\t}\n"
                        "\n\t//add\n\t{\n\t\tfloat4 c = colour_local;\n\t\tfloat4 r;\n#define INDEX 0\n\n"
                        " r = c + INDEX; \n\t\tcolour_local = r;\n#undef INDEX\n\t}\n"
                        "\n\t//add\n\t{\n\t\tfloat4 c = colour_local;\n\t\tfloat4 r;\n#define INDEX 1\n\n"
                        " r = c + INDEX; \n\t\tcolour_local = r;\n#undef INDEX\n\t}\n"
                        "\n\t//finish\n\t{\n\t\tfloat4 c = colour_local;\n\n o = c; \n\t}\n"
                        "}\n");
    // The counters start again for the next program.
    EXPECT_NE(GenerateHlsl({"start", "add"}, tables, "q").find("#define INDEX 0\n"), std::string::npos);
}

// A system semantic is a known stem in upper case, optionally followed by digits. TEXCOORD12
// passes, while TEXCOORDx and COLOR0A fail for the letter at the end, and POSITIONS is not a known
// stem. What counts as system decides whether a parameter goes into the signature or becomes a
// local.
TEST(HlslWriter, SemanticsAreSystemOnlyByTheirExactStem)
{
    for (const char* system : {"TEXCOORD12", "COLOR", "VPOS", "POSITIONT", "DEPTH0", "BLENDINDICES"}) {
        EXPECT_TRUE(IsSystemSemantic(system)) << system;
    }
    for (const char* user : {"TEXCOORDx", "texcoord0", "COLOR0A", "colour", "POSITIONS", ""}) {
        EXPECT_FALSE(IsSystemSemantic(user)) << user;
    }
    // HLSL puts an array size behind the name, so the bracket is moved there. A matrix type has no
    // bracket and stays whole.
    EXPECT_EQ(DeclareParameter("float4[3]", "v"), "float4 v[3]");
    EXPECT_EQ(DeclareParameter("float4x4", "m"), "float4x4 m");
}

TEST(HlslWriter, WiringFaultsNameTheEntryFragmentAndParameters)
{
    FragmentTables tables;
    // All of this parses without error, including the circular blocks and the absent include. Such
    // faults show only when a program that uses them is generated.
    Parse(tables,
          "DECLARATIONS loop1 : loop2 {{ }} DECLARATIONS loop2 : loop1 {{ }}\n"
          "FRAGMENT reads in float4 c : colour {{ }}\n"
          "FRAGMENT makes out float4 c : colour {{ }}\n"
          "FRAGMENT makes3 out float3 c : colour {{ }}\n"
          "FRAGMENT reads3 in float3 c : colour {{ }}\n"
          "FRAGMENT normal in float3 n : NORMAL {{ }}\n"
          "FRAGMENT normal4 in float4 n : NORMAL {{ }}\n"
          "FRAGMENT uv in float3 n : TEXCOORD0 {{ }}\n"
          "FRAGMENT out1 out float4 o : COLOR0 {{ }}\n"
          "FRAGMENT out2 out float4 other : COLOR0 {{ }}\n"
          "FRAGMENT needs include absent {{ }}\n"
          "FRAGMENT cyclic include loop1 {{ }}\n");
    struct Case {
        std::vector<std::string> list;
        const char* message;
    };
    // Parameter faults begin with the entry name, here "e: ", while faults of a missing fragment
    // or declaration do not. A clash can come from the type (normal and normal4), from one name
    // with two semantics (normal and uv), or from one output semantic with two names (out1 and
    // out2).
    const Case cases[] = {
        {{"missing"}, "Fragment missing was not found."},
        {{"reads"}, "e: Parameter \"float4 c : colour\" of fragment reads was not an output of a previous fragment."},
        {{"makes", "reads3"},
         "e: Parameter \"float3 c : colour\" of fragment reads3 is not compatible with the output parameter "
         "\"float4 c : colour\" from a previous fragment"},
        {{"makes", "makes3"},
         "e: User semantic \"float3 c : colour\" clashes with previously defined user semantic \"float4 c : colour\""},
        {{"normal", "normal4"},
         "e: Parameter of fragment normal4, \"float4 n : NORMAL\" clashes with parameter \"float3 n : NORMAL\" "
         "defined in a previous fragment."},
        {{"normal", "uv"},
         "e: Parameter of fragment uv, \"float3 n : TEXCOORD0\" clashes with parameter \"float3 n : NORMAL\" "
         "defined in a previous fragment."},
        {{"out1", "out2"},
         "e: Output parameter \"float4 other : COLOR0\" clashes with previously defined output parameter "
         "\"float4 o : COLOR0\""},
        {{"needs"}, "Named declaration not found \"absent\""},
        {{"cyclic"}, "Named declaration \"loop1\" includes itself"},
    };
    for (const Case& c : cases) {
        try {
            GenerateHlsl(c.list, tables, "e");
            // An unexpected success is recorded here and the loop continues, so one run reports
            // every row that misbehaves.
            ADD_FAILURE() << c.message << ": no error";
        } catch (const ShaderCompileError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // Shared and repeated system parameters are fine.
    const std::string ok = GenerateHlsl({"normal", "normal", "out1", "out1", "makes", "makes", "reads"}, tables, "e");
    // Repeated parameters with the same type, name and semantic are merged: n and o each appear
    // once although their fragments are listed twice. The colour value does not appear at all,
    // because a user semantic stays inside the program.
    EXPECT_NE(ok.find("void e(\n\tfloat3 n : NORMAL,\n\tout float4 o : COLOR0)\n"), std::string::npos);
}

}  // namespace
}  // namespace Renderer
