// The world-object component that owns an object's animated object: it swaps it on
// request or on the server's word, advances it every tick, and runs the object type's
// scripts when animations start and complete.
#pragma once

#include "objects/AnimatedObjectType.h"
#include "objects/AnimationController.h"
#include "objects/types/ObjectType.h"
#include "objects/VorkScript.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Game {

class Animated;
class GameObject;

class AnimatedListener {
public:
    virtual ~AnimatedListener() = default;
    virtual void OnAnimatedObjectAttached(Animated& animated) { (void)animated; }
    virtual void OnAnimatedObjectDetached(Animated& animated) { (void)animated; }
    virtual void OnAnimatedTick(float elapsed) { (void)elapsed; }
};

class AnimatedType : public ComponentType {
public:
    static constexpr char ComponentName[] = "Animated";

    explicit AnimatedType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // "animated_object", "on_animation_complete", "preload_animated_object",
    // "on_end_" + animation, "on_any_" + prefix, "on_" + animation.
    bool SetString(const std::string& key, const std::wstring& value) override;
    bool ListsSetting(const std::string& key) const override { return key == "preload_animated_object"; }

    // A counted copy of the animated object type's handle (null when none was set).
    AnimatedObjectTypeHandle GetAnimatedObjectType() const { return animatedObjectType_; }
    bool HasScripts() const { return !onComplete_.empty() || !startScripts_.empty() || !endScripts_.empty(); }
    const VorkScript& CompletionScript() const { return onComplete_; }
    // The start or end script of an animation, or null.
    const VorkScript* StartScript(int32_t animation) const;
    const VorkScript* EndScript(int32_t animation) const;

private:
    struct IndexedScript {
        int32_t animation;
        VorkScript script;
    };
    // The controller type of the animated object type set so far; raises when there
    // is none to look animation names up in.
    AnimationControllerType& Controller() const;
    static VorkScript& ScriptFor(std::vector<IndexedScript>& list, int32_t animation);
    void Compile(const std::wstring& text, VorkScript& script);

    ObjectType* owner_;
    AnimatedObjectTypeHandle animatedObjectType_;
    VorkScript onComplete_;
    std::vector<AnimatedObjectTypeHandle> preloaded_;
    std::vector<IndexedScript> startScripts_;
    std::vector<IndexedScript> endScripts_;
};

class Animated : public NetworkedComponent {
public:
    Animated(ObjectInstance& owner, AnimatedType& type);
    ~Animated() override;

    void Tick(float elapsed) override;
    void WriteFull(Network::SocketStream& stream) const override;
    void ReadFull(Network::SocketStream& stream) override;
    void WriteDelta(Network::SocketStream& stream) const override { WriteFull(stream); }
    void ReadDelta(Network::SocketStream& stream) override { ReadFull(stream); }
    void ClearDirty() override { SetChanged(false); }

    // A new animated object of the type, applied now or, during an update, at its end
    // (a later request in the same update replaces an earlier one).
    void SetAnimatedObject(const AnimatedObjectTypeHandle& type, bool sendPath);
    void ReplaceAnimatedObject(std::unique_ptr<AnimatedObject> object, bool sendPath);
    // Hands the animated object to the caller and asks for the world object's removal.
    std::unique_ptr<AnimatedObject> TakeAnimatedObject();

    void AddListener(AnimatedListener* listener) { listeners_.push_back(listener); }
    // Erases the first equal entry.
    void RemoveListener(AnimatedListener* listener);

    AnimatedType& Type() const { return *type_; }
    AnimatedObject* GetAnimatedObject() const { return object_.get(); }
    bool SendPath() const { return sendPath_; }

private:
    class ScriptRunner : public AnimationControllerListener {
    public:
        explicit ScriptRunner(Animated& owner) : owner_(owner) {}
        void OnAnimationStarted(const AnimationPlayState& state, bool blend) override;
        void OnAnimationComplete(AnimationController& controller, int32_t index) override;

    private:
        Animated& owner_;
    };

    GameObject& Object() const;
    void ListenTo(AnimatedObject& object);
    template <class Call> void Tell(Call&& call);

    ScriptRunner runner_{*this};
    int32_t depth_ = 0;
    std::unique_ptr<AnimatedObject> pending_;
    bool pendingSendPath_ = true;
    AnimatedType* type_;
    bool sendPath_ = false;
    std::unique_ptr<AnimatedObject> object_;
    std::vector<AnimatedListener*> listeners_;
};

// The object's Animated component, or null.
Animated* GetAnimatedComponent(const ObjectInstance& object);
// The animation controller of the animated object the object shows, or null.
AnimationController* GetShownAnimationController(const ObjectInstance& object);
// The animated object type of row `number` (1-based) of "Data/MiscAnimated.dat".
AnimatedObjectTypeHandle GetMiscAnimatedObjectType(uint32_t number);

}  // namespace Game
