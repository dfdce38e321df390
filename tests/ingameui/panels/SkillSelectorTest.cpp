// The character panel's skill strip over a table of skills with level rows.
#include "ingameui/panels/SkillSelector.h"

#include "TableFixtures.h"
#include "actions/ActionTable.h"
#include "actions/Skill.h"
#include "data/TableWriter.h"
#include "support/ui/UiHarness.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Scrollbar.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Runs a SkillSelector inside a UI harness over action tables built on the spot, and checks its
// icons, its scrolling and the skill ids it announces. The constructor makes one level row for the
// skills to share and subscribes to SelectionChanged, so that selections_ records each announced
// id in order. A test calls Fill and then SetSkills: Fill replaces the table, and the selector
// learns of the new one only through SetSkills.
class SkillStrip : public ::testing::Test {
protected:
    SkillStrip()
    {
        Data::TableWriter perLevel(124);
        const uint32_t r = perLevel.AddRow();
        // The row refers to no other row and its lists are empty: these tests need a level row to
        // exist, not what it holds.
        perLevel.Ref(r, 0, Data::NoRowIndex);
        perLevel.RefList(r, 12, {});
        perLevel.Ref(r, 52, Data::NoRowIndex);
        perLevel.RefList(r, 76, {});
        perLevel.RefList(r, 116, {});
        levels_ = tables_.Put<Data::GrantedEffectsPerLevel_Row>(perLevel);
        selector_ = &ui_.Add<UI::SkillSelector>(L"", L"strip", 0, 0, 0, 0);
        selector_->SelectionChanged.AddFixed([this](const std::shared_ptr<Actions::Skill>& skill) {
            // A null skill would be recorded as 0.
            selections_.push_back(skill ? skill->id : 0);
        });
    }

    // Skills of these ids; those listed in `rowless` have no level row.
    void Fill(const std::vector<uint16_t>& ids, const std::vector<uint16_t>& rowless = {})
    {
        // This destroys the previous table, so the selector must get the new pointer before it is
        // used again.
        table_ = std::make_unique<Actions::ActionTable>();
        for (const uint16_t id : ids) {
            auto skill = std::make_shared<Actions::Skill>();
            skill->id = id;
            if (std::find(rowless.begin(), rowless.end(), id) == rowless.end()) skill->levelRow = levels_->RowAt(0);
            table_->Insert(skill);
        }
    }

    UiTest::UiHarness ui_;
    Data::Testing::Tables tables_{Resource::GetDefaultResourceManager()};
    Data::TableHandle<Data::GrantedEffectsPerLevel_Row> levels_;
    UI::SkillSelector* selector_ = nullptr;
    std::unique_ptr<Actions::ActionTable> table_;
    std::vector<uint16_t> selections_;
};

}  // namespace

TEST_F(SkillStrip, NineSkillsScrollOneStepOfOneHundredUnits)
{
    Fill({1, 2, 3, 4, 5, 6, 7, 8, 9});
    selector_->SetSkills(table_.get());
    EXPECT_EQ(selector_->IconCount(), 9);
    UI::Scrollbar& bar = selector_->Bar();
    struct Step {
        int32_t steps;
        int32_t position;
        float x;
    };
    // The bar moves by whole icons and stops after one.
    for (const Step& s : {Step{1, 1, -100.0f}, Step{1, 1, -100.0f}, Step{-1, 0, 0.0f}, Step{-5, 0, 0.0f}}) {
        // The steps add up on one bar: 0 to 1, held at 1, back to 0, and -5 stops at 0. The
        // strip's x is -100 times the position.
        bar.ScrollBy(s.steps);
        EXPECT_EQ(bar.position, s.position) << s.steps;
        EXPECT_EQ(selector_->Strip().GetX(), s.x) << s.steps;
    }
    // Neighbouring icons lie one step apart.
    selector_->Strip().LayOut();
    EXPECT_FLOAT_EQ(selector_->IconOf(2)->GetX() - selector_->IconOf(1)->GetX(), UI::SkillSelector::kIconStep);
}

TEST_F(SkillStrip, TheSelectionIsKeptByIdAndScrolledIntoView)
{
    Fill({1, 2, 3, 4, 5, 6, 7, 8, 9});
    selector_->SetSkills(table_.get());
    // The first build selects the first skill.
    EXPECT_EQ(selections_, std::vector<uint16_t>{1});
    selector_->SelectSkill(9);
    EXPECT_EQ(selector_->SelectionFrame().GetParent(), selector_->IconOf(9));

    struct Case {
        std::vector<uint16_t> ids;
        std::vector<uint16_t> rowless;
        uint16_t selected;
        int32_t position;
    };
    const std::vector<Case> cases = {
        // Still there: kept, and the strip scrolls so that the ninth icon shows.
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, 9, 1},
        // Gone: the first skill with a level row takes its place.
        {{2, 3, 4, 5}, {2}, 3, 0},
        // Back again: the last selection was skill 3, which stays.
        {{1, 3, 9}, {}, 3, 0},
    };
    // The cases run on one selector, each starting from the selection the last one left: 9 is
    // kept, then 3 replaces it because 2 has no level row, then 3 outlasts the return of 1 and 9.
    for (const Case& c : cases) {
        // Cleared so that exactly one announcement per SetSkills is required, even when the
        // selection is kept.
        selections_.clear();
        Fill(c.ids, c.rowless);
        selector_->SetSkills(table_.get());
        EXPECT_EQ(selector_->SelectedSkill(), c.selected);
        EXPECT_EQ(selections_, std::vector<uint16_t>{c.selected});
        EXPECT_EQ(selector_->Bar().position, c.position);
        EXPECT_EQ(selector_->SelectionFrame().GetParent(), selector_->IconOf(c.selected));
    }
}

TEST_F(SkillStrip, RowlessSkillsGetNoIconAndAnEmptyStripFiresNothing)
{
    Fill({4, 5}, {4, 5});
    selector_->SetSkills(table_.get());
    EXPECT_EQ(selector_->IconCount(), 0);
    EXPECT_TRUE(selections_.empty());
    EXPECT_EQ(selector_->SelectionFrame().GetParent(), nullptr);
    // No table at all must be as quiet as a table without icons.
    selector_->SetSkills(nullptr);
    EXPECT_TRUE(selections_.empty());
}

TEST_F(SkillStrip, ClickingAnIconSelectsItAndTheSelectedOneFiresAgain)
{
    Fill({1, 2});
    selector_->SetSkills(table_.get());
    // Drops the announcement of skill 1 made by the first build, leaving only the clicks.
    selections_.clear();
    UI::MouseEvent event;
    for (const uint16_t id : {2, 2, 1}) selector_->IconOf(id)->OnMouseDown(event);
    EXPECT_EQ(selections_, (std::vector<uint16_t>{2, 2, 1}));
}
