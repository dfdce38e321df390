#include "terrain/outdoor/NodeLists.h"

#include <gtest/gtest.h>

#include "GeneratorFixture.h"

using namespace OutdoorTest;
using namespace Terrain::Generation::Outdoor;

namespace {

class Classification : public Generator {
protected:
    // The list a node went to: "virtual", "plain", "special", "described" or "none".
    static std::string ListOf(const NodeLists& lists, const OutdoorNode& node)
    {
        const auto in = [&](const std::vector<OutdoorNode*>& list) {
            return std::find(list.begin(), list.end(), &node) != list.end();
        };
        if (in(lists.virtualNodes)) return "virtual";
        if (in(lists.plainNodes)) return "plain";
        if (in(lists.specialNodes)) return "special";
        if (in(lists.describedNodes)) return "described";
        return "none";
    }
};

}  // namespace

TEST_F(Classification, EachNodeGoesToTheListOfWhatItNeeds)
{
    // A 30 x 30 graph: cells are 23 units; the centre is far from every border.
    const int32_t mid = 15 * 23;
    struct Expect {
        OutdoorNode* node;
        const char* list;
        bool virtualEdge;
    };
    std::vector<Expect> expected;
    const auto far = [&] { return &Node(mid + 5, mid + 5); };

    OutdoorNode& typed = Node(mid, mid);
    typed.type = L"shrine";
    expected.push_back({&typed, "special", false});
    OutdoorNode& described = Node(mid, mid);
    described.descriptions = {L"flowers"};
    expected.push_back({&described, "described", false});
    expected.push_back({&Node(mid, mid), "none", false});

    // One edge: 27 x 23 lies 2 cells from the right border of 30: a border end node on
    // a size-3 edge type, not on a size-1 one.
    OutdoorNode& nearWide = Node(27 * 23, mid);
    Edge(nearWide, *far(), L"big");
    expected.push_back({&nearWide, "plain", false});
    OutdoorNode& nearNarrow = Node(27 * 23, mid);
    Edge(nearNarrow, *far(), L"path");
    expected.push_back({&nearNarrow, "none", false});
    OutdoorNode& atTop = Node(mid, 10);
    Edge(atTop, *far(), L"path");
    expected.push_back({&atTop, "plain", false});
    OutdoorNode& roadEnd = Node(mid, mid);
    Edge(roadEnd, *far(), L"road");
    expected.push_back({&roadEnd, "virtual", true});

    // Two edges: same type means no node tile; different types a plain one.
    OutdoorNode& bend = Node(mid, mid);
    Edge(bend, *far(), L"path");
    Edge(*far(), bend, L"path");
    expected.push_back({&bend, "none", false});
    OutdoorNode& change = Node(mid, mid);
    Edge(change, *far(), L"path");
    Edge(change, *far(), L"river");
    expected.push_back({&change, "plain", false});

    // Three edges, one of them virtual.
    OutdoorNode& junction = Node(mid, mid);
    Edge(junction, *far(), L"path");
    Edge(junction, *far(), L"road");
    Edge(junction, *far(), L"river");
    expected.push_back({&junction, "virtual", true});
    OutdoorNode& plainJunction = Node(mid, mid);
    for (int i = 0; i < 4; ++i) Edge(plainJunction, *far(), L"path");
    expected.push_back({&plainJunction, "plain", false});

    NodeLists lists(MakeGenerator());
    for (const Expect& e : expected) {
        SCOPED_TRACE(IndexOf(e.node));
        EXPECT_EQ(ListOf(lists, *e.node), e.list);
        EXPECT_EQ(e.node->hasVirtualEdge, e.virtualEdge ? 1 : 0);
    }
    // Lists keep node order; the far ends with one plain edge are in none.
    EXPECT_EQ(lists.plainNodes, (std::vector<OutdoorNode*>{&nearWide, &atTop, &change, &plainJunction}));
    // The far ends of both roads are virtual one-edge nodes too.
    EXPECT_EQ(lists.virtualNodes.size(), 4u);
    EXPECT_TRUE(lists.tilelessVirtualNodes.empty());
    EXPECT_EQ(lists.generator, generator_.get());
}
