// The Stats component type.
#include "objects/Stats.h"

#include <algorithm>

namespace Game {

std::unique_ptr<Component> StatsType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<StatsComponent>(owner, *this);
}

bool StatsType::SetInt(const std::string& key, int32_t value)
{
    if (key.empty() || key.size() > 9 || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    base_.SetStat(static_cast<uint32_t>(std::stoul(key)), value);
    return true;
}

}  // namespace Game
