// A light as draw calls see it: a parameter applied under a light block's base id,
// a type, a shadow flag, an influence on a box, and the effect feature its fragment
// set rides in. Not built yet: the light kinds' own data, culling and shadow mapping.
#pragma once

#include "renderer/ShaderParameter.h"
#include "shaders/EffectFeature.h"

#include <array>

namespace Renderer {

// Minimum x, y, z, then maximum x, y, z.
struct BoundingBox {
    std::array<float, 6> values{};
};

enum class LightType : uint8_t { Spot = 0, Point = 1, Directional = 2 };

class Light : public ShaderParameter {
public:
    // The set is one of the static light sets of the kind (or any set that outlives the light).
    Light(LightType type, const FragmentSet& set) : type_(type), feature_(set) {}

    // Under base id b: position b + 1, direction b + 2, colour b + 3, shadow map b + 5,
    // matrices b + 4, in that order.
    void Apply(DrawContext& context, ShaderParameterId id) const override;

    LightType GetLightType() const { return type_; }
    // Radius minus the distance from the box centre; infinite for directional lights.
    float Influence(const BoundingBox& box) const;
    EffectFeature& Feature() { return feature_; }

    bool castsShadows = false;
    float radius = 0.0f;
    VectorParameter position;
    VectorParameter direction;
    VectorParameter colour;
    DeviceTextureParameter shadowMap;
    MatrixParameter matrices;

private:
    LightType type_;
    EffectFeature feature_;
};

}  // namespace Renderer
