// The ScreenShake component: shakes the camera of the object's scene at given times of
// given animations, along the object's own downward axis or straight up, dying away or
// not, felt near the object or everywhere.
#pragma once

#include "animation/AnimationEventSettings.h"
#include "animation/ClientComponentTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace Animation {

// An animation event of kind 4.
struct ShakeEvent : Game::AnimationEventBase {
    static constexpr int32_t Kind = 4;
    int32_t animation = -1;
    float frequency = 0.0f;  // radians per second
    float amplitude = 0.0f;
    float duration = 0.0f;
    bool localDirection = false;
    bool decays = false;
    bool global = false;
};

// "FREQUENCY AMPLITUDE DURATION LOCAL DECAYS [GLOBAL]", the switches written 0 or 1;
// a missing or unreadable sixth field is false. Resource::Exception (empty name)
// "Unable to parse screen shake event" when any of the first five fails.
void ParseShakeValue(const std::wstring& value, ShakeEvent& event);

class ScreenShakeType : public Game::ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::ScreenShake;

    explicit ScreenShakeType(Game::ObjectType& owner) : owner_(&owner), settings_(owner, L"screen shake") {}

    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    bool SetString(const std::string& key, const std::wstring& value) override;
    // Every line is an event of the animation named before it.
    bool ListsSetting(const std::string&) const override { return true; }
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    void Finalise() override;
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    const std::vector<std::unique_ptr<ShakeEvent>>& Events() const { return events_; }
    int32_t RenderIndex() const { return renderIndex_; }

private:
    Game::ObjectType* owner_;
    AnimationEventSettings settings_;
    std::vector<std::unique_ptr<ShakeEvent>> events_;
    int32_t renderIndex_ = -1;
};

class ScreenShake : public Game::AnimatedComponent, private AnimationEventListener {
public:
    ScreenShake(Game::ObjectInstance& owner, ScreenShakeType& type);

private:
    // Hands the shake to the camera of the scene the object is in; none out of a scene.
    void OnAnimationEvent(const Game::AnimationEventBase& event) override;

    ScreenShakeType* type_;
};

}  // namespace Animation
