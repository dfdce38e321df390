// Stat source phrases name passive skills from the graph's rows.
#include "PassiveFixture.h"
#include "actions/StatSourceNames.h"

#include <gtest/gtest.h>

namespace {

using namespace PassiveTests;

TEST(StatSourceNames, PassiveSourcesReadTheSkillsNameFromTheGraph)
{
    PassiveTables tables;
    Resource::ResourceManager manager;
    const Actions::ObjectStatSourceNames names(Actions::PassiveSkillGraphHandle(manager.Add(MakeGraph())), nullptr);
    const Actions::ObjectStatSourceNames noGraph({}, nullptr);
    const Stats::StatSourceDescriber described(&names), bare(&noGraph);
    struct Case {
        uint32_t id;
        const wchar_t* phrase;
    };
    const Case cases[] = {
        {13, L"your Name of c passive skill"},
        // A node the file never places is still a passive skill of the graph.
        {99, L"your Name of lonely passive skill"},
        // The root's row is no passive skill; 555 is no row at all.
        {0, L"your <unknown skill> passive skill"},
        {555, L"your <unknown skill> passive skill"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(described.DescribeStatSource({3, c.id}), c.phrase) << c.id;
        EXPECT_EQ(bare.DescribeStatSource({3, c.id}), L"your <unknown skill> passive skill") << c.id;
    }
    // Without a Life no buff has a name.
    EXPECT_EQ(described.DescribeStatSource({2, 1}), L"the <unknown buff> buff");
}

}  // namespace
