// The deterministic hit rolls that let the client show a hit before the server's
// verdict: drawn from the action's sequence id and counters, the target's object id
// and the accumulator of the target's Stats component, so both sides agree.
#pragma once

#include "stats/StatLookup.h"

#include <cstdint>

namespace Game {

class ObjectInstance;

struct HitRollInputs {
    uint8_t hand = 1;  // 1 main hand, 0 off hand
    uint16_t sequenceId = 0;
    uint8_t byte1 = 0;
    uint8_t byte2 = 0;
    bool projectile = false;
};

// The accuracy-against-evasion test (through the target's roll accumulator), then the
// second avoidance test. A target without a Stats component is not hit.
bool RollHitChance(ObjectInstance& target, const HitRollInputs& inputs, const Stats::StatLookup& attacker);
// The same with the current time of the accumulator given.
bool RollHitChance(ObjectInstance& target, const HitRollInputs& inputs, const Stats::StatLookup& attacker,
                   uint32_t nowMs);
// False when the target avoids (its stat 861 as a percent chance).
bool RollAvoidChance(ObjectInstance& target, uint16_t sequenceId, uint8_t byte1, uint8_t byte2);

// The percent that the accuracy test adds to the accumulator (5 to 94).
uint32_t HitPercent(const Stats::StatLookup& target, const HitRollInputs& inputs, const Stats::StatLookup& attacker);
// The seed of the second test: sequence id, byte 1 and byte 2 packed, as signed.
int32_t HitRollSeed(uint16_t sequenceId, uint8_t byte1, uint8_t byte2);

}  // namespace Game
