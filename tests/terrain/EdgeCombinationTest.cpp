/*
 * Reads tables that name the edge resulting from a pair of edges, then looks pairs up in either
 * order. The tests parse text from memory and compare either the answer or the whole error
 * message, which starts with the quoted file name.
 */
#include "terrain/EdgeCombination.h"

#include <gtest/gtest.h>

#include <sstream>

#include "terrain/TerrainFixture.h"

using namespace Terrain;
using TerrainTest::ErrorOf;

namespace {

EdgeCombinationTable Read(const std::wstring& text)
{
    std::wistringstream in(text);
    return EdgeCombinationTable::Read(in, L"combos.ecf");
}

}  // namespace

TEST(EdgeCombination, BothOrdersOfEveryPairAndTheEmptyAnswer)
{
    // The third entry repeats the first pair reversed and replaces its c.et with f.et. Quoted
    // names need no space between them, and the unquoted word at the end stops the reading without
    // an error.
    const EdgeCombinationTable table =
        Read(L"version 1\r\n\"a.et\" \"b.et\" \"c.et\"\r\n\"a.et\"\"d d.et\"  \"e.et\"\r\n\"b.et\" \"a.et\" \"f.et\" end");
    EXPECT_EQ(FindEdgeCombination(L"a.et", L"b.et", table), L"f.et");
    EXPECT_EQ(FindEdgeCombination(L"b.et", L"a.et", table), L"f.et");
    EXPECT_EQ(FindEdgeCombination(L"d d.et", L"a.et", table), L"e.et");
    // Names are compared with case, so A.et is unknown and gives the empty answer.
    EXPECT_EQ(FindEdgeCombination(L"A.et", L"b.et", table), L"");
    EXPECT_TRUE(Read(L"version 1").combinations.empty());
    EXPECT_EQ(FindEdgeCombination(L"a.et", L"b.et", Read(L"version 1")), L"");
}

TEST(EdgeCombination, EveryMessage)
{
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"", "Bad start of file"},
        {L"Version 1", "Bad start of file"},
        {L"version 2", "Invalid version number"},
        {L"version 1 \"a.et\"", "Could not read second input filename in ECF"},
        {L"version 1 \"a.et\" b.et \"c.et\"", "Could not read second input filename in ECF"},
        {L"version 1 \"a.et\" \"b.et", "Could not read second input filename in ECF"},
        {L"version 1 \"a.et\" \"b.et\" \"c.et", "Could not read output filename in ECF"},
        {L"version 1 \"a.et\" \"b.et\"", "Could not read output filename in ECF"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(ErrorOf([&, text = text] { Read(text); }), "\"combos.ecf\": " + std::string(message)) << message;
    std::wistringstream failed(L"");
    // A stream that has already failed counts as a missing file, unlike an empty one, which is a
    // bad start.
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(ErrorOf([&] { EdgeCombinationTable::Read(failed, L"x.ecf"); }),
              "\"x.ecf\": Could not find file \"x.ecf\".");
}
