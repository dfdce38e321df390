// The names that stat source phrases give an object's buffs and passive skills.
#pragma once

#include "actions/PassiveSkillGraph.h"
#include "stats/StatSources.h"

namespace Game {
class Life;
}

namespace Actions {

// Buffs are named from the object's buff list, passive skills from the rows of the
// graph; without a Life or a graph the phrase says the name is unknown.
class ObjectStatSourceNames : public Stats::StatSourceNames {
public:
    ObjectStatSourceNames(PassiveSkillGraphHandle graph, const Game::Life* life)
        : graph_(std::move(graph)), life_(life)
    {
    }
    std::optional<std::wstring> BuffName(uint32_t buffId) const override;
    std::optional<std::wstring> PassiveSkillName(uint32_t skillId) const override;

private:
    PassiveSkillGraphHandle graph_;
    const Game::Life* life_;
};

}  // namespace Actions
