// The item tooltip over the UI harness: its description lines, sections, header art and
// widths, the price block, deferred composition, and live tooltips over a session
// without a socket, test item content and a bare local player.
#include "ingameui/items/ItemTooltip.h"

#include "BarePlayer.h"
#include "ItemContentFixture.h"
#include "ingameui/items/ItemDescriptionLines.h"
#include "ingameui/items/RarityTags.h"
#include "items/Components.h"
#include "network/instance/SessionFixture.h"
#include "objects/Player.h"
#include "objects/Stats.h"
#include "objects/components/InventoryGrid.h"
#include "objects/types/ComponentLookup.h"
#include "support/ui/UiHarness.h"
#include "ui/ControlTypes.h"
#include "ui/ImageReference.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Items::DescriptionLine;
using Items::DescriptionValue;
using Items::ItemDescription;
using Lines = std::vector<std::wstring>;

// Exercises item tooltips from two sides: hand-built descriptions turned into text, headers,
// sections and widths, and tooltips that follow an item in a session. TooltipHarness shows a
// tooltip under the root frame and finds its labels; TooltipUi uses it alone, while ItemContentUi
// adds item content, a session and a local player. Many checks compare Lines(), a text listing
// whose entries start with a kind such as header, label or separator. Others count compositions,
// to tell a tooltip that was composed again from one that kept what it had.
const std::wstring kArt = L"Art/2DArt/UIImages/Items/";

// The harness with the content's constants; nothing is left behind.
class TooltipHarness {
protected:
    TooltipHarness() { constants_.LoadUiFile(L"Metadata/UI/Common/Constants.ui"); }
    ~TooltipHarness()
    {
        // The tooltips go first, while the constants and image definitions still exist; clearing
        // those afterwards keeps them from reaching the next test.
        harness.RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true);
        UI::ClearUiConstants();
        UI::ClearImageDefinitions();
    }

    // A shown tooltip of the description, composed.
    UI::ItemTooltip& Show(const ItemDescription& description, uint32_t flags = 0)
    {
        // The description is copied into a shared object of its own, so a test can change its
        // local one and call Show() again without altering an earlier tooltip.
        auto* tooltip = new UI::ItemTooltip(
            nullptr, UI::DeferredItemDescription::Of(std::make_shared<const ItemDescription>(description)), flags);
        // The root frame holds the tooltip from here on, so the returned reference stays usable
        // until the fixture's destructor deletes the children.
        harness.RootFrame().Children().Append(tooltip);
        // Composes now instead of at the next update, so callers can read lines and sizes straight
        // away.
        tooltip->ComposePending();
        return *tooltip;
    }
    // The column's children that are labels.
    static std::vector<UI::AdvancedLabel*> Labels(const UI::ItemTooltip& tooltip)
    {
        // Column() is null until the first composition, so this needs a composed tooltip.
        std::vector<UI::AdvancedLabel*> labels;
        for (UI::Control* child : tooltip.Column()->Children().List())
            if (auto* label = dynamic_cast<UI::AdvancedLabel*>(child)) labels.push_back(label);
        return labels;
    }
    // Compares the whole text including its colour tags, such as "<default>{Description}". Returns
    // the first match, or null when no label has that text.
    static UI::AdvancedLabel* LabelWithText(const UI::ItemTooltip& tooltip, const std::wstring& text)
    {
        for (UI::AdvancedLabel* label : Labels(tooltip))
            if (label->GetText() == text) return label;
        return nullptr;
    }

    // Declared before constants_, so it is constructed first and destroyed last.
    UiTest::UiHarness harness;
    UI::Frame constants_;
};

// The harness is kept apart from ::testing::Test so that ItemContentUi can combine it with a
// session fixture without inheriting the test base twice.
class TooltipUi : public ::testing::Test, public TooltipHarness {};

// The kind decides how label and values are arranged in the text, as the tables below show.
DescriptionLine Line(int32_t kind, const std::wstring& label, std::vector<DescriptionValue> values)
{
    DescriptionLine line(kind, label);
    line.values = std::move(values);
    return line;
}

// Kind 1 sets the first flag of the constructor and kind 2 the second; other kinds leave both
// false. The colour kind is then stored as given, so Value(L"2", 4) has no flag set yet is written
// with the fire tag.
DescriptionValue Value(const std::wstring& text, int32_t kind = 0)
{
    DescriptionValue value(text, kind == 1, kind == 2);
    value.colourKind = kind;
    return value;
}

TEST(ItemDescriptionLines, PropertyLinesPutLabelAndValuesInTheOrderOfTheirKind)
{
    // Kind 0 writes "label: values" and drops the colon when either side is missing. Kind 1 puts
    // the values before the label. Kind 3 treats the label as a template in which %0 is the first
    // value, %1 the second. Values are joined with a comma outside templates, and a value of
    // colour kind 0 gets the valuedefault tag.
    const struct {
        DescriptionLine line;
        const wchar_t* text;
    } cases[] = {
        {Line(0, L"Quality", {Value(L"+20%", 1)}), L"<default>{Quality: <augmented>{+20%}}"},
        {Line(0, L"", {Value(L"1"), Value(L"2", 4)}), L"<default>{<valuedefault>{1}, <fire>{2}}"},
        {Line(0, L"Bow", {}), L"<default>{Bow}"},
        {Line(1, L"Str", {Value(L"30", 2)}), L"<default>{<unmet>{30} Str}"},
        {Line(1, L"", {Value(L"30")}), L"<default>{<valuedefault>{30}}"},
        {Line(3, L"Recovers %0 Life over %1 Seconds", {Value(L"70", 1), Value(L"4")}),
         L"<default>{Recovers <augmented>{70} Life over <valuedefault>{4} Seconds}"},
        // A "%" inside an inserted value is not expanded again.
        {Line(3, L"%0 and %1", {Value(L"%1"), Value(L"b")}), L"<default>{<valuedefault>{%1} and <valuedefault>{b}}"},
        // A placeholder naming no value, and a "%" at the end, stay as they are.
        {Line(3, L"%7 of %x and 50%", {Value(L"a")}), L"<default>{%7 of %x and 50%}"},
        {Line(3, L"%", {}), L"<default>{%}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.label);
        EXPECT_EQ(UI::PropertyLineText(c.line), c.text);
    }
}

TEST(ItemDescriptionLines, TheRequirementLineWritesProgressLinesLabelFirstAndTemplateLinesValuesFirst)
{
    EXPECT_EQ(UI::RequirementLineText({Line(0, L"Level", {Value(L"12")}), Line(1, L"Str", {Value(L"30")})}),
              L"<default>{Requires Level <valuedefault>{12}, <valuedefault>{30} Str}");
    // Kind 3 does not fill placeholders here as it does in a property line: label "Int" with value
    // 9 becomes "9 Int". A line with an empty label adds its values alone, and the lines are
    // joined with commas after a single "Requires".
    EXPECT_EQ(UI::RequirementLineText({Line(2, L"Level", {Value(L"3", 2)}), Line(3, L"Int", {Value(L"9")}),
                                       Line(0, L"", {Value(L"a"), Value(L"b")})}),
              L"<default>{Requires Level <unmet>{3}, <valuedefault>{9} Int, <valuedefault>{a}, <valuedefault>{b}}");
}

TEST_F(TooltipUi, TheExperienceBarIsFullAboveOneAndEmptyBelowZero)
{
    UI::VerticalLayout& column = harness.Add<UI::VerticalLayout>(L"", L"column", 0, 0, 500, 100);
    std::vector<DescriptionLine> lines;
    // The three values cover both limits and the plain case: 1.5 is drawn as 1, -0.5 as 0, and
    // 0.25 stays as it is.
    for (const float progress : {1.5f, -0.5f, 0.25f}) lines.emplace_back(L"Experience", L"1/4", progress, false);
    UI::AddPropertyLines(column, lines);
    // Stops here when the count is wrong, since the loop below reads three children by index.
    ASSERT_EQ(column.Children().Count(), 3);
    const float expected[] = {1.0f, 0.0f, 0.25f};
    for (int32_t i = 0; i < 3; ++i) {
        auto& bar = dynamic_cast<UI::ItemExperienceBar&>(*column.Children().At(i));
        // The fill is measured against the bar's width less 8. The check that this is positive
        // matters: with a width of zero, the three fills could match without showing anything.
        const float inside = bar.Bar().GetWidth() - 8.0f;
        EXPECT_GT(inside, 0.0f);
        EXPECT_FLOAT_EQ(bar.Fill().GetWidth(), inside * expected[i]);
        EXPECT_EQ(bar.RightLabel().GetText(), L"<valuedefault>{1/4}");
        // The line's label "Experience" is not shown on the left; the progress text alone appears,
        // on the right.
        EXPECT_EQ(bar.LeftLabel().GetText(), L"");
        EXPECT_EQ(bar.GetAnchorMode(), UI::kAnchorCentre);
    }
}

TEST_F(TooltipUi, OnlyAnUnnamedRareOrUniqueTakesTheSingleLineHeader)
{
    // Rarities 2 and 3 appear with and without a name, since only there does the name change the
    // art. The others have no name and still keep their ordinary header.
    const struct {
        int32_t rarity;
        const wchar_t* name;
        const wchar_t* art;
    } cases[] = {
        {2, L"", L"ItemHeaderRareSingleLine"}, {3, L"", L"ItemHeaderUniqueSingleLine"},
        {2, L"Doom Song", L"ItemHeaderRare"},  {3, L"Doom Song", L"ItemHeaderUnique"},
        {0, L"", L"ItemHeaderWhite"},          {1, L"", L"ItemHeaderMagic"},
        {4, L"", L"ItemHeaderGem"},            {5, L"", L"ItemHeaderCurrency"},
        {6, L"", L"ItemHeaderQuest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.art);
        ItemDescription d;
        d.rarity = c.rarity;
        d.name = c.name;
        d.typeLine = L"Iron Ring";
        const Lines lines = Show(d).Lines();
        // Guards the two index reads below.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], L"header " + kArt + c.art);
        // With a name, the header text is name and type line joined by the two characters
        // backslash and n, not by a real line break; without one it is the type line alone. One
        // rarity tag encloses the whole text.
        EXPECT_EQ(lines[1], std::wstring(L"name ") + (*c.name ? UI::TagItemName(c.rarity, std::wstring(c.name) + L"\\nIron Ring")
                                                                : UI::TagItemName(c.rarity, L"Iron Ring")));
    }
}

TEST_F(TooltipUi, AnEmptyDescriptionLeavesAnEmptyColumnWithoutPaddingUnderTheHeader)
{
    ItemDescription d;
    d.typeLine = L"Stone";
    UI::ItemTooltip& tooltip = Show(d);
    // With nothing to describe, the listing ends in a padding entry of 0 instead of sections.
    EXPECT_EQ(tooltip.Lines(), (Lines{L"header " + kArt + L"ItemHeaderWhite", L"name <whiteitem>{Stone}", L"padding 0"}));
    EXPECT_EQ(tooltip.Column()->GetPadding(), UI::Insets{});
    // The column begins exactly at the header's lower edge, with no gap between them.
    EXPECT_FLOAT_EQ(tooltip.Column()->GetY(), tooltip.Header()->GetY() + tooltip.Header()->GetHeight());
    // Even an empty column keeps the minimum width, so a short name does not shrink the tooltip.
    EXPECT_GE(tooltip.Column()->GetWidth(), UI::ItemTooltip::kMinimumWidth);
}

// A gem: properties, requirements, skill text, stat lines, experience and the next level
// in one section, the description last without a separator after it.
TEST_F(TooltipUi, SectionsComeInOrderSecondaryPropertiesShareTheNextLevelsSectionAndNoSeparatorTrails)
{
    ItemDescription d;
    d.rarity = 4;
    d.typeLine = L"Spark";
    d.properties = {Line(0, L"Level", {Value(L"5")})};
    // Value kind 2 marks the requirement as unmet, which colours the number 12 but not the word
    // Level.
    d.requirements = {Line(0, L"Level", {Value(L"12", 2)})};
    d.skillDescription = L"Fires sparks.";
    // Two texts of one list share a single label, joined by a backslash and n, so no separator
    // comes between them.
    d.explicitTexts = {L"Deals 5 to 20 Lightning Damage", L"30% more Cast Speed"};
    d.progress.emplace_back(L"Experience", L"900/1000", 0.9f, false);
    d.nextLevelRequirements = {Line(0, L"Level", {Value(L"14")}), Line(1, L"Int", {Value(L"40", 2)})};
    d.descriptionText = L"Place into an item socket.";
    const std::wstring separator = L"separator " + kArt + L"SeparatorGem";
    // The skill text takes the tag of the item's rarity, here gemitem. The bar's progress is
    // listed with three decimals, so 0.9 reads 0.900.
    EXPECT_EQ(Show(d).Lines(),
              (Lines{L"header " + kArt + L"ItemHeaderGem", L"name <gemitem>{Spark}",
                     L"label <default>{Level: <valuedefault>{5}}", separator,
                     L"label <default>{Requires Level <unmet>{12}}", separator, L"label <gemitem>{Fires sparks.}",
                     separator, L"label <augmented>{Deals 5 to 20 Lightning Damage\\n30% more Cast Speed}", separator,
                     L"xpbar 0.900 <valuedefault>{900/1000}", L"label <default>{Next Level:}",
                     L"label <default>{Requires Level <valuedefault>{14}, <unmet>{40} Int}", separator,
                     L"label <default>{Place into an item socket.}"}));
    // Without next-level requirements the secondary properties close their own section.
    d.nextLevelRequirements.clear();
    // With the description gone as well, the bar is the last content, so a separator after it
    // would show up as the last line.
    d.descriptionText.clear();
    const Lines lines = Show(d).Lines();
    EXPECT_EQ(lines.back(), L"xpbar 0.900 <valuedefault>{900/1000}");
}

TEST_F(TooltipUi, AnUnidentifiedItemShowsUnidentifiedInPlaceOfItsModsWithMirroredInTheSameSection)
{
    ItemDescription d;
    d.rarity = 2;
    d.typeLine = L"Iron Ring";
    d.implicitTexts = {L"+4 to maximum Life"};
    // Must not appear in the listing below: the explicit text gives way to "Unidentified", while
    // the implicit text stays.
    d.explicitTexts = {L"hidden"};
    d.unidentified = true;
    d.mirrored = true;
    d.flavourText = L"Old.";
    const std::wstring separator = L"separator " + kArt + L"SeparatorRare";
    // Mirrored follows Unidentified without a separator. The ring has no name, so it takes the
    // single line header.
    EXPECT_EQ(Show(d).Lines(), (Lines{L"header " + kArt + L"ItemHeaderRareSingleLine", L"name <rareitem>{Iron Ring}",
                                      L"label <augmented>{+4 to maximum Life}", separator, L"label <unmet>{Unidentified}",
                                      L"label <augmented>{Mirrored}", separator, L"label <uniqueitem>{Old.}"}));
}

TEST_F(TooltipUi, TheUnusableWarningNeedsPropertiesOrRequirementsAndNoHideFlag)
{
    const std::wstring warning = L"<unmet>{You cannot use this item, its stats will be ignored}";
    // The first two cases show that properties or requirements alone are enough. The third sets
    // the hide flag, the fourth has neither list, and the fifth is a usable item.
    const struct {
        bool unusable, hide, properties, requirements, shown;
    } cases[] = {
        {true, false, true, false, true},   {true, false, false, true, true},  {true, true, true, true, false},
        {true, false, false, false, false}, {false, false, true, true, false},
    };
    for (const auto& c : cases) {
        ItemDescription d;
        d.typeLine = L"Axe";
        d.unusable = c.unusable;
        // Gives each tooltip some content, so that in the fourth case the warning is missing for
        // want of properties and requirements and not because the column is empty.
        d.effectTexts = {L"Has Glow"};
        if (c.properties) d.properties = {Line(0, L"Axe", {})};
        if (c.requirements) d.requirements = {Line(0, L"Level", {Value(L"40", 2)})};
        // The flag is converted to uint32_t so that both branches of the conditional have the same
        // type.
        UI::ItemTooltip& tooltip = Show(d, c.hide ? uint32_t{UI::ItemTooltip::HideUnusableWarning} : 0u);
        const Lines lines = tooltip.Lines();
        // The size test comes first because it protects the reads of entries 2 and 3. The warning
        // has to follow the name directly and form a section of its own, closed by a separator.
        const bool shown = lines.size() > 3 && lines[2] == L"label " + warning && lines[3].starts_with(L"separator ");
        EXPECT_EQ(shown, c.shown) << c.unusable << c.hide << c.properties << c.requirements;
        // Looks through all the column's labels, so a warning shown in the wrong place also fails
        // the cases that expect none.
        EXPECT_EQ(LabelWithText(tooltip, warning) != nullptr, c.shown);
    }
}

TEST_F(TooltipUi, TextLabelsTakeSixHundredOrTheWidestModBlockAndModBlocksWrapAtNineHundred)
{
    ItemDescription d;
    d.typeLine = L"Stone";
    d.skillDescription = L"Skill";
    d.descriptionText = L"Description";
    UI::ItemTooltip& narrow = Show(d);
    // There is no mod block yet, so the text labels fall back to 600.
    EXPECT_FLOAT_EQ(LabelWithText(narrow, L"<default>{Description}")->GetMaxWidth(), 600.0f);
    EXPECT_FLOAT_EQ(LabelWithText(narrow, L"<whiteitem>{Skill}")->GetMaxWidth(), 600.0f);
    EXPECT_GE(narrow.Column()->GetWidth(), 432.0f);

    std::wstring wide;
    // Twelve repetitions make one line far wider than 900, which forces the block to wrap.
    for (int i = 0; i < 12; ++i) wide += L"Adds 12 to 24 Fire Damage to Attacks ";
    d.explicitTexts = {wide};
    // A short second block, so that the test can tell the widest block from just any block, and
    // has a single line to compare heights with.
    d.implicitTexts = {L"+1 to Level"};
    UI::ItemTooltip& tooltip = Show(d);
    UI::AdvancedLabel* mods = LabelWithText(tooltip, L"<augmented>{" + wide + L"}");
    // Stops before the pointer is used if no label carries the text.
    ASSERT_NE(mods, nullptr);
    EXPECT_FLOAT_EQ(mods->GetMaxWidth(), 900.0f);
    // More than 600 is needed here: otherwise the last two checks could not tell the block's width
    // from the fallback.
    EXPECT_GT(mods->GetWidth(), 600.0f);
    EXPECT_LE(mods->GetWidth(), 900.0f);
    EXPECT_GT(mods->GetHeight(), LabelWithText(tooltip, L"<augmented>{+1 to Level}")->GetHeight());
    // The limit is the block's actual width after wrapping, not the 900 it was allowed.
    EXPECT_FLOAT_EQ(LabelWithText(tooltip, L"<default>{Description}")->GetMaxWidth(), mods->GetWidth());
    EXPECT_FLOAT_EQ(LabelWithText(tooltip, L"<whiteitem>{Skill}")->GetMaxWidth(), mods->GetWidth());
}

TEST_F(TooltipUi, CompositionWaitsUntilShownAndANewerDescriptionReplacesAWaitingOne)
{
    ItemDescription first, second;
    first.typeLine = L"First";
    second.typeLine = L"Second";
    auto* tooltip =
        new UI::ItemTooltip(nullptr, UI::DeferredItemDescription::Of(std::make_shared<const ItemDescription>(first)), 0);
    UI::Frame& holder = harness.Add(L"", L"holder", 0, 0, 10, 10);
    // The tooltip itself stays visible; hiding its parent must be enough to hold composition back.
    holder.SetVisible(false);
    holder.Children().Append(tooltip);
    EXPECT_TRUE(tooltip->HasPendingDescription());
    EXPECT_EQ(tooltip->CompositionCount(), 0u);
    const auto newer = UI::DeferredItemDescription::Of(std::make_shared<const ItemDescription>(second));
    // Handed over while the first description is still waiting, so the first one is never
    // composed.
    tooltip->Compose(newer);
    harness.Root().Update(16);
    EXPECT_EQ(tooltip->CompositionCount(), 0u);
    // An update under a hidden parent builds nothing, not even an empty column.
    EXPECT_EQ(tooltip->Column(), nullptr);
    holder.SetVisible(true);
    harness.Root().Update(16);
    // One composition and not two: the replaced description leaves no work behind.
    EXPECT_EQ(tooltip->CompositionCount(), 1u);
    // Compares the handle itself, so an equal copy would not pass.
    EXPECT_EQ(tooltip->ComposedDescription(), newer);
    EXPECT_FALSE(tooltip->HasPendingDescription());
    EXPECT_EQ(tooltip->Lines()[1], L"name <whiteitem>{Second}");
    // A resize composes the stored description again, at once while shown.
    tooltip->OnScreenResized({1280, 720});
    EXPECT_EQ(tooltip->CompositionCount(), 2u);
}

// --- the price block and live tooltips over item content ---

using Kind = Items::ItemComponentKind;

// A base class instead of a member of ItemContentUi: bases are constructed in the order they are
// listed, so the item content exists before the session and the harness, and is destroyed after
// them.
struct Content {
    Items::Testing::ItemContent content_;
};

class ItemContentUi : public Content, public TestSessions::Sessions, public TooltipHarness {
protected:
    // Registers the player type and writes its object file before entering the game, because
    // EnterGame() needs both to create the local player.
    ItemContentUi()
    {
        // The object files lie in the fixture's folder; the harness works in the content.
        const std::filesystem::path content = std::filesystem::current_path();
        // The working directory belongs to the whole process, so it is changed just for these
        // steps and set back before the test body runs.
        std::filesystem::current_path(Dir());
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        Write("Metadata/Reader.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Stats { } Player { }");
        local_ = &EnterGame(L"Metadata/Reader");
        // Both components belong to the local player; the fixture keeps plain pointers and does
        // not delete them.
        stats_ = Game::GetStatsComponent(*local_);
        player_ = Game::GetPlayerComponent(*local_);
        std::filesystem::current_path(content);
        // A base and a stack component: the name shown in the cost rows comes with this type, and
        // Hold() sets the count in the stack.
        currency_ = content_.Types().Add(L"Metadata/Items/Currency/Shard", {Kind::Base, Kind::Stack}, L"Glass Shard");
    }
    // Runs before the bases are destroyed, so the items placed by Hold() are dropped while the
    // session and their content still exist.
    ~ItemContentUi() override { session_->Inventories(0).Clear(); }

    // An inventory holding `count` shards in one stack.
    void Hold(uint32_t count)
    {
        Items::InventoryGrid::Header header;
        header.width = header.height = 4;
        auto grid = std::make_shared<Items::InventoryGrid>(header);
        // The grid is added to the inventories first and filled afterwards; both hold the same
        // shared grid, so the shard is found there.
        session_->Inventories(0).ApplyAdd(1, grid, 0, 0);
        auto shard = std::make_shared<Items::Item>(currency_);
        shard->Get<Items::Stack>()->value = count;
        auto placed = std::make_shared<Items::PlacedItem>();
        placed->itemId = 7;
        placed->item = std::move(shard);
        // The position is set before the item goes into the grid, which has to know the cells it
        // will take.
        placed->PlaceAt(0, 0);
        // A failed ASSERT leaves this helper only; the calling test carries on with its failure
        // recorded.
        ASSERT_TRUE(grid->PlaceItem(placed));
    }
    void SetStat(Stats::StatId stat, int32_t value)
    {
        // Adds the difference from the current reading, so the stat ends at the requested value:
        // with 10 now and 40 asked for, 30 is added.
        stats_->Type().BaseStats().AddContribution(stat, Stats::BaseStatSource, value - stats_->GetStat(stat));
    }

    Game::GameObject* local_ = nullptr;
    Game::StatsComponent* stats_ = nullptr;
    Game::Player* player_ = nullptr;
    Items::ItemObjectTypeHandle currency_;
};

TEST_F(ItemContentUi, ACostIsInTheCurrencyColourWhenTheInventoriesHoldItElseUnmet)
{
    Hold(5);
    UI::VerticalLayout& costs = harness.Add<UI::VerticalLayout>(L"", L"costs", 0, 0, 10, 10);
    // The stack of 5 lies between the first two costs: exactly 5 is affordable, 6 is not. The
    // third cost is there for its number format.
    UI::AddCostBlock(costs, {{currency_, 5}, {currency_, 6}, {currency_, 1000000}}, &session_->Inventories(0),
                     UI::FontDescription());
    // One heading and a row for each of the three costs.
    ASSERT_EQ(costs.Children().Count(), 4);
    EXPECT_EQ(dynamic_cast<UI::AdvancedLabel&>(*costs.Children().At(0)).GetText(), L"<default>{Cost:}");
    const struct {
        const wchar_t* count;
        const wchar_t* name;
    } rows[] = {{L"<currencyitem>{5x}", L"<currencyitem>{Glass Shard}"},
                {L"<unmet>{6x}", L"<unmet>{Glass Shard}"},
                {L"<unmet>{1e+06x}", L"<unmet>{Glass Shard}"}};
    for (int32_t i = 0; i < 3; ++i) {
        // Row 0 is child 1, because the heading comes first.
        UI::Control& row = *costs.Children().At(i + 1);
        ASSERT_EQ(row.Children().Count(), 3);
        EXPECT_EQ(dynamic_cast<UI::AdvancedLabel&>(*row.Children().At(0)).GetText(), rows[i].count);
        EXPECT_EQ(dynamic_cast<UI::AdvancedLabel&>(*row.Children().At(2)).GetText(), rows[i].name);
        EXPECT_FLOAT_EQ(row.GetHeight(), 50.0f);
        const UI::Control& picture = *row.Children().At(1);
        // Count, picture and name follow one another with gaps of 5, measured from the real
        // widths, so a longer count moves the rest to the right.
        EXPECT_FLOAT_EQ(picture.GetX(), row.Children().At(0)->GetX() + row.Children().At(0)->GetWidth() + 5.0f);
        EXPECT_FLOAT_EQ(row.Children().At(2)->GetX(), picture.GetX() + picture.GetWidth() + 5.0f);
    }
    // Without inventories nothing is affordable.
    UI::VerticalLayout& none = harness.Add<UI::VerticalLayout>(L"", L"none", 0, 0, 10, 10);
    UI::AddCostEntry(none, nullptr, UI::FontDescription(), {currency_, 1});
    EXPECT_EQ(dynamic_cast<UI::AdvancedLabel&>(*none.Children().At(0)->Children().At(0)).GetText(), L"<unmet>{1x}");
}

TEST_F(ItemContentUi, ALiveTooltipRecomposesOnItsAttributesTheLevelAResizeAndItsOwnGemsChangeOnly)
{
    // The tooltips receive plain pointers, so these shared pointers must stay alive as long as the
    // tooltips do.
    std::shared_ptr<Items::Item> gem = content_.Gem(1600);
    std::shared_ptr<Items::Item> otherGem = content_.Gem(1700);
    auto* tooltip = new UI::ItemTooltip(session_.get(), gem.get(), nullptr, UI::ItemTooltip::Live);
    harness.RootFrame().Children().Append(tooltip);
    harness.Root().Update(16);
    ASSERT_EQ(tooltip->CompositionCount(), 1u);
    // The running total of compositions, counting the first one made by the update above.
    uint32_t expected = 1;
    // What the stats component tells its listeners when the server changes a stat.
    const auto statChanged = [&](Stats::StatId stat, int32_t value) {
        // The value changes before the tooltip is told, so the new composition reads it; in the
        // other order strength would still show the old number.
        SetStat(stat, value);
        tooltip->StatChanged(stats_->Lookup(), stat);
    };
    // Compares the total and not just whether it grew, so composing twice for one change fails as
    // well. By the end the total is 7: the first, three attributes, level, resize and its own gem.
    const auto recomposes = [&](const char* what, bool yes) {
        if (yes) ++expected;
        EXPECT_EQ(tooltip->CompositionCount(), expected) << what;
    };
    statChanged(584, 40);
    recomposes("strength", true);
    EXPECT_EQ(tooltip->ComposedDescription()->attributes.strength, 40u);
    statChanged(590, 41);
    recomposes("dexterity", true);
    statChanged(587, 42);
    recomposes("intelligence", true);
    EXPECT_EQ(tooltip->ComposedDescription()->attributes.intelligence, 42u);
    // A stat that is none of the three attributes: the tooltip hears of it but keeps its
    // composition.
    statChanged(585, 7);
    recomposes("another stat", false);
    player_->NotifyLevelChanged();
    recomposes("level", true);
    tooltip->OnScreenResized({1280, 720});
    recomposes("resize", true);
    // The event reaches listeners for any gem, so the tooltip has to compare the item with its
    // own.
    session_->GemExperienceChanged.Invoke(otherGem.get(), 1u, 2u);
    recomposes("another gem", false);
    session_->GemExperienceChanged.Invoke(gem.get(), 1u, 2u);
    recomposes("its gem", true);

    // A live tooltip of an item that is no gem ignores the item's change.
    auto shard = std::make_shared<Items::Item>(currency_);
    auto* plain = new UI::ItemTooltip(session_.get(), shard.get(), nullptr, UI::ItemTooltip::Live);
    harness.RootFrame().Children().Append(plain);
    harness.Root().Update(16);
    session_->GemExperienceChanged.Invoke(shard.get(), 1u, 2u);
    EXPECT_EQ(plain->CompositionCount(), 1u);
    // Gone, it leaves no listener behind: later changes reach nobody.
    harness.RootFrame().Children().Delete(plain);
    harness.RootFrame().Children().Delete(tooltip);
    // Nothing is asserted from here on: a listener left behind would be called on a deleted
    // tooltip, and the test passes by getting through these three calls.
    SetStat(584, 50);
    player_->NotifyLevelChanged();
    session_->GemExperienceChanged.Invoke(gem.get(), 1u, 2u);
}

TEST_F(ItemContentUi, ANonLiveTooltipDescribesItsItemOnceAndKeepsItAcrossChanges)
{
    std::shared_ptr<Items::Item> gem = content_.Gem(1600);
    // Set before the tooltip is made, so that the description holds a known strength to compare
    // with later.
    SetStat(584, 10);
    auto* tooltip = new UI::ItemTooltip(session_.get(), gem.get());
    harness.RootFrame().Children().Append(tooltip);
    harness.Root().Update(16);
    ASSERT_EQ(tooltip->CompositionCount(), 1u);
    // Keeps the shared description, so the check after the resize can ask for the same object.
    const auto described = tooltip->ComposedDescription();
    EXPECT_EQ(described->attributes.strength, 10u);
    SetStat(584, 40);
    session_->GemExperienceChanged.Invoke(gem.get(), 1u, 2u);
    EXPECT_EQ(tooltip->CompositionCount(), 1u);
    tooltip->OnScreenResized({1280, 720});
    // A resize lays the text out again even without the live flag, but from the stored
    // description: the strength in it is still 10, although the stat is now 40.
    EXPECT_EQ(tooltip->CompositionCount(), 2u);
    EXPECT_EQ(tooltip->ComposedDescription(), described);
    EXPECT_FALSE(tooltip->GetDescriptionText().empty());
}

}  // namespace
