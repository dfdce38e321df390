// The fragment file parser: the grammar, its eleven errors, and the load of the
// eighteen files in their order.
#include <gtest/gtest.h>

#include "app/Sha256.h"
#include "file/Exceptions.h"
#include "ShaderFixtures.h"
#include "shaders/ShaderFragments.h"

namespace Renderer {
namespace {

using ShaderFixtures::Parse;

// The prologue starts with these lines before any file is read. The second macro level lets
// arguments expand before they are pasted: with INDEX defined as 0, CONCAT( a, INDEX ) gives a0,
// where a direct x##y would give aINDEX.
const std::string kConcatLines =
    "#define CONCAT_HELPER( x, y ) x##y\n#define CONCAT( x, y ) CONCAT_HELPER( x, y )\n";

// Each text stops or goes wrong at one point of the grammar, and the message shows which part the
// parser was reading there. The same path is passed each time, so what() can be compared as path,
// colon, blank and message.
TEST(FragmentFile, EachFaultGivesItsMessageWithThePath)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Some rows differ from valid text by very little: a single closing brace does not end a
    // block, keywords in lower case are not recognised, and a parameter needs a colon before its
    // semantic, so "p = POSITION" is refused.
    const Case cases[] = {
        {"DECLARATIONS", "Unexpected end of file reading DECLARATIONS block inclusion list."},
        {"DECLARATIONS a : b", "Unexpected end of file reading DECLARATIONS block inclusion list."},
        {"DECLARATIONS a {{ float x;", "Unexpected end of file reading DECLARATIONS block"},
        {"DECLARATIONS {{ float x; }", "Unexpected end of file reading DECLARATIONS block"},
        {"DECLARATIONS a {{ }} DECLARATIONS a {{ }}", "DECLARATIONS block with name \"a\" was already declared."},
        {"AUTOINCREMENT", "Unexpected end of file reading autoincrement tag name"},
        {"FRAGMENT f {{ }} fragment g", "Expected DECLARATIONS or FRAGMENT block."},
        {"FRAGMENT", "Unexpected end of file reading fragment name."},
        {"FRAGMENT f in float4", "Unexpected end of file reading parameter list."},
        {"FRAGMENT f", "Unexpected end of file reading parameter list."},
        {"FRAGMENT f include", "Unexpected end of file inclusion."},
        {"FRAGMENT f in float4 p = POSITION {{ }}", "Unable to parse parameter list of p"},
        {"FRAGMENT f inout float4 q : POSITION {{ }}", "Unable to parse parameter list of q"},
        {"FRAGMENT f {{ x = 1;", "Unexpected end of file reading FRAGMENT block."},
        {"FRAGMENT f {{ }} FRAGMENT f {{ }}", "There is already a fragment called f"},
    };
    for (const Case& c : cases) {
        // Tables must be new for each case, because fragments read before a fault stay in them.
        // Several rows define f, and a shared table would report a duplicate instead of the
        // expected message.
        FragmentTables tables;
        try {
            Parse(tables, c.text, L"Shaders/Renderer/Odd.ffx");
            // This records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << c.text << ": no error";
        } catch (const FragmentFileParseError& error) {
            EXPECT_EQ(error.Path(), L"Shaders/Renderer/Odd.ffx") << c.text;
            EXPECT_EQ(std::string(error.what()), std::string("Shaders/Renderer/Odd.ffx: ") + c.message) << c.text;
        }
    }
}

TEST(FragmentFile, AnEmptyFileAddsOnlyItsRecordWithTheDigestOfItsStoredBytes)
{
    FragmentTables tables;
    // Blanks and line ends alone hold no token, so the parser reaches the end without expecting a
    // block.
    const std::vector<uint8_t> bytes = ShaderFixtures::FileBytes("  \r\n ");
    ParseFragmentFileBytes(tables, L"Shaders/Renderer/Empty.ffx", bytes);
    ASSERT_EQ(tables.files.size(), 1u);
    EXPECT_EQ(tables.files[0].path, L"Shaders/Renderer/Empty.ffx");
    // The byte-order mark belongs to what is hashed.
    EXPECT_EQ(tables.files[0].digest, Utility::Sha256(bytes));
    EXPECT_TRUE(tables.fragments.empty());
    EXPECT_TRUE(tables.declarations.empty());
    // The prologue is not empty even without declarations, since the CONCAT lines are always its
    // start.
    EXPECT_EQ(tables.prologue, kConcatLines);
}

TEST(FragmentFile, BodiesRunToTheFirstTwoClosingBracesAndKeepTheirLeadingBlank)
{
    FragmentTables tables;
    // The include stands between an input and an output on purpose: the three kinds of entry may
    // be mixed in the list before the opening braces. In the body, the brace after b(); is
    // followed by a line feed and not by a second brace, so reading goes on to the pair after
    // x();.
    Parse(tables,
          "FRAGMENT f in float4 p : POSITION include decl out float4 c : COLOR0 {{ if (a) { b(); }\n"
          "x(); }}");
    const ShaderFragment& f = tables.fragments.at("f");
    // A single brace stays with the unit after it; the line feed gains a tab.
    EXPECT_EQ(f.body, " if (a) { b(); }\n\tx(); ");
    ASSERT_EQ(f.inputs.size(), 1u);
    EXPECT_EQ(f.inputs[0].type, "float4");
    EXPECT_EQ(f.inputs[0].name, "p");
    EXPECT_EQ(f.inputs[0].semantic, "POSITION");
    ASSERT_EQ(f.outputs.size(), 1u);
    EXPECT_EQ(f.outputs[0].semantic, "COLOR0");
    EXPECT_EQ(f.includes, std::vector<std::string>{"decl"});
}

// The closing pair is taken from the left. Of the three braces the first two end the body " a ",
// and the third is joined to the text behind it because no blank separates them.
TEST(FragmentFile, ThreeBracesEndTheBodyAtTheFirstTwo)
{
    FragmentTables tables;
    try {
        // The third brace starts the next token: "}FRAGMENT" is not a keyword.
        Parse(tables, "FRAGMENT f {{ a }}}FRAGMENT g {{ }}");
        FAIL() << "the stray brace must be read as a token";
    } catch (const FragmentFileParseError& error) {
        EXPECT_EQ(error.Message(), L"Expected DECLARATIONS or FRAGMENT block.");
    }
    // The fragment before the fault stays.
    EXPECT_EQ(tables.fragments.at("f").body, " a ");
}

TEST(FragmentFile, DeclarationsFillThePrologueAndTheNamedBlocks)
{
    FragmentTables tables;
    // Anonymous bodies are joined with nothing added between them. The line feed after "float4 a;"
    // belongs to the first body and the blank before "float4 b;" to the last one, and the named
    // blocks in between leave no trace in the prologue.
    Parse(tables,
          "DECLARATIONS {{ float4 a;\n}}\n"
          "DECLARATIONS lights : common ; shadows {{ float4 l; }}\n"
          "DECLARATIONS pair common shadows {{ }}\n"
          "DECLARATIONS {{ float4 b;}}");
    // Anonymous blocks follow the CONCAT lines, line feeds kept as they are.
    EXPECT_EQ(tables.prologue, kConcatLines + " float4 a;\n float4 b;");
    // The separator before each name is skipped whatever its text.
    EXPECT_EQ(tables.declarations.at("lights").includes, (std::vector<std::string>{"common", "shadows"}));
    EXPECT_EQ(tables.declarations.at("lights").body, " float4 l; ");
    // Two names without separators: the first is taken as the separator.
    EXPECT_EQ(tables.declarations.at("pair").includes, std::vector<std::string>{"shadows"});
}

// A tag applies from its place onward until another replaces it: a comes before any tag, b gets
// LIGHT and c gets BONE. Parsing the next file starts with an empty tag, so d has none.
TEST(FragmentFile, CounterTagsHoldForTheFollowingFragmentsOfTheirFileOnly)
{
    FragmentTables tables;
    Parse(tables, "FRAGMENT a {{ }} AUTOINCREMENT LIGHT FRAGMENT b {{ }} AUTOINCREMENT BONE FRAGMENT c {{ }}",
          L"One.ffx");
    Parse(tables, "FRAGMENT d {{ }}", L"Two.ffx");
    EXPECT_EQ(tables.fragments.at("a").counterTag, "");
    EXPECT_EQ(tables.fragments.at("b").counterTag, "LIGHT");
    EXPECT_EQ(tables.fragments.at("c").counterTag, "BONE");
    EXPECT_EQ(tables.fragments.at("d").counterTag, "");
    // The index is the file's position in tables.files, counted from 0 over successive parses into
    // the same tables.
    EXPECT_EQ(tables.fragments.at("c").fileIndex, 0);
    EXPECT_EQ(tables.fragments.at("d").fileIndex, 1);
}

TEST(FragmentFile, GroundMaterialsIsPatchedAndNeedsBothWords)
{
    FragmentTables tables;
    // The patch works on the text of the block: "iTextureUV /= 2.0f; //" is put before
    // SampleTileTexture and "//" before else. In HLSL the slashes turn the rest of that line into
    // a comment, so the layout of lines in the block decides how much code is switched off.
    Parse(tables, "DECLARATIONS ground_materials {{ c = SampleTileTexture(uv); if (x) a(); else b(); }}");
    EXPECT_EQ(tables.declarations.at("ground_materials").body,
              " c = iTextureUV /= 2.0f; //SampleTileTexture(uv); if (x) a(); //else b(); ");

    // Another block keeps its words; ground_materials without "else" is a content error.
    Parse(tables, "DECLARATIONS other {{ SampleTileTexture else }}", L"Other.ffx");
    EXPECT_EQ(tables.declarations.at("other").body, " SampleTileTexture else ");
    // The first tables already hold a ground_materials block, and a second one there would fail as
    // a duplicate before the missing word could be reported.
    FragmentTables without;
    try {
        Parse(without, "DECLARATIONS ground_materials {{ SampleTileTexture(uv); }}", L"Ground.ffx");
        FAIL() << "no error";
    } catch (const FragmentFileParseError& error) {
        EXPECT_STREQ(error.what(), "Ground.ffx: DECLARATIONS block ground_materials lacks \"else\"");
    }
    // The block is not stored when its patch fails, so no half-patched body can be included later.
    EXPECT_FALSE(without.declarations.contains("ground_materials"));
}

TEST(FragmentFile, LoadsTheEighteenFilesInOrderAndReportsADuplicateOnTheLaterFile)
{
    ShaderFixtures::WorkFolder folder;
    // Grass and Water both define sway. The load order decides which is the duplicate, and the
    // error must name the file read later.
    folder.WriteFragmentFiles({{"Common", "DECLARATIONS {{ common}} FRAGMENT projection {{ }}"},
                               {"Lighting", "DECLARATIONS {{ lighting}}"},
                               {"Grass", "FRAGMENT sway {{ }}"},
                               {"Water", "FRAGMENT waves {{ }} FRAGMENT sway {{ }}"}});
    FragmentTables tables;
    try {
        LoadFragmentFiles(tables);
        FAIL() << "the duplicate must fail";
    } catch (const FragmentFileParseError& error) {
        EXPECT_EQ(error.Path(), L"Shaders/Renderer/Water.ffx");
        EXPECT_EQ(error.Message(), L"There is already a fragment called sway");
    }
    // Bodies arrive in load order, Common before Lighting, each with its leading blank.
    EXPECT_EQ(tables.prologue, kConcatLines + " common lighting");
    // The failing file keeps its record. Water has index 15, which makes 16 records, and the files
    // after it are not read.
    ASSERT_EQ(tables.files.size(), 16u);  // through Water
    EXPECT_EQ(tables.files[2].path, L"Shaders/Renderer/Grass.ffx");
    // The first definition survives: sway still belongs to Grass at index 2. The waves fragment,
    // read from Water before the fault, also stays, so a failed load leaves partly filled tables.
    EXPECT_EQ(tables.fragments.at("sway").fileIndex, 2);
    EXPECT_EQ(tables.fragments.at("waves").fileIndex, 15);

    // Clear returns the tables to their starting state, in which the prologue holds the CONCAT
    // lines and is not empty.
    tables.Clear();
    EXPECT_TRUE(tables.files.empty() && tables.fragments.empty());
    EXPECT_EQ(tables.prologue, kConcatLines);
}

TEST(FragmentFile, AMissingFileIsTheOpenersError)
{
    ShaderFixtures::WorkFolder folder;
    FragmentTables tables;
    // The parser lets the opener's exception through and does not turn it into a
    // FragmentFileParseError.
    EXPECT_THROW(ParseFragmentFile(tables, L"Shaders/Renderer/Absent.ffx"), File::FileNotFound);
}

}  // namespace
}  // namespace Renderer
