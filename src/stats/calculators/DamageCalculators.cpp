// Hit damage by kind (physical and kinds 1 to 4), minimum and maximum: of a hit made
// without a weapon, of the same with fewer modifiers, and of a hit made with the weapon
// of either hand. One engine computes them all; a descriptor says which bound, which
// kind and which of the three variants an output is.
//
// Physical damage converts into the other kinds and kind 2 into kind 1; every part of
// a hit carries the increases and multipliers of each kind it passed through. A factor
// that does not apply is left out of its product, which is the same as multiplying by
// 1.0: products stay in their written order, so single-precision results match.
#include "stats/calculators/CalculatorFamilies.h"
#include "stats/calculators/Formula.h"

#include <algorithm>
#include <array>
#include <span>

namespace Stats::Calculators {

namespace {

enum class Kind { Physical, Kind1, Kind2, Kind3, Kind4 };

// The stats one bound (minimum or maximum) of a damage range reads.
struct Bound {
    StatId base;                      // the base physical damage
    StatId baseMore;                  // added to it for a weapon hand
    std::array<StatId, 4> added;      // flat added damage of kinds 1 to 4
    std::array<StatId, 4> addedMore;  // further flat added damage for a weapon hand
    std::array<StatId, 3> perAttribute;  // kinds 1 to 3: times S5, S6 and S7
    std::array<StatId, 3> wand;          // kinds 1 to 3: added when the hand holds a Wand
};
constexpr Bound Minimum{29, 31, {44, 51, 58, 65}, {46, 53, 60, 67}, {481, 483, 364}, {420, 422, 418}};
constexpr Bound Maximum{30, 32, {45, 52, 59, 66}, {47, 54, 61, 68}, {482, 484, 365}, {421, 423, 419}};
constexpr std::array<StatId, 3> Attributes{5, 6, 7};

// What a weapon hand reads.
struct Hand {
    StatId weaponClass;
    StatId weaponIncrease;
    StatId weaponMinimum, weaponMaximum;
    std::array<StatId, 4> heldMinimum, heldMaximum;  // added damage of kinds 1 to 4 the hand holds
    bool sceptreAdds1123;                              // besides OneHandMace
    bool subtracts1117;                                // from its rounded physical damage
};
constexpr Hand MainHand{3, 254, 662, 663, {818, 820, 822, 824}, {819, 821, 823, 825}, true, true};
constexpr Hand OffHand{4, 255, 664, 665, {840, 842, 844, 846}, {841, 843, 845, 847}, false, false};

enum class Variant {
    Weaponless,
    // Weaponless without S26, S7 x S433, S892, S415 and the multipliers of 659, 769, 909.
    Reduced,
    WeaponHand,
};

struct DamageOutput {
    Variant variant;
    Kind kind;
    bool maximum;
    const Hand* hand;  // the weapon hand, for that variant
    // Physical damage converted to this kind takes m648, m655 and m883 when the main
    // hand's class is melee, rather than when the hand is not ranged.
    bool conversionByMeleeClass = false;
};

// A source of physical damage: the base damage, or a hand's weapon damage.
struct PhysicalSource {
    int32_t amount;
    int32_t increase;                  // added to the physical increases
    std::array<int32_t, 4> extraShare;  // added to the share converted to kinds 1 to 4
};

// The base damage, then for a weapon hand the weapon's.
struct PhysicalSources {
    std::array<PhysicalSource, 2> items;
    size_t count;
    std::span<const PhysicalSource> All() const { return {items.data(), count}; }
};

class DamageEngine {
public:
    DamageEngine(const StatSet& set, const DamageOutput& output)
        : S(set), out_(output), bound_(output.maximum ? Maximum : Minimum)
    {
        full_ = output.variant == Variant::Weaponless;
        const Hand* hand = output.hand;
        if (hand != nullptr) {
            const int32_t w = S(hand->weaponClass);
            ranged_ = !WeaponClassIsMelee(w) || S.On(507);
            melee_ = WeaponClassIsMelee(w);
            isWeapon_ = WeaponClassIsWeapon(w);
            wand_ = w == WeaponClass::Wand;
            unarmed_ = w == WeaponClass::Unarmed;
            adds1123_ = w == WeaponClass::OneHandMace || (hand->sceptreAdds1123 && w == WeaponClass::Sceptre);
        } else {
            ranged_ = S.On(507);
        }
        common_ = Sum(S(25), Cond(S.On(631), S(632)), Cond(S.On(594), S(596)), Cond(S.On(593), S(595)),
                      Cond(ranged_, S(506)));
        if (full_) common_ = Sum(common_, S(26), Mul(S(7), S(433)), S(892));
        physical_ = Sum(S(27), Mul(S(6), S(373)));
    }

    int32_t Calculate() const;

private:
    int32_t Physical() const;
    float KindSum(int kind) const;

    bool HasHand() const { return out_.hand != nullptr; }
    // The increases common to kinds 1 to 3: counted once however many of them a part
    // of the hit passes through.
    int32_t ElementalIncrease() const;
    // The own increase of kind 1 to 4.
    int32_t OwnIncrease(int kind) const;
    int32_t Added(int kind) const;
    int32_t Share(int kind) const;
    int32_t ShareOne() const;
    PhysicalSources Sources() const;

    float Tail(float chain, bool physical) const;
    float Chain(int kind) const;  // 0 physical, 1 to 4
    float Converted(float chain) const;

    // P(increase) x (f(amount) x share x keep) x multiplier, in that order.
    static float Term(int32_t increase, int32_t amount, float share, float keep, float multiplier)
    {
        return P(increase) * (f(amount) * share * keep) * multiplier;
    }

    const StatReader S;
    const DamageOutput& out_;
    const Bound& bound_;
    bool full_ = false;
    bool ranged_ = false;
    bool melee_ = false;
    bool isWeapon_ = false;
    bool wand_ = false;
    bool unarmed_ = false;
    bool adds1123_ = false;
    int32_t common_ = 0;
    int32_t physical_ = 0;
};

int32_t DamageEngine::ElementalIncrease() const
{
    int32_t increase = Sum(S(494), full_ ? S(415) : 0);
    if (HasHand())
        increase = Sum(increase, Cond(adds1123_, S(1123)), Cond(wand_, Sum(Mul(S(7), S(434)), S(424))),
                       Cond(isWeapon_, S(340)));
    return increase;
}

int32_t DamageEngine::OwnIncrease(int kind) const
{
    switch (kind) {
    case 1: return Sum(S(43), Cond(isWeapon_, S(411)));
    case 2: return Sum(S(50), Cond(isWeapon_, S(412)));
    case 3: return Sum(S(57), Cond(isWeapon_, S(413)));
    default: return HasHand() ? Sum(S(64), Cond(wand_, Mul(S(7), S(434))), Cond(isWeapon_, S(414))) : S(64);
    }
}

int32_t DamageEngine::Added(int kind) const
{
    const size_t k = static_cast<size_t>(kind - 1);
    int32_t added = S(bound_.added[k]);
    if (k < 3) added = Sum(added, Mul(S(Attributes[k]), S(bound_.perAttribute[k])));
    if (HasHand()) {
        const Hand& hand = *out_.hand;
        added = Sum(added, S(bound_.addedMore[k]), S(out_.maximum ? hand.heldMaximum[k] : hand.heldMinimum[k]));
        if (k < 3) added = Sum(added, Cond(wand_, S(bound_.wand[k])));
    }
    return added;
}

int32_t DamageEngine::ShareOne() const
{
    if (!S.On(711)) return Sum(S(455), S(1134));
    return Sum(S(455), Sub(100, std::min(100, Sum(S(1135), S(1136), S(1137)))));
}

int32_t DamageEngine::Share(int kind) const
{
    switch (kind) {
    case 1: return ShareOne();
    case 2: return Sum(S(1135), S(456));
    case 3: return Sum(S(1136), S(457));
    default: return Sum(S(1137), S(458));
    }
}

PhysicalSources DamageEngine::Sources() const
{
    if (!HasHand()) return {{PhysicalSource{S(bound_.base), 0, {}}}, 1};
    const Hand& hand = *out_.hand;
    const int32_t base = Sum(S(bound_.base), S(bound_.baseMore));
    const int32_t weapon = S(out_.maximum ? hand.weaponMaximum : hand.weaponMinimum);
    const int32_t weaponIncrease = Sum(S(hand.weaponIncrease), S(804));
    const PhysicalSource fromWeapon{weapon, weaponIncrease,
                                    {Cond(wand_, S(681)), Cond(wand_, S(682)), Cond(wand_, S(683)), 0}};
    return {{PhysicalSource{base, 0, {}}, fromWeapon}, 2};
}

// The multipliers every chain ends with, in order.
float DamageEngine::Tail(float chain, bool physical) const
{
    const bool hand = HasHand();
    if (S.On(631)) chain *= S.m(657);
    if (hand) chain *= S.m(658);
    if (full_) chain *= S.m(659);
    if (ranged_) chain *= S.m(660);
    chain *= S.m(661);
    chain *= S.m(669);
    if (full_) chain *= S.m(769);
    if (ranged_) chain *= S.m(803);
    if (hand) chain *= S.m(808);
    if (ranged_) chain *= S.m(868);
    if (hand && physical && !ranged_ && S.On(594)) chain *= S.m(883);
    if (hand) chain *= P(Sub(100, S(887)));
    chain *= S.m(915);
    chain *= S.m(918);
    chain *= S.m(926);
    if (full_) chain *= S.m(909);
    if (hand && physical && unarmed_) chain *= S.m(1086);
    if (hand && isWeapon_) chain *= S.m(1108);
    chain *= S.m(1159);
    if (ranged_) chain *= S.m(1160);
    if (ranged_) chain *= S.m(1161);
    if (ranged_) chain *= S.m(1162);
    chain *= S.m(1225);
    return chain;
}

float DamageEngine::Chain(int kind) const
{
    const bool hand = HasHand();
    float chain = 0.0f;
    switch (kind) {
    case 0:
        chain = S.m(647);
        if (hand && !ranged_) chain *= S.m(648);
        chain *= S.m(649);
        if (hand && !ranged_) chain *= S.m(655);
        return Tail(chain, true);
    case 4:
        chain = S.m(654) * S.m(647);
        return Tail(chain, false);
    default:
        chain = S.m(650) * S.m(647) * S.m(650 + kind);
        if (hand && isWeapon_) chain *= S.m(656);
        return Tail(chain, false);
    }
}

// The factor of physical damage converted to a kind whose chain is given.
float DamageEngine::Converted(float chain) const
{
    float factor = S.m(649);
    if (HasHand()) {
        const bool takes = out_.conversionByMeleeClass ? melee_ : !ranged_;
        if (takes) factor *= S.m(648);
        if (takes) factor *= S.m(655);
        if (takes && S.On(594)) factor *= S.m(883);
        if (unarmed_) factor *= S.m(1086);
    }
    return factor * chain;
}

int32_t DamageEngine::Physical() const
{
    if (S.On(711) || (HasHand() && S.On(1187))) return 0;
    const PhysicalSources sources = Sources();
    const float keep = P(Sub(100, Sum(S(1134), S(1135), S(1136), S(1137))));
    const auto term = [&](const PhysicalSource& source) {
        return Term(Sum(100, common_, physical_, source.increase), source.amount, keep, 1.0f, 1.0f);
    };
    float sum = term(sources.items[0]);
    for (const PhysicalSource& source : sources.All().subspan(1)) sum = sum + term(source);
    int32_t rounded = RoundHalfAway(Chain(0) * sum);
    if (HasHand() && out_.hand->subtracts1117) rounded = Sub(rounded, S(1117));
    return std::max(0, rounded);
}

float DamageEngine::KindSum(int kind) const
{
    const PhysicalSources sources = Sources();
    const float chain = Chain(kind);
    const float converted = Converted(chain);
    // The increase of the kind's own damage; physical damage converted to it adds the
    // physical increases (and the weapon's).
    const int32_t own = kind == 4 ? Sum(100, common_, OwnIncrease(4))
                                  : Sum(100, common_, ElementalIncrease(), OwnIncrease(kind));
    const auto fromPhysical = [&](const PhysicalSource& source, int32_t increase, int shareKind, float keep,
                                  float multiplier) {
        const size_t shareIndex = static_cast<size_t>(shareKind - 1);
        return Term(Sum(increase, physical_, source.increase), source.amount,
                    P(Sum(Share(shareKind), source.extraShare[shareIndex])), keep, multiplier);
    };

    if (kind == 2) {
        // Kind 2 keeps what it does not pass on to kind 1. Its own damage comes after the
        // converted base damage and before the weapon's.
        const float keep = P(Sub(100, S(1138)));
        float sum = fromPhysical(sources.items[0], own, 2, keep, converted);
        sum = sum + Term(own, Added(2), 1.0f, keep, chain);
        for (const PhysicalSource& source : sources.All().subspan(1))
            sum = sum + fromPhysical(source, own, 2, keep, converted);
        return sum;
    }

    float sum = Term(own, Added(kind), 1.0f, 1.0f, chain);
    for (const PhysicalSource& source : sources.All()) sum = sum + fromPhysical(source, own, kind, 1.0f, converted);
    if (kind != 1) return sum;

    // Kind 2 damage passed on to kind 1: kind 2's own added damage, then what kind 2
    // got from physical damage.
    const int32_t viaKind2 = Sum(own, OwnIncrease(2));
    const float passed = P(S(1138));
    sum = sum + Term(viaKind2, Added(2), 1.0f, passed, S.m(652) * chain);
    const float viaPhysical = HasHand() ? S.m(652) * converted : S.m(652) * S.m(649) * chain;
    for (const PhysicalSource& source : sources.All()) sum = sum + fromPhysical(source, viaKind2, 2, passed, viaPhysical);
    return sum;
}

int32_t DamageEngine::Calculate() const
{
    if (S.On(1229)) return 0;
    if (out_.kind == Kind::Physical) return Physical();
    return std::max(0, RoundHalfAway(KindSum(static_cast<int>(out_.kind))));
}

template <DamageOutput Output> int32_t HitDamage(const StatSet& set)
{
    return DamageEngine(set, Output).Calculate();
}

// A damage total: the integer sum of the five kinds.
struct Total {
    StatId physical, kind1, kind2, kind3, kind4;
};
template <Total T> int32_t DamageTotal(const StatSet& set)
{
    const StatReader S(set);
    return Sum(S(T.physical), S(T.kind1), S(T.kind2), S(T.kind3), S(T.kind4));
}

// The minimum and maximum outputs of one kind and variant.
struct Pair {
    StatId minimum, maximum;
};

template <Variant V, Kind K, const Hand* H = nullptr, bool MeleeConversionOfMaximum = false>
constexpr std::array<CalculatorRow, 2> DamageRows(Pair outputs)
{
    return {CalculatorRow{outputs.minimum, HitDamage<DamageOutput{V, K, false, H, false}>},
            CalculatorRow{outputs.maximum, HitDamage<DamageOutput{V, K, true, H, MeleeConversionOfMaximum}>}};
}

template <size_t... N> constexpr auto Join(const std::array<CalculatorRow, N>&... parts)
{
    std::array<CalculatorRow, (N + ...)> all{};
    size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), all.begin() + static_cast<ptrdiff_t>(at)), at += N), ...);
    return all;
}

constexpr auto AllRows = Join(
    // Weaponless.
    DamageRows<Variant::Weaponless, Kind::Physical>({264, 265}), DamageRows<Variant::Weaponless, Kind::Kind1>({258, 259}),
    DamageRows<Variant::Weaponless, Kind::Kind2>({256, 257}), DamageRows<Variant::Weaponless, Kind::Kind3>({260, 262}),
    DamageRows<Variant::Weaponless, Kind::Kind4>({261, 263}),
    std::array{CalculatorRow{688, DamageTotal<Total{264, 258, 256, 260, 261}>},
               CalculatorRow{689, DamageTotal<Total{265, 259, 257, 262, 263}>}},
    // Reduced weaponless.
    DamageRows<Variant::Reduced, Kind::Physical>({721, 722}), DamageRows<Variant::Reduced, Kind::Kind1>({725, 726}),
    DamageRows<Variant::Reduced, Kind::Kind2>({723, 724}), DamageRows<Variant::Reduced, Kind::Kind3>({727, 728}),
    DamageRows<Variant::Reduced, Kind::Kind4>({729, 730}),
    // Each weapon hand.
    DamageRows<Variant::WeaponHand, Kind::Physical, &MainHand>({282, 283}),
    DamageRows<Variant::WeaponHand, Kind::Physical, &OffHand>({284, 285}),
    DamageRows<Variant::WeaponHand, Kind::Kind1, &MainHand>({270, 271}),
    DamageRows<Variant::WeaponHand, Kind::Kind1, &OffHand>({272, 273}),
    DamageRows<Variant::WeaponHand, Kind::Kind2, &MainHand>({266, 267}),
    DamageRows<Variant::WeaponHand, Kind::Kind2, &OffHand>({268, 269}),
    DamageRows<Variant::WeaponHand, Kind::Kind3, &MainHand, true>({274, 275}),
    DamageRows<Variant::WeaponHand, Kind::Kind3, &OffHand>({276, 277}),
    DamageRows<Variant::WeaponHand, Kind::Kind4, &MainHand>({278, 279}),
    DamageRows<Variant::WeaponHand, Kind::Kind4, &OffHand>({280, 281}));

}  // namespace

std::span<const CalculatorRow> DamageCalculators() { return AllRows; }

}  // namespace Stats::Calculators
