// The scene: world activation, camera frustums, lights and the scene parameters.
#include "renderer/Scene.h"

#include "renderer/DrawCall.h"
#include "renderer/EnvironmentSettings.h"

#include <algorithm>
#include <cmath>

namespace Renderer {

namespace {

// Keeps the world, the lights, the camera's culling queries and the shared shader parameters in
// step. A world is registered in the two quadtrees only while a device exists too, so device loss
// and world changes both pass through DeactivateWorld and ActivateWorld. The parameter list holds
// ids with plain pointers, and whatever adds an entry must later remove it with the same id and
// address. Changes to the scene's fragment sets rebuild the programs at once while the world is
// active, and otherwise wait for its activation.
constexpr ShaderParameterId DIFFUSE_CUBE = 105, SPECULAR_CUBE = 106, DIFFUSE_CUBE_ENABLED = 107,
                            SPECULAR_CUBE_ENABLED = 108, CUBE_BRIGHTNESS = 109, TIME = 91, FOG_ENABLE = 112,
                            FOG_VALS = 113, FOG_COLOUR = 114, GROUND_SCALE = 115, WATER_COLOUR = 133, WATER_SPEC = 134,
                            WATER_SCALE = 135, WATER_MOVEMENT = 136;
constexpr float kLightCellSize = 250;

}  // namespace

Scene::Scene()
{
    for (TextureParameter* cube : {&diffuseCube, &specularCube})
        cube->sampler = {true, Platform::D3DTEXF_LINEAR, 1, 1};
    groundScale.value = 0.005f;
    waterColour.value = {0, 0, 0, 0.3f};
    waterScale.value = {0.007f, 0.007f, 0.009f, 0.009f};
    // Two movement vectors share one value, each a length times the sine and cosine of an angle in
    // radians: 0.44 at 0.5 gives about (0.211, 0.386), and 0.36 at 1.0 about (0.303, 0.195).
    waterMovement.value = {0.44f * std::sin(0.5f), 0.44f * std::cos(0.5f), 0.36f * std::sin(1.0f),
                           0.36f * std::cos(1.0f)};
    waterSpec.value = {0.3f, 0.3f, 0.3f, 0.3f};
    // These entries stay for the scene's life. The enable flags are among them, while the cubes
    // and fog values they switch are listed just while in use.
    parameters_ = {{DIFFUSE_CUBE_ENABLED, &diffuseCubeEnabled}, {SPECULAR_CUBE_ENABLED, &specularCubeEnabled},
                   {TIME, &time},
                   {FOG_ENABLE, &fogEnable},
                   {GROUND_SCALE, &groundScale},
                   {WATER_COLOUR, &waterColour},
                   {WATER_SPEC, &waterSpec},
                   {WATER_SCALE, &waterScale},
                   {WATER_MOVEMENT, &waterMovement}};
}

// The queries refer to the quadtrees, so they go before SetWorld(nullptr) destroys the trees.
Scene::~Scene()
{
    if (camera_ != nullptr) RemoveCameraParameters();
    DetachCameraFrustums();
    camera_ = nullptr;
    SetWorld(nullptr);
}

void Scene::AddCameraParameters()
{
    parameters_.emplace_back(VIEW_PROJECTION_TRANSFORM, &camera_->viewProjection);
    parameters_.emplace_back(CAMERA_POSITION, &camera_->position);
    parameters_.emplace_back(CAMERA_UP_VECTOR, &camera_->upVector);
}

// Reads the addresses through camera_, so it must run while that still points to the camera whose
// entries are to go.
void Scene::RemoveCameraParameters()
{
    RemoveSceneParameter(parameters_, VIEW_PROJECTION_TRANSFORM, &camera_->viewProjection);
    RemoveSceneParameter(parameters_, CAMERA_POSITION, &camera_->position);
    RemoveSceneParameter(parameters_, CAMERA_UP_VECTOR, &camera_->upVector);
}

// Null is accepted and leaves the scene without a camera. The old camera must still be alive here,
// since its entries and queries are taken away first.
void Scene::SetCamera(Camera* camera)
{
    if (camera_ != nullptr) RemoveCameraParameters();
    DetachCameraFrustums();
    camera_ = camera;
    AttachCameraFrustums();
    if (camera_ != nullptr) AddCameraParameters();
}

// May be called again at no cost: a camera that has its queries keeps them, and with no world,
// device or trees nothing happens. That lets SetCamera and ActivateWorld both call it in whichever
// order they come.
void Scene::AttachCameraFrustums()
{
    if (camera_ == nullptr || world_ == nullptr || device_ == nullptr || !geometry_ || camera_->GeometryFrustum())
        return;
    camera_->SetFrustums(std::make_unique<FrustumQuery>(*geometry_, nullptr),
                         std::make_unique<FrustumQuery>(*lights_, nullptr));
}

void Scene::DetachCameraFrustums()
{
    if (camera_ == nullptr) return;
    auto queries = camera_->TakeFrustums();
    // The light query goes first: its lights still cull in the geometry tree.
    queries.second.reset();
    queries.first.reset();
}

// The old world is deactivated while its trees still exist, since it is handed both to take its
// entries out. With a null world there are no trees, and AddDrawable and SetDirectionalLight then
// return without effect.
void Scene::SetWorld(SceneWorld* world)
{
    DeactivateWorld();
    geometry_.reset();
    lights_.reset();
    world_ = world;
    if (world_ == nullptr) return;
    const auto [originX, originY] = world_->GetMinExtent();
    const auto [width, height] = world_->GetMaxExtent();
    geometry_ = std::make_unique<CullingQuadtree>(world_->GetCellSize(), originX, originY, width, height);
    lights_ = std::make_unique<CullingQuadtree>(kLightCellSize, originX, originY, width, height);
    ActivateWorld();
}

// Does nothing until both a world and a device are present, so SetWorld and OnDeviceReset can come
// in either order.
void Scene::ActivateWorld()
{
    if (world_ == nullptr || device_ == nullptr) return;
    AttachCameraFrustums();
    world_->Prepare(*device_);
    world_->Activate(*geometry_, *lights_, *this);
    worldActive_ = true;
    // While the world activates, worldActive_ is still false, so set changes it makes just mark
    // the programs stale. They are rebuilt once here; a failed rebuild leaves the mark for the
    // next activation.
    if (programsStale_ && programLibrary != nullptr && programLibrary->Rebuild()) programsStale_ = false;
}

void Scene::DeactivateWorld()
{
    if (world_ != nullptr && worldActive_) {
        // Cleared first so that sets removed by the world below mark the programs stale instead of
        // rebuilding them one after another.
        worldActive_ = false;
        world_->Deactivate(*geometry_, *lights_, *this);
        world_->Release();
    }
    DetachCameraFrustums();
}

// SetDirectionalLight does not put the sun into drawables_, so its list is visited separately.
// Lights without a render list are skipped.
template <class Visit> void Scene::ForEachList(Visit visit)
{
    if (camera_ != nullptr) visit(camera_->GetRenderList());
    for (Light* light : drawables_)
        if (RenderList* list = light->GetRenderList()) visit(*list);
    if (directional_ != nullptr)
        if (RenderList* list = directional_->GetRenderList()) visit(*list);
}

void Scene::OnDeviceReset(Platform::Device& device, InstanceBufferPool* pool)
{
    // Set first, because ActivateWorld returns at once without a device. The lists are rebuilt
    // last, when the world has registered its content and the pool is known.
    device_ = &device;
    ActivateWorld();
    pool_ = pool;
    if (camera_ != nullptr) camera_->instancePool = pool;
    ForEachList([pool](RenderList& list) {
        list.SetInstanceBufferPool(pool);
        list.Rebuild();
    });
}

void Scene::OnDeviceLost()
{
    pool_ = nullptr;
    if (camera_ != nullptr) camera_->instancePool = nullptr;
    // Comes before DeactivateWorld: a light the world removes there would no longer be reached by
    // ForEachList, and its batches would be missed.
    ForEachList([](RenderList& list) { list.ReleaseBatches(); });
    DeactivateWorld();
    device_ = nullptr;
}

void Scene::AddDrawable(Light& light)
{
    if (!lights_) return;
    // A light added twice stays registered once: a second registration would leave a
    // stale entry behind in the tree when it is removed.
    if (!drawables_.insert(&light).second && light.tree == lights_.get()) return;
    // Also reached by a light already in the set whose tree is not the present one, as after
    // SetWorld has made new trees.
    light.Detach();
    light.Attach(*lights_);
}

void Scene::RemoveDrawable(Light& light)
{
    if (drawables_.erase(&light) == 0) return;
    light.Detach();
}

// The previous light must still be alive during the call, because its query, list and fragment set
// are used here. Without a world nothing changes, not even the stored pointer.
void Scene::SetDirectionalLight(DirectionalLight* light)
{
    if (!geometry_) return;
    // The sun takes one of the light slots, entered below as LIGHT3, so one fewer is left for the
    // other lights.
    SetFreeLightSlots(light != nullptr ? kMaxLights - 1 : kMaxLights);
    DirectionalLight* old = directional_;
    if (old != nullptr) {
        old->DeleteCullingQuery();
        if (RenderList* list = old->GetRenderList()) list->Clear();
        RemoveSceneParameter(parameters_, LIGHT3, old);
    }
    directional_ = light;
    if (light != nullptr) {
        light->CreateCullingNode(*geometry_);
        parameters_.emplace_back(LIGHT3, light);
    }
    const FragmentSet* oldSet = old != nullptr ? &old->Feature().GetFragmentSet() : nullptr;
    const FragmentSet* newSet = light != nullptr ? &light->Feature().GetFragmentSet() : nullptr;
    // True when there is no light before or after, or when both have the same fragment hash.
    // Swapping suns of equal features therefore costs no program rebuild.
    if ((oldSet == nullptr) == (newSet == nullptr) && (oldSet == nullptr || oldSet->hash == newSet->hash)) return;
    if (programLibrary != nullptr) {
        if (oldSet != nullptr) programLibrary->RemoveSceneSet(*oldSet, false);
        if (newSet != nullptr) programLibrary->AddSceneSet(*newSet, false);
    }
    LightSetsChanged();
}

// The programs stay marked stale when the world is inactive, when there is no library or when the
// rebuild reports failure; ActivateWorld then tries again.
void Scene::LightSetsChanged()
{
    if (!worldActive_ || programLibrary == nullptr || !programLibrary->Rebuild()) programsStale_ = true;
}

void Scene::SetIrradianceCubes(Resource::Handle<Resource::TextureResource> diffuse,
                               Resource::Handle<Resource::TextureResource> specular, float diffuseBrightness,
                               float specularBrightness)
{
    // Read before the handles change: the enable flags still describe the old cubes until follow
    // updates them at the end.
    const bool hadOne = diffuseCubeEnabled.value || specularCubeEnabled.value;
    diffuseCube.texture = std::move(diffuse);
    specularCube.texture = std::move(specular);
    cubeBrightness.value = {diffuseBrightness, specularBrightness, 0, 0};
    const bool hasOne = bool(diffuseCube.texture) || bool(specularCube.texture);
    // The brightness serves both cubes, so it is listed while at least one is set. Going from a
    // diffuse cube alone to both leaves it in place and adds just SPECULAR_CUBE.
    if (!hadOne && hasOne) parameters_.emplace_back(CUBE_BRIGHTNESS, &cubeBrightness);
    if (hadOne && !hasOne) RemoveSceneParameter(parameters_, CUBE_BRIGHTNESS, &cubeBrightness);
    // Moves the flag and the list entry together, so a cube is listed once at most. Replacing one
    // texture by another changes neither, since the entry points to the parameter and not to the
    // texture.
    auto follow = [&](BoolParameter& enabled, TextureParameter& cube, ShaderParameterId id) {
        if (!enabled.value && cube.texture) {
            enabled.value = 1;
            parameters_.emplace_back(id, &cube);
        } else if (enabled.value && !cube.texture) {
            enabled.value = 0;
            RemoveSceneParameter(parameters_, id, &cube);
        }
    };
    follow(diffuseCubeEnabled, diffuseCube, DIFFUSE_CUBE);
    follow(specularCubeEnabled, specularCube, SPECULAR_CUBE);
}

void Scene::SetFog(float r, float g, float b, float first, float second)
{
    fogValues.value = {first, second, 0, 0};
    fogColour.value = {r, g, b, 0};
    // The flag also tells whether the two entries are listed. A second call just updates the
    // values they point to, without adding duplicates.
    if (fogEnable.value) return;
    parameters_.emplace_back(FOG_VALS, &fogValues);
    parameters_.emplace_back(FOG_COLOUR, &fogColour);
    fogEnable.value = 1;
}

void Scene::ClearFog()
{
    if (!fogEnable.value) return;
    RemoveSceneParameter(parameters_, FOG_VALS, &fogValues);
    RemoveSceneParameter(parameters_, FOG_COLOUR, &fogColour);
    fogEnable.value = 0;
}

void Scene::AddEffectFeature(EffectFeature& feature)
{
    if (programLibrary != nullptr) programLibrary->AddSceneSet(feature.GetFragmentSet(), true);
    // The entries point into the feature's own parameters, so the feature must outlive them and
    // keep the same slots until RemoveEffectFeature.
    for (const ParameterSlot* slot = feature.slots; slot != nullptr; slot = slot->next)
        parameters_.emplace_back(slot->Id(), slot->Parameter());
    LightSetsChanged();
}

void Scene::RemoveEffectFeature(EffectFeature& feature)
{
    if (programLibrary != nullptr) programLibrary->RemoveSceneSet(feature.GetFragmentSet(), true);
    for (const ParameterSlot* slot = feature.slots; slot != nullptr; slot = slot->next)
        RemoveSceneParameter(parameters_, slot->Id(), slot->Parameter());
    LightSetsChanged();
}

void Scene::CollectShadowLights(std::vector<std::pair<Light*, uint32_t>>& out) const
{
    out.clear();
    if (camera_ == nullptr) return;
    // Index 3 is kept for the sun even if it casts no shadow. With five visible shadow lights and
    // a sun, the first three get 0, 1 and 2; without a sun, the first four get 0 to 3.
    const size_t limit = directional_ != nullptr ? 3 : 4;
    for (Light* light : camera_->VisibleShadowLights()) {
        if (out.size() == limit) break;
        out.emplace_back(light, uint32_t(out.size()));
    }
    if (directional_ != nullptr && directional_->castsShadows) out.emplace_back(directional_, 3);
}

namespace {

// Theta is measured from the z axis and phi around it, and the sign is turned so that the vector
// points away from the sun: theta 0 gives (0, 0, -1), straight down.
Platform::D3DXVECTOR3 SunDirection(const DirectionalLightSettings& s)
{
    return {-(std::sin(s.theta) * std::cos(s.phi)), -(std::sin(s.theta) * std::sin(s.phi)), -std::cos(s.theta)};
}

}  // namespace

void UpdateDirectionalLight(Scene& scene, std::unique_ptr<DirectionalLight>& sun, const EnvironmentSettings& settings)
{
    const DirectionalLightSettings& s = settings.directionalLight;
    // The shadow settings are given to the light when it is constructed, so a change in one of
    // them replaces the light. Colour and direction are updated in place further down.
    if (sun && (!settings.hasDirectionalLight || s.castsShadows != sun->castsShadows ||
                s.shadowNearFraction != sun->shadowNear || s.shadowFarFraction != sun->shadowFar ||
                s.shadowDepthExtension != sun->shadowDepthExtension)) {
        // The scene lets go of the light before it is destroyed, as it holds a plain pointer to
        // it.
        scene.SetDirectionalLight(nullptr);
        sun.reset();
    }
    const Platform::D3DXVECTOR3 colour{s.red * s.intensity, s.green * s.intensity, s.blue * s.intensity};
    if (!sun) {
        if (!settings.hasDirectionalLight) return;
        sun = std::make_unique<DirectionalLight>(s.castsShadows, colour, SunDirection(s), s.shadowNearFraction,
                                                 s.shadowFarFraction, s.shadowDepthExtension);
        scene.SetDirectionalLight(sun.get());
        return;
    }
    Platform::D3DXVECTOR3 direction = SunDirection(s);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // The vector has unit length already apart from rounding; the test guards the division.
    if (length > 0.0f) direction = {direction.x / length, direction.y / length, direction.z / length};
    sun->direction.value = {direction.x, direction.y, direction.z, 0.0f};
    sun->colour.value = {colour.x, colour.y, colour.z, 1.0f};
}

// The post-processing settings travel by event, which RenderSystem passes on to its pass. With no
// fog in the environment, the fog of the previous one is cleared rather than left standing.
void ApplyEnvironmentLighting(Scene& scene, std::unique_ptr<DirectionalLight>& sun, const EnvironmentSettings& settings)
{
    scene.postProcessingSettingsChanged.Invoke(settings.postProcessing, settings.postTransform);
    UpdateDirectionalLight(scene, sun, settings);
    scene.SetIrradianceCubes(settings.irradiance.diffuseCube, settings.irradiance.specularCube,
                             settings.irradiance.diffuseBrightness, settings.irradiance.specularBrightness);
    if (settings.hasFog)
        scene.SetFog(settings.fog.red, settings.fog.green, settings.fog.blue, settings.fog.value1, settings.fog.value2);
    else
        scene.ClearFog();
}

}  // namespace Renderer
