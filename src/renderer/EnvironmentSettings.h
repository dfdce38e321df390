// Environment settings (".env"): the sun, the light following the player, bloom,
// irradiance cube maps, fog, ground texture scale, an ambient particle effect,
// scene-wide effect features, lightning, water, clip planes, the post transform and
// ambient effect spawners, read from sections that follow one another without keys.
#pragma once

#include "Resource/ResourceManager.h"
#include "Resource/TextureResource.h"
#include "platform/gfx/D3DXMath.h"
#include "renderer/PostProcessingSettings.h"
#include "shaders/EffectFeature.h"

#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Renderer {

struct DirectionalLightSettings {
    bool castsShadows = false;
    float theta = 2.3561945f;  // polar angle, radians
    float phi = 5.4977875f;    // azimuth, radians
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float intensity = 1.0f;
    float shadowFarFraction = 1.0f;
    float shadowNearFraction = 0.0f;
    float shadowDepthExtension = 1000.0f;
    bool lightning = false;
};

struct PlayerLightSettings {
    bool castsShadows = true;
    float intensity = 1.0f;
    float coneAngle = 0.62831855f;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 0.7f;
};

struct IrradianceSettings {
    Resource::Handle<Resource::TextureResource> diffuseCube;
    float diffuseBrightness = 1.0f;
    Resource::Handle<Resource::TextureResource> specularCube;
    float specularBrightness = 1.0f;
};

struct FogSettings {
    float value1 = 0.0f;
    float value2 = 200.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

struct WaterSettings {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.3f;
    float specular = 0.3f;
    float scale1 = 0.007f;
    float scale2 = 0.009f;
    float direction1 = 0.5f;
    float direction2 = 1.0f;
    float speed1 = 0.44f;
    float speed2 = 0.36f;
};

struct CameraSettings {
    float nearClip = 75.0f;
    float farClip = 3000.0f;
};

struct EffectSpawnerSettings {
    std::vector<Resource::ResourceHandle> objectTypes;
    float interval = 1.0f;
};

// How an environment reaches the shared resources it names; each throws when it cannot.
struct EnvironmentLoaders {
    std::function<Resource::Handle<Resource::TextureResource>(const std::wstring&)> cubeTexture;
    std::function<Resource::Handle<Resource::TextureResource>(const std::wstring&)> volumeTexture;
    std::function<Resource::ResourceHandle(const std::wstring&)> particleEffect;
    // An animated object type by its ".ao" path.
    std::function<Resource::ResourceHandle(const std::wstring&)> objectType;
};

struct EnvironmentSettings {
    bool hasDirectionalLight = false;
    DirectionalLightSettings directionalLight;
    bool hasPlayerLight = false;
    PlayerLightSettings playerLight;
    PostProcessingSettings postProcessing;
    IrradianceSettings irradiance;
    WaterSettings water;
    bool hasFog = false;
    FogSettings fog;
    float groundScale = 0.005f;
    Resource::ResourceHandle ambientParticleEffect;
    std::vector<std::unique_ptr<EffectFeature>> globalEffects;
    CameraSettings camera;
    PostTransform postTransform;
    EffectSpawnerSettings effectSpawners;
};

// Reads the sections into the record; format errors are Resource::Exception named by
// `path` with the block's message. Effects come from the material effect finder.
void EnvironmentSettingsReader(EnvironmentSettings& settings, std::wistream& in, const std::wstring& path,
                               const EnvironmentLoaders& loaders);
// Opens the file: a missing one is reported through the error callback and leaves the
// defaults; a format error gets "\nWhile reading environment settings file" appended.
void ReadEnvironmentSettings(const std::wstring& path, EnvironmentSettings& settings,
                             const EnvironmentLoaders& loaders);

// The sun's direction (normalised) and colour at a time in seconds: the settings' own
// most of the time, a grey flash from a turning azimuth while the lightning curve is high.
std::pair<Platform::D3DXVECTOR3, Platform::D3DXVECTOR3> ComputeLightningLight(double seconds,
                                                                              const DirectionalLightSettings& light);

}  // namespace Renderer
