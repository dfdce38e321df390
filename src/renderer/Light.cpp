// Lights: their constants, culling, the draw calls they light and shadow fitting.
#include "renderer/Light.h"

#include "renderer/DrawCall.h"
#include "shaders/StaticFragmentSets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Renderer {

using Platform::D3DXMATRIX;
using Platform::D3DXVECTOR3;
using Platform::D3DXVECTOR4;

namespace {

// The static light set of the kind and shadow flag.
const FragmentSet& LightSet(LightType type, bool shadows)
{
    // Point lights use the same set with and without shadows, so the flag matters only for the
    // other two kinds.
    const StaticFragmentSets& sets = GetStaticFragmentSets();
    if (type == LightType::Spot) return shadows ? sets.ss : sets.s;
    if (type == LightType::Point) return sets.p;
    return shadows ? sets.sd : sets.d;
}

}  // namespace

Light::Light(LightType type, bool shadows)
    : castsShadows(shadows), type_(type), feature_(LightSet(type, shadows))
{
    shadowMap.sampler.filter = Platform::D3DTEXF_LINEAR;
    shadowMap.sampler.addressU = Platform::D3DTADDRESS_CLAMP;
    shadowMap.sampler.addressV = Platform::D3DTADDRESS_CLAMP;
    // Without shadows the list stays null, and the visibility callbacks test the pointer rather
    // than the flag.
    if (shadows) renderList_ = std::make_unique<RenderList>();
}

Light::~Light()
{
    // The query must go first: its end reports the draw calls it saw as invisible, and
    // OnItemInvisible still uses the render list and this light.
    query_.reset();
    renderList_.reset();
    Detach();
}

void Light::Apply(DrawContext& context, ShaderParameterId id) const
{
    position.Apply(context, id + 1);
    direction.Apply(context, id + 2);
    colour.Apply(context, id + 3);
    shadowMap.Apply(context, id + 5);
    matrices.Apply(context, id + 4);
}

// Positive while the box centre is within the radius, negative beyond it. A radius of 8 and a box
// centred at (3, 4, 0) from the light give 8 - 5 = 3.
float Light::Influence(const BoundingBox& box) const
{
    if (type_ == LightType::Directional) return std::numeric_limits<float>::infinity();
    const auto& b = box.values;
    const float dx = (b[0] + b[3]) * 0.5f - position.value.x;
    const float dy = (b[1] + b[4]) * 0.5f - position.value.y;
    const float dz = (b[2] + b[5]) * 0.5f - position.value.z;
    return colour.value.w - std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Light::SetShadowMap(SceneParameterList& scene, Platform::IDirect3DBaseTexture9* texture, uint32_t filter)
{
    RemoveSceneParameter(scene, SHADOW_MAP_VIEW_PROJECTION, &matrices);
    RemoveSceneParameter(scene, SHADOW_MAP_VIEW, &position);
    shadowMap.texture = texture;
    shadowMap.sampler.filter = filter;
}

void Light::OnItemVisible(CullingQuery&, CullingNode& item)
{
    // The cast is unchecked, so the quadtree given to CreateCullingNode must hold only draw calls.
    auto& drawCall = static_cast<DrawCall&>(item);
    ++litCount_;
    if (type_ != LightType::Directional) drawCall.AddLight(*this);
    if (renderList_) renderList_->Insert(drawCall);
}

// Undoes OnItemVisible step by step in reverse. The two must stay paired, or the count and the
// draw call's lights would drift apart.
void Light::OnItemInvisible(CullingQuery&, CullingNode& item)
{
    auto& drawCall = static_cast<DrawCall&>(item);
    if (renderList_) renderList_->Remove(drawCall);
    --litCount_;
    if (type_ != LightType::Directional) drawCall.RemoveLight(*this);
}

DirectionalLight::DirectionalLight(bool shadows, const D3DXVECTOR3& c, const D3DXVECTOR3& d, float near, float far,
                                   float extension)
    : Light(LightType::Directional, shadows), shadowNear(near), shadowFar(far), shadowDepthExtension(extension)
{
    const D3DXVECTOR3 n = Normalised(d);
    direction.value = {n.x, n.y, n.z, 0};
    colour.value = {c.x, c.y, c.z, 0};
}

void DirectionalLight::CreateCullingNode(CullingQuadtree& geometry)
{
    // No frustum is set and no culling runs here, unlike for the other lights; FitShadowMap does
    // both once the camera is known.
    query_ = std::make_unique<FrustumQuery>(geometry, this);
}

void DirectionalLight::FitShadowMap(const Frustum& camera)
{
    const D3DXVECTOR3 d{direction.value.x, direction.value.y, direction.value.z};
    // Turns the light direction onto +z. A direction along z has no axis: straight
    // down needs no turn, straight up a half turn.
    D3DXMATRIX r;
    const D3DXVECTOR3 axis = Cross(d, {0, 0, 1});
    if (Platform::D3DXVec3Length(&axis) > 0) {
        const D3DXVECTOR3 unit = Normalised(axis);
        // The clamp keeps rounding from pushing d.z past 1, where acos gives no number. For d =
        // (1, 0, 0) the axis is (0, -1, 0) and the angle a quarter turn, which takes x to z.
        Platform::D3DXMatrixRotationAxis(&r, &unit, std::acos(std::clamp(d.z, -1.0f, 1.0f)));
    } else if (d.z < 0) {
        Platform::D3DXMatrixRotationX(&r, std::numbers::pi_v<float>);
    } else {
        Platform::D3DXMatrixIdentity(&r);
    }

    const auto& corners = camera.Corners();
    std::array<D3DXVECTOR3, 8> points;
    for (size_t k = 0; k < 4; ++k)
        for (size_t j = 0; j < 2; ++j) {
            const float t = j == 0 ? shadowNear : shadowFar;
            // Corners come in pairs, one pair per side edge: a fraction of 0 gives the odd corner
            // and 1 the even one. The eight points are then turned into light space to be boxed
            // there.
            const D3DXVECTOR3 p = corners[2 * k + 1] + (corners[2 * k] - corners[2 * k + 1]) * t;
            Platform::D3DXVec3TransformCoord(&points[2 * k + j], &p, &r);
        }
    BoundingBox box = BoundingBox::FromPoints(points);
    auto& b = box.values;
    // Written as a negated comparison so that a value that is not a number is caught as well as
    // infinity. The unit box keeps the extents divided by below from being zero.
    if (!(b[0] < std::numeric_limits<float>::infinity())) {
        box.values = {0, 0, 0, 1, 1, 1};
    } else {
        // Light travels along +z here, so lowering the near side takes in what stands between the
        // light and the camera's view.
        b[2] -= shadowDepthExtension;
    }
    D3DXMATRIX t, o, s;
    Platform::D3DXMatrixTranslation(&t, -(b[3] + b[0]) / 2, -(b[4] + b[1]) / 2, -b[2]);
    Platform::D3DXMatrixOrthoLH(&o, b[3] - b[0], b[4] - b[1], 0, b[5] - b[2]);
    const float depth = b[5] - b[2];
    Platform::D3DXMatrixScaling(&s, depth, depth, depth);
    // Scaling w along with x, y and z leaves the projected position unchanged, but z before the
    // divide becomes a distance. With a depth of 50, a point 10 past the near side gets z = 10 and
    // w = 50, still 0.2 after the divide.
    s.m[3][3] = depth;
    matrices.value = Multiply(Multiply(Multiply(r, t), o), s);
    if (query_) {
        Frustum frustum;
        frustum.Build(matrices.value);
        static_cast<FrustumQuery&>(*query_).SetFrustum(frustum);
        query_->Update();
    }
}

SpotLight::SpotLight(const D3DXVECTOR3& p, const D3DXVECTOR3& d, const D3DXVECTOR3& c, float range, float angle1,
                     float angle2, bool shadows)
    : Light(LightType::Spot, shadows)
{
    Set(p, d, c, range, angle1, angle2);
}

D3DXVECTOR3 SpotLight::UpCandidate(const D3DXVECTOR3& d)
{
    auto nearU = [](const D3DXVECTOR3& v) {
        return std::fabs(v.x - 1) + std::fabs(v.y - 1) + std::fabs(v.z) < 0.05f;
    };
    if (nearU(d) || nearU(d * -1.0f)) return {1, 0, 0};
    return {1, 1, 0};
}

void SpotLight::Set(const D3DXVECTOR3& p, const D3DXVECTOR3& d, const D3DXVECTOR3& c, float range, float angle1,
                    float angle2)
{
    const D3DXVECTOR3 n = Normalised(d);
    // The cosines of the two angles travel in the spare fourth components and the range in the
    // colour's, where Influence reads it as the radius.
    position.value = {p.x, p.y, p.z, std::cos(angle1)};
    direction.value = {n.x, n.y, n.z, std::cos(angle2)};
    colour.value = {c.x, c.y, c.z, range};
    // The double cross product keeps the part of the candidate that is perpendicular to d. For d =
    // (0, 0, -1) the candidate (1, 1, 0) is already perpendicular and is only normalised.
    const D3DXVECTOR3 up = Normalised(Cross(Cross(d, UpCandidate(d)), d));
    const D3DXVECTOR3 at = p + d;
    D3DXMATRIX view, projection;
    Platform::D3DXMatrixLookAtLH(&view, &p, &at, &up);
    // The field of view is twice angle2, so angle2 is measured from the axis to the edge of the
    // cone. The near plane is at 1, so range has to be greater.
    Platform::D3DXMatrixPerspectiveFovLH(&projection, 2 * angle2, 1.0f, 1.0f, range);
    matrices.value = Multiply(view, projection);
    frustum_.Build(matrices.value);
    // The box must be renewed before Update, which places the light by it; the query then follows
    // with the same frustum.
    box = BoundingBox::FromPoints(frustum_.Corners());
    Update();
    if (query_) {
        static_cast<FrustumQuery&>(*query_).SetFrustum(frustum_);
        query_->Update();
    }
}

void SpotLight::CreateCullingNode(CullingQuadtree& geometry)
{
    auto query = std::make_unique<FrustumQuery>(geometry, this);
    query->SetFrustum(frustum_);
    query_ = std::move(query);
    // Set has already built the frustum in the constructor, so the query can run at once.
    query_->Update();
}

PointLight::PointLight(const D3DXVECTOR3& p, const D3DXVECTOR3& c, float radius, bool shadows)
    : Light(LightType::Point, shadows)
{
    Set(p, c, radius);
}

void PointLight::Set(const D3DXVECTOR3& p, const D3DXVECTOR3& c, float radius)
{
    // Where a spot light keeps its cosines, a point light has -1, the lowest cosine there is.
    position.value = {p.x, p.y, p.z, -1};
    direction.value = {0, 0, 1, -1};
    colour.value = {c.x, c.y, c.z, radius};
    box.values = {p.x - radius, p.y - radius, p.z - radius, p.x + radius, p.y + radius, p.z + radius};
    Update();
    if (query_) {
        // The sphere takes the squared radius, here and in CreateCullingNode, which rebuilds it
        // from the stored position and colour.w.
        static_cast<SphereQuery&>(*query_).SetSphere(p, radius * radius);
        query_->Update();
    }
}

void PointLight::CreateCullingNode(CullingQuadtree& geometry)
{
    auto query = std::make_unique<SphereQuery>(geometry, this);
    query->SetSphere({position.value.x, position.value.y, position.value.z}, colour.value.w * colour.value.w);
    query_ = std::move(query);
    query_->Update();
}

}  // namespace Renderer
