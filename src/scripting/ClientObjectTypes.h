// The client object types ("otc" files) with the client script functions, and the
// client replacements of the shared component factories.
#pragma once

#include "app/Registration.h"

#include <memory>

namespace Game {

// Not built yet: the client versions of the Stats, Actor and Portal factories do not
// exist, so the shared factories stay in place; the holder only marks the step.
std::unique_ptr<Utility::Registration> InstallClientComponentFactories();
// Not built yet: no client component type or script function exists; the holder only
// marks the step.
std::unique_ptr<Utility::Registration> RegisterClientObjectTypes();

}  // namespace Game
