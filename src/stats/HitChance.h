// Combat arithmetic shared by the stat formulas and the hit rolls: the chance that an
// accuracy rating hits against an evasion rating, and the Park-Miller step that the
// deterministic rolls draw on.
#pragma once

#include <cstdint>

namespace Stats {

// A single-precision chance in [0.05, 0.95]; 0.95 when both ratings are 0. Quartered
// (the attacker's stat 997) multiplies the chance by 0.25 before the clamp.
float HitChance(int32_t evasion, int32_t accuracy, bool quartered);

// One Park-Miller minimal standard step (16807 x mod 2^31 - 1, by Schrage's method)
// in 32-bit two's complement arithmetic; the result taken unsigned.
uint32_t PMStep(int32_t x);

}  // namespace Stats
