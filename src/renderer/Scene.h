// The renderer's one scene: the world geometry provider of the current area, the two
// culling quadtrees built over it, the camera, the lights and the sun, fog and
// irradiance, and the scene-wide parameters every program receives.
#pragma once

#include "app/CallbackList.h"
#include "renderer/Camera.h"
#include "renderer/CullingQuadtree.h"
#include "renderer/Light.h"
#include "renderer/PostProcessingSettings.h"
#include "renderer/SceneParameters.h"
#include "shaders/ShaderProgramLibrary.h"

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Renderer {

class EffectFeature;
class Scene;
struct EnvironmentSettings;

// What a world's renderable geometry offers the scene (the client world of an area,
// the pre-game scene).
class SceneWorld {
public:
    virtual ~SceneWorld() = default;
    // Width and height in render units.
    virtual std::pair<float, float> GetMaxExtent() const = 0;
    // The lower corner.
    virtual std::pair<float, float> GetMinExtent() const = 0;
    virtual float GetCellSize() const = 0;
    virtual void Prepare(Platform::Device& device) = 0;
    virtual void Release() = 0;
    // Inserts the world's draw calls into the trees and attaches its environment.
    virtual void Activate(CullingQuadtree& geometry, CullingQuadtree& lights, Scene& scene) = 0;
    virtual void Deactivate(CullingQuadtree& geometry, CullingQuadtree& lights, Scene& scene) = 0;
};

constexpr ShaderParameterId TILE_TEXTURE_MAPPING_INDEX = 90;
constexpr ShaderParameterId LIGHT3 = 73;

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void SetCamera(Camera* camera);
    // Builds both trees over the world (geometry with its cells, lights with 250-unit
    // cells) and activates it when a device exists; null leaves no trees.
    void SetWorld(SceneWorld* world);
    // Activates the world and hands the pool (null without instancing) to the camera,
    // its list and the lights' lists, each list rebuilt.
    void OnDeviceReset(Platform::Device& device, InstanceBufferPool* pool = nullptr);
    // Every list forgets its batches; the world is deactivated.
    void OnDeviceLost();

    // A point or spot light joins the light quadtree (only while a world is set).
    void AddDrawable(Light& light);
    void RemoveDrawable(Light& light);
    // The sun: it takes LIGHT3 and leaves three slots to the other lights.
    void SetDirectionalLight(DirectionalLight* light);
    void SetIrradianceCubes(Resource::Handle<Resource::TextureResource> diffuse,
                            Resource::Handle<Resource::TextureResource> specular, float diffuseBrightness,
                            float specularBrightness);
    void SetFog(float r, float g, float b, float first, float second);
    void ClearFog();
    void AddEffectFeature(EffectFeature& feature);
    void RemoveEffectFeature(EffectFeature& feature);
    // The shadow casters of the frame with their shadow map: up to three (four without
    // a sun) seen by the camera in the order it came to see them, then the sun on map 3.
    void CollectShadowLights(std::vector<std::pair<Light*, uint32_t>>& out) const;

    SceneParameterList& Parameters() { return parameters_; }
    const SceneParameterList& Parameters() const { return parameters_; }
    Camera* GetCamera() const { return camera_; }
    SceneWorld* GetWorld() const { return world_; }
    CullingQuadtree* GeometryTree() const { return geometry_.get(); }
    CullingQuadtree* LightTree() const { return lights_.get(); }
    DirectionalLight* GetDirectionalLight() const { return directional_; }
    bool WorldActive() const { return worldActive_; }
    bool ProgramsStale() const { return programsStale_; }

    // Raised by the client world when it applies an environment.
    Utility::CallbackList<PostProcessingSettings, PostTransform> postProcessingSettingsChanged;
    // The library the sun's and the environment features' fragment sets go to; its
    // programs are rebuilt when they change while the world is active, otherwise at the
    // next activation.
    ShaderProgramLibrary* programLibrary = nullptr;

    BoolParameter diffuseCubeEnabled;
    TextureParameter diffuseCube;
    BoolParameter specularCubeEnabled;
    TextureParameter specularCube;
    VectorParameter cubeBrightness;
    FloatParameter time;   // seconds of application time, never reset by the scene
    BoolParameter fogEnable;
    VectorParameter fogValues;
    VectorParameter fogColour;
    FloatParameter groundScale;
    VectorParameter waterColour;
    VectorParameter waterScale;
    VectorParameter waterMovement;
    // A vector although the settings give one strength: the water fragments declare it
    // a float4 and lift their waves by its w, which a float parameter leaves 0 (flat
    // water). The strength stands in every component.
    VectorParameter waterSpec;

private:
    void AttachCameraFrustums();
    void DetachCameraFrustums();
    void ActivateWorld();
    void DeactivateWorld();
    void AddCameraParameters();
    void RemoveCameraParameters();
    void LightSetsChanged();
    // The camera's list, every added light's and the sun's.
    template <class Visit> void ForEachList(Visit visit);

    SceneParameterList parameters_;
    Camera* camera_ = nullptr;
    SceneWorld* world_ = nullptr;
    std::unique_ptr<CullingQuadtree> geometry_;
    std::unique_ptr<CullingQuadtree> lights_;
    bool worldActive_ = false;
    Platform::Device* device_ = nullptr;
    InstanceBufferPool* pool_ = nullptr;
    std::set<Light*> drawables_;
    DirectionalLight* directional_ = nullptr;
    bool programsStale_ = false;
};

// Makes, changes or removes the scene's sun after an environment. A light's shadow
// values are fixed when it is made, so a change of them makes it anew.
void UpdateDirectionalLight(Scene& scene, std::unique_ptr<DirectionalLight>& sun, const EnvironmentSettings& settings);
// The environment's post-processing, sun, irradiance cubes and fog in the scene.
void ApplyEnvironmentLighting(Scene& scene, std::unique_ptr<DirectionalLight>& sun,
                              const EnvironmentSettings& settings);

}  // namespace Renderer
