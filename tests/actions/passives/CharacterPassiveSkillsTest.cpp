// A character's passive allocation: applying the server's list, the listeners, and the
// allocate and refund rules over the fixture graph.
#include "PassiveFixture.h"
#include "actions/CharacterPassiveSkills.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace PassiveTests;
using Actions::CharacterPassiveSkills;

class Recorder : public Actions::CharacterPassiveSkillsListener {
public:
    void OnAllocated(CharacterPassiveSkills&, const Actions::PassiveSkillRow& node) override
    {
        heard.push_back("+" + std::to_string(node->GraphId));
    }
    void OnUnallocated(CharacterPassiveSkills&, const Actions::PassiveSkillRow& node) override
    {
        heard.push_back("-" + std::to_string(node->GraphId));
    }
    void OnPointsChanged(CharacterPassiveSkills&) override { heard.push_back("points"); }
    std::vector<std::string> heard;
};

class Passives : public ::testing::Test {
protected:
    void Use(const Actions::PsgFile& file)
    {
        graph_ = Actions::PassiveSkillGraphHandle(manager_.Add(MakeGraph(file)));
        skills_ = std::make_unique<CharacterPassiveSkills>(graph_);
        skills_->AddListener(&recorder_);
    }
    void SetUp() override { Use(SampleFile()); }
    void TearDown() override
    {
        skills_.reset();
        graph_.Release();
        Resource::CollectGarbage(0);
    }
    Actions::PassiveSkillRow Row(uint32_t id) const { return graph_->FindRowById(id); }
    // Sets the allocation; false when it raised "Character invalid".
    bool Set(uint32_t level, int32_t classNumber, std::vector<uint16_t> ids, uint32_t bonus = 0, uint32_t respec = 0)
    {
        try {
            skills_->SetAllocated(level, static_cast<uint32_t>(classNumber), ids, bonus, respec);
            return true;
        } catch (const Skills::InvalidCharacter& error) {
            EXPECT_STREQ(error.what(), "Character invalid");
            return false;
        }
    }

    PassiveTables tables_;
    Resource::ResourceManager manager_;
    Actions::PassiveSkillGraphHandle graph_;
    std::unique_ptr<CharacterPassiveSkills> skills_;
    Recorder recorder_;
};

TEST_F(Passives, AllocatingNeedsAPointAndANeighbour)
{
    ASSERT_TRUE(Set(1, Warden, {}));
    EXPECT_EQ(skills_->PointsLeft(), 0u);
    EXPECT_FALSE(skills_->CanAllocate(Row(11)));  // no point left
    EXPECT_TRUE(skills_->IsAllocated(Row(10)));   // the start node counts as allocated
    EXPECT_FALSE(skills_->IsAllocated(Row(20)));

    ASSERT_TRUE(Set(2, Warden, {}));
    const struct {
        uint32_t id;
        bool allowed;
    } cases[] = {
        {11, true},   // next to the start node
        {10, false},  // the start node itself
        {12, false},  // two links away
        {20, false},  // another class's start node, though it neighbours the root
        {21, false},  // next to another class's start node only
        {99, false},  // linked to nothing
    };
    for (const auto& c : cases) EXPECT_EQ(skills_->CanAllocate(Row(c.id)), c.allowed) << c.id;

    ASSERT_TRUE(Set(3, Warden, {11}));
    EXPECT_FALSE(skills_->CanAllocate(Row(11)));  // already allocated
    EXPECT_TRUE(skills_->CanAllocate(Row(12)));
    EXPECT_EQ(skills_->PointsLeft(), 1u);
}

TEST_F(Passives, SetAllocatedTellsTheListenersTheDifference)
{
    ASSERT_TRUE(Set(5, Warden, {11, 12}, 0, 1));
    EXPECT_EQ(recorder_.heard, (std::vector<std::string>{"+11", "+12", "points"}));

    // Only the bonus points change: nobody is told.
    recorder_.heard.clear();
    ASSERT_TRUE(Set(5, Warden, {11, 12}, 3, 1));
    EXPECT_TRUE(recorder_.heard.empty());
    EXPECT_EQ(skills_->BonusPoints(), 3u);

    // Removals first, then additions, each ascending; an id no row has is not added.
    ASSERT_TRUE(Set(6, Warden, {13, 11, 777, 12, 12}, 3, 1));
    EXPECT_EQ(recorder_.heard, (std::vector<std::string>{"+13", "points"}));
    EXPECT_EQ(skills_->Allocated(), (std::vector<uint16_t>{11, 12, 13}));
    recorder_.heard.clear();
    ASSERT_TRUE(Set(6, Warden, {11}, 3, 1));
    EXPECT_EQ(recorder_.heard, (std::vector<std::string>{"-12", "-13"}));

    skills_->RemoveListener(&recorder_);
    recorder_.heard.clear();
    ASSERT_TRUE(Set(7, Warden, {}));
    EXPECT_TRUE(recorder_.heard.empty());
}

TEST_F(Passives, InvalidAllocationsStayAppliedAndRaise)
{
    // Another class's region: s1 is reached only through the seer's start node.
    EXPECT_FALSE(Set(5, Warden, {21}));
    EXPECT_EQ(skills_->Allocated(), (std::vector<uint16_t>{21}));
    EXPECT_EQ(recorder_.heard, (std::vector<std::string>{"+21", "points"}));
    EXPECT_FALSE(skills_->IsValid());
    EXPECT_TRUE(Set(5, Seer, {21}));

    // More nodes than points: level 2 gives one.
    EXPECT_FALSE(Set(2, Warden, {11, 12}));
    EXPECT_TRUE(Set(2, Warden, {11}, 0));
    EXPECT_TRUE(Set(2, Warden, {11, 12}, 1));
    // A node that is allocated but cut off from the start node.
    EXPECT_FALSE(Set(9, Warden, {12, 13}));
}

TEST_F(Passives, OverspentAllocationLeavesNoPoints)
{
    EXPECT_FALSE(Set(2, Warden, {11, 12}));
    EXPECT_EQ(skills_->PointsLeft(), 0u);
    EXPECT_FALSE(skills_->CanAllocate(Row(13)));
}

TEST_F(Passives, RefundKeepsTheRestReachable)
{
    ASSERT_TRUE(Set(10, Warden, {11, 12, 13}));
    const struct {
        uint32_t id;
        bool allowed;
    } cases[] = {
        {13, true},   // the far end of the chain
        {12, false},  // the middle
        {11, false},  // next to the start node, with the chain behind it
        {21, false},  // not allocated
        {99, false},
    };
    for (const auto& c : cases) EXPECT_EQ(skills_->CanRefund(Row(c.id)), c.allowed) << c.id;
}

TEST_F(Passives, StartNodesLinkedToThemselvesOrEachOtherAreEnteredOnce)
{
    Actions::PsgFile file = SampleFile();
    file.groups[0].nodes[0].links.push_back(10);  // warden_start links to itself
    file.groups[1].nodes[0].links.push_back(10);  // and the seer's start to the warden's
    TearDown();
    Use(file);
    ASSERT_TRUE(Set(4, Warden, {11, 12}));
    EXPECT_TRUE(skills_->IsValid());
    EXPECT_TRUE(skills_->CanRefund(Row(12)));
}

}  // namespace
