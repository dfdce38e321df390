#include "PanelsFixture.h"

#include "actions/Skill.h"
#include "ingameui/panels/StatRows.h"
#include "network/LayeredStatList.h"
#include "platform/Text.h"
#include "support/ui/UiHarness.h"
#include "ui/controls/Table.h"

#include <gtest/gtest.h>

#include <memory>

using PanelsTesting::ReadRecords;
using PanelsTesting::StatNames;

namespace {

// A context over a skill's own stat list, with its rows in a two-column table.
class StatRows : public ::testing::Test {
protected:
    StatRows() : table_(ui_.Add<UI::Table>(L"", L"rows", 0, 0, 800, 400))
    {
        table_.AddColumn(L"Name", 600);
        table_.AddColumn(L"Value", 200);
        skill_->statList = std::make_shared<Network::LayeredStatList>(nullptr, Network::LayeredStatList::Detached{});
    }
    ~StatRows() override { context_.Clear(); }

    void File(const std::wstring& body)
    {
        for (auto& record : ReadRecords(names_, body)) context_.AddEntry(record.title, record.description);
    }
    std::shared_ptr<UI::StatRowBinding> Bind(std::vector<Stats::StatId> ids, UI::Table* table = nullptr)
    {
        auto binding = std::make_shared<UI::StatRowBinding>(std::move(ids), table != nullptr ? *table : table_);
        context_.AttachRows(binding);
        return binding;
    }
    // "title=value" of a shown row, "hidden" of a hidden one.
    std::string Row(int32_t row, UI::Table* table = nullptr)
    {
        UI::Table& in = table != nullptr ? *table : table_;
        const UI::TableRow& line = *in.Rows().at(size_t(row));
        if (!line.IsVisible()) return "hidden";
        return Platform::Utf8FromWide(in.GetCellLabel(row, 0)->GetText() + L"=" + in.GetCellLabel(row, 1)->GetText());
    }
    void Set(Stats::StatId id, int32_t value) { skill_->statList->Set(id, value); }

    UiTest::UiHarness ui_;
    StatNames names_;
    UI::Table& table_;
    UI::StatContext context_;
    std::shared_ptr<Actions::Skill> skill_ = std::make_shared<Actions::Skill>();
};

}  // namespace

TEST_F(StatRows, RowsFollowTheSourcesChangesOfAnyStatTheirDescriptionNames)
{
    File(L"description skill \"G\" <Pair> 2 s1 s2 1 # # \"%1% and %2%\"\r\n"
         L"description skill \"G\" <Other> 1 s3 1 # \"%1%\"\r\n");
    Bind({1, 3});
    Set(1, 5);
    context_.SetSource(skill_);
    EXPECT_EQ(Row(0), "Pair=5 and 0");
    EXPECT_EQ(Row(1), "hidden");
    // Both cells of a row are drawn with an opaque black shadow.
    for (int32_t column : {0, 1}) EXPECT_EQ(table_.GetCellLabel(0, column)->GetShadowColour(), 0xFF000000u);
    Set(2, 7);
    EXPECT_EQ(Row(0), "Pair=5 and 7");
    Set(3, 9);
    EXPECT_EQ(Row(1), "Other=9");
    // Without a source, rows keep their last text and changes are not heard.
    context_.ClearSource();
    Set(3, 10);
    EXPECT_EQ(Row(1), "Other=9");
}

TEST_F(StatRows, ValueTextsHideTrimAndSquareTheirBrackets)
{
    struct Case {
        int32_t value;
        std::string row;
    };
    // Value 1 gives the hiding word; 2 the word padded, matched before trimming; 3 a
    // padded value in angle brackets; 4 only the first of two lines.
    File(L"description skill \"G\" \" <Name> \" 1 s4 4\r\n1 \"Do Not Display\"\r\n2 \" Do Not Display \"\r\n"
         L"3 \"  <%1%>  \"\r\n4 \"first\\nsecond\"\r\n");
    Bind({4});
    context_.SetSource(skill_);
    const std::vector<Case> cases = {
        {1, "hidden"}, {2, "[Name]=Do Not Display"}, {3, "[Name]=[3]"}, {0, "hidden"}, {5, "hidden"},
    };
    for (const Case& c : cases) {
        Set(4, c.value);
        EXPECT_EQ(Row(0), c.row) << c.value;
    }
}

TEST_F(StatRows, EveryDescriptionNamingARowsStatWritesItTheLastFiledWinning)
{
    File(L"description skill \"A\" <Both> 2 s5 s6 1 # # \"%1%/%2%\"\r\n"
         L"description skill \"B\" <Six> 1 s6 1 # \"%1%\"\r\n");
    auto& second = ui_.Add<UI::Table>(L"", L"second", 0, 400, 800, 200);
    second.AddColumn(L"Name", 600);
    second.AddColumn(L"Value", 200);
    Bind({5});
    Bind({6}, &second);
    Set(5, 1);
    Set(6, 2);
    context_.SetSource(skill_);
    EXPECT_EQ(Row(0), "Both=1/2");
    EXPECT_EQ(Row(0, &second), "Six=2");
    // A change of stat 6 rewrites the second table's row through both entries, in file
    // order; the first table's row follows its own entry.
    Set(6, 3);
    EXPECT_EQ(Row(0, &second), "Six=3");
    EXPECT_EQ(Row(0), "Both=1/3");
}

TEST_F(StatRows, ATableLosesRowsFromItsTopAndKeepsTheLabelsOfTheRest)
{
    for (int i = 0; i < 3; ++i) table_.AddRow();
    const UI::AdvancedLabel* kept = table_.SetCellText(0, 2, L"kept");
    UI::StatRowBinding binding({1}, table_);
    ASSERT_EQ(table_.Rows().size(), 1u);
    EXPECT_EQ(table_.GetCellLabel(0, 0), kept);
    EXPECT_NE(table_.GetCellLabel(0, 1), nullptr);
}

TEST_F(StatRows, ASkillGoneWhileSelectedEmptiesTheRowsAndIsNeverReadAgain)
{
    File(L"description skill \"G\" <Level> 1 s1 1 # \"%1%\"\r\n");
    Bind({1});
    Set(1, 4);
    context_.SetSource(skill_);
    EXPECT_EQ(Row(0), "Level=4");
    const std::weak_ptr<Network::LayeredStatList> list = skill_->statList;
    skill_.reset();
    EXPECT_TRUE(list.expired());
    EXPECT_TRUE(context_.SkillGone());
    context_.RefreshAll();
    EXPECT_EQ(Row(0), "hidden");
}
