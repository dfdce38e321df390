// Integer formulas: sums, per-count terms, weapon-class terms, copies, flags, caps and
// selections. Every sum and product wraps as 32-bit; nothing here rounds.
#include "stats/calculators/FormulaRow.h"

#include <algorithm>

namespace Stats::Calculators {

namespace {

// A flag: the value when the condition holds, else 0.
constexpr int32_t Flag(bool condition, int32_t value = 1) { return condition ? value : 0; }

// The first value that is not 0, else the last.
template <std::same_as<int32_t>... Rest> constexpr int32_t FirstSet(int32_t first, Rest... rest)
{
    // The recursion drops one leading 0 at a time and ends at the last value, which comes back
    // even when it is 0. So 0, 0, 7 gives 7, all zeros give 0, and a negative value counts as set.
    // Argument order is therefore priority: row 911 prefers S912 to S896. The constexpr branch is
    // needed because a call with an empty pack would not compile.
    if constexpr (sizeof...(rest) == 0)
        return first;
    else
        return first != 0 ? first : FirstSet(rest...);
}

// Both ends belong to the range, and the lower one matters because the class is signed: without it
// a negative class would pass. Rows 288 and 289 test S3 and S4 separately, so each hand gains S227
// by its own class alone.
constexpr bool IsSword(int32_t weaponClass) { return weaponClass >= 0 && weaponClass <= 2; }
// This range starts right after the swords, so no class passes both tests. With S109 at 10 and
// S110 at 5, row 307 gives 15 for class 4 but 10 for class 2.
constexpr bool IsMaceOrSceptre(int32_t weaponClass) { return weaponClass >= 3 && weaponClass <= 5; }

// The flag stats that mark a wand, bow or staff hand (0: no stat for the class).
//                                                        0  1  2  3  4  5    6  7  8    9 10   11 12 13 14 15
constexpr WeaponClassTable<StatId> ClassFlagStatFor293{{  0, 0, 0, 0, 0, 0, 114, 0, 0, 112, 0, 113, 0, 0, 0, 0}};
// The position is the class number, so an entry must keep its place and the zeros cannot be
// dropped. The same classes 6, 9 and 11 have a stat here as in the table above, but a different
// one: class 9 leads to S476 here and to S112 there.
constexpr WeaponClassTable<StatId> ClassFlagStatFor473{{  0, 0, 0, 0, 0, 0, 477, 0, 0, 476, 0, 475, 0, 0, 0, 0}};

// Whether the hand (its weapon class in stat Hand) strikes with its element: 293 and 294.
template <StatId Hand, StatId HandFlag> int32_t ElementalHand(const StatSet& set)
{
    const StatReader S(set);
    // Read once because both the table lookup and the melee test need the same hand's class.
    const int32_t weaponClass = S(Hand);
    // Each of the four terms is enough alone, and the result is 1 or 0, not the value of the stat
    // that matched. S111 and S738 serve both hands, while HandFlag is the hand's own: S829 for the
    // main hand, S851 for the off hand. S738 counts only together with a melee class, so it does
    // nothing for a hand of another class.
    return Flag(S.On(111) || WeaponClassStat(S, ClassFlagStatFor293, weaponClass) != 0 || S.On(HandFlag) ||
                (S.On(738) && WeaponClassIsMelee(weaponClass)));
}

// 473 and 474.
template <StatId Hand> int32_t ClassFlaggedHand(const StatSet& set)
{
    const StatReader S(set);
    // S469 sets the flag for both hands whatever they hold. Otherwise only the class's own stat
    // can, so a hand of class 0 to 5, which has no entry in the table, depends on S469 alone.
    // There is no flag per hand and no melee term as in ElementalHand.
    return Flag(S.On(469) || WeaponClassStat(S, ClassFlagStatFor473, S(Hand)) != 0);
}

// Calculators registered for two outputs each, which always hold equal values.
constexpr StatCalculator Copy487 = DKR_FORMULA(S(487));
// Unlike Copy487, which passes the value through, this reduces S797 to 0 or 1. Changing it changes
// both 707 and 708; if they ever need to differ, each row needs its own formula.
constexpr StatCalculator Flag797 = DKR_FORMULA(Flag(S.On(797)));

// Rows read each other's outputs, and their order does not follow that: 679 reads S801, which a
// later row computes. The caps limit only from above, so a negative sum stays negative, and S761
// lowers the cap of 313 to 0. Row 1147 gives 2 x S1144 + 1 when S1146 and S247 are both set,
// because DamageSummary multiplies by S1147 + 1: with S1144 at 2 the factor goes from 3 to 6,
// exactly double. Row 907 multiplies before dividing to keep the fraction until the end: 15
// percent of 333 is 4995 / 100, so 49.
constexpr CalculatorRow AdditiveRows[] = {
    // Hit damage of a hand over the five damage kinds.
    {684, DKR_FORMULA(Sum(S(266), S(282), S(278), S(274), S(270)))},
    {685, DKR_FORMULA(Sum(S(267), S(283), S(279), S(275), S(271)))},
    {686, DKR_FORMULA(Sum(S(268), S(284), S(280), S(276), S(272)))},
    {687, DKR_FORMULA(Sum(S(269), S(285), S(281), S(277), S(273)))},

    // Plain sums and per-count terms (S5, S6 and S7 are counters).
    {286, DKR_FORMULA(Sum(S(225), Mul(S(226), S(6))))},
    {292, DKR_FORMULA(Sum(S(98), Mul(S(99), S(5))))},
    {216, DKR_FORMULA(Sum(S(442), Mul(S(432), S(7))))},
    {299, DKR_FORMULA(Sum(S(220), S(888), Mul(S(508), S(6)), Mul(S(221), S(7)), Cond(S.On(593), S(597)),
                          Cond(S.On(594), S(598))))},
    {300, DKR_FORMULA(Sum(S(160), S(161)))},
    {301, DKR_FORMULA(Sum(S(160), S(162)))},
    {579, DKR_FORMULA(Sum(S(160), S(578)))},
    {302, DKR_FORMULA(Sum(S(160), S(163)))},
    {303, DKR_FORMULA(Sum(S(160), S(164)))},
    {304, DKR_FORMULA(Sum(S(176), S(177)))},
    {305, DKR_FORMULA(Sum(S(178), S(179)))},
    {306, DKR_FORMULA(Sum(S(174), S(175)))},
    {311, DKR_FORMULA(Sum(S(103), S(828)))},
    {312, DKR_FORMULA(Sum(S(103), S(850)))},
    {144, DKR_FORMULA(Sum(S(972), S(977), S(976)))},
    {146, DKR_FORMULA(Sum(S(973), S(977), S(976)))},
    {148, DKR_FORMULA(Sum(S(974), S(977), S(976)))},
    {150, DKR_FORMULA(Sum(S(975), S(977), S(976)))},
    {453, DKR_FORMULA(Sum(S(1062), Mul(S(454), S(5)), Cond(S.On(593), S(985))))},
    {584, DKR_FORMULA(Sum(S(585), Mul(Sub(S(1), 1), S(670)), S(618), S(586)))},
    {590, DKR_FORMULA(Sum(S(591), Mul(Sub(S(1), 1), S(671)), S(618), S(592)))},
    {587, DKR_FORMULA(Sum(S(588), Mul(Sub(S(1), 1), S(672)), S(618), S(589)))},
    {603, DKR_FORMULA(Sum(S(605), S(608)))},
    {602, DKR_FORMULA(Sum(S(606), S(608)))},
    {604, DKR_FORMULA(Sum(S(607), S(608)))},
    {639, DKR_FORMULA(Sum(S(194), S(633)))},
    {640, DKR_FORMULA(Sum(S(195), S(633)))},
    {641, DKR_FORMULA(Sum(S(196), S(633)))},
    {642, DKR_FORMULA(Sum(S(197), S(633)))},
    {643, DKR_FORMULA(Sum(S(208), S(634)))},
    {644, DKR_FORMULA(Sum(S(209), S(634)))},
    {645, DKR_FORMULA(Sum(S(210), S(634)))},
    {646, DKR_FORMULA(Sum(S(211), S(634)))},
    {679, DKR_FORMULA(Sum(S(536), S(801)))},
    {680, DKR_FORMULA(Sum(S(535), S(802)))},
    {698, DKR_FORMULA(Sum(S(696), S(835)))},
    {699, DKR_FORMULA(Sum(S(696), S(857)))},
    {801, DKR_FORMULA(Sum(S(152), Cond(S.On(593), S(799))))},
    {802, DKR_FORMULA(Sum(S(154), Cond(S.On(593), S(800))))},
    {872, DKR_FORMULA(Sum(S(216), S(873)))},
    {1002, DKR_FORMULA(Sum(S(999), S(1001)))},
    {1003, DKR_FORMULA(Sum(S(1000), S(1001)))},
    {796, DKR_FORMULA(Sub(Cond(S.On(593), S(791)), S(217)))},

    // Weapon-class terms (S3 the main hand's class, S4 the off hand's).
    {288, DKR_FORMULA(Cond(IsSword(S(3)), S(227)))},
    {289, DKR_FORMULA(Cond(IsSword(S(4)), S(227)))},
    {307, DKR_FORMULA(Sum(S(109), Cond(IsMaceOrSceptre(S(3)), S(110))))},
    {308, DKR_FORMULA(Sum(S(109), Cond(IsMaceOrSceptre(S(4)), S(110))))},
    {309, DKR_FORMULA(Sum(S(102), S(827), Cond(S(3) == WeaponClass::Claw, S(104))))},
    {310, DKR_FORMULA(Sum(S(102), S(849), Cond(S(4) == WeaponClass::Claw, S(104))))},
    {338, DKR_FORMULA(Sum(S(96), S(337), Cond(S(3) == WeaponClass::Staff, S(1177))))},
    {1178, DKR_FORMULA(Sum(S(96), Cond(S(3) == WeaponClass::Staff, S(1177))))},
    {317, DKR_FORMULA(Sum(S(142), Mul(S(143), S(5)), Cond(S(4) == WeaponClass::Shield, S(416))))},
    {207, DKR_FORMULA(Sum(S(350), Cond(WeaponClassIsMeleeTwoHanded(S(3)), S(343)), Cond(S(3) == WeaponClass::Bow, S(351)),
                          Cond(S(3) == WeaponClass::Staff, S(341))))},
    {519, DKR_FORMULA(Flag(S.On(95) && S(3) == WeaponClass::Dagger))},
    {520, DKR_FORMULA(Flag(S.On(95) && S(4) == WeaponClass::Dagger))},
    {293, ElementalHand<3, 829>},
    {294, ElementalHand<4, 851>},
    {473, ClassFlaggedHand<3>},
    {474, ClassFlaggedHand<4>},
    {739, DKR_FORMULA(Cond(S.On(507) || S.On(811) || (S(3) == WeaponClass::Wand && S.On(879)), Sum(S(176), 1)))},
    {740, DKR_FORMULA(Cond(S(3) == WeaponClass::Bow && !S.On(507) && S.On(878), Sum(S(304), 1)))},

    // Caps.
    {313, DKR_FORMULA(std::min(Sum(S(147), Cond(S.On(593), S(792)), S(317)), Cond(!S.On(761), S(146))))},
    {314, DKR_FORMULA(std::min(Sum(Cond(S.On(593), S(792)), S(317), S(145)), S(144)))},
    {315, DKR_FORMULA(std::min(Sum(Cond(S.On(593), S(792)), S(317), S(149)), S(148)))},
    {316, DKR_FORMULA(S.On(713) || S.On(714) ? 100 : std::min(S(151), S(150)))},
    {887, DKR_FORMULA(std::max(S(886), S(885)))},

    // Copies and selections; 488 and 489, like 707 and 708, share one calculator.
    {488, Copy487},
    {489, Copy487},
    {741, DKR_FORMULA(S(166))},
    {742, DKR_FORMULA(S(165))},
    {743, DKR_FORMULA(S(617))},
    {744, DKR_FORMULA(S(559))},
    {444, DKR_FORMULA(Cond(S.On(443), S(223)))},
    {446, DKR_FORMULA(Cond(S.On(443), S(440)))},
    {445, DKR_FORMULA(Cond(S.On(443), S(232)))},
    {911, DKR_FORMULA(FirstSet(S(912), S(896)))},
    {1150, DKR_FORMULA(FirstSet(S(1145), S(1148), S(1149)))},
    {1171, DKR_FORMULA(Cond(S.On(1169), S(1170)))},
    {1147, DKR_FORMULA(!S.On(1146) || !S.On(247) ? S(1144) : Sum(S(1144), S(1144), 1))},
    {984, DKR_FORMULA(Cond(S.On(897), Sum(S(897), S(983))))},
    {981, DKR_FORMULA(Cond(S.On(900), Sum(S(900), S(979))))},
    {982, DKR_FORMULA(Cond(S.On(904), Sum(S(904), S(980))))},
    {1151, DKR_FORMULA(Cond(S.On(884), S(984)))},
    {1152, DKR_FORMULA(Cond(S.On(339), S(981)))},
    {1153, DKR_FORMULA(Cond(S.On(903), S(982)))},
    {706, DKR_FORMULA(Cond(S.On(797), Sum(S(859), 20)))},
    {861, DKR_FORMULA(Cond(S.On(860), Sum(S(862), 20)))},

    // Flags and fixed values.
    {707, Flag797},
    {708, Flag797},
    {716, DKR_FORMULA(Flag(S.On(870)))},
    {869, DKR_FORMULA(Flag(S.On(717) || S.On(870)))},
    {701, DKR_FORMULA(Flag(S.On(700) || S.On(836)))},
    {702, DKR_FORMULA(Flag(S.On(700) || S.On(858)))},
    {1218, DKR_FORMULA(Flag(S.On(718) || (S.On(1219) && S.On(593))))},
    {1229, DKR_FORMULA(Flag(S.On(1228) && !S.On(1227)))},
    {1231, DKR_FORMULA(Flag(S.On(1230) && !S.On(443)))},
    {865, DKR_FORMULA(Flag(S.On(866), 100))},
    {427, DKR_FORMULA(Flag(S.On(809) || S.On(986), 120))},
    {430, DKR_FORMULA(Flag(S.On(809) || S.On(987), 120))},
    {436, DKR_FORMULA(Flag(S.On(809) || S.On(988), 120))},
    {437, DKR_FORMULA(Flag(S.On(881), 33))},
    {769, DKR_FORMULA(Flag(S.On(798) && S.On(593), 30))},

    // A percentage of the life pool maximum, truncated toward zero.
    {907, DKR_FORMULA(Mul(S(908), S(248)) / 100)},
};

}  // namespace

// The span points into a constant array that lives as long as the program, so callers may keep it
// without copying. Its rows also feed other families: DamageSummary takes the hand totals 684 to
// 687 from here.
std::span<const CalculatorRow> AdditiveCalculators() { return AdditiveRows; }

}  // namespace Stats::Calculators
