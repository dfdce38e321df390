// The quest flag names built into the program and the lookup from name to flag id.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Data {

struct QuestFlagEntry {
    const wchar_t* name;
    uint32_t id;
};

// Ids run from 1 to 484; this one past the last stands for no flag (or an unknown name).
inline constexpr uint32_t NoQuestFlag = 485;
inline constexpr uint32_t QuestFlagCount = 484;

// Sorted by name, unit by unit as unsigned 16-bit numbers, a prefix before its
// extensions; ids bear no relation to positions.
std::span<const QuestFlagEntry> QuestFlagTable();

// The id of exactly that name (no case folding, no trimming), NoQuestFlag otherwise.
// Allocates nothing and may be called from any thread.
uint32_t QuestFlagIdFromName(std::wstring_view name);

}  // namespace Data
