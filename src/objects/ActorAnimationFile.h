// Actor animation files (".act"): which clips of an actor's animated object play for
// each of the 56 animation kinds in each stance, nested stances that inherit from the
// stances around them, "@" references between kinds, the run clip's ground speed, the
// action set and the animated object that carries the clips.
#pragma once

#include "Resource/ResourceManager.h"
#include "objects/AnimatedObjectType.h"

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Game {

struct AnimationKind {
    const wchar_t* name;
    bool blends;      // the actor starts the clip blended
    bool keepsSpeed;  // never played at normal speed with idle time after it
};

inline constexpr uint32_t AnimationKindCount = 56;
inline constexpr uint32_t BlockKind = 33;
inline constexpr uint32_t TakeHitKind = 4;

// The fixed table of animation kinds; a kind's number is its position.
const std::array<AnimationKind, AnimationKindCount>& AnimationKinds();
// Exact, case-sensitive; none for an unknown name.
std::optional<uint32_t> FindAnimationKind(std::wstring_view name);

// Equipment slots whose item plays along with a kind; 7 is none.
inline constexpr int32_t NoItemAnimationSlot = 7;
int32_t ItemAnimationSlotFromName(std::wstring_view name);

enum class ActionSet : int32_t { Monster = 0, Character = 1, Minion = 2 };

struct StanceAnimation {
    std::vector<std::string> animationNames;
    // Indices into the animated object's animation list, -1 for a clip it lacks.
    std::vector<int32_t> animationIndices;
    AnimatedObjectTypeHandle effectType;
    std::vector<int32_t> effectAnimationIndices;
    bool effectDetached = false;
    int32_t itemAnimationSlot = NoItemAnimationSlot;
};

struct Stance {
    std::wstring name;
    std::array<StanceAnimation, AnimationKindCount> kinds;
    // Space units per second that the run clip covers at normal speed; 0: none given.
    float movementSpeed = 0.0f;
};

class ActorAnimationData : public Resource::LoadedResource {
public:
    using LoadedResource::LoadedResource;

    // Stance name (exact) to index; index 0 is "default".
    std::map<std::wstring, uint32_t> stanceIndex;
    std::vector<std::unique_ptr<Stance>> stances;
    AnimatedObjectTypeHandle animatedObjectType;
    ActionSet actionSet = ActionSet::Monster;

    // The stance's index, or the stance count when the name is unknown.
    uint32_t FindStance(std::wstring_view name) const;
};

using ActorAnimationDataHandle = Resource::Handle<ActorAnimationData>;

// Loads the animated object types that a file names (the carrier and the effects).
using AnimatedTypeLoader = std::function<AnimatedObjectTypeHandle(const std::wstring& path)>;
// The loader of the game: the default resource manager.
AnimatedObjectTypeHandle LoadAnimatedTypeForActor(const std::wstring& path);

// Fills the data from the file at its name's path; Resource::Exception named by the
// path on every format error.
void ReadActorAnimationFile(ActorAnimationData& data);
// The same from an open stream.
void ReadActorAnimationFile(std::wistream& stream, ActorAnimationData& data, const AnimatedTypeLoader& load);

// Found by name in the manager, or read and added; a failure is reported through the
// error callback and raised again, and nothing is registered.
ActorAnimationDataHandle GetActorAnimationData(const std::wstring& path, Resource::ResourceManager& manager);

}  // namespace Game
