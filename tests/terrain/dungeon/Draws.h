// Checks the draws a procedure makes on the global generator: the state it leaves
// must be the state that exactly the listed RandomBelow calls leave from the same seed.
#pragma once

#include <cstdint>
#include <vector>

#include "app/Random.h"

namespace DungeonTest {

class DrawCheck {
public:
    explicit DrawCheck(uint32_t seed = 12345) : seed_(seed) { Utility::SetRandomState(seed); }

    // The state the calls RandomBelow(n) for each n of `bounds` leave from the seed.
    uint32_t StateAfter(const std::vector<uint32_t>& bounds) const
    {
        const uint32_t now = Utility::GetRandomState();
        Utility::SetRandomState(seed_);
        for (const uint32_t n : bounds) Utility::RandomBelow(n);
        const uint32_t expected = Utility::GetRandomState();
        Utility::SetRandomState(now);
        return expected;
    }
    bool Drew(const std::vector<uint32_t>& bounds) const { return Utility::GetRandomState() == StateAfter(bounds); }

private:
    uint32_t seed_;
};

}  // namespace DungeonTest
