// The copy that child actions start from: an action's identity, target and stats,
// and its repeats, taken over by a new action of the same skill.
#pragma once

#include "actions/RepeatingAction.h"

namespace Actions {

inline void CopyActionState(RepeatingAction& to, const RepeatingAction& from)
{
    to.sequenceId = from.sequenceId;
    to.childIndex = from.childIndex;
    to.strikeIndex = from.strikeIndex;
    to.isChild = from.isChild;
    to.flags = from.flags;
    to.target = from.target;
    to.targetPoint = from.targetPoint;
    to.statSet = from.statSet;
    to.statsOverride = from.statsOverride;
    to.components = from.components;
    to.repeatCount = from.repeatCount;
    to.repeatsLeft = from.repeatsLeft;
}

}  // namespace Actions
