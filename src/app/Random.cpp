// The program-wide linear congruential generator.
#include "app/Random.h"

#include <bit>

namespace Utility {

namespace {

uint32_t g_randomState = 1;

}  // namespace

uint32_t GetRandomState()
{
    return g_randomState;
}

void SetRandomState(uint32_t state)
{
    g_randomState = state;
}

uint32_t RandomStep(uint32_t& state)
{
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7fffu;
}

uint32_t RandomBits(uint32_t n)
{
    // Chunks are at most 15 bits, so every shift stays below the value's width; asking
    // for more than 32 bits keeps the low 32 of them.
    uint32_t remaining = n;
    uint32_t value = 0;
    while (remaining != 0) {
        const uint32_t k = remaining < 15 ? remaining : 15;
        const uint32_t output = RandomStep(g_randomState);
        value = (value << k) + (output & ((1u << k) - 1u));
        remaining -= k;
    }
    return value;
}

uint32_t RandomBelow(uint32_t n)
{
    if (n < 2) return 0;
    const auto bits = static_cast<uint32_t>(std::bit_width(n - 1));
    uint32_t value = 0;
    do {
        value = RandomBits(bits);
    } while (value >= n);
    return value;
}

ScopedRandomState::ScopedRandomState(uint32_t& privateState) : private_(privateState), saved_(g_randomState)
{
    g_randomState = private_;
}

ScopedRandomState::~ScopedRandomState()
{
    private_ = g_randomState;
    g_randomState = saved_;
}

}  // namespace Utility
