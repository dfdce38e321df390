// The particle effects of an animated object: the component type that reads continuous
// effects and animation events from the "aoc" block, and the running side: continuous
// effects on bone groups, effects started by animation events, by effect packs and at
// bones, each moved with the object every frame and dropped once finished.
#pragma once

#include "animation/ClientComponentTypes.h"
#include "animation/ParticleEmitter.h"
#include "objects/AnimationController.h"
#include "objects/AnimationMetadata.h"

#include <memory>
#include <string>
#include <vector>

namespace Animation {

// An animation event of kind 2: start the effect on a bone group.
struct ParticleEvent : Game::AnimationEventBase {
    static constexpr int32_t Kind = 2;
    int32_t boneGroup = -1;
    int32_t animation = -1;
    Resource::Handle<ParticleEffect> effect;
};

// A setting value: a bone group name, blanks, then the ".pet" path to the line end (blanks
// inside it kept).
struct EffectReference {
    std::wstring boneGroup;
    std::wstring path;
};
EffectReference ParseEffectReference(const std::wstring& value);

// What the component needs of its object.
class ParticleEffectsHost {
public:
    virtual ~ParticleEffectsHost() = default;
    virtual size_t BoneGroupCount() const = 0;
    // Current positions of the group's bones in the object's space.
    virtual std::vector<D3DXVECTOR3> BoneGroupPoints(int32_t group) const = 0;
    virtual D3DXMATRIX WorldTransform() const = 0;
    // The bone's current position in the object's space.
    virtual D3DXVECTOR3 BonePosition(int32_t bone) const = 0;
    // The object's renderer shows the effect until it is removed.
    virtual void AddParticleEffect(ParticleEffectInstance& effect) = 0;
    virtual void RemoveParticleEffect(ParticleEffectInstance& effect) = 0;
};

class ParticleEffects : public Game::AnimationControllerListener {
public:
    struct Continuous {
        int32_t boneGroup = -1;
        Resource::Handle<ParticleEffect> effect;
    };
    struct EventEffect {
        const ParticleEvent* event;
        int32_t boneGroup;
        std::unique_ptr<ParticleEffectInstance> instance;
    };
    struct PackEffect {
        int32_t boneGroup;
        std::unique_ptr<ParticleEffectInstance> instance;
    };
    struct BoneEffect {
        D3DXVECTOR3 target;  // object space
        int32_t bone;
        std::unique_ptr<ParticleEffectInstance> instance;
    };

    // Starts the continuous effects whose bone group exists (the others stay empty).
    ParticleEffects(ParticleEffectsHost& host, const std::vector<Continuous>& continuous);
    ~ParticleEffects() override;
    ParticleEffects(const ParticleEffects&) = delete;
    ParticleEffects& operator=(const ParticleEffects&) = delete;

    void Update(float dt);
    // Stops the looping event effects; they end once their particles have died.
    void OnAnimationStarted(const Game::AnimationPlayState& state, bool blend) override;
    void OnAnimationEvent(const Game::AnimationEventBase& event) override;
    ParticleEffectInstance* AddEffectOnBoneGroup(int32_t boneGroup, Resource::Handle<ParticleEffect> effect);
    // Flies from the bone towards a world point that stays fixed in the object's space.
    void SpawnAtBone(int32_t bone, Resource::Handle<ParticleEffect> effect, const D3DXVECTOR3& worldTarget);

    // Takes the continuous effects out of the renderer and destroys them; the list is
    // empty after.
    void EndContinuousEffects();

    const std::vector<std::unique_ptr<ParticleEffectInstance>>& ContinuousEffects() const { return continuous_; }
    const std::vector<EventEffect>& EventEffects() const { return eventEffects_; }
    const std::vector<PackEffect>& PackEffects() const { return packEffects_; }
    const std::vector<BoneEffect>& BoneEffects() const { return boneEffects_; }

private:
    std::unique_ptr<ParticleEffectInstance> Start(int32_t boneGroup, const Resource::Handle<ParticleEffect>& effect);
    template <class List, class Points> void UpdateAndDrop(List& list, float dt, const D3DXMATRIX& world, Points&& points);

    ParticleEffectsHost* host_;
    std::vector<Continuous> continuousTypes_;
    std::vector<std::unique_ptr<ParticleEffectInstance>> continuous_;
    std::vector<EventEffect> eventEffects_;
    std::vector<PackEffect> packEffects_;
    std::vector<BoneEffect> boneEffects_;
};

// The component type of the "aoc" block: "continuous_effect" values, "animation" keys
// and the time keys after them, whose events join the animation controller type's lists.
class ParticleEffectsType : public Game::ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::ParticleEffects;

    // Finds the siblings by name.
    explicit ParticleEffectsType(Game::ObjectType& owner);
    ~ParticleEffectsType() override;

    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    // Resource::Exception (empty name): "NAME animation not found when setting particle
    // effects.", "No current animation set", "No bone group with name NAME"; the effect's
    // own load errors pass through. False for a key that is neither a name nor a number.
    bool SetString(const std::string& key, const std::wstring& value) override;
    // Continuous effects and the events of the animation named before them.
    bool ListsSetting(const std::string&) const override { return true; }
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    // Nothing without continuous effects and events.
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    // The bone group of that name in the object's BoneGroups type, -1 when none.
    int32_t FindBoneGroup(const std::wstring& name) const;
    const std::vector<ParticleEffects::Continuous>& ContinuousEffects() const { return continuous_; }
    // The events in the order read; the type owns them.
    const std::vector<std::unique_ptr<ParticleEvent>>& Events() const { return events_; }

    int32_t animationControllerIndex = -1;
    int32_t boneGroupsIndex = -1;
    int32_t animatedRenderIndex = -1;
    int32_t clientAnimationControllerIndex = -1;

private:
    // The bone group (raising for an unknown name) and the effect of a setting value.
    std::pair<int32_t, Resource::Handle<ParticleEffect>> ReadReference(const std::wstring& value) const;

    Game::ObjectType* owner_;
    std::vector<ParticleEffects::Continuous> continuous_;
    std::vector<std::unique_ptr<ParticleEvent>> events_;
    // As written: the bone group name of each continuous effect and event, the animation
    // name of each event.
    std::vector<std::wstring> continuousGroupNames_;
    std::vector<std::pair<std::wstring, std::wstring>> eventNames_;
    int32_t currentAnimation_ = -1;
    std::wstring currentAnimationName_;
};

// The object's instance: the running effects over the object's bone groups, world
// transform, skeleton and renderer, listening to its animation controller.
class ParticleEffectsComponent : public Game::AnimatedComponent, private ParticleEffectsHost {
public:
    // Starts the continuous effects (out of the scene around it when the object is in one).
    ParticleEffectsComponent(Game::ObjectInstance& owner, ParticleEffectsType& type);
    // Takes every running effect out of the renderer and stops listening.
    ~ParticleEffectsComponent() override;

    void Advance(float elapsed) override { effects_->Update(elapsed); }

    ParticleEffects& Effects() { return *effects_; }
    const ParticleEffects& Effects() const { return *effects_; }
    const ParticleEffectsType& Type() const { return *type_; }

private:
    size_t BoneGroupCount() const override;
    std::vector<D3DXVECTOR3> BoneGroupPoints(int32_t group) const override;
    D3DXMATRIX WorldTransform() const override;
    // The origin for a bone the skeleton does not have.
    D3DXVECTOR3 BonePosition(int32_t bone) const override;
    void AddParticleEffect(ParticleEffectInstance& effect) override;
    void RemoveParticleEffect(ParticleEffectInstance& effect) override;

    ParticleEffectsType* type_;
    Game::AnimationController* controller_ = nullptr;
    std::unique_ptr<ParticleEffects> effects_;
};

}  // namespace Animation
