// Shader keys and the prebuilt cache table: what enters a key, lookups, and damaged files.
#include <gtest/gtest.h>

#include "ShaderFixtures.h"
#include "platform/Bytes.h"
#include "platform/Text.h"
#include "shaders/ShaderCache.h"
#include "shaders/ShaderKey.h"

#include <lz4.h>

namespace Renderer {
namespace {

using ShaderFixtures::Parse;

// Pins how shader keys are computed, how shader requests read as text, and how the prebuilt table
// answers lookups. The key tests parse small fragment texts into tables and compare
// ComputeShaderKey with a digest assembled by hand or with its own result for changed input. The
// table tests run the other way round: they build file bytes, from a map of codes or field by
// field, hand them to ShaderCacheFile and look keys up as hex text. A lookup's result points into
// a buffer that the table reuses, so a test that needs the bytes after another Find copies them
// first.
Utility::Sha256Digest Digest(std::wstring_view hex)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Platform::BytesFromHex(Platform::Utf8FromWide(hex), bytes));
    Utility::Sha256Digest digest{};
    std::copy(bytes.begin(), bytes.end(), digest.begin());
    return digest;
}

std::wstring Hex(const Utility::Sha256Digest& digest)
{
    return Platform::WideFromUtf8(Platform::HexFromBytes(digest));
}

// The pattern repeats every 21 bytes (7 times 3), so it compresses well, and byte 0 equals the
// seed, so codes with different seeds differ from the first byte on. The cast wraps sums past 255.
std::vector<uint8_t> Code(size_t size, uint8_t seed)
{
    std::vector<uint8_t> code(size);
    for (size_t i = 0; i < size; ++i) code[i] = static_cast<uint8_t>(seed + (i % 7) * (i % 3));
    return code;
}

TEST(ShaderKey, IsTheDigestOfNamesFileDigestsMacrosProfileAndFlags)
{
    // Parse order fixes the indices used below: One.ffx is files[0] and Two.ffx is files[1].
    FragmentTables tables;
    Parse(tables, "FRAGMENT a {{ }} FRAGMENT b {{ }}", L"One.ffx");
    Parse(tables, "FRAGMENT c {{ }}", L"Two.ffx");
    const ShaderMacroTable macros = {{"OPAQUE", ""}, {"LEVEL", "2"}};

    Utility::Sha256Context context;
    const auto add = [&context](std::string_view text) {
        Utility::Sha256Update(context, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    };
    // Each fragment adds its name and then the digest of the whole file that holds it, in list
    // order. "c" therefore brings in Two.ffx before "a" brings in One.ffx, and swapping the names
    // gives another key.
    add("c");
    Utility::Sha256Update(context, tables.files[1].digest);
    add("a");
    Utility::Sha256Update(context, tables.files[0].digest);
    add("LEVEL2OPAQUE");  // by the names' bytes, whatever the insertion order
    add("vs_3_0");
    // The flags enter last as four bytes, 0x8000 in little-endian order. ComputeShaderKey takes no
    // flags argument, so a change to that value inside it would invalidate the expected key here.
    Utility::Sha256Update(context, std::vector<uint8_t>{0x00, 0x80, 0x00, 0x00});
    Utility::Sha256Digest expected;
    Utility::Sha256Finish(context, expected);

    const std::wstring key = ComputeShaderKey(tables, {"c", "a"}, macros, "vs_3_0");
    EXPECT_EQ(key, Hex(expected));
    EXPECT_EQ(key.size(), 64u);
    EXPECT_NE(ComputeShaderKey(tables, {"a", "c"}, macros, "vs_3_0"), key);
    EXPECT_NE(ComputeShaderKey(tables, {"c", "a"}, macros, "vs_2_0"), key);
    EXPECT_NE(ComputeShaderKey(tables, {"c", "a"}, {{"OPAQUE", ""}}, "vs_3_0"), key);
    // The inner catch checks the message and rethrows, because EXPECT_THROW can only check the
    // type. "a" exists, so the error must come from the second name.
    EXPECT_THROW(
        {
            try {
                ComputeShaderKey(tables, {"a", "zz"}, macros, "vs_3_0");
            } catch (const ShaderCompileError& error) {
                EXPECT_STREQ(error.what(), "Fragment zz was not found.");
                throw;
            }
        },
        ShaderCompileError);
}

TEST(ShaderKey, EditingOneFileChangesExactlyItsUsersKeys)
{
    // Each call starts from fresh tables and gives three keys: one using only One.ffx, one using
    // both files, and one using only Two.ffx. Since a key holds file digests, changing x to y in
    // the second file must alter the last two and leave the first alone.
    const auto keys = [](const char* secondFile) {
        FragmentTables tables;
        Parse(tables, "FRAGMENT a {{ }} FRAGMENT b {{ }}", L"One.ffx");
        Parse(tables, secondFile, L"Two.ffx");
        return std::vector<std::wstring>{ComputeShaderKey(tables, {"a", "b"}, {}, "ps_3_0"),
                                         ComputeShaderKey(tables, {"a", "c"}, {}, "ps_3_0"),
                                         ComputeShaderKey(tables, {"c"}, {}, "ps_3_0")};
    };
    const std::vector<std::wstring> before = keys("FRAGMENT c {{ x }}");
    const std::vector<std::wstring> after = keys("FRAGMENT c {{ y }}");
    EXPECT_EQ(before[0], after[0]);
    EXPECT_NE(before[1], after[1]);
    EXPECT_NE(before[2], after[2]);
}

// A request's line (as the client logs a table miss and the table's list holds it) reads
// back as the same request; lines of another shape read as nothing.
TEST(ShaderRequest, ALineReadsBackAsItsRequestAndOtherShapesAsNothing)
{
    const ShaderRequest requests[] = {
        {"ps_3_0", "fixed_sd_lighting_pixel", {{"OPAQUE", ""}, {"SHADOW_MAPPING", ""}}, {"basic_texture", "output"}},
        {"vs_2_0", "decal_vertex", {}, {"projection"}},
        {"vs_3_0", "trail_vertex", {{"LEVEL", "2"}}, {"a", "b", "c"}},
    };
    for (const ShaderRequest& request : requests) {
        const std::string line = FormatShaderRequest(request);
        const std::optional<ShaderRequest> read = ParseShaderRequest(line);
        // Stops the test here on failure, since the lines below dereference the result.
        ASSERT_TRUE(read) << line;
        EXPECT_EQ(read->profile, request.profile) << line;
        EXPECT_EQ(read->entry, request.entry) << line;
        EXPECT_EQ(read->macros, request.macros) << line;
        EXPECT_EQ(read->fragments, request.fragments) << line;
    }
    // The dash holds the place of an empty macro list, which keeps the line at four fields
    // separated by single spaces.
    EXPECT_EQ(FormatShaderRequest(requests[1]), "vs_2_0 decal_vertex - projection");
    // In order: an empty line, no fragments, a doubled space, a macro with a value but no name, an
    // empty item between commas, and a trailing space.
    for (const char* bad : {"", "ps_3_0 entry -", "ps_3_0  entry - a", "ps_3_0 entry =1 a", "ps_3_0 entry A,,B a",
                            "ps_3_0 entry - a "})
        EXPECT_FALSE(ParseShaderRequest(bad)) << bad;
}

TEST(ShaderCacheFile, FindsExactlyItsKeysAndEachResultStaysUntilTheNextFind)
{
    std::map<Utility::Sha256Digest, std::vector<uint8_t>> codes;
    // Sizes run 100, 1000, 1900, 2800 and 3700 bytes, each under the digest of its one-byte index.
    for (uint8_t i = 0; i < 5; ++i) {
        Utility::Sha256Digest key = Utility::Sha256(&i, 1);
        codes[key] = Code(100 + 900 * i, i);
    }
    codes[Utility::Sha256("large", 5)] = Code(24000, 7);  // as large as this platform's shaders run
    codes[Utility::Sha256("big", 3)] = Code(65536, 9);    // past what a record states: left out
    ShaderCacheFile table(BuildShaderCacheFile(codes), L"ShaderCache.dat");
    EXPECT_EQ(table.Count(), 6u);

    for (const auto& [key, code] : codes) {
        const auto found = table.Find(Hex(key));
        if (code.size() > ShaderCacheFile::kMaxCodeSize) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_TRUE(std::equal(found->begin(), found->end(), code.begin(), code.end()));
    }
    const std::wstring first = Hex(codes.begin()->first);
    // Steps back two from the end, so this is the second highest key. Both lookups below are
    // dereferenced unchecked, so neither key may belong to the oversized entry that the table
    // leaves out.
    const std::wstring last = Hex(std::prev(codes.end(), 2)->first);
    const std::span<const uint8_t> a = *table.Find(first);
    const std::vector<uint8_t> kept(a.begin(), a.end());
    const std::span<const uint8_t> b = *table.Find(last);
    // One decode buffer: the second lookup overwrote the first result.
    EXPECT_EQ(a.data(), b.data());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), codes.begin()->second.begin(), codes.begin()->second.end()));

    // Differs from a stored key only in the lowest bit of the last byte, so a lookup that compared
    // fewer than all 32 bytes would wrongly hit.
    Utility::Sha256Digest absent = codes.begin()->first;
    absent[31] ^= 1;
    EXPECT_FALSE(table.Find(Hex(absent)));
    EXPECT_FALSE(table.Find(L"not a key"));
    EXPECT_FALSE(table.Find(std::wstring(64, L'F')));
}

TEST(ShaderCacheFile, AnEmptyTableNeverHitsAndOneRecordHitsOnlyItsKey)
{
    EXPECT_FALSE(ShaderCacheFile().Find(std::wstring(64, L'0')));
    EXPECT_FALSE(ShaderCacheFile(BuildShaderCacheFile({}), L"c").Find(std::wstring(64, L'0')));

    // With a single record a search ends at it from either side, so only a full comparison tells
    // the keys apart. 0f and 11 are the direct neighbours of 10; 00 and ff lie far below and
    // above.
    const Utility::Sha256Digest key = Digest(std::wstring(62, L'0') + L"10");
    ShaderCacheFile one(BuildShaderCacheFile({{key, Code(40, 3)}}), L"c");
    EXPECT_TRUE(one.Find(Hex(key)));
    for (const wchar_t* other : {L"0f", L"11", L"00", L"ff"}) {
        EXPECT_FALSE(one.Find(std::wstring(62, L'0') + other)) << other;
    }
}

// One record for key 00..00, fields as given, and the data area.
std::vector<uint8_t> HandMade(int32_t version, int32_t count, uint32_t offset, uint16_t size,
                              const std::vector<uint8_t>& data)
{
    // The header takes 8 bytes and the record 38 (32 key, 4 offset, 2 size), so data starts at
    // byte 46. The count is written as given while one record always follows, which lets a caller
    // state a count that does not match. Offsets are relative to the data area: the intact file
    // uses 0.
    Platform::ByteWriter out;
    out.I32(version);
    out.I32(count);
    out.Zeros(32);
    out.U32(offset);
    out.U16(size);
    out.Bytes(data);
    return out.Take();
}

TEST(ShaderCacheFile, DamagedFilesMissOrFailClearlyAndNeverReadOutside)
{
    const std::vector<uint8_t> code = Code(300, 1);
    std::vector<uint8_t> block(LZ4_compressBound(300));
    block.resize(LZ4_compress_default(reinterpret_cast<const char*>(code.data()), reinterpret_cast<char*>(block.data()),
                                      300, static_cast<int>(block.size())));
    const std::wstring key(64, L'0');
    // The intact file must hit first; otherwise the misses below would prove nothing about the
    // damage.
    ASSERT_TRUE(ShaderCacheFile(HandMade(2, 1, 0, 300, block), L"c").Find(key));

    try {
        ShaderCacheFile(HandMade(3, 1, 0, 300, block), L"c");
        ADD_FAILURE() << "version 3 must fail";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Bad header version for ShaderCache");
    }
    // Three bytes cannot fill the four-byte version field, so construction itself throws.
    EXPECT_THROW(ShaderCacheFile(std::vector<uint8_t>{2, 0, 0}, L"c"), Platform::ShortRead);

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<uint8_t> truncated(block.begin(), block.begin() + static_cast<long>(block.size() / 2));
    // These files all construct without an exception and fail only at lookup. Each differs from
    // the intact file in one respect: for instance, 301 asks for one byte more than the block
    // decodes to, and the bad offset starts one byte past the end of the data.
    const Case cases[] = {
        {"negative count", HandMade(2, -1, 0, 300, block)},
        {"records past the end", HandMade(2, 2, 0, 300, block)},
        {"offset past the data", HandMade(2, 1, static_cast<uint32_t>(block.size() + 1), 300, block)},
        {"truncated block", HandMade(2, 1, 0, 300, truncated)},
        {"size larger than the block", HandMade(2, 1, 0, 301, block)},
    };
    for (const Case& c : cases) {
        ShaderCacheFile table(c.file, L"c");
        EXPECT_FALSE(table.Find(key)) << c.what;
    }
}

}  // namespace
}  // namespace Renderer
