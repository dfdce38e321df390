// Cameras: a view and a projection turned into the scene's three camera parameters,
// and the observer of the scene's two frustum queries. Draw calls seen in the geometry
// quadtree go into the camera's render list; lights seen in the light quadtree start
// culling their own draw calls and, when they cast shadows, join the visible shadow
// lights. The perspective camera follows a target at an offset, can draw its picture
// into a part of the screen and shakes.
#pragma once

#include "renderer/CullingQuadtree.h"
#include "renderer/RenderList.h"
#include "renderer/ShaderParameter.h"

#include <memory>
#include <utility>
#include <vector>

namespace Renderer {

class Light;

constexpr ShaderParameterId VIEW_PROJECTION_TRANSFORM = 83;
constexpr ShaderParameterId CAMERA_POSITION = 95;
constexpr ShaderParameterId CAMERA_UP_VECTOR = 103;

class Camera : public VisibilityObserver {
public:
    Camera() = default;
    virtual ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    void OnItemVisible(CullingQuery& query, CullingNode& item) override;
    void OnItemInvisible(CullingQuery& query, CullingNode& item) override;
    // Shaking is the perspective camera's; others ignore it.
    virtual void AddScreenShake(float angularFrequency, float amplitude, float duration,
                                const Platform::D3DXVECTOR3& direction, float sourceX, float sourceY, bool fades,
                                bool heardEverywhere);
    // The screen columns the picture is drawn into: the first and how many (the whole
    // viewport unless a perspective camera is offset beside side panels).
    virtual std::pair<float, float> PictureColumns() const { return {0.0f, float(viewportWidth)}; }

    // Takes the two queries (deleting earlier ones, which report what they saw as
    // invisible) and becomes their observer; they report what they already see.
    void SetFrustums(std::unique_ptr<FrustumQuery> geometry, std::unique_ptr<FrustumQuery> lights);
    // Stops observing and hands the queries back; the visible shadow lights empty.
    std::pair<std::unique_ptr<FrustumQuery>, std::unique_ptr<FrustumQuery>> TakeFrustums();

    // Stores both matrices and the parameters and re-runs the culling with the new view.
    void SetMatrices(const Platform::D3DXMATRIX& view, const Platform::D3DXMATRIX& projection,
                     const Platform::D3DXVECTOR3& position);

    // Pixel coordinates of a world point.
    Platform::D3DXVECTOR2 WorldToScreen(const Platform::D3DXVECTOR3& point) const;
    // Origin and (unnormalised) direction of the ray through a pixel.
    std::pair<Platform::D3DXVECTOR3, Platform::D3DXVECTOR3> ScreenToWorldRay(float x, float y) const;

    RenderList& GetRenderList() { return renderList_; }
    FrustumQuery* GeometryFrustum() const { return geometry_.get(); }
    FrustumQuery* LightFrustum() const { return lights_.get(); }
    const std::vector<Light*>& VisibleShadowLights() const { return shadowLights_; }
    int32_t VisibleLightCount() const { return visibleLights_; }
    const Platform::D3DXMATRIX& View() const { return view_; }
    const Platform::D3DXMATRIX& Projection() const { return projection_; }

    uint32_t viewportWidth = 0;
    uint32_t viewportHeight = 0;
    // Handed on to the render lists of lights that come into view (null: no batches).
    InstanceBufferPool* instancePool = nullptr;
    MatrixParameter viewProjection;
    VectorParameter position;
    VectorParameter upVector;

protected:
    // Culling uses `culled`, drawing the view-projection parameter.
    void StoreMatrices(const Platform::D3DXMATRIX& view, const Platform::D3DXMATRIX& projection,
                       const Platform::D3DXMATRIX& culled, const Platform::D3DXMATRIX& drawn,
                       const Platform::D3DXVECTOR3& position);

private:
    int32_t visibleLights_ = 0;
    RenderList renderList_;
    std::unique_ptr<FrustumQuery> geometry_;
    std::unique_ptr<FrustumQuery> lights_;
    Platform::D3DXMATRIX view_;
    Platform::D3DXMATRIX projection_;
    std::vector<Light*> shadowLights_;
};

struct ScreenShake {
    Platform::D3DXVECTOR3 direction;
    float angularFrequency = 0;   // radians a second
    float amplitude = 0;
    float duration = 0;           // seconds
    float elapsed = 0;
    bool fades = false;           // the amplitude falls off over the duration
};

class PerspectiveCamera : public Camera {
public:
    explicit PerspectiveCamera(const Platform::D3DXVECTOR3& initialEyeOffset);

    // Builds the projection from the field of view, the picture fraction and the planes.
    void SetViewport(uint32_t width, uint32_t height);
    // Draws the picture into the columns [offset, offset + visible width).
    void SetViewOffset(float offsetPixels, float visibleWidthPixels);
    // Looks at the shaken target from target + eye offset.
    void Update(const Platform::D3DXVECTOR3& target, const Platform::D3DXVECTOR3& eyeOffset, float elapsedSeconds);
    // Felt fully within 500 render units of the listener, not at all beyond 1000, unless
    // heard everywhere.
    void AddScreenShake(float angularFrequency, float amplitude, float duration, const Platform::D3DXVECTOR3& direction,
                        float sourceX, float sourceY, bool fades, bool heardEverywhere) override;

    const std::vector<ScreenShake>& Shakes() const { return shakes_; }
    // The player's screen-shake option: turned off, the running shakes stop at once and
    // new ones are refused.
    void SetShakeEnabled(bool enabled);
    bool ShakeEnabled() const { return shakeEnabled_; }
    const Platform::D3DXVECTOR3& Eye() const { return eye_; }
    const Platform::D3DXMATRIX& ViewOffsetMatrix() const { return offsetMatrix_; }
    // The first screen column of the picture and the share of the viewport's width it
    // is drawn into (1 without a view offset).
    float ViewOffset() const { return viewOffset_; }
    float PictureFraction() const { return pictureFraction_; }
    std::pair<float, float> PictureColumns() const override
    {
        return {viewOffset_, pictureFraction_ * float(viewportWidth)};
    }

    Platform::D3DXVECTOR3 initialEyeOffset;
    float fieldOfView = 0.7853982f;
    float nearPlane = 75;
    float farPlane = 3000;

private:
    void Apply();

    std::vector<ScreenShake> shakes_;
    bool shakeEnabled_ = true;
    uint32_t projectionWidth_ = 1;
    uint32_t projectionHeight_ = 1;
    float pictureFraction_ = 1;
    float viewOffset_ = 0;
    Platform::D3DXVECTOR2 listener_;
    Platform::D3DXVECTOR3 eye_;
    Platform::D3DXMATRIX view_;
    Platform::D3DXMATRIX projection_;
    Platform::D3DXMATRIX offsetMatrix_;
};

// Looks out of a bone of an animated object (the pre-game screens).
class BoneFollowingCamera : public Camera {
public:
    // What the camera reads of the object's animation controller and animated render
    // components, which implement these.
    class BoneSource {
    public:
        // The skeleton's matrix of the bone combined with the current palette matrix.
        virtual Platform::D3DXMATRIX BoneTransform(uint32_t bone) const = 0;

    protected:
        ~BoneSource() = default;
    };
    class WorldSource {
    public:
        virtual Platform::D3DXMATRIX WorldTransform() const = 0;

    protected:
        ~WorldSource() = default;
    };

    // Throws std::runtime_error when either component is missing (null).
    BoneFollowingCamera(const BoneSource* controller, const WorldSource* render, uint32_t bone, uint32_t width,
                        uint32_t height);
    void SetViewport(uint32_t width, uint32_t height);
    // Called every frame: the eye at the bone, looking along its y axis, its -z up.
    void UpdateView();

    static constexpr float kFieldOfView = 0.8f, kNearPlane = 1.0f, kFarPlane = 8000;

private:
    const BoneSource& controller_;
    const WorldSource& render_;
    uint32_t bone_;
    Platform::D3DXMATRIX projection_;
};

}  // namespace Renderer
