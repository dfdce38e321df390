// The asset preload: a fixed set of sounds, sound groups, particle effects and object
// types loaded before the first game screen and held until shut-down.
#pragma once

#include "Resource/ResourceManager.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace Startup {

// The eight lists of counted handles that keep the preloaded resources alive.
struct PreloadedAssets {
    std::vector<Resource::ResourceHandle> sounds;
    std::vector<Resource::ResourceHandle> soundGroups;
    std::vector<Resource::ResourceHandle> particles;
    std::vector<Resource::ResourceHandle> itemObjectTypes;
    std::vector<Resource::ResourceHandle> itemVisuals;
    std::vector<Resource::ResourceHandle> gameObjectTypes;
    std::vector<Resource::ResourceHandle> animatedObjectTypes;
    std::vector<Resource::ResourceHandle> effectPacks;

    bool Empty() const;
    size_t Count() const;
    // Releases every handle, the lists in the order above.
    void Clear();
};

// One row of the item base types with the two paths of its visual identity (empty
// when the identity has none).
struct ItemTypeToPreload {
    std::wstring id;
    std::wstring animatedObjectType;
    std::wstring itemVisual;
};

// Where the preload takes its items from: getters (found by name or loaded; a
// failure is reported through the error callback and thrown) and the table rows.
struct PreloadSources {
    using Getter = std::function<Resource::ResourceHandle(const std::wstring&)>;
    Getter sound, soundGroup, particle, itemObjectType, itemVisual, gameObjectType, animatedObjectType, effectPack;
    std::function<std::vector<ItemTypeToPreload>()> baseItemTypes;
    // The paths of the rows, in row order; an empty path loads nothing.
    std::function<std::vector<std::wstring>()> miscObjects, projectiles, miscAnimated, buffEffectPacks;
};

extern const std::array<const wchar_t*, 20> kPreloadSounds;
extern const std::array<const wchar_t*, 15> kPreloadSoundGroups;
extern const std::array<const wchar_t*, 41> kPreloadParticles;   // full paths

// Loads everything, calling `pump` after every item (and once per table row); a
// UserQuitException from it ends the preload at once.
void PreloadAssets(PreloadedAssets& assets, const PreloadSources& sources, const std::function<void()>& pump);

// The program's own sources, over the default resource manager.
PreloadSources DefaultPreloadSources();

}  // namespace Startup
