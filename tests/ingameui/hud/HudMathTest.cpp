/*
 * Checks the numbers and texts behind the life and mana orbs, the experience bar and the buff
 * timers, without building any UI. The orb tests follow one path: ComputeOrbReservation splits a
 * maximum into reserved and free amounts, and that split then feeds both ComputeOrbGeometry and
 * the text functions. The experience tests do the same with ComputeExperienceProgress, whose
 * result feeds the tooltip. The tables of cases lean on the edges, such as a maximum of 0, the top
 * level and times that are not finite.
 */
#include "ingameui/hud/HudMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>

namespace {

// A table whose level L starts at 1000 * (L - 1).
Data::ExperienceThresholds LinearTable()
{
    Data::ExperienceThresholds table{};
    // Index i holds the start of level i + 1: table[0] = 0 is level 1 and table[1] = 1000 is level
    // 2.
    for (uint32_t i = 0; i < table.size(); ++i) table[i] = i * 1000;
    return table;
}

}  // namespace

TEST(FormatUInt64, PrintsTheUnsignedValueAndSignExtendedNegatives)
{
    EXPECT_EQ(UI::FormatUInt64(0), L"0");
    EXPECT_EQ(UI::FormatUInt64(std::numeric_limits<uint64_t>::max()), L"18446744073709551615");
    const int32_t count = -1;
    // Widening to 64 signed bits first keeps the sign, so -1 becomes 2^64 - 1. Going through
    // uint32_t would print 4294967295 instead.
    EXPECT_EQ(UI::FormatUInt64(static_cast<uint64_t>(static_cast<int64_t>(count))), L"18446744073709551615");
}

TEST(OrbReservation, FollowsTheRoundedUpPercentageAndTheFlatAmount)
{
    struct Case {
        int32_t maximum, flat, percent;
        int32_t p, unreserved, total;
    };
    // Half of 101 is 50.5, which rounds up to 51 and leaves 50 free. With 60 flat and 50 percent
    // of 100 the sum is 110, so the total is capped at 100 and nothing is free, while the
    // percentage part still reports its own 50.
    const Case cases[] = {
        {101, 0, 50, 51, 50, 51},    // the percentage rounds up
        {100, 0, 0, 0, 100, 0},      // nothing reserved
        {100, 60, 50, 50, 0, 100},   // flat plus percent over the maximum
        {100, 30, 10, 10, 60, 40},
        {0, 0, 50, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const UI::OrbReservation r = UI::ComputeOrbReservation(c.maximum, c.flat, c.percent);
        EXPECT_EQ(r.percentAmount, c.p) << c.maximum << " " << c.flat << " " << c.percent;
        EXPECT_EQ(r.unreserved, c.unreserved) << c.maximum << " " << c.flat << " " << c.percent;
        EXPECT_EQ(r.total, c.total) << c.maximum << " " << c.flat << " " << c.percent;
    }
    // M * R beyond 32 bits neither wraps nor goes negative; p keeps single precision.
    const UI::OrbReservation big = UI::ComputeOrbReservation(2000000000, 0, 100);
    // Near 2,000,000,000 neighbouring floats are 128 apart, so the tolerance allows two such
    // steps.
    EXPECT_NEAR(big.percentAmount, 2000000000, 256);
    EXPECT_GE(big.unreserved, 0);
    // However the percentage was rounded, the free and reserved parts must add up to the maximum
    // exactly.
    EXPECT_EQ(big.unreserved + big.total, 2000000000);
}

TEST(OrbGeometry, FillsFromTheBottomAndClampsItsFractions)
{
    struct Case {
        int32_t maximum, flat, percent, current;
        float r, f, v;
        bool reserved;
    };
    const float H = 200.0f;
    // The fill fraction is the current value over the unreserved amount, and the offset is the
    // height left above the fill. For 80 of 100 with half reserved, 80 / 50 clamps to 1, the fill
    // covers 50 of 100 units, or 100 of the 200 rows, and the offset is 100.
    const Case cases[] = {
        {100, 0, 0, 50, 0.0f, 0.5f, 100.0f, false},   // half full, nothing reserved
        {100, 0, 0, 100, 0.0f, 1.0f, 0.0f, false},
        {100, 0, 50, 80, 0.5f, 1.0f, 100.0f, true},   // V > U clamps to 1
        {100, 60, 50, 10, 1.0f, 0.0f, 200.0f, true},  // U = 0: no fill below the reserve
        {100, 0, 25, 0, 0.25f, 0.0f, 200.0f, true},
        {0, 0, 50, 0, 0.0f, 0.0f, 200.0f, false},     // maximum 0: r = 0
        {100, 1, 0, 99, 0.01f, 1.0f, 2.0f, false},    // a reserve 2 rows high draws no layer
    };
    for (const Case& c : cases) {
        const UI::OrbReservation res = UI::ComputeOrbReservation(c.maximum, c.flat, c.percent);
        const UI::OrbGeometry g = UI::ComputeOrbGeometry(res, c.maximum, c.current, H, 100.0f);
        EXPECT_FLOAT_EQ(g.reservedFraction, c.r) << c.maximum << " " << c.flat << " " << c.percent;
        EXPECT_FLOAT_EQ(g.fillFraction, c.f) << c.maximum << " " << c.flat << " " << c.percent;
        EXPECT_FLOAT_EQ(g.contentOffset, c.v) << c.maximum << " " << c.flat << " " << c.percent;
        EXPECT_EQ(g.drawsReserved, c.reserved) << c.maximum << " " << c.flat << " " << c.percent;
        // The trim has no expected values in this table, so it is only checked for NaN, which a
        // division by a maximum of 0 could produce.
        EXPECT_FALSE(std::isnan(g.trimX) || std::isnan(g.trimWidth));
    }
}

TEST(OrbGeometry, PlacesTheTrimOnTheCircleAtTheReservedHeight)
{
    // At h = 157.5 the circle is widest: the trim spans its whole image from the centre.
    UI::OrbReservation r = UI::ComputeOrbReservation(100, 0, 50);
    UI::OrbGeometry g = UI::ComputeOrbGeometry(r, 100, 10, 315.0f, 120.0f);
    EXPECT_FLOAT_EQ(g.reservedHeight, 157.5f);
    EXPECT_FLOAT_EQ(g.trimY, 154.5f);
    EXPECT_FLOAT_EQ(g.trimWidth, 120.0f);
    // The trim's right end lies on the circle: centre plus half the chord, less the trim's width.
    // Here that is 157.5 + 157.5 - 120 = 195.
    EXPECT_FLOAT_EQ(g.trimX, 157.5f + 157.5f - 120.0f);
    // At h = 63 (a fifth of 315): E = sqrt(157.5^2 - 94.5^2) / 157.5 = 0.8.
    r = UI::ComputeOrbReservation(100, 0, 20);
    g = UI::ComputeOrbGeometry(r, 100, 10, 315.0f, 120.0f);
    EXPECT_FLOAT_EQ(g.reservedHeight, 63.0f);
    // The width shrinks with the chord: 0.8 * 120 = 96. Half the chord is 0.8 * 157.5 = 126, which
    // the next check uses.
    EXPECT_NEAR(g.trimWidth, 96.0f, 1e-3);
    EXPECT_NEAR(g.trimX, 157.5f + 126.0f - 96.0f, 1e-3);
    // A reserve taller than the circle keeps the trim finite and empty.
    g = UI::ComputeOrbGeometry(UI::ComputeOrbReservation(100, 0, 100), 100, 0, 400.0f, 120.0f);
    // The reserve's top is 400 - 157.5 = 242.5 from the centre, beyond the radius, where the root
    // for the chord would be of a negative number.
    EXPECT_TRUE(g.drawsReserved);
    EXPECT_FLOAT_EQ(g.trimWidth, 0.0f);
}

TEST(OrbText, ShowsTheReservedLineOnlyWhileSomethingIsReserved)
{
    const UI::OrbReservation none = UI::ComputeOrbReservation(120, 0, 0);
    EXPECT_EQ(UI::OrbLifeText(none, 120, 80, 5, 30),
              L"<outlinecolour:argb(220,0,0,0)>{Life: 80 / 120\nShield: 5 / 30}");
    EXPECT_EQ(UI::OrbManaText(none, 120, 80), L"<outlinecolour:argb(220,0,0,0)>{Mana: 80 / 120}");
    // 50 percent of 101 reserves 51, yet the line below it still shows the full maximum, 40 / 101,
    // and not the 50 left free. The life and mana texts also order the words of the reserved line
    // differently.
    const UI::OrbReservation some = UI::ComputeOrbReservation(101, 0, 50);
    EXPECT_EQ(UI::OrbLifeText(some, 101, 40, 0, 0),
              L"<outlinecolour:argb(220,0,0,0)>{Reserved Life: 51\nLife: 40 / 101\nShield: 0 / 0}");
    EXPECT_EQ(UI::OrbManaText(some, 101, 40),
              L"<outlinecolour:argb(220,0,0,0)>{Mana Reserved: 51\nMana: 40 / 101}");
}

TEST(ExperienceProgress, GivesTheLevelThresholdsAndPercentText)
{
    const Data::ExperienceThresholds table = LinearTable();
    struct Case {
        uint32_t experience, level, start, next;
        double fraction;
        const wchar_t* text;
    };
    // The fraction is the experience gained since the level's start over the level's length: 500 /
    // 1000 for 1500. The text rounds down, so 99.9 gives 99, but a share above 0 and under 1 gives
    // "<1" and not "0". At the top level the next threshold is 0, and subtracting from that
    // unsigned value would wrap, so the fraction stays 0.
    const Case cases[] = {
        {1500, 2, 1000, 2000, 0.5, L"50"},    // half a level
        {1005, 2, 1000, 2000, 0.005, L"<1"},  // 0.5 %
        {1000, 2, 1000, 2000, 0.0, L"0"},     // exactly the start
        {1999, 2, 1000, 2000, 0.999, L"99"},  // 99.9 %
        {0, 1, 0, 1000, 0.0, L"0"},
        {99000, 100, 99000, 0, 0.0, L"0"},    // the top level: no wrapped quotient
        {4000000000u, 100, 99000, 0, 0.0, L"0"},
    };
    for (const Case& c : cases) {
        const UI::ExperienceProgress p = UI::ComputeExperienceProgress(table, c.experience);
        EXPECT_EQ(p.level, c.level) << c.experience;
        EXPECT_EQ(p.levelStart, c.start) << c.experience;
        EXPECT_EQ(p.nextLevel, c.next) << c.experience;
        EXPECT_NEAR(p.fraction, c.fraction, 1e-9) << c.experience;
        EXPECT_EQ(p.percentText, c.text) << c.experience;
    }
}

TEST(ExperienceProgress, TooltipNamesTheNextLevelOrTheTop)
{
    const Data::ExperienceThresholds table = LinearTable();
    EXPECT_EQ(UI::ExperienceTooltipText(UI::ComputeExperienceProgress(table, 1500), std::locale::classic()),
              L"Level 2 (50%)\nCurrent Exp: 1500 / Next Level: 2000");
    EXPECT_EQ(UI::ExperienceTooltipText(UI::ComputeExperienceProgress(table, 99500), std::locale::classic()),
              L"Level 100 (0%)\nCurrent Exp: 99500 / Top level reached");
}

// Regional settings that group digits in threes with a narrow space, as some users' do.
struct SpacedThousands : std::numpunct<wchar_t> {
    wchar_t do_thousands_sep() const override { return L'\u202F'; }
    // The character with the value 3, not the digit '3': numpunct reads each character as a group
    // size and repeats the last one, so 2500000 splits as 2, 500, 000.
    std::string do_grouping() const override { return "\3"; }
};

TEST(ExperienceProgress, TooltipNumbersAreGroupedAsTheUsersSettingsGroupDigits)
{
    Data::ExperienceThresholds table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint32_t>(i * 1000000u);
    // The locale owns the facet and deletes it with its last copy, so it must come from new and
    // needs no delete here.
    const std::locale spaced(std::locale::classic(), new SpacedThousands);
    EXPECT_EQ(UI::ExperienceTooltipText(UI::ComputeExperienceProgress(table, 2500000), spaced),
              L"Level 3 (50%)\nCurrent Exp: 2\u202F500\u202F000 / Next Level: 3\u202F000\u202F000");
    // The classic settings group nothing.
    EXPECT_EQ(UI::ExperienceTooltipText(UI::ComputeExperienceProgress(table, 2500000), std::locale::classic()),
              L"Level 3 (50%)\nCurrent Exp: 2500000 / Next Level: 3000000");
}

TEST(ExperienceBar, SpansTheScreenBetweenItsMarginsAndTicksItsSections)
{
    EXPECT_FLOAT_EQ(UI::ExperienceBarWidth(2560.0f, 1.0f, 816.0f, 821.0f), 923.0f);
    // The screen is divided by the scale before the margins come off: 2560 / 2 - 816 - 821 = -357.
    // A negative width is passed on unclamped, while a scale of 0 gives 0 and no division.
    EXPECT_FLOAT_EQ(UI::ExperienceBarWidth(2560.0f, 2.0f, 816.0f, 821.0f), -357.0f);
    EXPECT_FLOAT_EQ(UI::ExperienceBarWidth(2560.0f, 0.0f, 816.0f, 821.0f), 0.0f);

    const std::vector<float> ticks = UI::ExperienceBarTickPositions(1000.0f, 10, 8.0f);
    ASSERT_EQ(ticks.size(), 9u);
    // Sections are 100 wide and each tick, 8 wide, is centred on its boundary: 100 - 4 = 96 up to
    // 900 - 4 = 896. The bar's two ends get no tick, hence 9 for 10 sections.
    EXPECT_FLOAT_EQ(ticks.front(), 96.0f);
    EXPECT_FLOAT_EQ(ticks.back(), 896.0f);
    for (int32_t sections : {1, 0, -3}) EXPECT_TRUE(UI::ExperienceBarTickPositions(1000.0f, sections, 8.0f).empty());
}

TEST(BuffTimer, RoundsPastTheCurrentSecondAndShowsNothingForEndlessBuffs)
{
    struct Case {
        float seconds;
        const wchar_t* text;
    };
    // The whole seconds plus one are shown: 59.5 becomes 60, or 1:00, and an exact 125 becomes
    // 126, or 2:06. Negative times and NaN show 0:00, and only infinity gives an empty text.
    const Case cases[] = {
        {59.5f, L"1:00"}, {0.2f, L"0:01"}, {125.0f, L"2:06"}, {35.9f, L"0:36"},
        {-4.0f, L"0:00"}, {std::numeric_limits<float>::quiet_NaN(), L"0:00"},
        {std::numeric_limits<float>::infinity(), L""},
    };
    for (const Case& c : cases) EXPECT_EQ(UI::BuffTimerText(c.seconds), c.text) << c.seconds;
}
