// The operations of the client's animated object components that object scripts use
// (mesh segment visibility, ending particle effects), installed for the script
// functions while the client animated object types are registered.
#pragma once

#include "objects/vork/AnimatedVisualHooks.h"

namespace Animation {

Game::AnimatedVisualHooks ScriptVisualHooks();

}  // namespace Animation
