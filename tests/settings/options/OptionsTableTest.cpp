// The options grid every settings page uses: its rows, cells and sizes from the UI
// constants, and what happens without them.
#include "OptionsTesting.h"

#include "settings/options/OptionsTable.h"
#include "ui/controls/Label.h"
#include "ui/controls/Slider.h"

namespace {

using OptionsTableTest = OptionsTesting::OptionsFixture;

// Builds a table taller than its tab, and checks that looking up a row that does not exist gives
// null.
TEST_F(OptionsTableTest, RowsHoldADescriptionAndAControlAndScrollWhenTheyDoNotFit)
{
    UI::Frame& tab = ui.Add<UI::Frame>(L"", L"tab", 0, 0, 900, 300);
    Settings::OptionsTable& table = *Settings::BuildOptionsTable(tab);
    EXPECT_EQ(table.GetName(), L"OptionsTable");
    // The 58 comes from the UI constants that the fixture loaded; the next test shows the height
    // without them.
    EXPECT_FLOAT_EQ(table.row_height, 58.0f);
    ASSERT_EQ(table.Columns().size(), 2u);
    EXPECT_EQ(table.Columns()[0].name, L"Description");
    EXPECT_FLOAT_EQ(table.Columns()[0].width, 427.0f);
    EXPECT_EQ(table.Columns()[1].name, L"Variables");
    // The two columns take 427 + 437 = 864 of the tab's 900 units, so a change to either width has
    // to keep the sum within the tab.
    EXPECT_FLOAT_EQ(table.Columns()[1].width, 437.0f);
    for (int i = 0; i < 12; ++i) {
        const int32_t row = Settings::AddOptionRow(table);
        EXPECT_EQ(row, i);
        Settings::SetOptionDescription(table, L"Option " + std::to_wstring(i), row);
        auto slider = std::make_unique<UI::Slider>();
        // The control is sized before it is handed over; the width check below shows that the
        // table leaves this size as it is.
        slider->SetSize(Settings::kOptionControlWidth, Settings::OptionButtonHeight());
        Settings::PlaceOptionControl(table, std::move(slider), row);
    }
    // The layout pass settles the scroll bar's visibility, which is checked at the end.
    ui.Root().Update(16);
    EXPECT_EQ(Settings::OptionDescription(table, 3)->GetText(), L"Option 3");
    EXPECT_EQ(Settings::OptionDescription(table, 3)->GetForegroundColour(),
              Settings::ConstantColour(L"$globalLabelTextColour"));
    ASSERT_NE(Settings::OptionControl(table, 3), nullptr);
    EXPECT_FLOAT_EQ(Settings::OptionControl(table, 3)->GetWidth(), Settings::kOptionControlWidth);
    // Rows run from 0 to 11, so 12 is one past the end. Reading and writing there both give null,
    // which callers must expect.
    EXPECT_EQ(Settings::OptionControl(table, 12), nullptr);
    EXPECT_EQ(Settings::SetOptionDescription(table, L"none", 12), nullptr);
    // Twelve rows of 58 do not fit in 300: the vertical bar shows.
    EXPECT_TRUE(table.VerticalBar()->IsVisible());
}

TEST_F(OptionsTableTest, WithoutTheButtonHeightRowsAreTenHighAndNothingFails)
{
    // Has to come before the table is built, because the row height is checked straight after
    // building, before a row is added.
    UI::ClearUiConstants();
    UI::Frame& tab = ui.Add<UI::Frame>(L"", L"tab", 0, 0, 900, 300);
    Settings::OptionsTable& table = *Settings::BuildOptionsTable(tab);
    EXPECT_FLOAT_EQ(table.row_height, 10.0f);
    const int32_t row = Settings::AddOptionRow(table);
    Settings::SetOptionDescription(table, L"Option", row);
    auto slider = std::make_unique<UI::Slider>();
    slider->SetSize(Settings::kOptionControlWidth, Settings::OptionButtonHeight());
    EXPECT_NE(Settings::PlaceOptionControl(table, std::move(slider), row), nullptr);
    // No check follows: the point is that a layout pass over a table built without constants runs
    // through.
    ui.Root().Update(16);
}

}  // namespace
