// The script functions that event scripts may call: the shared table merged by the
// "ot" registration and the client table merged by the "otc" registration, each in
// its fixed order.
#pragma once

#include "objects/VorkScript.h"

#include <vector>

namespace Game {

// 31 entries; those without an indirect maker cannot be called through a target.
const std::vector<ScriptFunction>& SharedScriptFunctions();
// 18 entries.
const std::vector<ScriptFunction>& ClientScriptFunctions();

}  // namespace Game
