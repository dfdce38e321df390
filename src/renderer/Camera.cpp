// Cameras and screen shakes.
#include "renderer/Camera.h"

#include "renderer/DrawCall.h"
#include "renderer/Light.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Renderer {

using Platform::D3DXMATRIX;
using Platform::D3DXVECTOR2;
using Platform::D3DXVECTOR3;
using Platform::D3DXVECTOR4;

Camera::~Camera()
{
    geometry_.reset();
    lights_.reset();
}

void Camera::AddScreenShake(float, float, float, const D3DXVECTOR3&, float, float, bool, bool) {}

// One observer serves both queries, and the address of the query decides what the item is. The
// casts are unchecked, so the geometry query must report nothing but draw calls and the other
// query nothing but lights.
void Camera::OnItemVisible(CullingQuery& query, CullingNode& item)
{
    if (&query == geometry_.get()) {
        renderList_.Insert(static_cast<DrawCall&>(item));
        return;
    }
    auto& light = static_cast<Light&>(item);
    ++visibleLights_;
    // The light culls in the same tree as the camera's geometry query. Without that query or its
    // tree the light still counts as visible but gets no culling of its own.
    if (geometry_ && geometry_->Tree() != nullptr) light.CreateCullingNode(*geometry_->Tree());
    if (RenderList* list = light.GetRenderList(); list != nullptr && instancePool != nullptr) {
        // The pool is set before the rebuild so that the rebuild can use it.
        list->SetInstanceBufferPool(instancePool);
        list->Rebuild();
    }
    // The list holds plain pointers and does not own the lights; OnItemInvisible takes them out
    // again.
    if (light.castsShadows) shadowLights_.push_back(&light);
}

void Camera::OnItemInvisible(CullingQuery& query, CullingNode& item)
{
    if (&query == geometry_.get()) {
        renderList_.Remove(static_cast<DrawCall&>(item));
        return;
    }
    auto& light = static_cast<Light&>(item);
    --visibleLights_;
    light.DeleteCullingQuery();
    if (RenderList* list = light.GetRenderList()) list->Clear();
    if (light.castsShadows) {
        // The light can be absent, for example when castsShadows was turned on while it was
        // already in view, and end() must not be erased.
        const auto found = std::find(shadowLights_.begin(), shadowLights_.end(), &light);
        if (found != shadowLights_.end()) shadowLights_.erase(found);
    }
}

void Camera::SetFrustums(std::unique_ptr<FrustumQuery> geometry, std::unique_ptr<FrustumQuery> lights)
{
    // The light query goes first: its lights cull in the geometry tree.
    if (lights_) lights_->SetObserver(nullptr);
    if (geometry_) geometry_->SetObserver(nullptr);
    lights_.reset();
    geometry_ = std::move(geometry);
    lights_ = std::move(lights);
    // Both members are in place before observing starts, because the first reports compare the
    // query with geometry_ and give lights its tree.
    if (geometry_) geometry_->SetObserver(this);
    if (lights_) lights_->SetObserver(this);
}

// Either half of the pair is null if no such query was set. The caller owns both from here on.
std::pair<std::unique_ptr<FrustumQuery>, std::unique_ptr<FrustumQuery>> Camera::TakeFrustums()
{
    if (lights_) lights_->SetObserver(nullptr);
    if (geometry_) geometry_->SetObserver(nullptr);
    shadowLights_.clear();
    return {std::move(geometry_), std::move(lights_)};
}

void Camera::SetMatrices(const D3DXMATRIX& view, const D3DXMATRIX& projection, const D3DXVECTOR3& eye)
{
    // There is no picture offset here, so culling and drawing share one matrix.
    const D3DXMATRIX viewProjection = Multiply(view, projection);
    StoreMatrices(view, projection, viewProjection, viewProjection, eye);
}

void Camera::StoreMatrices(const D3DXMATRIX& view, const D3DXMATRIX& projection, const D3DXMATRIX& culled,
                           const D3DXMATRIX& drawn, const D3DXVECTOR3& eye)
{
    view_ = view;
    projection_ = projection;
    viewProjection.value = drawn;
    position.value = {eye.x, eye.y, eye.z, 0};
    // The second column of the view matrix is the camera's up axis in world space.
    upVector.value = {view.m[0][1], view.m[1][1], view.m[2][1], 0};
    if (!geometry_ && !lights_) return;
    Frustum frustum;
    frustum.Build(culled);
    for (FrustumQuery* query : {geometry_.get(), lights_.get()}) {
        if (query == nullptr) continue;
        query->SetFrustum(frustum);
        query->Update();
    }
}

// Dividing by p.w gives -1 to 1 across the viewport, with y turned over because pixel rows count
// downwards. At 1920 by 1080, (0, 0) becomes pixel (960, 540) and (1, 1) becomes (1920, 0). The
// point must lie in front of the eye, where p.w is positive.
D3DXVECTOR2 Camera::WorldToScreen(const D3DXVECTOR3& point) const
{
    D3DXVECTOR4 p;
    Platform::D3DXVec3Transform(&p, &point, &viewProjection.value);
    return {float(viewportWidth) * 0.5f * (p.x / p.w + 1), float(viewportHeight) * 0.5f * (1 - p.y / p.w)};
}

std::pair<D3DXVECTOR3, D3DXVECTOR3> Camera::ScreenToWorldRay(float x, float y) const
{
    D3DXMATRIX inverse;
    Platform::D3DXMatrixIdentity(&inverse);
    Platform::D3DXMatrixInverse(&inverse, nullptr, &view_);
    // The rows of the inverted view are the camera's right, up and forward axes and, in row 3, its
    // position.
    auto row = [&](int r) { return D3DXVECTOR3{inverse.m[r][0], inverse.m[r][1], inverse.m[r][2]}; };
    // Dividing by the projection's scale turns the pixel into a slope at depth 1. The middle pixel
    // gives h = l = 0, so its ray is the forward axis itself.
    const float h = -((2 * y / float(viewportHeight) - 1) / projection_.m[1][1]);
    const float l = (2 * x / float(viewportWidth) - 1) / projection_.m[0][0];
    return {row(3), row(1) * h + row(0) * l + row(2)};
}

PerspectiveCamera::PerspectiveCamera(const D3DXVECTOR3& offset) : initialEyeOffset(offset)
{
    // Update ends in Apply, which multiplies by this matrix, so it must be the identity until a
    // view offset is set.
    Platform::D3DXMatrixIdentity(&offsetMatrix_);
    Update({0, 0, 0}, offset, 0);
}

// This class has its own view_ and projection_, separate from the private ones in Camera.
// StoreMatrices copies them there, where View and ScreenToWorldRay read them. Culling leaves out
// the offset matrix, since that merely moves the finished picture on the screen.
void PerspectiveCamera::Apply()
{
    StoreMatrices(view_, projection_, Multiply(view_, projection_), Multiply(Multiply(view_, projection_), offsetMatrix_),
                  eye_);
}

void PerspectiveCamera::SetViewport(uint32_t width, uint32_t height)
{
    viewportWidth = projectionWidth_ = width;
    viewportHeight = projectionHeight_ = height;
    Platform::D3DXMatrixPerspectiveFovLH(&projection_, fieldOfView, pictureFraction_ * float(width) / float(height),
                                         nearPlane, farPlane);
    Apply();
}

// Call this after SetViewport, because it divides by the viewport's width and height.
void PerspectiveCamera::SetViewOffset(float offsetPixels, float visibleWidthPixels)
{
    viewOffset_ = offsetPixels;
    const float width = float(viewportWidth);
    pictureFraction_ = visibleWidthPixels / width;
    D3DXMATRIX scaling, translation;
    Platform::D3DXMatrixScaling(&scaling, pictureFraction_, 1, 1);
    // The picture is squeezed about the middle of the screen and then shifted into its columns.
    // With width 1920, offset 480 and visible width 1440, the scale is 0.75 and the shift 0.5 -
    // 0.25 = 0.25, so the edges -1 and 1 land on -0.5 and 1, which are columns 480 and 1920.
    Platform::D3DXMatrixTranslation(&translation, 2 * offsetPixels / width - (1 - pictureFraction_), 0, 0);
    offsetMatrix_ = Multiply(scaling, translation);
    // The aspect ratio is that of the visible part, which cancels the horizontal squeeze and keeps
    // shapes undistorted.
    Platform::D3DXMatrixPerspectiveFovLH(&projection_, fieldOfView, width * pictureFraction_ / float(viewportHeight),
                                         nearPlane, farPlane);
    Apply();
}

void PerspectiveCamera::Update(const D3DXVECTOR3& targetIn, const D3DXVECTOR3& offset, float elapsed)
{
    // The listener is the unshaken target, so running shakes don't alter the distances of new
    // ones.
    listener_ = {targetIn.x, targetIn.y};
    D3DXVECTOR3 target = targetIn;
    for (ScreenShake& shake : shakes_) {
        // The sine is taken before the time advances, so a shake starts from zero displacement. A
        // fading one weakens linearly: after 1 of 4 seconds it has 0.75 of its amplitude.
        float s = std::sin(shake.angularFrequency * shake.elapsed) * shake.amplitude;
        if (shake.fades) s *= 1 - std::min(shake.elapsed, shake.duration) / shake.duration;
        shake.elapsed += elapsed;
        target = target + shake.direction * s;
    }
    std::erase_if(shakes_, [](const ScreenShake& s) { return s.elapsed >= s.duration; });
    // Target and eye shift together, so a shake moves the camera without turning it.
    eye_ = target + offset;
    // The world's up is -z.
    const D3DXVECTOR3 up{offset.x * offset.z, offset.y * offset.z, -(offset.x * offset.x + offset.y * offset.y)};
    // The up vector is at right angles to the offset: (0, 3, -4) gives (0, -12, -9). The offset
    // needs an x or y part, or the vector would be zero.
    Platform::D3DXMatrixLookAtLH(&view_, &eye_, &target, &up);
    Apply();
}

void PerspectiveCamera::SetShakeEnabled(bool enabled)
{
    shakeEnabled_ = enabled;
    if (!enabled) shakes_.clear();
}

void PerspectiveCamera::AddScreenShake(float angularFrequency, float amplitude, float duration,
                                       const D3DXVECTOR3& direction, float sourceX, float sourceY, bool fades,
                                       bool heardEverywhere)
{
    // A zero duration is refused because fading divides by it.
    if (!shakeEnabled_ || duration == 0) return;
    if (!heardEverywhere) {
        const float dx = sourceX - listener_.x, dy = sourceY - listener_.y;
        // Distance is measured in x and y from the target of the last Update and fixes the
        // amplitude for the whole shake. At 750 units the factor is 2 * (1 - 0.75) = 0.5.
        const float factor = std::clamp(2 * (1 - std::sqrt(dx * dx + dy * dy) / 1000), 0.0f, 1.0f);
        amplitude *= factor;
        if (amplitude <= 0) return;
    }
    shakes_.push_back({direction, angularFrequency, amplitude, duration, 0, fades});
}

namespace {

// The check runs in the initialiser list, so no reference is ever bound to a null pointer.
template <class T> const T& Required(const T* component)
{
    if (component == nullptr)
        throw std::runtime_error("BoneFollowingCamera: animated object doesn't have the required components.");
    return *component;
}

}  // namespace

// The components are kept by reference and must outlive the camera. SetViewport already reads the
// bone, so both must be usable at construction.
BoneFollowingCamera::BoneFollowingCamera(const BoneSource* controller, const WorldSource* render, uint32_t bone,
                                         uint32_t width, uint32_t height)
    : controller_(Required(controller)), render_(Required(render)), bone_(bone)
{
    SetViewport(width, height);
}

void BoneFollowingCamera::SetViewport(uint32_t width, uint32_t height)
{
    viewportWidth = width;
    viewportHeight = height;
    Platform::D3DXMatrixPerspectiveFovLH(&projection_, kFieldOfView, float(width) / float(height), kNearPlane,
                                         kFarPlane);
    UpdateView();
}

void BoneFollowingCamera::UpdateView()
{
    // The bone's matrix applies first and the object's world matrix second.
    const D3DXMATRIX m = Multiply(controller_.BoneTransform(bone_), render_.WorldTransform());
    const D3DXVECTOR3 origin{0, 0, 0}, ahead{0, 1, 0}, above{0, 0, -1};
    D3DXVECTOR3 eye, forward, up;
    Platform::D3DXVec3TransformCoord(&eye, &origin, &m);
    // The eye is a point and takes the matrix's translation; the two directions must not, so they
    // are transformed as normals.
    Platform::D3DXVec3TransformNormal(&forward, &ahead, &m);
    Platform::D3DXVec3TransformNormal(&up, &above, &m);
    const D3DXVECTOR3 at = eye + forward;
    D3DXMATRIX view;
    Platform::D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    SetMatrices(view, projection_, eye);
}

}  // namespace Renderer
