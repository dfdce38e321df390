// Emitters and the particle step: pool sizes, emission timing, dying, spin, colour, the
// generator draws of every shape and when an effect is finished.
#include "ParticleTestSupport.h"

#include "app/Random.h"
#include "renderer/Frustum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

using namespace Animation;
using ParticleTest::Effect;
using ParticleTest::EmitterText;
using ParticleTest::Identity;

namespace {

// Generator steps between two states (the counting generator).
int StepsBetween(uint32_t from, uint32_t to)
{
    // Works on its own copy of the state, so counting leaves the shared generator alone. Equal
    // states give 0; a state not met within 1000 steps gives -1, which matches no expected count.
    for (int n = 0; n < 1000; ++n) {
        if (from == to) return n;
        Utility::RandomStep(from);
    }
    return -1;
}

EmitterText Rate10()
{
    // One emission every 0.1 s, which lets the tests read particle counts straight off the elapsed
    // time.
    EmitterText e;
    e.rate = L"is_infinite 0 particles_per_second 10 10 10 10 10 10 10";
    return e;
}

std::unique_ptr<ParticleEffectInstance> Start(const EmitterText& e, const std::vector<D3DXVECTOR3>& points)
{
    // Passes no camera frustum, so emitters bound to the camera cannot be started through here.
    return CreateParticleEffectInstance(Effect({e}), points, nullptr);
}

// The direction from the first point to the second is +Z, so a particle's z shows how far it has
// come.
const std::vector<D3DXVECTOR3> kTwoPoints{{0, 0, 0}, {0, 0, 10}};

// Runs the effect for `seconds`, then stops it: from then on its particles only age.
std::unique_ptr<ParticleEffectInstance> EmittedFor(const EmitterText& e, float seconds)
{
    auto instance = Start(e, kTwoPoints);
    UpdateParticleEffect(*instance, kTwoPoints, Identity(), seconds);
    StopParticleEffect(*instance);
    return instance;
}

}  // namespace

TEST(ParticleEmitter, CapacityIsRateTimesTheShorterLifePlusTwo)
{
    // The particle life is 2 s here. 10 per second gives 10 * min(2, 5) + 2 = 22, and a 1 s
    // emitter gives 10 * 1 + 2 = 12. A rate of 0 still leaves the 2 spare slots, and 5000 * 2 + 2
    // is cut to 1024, the number of quads in the shared vertex and index buffers.
    const struct {
        const wchar_t* rate;
        const wchar_t* emitterDuration;
        uint32_t capacity;
    } cases[] = {
        {L"is_infinite 0 particles_per_second 10 10 10 10 10 10 10", L"emitter_duration 5", 22},
        {L"is_infinite 0 particles_per_second 10 10 10 10 10 10 10", L"emitter_duration 1", 12},
        // Infinite: the particle life alone; the largest point of the curve counts.
        {L"is_infinite 1 particles_per_second 1 2 3 10 3 2 1", L"emitter_duration 1", 22},
        {L"is_infinite 0 particles_per_second 0 0 0 0 0 0 0", L"emitter_duration 1", 2},
        // Beyond the shared buffers: clamped (with a warning naming file and emitter).
        {L"is_infinite 0 particles_per_second 5000 5000 5000 5000 5000 5000 5000", L"emitter_duration 5", 1024},
    };
    for (const auto& c : cases) {
        EmitterText e;
        e.rate = c.rate;
        e.emitterDuration = c.emitterDuration;
        auto instance = Start(e, kTwoPoints);
        EXPECT_EQ(instance->emitters[0]->Capacity(), c.capacity) << c.rate << " " << c.emitterDuration;
        // One entry per slot, dead or alive, since sorting only rearranges slot numbers.
        EXPECT_EQ(instance->emitters[0]->Order().size(), c.capacity);
    }
}

TEST(ParticleEmitter, EmissionsWithinAFrameAreSpreadAlongIt)
{
    auto instance = Start(Rate10(), kTwoPoints);
    // Emissions fall due at 0.1, 0.2 and 0.3 s, and each particle is aged by what is left of the
    // frame. The last 0.05 s stays pending for the next frame.
    UpdateParticleEffect(*instance, kTwoPoints, Identity(), 0.35f);
    const ParticleEmitterBase& e = *instance->emitters[0];
    ASSERT_EQ(e.LiveCount(), 3u);
    const float ages[] = {0.25f, 0.15f, 0.05f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(e.Particles()[size_t(i)].dead);
        EXPECT_NEAR(e.Particles()[size_t(i)].age, ages[i], 1e-5f) << i;
    }
    // Slots are filled in order from 0, so the first unused one is slot 3.
    EXPECT_TRUE(e.Particles()[3].dead);
    EXPECT_NEAR(e.SpawnTime(), 0.05f, 1e-5f);
    EXPECT_EQ(e.NextSlot(), 3u);
}

TEST(ParticleEmitter, ARateOfZeroDropsThePendingTime)
{
    // Time kept while the rate is 0 would come out as a burst once the curve rises again. A
    // negative rate counts as 0.
    const struct {
        const wchar_t* rate;
        float pending;
    } cases[] = {
        {L"is_infinite 0 particles_per_second 10 10 10 10 10 10 10", 0.05f},
        {L"is_infinite 0 particles_per_second 0 0 0 0 0 0 0", 0.0f},
        {L"is_infinite 0 particles_per_second -3 -3 -3 -3 -3 -3 -3", 0.0f},
    };
    for (const auto& c : cases) {
        EmitterText e;
        e.rate = c.rate;
        auto instance = Start(e, kTwoPoints);
        UpdateParticleEffect(*instance, kTwoPoints, Identity(), 0.35f);
        EXPECT_NEAR(instance->emitters[0]->SpawnTime(), c.pending, 1e-5f) << c.rate;
    }
}

TEST(ParticleEmitter, AParticleReachingItsLifeDiesWithoutMoving)
{
    EmitterText e = Rate10();
    e.along = L"velocity_along 5 5 5 5 5 5 5 velocity_along_variance 0";
    auto instance = Start(e, kTwoPoints);
    // Emits a single particle, right at the end of the frame, so it starts with age 0 and has not
    // moved yet.
    UpdateParticleEffect(*instance, kTwoPoints, Identity(), 0.1f);
    ParticleEmitterBase& emitter = *instance->emitters[0];
    // Stopped so that the long steps below only age this particle and no new one is emitted.
    StopParticleEffect(*instance);
    UpdateParticleEffect(*instance, kTwoPoints, Identity(), 1.8f);
    // A reference into the pool, which keeps its size, so the same slot can be watched across the
    // next update. The position below is a copy for the same comparison.
    const Particle& p = emitter.Particles()[0];
    ASSERT_FALSE(p.dead);
    EXPECT_NEAR(p.position.z, 5.0f * 1.8f, 1e-3f);  // along +Z towards the second point
    const D3DXVECTOR3 before = p.position;
    // The age goes from 1.8 to 2.3, past the life of 2. Death is decided before the move, so the
    // position stays at the last place where the particle was alive.
    UpdateParticleEffect(*instance, kTwoPoints, Identity(), 0.5f);
    EXPECT_TRUE(p.dead);
    EXPECT_EQ(p.position, before);
    EXPECT_EQ(emitter.LiveCount(), 0u);
}

TEST(ParticleEmitter, OddSlotsSpinTheOtherWayAndOpacityGivesAlpha)
{
    EmitterText e = Rate10();
    // With a locked rotation a particle starts at angle 0, so its angle is spin times age and
    // nothing else. Slot 0 at age 0.15 stands at 0.3, slot 1 at age 0.05 at -0.1.
    e.groups = L"rotation_locked 1 stretch 1 1 1 1 1 1 1 stretch_variance 0";
    e.spin = L"rotation_speed 2 2 2 2 2 2 2 rotation_speed_variance 0";
    e.opacity = L"opacity 0.5 0.5 0.5 0.5 0.5 0.5 0.5";
    auto instance = Start(e, kTwoPoints);
    UpdateParticleEffect(*instance, kTwoPoints, Identity(), 0.25f);
    const auto& particles = instance->emitters[0]->Particles();
    ASSERT_FALSE(particles[0].dead);
    ASSERT_FALSE(particles[1].dead);
    EXPECT_NEAR(particles[0].rotation, 2.0f * particles[0].age, 1e-5f);
    EXPECT_NEAR(particles[1].rotation, -2.0f * particles[1].age, 1e-5f);
    // 0.5 * 255 is 127.5, cut down to 127 or 0x7f, not rounded up.
    EXPECT_EQ(particles[0].colour, 0x7f102030u);
}

TEST(ParticleEmitter, ColourAndOpacityFollowTheirCurves)
{
    EmitterText e = Rate10();
    // Seven curve points span six intervals, so a life of 6 s makes each interval 1 s long.
    e.duration = L"particle_duration 6";
    e.opacity = L"opacity 0 1 1 1 1 1 1";
    e.colour = L"colour 0 00ff0000 0 0 0 0 0";
    auto instance = EmittedFor(e, 0.1f);
    UpdateParticleEffect(*instance, kTwoPoints, Identity(), 0.5f);  // age 0.5: half way to point 1
    // Half way from 0 to 1 for the opacity and from 0 to 0xff for the red: both give 127.5, cut to
    // 0x7f.
    EXPECT_EQ(instance->emitters[0]->Particles()[0].colour, 0x7f7f0000u);
    // With a life of 3 an interval lasts 0.5 s, so 0.25 lies half way between 0 and 6. An age at
    // or past the life takes the last point, and so does a life of 0, where no fraction can be
    // formed.
    EXPECT_FLOAT_EQ(EvaluateCurve({0, 6, 0, 0, 0, 0, 9}, 0.25f, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(EvaluateCurve({0, 6, 0, 0, 0, 0, 9}, 3.0f, 3.0f), 9.0f);
    EXPECT_FLOAT_EQ(EvaluateCurve({0, 6, 0, 0, 0, 0, 9}, 30.0f, 3.0f), 9.0f);
    EXPECT_FLOAT_EQ(EvaluateCurve({0, 6, 0, 0, 0, 0, 9}, 1.0f, 0.0f), 9.0f);
}

namespace {

// The step of one particle as the curve evaluation gives it, field by field.
Particle SteppedByTheCurves(Particle p, uint32_t slot, float dt, const ParticleTemplate& t)
{
    // A dead slot keeps its old fields, age included, until an emission takes it again.
    if (p.dead) return p;
    p.age += dt;
    // A particle has one random factor for all its variances, so one with a high factor deviates
    // the same way in speed, size, spin and stretch.
    const float life = t.particleDuration, f = p.randomFactor;
    const auto at = [&](const Curve& c) { return EvaluateCurve(c, p.age, life); };
    // The dying step sets the new age and the flag but leaves motion, size and rotation as they
    // were. The colour below is still computed for it.
    if (p.age >= life) {
        p.dead = 1;
    } else {
        const float up = at(t.velocityUp) + t.velocityUpVariance * f;
        const float along = at(t.velocityAlong) + t.velocityAlongVariance * f;
        // Built anew from the direction at each step, not accumulated. A positive up speed lowers
        // z, so up is -Z here.
        p.velocity = {p.direction.x * along, p.direction.y * along, p.direction.z * along + -up};
        p.position = {p.position.x + p.velocity.x * dt, p.position.y + p.velocity.y * dt,
                      p.position.z + p.velocity.z * dt};
        // Held at 0 because a falling scale curve or a negative variance share can take the sum
        // below it.
        p.size = std::max(0.0f, at(t.scale) + t.scaleVariance * f);
        const float spin = (at(t.rotationSpeed) + t.rotationSpeedVariance * f) * dt;
        p.rotation += slot % 2 == 1 ? -spin : spin;
        p.stretch = at(t.stretch) + t.stretchVariance * f;
    }
    // Clamped while still a float: converting a negative float to an unsigned integer is
    // undefined. An opacity of -0.2 gives 0, and 1.3 gives 255 instead of 331.
    const uint32_t alpha = uint32_t(std::min(std::max(0.0f, at(t.opacity) * 255.0f), 255.0f));
    // The top byte of the colour curve is masked off, so alpha comes from the opacity curve alone.
    p.colour = alpha << 24 | (EvaluateColourCurve(t.colour, p.age, life) & 0xffffffu);
    return p;
}

}  // namespace

TEST(ParticleEmitter, EveryFieldOfTheStepIsTheCurvesValueToTheBit)
{
    EmitterText e = Rate10();
    e.rate = L"is_infinite 0 particles_per_second 40 40 40 40 40 40 40";
    e.duration = L"particle_duration 1.3";
    e.cone = L"scatter_cone_size 0.5";
    e.groups = L"rotation_locked 0 stretch 0.5 1 2 3 2 1 0.7 stretch_variance 0.2";
    // Beyond 0..1 at both ends, and a scale that goes below 0.
    e.opacity = L"opacity -0.2 1.3 0.7 0.3 0.9 0.1 0.5";
    e.along = L"velocity_along 5 4 -3 2 1 0 -1 velocity_along_variance 1";
    e.up = L"velocity_up 1 2 3 4 3 2 -1 velocity_up_variance 0.5";
    e.scale = L"scale 1 -2 3 0.5 2 1 0.25 scale_variance 0.4";
    e.spin = L"rotation_speed 1 -2 3 0.5 2 1 4 rotation_speed_variance 0.3";
    e.colour = L"colour ff102030 80ff00ff 13377fff 00000000 ffffffff 7f7f7f7f 01fe8040";
    // 40 per second over 0.9 s gives about 36 particles of different ages, spread over the curve
    // intervals, none yet at its life of 1.3 s.
    auto instance = EmittedFor(e, 0.9f);
    ParticleEmitterBase& emitter = *instance->emitters[0];
    // Without enough living particles the comparisons below would pass on dead slots and show
    // nothing.
    ASSERT_GT(emitter.LiveCount(), 30u);
    // Comparing bits is stricter than comparing floats, where 0 and -0 are equal, and it lets two
    // identical NaNs match.
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    // Ages inside every span, then below the first (the last points), then between -1 and
    // 0 spans (the first span at a negative fraction), then past the life.
    for (const float dt : {0.0137f, 0.2f, 0.31f, -3.0f, 0.05f, 2.0f, 2.0f}) {
        // A full copy, since the update changes the pool in place and the expected step has to
        // start from the old values.
        const std::vector<Particle> before = emitter.Particles();
        UpdateParticleEffect(*instance, kTwoPoints, Identity(), dt);
        // Goes through the dead slots as well, which must come out of the update unchanged.
        for (uint32_t slot = 0; slot < before.size(); ++slot) {
            const Particle want = SteppedByTheCurves(before[slot], slot, dt, emitter.Template());
            const Particle& got = emitter.Particles()[slot];
            const float wantFields[] = {want.velocity.x, want.velocity.y, want.velocity.z, want.position.x,
                                        want.position.y, want.position.z, want.age,        want.rotation,
                                        want.size,       want.stretch};
            const float gotFields[] = {got.velocity.x, got.velocity.y, got.velocity.z, got.position.x,
                                       got.position.y, got.position.z, got.age,        got.rotation,
                                       got.size,       got.stretch};
            for (size_t k = 0; k < std::size(wantFields); ++k)
                EXPECT_EQ(bits(gotFields[k]), bits(wantFields[k])) << "dt " << dt << " slot " << slot << " field " << k;
            EXPECT_EQ(got.dead, want.dead) << "dt " << dt << " slot " << slot;
            EXPECT_EQ(got.colour, want.colour) << std::hex << "dt " << dt << " slot " << slot;
        }
    }
    EXPECT_EQ(emitter.LiveCount(), 0u);
}

TEST(ParticleEmitter, EveryShapeTakesItsDrawsPerParticle)
{
    Renderer::Frustum frustum;
    // Three points, since a circle emits nothing with two.
    const std::vector<D3DXVECTOR3> three{{0, 0, 0}, {4, 0, 0}, {0, 4, 4}};
    // The counts are part of the behaviour: one draw more or less would shift every later value
    // taken from the shared generator. A locked rotation takes one draw fewer than a free one in
    // each shape and starts at 0.
    const struct {
        const wchar_t* type;
        bool locked;
        int draws;
    } cases[] = {
        {L"PointEmitter", false, 4},       {L"PointEmitter", true, 3},         {L"SphereEmitter", false, 6},
        {L"SphereEmitter", true, 5},       {L"CircleEmitter", false, 5},       {L"CircleEmitter", true, 4},
        {L"AxisAlignedBoxEmitter", false, 7}, {L"AxisAlignedBoxEmitter", true, 6}, {L"CylinderEmitter", false, 5},
        {L"CylinderEmitter", true, 4},     {L"CameraFrustumPlaneEmitter", false, 4},
        {L"CameraFrustumPlaneEmitter", true, 3},
    };
    for (const auto& c : cases) {
        EmitterText e = Rate10();
        e.type = c.type;
        if (c.locked) e.groups = L"rotation_locked 1 stretch 1 1 1 1 1 1 1 stretch_variance 0";
        auto instance = CreateParticleEffectInstance(Effect({e}), three, &frustum);
        // Seeded after the instance exists, so only the draws of the update are counted; 0.1 s at
        // this rate emits one particle.
        Utility::SetRandomState(12345);
        UpdateParticleEffect(*instance, three, Identity(), 0.1f);
        EXPECT_EQ(instance->emitters[0]->LiveCount(), 1u) << c.type;
        EXPECT_EQ(StepsBetween(12345, Utility::GetRandomState()), c.draws) << c.type << " locked " << c.locked;
        if (c.locked) EXPECT_EQ(instance->emitters[0]->Particles()[0].rotation, 0.0f) << c.type;
    }
}

TEST(ParticleEmitter, ALineEmitterDrawsItsPlaceWithRandomBelowFirst)
{
    EmitterText e = Rate10();
    e.type = L"LineEmitter";
    const std::vector<D3DXVECTOR3> points{{0, 0, 0}, {0, 0, 0}, {10, 0, 0}};  // a first segment of no length
    auto instance = Start(e, points);
    for (uint32_t seed : {1u, 77u, 4000u, 99999u}) {
        Utility::SetRandomState(seed);
        // Repeats the emitter's first draw to know the place in advance, then seeds again so the
        // emitter meets the same state.
        const uint32_t v = Utility::RandomBelow(1000);
        const uint32_t afterPlace = Utility::GetRandomState();
        Utility::SetRandomState(seed);
        auto fresh = Start(e, points);
        UpdateParticleEffect(*fresh, points, Identity(), 0.1f);
        // The place takes the first draw; the remaining values of the particle take four more.
        EXPECT_EQ(StepsBetween(afterPlace, Utility::GetRandomState()), 4) << seed;
        const Particle& p = fresh->emitters[0]->Particles()[0];
        // The draw is a share of the whole line in thousandths: 250 would put the particle at x =
        // 2.5 on this line of length 10. A particle emitted at the end of the frame has not moved
        // from there.
        EXPECT_NEAR(p.position.x, float(v) * 0.001f * 10.0f, 1e-4f) << seed;
        EXPECT_NEAR(p.direction.x, 1.0f, 1e-5f) << seed;
    }
    // Many particles: none takes the segment of no length.
    EmitterText many = e;
    // 200 emissions in 1 s, all within the particle life, so every one of them is there to check.
    many.rate = L"is_infinite 0 particles_per_second 200 200 200 200 200 200 200";
    auto busy = Start(many, points);
    UpdateParticleEffect(*busy, points, Identity(), 1.0f);
    EXPECT_EQ(busy->emitters[0]->LiveCount(), 200u);
    for (const Particle& p : busy->emitters[0]->Particles())
        if (!p.dead) EXPECT_NEAR(p.direction.x, 1.0f, 1e-5f);
}

TEST(ParticleEmitter, ShapesWithoutTheirPointsEmitNothing)
{
    // Each count is too small for its shape; the circle, for one, emits nothing even with two
    // points.
    const struct {
        const wchar_t* type;
        size_t points;
    } cases[] = {
        {L"PointEmitter", 1},          {L"LineEmitter", 1},    {L"SphereEmitter", 1},
        {L"CircleEmitter", 2},         {L"AxisAlignedBoxEmitter", 1}, {L"CylinderEmitter", 0},
    };
    const std::vector<D3DXVECTOR3> all{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    for (const auto& c : cases) {
        EmitterText e = Rate10();
        e.type = c.type;
        const std::vector<D3DXVECTOR3> points(all.begin(), all.begin() + long(c.points));
        auto instance = Start(e, points);
        // Taken after the start, so it shows that the update draws nothing when the shape cannot
        // emit; a draw here would shift the random values of other emitters.
        const uint32_t state = Utility::GetRandomState();
        UpdateParticleEffect(*instance, points, Identity(), 1.0f);
        EXPECT_EQ(instance->emitters[0]->LiveCount(), 0u) << c.type;
        EXPECT_EQ(Utility::GetRandomState(), state) << c.type;
    }
}

TEST(ParticleEmitter, ATwoPointBoxEmitsAlongPlusXInsideTheBox)
{
    EmitterText e = Rate10();
    e.type = L"AxisAlignedBoxEmitter";
    e.rate = L"is_infinite 0 particles_per_second 50 50 50 50 50 50 50";
    // The two points are opposite corners. With only these the box has nothing to aim at and takes
    // +X as its direction.
    const std::vector<D3DXVECTOR3> box{{-1, -2, -3}, {1, 2, 3}};
    auto instance = Start(e, box);
    UpdateParticleEffect(*instance, box, Identity(), 0.2f);
    ASSERT_EQ(instance->emitters[0]->LiveCount(), 10u);
    for (const Particle& p : instance->emitters[0]->Particles()) {
        // The pool has more slots than the ten in use, and the unused ones hold no meaningful
        // position.
        if (p.dead) continue;
        EXPECT_NEAR(p.direction.x, 1.0f, 1e-5f);
        EXPECT_NEAR(p.direction.y, 0.0f, 1e-5f);
        EXPECT_TRUE(p.position.x >= -1 && p.position.x <= 1 && p.position.y >= -2 && p.position.y <= 2 &&
                    p.position.z >= -3 && p.position.z <= 3);
    }
}

TEST(ParticleEmitter, TransformsMoveFreeParticlesAndCarryLockedOnes)
{
    EmitterText free = Rate10(), locked = Rate10();
    locked.groups = L"is_locked_to_parent 1";
    D3DXMATRIX scaleMove, move;
    Platform::D3DXMatrixScaling(&scaleMove, 2, 2, 2);
    // Set after the scaling call, which writes the whole matrix and would clear the translation.
    scaleMove.m[3][0] = 100;
    auto instance = CreateParticleEffectInstance(Effect({free, locked}), kTwoPoints, nullptr);
    UpdateParticleEffect(*instance, kTwoPoints, scaleMove, 0.1f);
    // The free emitter applies the transform once, at emission, and then draws with the identity.
    // The locked one keeps its particles in the parent's space and hands the transform on as its
    // draw world. Doing both would move a particle twice.
    const auto& f = *instance->emitters[0];
    const auto& l = *instance->emitters[1];
    EXPECT_NEAR(f.Particles()[0].position.x, 100.0f, 1e-4f);  // emitted in world space
    EXPECT_NEAR(f.Particles()[0].direction.z, 2.0f, 1e-4f);   // scaled, not normalised again
    EXPECT_EQ(f.DrawWorld(), Identity());
    EXPECT_NEAR(l.Particles()[0].position.x, 0.0f, 1e-4f);  // in the parent's space
    EXPECT_EQ(l.DrawWorld(), scaleMove);
    EXPECT_FLOAT_EQ(l.ParentScale(), 2.0f);
    // Size is no position and is scaled at once: the parent's factor of 2 is already in the
    // particle, even though its position is still local.
    EXPECT_FLOAT_EQ(l.Particles()[0].size, 2.0f);
    (void)move;
}

TEST(ParticleEmitter, CameraBoundEmittersNeedACamera)
{
    EmitterText e;
    e.type = L"CameraFrustumPlaneEmitter";
    try {
        // The first emitter is a valid one, so the error comes from the second, and one such
        // emitter is enough to refuse the whole effect.
        CreateParticleEffectInstance(Effect({Rate10(), e}), kTwoPoints, nullptr);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Emitter type not supported");
    }
}

TEST(ParticleEmitter, FinishedEffects)
{
    // Finite: finished once its cycle has run and its last particle died, unstopped.
    EmitterText finite = Rate10();
    finite.emitterDuration = L"emitter_duration 1";
    auto a = Start(finite, kTwoPoints);
    UpdateParticleEffect(*a, kTwoPoints, Identity(), 0.5f);
    EXPECT_FALSE(IsParticleEffectFinished(*a));
    EXPECT_FALSE(HasInfiniteEmitter(*a));
    // 1.1 s in all: the cycle of 1 s has ended, but its particles live for 2 s.
    UpdateParticleEffect(*a, kTwoPoints, Identity(), 0.6f);
    EXPECT_FALSE(IsParticleEffectFinished(*a));  // particles still alive
    // At most 2.5 s more, enough for the last particle to reach its life.
    for (int i = 0; i < 25 && !IsParticleEffectFinished(*a); ++i) UpdateParticleEffect(*a, kTwoPoints, Identity(), 0.1f);
    EXPECT_TRUE(IsParticleEffectFinished(*a));
    EXPECT_EQ(a->emitters[0]->LiveCount(), 0u);

    // Infinite: never, until stopped and its particles have died.
    EmitterText looping = Rate10();
    looping.emitterDuration = L"emitter_duration 0";
    auto b = Start(looping, kTwoPoints);
    EXPECT_TRUE(HasInfiniteEmitter(*b));
    // 5 s, longer than two particle lives, so particles have died and been replaced while the
    // effect goes on.
    for (int i = 0; i < 50; ++i) UpdateParticleEffect(*b, kTwoPoints, Identity(), 0.1f);
    EXPECT_FALSE(IsParticleEffectFinished(*b));
    StopParticleEffect(*b);
    // The stop only ends emission; the particles emitted just before it still have most of their
    // life left.
    UpdateParticleEffect(*b, kTwoPoints, Identity(), 0.1f);
    EXPECT_FALSE(IsParticleEffectFinished(*b));
    // As long as a whole particle life, so even the youngest particle is dead afterwards.
    UpdateParticleEffect(*b, kTwoPoints, Identity(), 2.0f);
    EXPECT_TRUE(IsParticleEffectFinished(*b));
}

TEST(ParticleEmitter, AbsurdFramesEndAndStayFinite)
{
    EmitterText e = Rate10();
    // Rate times life goes beyond what a float can hold, and the capacity must still come out as
    // the 1024 limit.
    e.rate = L"is_infinite 1 particles_per_second 1e30 1e30 1e30 1e30 1e30 1e30 1e30";
    e.emitterDuration = L"emitter_duration 1e30";
    e.duration = L"particle_duration 1e30";
    auto instance = Start(e, kTwoPoints);
    // A frame of 1e20 s asks for far more emissions than could be counted out one by one, so the
    // update has to bound its own loop. The zero, negative and tiny steps follow on the state that
    // frame leaves behind.
    for (float dt : {1e20f, 0.0f, -5.0f, 1e-30f, 3.0f}) UpdateParticleEffect(*instance, kTwoPoints, Identity(), dt);
    EXPECT_EQ(instance->emitters[0]->Capacity(), 1024u);
    EXPECT_LE(instance->emitters[0]->LiveCount(), 1024u);
}
