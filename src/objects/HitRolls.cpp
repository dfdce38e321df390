// Deterministic hit rolls.
#include "objects/HitRolls.h"

#include "app/MathHelpers.h"
#include "app/Wrapping.h"
#include "objects/Stats.h"
#include "platform/System.h"
#include "stats/HitChance.h"

#include <algorithm>

namespace Game {

namespace {

// Stats read by the rolls.
constexpr Stats::StatId AlwaysHitMain = 701, AlwaysHitOff = 702, CannotEvade = 712;
// The main hand and off hand have separate accuracy stats, but the weapon class is read for the
// main hand alone.
constexpr Stats::StatId AccuracyMain = 295, AccuracyOff = 296, MainHandClass = 3, ProjectileAttack = 507;
constexpr Stats::StatId Evasion = 287, ProjectileEvasionReduction = 556, ProjectileMissChance = 865;
constexpr Stats::StatId QuarteredChance = 997, AvoidChance = 706, ProjectileAvoidChance = 861;
constexpr int32_t WandClass = 6, BowClass = 9;

// True means the target did not avoid. The remainder of the stepped seed is the draw: with a stat
// of 30, a draw of 29 is avoided and 30 gets through.
bool SecondTest(const Stats::StatLookup& target, int32_t seed, Stats::StatId chanceStat)
{
    return static_cast<int64_t>(Stats::PMStep(seed) % 100) >= target.GetStat(chanceStat);
}

}  // namespace

int32_t HitRollSeed(uint16_t sequenceId, uint8_t byte1, uint8_t byte2)
{
    // Sequence 2 with bytes 3 and 4 packs to 0x00020304. Sequence ids from 0x8000 up set the top
    // bit, so the seed turns negative.
    return static_cast<int32_t>((uint32_t{sequenceId} << 16) | (uint32_t{byte1} << 8) | byte2);
}

uint32_t HitPercent(const Stats::StatLookup& target, const HitRollInputs& inputs, const Stats::StatLookup& attacker)
{
    const int32_t accuracy = attacker.GetStat(inputs.hand == 1 ? AccuracyMain : AccuracyOff);
    const int32_t weaponClass = attacker.GetStat(MainHandClass);
    const bool projectile = weaponClass == BowClass || weaponClass == WandClass ||
                            attacker.GetStat(ProjectileAttack) != 0 || inputs.projectile;
    int32_t evasion = target.GetStat(Evasion);
    float missFactor = 1.0f;
    if (projectile) {
        // The factor is truncated to a whole number before it multiplies.
        const float factor = static_cast<float>(100 - int64_t{target.GetStat(ProjectileEvasionReduction)}) * 0.01f;
        // A reduction of 0 gives 1 and keeps evasion whole, 1 to 100 gives 0 and removes it, and
        // -100 gives 2 and doubles it.
        const int32_t whole = Utility::CheckedFloatToInt<int32_t>(factor);
        evasion = Utility::WrappingMul(evasion, whole);
        missFactor = 1.0f + static_cast<float>(target.GetStat(ProjectileMissChance)) * 0.01f;
    }
    const float chance = Stats::HitChance(evasion, accuracy, attacker.GetStat(QuarteredChance) != 0);
    // The factor scales the miss, not the hit: a chance of 0.8 with a miss stat of 50 gives 0.2 x
    // 1.5 = 0.3. Capping the chance first keeps the miss from going negative.
    const float miss = std::min((1.0f - std::min(chance, 1.0f)) * missFactor, 1.0f);
    const float p = std::clamp(1.0f - miss, 0.05f, 0.95f);
    // Widened before the product: 0.95f x 100 in single precision would round up to 95,
    // where the percent of the upper clamp is 94.
    return Utility::CheckedFloatToInt<uint32_t>(static_cast<double>(p) * 100.0);
}

bool RollHitChance(ObjectInstance& target, const HitRollInputs& inputs, const Stats::StatLookup& attacker)
{
    return RollHitChance(target, inputs, attacker, Platform::TickCount());
}

bool RollHitChance(ObjectInstance& target, const HitRollInputs& inputs, const Stats::StatLookup& attacker,
                   uint32_t nowMs)
{
    StatsComponent* stats = GetStatsComponent(target);
    if (stats == nullptr) return false;
    const Stats::StatLookup& defender = stats->Lookup();
    const bool alwaysHits = attacker.GetStat(inputs.hand == 1 ? AlwaysHitMain : AlwaysHitOff) != 0 ||
                            defender.GetStat(CannotEvade) != 0;
    // The short circuit matters: an attack that always hits never calls RollEntropy, so it adds
    // nothing to the target's accumulator. It must still pass the second test below.
    if (!alwaysHits && !stats->RollEntropy(HitPercent(defender, inputs, attacker), inputs.sequenceId, nowMs))
        return false;
    return SecondTest(defender, HitRollSeed(inputs.sequenceId, inputs.byte1, inputs.byte2), AvoidChance);
}

bool RollAvoidChance(ObjectInstance& target, uint16_t sequenceId, uint8_t byte1, uint8_t byte2)
{
    StatsComponent* stats = GetStatsComponent(target);
    // A target without Stats avoids nothing here, while RollHitChance reports it as not hit.
    if (stats == nullptr) return true;
    if (stats->GetStat(ProjectileAvoidChance) == 0) return true;
    // The seed is built as in RollHitChance, so the same ids and bytes give the same draw in both;
    // only the stat compared differs.
    return SecondTest(stats->Lookup(), HitRollSeed(sequenceId, byte1, byte2), ProjectileAvoidChance);
}

}  // namespace Game
