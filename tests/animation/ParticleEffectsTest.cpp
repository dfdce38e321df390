// The particle effects of an animated object over a host standing in for its bone groups
// and renderer: continuous effects, looping and one-shot event effects, effect pack
// effects, effects at bones and the setting values.
#include "ParticleTestSupport.h"

#include "animation/ParticleEffects.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Animation;
using ParticleTest::EmitterText;

namespace {

// Drives ParticleEffects by hand: a test sends events or spawns effects, advances time with
// Update, and looks at the effect lists. Host answers the questions about bones and the world
// transform with simple made-up coordinates, and keeps the address of each effect it is told to
// show until it is told to remove it. An empty shown list at the end therefore means that adds and
// removes were paired. The world matrix is public so that a test can move the object between two
// updates.
class Host : public ParticleEffectsHost {
public:
    // Groups 0 and 1 exist; the tests use -1, 2, 5 and 7 as missing ones.
    size_t BoneGroupCount() const override { return 2; }
    std::vector<D3DXVECTOR3> BoneGroupPoints(int32_t group) const override
    {
        return {{float(group), 0, 0}, {float(group), 0, 5}};
    }
    D3DXMATRIX WorldTransform() const override { return world; }
    D3DXVECTOR3 BonePosition(int32_t bone) const override { return {0, float(bone), 0}; }
    void AddParticleEffect(ParticleEffectInstance& e) override { shown.push_back(&e); }
    void RemoveParticleEffect(ParticleEffectInstance& e) override
    {
        shown.erase(std::find(shown.begin(), shown.end(), &e));
    }
    D3DXMATRIX world = [] {
        D3DXMATRIX m;
        Platform::D3DXMatrixIdentity(&m);
        return m;
    }();
    std::vector<ParticleEffectInstance*> shown;
};

Resource::Handle<ParticleEffect> Looping()
{
    EmitterText e;
    // A duration of 0 makes the emitter infinite, so only a stop can end it. The short particle
    // life then lets it drain within a few updates.
    e.emitterDuration = L"emitter_duration 0";
    e.duration = L"particle_duration 0.5";
    return ParticleTest::Effect({e});
}

Resource::Handle<ParticleEffect> OneShot()
{
    EmitterText e;
    // Over after about 0.8 s: 0.3 s of emission, then up to 0.5 s until the last particle dies.
    e.emitterDuration = L"emitter_duration 0.3";
    e.duration = L"particle_duration 0.5";
    return ParticleTest::Effect({e});
}

ParticleEvent Event(Resource::Handle<ParticleEffect> effect, int32_t group = 1)
{
    ParticleEvent event;
    event.kind = ParticleEvent::Kind;
    event.boneGroup = group;
    event.animation = 0;
    event.effect = std::move(effect);
    return event;
}

}  // namespace

TEST(ParticleEffects, ALoopingEventEffectStartsOnceAndAgainOnlyAfterItIsGone)
{
    Host host;
    ParticleEffects effects(host, {});
    const ParticleEvent event = Event(Looping());
    effects.OnAnimationEvent(event);
    effects.OnAnimationEvent(event);
    EXPECT_EQ(effects.EventEffects().size(), 1u);
    // Lets some particles out first, so that the stop leaves an effect which still has to drain.
    effects.Update(0.2f);
    effects.OnAnimationStarted({}, false);  // the next animation stops it
    effects.OnAnimationEvent(event);
    EXPECT_EQ(effects.EventEffects().size(), 1u);  // its old effect still runs
    // Up to 1 s, twice the particle life; the bound keeps a stuck effect from hanging the test.
    for (int i = 0; i < 10 && !effects.EventEffects().empty(); ++i) effects.Update(0.1f);
    EXPECT_TRUE(effects.EventEffects().empty());
    EXPECT_TRUE(host.shown.empty());
    effects.OnAnimationEvent(event);
    EXPECT_EQ(effects.EventEffects().size(), 1u);
    EXPECT_EQ(host.shown.size(), 1u);
}

TEST(ParticleEffects, OneShotEventEffectsRunSideBySideAndEnd)
{
    Host host;
    ParticleEffects effects(host, {});
    const ParticleEvent event = Event(OneShot());
    effects.OnAnimationEvent(event);
    effects.Update(0.1f);
    effects.OnAnimationEvent(event);
    EXPECT_EQ(effects.EventEffects().size(), 2u);
    EXPECT_EQ(host.shown.size(), 2u);
    effects.OnAnimationStarted({}, false);  // not looping: runs on
    // 2 s, well past the 0.8 s each effect lasts.
    for (int i = 0; i < 20; ++i) effects.Update(0.1f);
    EXPECT_TRUE(effects.EventEffects().empty());
    EXPECT_TRUE(host.shown.empty());
}

TEST(ParticleEffects, EventsOfOtherKindsOrMissingBoneGroupsStartNothing)
{
    Host host;
    // The entry for the missing group 7 stays in the list as null, so the indices keep matching
    // the list passed in.
    ParticleEffects effects(host, {{1, Looping()}, {7, Looping()}});
    EXPECT_NE(effects.ContinuousEffects()[0], nullptr);
    EXPECT_EQ(effects.ContinuousEffects()[1], nullptr);
    ParticleEvent sound = Event(OneShot());
    sound.kind = 1;
    effects.OnAnimationEvent(sound);
    // 2 equals the group count and is the first index past the end; -1 lies below the range.
    effects.OnAnimationEvent(Event(OneShot(), 2));
    effects.OnAnimationEvent(Event(OneShot(), -1));
    EXPECT_TRUE(effects.EventEffects().empty());
    EXPECT_EQ(effects.AddEffectOnBoneGroup(5, OneShot()), nullptr);
    ParticleEffectInstance* pack = effects.AddEffectOnBoneGroup(0, Looping());
    ASSERT_NE(pack, nullptr);
    effects.Update(0.2f);
    // Stopped through the returned pointer; the instance leaves PackEffects once its particles are
    // gone, so the pointer is of no use after the loop below.
    StopParticleEffect(*pack);
    for (int i = 0; i < 10; ++i) effects.Update(0.1f);
    EXPECT_TRUE(effects.PackEffects().empty());
    EXPECT_NE(effects.ContinuousEffects()[0], nullptr);  // continuous effects stay
}

TEST(ParticleEffects, ABoneEffectKeepsItsTargetInTheObjectsSpace)
{
    Host host;
    host.world.m[3][0] = 10;  // the object stands at x = 10
    ParticleEffects effects(host, {});
    // The target comes in world space: (10, 0, 4) less the object's x of 10 is stored as (0, 0,
    // 4).
    effects.SpawnAtBone(3, OneShot(), {10, 0, 4});
    ASSERT_EQ(effects.BoneEffects().size(), 1u);
    const auto& effect = effects.BoneEffects()[0];
    EXPECT_EQ(effect.target, (D3DXVECTOR3{0, 0, 4}));
    host.world.m[3][0] = 50;  // the object moves
    effects.Update(0.05f);
    const auto& points = effect.instance->emitters[0]->Points();
    ASSERT_EQ(points.size(), 2u);
    // Bone 3 as the host reports it. Both points are in the object's space, so the move to x = 50
    // changes neither.
    EXPECT_EQ(points[0], (D3DXVECTOR3{0, 3, 0}));
    EXPECT_EQ(points[1], (D3DXVECTOR3{0, 0, 4}));
    EmitterText camera;
    camera.type = L"CameraFrustumPlaneEmitter";
    // An emitter bound to the camera cannot run at a bone, and the caller learns of it by an
    // exception.
    EXPECT_THROW(effects.SpawnAtBone(0, ParticleTest::Effect({camera}), {0, 0, 0}), std::runtime_error);
}

TEST(ParticleEffects, SettingValuesNameABoneGroupAndAPath)
{
    // The first run of spaces or tabs parts group from path. Later spaces belong to the path, a
    // line break ends it, and a value without a separator is all group.
    const struct {
        const wchar_t* value;
        const wchar_t* group;
        const wchar_t* path;
    } cases[] = {
        {L"hands     Metadata/Particles/shield_charge/push_sides.pet", L"hands",
         L"Metadata/Particles/shield_charge/push_sides.pet"},
        {L"hands \t Metadata/My Particles/a b.pet", L"hands", L"Metadata/My Particles/a b.pet"},
        {L"hands Metadata/a.pet\r\nrest", L"hands", L"Metadata/a.pet"},
        {L"hands", L"hands", L""},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        const EffectReference r = ParseEffectReference(c.value);
        EXPECT_EQ(r.boneGroup, c.group) << c.value;
        EXPECT_EQ(r.path, c.path) << c.value;
    }
}
