// What the client script functions need of the client's animated object components
// (skinned mesh segments, particle effects), which live in a library above this one:
// that library installs these operations when it registers its components. Until it
// does, the operations are absent and the functions change nothing.
#pragma once

#include <string_view>

namespace Game {

class AnimatedObject;
class Component;
class ComponentType;

struct AnimatedVisualHooks {
    // Whether a "SkinMesh" component type holds at least one skin.
    bool (*holdsSkin)(const ComponentType& skinMeshType) = nullptr;
    // Shows or hides the named segment of the component's first mesh; false when the
    // mesh has no segment of that name (nothing changes then).
    bool (*setSegment)(Component& skinMesh, std::wstring_view name, bool visible) = nullptr;
    // Shows or hides every segment of the component's first mesh.
    void (*setAllSegments)(Component& skinMesh, bool visible) = nullptr;
    // Ends the continuous particle effects of the animated object and empties its
    // renderer's list of running effects.
    void (*removeEffects)(AnimatedObject& object) = nullptr;
};

AnimatedVisualHooks& InstalledAnimatedVisualHooks();

}  // namespace Game
