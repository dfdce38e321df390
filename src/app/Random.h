// The program-wide pseudo-random generator. Terrain generation and client-made object ids
// rely on its exact sequence: whoever needs a repeatable run sets the state first.
#pragma once

#include <cstdint>

namespace Utility {

// The generator: a 32-bit linear congruential state, initially 1, stepped as
// state * 1103515245 + 12345; each step yields bits 16 to 30 of the new state.
// The state is a plain variable touched only by the main thread.
uint32_t GetRandomState();
void SetRandomState(uint32_t state);

// One step of the generator formula on any state (for code that steps a state of its own
// inline); returns the step's 15-bit output.
uint32_t RandomStep(uint32_t& state);

// n random bits (n 0 to 32), 15 per step, the first step giving the highest bits;
// n = 0 gives 0 without a step.
uint32_t RandomBits(uint32_t n);

// A uniform value in [0, n): draws as many bits as n - 1 has and draws
// again while the value is n or more. n below 2 gives 0 without a step.
uint32_t RandomBelow(uint32_t n);

// Runs a piece of work on a private generator state: while the scope lives, the global
// state is the private one; at its end the advanced state is stored back into the private
// one and the global state is restored (also when the work throws).
class ScopedRandomState {
public:
    explicit ScopedRandomState(uint32_t& privateState);
    ~ScopedRandomState();
    ScopedRandomState(const ScopedRandomState&) = delete;
    ScopedRandomState& operator=(const ScopedRandomState&) = delete;

private:
    uint32_t& private_;
    uint32_t saved_;
};

}  // namespace Utility
