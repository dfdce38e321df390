// What gave a stat contribution: a kind and a value whose meaning depends on it.
#pragma once

#include <compare>
#include <cstdint>

namespace Stats {

struct StatSource {
    // 0 base stats, 1 item in an inventory slot, 2 buff, 3 passive skill, 4 being a
    // monster, 5 current counters.
    int32_t kind = 0;
    uint32_t value = 0;

    friend bool operator==(const StatSource&, const StatSource&) = default;
    friend auto operator<=>(const StatSource&, const StatSource&) = default;
};

// The kind whose value is an allocated passive skill's graph id.
inline constexpr int32_t PassiveSkillSourceKind = 3;

// The object type's own base stats.
inline constexpr StatSource BaseStatSource{0, 0};

}  // namespace Stats
