// The environment settings reader, its block readers and the lightning light.
#include "renderer/EnvironmentSettings.h"

#include "Resource/Exception.h"
#include "app/Strings.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "renderer/Material.h"

#include <cmath>

namespace Renderer {

namespace {

// Skips white space and takes a '}' that ends a block early.
bool BlockEndsHere(std::wistream& in)
{
    in >> std::ws;
    // At the end of the input peek finds no '}', so the answer is false and the caller's next
    // extraction fails and reports the unfinished block.
    if (in.peek() != L'}') return false;
    // The brace is consumed here, so after a true answer the caller must return without calling
    // CloseBrace.
    in.get();
    return true;
}

// Tokens are cut at white space, so the brace must stand alone: "{ true" opens a block, "{true"
// does not.
bool OpenBrace(std::wistream& in)
{
    std::wstring token;
    return (in >> token) && token == L"{";
}

bool CloseBrace(std::wistream& in)
{
    std::wstring token;
    return (in >> token) && token == L"}";
}

// The block may end after 6, 7 or all 10 values; fields it does not reach keep what the caller's
// record held. So "{ true 2.3 5.5 1 1 1 }" leaves the intensity and the shadow range at their
// defaults.
void ReadDirectionalLightSettings(std::wistream& in, const std::wstring& path, DirectionalLightSettings& light)
{
    if (!OpenBrace(in)) Resource::FailFile(path, L"Expected { to open Directional Light Settings");
    // The flag is not part of this block. EnvironmentSettingsReader reads it after the global
    // effects, so a file that ends before that point has no lightning.
    light.lightning = false;
    // Nothing returns after a call to fail, so the block readers rely on FailFile leaving by an
    // exception.
    const auto fail = [&] { Resource::FailFile(path, L"Failed to read directional light settings"); };
    if (!(in >> light.castsShadows >> light.theta >> light.phi >> light.red >> light.green >> light.blue)) fail();
    if (BlockEndsHere(in)) return;
    if (!(in >> light.intensity)) fail();
    if (BlockEndsHere(in)) return;
    // The far fraction comes before the near one in the file. Once one of these three values is
    // present, all of them and the closing brace must follow.
    if (!(in >> light.shadowFarFraction >> light.shadowNearFraction >> light.shadowDepthExtension) || !CloseBrace(in))
        fail();
}

// Holds either 2 values or all 6; the short form keeps the default colour and cone angle.
void ReadPlayerLightSettings(std::wistream& in, const std::wstring& path, PlayerLightSettings& light)
{
    if (!OpenBrace(in)) Resource::FailFile(path, L"Expected { to open Player Light Settings");
    const auto fail = [&] { Resource::FailFile(path, L"Failed to read Player light settings"); };
    if (!(in >> light.castsShadows >> light.intensity)) fail();
    if (BlockEndsHere(in)) return;
    if (!(in >> light.red >> light.green >> light.blue >> light.coneAngle) || !CloseBrace(in)) fail();
}

void ReadIrradianceSettings(std::wistream& in, const std::wstring& path, IrradianceSettings& irradiance,
                            const EnvironmentLoaders& loaders)
{
    std::wstring token;
    in >> token;
    // Any other token is used up and the block counts as absent, so the next section is read from
    // behind that token.
    if (token != L"{") return;
    std::wstring diffuse;
    if (!Utility::ReadQuotedString(in, diffuse)) Resource::FailFile(path, L"Expected string for diffuse cube map");
    // The name is read even when it is empty or no loader is set, because the values have no keys
    // and the position in the stream must stay right. The handle then keeps its default.
    if (!diffuse.empty() && loaders.cubeTexture) irradiance.diffuseCube = loaders.cubeTexture(diffuse);
    in >> irradiance.diffuseBrightness;
    std::wstring specular;
    if (!Utility::ReadQuotedString(in, specular)) Resource::FailFile(path, L"Expected string for specular cube map");
    if (!specular.empty() && loaders.cubeTexture) irradiance.specularCube = loaders.cubeTexture(specular);
    if (!(in >> irradiance.specularBrightness) || !CloseBrace(in))
        Resource::FailFile(path, L"Failed to read Irradience Settings");
}

void ReadFogSettings(std::wistream& in, const std::wstring& path, FogSettings& fog)
{
    if (!OpenBrace(in)) Resource::FailFile(path, L"Expected { to open Fog settings");
    if (!(in >> fog.value1 >> fog.value2 >> fog.red >> fog.green >> fog.blue) || !CloseBrace(in))
        Resource::FailFile(path, L"Failed to read fog settings");
}

// Holds 5 values, or 11 with the scales, directions and speeds of both layers of values.
void ReadWaterSettings(std::wistream& in, const std::wstring& path, WaterSettings& water)
{
    std::wstring token;
    in >> token;
    // At the end of the file the token stays empty and the stream failed; the caller's check of
    // the stream then ends the reading without an error.
    if (token != L"{") return;
    const auto fail = [&] { Resource::FailFile(path, L"Failed to read Water Settings"); };
    if (!(in >> water.red >> water.green >> water.blue >> water.alpha >> water.specular)) fail();
    if (BlockEndsHere(in)) return;
    if (!(in >> water.scale1 >> water.scale2 >> water.direction1 >> water.direction2 >> water.speed1 >> water.speed2) ||
        !CloseBrace(in))
        fail();
}

void ReadCameraSettings(std::wistream& in, const std::wstring& path, CameraSettings& camera)
{
    std::wstring token;
    in >> token;
    if (token != L"{") return;
    if (!(in >> camera.nearClip >> camera.farClip) || !CloseBrace(in))
        Resource::FailFile(path, L"Failed to read Camera Settings");
    // Caps the near plane only: 500 in the file becomes 200, while 75 stays 75. The far plane is
    // kept as read.
    camera.nearClip = std::min(camera.nearClip, 200.0f);
}

void ReadEffectSpawnerSettings(std::wistream& in, const std::wstring& path, EffectSpawnerSettings& spawners,
                               const EnvironmentLoaders& loaders)
{
    std::wstring token;
    in >> token;
    if (token != L"{") return;
    uint32_t count = 0;
    if (!(in >> spawners.interval >> count)) Resource::FailFile(path, L"Failed to read number of effect spawner objects");
    for (uint32_t i = 0; i < count; ++i) {
        std::wstring object;
        if (!Utility::ReadQuotedString(in, object)) Resource::FailFile(path, L"Failed to get effect spawner object name");
        // Without a loader the names are still read and dropped, so that the closing brace is
        // found after exactly `count` strings.
        if (loaders.objectType) spawners.objectTypes.push_back(loaders.objectType(object));
    }
    if (!CloseBrace(in)) Resource::FailFile(path, L"Failed to read Effect Spawner settings");
}

}  // namespace

// The order of the calls is the file format. boolalpha stays set on the stream for the block
// readers too, so flags must be spelled "true" or "false"; a 1 fails. Everything up to the
// irradiance block must be present, and sections read before an exception remain in the record.
void EnvironmentSettingsReader(EnvironmentSettings& settings, std::wistream& in, const std::wstring& path,
                               const EnvironmentLoaders& loaders)
{
    in >> std::boolalpha;
    if (!(in >> settings.hasDirectionalLight)) Resource::FailFile(path, L"Expected bool");
    if (settings.hasDirectionalLight) ReadDirectionalLightSettings(in, path, settings.directionalLight);
    if (!(in >> settings.hasPlayerLight)) Resource::FailFile(path, L"Expected bool");
    if (settings.hasPlayerLight) ReadPlayerLightSettings(in, path, settings.playerLight);
    settings.postProcessing = ReadPostProcessingSettings(in, path);
    ReadIrradianceSettings(in, path, settings.irradiance, loaders);

    // From here on the file may end between sections.
    if (!(in >> settings.hasFog)) {
        settings.hasFog = false;
        return;
    }
    if (settings.hasFog) ReadFogSettings(in, path, settings.fog);
    if (!(in >> settings.groundScale)) {
        // A failed extraction can store 0 in the field, so the default has to be written again.
        settings.groundScale = 0.005f;
        return;
    }
    std::wstring particles;
    if (!Utility::ReadQuotedString(in, particles)) return;
    if (!particles.empty() && loaders.particleEffect) settings.ambientParticleEffect = loaders.particleEffect(particles);
    uint32_t effects = 0;
    // A missing count ends the reading quietly, but a count that is given is binding: each effect
    // needs both of its strings.
    if (!(in >> effects)) return;
    for (uint32_t i = 0; i < effects; ++i) {
        std::string name;
        std::string parameters;
        if (!Utility::ReadQuotedString(in, name) || !Utility::ReadQuotedString(in, parameters))
            Resource::FailFile(path, L"Unable to read global effect");
        const Materials::EffectFeatureFinder& find = Materials::GetEffectFeatureFinder();
        // An unset finder yields no feature, so any effect named in the file is then an error; a
        // count of 0 never needs the finder.
        std::unique_ptr<EffectFeature> feature = find ? find(name, parameters) : nullptr;
        if (!feature) Resource::FailFile(path, L"Unable to create effect named" + Utility::WidenString(name));
        settings.globalEffects.push_back(std::move(feature));
    }
    in >> settings.directionalLight.lightning;
    // The lightning flag just read is not checked by itself. If it failed, the stream stays
    // failed, the water reader gets no token and returns, and the next check stops here.
    ReadWaterSettings(in, path, settings.water);
    if (!in) return;
    ReadCameraSettings(in, path, settings.camera);
    if (!in) return;
    settings.postTransform = ReadPostTransform(in, path, loaders.volumeTexture);
    if (!in) return;
    ReadEffectSpawnerSettings(in, path, settings.effectSpawners, loaders);
}

void ReadEnvironmentSettings(const std::wstring& path, EnvironmentSettings& settings, const EnvironmentLoaders& loaders)
{
    // Sections that are absent leave their fields alone, and the effect and spawner lists are
    // appended to, so a reused record must be cleared first.
    settings = EnvironmentSettings();
    try {
        const std::unique_ptr<File::FileStream> stream = File::OpenFileStream(path);
        EnvironmentSettingsReader(settings, *stream, path, loaders);
    } catch (const File::FileNotFound& missing) {
        ErrorCallback(missing);
    } catch (const Resource::Exception& error) {
        // A new exception carries the path and takes over the first one's details, so the block's
        // own message is kept in front of the added line.
        Resource::Exception named(path);
        named << error.Details() << L"\nWhile reading environment settings file";
        throw named;
    }
}

// Depends only on its arguments, so equal times give equal light. It does not look at
// light.lightning; that choice is left to the caller.
std::pair<Platform::D3DXVECTOR3, Platform::D3DXVECTOR3> ComputeLightningLight(double seconds,
                                                                              const DirectionalLightSettings& light)
{
    const double u = 2.0 * seconds;
    // The product of four waves of different frequency lies within -1 to 1 and passes 0.4 at
    // uneven intervals. It is 0 at time 0, which gives the plain sun.
    const double e = std::sin(3.1 * u) * std::sin(u) * std::cos(1.3 * u) * std::cos(4.0 * u);
    const float theta = light.theta;
    float phi = light.phi;
    Platform::D3DXVECTOR3 colour{light.red * light.intensity, light.green * light.intensity,
                                 light.blue * light.intensity};
    if (e >= 0.4) {
        // A flash: the azimuth jumps with each half second, the colour is grey.
        const auto k = static_cast<uint32_t>(Utility::CheckedFloatToInt<int32_t>(u));
        // Unsigned arithmetic lets large products wrap with a defined result. For k = 2, n = 2 *
        // (1646 + 100) = 3492 and phi is about 555.8; sine and cosine accept such an angle without
        // reduction.
        const uint32_t n = k * (823u * k + 100u);
        phi = static_cast<float>(static_cast<int32_t>(n)) * 0.15915494f;
        // With e from 0.4 to 1 the grey runs from 3.2 to at most 8, regardless of the sun's own
        // colour and intensity.
        const auto grey = static_cast<float>(8.0 * e);
        colour = {grey, grey, grey};
    }
    // The negated spherical direction: the default angles give about (-0.5, 0.5, 0.707). A flash
    // changes phi only, so the height angle stays the sun's.
    Platform::D3DXVECTOR3 direction{-std::sin(theta) * std::cos(phi), -std::sin(theta) * std::sin(phi),
                                    -std::cos(theta)};
    Platform::D3DXVec3Normalize(&direction, &direction);
    return {direction, colour};
}

}  // namespace Renderer
