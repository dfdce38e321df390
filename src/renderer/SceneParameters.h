// Removal from the scene-wide parameter list (`SceneParameterList`).
#pragma once

#include "renderer/ShaderParameter.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Renderer {

// Removes the first pair equal to (id, parameter), keeping the others in their order.
inline void RemoveSceneParameter(SceneParameterList& list, ShaderParameterId id, const ShaderParameter* parameter)
{
    const auto found = std::find(list.begin(), list.end(), std::pair{id, parameter});
    if (found != list.end()) list.erase(found);
}

}  // namespace Renderer
