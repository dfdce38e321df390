// The animated object types ("ao" and "aoc" files) and their registration.
#pragma once

#include "app/Registration.h"

#include <memory>

namespace Animation {

// Not built yet: the "ao" component registry does not exist; the holder only marks
// the step.
std::unique_ptr<Utility::Registration> RegisterAnimatedObjectTypes();
// Not built yet: no client animated component exists; the holder only marks the step.
std::unique_ptr<Utility::Registration> RegisterClientAnimatedObjectTypes();

}  // namespace Animation
