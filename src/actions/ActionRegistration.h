// The name-keyed registry of action factories, filled at start-up.
#pragma once

#include "app/Registration.h"

#include <memory>

namespace Actions {

// Registers the action names and their factories. Not built yet: no action class
// exists, so nothing is entered in the registry; the holder only marks the step.
std::unique_ptr<Utility::Registration> RegisterActionTypes();

}  // namespace Actions
