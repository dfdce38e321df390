// What the event components of animated objects (sounds, decals, screen shakes) share
// while reading and writing their blocks: the "animation" key that the time keys after
// it belong to, the time keys themselves, and the written form in which "animation" is
// repeated whenever the animation changes.
#pragma once

#include "objects/AnimationController.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Animation {

class AnimationEventSettings {
public:
    // `noun` ends the message of an unknown animation: "NAME animation not found when
    // setting NOUN."
    AnimationEventSettings(Game::ObjectType& owner, const wchar_t* noun) : owner_(&owner), noun_(noun) {}

    // Key "animation": the value becomes the current animation (Resource::Exception with
    // an empty name when the controller type has no such animation, or there is none).
    // False for any other key.
    bool SetAnimation(const std::string& key, const std::wstring& value);
    // The leading number of the key, read as "%f" reads it; false when it has none.
    // Resource::Exception (empty name) "No current animation set" before any animation.
    bool ReadTime(const std::string& key, float& time) const;
    int32_t CurrentAnimation() const { return current_; }
    // Hands the event to the controller type's list of the current animation.
    void Append(const Game::AnimationEventBase& event) const;

    // One written line per event: (animation index, "\t" + time, value). Adds the
    // "animation" lines where the animation changes and writes the block; nothing at all
    // without events.
    struct Line {
        int32_t animation;
        float time;
        std::wstring value;
    };
    void Write(std::wostream& out, std::string_view name, const std::vector<Line>& lines) const;

private:
    Game::ObjectType* owner_;
    const wchar_t* noun_;
    int32_t current_ = -1;
};

// A listener on the object's AnimationController from construction to destruction
// (nothing without one).
class AnimationEventListener : public Game::AnimationControllerListener {
public:
    explicit AnimationEventListener(const Game::ObjectInstance& object);
    ~AnimationEventListener() override;
    AnimationEventListener(const AnimationEventListener&) = delete;
    AnimationEventListener& operator=(const AnimationEventListener&) = delete;

private:
    Game::AnimationController* controller_;
};

}  // namespace Animation
