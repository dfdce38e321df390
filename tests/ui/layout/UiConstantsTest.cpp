// UI constants: one name set across six kinds, first definition wins, lookups by kind.
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Exercises the process-wide constant store through its free functions. A Define call returns
// whether it took the name. A Find call returns a pointer, null when the name is absent or holds
// another kind, and a Get call returns a found flag beside the value. The store outlives a test,
// so the fixture clears it before and after each one; a name left over would make a later
// definition of it fail.
struct UiConstants : ::testing::Test {
    UiConstants() { UI::ClearUiConstants(); }
    ~UiConstants() override { UI::ClearUiConstants(); }
};

TEST_F(UiConstants, TheFirstDefinitionWinsAcrossKindsUntilCleared)
{
    EXPECT_TRUE(UI::DefineNumberConstant(L"$a", 1));
    EXPECT_FALSE(UI::DefineColourConstant(L"$a", 0xFF010203u));
    EXPECT_FALSE(UI::DefineNumberConstant(L"$a", 2));
    EXPECT_FALSE(UI::DefineTextConstant(L"$a", L"text"));
    EXPECT_FALSE(UI::DefinePointConstant(L"$a", 1, 2));
    EXPECT_FALSE(UI::DefineSizeConstant(L"$a", 1, 2));
    EXPECT_FALSE(UI::DefineBooleanConstant(L"$a", true));
    // The pointer is asserted first because the next line dereferences it. The value is still 1,
    // so the refused 2 did not overwrite it.
    ASSERT_NE(UI::FindNumberConstant(L"$a"), nullptr);
    EXPECT_EQ(*UI::FindNumberConstant(L"$a"), 1.0f);
    // A number is not a colour.
    EXPECT_EQ(UI::GetConstantColour(L"$a"), (std::pair<bool, uint32_t>{false, 0}));
    EXPECT_EQ(UI::FindColourConstant(L"$a"), nullptr);
    EXPECT_EQ(UI::GetConstantText(L"$a"), (std::pair<bool, std::wstring>{false, L""}));

    UI::ClearUiConstants();
    EXPECT_FALSE(UI::IsConstantDefined(L"$a"));
    EXPECT_EQ(UI::FindNumberConstant(L"$a"), nullptr);
    // Clearing frees the name for another kind: $a was a number and can now be a colour.
    EXPECT_TRUE(UI::DefineColourConstant(L"$a", 0xFF010203u));
    EXPECT_EQ(UI::GetConstantColour(L"$a"), (std::pair<bool, uint32_t>{true, 0xFF010203u}));
    EXPECT_EQ(UI::GetConstantInt16(L"$a"), (std::pair<bool, int16_t>{false, 0}));
}

TEST_F(UiConstants, EachKindIsFoundByItsExactName)
{
    UI::DefineTextConstant(L"$fontName", L"Serif");
    UI::DefinePointConstant(L"$origin", 3, 4);
    UI::DefineSizeConstant(L"$box", 5, 6);
    UI::DefineBooleanConstant(L"$on", true);
    EXPECT_EQ(UI::GetConstantText(L"$fontName"), (std::pair<bool, std::wstring>{true, L"Serif"}));
    EXPECT_EQ(UI::GetConstantText(L"$fontname").first, false);
    ASSERT_NE(UI::FindPointConstant(L"$origin"), nullptr);
    EXPECT_EQ(*UI::FindPointConstant(L"$origin"), (Utility::PointF{3, 4}));
    ASSERT_NE(UI::FindSizeConstant(L"$box"), nullptr);
    EXPECT_EQ(*UI::FindSizeConstant(L"$box"), (UI::UiSize{5, 6}));
    ASSERT_NE(UI::FindBooleanConstant(L"$on"), nullptr);
    EXPECT_TRUE(*UI::FindBooleanConstant(L"$on"));
    // A point and a size both hold two numbers, yet neither is found as the other.
    EXPECT_EQ(UI::FindSizeConstant(L"$origin"), nullptr);
}

TEST_F(UiConstants, Int16TruncatesTowardZeroAndKeepsTheLow16Bits)
{
    struct Case {
        float value;
        int16_t want;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The results match a conversion clamped to 32 bits first and then cut to 16. 70000 is 65536 +
    // 4464, so 4464 is left; infinity clamps to 0x7FFFFFFF, whose low half 0xFFFF reads as -1.
    const Case cases[] = {
        {12.9f, 12},   {-12.9f, -12},  {70000, 4464}, {-70000, -4464}, {32768, -32768}, {65535, -1},
        {inf, -1},     {-inf, 0},      {std::nanf(""), 0},
    };
    // Each case needs its own name, since a second definition of one name would be refused.
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring name = L"$n" + std::to_wstring(n++);
        UI::DefineNumberConstant(name, c.value);
        EXPECT_EQ(UI::GetConstantInt16(name), (std::pair<bool, int16_t>{true, c.want})) << c.value;
    }
    EXPECT_EQ(UI::GetConstantInt16(L"$missing"), (std::pair<bool, int16_t>{false, 0}));
}

}  // namespace
