// The client's visual subclasses of the shared actions, registered over their factories.
#pragma once

#include "app/Registration.h"

#include <memory>

namespace Skills {

// Not built yet: there are no action visuals to register; the holder only marks the step.
std::unique_ptr<Utility::Registration> SkillVisualRegistration();

}  // namespace Skills
