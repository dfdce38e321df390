// LimitedLifespan: a short-lived visual object that removes itself once the animation of
// its animated object has finished.
#pragma once

#include "objects/Animated.h"
#include "objects/AnimationController.h"
#include "objects/components/StatelessComponents.h"

namespace Game {

class LimitedLifespanType : public ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::LimitedLifespan;

    // The "Animated" component is looked up now: it must come before this one.
    explicit LimitedLifespanType(ObjectType& owner) : animatedIndex_(owner.FindComponentByText("Animated")) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    bool SetBool(const std::string& key, bool value) override;

    bool DeleteWhenAnimationDone() const { return deleteWhenAnimationDone_; }
    int32_t AnimatedIndex() const { return animatedIndex_; }

private:
    bool deleteWhenAnimationDone_ = false;
    int32_t animatedIndex_;
};

class LimitedLifespan : public StatelessComponent, private AnimatedListener, private AnimationControllerListener {
public:
    LimitedLifespan(ObjectInstance& owner, const LimitedLifespanType& type) : StatelessComponent(owner), type_(&type) {}

    // With deleteWhenAnimationDone: watches the animated object shown now and every one
    // attached later.
    void OnCreated() override;

private:
    void OnAnimatedObjectAttached(Animated& animated) override;
    // The first finished animation removes the object (after the manager's walk, when
    // one is under way).
    void OnAnimationComplete(AnimationController& controller, int32_t index) override;

    const LimitedLifespanType* type_;
};

}  // namespace Game
