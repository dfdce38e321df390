// The running side of an animated object's particle effects: continuous effects on bone
// groups, effects started by animation events, by effect packs and at bones, each moved
// with the object every frame and dropped once finished.
#pragma once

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

}  // namespace Animation
