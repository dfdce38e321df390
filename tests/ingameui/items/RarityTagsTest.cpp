// The rarity words and tags and the value tags of item texts.
#include "ingameui/FormatNumber.h"
#include "ingameui/items/RarityTags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Rarities 0 to 6 each have a word and a tag. Just outside them, 7 and -1 give an empty string
// from both calls, so TagItemName drops the name Ring instead of returning it untagged.
TEST(RarityTags, RarityWordsAndTagsFollowTheTableAndNothingOutsideIt)
{
    const struct {
        int32_t rarity;
        const wchar_t* word;
        const wchar_t* tagged;
    } cases[] = {
        {0, L"White", L"<whiteitem>{Ring}"},     {1, L"Magic", L"<magicitem>{Ring}"},
        {2, L"Rare", L"<rareitem>{Ring}"},       {3, L"Unique", L"<uniqueitem>{Ring}"},
        {4, L"Gem", L"<gemitem>{Ring}"},         {5, L"Currency", L"<currencyitem>{Ring}"},
        {6, L"Quest", L"<questitem>{Ring}"},     {7, L"", L""},
        {-1, L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rarity);
        EXPECT_EQ(UI::RarityName(c.rarity), c.word);
        EXPECT_EQ(UI::TagItemName(c.rarity, L"Ring"), c.tagged);
    }
}

TEST(RarityTags, ValueTagsFollowTheTableKindThreeIsTheDefaultAndEightIsNothing)
{
    // Kinds 0 and 3 share one tag. For 8 and -1 the text 12 is dropped along with the tag.
    const struct {
        int32_t kind;
        const wchar_t* tagged;
    } cases[] = {
        {0, L"<valuedefault>{12}"}, {1, L"<augmented>{12}"}, {2, L"<unmet>{12}"}, {3, L"<valuedefault>{12}"},
        {4, L"<fire>{12}"},         {5, L"<cold>{12}"},      {6, L"<lightning>{12}"}, {7, L"<chaos>{12}"},
        {8, L""},                   {-1, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(UI::TagValueText(c.kind, L"12"), c.tagged);
    }
    // No kind is passed here: ValueText picks the unmet tag from the value's own flags.
    Items::DescriptionValue unmet(L"30", false, true);
    EXPECT_EQ(UI::ValueText(unmet), L"<unmet>{30}");
}

TEST(RarityTags, AnEmptyTextKeepsItsTagAndTextsGoInUnescaped)
{
    EXPECT_EQ(UI::TagValueText(4, L""), L"<fire>{}");
    EXPECT_EQ(UI::TagItemName(1, L""), L"<magicitem>{}");
    EXPECT_EQ(UI::TagItemName(2, L"a}<b>{c"), L"<rareitem>{a}<b>{c}");
}

TEST(FormatNumber, PrintsTheShorterOfFixedAndExponentNotation)
{
    // Six significant digits are kept: 123456 prints whole, 1234567 is rounded to 1.23457e+06, and
    // 1000000 would need a seventh digit, so it turns to 1e+06. 1e4000L lies beyond the range of
    // double, so narrowing the value on the way would lose it.
    const struct {
        long double value;
        const wchar_t* text;
    } cases[] = {{5, L"5"}, {1000000, L"1e+06"}, {0.5L, L"0.5"}, {123456, L"123456"}, {1234567, L"1.23457e+06"},
                 {-1e300L, L"-1e+300"}, {1e4000L, L"1e+4000"}};
    for (const auto& c : cases) EXPECT_EQ(UI::FormatNumber(c.value), c.text);
}

}  // namespace
