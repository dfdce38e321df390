/*
 * Parses edge types from small in-memory files and checks the fields read, the error messages, and
 * the two questions asked of a loaded edge: whether it is chiral and whether it connects to
 * another. Edges may be virtual, which means they name two inner edges that are loaded along with
 * them. The fixture registers the ground types and basic edges first, because loading an edge
 * resolves the paths in its text.
 */
#include "terrain/EdgeType.h"

#include <gtest/gtest.h>

#include "terrain/TerrainFixture.h"

using namespace Terrain;
using TerrainTest::ErrorOf;

namespace {

// Holds the edges that the tests build on. Plain and chiral have a.gt on both sides and differ
// only in the chirality number, while other has b.gt on both sides. Each test adds its own files
// before it gets them.
class EdgeTypes : public ::testing::Test {
protected:
    EdgeTypes()
    {
        files_.Add(L"Metadata/a.gt", L"A");
        files_.Add(L"Metadata/b.gt", L"B");
        // After the name come the two ground types, the chirality, the size and the edge flag.
        files_.Add(L"Metadata/plain.et", L"Plain Metadata/a.gt Metadata/a.gt 0 1 0");
        files_.Add(L"Metadata/chiral.et", L"Chiral Metadata/a.gt Metadata/a.gt 1 1 0");
        files_.Add(L"Metadata/other.et", L"Other Metadata/b.gt Metadata/b.gt 0 1 0");
    }
    EdgeTypeHandle Get(const std::wstring& path) { return GetEdgeTypeResource(path); }
    void Add(const std::wstring& path, const std::wstring& text) { files_.Add(path, text); }

    TerrainTest::PackedFiles files_;
};

}  // namespace

TEST_F(EdgeTypes, PlainEdgesAndTheirOptionalTail)
{
    // With the numbers left out, size is 1 and chirality 0, and a wildcard leaves the ground type
    // unset.
    Add(L"Metadata/StoneWall.et", L"StoneWall wildcard wildcard");
    Add(L"Metadata/quoted.et", L"Quoted \"Metadata/a.gt\" Metadata/b.gt 0 3 1");
    // The tail after the edge flag is up to two numbers and then a third ground type. These three
    // files give none, two and one of the numbers, and a number left out reads as 0.
    Add(L"Metadata/path.et", L"Tail Metadata/a.gt Metadata/b.gt 0 1 1 Metadata/b.gt");
    Add(L"Metadata/flags.et", L"Tail Metadata/a.gt Metadata/b.gt 0 1 0 1 0 Metadata/a.gt");
    Add(L"Metadata/one.et", L"Tail Metadata/a.gt Metadata/b.gt 0 1 0 1 Metadata/a.gt");

    const EdgeTypeHandle wall = Get(L"Metadata/StoneWall.et");
    EXPECT_EQ(wall->data.size, 1u);
    EXPECT_EQ(wall->data.chiral, 0u);
    EXPECT_FALSE(wall->data.groundTypeA);
    EXPECT_EQ(wall->data.wall, 1);
    EXPECT_EQ(wall->data.isVirtual + wall->data.edgeFlag + wall->data.optionalFlag1 + wall->data.optionalFlag2, 0);

    const EdgeTypeHandle quoted = Get(L"Metadata/quoted.et");
    EXPECT_EQ(quoted->data.groundTypeA, GetGroundTypeResource(L"Metadata/a.gt"));
    EXPECT_EQ(quoted->data.size, 3u);
    EXPECT_EQ(quoted->data.edgeFlag, 1);
    EXPECT_EQ(quoted->data.wall, 0);

    const EdgeTypeHandle path = Get(L"Metadata/path.et");
    EXPECT_EQ(path->data.optionalFlag1 + path->data.optionalFlag2, 0);
    EXPECT_EQ(path->data.thirdGroundType, GetGroundTypeResource(L"Metadata/b.gt"));
    const EdgeTypeHandle flags = Get(L"Metadata/flags.et");
    EXPECT_EQ(flags->data.optionalFlag1, 1);
    EXPECT_EQ(flags->data.optionalFlag2, 0);
    EXPECT_EQ(flags->data.thirdGroundType, GetGroundTypeResource(L"Metadata/a.gt"));
    const EdgeTypeHandle one = Get(L"Metadata/one.et");
    EXPECT_EQ(one->data.optionalFlag1, 1);
    EXPECT_EQ(one->data.thirdGroundType, GetGroundTypeResource(L"Metadata/a.gt"));
}

TEST_F(EdgeTypes, EveryMessage)
{
    // Sizes 1 and 3 load elsewhere in these tests, but 2 is refused. A virtual edge needs six
    // values after the keyword: a path and a chirality for each inner edge, then two numbers. One
    // case stops after the first inner edge and the next lacks only the last number.
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"Name", "Unexpected end of file when expecting filename of ground type or \"wildcard\"."},
        {L"Name wildcard", "Unexpected end of file when expecting filename of ground type or \"wildcard\"."},
        {L"Name wildcard wildcard 0 2", "Bad edge size"},
        {L"Name wildcard wildcard 0 1 0 virtual Metadata/plain.et 0", "Unable to load virtual terrain edge type data."},
        {L"Name wildcard wildcard 0 1 0 virtual Metadata/plain.et 0 Metadata/plain.et 0 5",
         "Unable to load virtual terrain edge type data."},
        {L"Name wildcard wildcard 0 1 0 virtual Metadata/t.et 0 Metadata/plain.et 0 1 2",
         "Inner split edge 1 is the same edge as the parent"},
        {L"Name wildcard wildcard 0 1 0 virtual Metadata/plain.et 0 Metadata/t.et 0 1 2",
         "Inner split edge 2 is the same edge as the parent"},
    };
    for (const auto& [text, message] : cases) {
        std::wistringstream in(text);
        // The path passed to Read is the parent's own name, so an inner edge called Metadata/t.et
        // is the edge itself.
        EXPECT_EQ(ErrorOf([&] { EdgeType::Read(in, L"Metadata/t.et"); }), "\"Metadata/t.et\": " + std::string(message))
            << message;
    }
    std::wistringstream failed(L"x");
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(ErrorOf([&] { EdgeType::Read(failed, L"e.et"); }), "\"e.et\": Unable to open file");
}

// Loading x loads its first inner edge y, whose second inner edge is x again, still being loaded.
// The message belongs to y, the file in which the loop closes, and lists the whole chain.
TEST_F(EdgeTypes, AChainOfInnerEdgesThatLoopsBackIsRefused)
{
    Add(L"Metadata/x.et", L"X wildcard wildcard 0 1 0 virtual Metadata/y.et 0 Metadata/plain.et 0 1 2");
    Add(L"Metadata/y.et", L"Y wildcard wildcard 0 1 0 virtual Metadata/plain.et 0 Metadata/x.et 0 1 2");
    EXPECT_EQ(ErrorOf([&] { Get(L"Metadata/x.et"); }),
              "\"Metadata/y.et\": Inner split edge 2 loops back: Metadata/x.et -> Metadata/y.et -> Metadata/x.et");
    // The failed load leaves no y behind in the resource manager for a later lookup to find.
    EXPECT_EQ(Resource::GetDefaultResourceManager().Find(L"Metadata/y.et"), nullptr);
}

// A plain edge is chiral if its number says so or its two sides differ, a wildcard against a
// ground type included. The virtual edges here have equal sides and the number 0, so their inner
// edges decide. Two different inner edges make it chiral. One chiral edge used twice does so with
// equal chiralities (1 and 1) but not with opposite ones (1 and 0), and a plain edge used twice
// does not.
TEST_F(EdgeTypes, ChiralityTruthTable)
{
    Add(L"Metadata/sides.et", L"Sides Metadata/a.gt Metadata/b.gt 0 1 0");
    Add(L"Metadata/half.et", L"Half Metadata/a.gt wildcard 0 1 0");
    Add(L"Metadata/v_same.et", L"V Metadata/a.gt Metadata/a.gt 0 1 0 virtual Metadata/chiral.et 1 Metadata/chiral.et 1 0 0");
    Add(L"Metadata/v_flip.et", L"V Metadata/a.gt Metadata/a.gt 0 1 0 virtual Metadata/chiral.et 1 Metadata/chiral.et 0 0 0");
    Add(L"Metadata/v_plain.et", L"V Metadata/a.gt Metadata/a.gt 0 1 0 virtual Metadata/plain.et 0 Metadata/plain.et 0 0 0");
    Add(L"Metadata/v_mixed.et", L"V Metadata/a.gt Metadata/a.gt 0 1 0 virtual Metadata/plain.et 0 Metadata/other.et 0 0 0");
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"Metadata/plain.et", false}, {L"Metadata/chiral.et", true}, {L"Metadata/sides.et", true},
        {L"Metadata/half.et", true},   {L"Metadata/v_same.et", true}, {L"Metadata/v_flip.et", false},
        {L"Metadata/v_plain.et", false}, {L"Metadata/v_mixed.et", true},
    };
    for (const auto& [path, chiral] : cases) EXPECT_EQ(Get(path)->data.IsChiral(), chiral) << path;
}

// An edge connects to itself, and a virtual edge connects to either of its inner edges. Two
// virtual edges connect if they share an inner edge: v1 (plain, chiral) and v2 (other, plain)
// share plain, while v1 and v3 (other, other) share nothing.
TEST_F(EdgeTypes, ConnectionTruthTableAndTheWildcard)
{
    Add(L"Metadata/v1.et", L"V1 wildcard wildcard 0 1 0 virtual Metadata/plain.et 0 Metadata/chiral.et 0 0 0");
    Add(L"Metadata/v2.et", L"V2 wildcard wildcard 0 1 0 virtual Metadata/other.et 0 Metadata/plain.et 0 0 0");
    Add(L"Metadata/v3.et", L"V3 wildcard wildcard 0 1 0 virtual Metadata/other.et 0 Metadata/other.et 0 0 0");
    Add(L"Metadata/wild.et", L"WildcardEdge wildcard wildcard");
    const EdgeTypeHandle plain = Get(L"Metadata/plain.et");
    const EdgeTypeHandle chiral = Get(L"Metadata/chiral.et");
    const EdgeTypeHandle other = Get(L"Metadata/other.et");
    const EdgeTypeHandle v1 = Get(L"Metadata/v1.et");
    const EdgeTypeHandle v2 = Get(L"Metadata/v2.et");
    const EdgeTypeHandle v3 = Get(L"Metadata/v3.et");
    // The cases refer to the handles above, which must outlive the table.
    struct Case {
        const EdgeTypeHandle& a;
        const EdgeTypeHandle& b;
        bool connect;
    };
    const Case cases[] = {
        {plain, plain, true}, {plain, other, false}, {v1, plain, true},  {v1, chiral, true}, {v1, other, false},
        {other, v2, true},    {chiral, v2, false},   {v1, v2, true},     {v2, v1, true},     {v1, v3, false},
        {v3, v2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EdgeTypesConnect(c.a, c.b), c.connect) << c.a->data.name << " " << c.b->data.name;
    EXPECT_TRUE(IsWildcardOrUnsetEdge(Get(L"Metadata/wild.et")));
    EXPECT_TRUE(IsWildcardOrUnsetEdge(EdgeTypeHandle()));
    EXPECT_FALSE(IsWildcardOrUnsetEdge(plain));
    // These are the numbers written beside the inner edges in v1, both 0, although the second
    // inner edge is itself chiral.
    EXPECT_EQ(v1->data.innerChiralityA + v1->data.innerChiralityB, 0);
}
