// A player component type for tests: without the life and stats that a player needs
// elsewhere, and without experience thresholds.
#pragma once

#include "data/ExperienceTables.h"
#include "objects/Player.h"

#include <string>
#include <vector>

namespace TestObjects {

struct BarePlayerType : Game::PlayerComponentType {
    explicit BarePlayerType(Game::ObjectType& owner) : PlayerComponentType(owner)
    {
        static const Data::ExperienceThresholds none{};
        thresholds = &none;
    }
    void GetRequiredComponents(std::vector<std::string>&) const override {}
};

}  // namespace TestObjects
