// Animation metadata files: the named animations of an animated object, their lengths,
// whether they loop, and the named events that fire at moments within them.
#pragma once

#include "Resource/ResourceManager.h"
#include "actions/NameIds.h"

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Game {

// The id by which actions recognise animation events.
using Actions::EventNameId16;

// What every entry of an animation's event list begins with. Kind 0 is an event of the
// metadata file; other component types add kinds of their own (sounds, effects).
struct AnimationEventBase {
    int32_t kind = 0;
    float time = 0.0f;  // seconds into the animation
};

struct AnimationEvent : AnimationEventBase {
    std::string name;
    uint16_t id = 0;
    float values[3] = {0.0f, 0.0f, 0.0f};
    // The following event of the same animation, or its end event.
    const AnimationEvent* next = nullptr;
};

struct AnimationInfo {
    std::string name;
    uint32_t length = 0;  // milliseconds
    std::vector<AnimationEvent> events;  // by time
    bool looping = false;
    AnimationEvent end;  // id 0 at the length

    float LengthSeconds() const { return static_cast<float>(length) * 0.001f; }
};

class AnimationMetadata : public Resource::LoadedResource {
public:
    // Reads the file at the path (Resource::Exception named by the path on failure).
    AnimationMetadata(const std::wstring& path, Resource::ResourceManager* manager);
    // Reads from a stream already open; the path names errors.
    AnimationMetadata(const std::wstring& path, Resource::ResourceManager* manager, std::wistream& stream);

    // Index of the animation of that name (the later one when a name repeats), or -1.
    int32_t FindAnimation(std::string_view name) const;
    const std::vector<AnimationInfo>& Animations() const { return animations_; }

private:
    void Read(std::wistream& stream);

    std::map<std::string, int32_t, std::less<>> index_;
    std::vector<AnimationInfo> animations_;
};

using AnimationMetadataHandle = Resource::Handle<AnimationMetadata>;

// Found by name in the default manager, or read and added; a failure is reported
// through the error callback and raised again.
AnimationMetadataHandle GetAnimationMetadata(const std::wstring& path);

}  // namespace Game
