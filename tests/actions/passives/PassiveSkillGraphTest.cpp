// The passive skill graph: nodes from the rows, layout and links from the ".psg" file,
// its errors, and the node description lines.
#include "PassiveFixture.h"
#include "Resource/Exception.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace PassiveTests;
using Actions::PassiveSkillNode;

// Builds passive skill graphs from the fixture's tables and file bytes and checks the nodes,
// groups and links that come out, the exceptions that bad files raise, and the description lines
// of a node. Each test puts the tables in the default manager first, because the graph takes its
// rows from them, and then loads the graph. NeighbourIds turns a node's neighbours into graph ids,
// in order and with duplicates kept, so the expected lists can be written as plain numbers.
std::vector<uint32_t> NeighbourIds(const PassiveSkillNode& node)
{
    std::vector<uint32_t> ids;
    for (const PassiveSkillNode* n : node.Neighbours()) ids.push_back(n->GraphId());
    return ids;
}

TEST(PassiveSkillGraph, NodesFollowTheRowsAndTheFilePlacesAndLinksThem)
{
    PassiveTables tables;
    const auto graph = MakeGraph();

    // The root, then every row but "ROOT" in table order.
    ASSERT_EQ(graph->Nodes().size(), 9u);
    EXPECT_TRUE(graph->Nodes()[0]->IsRoot());
    EXPECT_EQ(graph->Nodes()[1]->row->Id, L"warden_start");
    EXPECT_EQ(graph->Nodes()[8]->row->Id, L"stat_node");
    for (uint32_t i = 0; i < graph->Nodes().size(); ++i) EXPECT_EQ(graph->Nodes()[i]->index, i);
    // Id 0 and a null row reference are different questions: the id lookup gives null although the
    // table has a ROOT row with id 0, while the null reference gives the root node.
    EXPECT_EQ(graph->GetNode(0), nullptr);  // the root has no row, so no id
    EXPECT_EQ(graph->GetNode(Data::RowRef<Data::PassiveSkills_Row>()), &graph->Root());
    EXPECT_EQ(graph->FindRowById(13)->Id, L"c");
    EXPECT_FALSE(graph->FindRowById(555));
    EXPECT_EQ(graph->FindRowByText(L"s1")->GraphId, 21u);

    EXPECT_EQ(graph->SkillsPerOrbit(), (std::vector<uint32_t>{1, 6, 12}));
    ASSERT_EQ(graph->Groups().size(), 2u);
    const Actions::PassiveSkillGroup& second = *graph->Groups()[1];
    EXPECT_EQ(second.x, 100.0f);
    EXPECT_EQ(second.y, -50.0f);
    // The group's nodes sit on orbits 0, 1 and 2, so the first three flags are set and the last
    // two stay clear.
    EXPECT_EQ(std::vector<uint8_t>(second.orbitInUse, second.orbitInUse + 5), (std::vector<uint8_t>{1, 1, 1, 0, 0}));
    ASSERT_EQ(second.nodes.size(), 3u);
    EXPECT_EQ(second.nodes[2]->GraphId(), 30u);
    const PassiveSkillNode& c = *graph->GetNode(13);
    EXPECT_EQ(c.group, graph->Groups()[0]);
    EXPECT_EQ(c.orbit, 2u);
    EXPECT_EQ(c.orbitIndex, 3u);

    // Eight links in reading order; the one to 555 is dropped.
    ASSERT_EQ(graph->Links().size(), 8u);
    for (uint32_t i = 0; i < graph->Links().size(); ++i) EXPECT_EQ(graph->Links()[i].index, i);
    EXPECT_EQ(graph->Links()[6].first->GraphId(), 20u);
    // Links in (first ends), then links out (second ends); a and b name each other.
    EXPECT_EQ(NeighbourIds(graph->Root()), (std::vector<uint32_t>{10, 20}));
    // Node 11 is the second end of 10-11 and 12-11 and the first end of 11-12, which gives 10, 12,
    // then 12 again; duplicates are not merged.
    EXPECT_EQ(NeighbourIds(*graph->GetNode(11)), (std::vector<uint32_t>{10, 12, 12}));
    EXPECT_EQ(NeighbourIds(*graph->GetNode(12)), (std::vector<uint32_t>{11, 13, 11}));
    EXPECT_EQ(NeighbourIds(*graph->GetNode(21)), (std::vector<uint32_t>{20, 30}));

    // A row the file never places keeps its node.
    const PassiveSkillNode& lonely = *graph->GetNode(99);
    EXPECT_EQ(lonely.group, nullptr);
    EXPECT_EQ(lonely.orbit, 0u);
    EXPECT_EQ(lonely.orbitIndex, 0u);
    EXPECT_TRUE(lonely.Neighbours().empty());
}

TEST(PassiveSkillGraph, BadFilesFailNamingTheFile)
{
    PassiveTables tables;
    // Drops bytes from the end of a valid file, so what comes before the cut still reads
    // correctly.
    const auto cut = [](size_t drop) {
        std::vector<uint8_t> bytes = Actions::WritePassiveSkillGraph(SampleFile());
        bytes.resize(bytes.size() - drop);
        return bytes;
    };
    // Changes the structure before it is written, so the bytes stay well formed and just the
    // edited value is wrong.
    const auto edited = [](auto edit) {
        Actions::PsgFile file = SampleFile();
        edit(file);
        return Actions::WritePassiveSkillGraph(file);
    };
    // A group count far beyond the bytes left: checked before anything is made.
    std::vector<uint8_t> hugeCount = edited([](Actions::PsgFile& f) { f.groups.clear(); });
    // With no groups the count is the last four bytes, low byte first. Setting the first and last
    // of them turns 0 into 0x7F0000FF, which is still positive as a signed number.
    hugeCount[hugeCount.size() - 4] = 0xFF;
    hugeCount[hugeCount.size() - 1] = 0x7F;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::wstring message;
    };
    const std::wstring missing(Actions::PsgMissingData);
    // An id that no row has is fatal on a placed node, though the same 555 in the root's links is
    // just dropped. Orbit 5 is refused, and its number ends the message.
    const Case cases[] = {
        {"version 3", edited([](Actions::PsgFile& f) { f.version = 3; }), L"Expected version 2 but found version 3"},
        {"empty", {}, std::wstring(Actions::PsgTooSmall)},
        {"cut inside a group", cut(6), missing},
        {"cut in the orbit counts", {2, 3, 1}, missing},
        {"group count beyond the bytes", hugeCount, missing},
        {"unknown node id", edited([](Actions::PsgFile& f) { f.groups[1].nodes[0].graphId = 555; }),
         std::wstring(Actions::PsgUnknownSkill)},
        {"the ROOT row's id", edited([](Actions::PsgFile& f) { f.groups[1].nodes[0].graphId = 0; }),
         std::wstring(Actions::PsgUnknownSkill)},
        {"orbit 5", edited([](Actions::PsgFile& f) { f.groups[0].nodes[3].orbit = 5; }),
         std::wstring(Actions::PsgBadOrbit) + L"5"},
    };
    for (const Case& c : cases) {
        try {
            Actions::PassiveSkillGraph graph(L"Metadata/PassiveSkillGraph.psg", nullptr, c.bytes);
            ADD_FAILURE() << c.what << " loaded";
        } catch (const Resource::Exception& error) {
            EXPECT_EQ(error.Name(), L"Metadata/PassiveSkillGraph.psg") << c.what;
            EXPECT_EQ(error.Details(), c.message) << c.what;
        }
    }

    try {
        // Without a byte vector the constructor has to open the named file itself.
        Actions::PassiveSkillGraph graph(L"Metadata/NoSuchGraph.psg", nullptr);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const Resource::Exception& error) {
        EXPECT_EQ(error.Name(), L"Metadata/NoSuchGraph.psg");
        EXPECT_EQ(error.Details(), Actions::PsgCannotOpen);
    }
}

TEST(PassiveSkillGraph, DescriptionLinesComeFromTheNodesFirstFourStats)
{
    PassiveTables tables;
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    std::wistringstream text(L"\"passive\"\r\n"
                             L"description 1 strength 1 # \"%1% to Strength\"\r\n"
                             L"description 1 maximum_life 1 # \"%1% to maximum Life\"\r\n");
    // Added to the default manager under the path the nodes use, so GetDescriptionLines finds this
    // text. The handle is held to the end of the test.
    Stats::StatDescriptionFileHandle descriptions(manager.Add(std::make_unique<Stats::StatDescriptionFile>(
        std::wstring(Actions::PassiveSkillStatDescriptionsPath), &manager, text)));
    const auto graph = MakeGraph();

    // Slot 0: strength 5; slot 1: no stat row (7 goes to stat 1235, which has no text);
    // slot 2: maximum life 0, left out.
    EXPECT_EQ(graph->GetNode(30)->GetDescriptionLines(), (std::vector<std::wstring>{L"5 to Strength"}));
    EXPECT_TRUE(graph->GetNode(11)->GetDescriptionLines().empty());
}

}  // namespace
