// Lights: the sun (directional), spot and point lights. A light is at once a shader
// parameter applied under its light slot, the observer of the draw calls its culling
// query sees (it offers itself to them and, when it casts shadows, keeps them in its
// own render list for the shadow pass), an item of the light quadtree and the effect
// feature that carries its fragment set into the programs of the draw calls it lights.
#pragma once

#include "renderer/CullingQuadtree.h"
#include "renderer/RenderList.h"
#include "renderer/SceneParameters.h"
#include "renderer/ShaderParameter.h"
#include "shaders/EffectFeature.h"

#include <memory>

namespace Renderer {

// The display setting "shadow_type"; its names are the settings' own
// (Settings::kShadowTypes, Settings::ShadowTypeFromName).
enum ShadowType : int32_t { kNoShadows = 0, kBasicShadowMapping = 1, kVarianceShadowMapping = 2 };

enum class LightType : uint8_t { Spot = 0, Point = 1, Directional = 2 };

constexpr ShaderParameterId SHADOW_MAP_VIEW_PROJECTION = 98;
constexpr ShaderParameterId SHADOW_MAP_VIEW = 99;

class Light : public ShaderParameter, public VisibilityObserver, public CullingNode {
public:
    ~Light() override;

    // Under base id b: position b + 1, direction b + 2, colour b + 3, shadow map b + 5,
    // matrices b + 4, in that order.
    void Apply(DrawContext& context, ShaderParameterId id) const override;

    // Starts culling draw calls in the geometry quadtree.
    virtual void CreateCullingNode(CullingQuadtree& geometry) = 0;
    // Stops it: every draw call seen is reported invisible first.
    void DeleteCullingQuery() { query_.reset(); }
    // Radius minus the distance from the box centre; infinite for directional lights.
    float Influence(const BoundingBox& box) const;
    LightType GetLightType() const { return type_; }

    // Takes the shadow-pass pairs (98 matrices, 99 position) out of the scene's list
    // and binds the shadow map (null after the frame) with filter 1 point or 2 linear.
    void SetShadowMap(SceneParameterList& scene, Platform::IDirect3DBaseTexture9* texture, uint32_t filter);

    void OnItemVisible(CullingQuery& query, CullingNode& item) final;
    void OnItemInvisible(CullingQuery& query, CullingNode& item) final;

    EffectFeature& Feature() { return feature_; }
    RenderList* GetRenderList() { return renderList_.get(); }
    CullingQuery* Query() { return query_.get(); }
    int32_t LitCount() const { return litCount_; }

    const bool castsShadows;
    VectorParameter position;
    VectorParameter direction;
    VectorParameter colour;
    MatrixParameter matrices;
    DeviceTextureParameter shadowMap;

protected:
    // The fragment set follows the kind and the shadow flag.
    Light(LightType type, bool castsShadows);
    std::unique_ptr<CullingQuery> query_;

private:
    LightType type_;
    int32_t litCount_ = 0;
    std::unique_ptr<RenderList> renderList_;
    EffectFeature feature_;
};

class DirectionalLight : public Light {
public:
    DirectionalLight(bool castsShadows, const Platform::D3DXVECTOR3& colour, const Platform::D3DXVECTOR3& direction,
                     float shadowNear, float shadowFar, float shadowDepthExtension);

    void CreateCullingNode(CullingQuadtree& geometry) override;
    // Fits the light matrices around the camera frustum's side edges between the two
    // shadow fractions, reaching back towards the light by the depth extension, and
    // re-runs the light's culling with them.
    void FitShadowMap(const Frustum& cameraFrustum);

    const float shadowNear, shadowFar, shadowDepthExtension;
};

class SpotLight : public Light {
public:
    SpotLight(const Platform::D3DXVECTOR3& position, const Platform::D3DXVECTOR3& direction,
              const Platform::D3DXVECTOR3& colour, float range, float angle1, float angle2, bool castsShadows);
    // Also moves the light: its culling box and query follow.
    void Set(const Platform::D3DXVECTOR3& position, const Platform::D3DXVECTOR3& direction,
             const Platform::D3DXVECTOR3& colour, float range, float angle1, float angle2);
    void CreateCullingNode(CullingQuadtree& geometry) override;

    // The up direction of the light's view for a direction.
    static Platform::D3DXVECTOR3 UpCandidate(const Platform::D3DXVECTOR3& direction);

private:
    Frustum frustum_;
};

class PointLight : public Light {
public:
    PointLight(const Platform::D3DXVECTOR3& position, const Platform::D3DXVECTOR3& colour, float radius,
               bool castsShadows);
    void Set(const Platform::D3DXVECTOR3& position, const Platform::D3DXVECTOR3& colour, float radius);
    void CreateCullingNode(CullingQuadtree& geometry) override;
};

}  // namespace Renderer
