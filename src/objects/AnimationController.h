// The animation controller of animated objects: plays one named animation at a time,
// advances its clock, fires the events the clock passes, loops or completes it, and
// tells its listeners.
#pragma once

#include "objects/AnimatedObjectType.h"
#include "objects/AnimationMetadata.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Game {

class AnimationController;

// What listeners see of the controller's clock.
struct AnimationPlayState {
    int32_t index = -1;
    float time = 0.0f;
    int32_t nextEvent = 0;
    float nextEventTime = 0.0f;
    float speed = 0.0f;
    float rate = 1.0f;
    float storedSpeed = 0.0f;
};

class AnimationControllerListener {
public:
    virtual ~AnimationControllerListener() = default;
    virtual void OnAnimationStarted(const AnimationPlayState& state, bool blend) { (void)state, (void)blend; }
    virtual void OnSpeedRestored(const AnimationPlayState& state) { (void)state; }
    virtual void OnTimeSet(const AnimationPlayState& state) { (void)state; }
    virtual void OnAnimationEvent(const AnimationEventBase& event) { (void)event; }
    virtual void OnAnimationComplete(AnimationController& controller, int32_t index) { (void)controller, (void)index; }
};

class AnimationControllerType : public ComponentType {
public:
    static constexpr char ComponentName[] = "AnimationController";

    explicit AnimationControllerType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // "metadata" and "default_animation" (which needs "metadata" first).
    bool SetString(const std::string& key, const std::wstring& value) override;
    bool SetBool(const std::string& key, bool value) override;
    // Raises Resource::Exception "Metadata file not specified" without metadata; else
    // fills and sorts the event lists.
    void OnLoaded(const std::wstring& path) override;
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    // Sets the metadata and sizes the event lists to its animations.
    void SetMetadata(AnimationMetadataHandle metadata);
    const AnimationMetadataHandle& Metadata() const { return metadata_; }
    int32_t FindAnimation(std::string_view name) const;
    // Other component types add their events to an animation before the type is
    // finalised; the records stay theirs.
    void AppendEvent(uint32_t animation, const AnimationEventBase* event);
    const std::vector<const AnimationEventBase*>& Events(uint32_t animation) const { return eventLists_.at(animation); }
    int32_t DefaultAnimation() const { return defaultAnimation_; }
    bool RandomiseStart() const { return randomiseStart_; }

private:
    ObjectType* owner_;
    AnimationMetadataHandle metadata_;
    std::vector<std::vector<const AnimationEventBase*>> eventLists_;
    int32_t defaultAnimation_ = -1;
    bool randomiseStart_ = false;
};

class AnimationController : public AnimatedComponent {
public:
    AnimationController(ObjectInstance& owner, AnimationControllerType& type)
        : AnimatedComponent(owner), type_(&type)
    {
    }

    // Plays the default animation.
    void OnCreated() override { PlayDefault(); }
    void Advance(float elapsed) override;

    // Raises std::runtime_error "Trying to play an animation that doesn't exist or
    // otherwise has an invalid index" for -1 or an index the metadata lacks.
    void Play(float speed, bool blend, int32_t index);
    void PlayDefault();
    // Plays the named animation unblended; false, and nothing played, when the type has
    // no animation of that name.
    bool PlayByName(std::string_view name, float speed);
    // Plays nothing further: the current animation becomes none (index -1) and the
    // pose stays as it was.
    void Stop() { state_.index = -1; }
    void SetTime(float time);
    // No clip and time 0: the next Play starts afresh, unblended.
    void ForgetCurrent()
    {
        state_.index = -1;
        state_.time = 0.0f;
    }
    void RestoreSpeed();
    // Keeps the speed as the stored speed, stops the clock (speed 0) and tells the
    // listeners; RestoreSpeed resumes.
    void Pause();
    // The listeners see the current clip paused at its first frame (stored speed = the
    // speed, speed 0), while the controller itself then runs nothing until the next
    // Play: it neither advances nor completes (a closed container's lid).
    void HoldAtFirstFrame();
    // Length of the current animation in seconds; 0 with none.
    float GetLength() const;
    int32_t FindAnimation(std::string_view name) const { return type_->FindAnimation(name); }

    // Listeners are not owned and never removed by the controller.
    void AddListener(AnimationControllerListener* listener) { listeners_.push_back(listener); }
    // For listeners that may die before the controller (its owner holds children
    // that others may keep).
    void RemoveListener(AnimationControllerListener* listener)
    {
        std::erase(listeners_, listener);
    }

    AnimationControllerType& Type() const { return *type_; }
    const AnimationPlayState& State() const { return state_; }
    int32_t CurrentIndex() const { return state_.index; }
    float Time() const { return state_.time; }
    float Speed() const { return state_.speed; }
    void SetSpeed(float speed) { state_.speed = speed; }
    float Rate() const { return state_.rate; }
    void SetRate(float rate) { state_.rate = rate; }
    void SetStoredSpeed(float speed) { state_.storedSpeed = speed; }
    // Finds the next event again for the present time (after a speed change).
    void SeekNextEvent();
    // Tells the listeners the speed or rate changed (their OnSpeedRestored).
    void NotifySpeedRestored();

private:
    template <class Call> void Tell(Call&& call);
    float EventTime(int32_t event) const;

    AnimationControllerType* type_;
    std::vector<AnimationControllerListener*> listeners_;
    AnimationPlayState state_;
    // Counts plays, so that a listener's restart of the same animation is seen.
    uint32_t plays_ = 0;
};

// The "AnimationController" component type of an object type, or null.
AnimationControllerType* GetAnimationControllerType(const ObjectType& type);
AnimationController* GetAnimationControllerComponent(const ObjectInstance& object);

}  // namespace Game
