// Hit chance and the Park-Miller step.
#include "stats/HitChance.h"

#include "app/Wrapping.h"

#include <cmath>

namespace Stats {

// Works out a clamped hit chance and a random-number step; accuracy 100 against evasion 400 gives
// 100 / (100 + 100^0.8), about 0.72.
float HitChance(int32_t evasion, int32_t accuracy, bool quartered)
{
    if (evasion == 0 && accuracy == 0) return 0.95f;
    const float a = static_cast<float>(static_cast<uint32_t>(accuracy));
    const float e = static_cast<float>(static_cast<uint32_t>(evasion)) * 0.25f;
    float chance = a / (a + std::pow(e, 0.8f));
    if (quartered) chance *= 0.25f;
    if (chance < 0.05f) chance = 0.05f;
    if (chance > 0.95f) chance = 0.95f;
    return chance;
}

uint32_t PMStep(int32_t x)
{
    const int32_t q = x / 127773;
    const int32_t r = x % 127773;
    // The split keeps both products within 32 bits for x from 0 up: 127773 gives q 1, r 0 and t
    // -2836, lifted to 2147480811.
    int32_t t = Utility::WrappingSub(Utility::WrappingMul(16807, r), Utility::WrappingMul(2836, q));
    if (t < 0) t = Utility::WrappingAdd(t, 2147483647);
    return static_cast<uint32_t>(t);
}

}  // namespace Stats
