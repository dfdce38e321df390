// Lights as parameters of draw calls.
#include "renderer/Light.h"

#include <cmath>
#include <limits>

namespace Renderer {

void Light::Apply(DrawContext& context, ShaderParameterId id) const
{
    position.Apply(context, id + 1);
    direction.Apply(context, id + 2);
    colour.Apply(context, id + 3);
    shadowMap.Apply(context, id + 5);
    matrices.Apply(context, id + 4);
}

float Light::Influence(const BoundingBox& box) const
{
    if (type_ == LightType::Directional) return std::numeric_limits<float>::infinity();
    const auto& b = box.values;
    const float dx = (b[0] + b[3]) * 0.5f - position.value.x;
    const float dy = (b[1] + b[4]) * 0.5f - position.value.y;
    const float dz = (b[2] + b[5]) * 0.5f - position.value.z;
    return radius - std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace Renderer
