// The effect feature registry: the 36 names that materials, environments, effect
// packs and animated objects create features by.
#pragma once

#include "renderer/Material.h"
#include "shaders/EffectFeature.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Renderer {

// Makes one new feature, owned by the caller.
using EffectFeatureFactory = std::function<std::unique_ptr<EffectFeature>()>;
// Keyed by the class's fragment-set name, compared exactly (no trimming, no case folding).
using EffectFeatureRegistry = std::unordered_map<std::string, EffectFeatureFactory>;

// The registered names in registration order; the spellings are part of the content
// format ("movetoback", "atow", "fesnelfade").
inline constexpr std::array<std::string_view, 36> kEffectFeatureNames = {
    "NoLighting",     "BeamGeometry",   "LightningUV",      "Shimmer",       "OmniLight",       "movetoback",
    "basic_water",    "fadeedges",      "elemental_water",  "Expand",        "ChangeMat",       "ForceAlpha",
    "MultiplyTex",    "ScreenTex",      "DarkenTex",        "atow",          "ScaleUV",         "ScaleMoveUV",
    "Muddle",         "ForceAdditive",  "ForceMultiply",    "ForceAlphaTest", "HeightFade",     "SurfaceWater",
    "ForceSubtractive", "Flipbook",     "BeamUvFix",        "ambient",       "fadecenter",      "fesnelfade",
    "AlphaTestNoScaling", "ExtraSpec",  "RoofFade",         "BloodWater",    "NoTerrainEffects", "NoOutline"};

// Inserts the 36 entries, each under its class's set name.
EffectFeatureRegistry BuildEffectFeatureRegistry();
// The process's registry, built on first use (main thread only).
const EffectFeatureRegistry& GetEffectFeatureRegistry();
// A new feature of the class registered under `name`, or null when none is.
std::unique_ptr<EffectFeature> FindEffectFeature(const EffectFeatureRegistry& registry, std::string_view name);
// Makes the process's registry the materials' effect finder: a named feature is made
// and configured from its parameter text (whose errors are thrown as they are); the
// textures and materials the texts name come through `getTexture` and `getMaterial`,
// the getters of the materials themselves, so that the device loads what they hold.
void InstallEffectFeatureFinder(Materials::TextureGetter getTexture, Materials::MaterialGetter getMaterial = {});

}  // namespace Renderer
