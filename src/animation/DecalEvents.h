// The DecalEvents component: leaves decals of an atlas group on the ground under a bone
// at given times of given animations (footprints, splashes), turned at random and moved
// a little towards +x and +y, into the decal grid of the scene the object is in.
#pragma once

#include "animation/AnimationEventSettings.h"
#include "animation/ClientComponentTypes.h"
#include "renderer/MaterialAtlas.h"

#include <memory>
#include <string>
#include <vector>

namespace Animation {

// An animation event of kind 3.
struct DecalEvent : Game::AnimationEventBase {
    static constexpr int32_t Kind = 3;
    int32_t animation = -1;
    Resource::Handle<Materials::MaterialAtlas> atlas;
    const Materials::MaterialAtlasGroup* group = nullptr;
    std::wstring groupName;
    float size = 0.0f;
    float fadeInTime = 0.0f;
    int32_t bone = -1;
    std::wstring boneName;
};

// The value's five fields: atlas file, group name, bone name, size, fade-in time.
// Resource::Exception (empty name) for the first that cannot be read: "Unable to read
// decal atlas filename", "Unable to read decal group name.", "Unable to read bone
// name", "Unable to read decal size", "Unable to read decal fade in time".
struct DecalEventValue {
    std::wstring atlas;
    std::wstring group;
    std::wstring bone;
    float size = 0.0f;
    float fadeInTime = 0.0f;
};
DecalEventValue ParseDecalValue(const std::wstring& value);

class DecalEventsType : public Game::ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::DecalEvents;

    explicit DecalEventsType(Game::ObjectType& owner) : owner_(&owner), settings_(owner, L"decal") {}

    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    // Time keys: the atlas through GetMaterialAtlas ("No decal group named GROUP"), then
    // the bone in the controller's skeleton ("Bone name doesn't exist. BONE", also
    // without a skeleton).
    bool SetString(const std::string& key, const std::wstring& value) override;
    // Every line is an event of the animation named before it.
    bool ListsSetting(const std::string&) const override { return true; }
    void Finalise() override;
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    const std::vector<std::unique_ptr<DecalEvent>>& Events() const { return events_; }
    int32_t RenderIndex() const { return renderIndex_; }
    int32_t ControllerIndex() const { return controllerIndex_; }

private:
    Game::ObjectType* owner_;
    AnimationEventSettings settings_;
    std::vector<std::unique_ptr<DecalEvent>> events_;
    int32_t renderIndex_ = -1;
    int32_t controllerIndex_ = -1;
};

class DecalEvents : public Game::AnimatedComponent, private AnimationEventListener {
public:
    DecalEvents(Game::ObjectInstance& owner, DecalEventsType& type);

private:
    // With a decal target, draws the rotation, dx and dy (in that order) and adds the
    // decal at the bone's ground point; nothing and no draw without one.
    void OnAnimationEvent(const Game::AnimationEventBase& event) override;

    DecalEventsType* type_;
};

}  // namespace Animation
