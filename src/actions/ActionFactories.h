// The factory that registration rows use for a class made from (actor, skill).
#pragma once

#include "actions/Action.h"

#include <memory>

namespace Actions {

template <class Made> std::unique_ptr<Action> MakeAction(Game::Actor& actor, Skill* skill)
{
    return std::make_unique<Made>(actor, skill);
}

}  // namespace Actions
