// The shader tool, run as a person runs it: its output, exit status and errors.
#include <gtest/gtest.h>

#include "ShaderFixtures.h"
#include "app/Sha256.h"
#include "platform/Text.h"
#include "shaders/HlslWriter.h"
#include "shaders/FragmentSet.h"
#include "shaders/ShaderCache.h"
#include "shaders/ShaderKey.h"

#include <cstdio>
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

namespace Renderer {
namespace {

using Result = TestSupport::ProgramRun;

// Starts the built tool as a separate process and returns its exit status and both output streams.
// The tool must have been built into the build folder before these tests run.
Result Dkrshader(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrshader" / "dkrshader";
    return TestSupport::RunProgram(program, args);
}

// The tool prints digests instead of source text, so the expected lines are built from the same
// SHA-256 in hex.
std::string HexOf(std::string_view text)
{
    return Platform::HexFromBytes(Utility::Sha256(text.data(), static_cast<uint32_t>(text.size())));
}

// Zeta stands before alpha so that sorted output differs from file order. The first block has no
// name and goes to the prologue; `coloured` includes alpha, which gives the key and HLSL tests a
// dependency to follow.
const char* const kCommon =
    "DECLARATIONS {{ float4 tint; }}\n"
    "DECLARATIONS zeta : tint_block {{ z }}\n"
    "DECLARATIONS alpha {{ a }}\n"
    "FRAGMENT coloured include alpha in float2 uv : TEXCOORD0 out float4 colour : COLOR0 {{ colour = tint; }}\n";
// The counterpart to `coloured`: it has an auto-increment name, one input and no output, so its
// printed fields differ from the other fragment's.
const char* const kLighting = "AUTOINCREMENT LIGHT FRAGMENT light in float3 n : NORMAL {{ x }}\n";

// Pins the line format of the parse command. A name that is not there prints as "-", and the last
// two numbers of a fragment line are its inputs and outputs: 1 1 for `coloured`, 1 0 for `light`.
TEST(Dkrshader, ParsePrintsThePrologueBlocksAndFragmentsInNameOrder)
{
    ShaderFixtures::WorkFolder folder;
    folder.WriteFragmentFiles({{"Common", kCommon}, {"Lighting", kLighting}});
    const Result r = Dkrshader({"parse", folder.Path().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Two helper macros come first, then the unnamed block's text. The spaces inside the double
    // braces belong to the text, so leaving one out changes the digest.
    const std::string prologue =
        "#define CONCAT_HELPER( x, y ) x##y\n#define CONCAT( x, y ) CONCAT_HELPER( x, y )\n float4 tint; ";
    EXPECT_EQ(r.out, "prologue " + HexOf(prologue) + "\n" +                           //
                         "declaration alpha - " + HexOf(" a ") + "\n" +              //
                         "declaration zeta tint_block " + HexOf(" z ") + "\n" +      //
                         "fragment coloured 0 - 1 1 " + HexOf(" colour = tint; ") + "\n" +
                         "fragment light 4 LIGHT 1 0 " + HexOf(" x ") + "\n");
}

// Compares the tool with direct library calls instead of fixed strings, so a deliberate change to
// the key or the generated text does not break this test as long as both sides change together.
TEST(Dkrshader, KeyAndHlslMatchTheLibrary)
{
    ShaderFixtures::WorkFolder folder;
    folder.WriteFragmentFiles({{"Common", kCommon}, {"Lighting", kLighting}});
    FragmentTables tables;
    // Takes no path, so it relies on the work folder set up above; keep that object alive and in
    // front of this call.
    LoadFragmentFiles(tables);

    const Result key = Dkrshader({"key", folder.Path().string(), "ps_3_0", "--macro", "OPAQUE", "--macro", "FOG",
                                  "coloured", "light"});
    EXPECT_EQ(key.status, 0) << key.err;
    // The macros are given here as FOG, OPAQUE but to the tool as OPAQUE, FOG. The keys must still
    // be equal, so the order on the command line does not count.
    EXPECT_EQ(key.out, Platform::Utf8FromWide(ComputeShaderKey(tables, {"coloured", "light"},
                                                               {{"FOG", ""}, {"OPAQUE", ""}}, "ps_3_0")) +
                           "\n");

    const Result hlsl = Dkrshader({"hlsl", folder.Path().string(), "p", "coloured", "light"});
    EXPECT_EQ(hlsl.status, 0) << hlsl.err;
    EXPECT_EQ(hlsl.out, GenerateHlsl({"coloured", "light"}, tables, "p"));
}

// Separates the three outcomes: a hit and a miss are both proper answers with status 0, while a
// file that cannot be read as a cache gives status 1. A script has to read the output to tell a
// hit from a miss.
TEST(Dkrshader, CacheFindReportsHitsMissesAndBadFiles)
{
    ShaderFixtures::WorkFolder folder;
    const Utility::Sha256Digest key = Utility::Sha256("k", 1);
    const std::vector<uint8_t> code(500, 7);
    TestSupport::WriteFileBytes(folder.Path() / "cache.dat", BuildShaderCacheFile({{key, code}}));
    // A bare header, low byte first: version 3 in the first four bytes and a record count of 0 in
    // the next four. The version is refused before a lookup takes place.
    TestSupport::WriteFileBytes(folder.Path() / "v3.dat", {3, 0, 0, 0, 0, 0, 0, 0});
    const std::string file = (folder.Path() / "cache.dat").string();
    const std::string hex = Platform::HexFromBytes(key);

    const Result hit = Dkrshader({"cache", "find", file, hex});
    EXPECT_EQ(hit.status, 0) << hit.err;
    // The size and digest are those of the decoded code, the 500 bytes put in, not of the form
    // they have in the file.
    EXPECT_EQ(hit.out, "hit 500 " + Platform::HexFromBytes(Utility::Sha256(code)) + "\n");
    const Result miss = Dkrshader({"cache", "find", file, std::string(64, '0')});
    EXPECT_EQ(miss.status, 0);
    EXPECT_EQ(miss.out, "miss\n");
    const Result bad = Dkrshader({"cache", "find", (folder.Path() / "v3.dat").string(), hex});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "error Bad header version for ShaderCache\n");
}

// Each damaged file is a copy of the good one with a single thing changed, so the message shows
// which check caught it.
TEST(Dkrshader, CacheCheckDecodesEveryRecordOrNamesTheFault)
{
    ShaderFixtures::WorkFolder folder;
    std::map<Utility::Sha256Digest, std::vector<uint8_t>> codes;
    // Keys are digests of one byte, and the map sorts them, so the order of the records need not
    // be 0, 1, 2. The codes are 300, 400 and 500 bytes long.
    for (uint8_t i = 0; i < 3; ++i) codes[Utility::Sha256(&i, 1)] = std::vector<uint8_t>(300 + i * 100, i);
    const std::vector<uint8_t> good = BuildShaderCacheFile(codes);
    // The records start after 8 bytes of header and have a fixed size, so record n begins at 8 + n
    // * kRecordSize.
    constexpr size_t kRecords = 8, kRecord = ShaderCacheFile::kRecordSize;

    std::vector<uint8_t> wrongSize = good;
    // The size is stored low byte first: 0x40 then 0x1F make 0x1F40 = 8000.
    wrongSize[kRecords + 36] = 0x40;  // the first record states 8000 bytes, more than the data area holds
    wrongSize[kRecords + 37] = 0x1F;
    std::vector<uint8_t> swapped = good;
    // Exchanges the first two records whole, so each still decodes and only the order is wrong.
    // The fault shows at record 1, the first whose key is smaller than the one before it.
    std::swap_ranges(swapped.begin() + kRecords, swapped.begin() + kRecords + kRecord,
                     swapped.begin() + kRecords + kRecord);
    std::vector<uint8_t> overlong = good;
    // Byte 4 is the low byte of the count, raised from 3 to 200. The check must compare 8 + 200 *
    // kRecordSize with the file's length before reading the records.
    overlong[4] = 200;  // more records than the file holds
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int status;
        const char* out;
    };
    const Case cases[] = {
        {"good", good, 0, "ok 3\n"},
        {"empty", BuildShaderCacheFile({}), 0, "ok 0\n"},
        {"size", wrongSize, 1, "bad record 0 does not decode\n"},
        {"order", swapped, 1, "bad record 1 is out of order\n"},
        {"count", overlong, 1, "bad records pass the end of the file\n"},
        {"version", {3, 0, 0, 0, 0, 0, 0, 0}, 1, "bad Bad header version for ShaderCache\n"},
    };
    for (const Case& c : cases) {
        const auto path = folder.Path() / (std::string(c.name) + ".dat");
        TestSupport::WriteFileBytes(path, c.bytes);
        // The findings go to standard output with status 1, also for a bad version, so the whole
        // text can be compared.
        const Result r = Dkrshader({"cache", "check", path.string()});
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

TEST(Dkrshader, FeaturesListTheRegistryAndFeatureRewritesParameterText)
{
    const Result list = Dkrshader({"features"});
    EXPECT_EQ(list.status, 0) << list.err;
    std::vector<std::string> lines;
    std::istringstream in(list.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 36u);
    char expected[96];
    // The hash is worked out from the name by FragmentSet, so the line ties the tool's listing to
    // the library's hashing without a fixed number here.
    std::snprintf(expected, sizeof expected, "feature NoLighting 0x%08X 1 - 4", FragmentSet("NoLighting").hash);
    EXPECT_EQ(lines[0], expected);
    std::snprintf(expected, sizeof expected, "feature movetoback 0x%08X 0 - 2", FragmentSet("movetoback").hash);
    EXPECT_EQ(lines[5], expected);
    std::snprintf(expected, sizeof expected, "feature BloodWater 0x%08X 0 1 1", FragmentSet("BloodWater").hash);
    EXPECT_EQ(lines[33], expected);

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;
    };
    // The values are read and written out afresh, each followed by a space: "1.50" becomes "1.5",
    // and the trailing "junk" is dropped. A feature without parameters gives an empty line. Names
    // are case-sensitive, so "nolighting" is refused although "NoLighting" exists.
    const Case cases[] = {
        {{"feature", "Flipbook", "8 1.50 junk"}, 0, "8 1.5 \n"},
        {{"feature", "MultiplyTex", "'a b.dds' 3"}, 0, "'a b.dds' 3 \n"},
        {{"feature", "NoLighting", ""}, 0, "\n"},
        {{"feature", "Expand", "x"}, 1, "error Failed to read float draw data\n"},
        {{"feature", "ChangeMat", "m.mat"}, 1, "error Expected single quote at start of material name string.\n"},
        {{"feature", "nolighting", ""}, 1, "error no effect feature named nolighting\n"},
    };
    for (const Case& c : cases) {
        const Result r = Dkrshader(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.args[1];
    }
}

// The two long runs over the real content: every static set's program compiles, and the
// cache table built from them is the committed one, byte for byte, and checks out. A
// fragment that no longer compiles is listed by program with the compiler's first line.
TEST(Dkrshader, CompileAllAndCacheBuildRunOverTheContent)
{
    const std::filesystem::path content = TestSupport::SourceDir() / "content" / "files";
    // Group 1 is the number compiled and group 2 the number failed. The pattern is matched against
    // the whole output, so an extra line after the totals, such as a listed failure, fails the
    // match too.
    const std::regex compiledLine(R"(compiled (\d+) failed (\d+)\n)");
    std::smatch match;
    const Result all = Dkrshader({"compile-all", content.string()});
    EXPECT_EQ(all.status, 0) << all.out;
    // An ASSERT, because the groups are read next. They point into `all.out`, so that string has
    // to outlive their use.
    ASSERT_TRUE(std::regex_match(all.out, match, compiledLine)) << all.out;
    // A lower bound instead of the exact number: content may grow, but a run that found almost
    // nothing must not pass as a success.
    EXPECT_GT(std::stoul(match[1].str()), 1000u);

    ShaderFixtures::WorkFolder folder;
    const Result build = Dkrshader({"cache", "build", content.string(), (folder.Path() / "built.dat").string()});
    EXPECT_EQ(build.status, 0) << build.out << build.err;
    // Reuses `match`, which from here on refers to `build.out`: entries, bytes and skipped in
    // groups 1, 2 and 3. The checks down to the cache check depend on it.
    ASSERT_TRUE(std::regex_match(build.out, match, std::regex(R"(entries (\d+) bytes (\d+) skipped (\d+)\n)")))
        << build.out;
    const std::vector<uint8_t> built = TestSupport::ReadFileBytes(folder.Path() / "built.dat");
    EXPECT_EQ(std::to_string(built.size()), match[2].str());
    EXPECT_TRUE(built == TestSupport::ReadFileBytes(content / "ShaderCache.dat"))
        << "content/files/ShaderCache.dat is stale: rebuild it with dkrshader cache build";
    // Each skipped shader is said once on the error stream.
    EXPECT_EQ(std::to_string(std::count(build.err.begin(), build.err.end(), '\n')), match[3].str());
    const Result check = Dkrshader({"cache", "check", (folder.Path() / "built.dat").string()});
    // The finished file goes back through the checker, which must count as many sound records as
    // the build said it wrote.
    EXPECT_EQ(check.out, "ok " + match[1].str() + "\n");

    // The shadow projection broken in a copy of the content.
    std::filesystem::copy(content / "Shaders", folder.Path() / "Shaders", std::filesystem::copy_options::recursive);
    const auto shadows = folder.Path() / "Shaders" / "Renderer" / "Shadows.ffx";
    std::vector<uint8_t> bytes = TestSupport::ReadFileBytes(shadows);
    // Both texts are 24 characters long, so the replacement fits over the original without moving
    // the rest of the file. Keep the lengths equal when changing either; the loop below also uses
    // the one length for both.
    const std::string from = "oDepth = oPosition.zzzw;", to = "oDepth = undeclared_xyz;";
    std::vector<uint8_t> wideFrom, wideTo;
    // The shader file holds two bytes per character, the low one first, so each ASCII letter
    // becomes itself and a zero: 24 characters give 48 bytes to search for.
    for (size_t i = 0; i < from.size(); ++i) {
        wideFrom.insert(wideFrom.end(), {uint8_t(from[i]), 0});
        wideTo.insert(wideTo.end(), {uint8_t(to[i]), 0});
    }
    const auto at = std::search(bytes.begin(), bytes.end(), wideFrom.begin(), wideFrom.end());
    // Has to stop the test here: copying to the end of the vector would write past it. If the
    // shader's wording changes, this is the line that fails.
    ASSERT_NE(at, bytes.end());
    std::copy(wideTo.begin(), wideTo.end(), at);
    TestSupport::WriteFileBytes(shadows, bytes);
    const Result broken = Dkrshader({"compile-all", folder.Path().string(), "--sm2"});
    EXPECT_EQ(broken.status, 1);
    std::istringstream lines(broken.out);
    std::string first;
    std::getline(lines, first);
    // getline removed the line break that the pattern requires, so it is put back.
    first += "\n";
    ASSERT_TRUE(std::regex_match(first, match, compiledLine)) << first;
    const size_t failed = std::stoul(match[2].str());
    EXPECT_GT(failed, 0u);
    size_t listed = 0;
    // The lines after the totals name one failed program each. Requiring the undeclared name in
    // every one shows that the failures come from the line broken here and not from something
    // else.
    for (std::string line; std::getline(lines, line); ++listed) {
        EXPECT_EQ(line.rfind("failed ", 0), 0u) << line;
        EXPECT_NE(line.find("undeclared_xyz"), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
    // The total and the list are produced by the same run and must agree, so no failure is counted
    // without being named.
    EXPECT_EQ(listed, failed);
}

// Keeps two kinds of failure apart for scripts: status 1 with an "error" line on standard output
// when the content is at fault, and status 2 with the usage text on the error stream when the
// command line is.
TEST(Dkrshader, ContentErrorsExitOneAndBadUsageTwo)
{
    ShaderFixtures::WorkFolder folder;
    // The file ends just after the opening braces' place in the parameter list, so the parser runs
    // out of text there. The message has to name the file, since a run reads several.
    folder.WriteFragmentFiles({{"Common", kCommon}, {"Grass", "FRAGMENT {{"}});
    const Result parse = Dkrshader({"parse", folder.Path().string()});
    EXPECT_EQ(parse.status, 1);
    EXPECT_EQ(parse.out, "error Shaders/Renderer/Grass.ffx: Unexpected end of file reading parameter list.\n");

    // Writes the files again without Grass, so that its parse error does not come before the one
    // looked for here.
    folder.WriteFragmentFiles({{"Common", kCommon}});
    const Result missing = Dkrshader({"hlsl", folder.Path().string(), "p", "coloured", "absent"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "error Fragment absent was not found.\n");
    // The same command without the absent name succeeds, which shows that the name alone caused
    // the failure above.
    const Result block = Dkrshader({"hlsl", folder.Path().string(), "p", "coloured"});
    EXPECT_EQ(block.status, 0) << block.out;

    // Covers too few and too many arguments: no command at all, `--macro` without its value, `key`
    // and `hlsl` without fragments, `cache find` without a key, an unknown command, and `features`
    // with an argument it does not take.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"parse"},
                                               {"key", folder.Path().string(), "vs_3_0"},
                                               {"key", folder.Path().string(), "vs_3_0", "--macro"},
                                               {"cache", "find", "x"},
                                               {"hlsl", folder.Path().string(), "p"},
                                               {"compile"},
                                               {"features", "x"},
                                               {"cache", "check"},
                                               {"feature", "Expand"}}) {
        const Result r = Dkrshader(args);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_NE(r.err.find("usage: dkrshader"), std::string::npos);
    }
}

}  // namespace
}  // namespace Renderer
