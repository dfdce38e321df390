// The factory that registration rows use for a class made from (actor, skill).
#pragma once

#include "actions/Action.h"

#include <memory>

namespace Actions {

template <class Made> std::unique_ptr<Action> MakeAction(Game::Actor& actor, Skill* skill)
{
    return std::make_unique<Made>(actor, skill);
}

// The factory for a class that serves several names: the action carries the type id of
// the row's own name.
template <class Made, const char* Name> std::unique_ptr<Action> MakeNamedAction(Game::Actor& actor, Skill* skill)
{
    return std::make_unique<Made>(actor, skill, NameId16(Name));
}

}  // namespace Actions
