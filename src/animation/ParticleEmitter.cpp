// Emitter shapes, emission and the per-frame particle step.
#include "animation/ParticleEmitter.h"

#include "animation/ParticleDraw.h"
#include "app/Log.h"
#include "app/Random.h"
#include "renderer/Frustum.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Animation {

namespace {

// Creates emitters from shared templates and moves their particles each frame. An instance holds
// one emitter per template; UpdateParticleEffect gives all of them points and a transform before
// it updates any. ParticleEmitterBase::Update steps living particles first, then spends the
// pending time on new ones: the shape's EmitParticle picks position and direction, FinishEmission
// fills the slot, and StepParticle ages it by the time since its birth. Particles sit in a fixed
// ring of slots whose dead flags must agree with liveCount_. All chance comes from one shared
// random state, so the order of draws is part of the result.
constexpr float kTwoPi = 6.2831855f;
// Bounds the emissions tried in one update, so that a frame of absurd length or a rate
// too large for the pending time to shrink cannot hold the frame forever.
constexpr uint32_t kMaxEmissionsPerUpdate = 65536;

// Takes one step of the shared state and stores it back. An added, removed or reordered call
// shifts the numbers that every later draw receives.
uint32_t Draw()
{
    uint32_t state = Utility::GetRandomState();
    const uint32_t r = Utility::RandomStep(state);
    Utility::SetRandomState(state);
    return r;
}

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    Platform::D3DXMatrixIdentity(&m);
    return m;
}

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    Platform::D3DXVec3Normalize(&out, &v);
    return out;
}

// Alpha and channel bytes of values that may leave 0..255 in authored curves.
uint32_t ClampedByte(float value)
{
    // Not a number gives 0 (the first comparison fails); no branches.
    return uint32_t(std::min(std::max(0.0f, value), 255.0f));
}

}  // namespace

float RandomUnit()
{
    // A draw of 0 gives 0 and a draw of 32767 gives exactly 1, so the upper end is included.
    return float(Draw()) / 32767.0f;
}

float RandomAngle()
{
    return RandomUnit() * kTwoPi;
}

float RandomSignedUnit()
{
    // Stretches the unit draw over both signs: 0 gives -1, 0.5 gives 0 and 1 gives 1.
    return RandomUnit() * 2.0f - 1.0f;
}

// Tilts the axis by up to the cone angle, in radians, then spins the result about the axis by any
// angle. Both draws are taken even for a cone of 0, so the cone does not change how many numbers
// are used.
D3DXVECTOR3 ScatterDirection(const D3DXVECTOR3& axis, float cone)
{
    const float phi = RandomAngle();
    // The tilt runs from -cone to cone: with a cone of 0.5, a draw of 0.75 gives 0.25.
    const float theta = RandomUnit() * 2.0f * cone - cone;
    D3DXVECTOR3 tilt{1, 0, 0};
    // For an axis along Y, either way, the perpendicular built below would have no length, so the
    // X axis set above is kept.
    const bool alongY = std::fabs(axis.x) < 0.0001f && std::fabs(axis.z) < 0.0001f &&
                        (std::fabs(1.0f - axis.y) < 0.0001f || std::fabs(-1.0f - axis.y) < 0.0001f);
    // This vector is at right angles to the axis, as z*x + 0*y - x*z is 0. An axis of (1, 0, 0)
    // gives (0, 0, -1).
    if (!alongY) tilt = Normalised(D3DXVECTOR3{axis.z, 0, -axis.x});
    D3DXMATRIX tiltRotation, spin, both;
    Platform::D3DXMatrixRotationAxis(&tiltRotation, &tilt, theta);
    Platform::D3DXMatrixRotationAxis(&spin, &axis, phi);
    // Row vectors apply the left matrix first, so the tilt comes before the spin. The other way
    // round the spin would leave the axis unchanged and have no effect.
    Platform::D3DXMatrixMultiply(&both, &tiltRotation, &spin);
    D3DXVECTOR3 out;
    Platform::D3DXVec3TransformCoord(&out, &axis, &both);
    return out;
}

float EvaluateCurve(const Curve& c, float time, float span)
{
    const float t = time / (span * (1.0f / 6.0f));
    // Written as a negated range so that a t that is not a number, as from 0 over a span of 0,
    // also takes the last point. It also keeps i + 1 within the array.
    if (!(t > -1.0f && t < 6.0f)) return c[6];
    // The cast cuts towards zero, so a t between -1 and 0 uses the first piece with a negative
    // fraction and continues its line backwards.
    const int i = int(t);
    return c[size_t(i)] + (c[size_t(i) + 1] - c[size_t(i)]) * (t - float(i));
}

uint32_t EvaluateColourCurve(const ColourCurve& c, float time, float span)
{
    const float t = time / (span * (1.0f / 6.0f));
    if (!(t > -1.0f && t < 6.0f)) return c[6];
    const int i = int(t);
    const float f = t - float(i);
    uint32_t out = 0;
    // Each byte is blended on its own; blending the whole word would carry from one channel into
    // the next.
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = float((c[size_t(i)] >> shift) & 0xff) / 255.0f;
        const float b = float((c[size_t(i) + 1] >> shift) & 0xff) / 255.0f;
        // The clamp matters for the negative fractions near the start, where a channel can leave
        // its range and would spill into other bytes once shifted. Halfway from 0 to 255 is 127.5,
        // cut to 127.
        out |= ClampedByte((a + (b - a) * f) * 255.0f) << shift;
    }
    return out;
}

// Sizes the slots by the peak rate times the longest time particles can pile up. At a peak of 20 a
// second and particles lasting 1.5, an infinite emitter gets 30 + 2 = 32 slots; one that runs for
// 1 second gets 20 + 2 = 22.
uint64_t ParticleCapacity(const ParticleTemplate& t)
{
    const float m = *std::max_element(t.particlesPerSecond.begin(), t.particlesPerSecond.end());
    const float life = t.isInfinite ? t.particleDuration : std::min(t.particleDuration, t.emitterDuration);
    const double product = double(m) * double(life);
    // Also catches a product that is not a number; the result is then still large enough for the
    // ring to work.
    if (!(product > 0)) return 2;
    // Bounds the value before the cast, which is undefined for a double too large for the integer
    // type.
    if (product > 1e12) return uint64_t(1e12);
    return uint64_t(product) + 2;
}

// Lays the curves out as rows of four values, so that a step can read them together. The template
// must belong to the effect: only a pointer to it is kept, and the handle held here keeps it
// alive.
ParticleEmitterBase::ParticleEmitterBase(Resource::Handle<ParticleEffect> effect, const ParticleTemplate& t,
                                         size_t index)
    : effect_(std::move(effect)), template_(&t), index_(index), emissionTransform_(Identity()), drawWorld_(Identity())
{
    const auto channel = [&](size_t k, size_t shift) { return float((t.colour[k] >> shift) & 0xff) / 255.0f; };
    for (size_t k = 0; k < 7; ++k) {
        CurveSpan& span = spans_[k];
        // The order up, along, scale, rotation speed is shared with motionVariance in StepInputs
        // and with the motion indices in StepOne; change all three together.
        span.motionStart = {t.velocityUp[k], t.velocityAlong[k], t.scale[k], t.rotationSpeed[k]};
        // Blue, green and red come from the colour word, while the fourth value comes from the
        // opacity curve, so the word's own alpha byte plays no part.
        span.colourStart = {channel(k, 0), channel(k, 8), channel(k, 16), t.opacity[k]};
        span.stretchStart = t.stretch[k];
    }
    // A second pass, because each change needs the start of the following row.
    for (size_t k = 0; k < 7; ++k) {
        CurveSpan& span = spans_[k];
        const CurveSpan& end = spans_[k < 6 ? k + 1 : k];
        for (size_t c = 0; c < 4; ++c) {
            // The last row has no successor. Its change is negative zero because adding negative
            // zero leaves every value as it was, whereas a positive zero would turn -0 into +0.
            span.motionChange[c] = k < 6 ? end.motionStart[c] - span.motionStart[c] : -0.0f;
            span.colourChange[c] = k < 6 ? end.colourStart[c] - span.colourStart[c] : -0.0f;
        }
        span.stretchChange = k < 6 ? end.stretchStart - span.stretchStart : -0.0f;
    }
}

ParticleEmitterBase::~ParticleEmitterBase() = default;

// Must run before the first Update, which has no slots to emit into until then. It makes the
// emitter start over, without touching its points or parent scale.
void ParticleEmitterBase::Reset()
{
    emissionTransform_ = drawWorld_ = Identity();
    uint64_t capacity = ParticleCapacity(*template_);
    // The wanted number is logged before it is cut, so the message shows both figures. With fewer
    // slots, emissions that meet a living particle are skipped in Update.
    if (capacity > kMaxParticles) {
        Utility::LogMessage(L"Particle effect " + effect_->Name() + L" emitter " + std::to_wstring(index_) +
                                L" would hold " + std::to_wstring(capacity) + L" particles; it holds " +
                                std::to_wstring(kMaxParticles),
                            0x1401, Utility::LogLevel::Warn);
        capacity = kMaxParticles;
    }
    // A default Particle has to count as dead: liveCount_ starts at 0 and Update fills only dead
    // slots.
    particles_.assign(size_t(capacity), Particle{});
    order_.resize(size_t(capacity));
    // Slot numbers are stored in 16 bits, so kMaxParticles must not go beyond 65536.
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = uint16_t(i);
    spawnTime_ = age_ = 0;
    liveCount_ = nextSlot_ = 0;
    stopped_ = false;
}

// Shapes that override this call it first and then work out their own values. With too few points
// those values may be left from before, which is why EmitParticle tests points_ and not them.
void ParticleEmitterBase::SetPoints(const std::vector<D3DXVECTOR3>& points)
{
    points_ = points;
}

bool ParticleEmitterBase::DoneEmitting() const
{
    // The negated comparison makes a duration that is not a number count as over. An infinite
    // emitter ends only through stopped_.
    return stopped_ || (!template_->isInfinite && !(age_ < template_->emitterDuration));
}

// What a step reads besides the particle, copied out of the emitter so that writing
// particles cannot be taken for changing it (the step then keeps it in registers).
struct ParticleEmitterBase::StepInputs {
    // Built anew for each step call, so a parent scale set since the last frame takes effect. The
    // variance lanes follow the order of motionStart.
    explicit StepInputs(const ParticleEmitterBase& e)
        : spans(e.spans_.data()),
          motionVariance(_mm_setr_ps(e.template_->velocityUpVariance, e.template_->velocityAlongVariance,
                                     e.template_->scaleVariance, e.template_->rotationSpeedVariance)),
          stretchVariance(e.template_->stretchVariance), life(e.template_->particleDuration),
          sixth(e.template_->particleDuration * (1.0f / 6.0f)), parentScale(e.parentScale_)
    {
    }
    // Read with aligned loads, so the four-float arrays of CurveSpan must lie on 16-byte
    // boundaries.
    const CurveSpan* const spans;
    const __m128 motionVariance;
    const float stretchVariance;
    const float life;
    // The length of a span: a particle's curve time is its age over it.
    const float sixth;
    // Multiplies the particle size only; positions and speeds do not use it.
    const float parentScale;
};

namespace {

// One particle's step; true when it died in it. The curves are read four at a time from
// the span the particle's age falls in; each lane does the scalar evaluation's arithmetic
// in the same order, so the results are the same to the bit.
template <class Inputs> [[gnu::always_inline]] inline bool StepOne(Particle& p, uint32_t slot, float dt, const Inputs& in)
{
    p.age += dt;
    const float t = p.age / in.sixth;
    // Outside the six spans (and for times that are not numbers) every curve gives its
    // last point: the seventh row with a fraction of 0.
    const bool last = !(t > -1.0f && t < 6.0f);
    // For a t between -1 and 0 the cast gives row 0 with a negative fraction, the same as
    // EvaluateCurve.
    const int whole = last ? 6 : int(t);
    const float f = last ? 0.0f : t - float(whole);
    const auto& span = in.spans[whole];
    const __m128 fraction = _mm_set1_ps(f);
    // A particle dies on reaching its full life, not only after passing it. It then keeps its last
    // position and size, though its colour is still worked out below.
    const bool died = p.age >= in.life;
    if (died) {
        p.dead = 1;
    } else {
        // Drawn once at emission and between -1 and 1, it scales all the variances of this
        // particle. A scale of 2 with a variance of 0.5 and a factor of -1 gives 1.5.
        const float r = p.randomFactor;
        const __m128 curves = _mm_add_ps(_mm_load_ps(span.motionStart.data()),
                                         _mm_mul_ps(_mm_load_ps(span.motionChange.data()), fraction));
        alignas(16) float motion[4];
        _mm_store_ps(motion, _mm_add_ps(curves, _mm_mul_ps(in.motionVariance, _mm_set1_ps(r))));
        const float up = motion[0], along = motion[1];
        // Velocity is rebuilt from the curves in each step and does not build up. The up value is
        // subtracted from z: direction (0, 0, 1) with along 2 and up 0.5 gives a z speed of 1.5.
        p.velocity = {p.direction.x * along, p.direction.y * along, p.direction.z * along + -up};
        p.position = {p.position.x + p.velocity.x * dt, p.position.y + p.velocity.y * dt,
                      p.position.z + p.velocity.z * dt};
        // A curve or variance that takes the scale below 0 gives size 0 and not a mirrored
        // particle.
        p.size = in.parentScale * std::max(0.0f, motion[2]);
        float spin = motion[3] * dt;
        // Odd slots turn the other way, so neighbours in the ring do not all spin alike.
        if (slot % 2 == 1) spin = -spin;
        p.rotation += spin;
        p.stretch = (span.stretchStart + span.stretchChange * f) + in.stretchVariance * r;
    }
    // Blue, green, red and alpha bytes: clamped to 0..255 (not a number gives 0, as
    // maxps gives its second operand then), truncated and packed lowest first.
    __m128 bytes = _mm_mul_ps(_mm_add_ps(_mm_load_ps(span.colourStart.data()),
                                         _mm_mul_ps(_mm_load_ps(span.colourChange.data()), fraction)),
                              _mm_set1_ps(255.0f));
    bytes = _mm_min_ps(_mm_max_ps(bytes, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    // The cast truncates, so an opacity of 0.5 gives 127 in the top byte. The two packs that
    // follow only narrow the lanes, as the values already fit a byte.
    __m128i packed = _mm_cvttps_epi32(bytes);
    packed = _mm_packs_epi32(packed, packed);
    packed = _mm_packus_epi16(packed, packed);
    // The last point's channels come back to their own bytes: every byte over 255 and
    // times 255 truncates to itself.
    p.colour = uint32_t(_mm_cvtsi128_si32(packed));
    return died;
}

}  // namespace

// Steps a single slot, for a particle that has just been emitted. A slot that EmitParticle left
// empty is still dead and is passed over.
void ParticleEmitterBase::StepParticle(uint32_t slot, float dt)
{
    Particle& p = particles_[slot];
    if (p.dead) return;
    const StepInputs in(*this);
    if (StepOne(p, slot, dt, in)) --liveCount_;
}

void ParticleEmitterBase::StepParticles(float dt)
{
    const StepInputs in(*this);
    Particle* particles = particles_.data();
    const uint32_t count = uint32_t(particles_.size());
    // Deaths are counted in a local and taken off once at the end, which keeps the loop from
    // writing to the emitter.
    uint32_t died = 0;
    for (uint32_t slot = 0; slot < count; ++slot)
        if (!particles[slot].dead && StepOne(particles[slot], slot, dt, in)) ++died;
    liveCount_ -= died;
}

void ParticleEmitterBase::Update(float dt)
{
    const ParticleTemplate& t = *template_;
    // Living particles move before any are emitted. A new one gets only its own share of the frame
    // below and would otherwise be moved by dt as well.
    if (liveCount_ != 0) StepParticles(dt);
    if (!DoneEmitting()) {
        const float cycle = t.emitterDuration;
        age_ += dt;
        spawnTime_ += dt;
        if (age_ >= cycle) {
            // The age starts the next cycle with its remainder, so the rate curve repeats without
            // losing time.
            if (t.isInfinite) age_ -= cycle;
            else spawnTime_ -= age_ - cycle;
        }
        for (uint32_t tries = 0;; ++tries) {
            float tau = age_ - spawnTime_;
            // Pending time may reach back into the cycle before. At a cycle of 1, an age of 0.2
            // with 0.3 pending gives -0.1, which becomes 0.9.
            if (tau < 0) tau += cycle;
            const float rate = EvaluateCurve(t.particlesPerSecond, tau, cycle);
            // Dropping the pending time while the rate is 0 keeps a quiet stretch of the curve
            // from saving up for a burst. The negation also catches a rate that is not a number.
            if (!(rate > 0) || tries == kMaxEmissionsPerUpdate) {
                spawnTime_ = 0;
                break;
            }
            const float interval = 1.0f / rate;
            // The remainder is carried to the next update. At a steady 10 a second, 0.25 pending
            // gives two emissions and leaves 0.05.
            if (interval > spawnTime_) break;
            const float left = spawnTime_ - interval;
            if (left == spawnTime_) {
                spawnTime_ = 0;  // too small a step to ever spend the pending time
                break;
            }
            spawnTime_ = left;
            // When the next slot is still alive the emission is skipped, but its time stays spent,
            // so it is not made up for later. The ring does not move on.
            if (particles_.empty() || !particles_[nextSlot_].dead) continue;
            EmitParticle(nextSlot_);
            // What is still pending is the time since this particle's birth. In the example of two
            // emissions from 0.25, the first is aged by 0.15 and the second by 0.05, which spreads
            // them along their path.
            StepParticle(nextSlot_, spawnTime_);
            // Slots are filled in turn, so the next one to be used is the one filled longest ago.
            nextSlot_ = (nextSlot_ + 1) % uint32_t(particles_.size());
        }
    }
    // Runs last, once all particles have their place for the frame, and also after emission has
    // ended while particles are still dying.
    if (drawState) drawState->UpdateRange(*this);
}

float ParticleEmitterBase::RotationDraw()
{
    // A locked rotation takes no random number, so this setting changes the draws that follow.
    return template_->rotationLocked ? 0.0f : RandomAngle();
}

// Brings a dead slot to life. The slot must be dead beforehand, or liveCount_ would count it
// twice. Shapes that draw the rotation themselves, to fix its place in the random sequence, pass
// false for drawRotation.
void ParticleEmitterBase::FinishEmission(uint32_t slot, const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                                         bool drawRotation)
{
    Particle& p = particles_[slot];
    if (drawRotation) p.rotation = RotationDraw();
    p.direction = direction;
    p.position = position;
    p.velocity = {};
    p.size = template_->scale[0] * parentScale_;
    // Holds only until the step that Update makes right after, which works out the real colour.
    p.colour = 0;
    p.randomFactor = RandomSignedUnit();
    p.age = 0;
    p.dead = 0;
    ++liveCount_;
}

namespace {

// Applies the translation of the matrix too, as a position needs; AsNormal leaves it out, so
// moving the object does not bend a direction.
D3DXVECTOR3 AsPoint(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 out;
    Platform::D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

D3DXVECTOR3 AsNormal(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 out;
    Platform::D3DXVec3TransformNormal(&out, &v, &m);
    return out;
}

}  // namespace

// An origin and the direction to the second point.
class PointEmitter : public ParticleEmitterBase {
public:
    using ParticleEmitterBase::ParticleEmitterBase;
    EmitterType GetType() const override { return EmitterType::PointEmitter; }
    void SetPoints(const std::vector<D3DXVECTOR3>& points) override
    {
        ParticleEmitterBase::SetPoints(points);
        if (points.size() >= 2) {
            origin_ = points[0];
            direction_ = Normalised(points[1] - points[0]);
        }
    }
    void EmitParticle(uint32_t slot) override
    {
        // Returning early leaves the slot dead and liveCount_ unchanged, which Update copes with.
        if (points_.size() < 2) return;
        // Drawn before the scatter, which takes two numbers of its own; swapping them would give
        // other particles for the same random state.
        particles_[slot].rotation = RotationDraw();
        const D3DXVECTOR3 direction =
            ScatterDirection(AsNormal(direction_, emissionTransform_), template_->scatterConeSize);
        FinishEmission(slot, AsPoint(origin_, emissionTransform_), direction, false);
    }

private:
    D3DXVECTOR3 origin_, direction_;
};

// Anywhere along the polyline through the points, by length.
class LineEmitter : public ParticleEmitterBase {
public:
    using ParticleEmitterBase::ParticleEmitterBase;
    EmitterType GetType() const override { return EmitterType::LineEmitter; }
    void SetPoints(const std::vector<D3DXVECTOR3>& points) override
    {
        ParticleEmitterBase::SetPoints(points);
        if (points.size() < 2) return;
        cumulative_.assign(points.size(), 0.0f);
        // The total is needed first, as the second loop stores each point's distance as a part of
        // it. Segments of length 1 and 3 give 0, 0.25 and 1.
        float total = 0;
        for (size_t j = 1; j < points.size(); ++j) {
            const D3DXVECTOR3 d = points[j] - points[j - 1];
            total += Platform::D3DXVec3Length(&d);
        }
        for (size_t j = 1; j < points.size(); ++j) {
            const D3DXVECTOR3 d = points[j] - points[j - 1];
            cumulative_[j] = cumulative_[j - 1] + Platform::D3DXVec3Length(&d) / total;
        }
        // Adding up fractions can end just short of 1, so the last entry is set outright.
        cumulative_.back() = 1.0f;
        linePoints_ = points;
    }
    void EmitParticle(uint32_t slot) override
    {
        if (points_.size() < 2 || linePoints_.size() < 2) return;
        const float v = float(Utility::RandomBelow(1000)) * 0.001f;
        // The first entry greater than v: a segment of no length is never chosen.
        size_t k = size_t(std::upper_bound(cumulative_.begin(), cumulative_.end(), v) - cumulative_.begin());
        // Keeps both k - 1 and k inside the list for the reads below.
        k = std::clamp<size_t>(k, 1, cumulative_.size() - 1);
        const float span = cumulative_[k] - cumulative_[k - 1];
        // Turns v into a place within its segment. With entries 0, 0.25 and 1, a v of 0.5 lands a
        // third of the way along the second one.
        const float t = span > 0 ? (v - cumulative_[k - 1]) / span : 0.0f;
        const D3DXVECTOR3 a = linePoints_[k - 1], b = linePoints_[k];
        const D3DXVECTOR3 position = a + (b - a) * t;
        particles_[slot].rotation = RotationDraw();
        const D3DXVECTOR3 direction =
            ScatterDirection(AsNormal(Normalised(b - a), emissionTransform_), template_->scatterConeSize);
        FinishEmission(slot, AsPoint(position, emissionTransform_), direction, false);
    }

private:
    std::vector<float> cumulative_;
    std::vector<D3DXVECTOR3> linePoints_;
};

// On a sphere around the first point through the second.
class SphereEmitter : public ParticleEmitterBase {
public:
    using ParticleEmitterBase::ParticleEmitterBase;
    EmitterType GetType() const override { return EmitterType::SphereEmitter; }
    void SetPoints(const std::vector<D3DXVECTOR3>& points) override
    {
        ParticleEmitterBase::SetPoints(points);
        if (points.size() >= 2) {
            centre_ = points[0];
            const D3DXVECTOR3 d = points[1] - points[0];
            radius_ = Platform::D3DXVec3Length(&d);
        }
    }
    void EmitParticle(uint32_t slot) override
    {
        if (points_.size() < 2) return;
        const float a = RandomAngle();
        const float z = RandomSignedUnit();
        // An evenly drawn height with the matching ring radius spreads points evenly over the
        // sphere, without crowding at the poles. A z of 0.6 gives a ring of 0.8. The maximum
        // guards the root against rounding below 0.
        const float m = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const D3DXVECTOR3 n{std::cos(a) * m, std::sin(a) * m, z};
        particles_[slot].rotation = RotationDraw();
        // The scatter is about the outward normal, so with a cone of 0 particles leave straight
        // from the centre.
        const D3DXVECTOR3 direction = ScatterDirection(AsNormal(n, emissionTransform_), template_->scatterConeSize);
        FinishEmission(slot, AsPoint(centre_ + n * radius_, emissionTransform_), direction, false);
    }

private:
    D3DXVECTOR3 centre_;
    float radius_ = 0;
};

// On the ellipse about the second point spanned by the other two.
class CircleEmitter : public ParticleEmitterBase {
public:
    using ParticleEmitterBase::ParticleEmitterBase;
    EmitterType GetType() const override { return EmitterType::CircleEmitter; }
    void SetPoints(const std::vector<D3DXVECTOR3>& points) override
    {
        ParticleEmitterBase::SetPoints(points);
        if (points.size() >= 2) centre_ = points[1];
        if (points.size() >= 3) {
            // Both axes are measured from the second point, the centre, and need not be equal in
            // length or at right angles.
            axisA_ = points[0] - points[1];
            axisB_ = points[2] - points[1];
        }
    }
    void EmitParticle(uint32_t slot) override
    {
        if (points_.size() < 3) return;
        const float a = RandomAngle();
        // An angle of 0 gives the third point and a quarter turn gives the first. The same vector,
        // normalised, is the outward direction.
        const D3DXVECTOR3 v = axisA_ * std::sin(a) + axisB_ * std::cos(a);
        particles_[slot].rotation = RotationDraw();
        const D3DXVECTOR3 direction =
            ScatterDirection(AsNormal(Normalised(v), emissionTransform_), template_->scatterConeSize);
        FinishEmission(slot, AsPoint(centre_ + v, emissionTransform_), direction, false);
    }

private:
    D3DXVECTOR3 centre_, axisA_, axisB_;
};

// Inside the box of the first two points, along the third point's direction (+X without).
class AxisAlignedBoxEmitter : public ParticleEmitterBase {
public:
    using ParticleEmitterBase::ParticleEmitterBase;
    EmitterType GetType() const override { return EmitterType::AxisAlignedBoxEmitter; }
    void SetPoints(const std::vector<D3DXVECTOR3>& points) override
    {
        ParticleEmitterBase::SetPoints(points);
        if (points.size() >= 2) {
            low_ = points[0];
            high_ = points[1];
        }
        // Set whatever the number of points, so an earlier direction does not linger when the
        // third point goes away.
        direction_ = points.size() >= 3 ? Normalised(points[2] - points[1]) : D3DXVECTOR3{1, 0, 0};
    }
    void EmitParticle(uint32_t slot) override
    {
        if (points_.size() < 2) return;
        // Separate declarators are evaluated from left to right, so the order of the draws is
        // fixed: the first goes to z and the last to x.
        const float u1 = RandomUnit(), u2 = RandomUnit(), u3 = RandomUnit();
        // Blends between the corners, so it works whichever of the two is the greater on an axis.
        const D3DXVECTOR3 position{low_.x + (high_.x - low_.x) * u3, low_.y + (high_.y - low_.y) * u2,
                                   low_.z + (high_.z - low_.z) * u1};
        // Scattered in object space and transformed afterwards, and drawn before the rotation,
        // unlike in the point, line, sphere and circle shapes.
        const D3DXVECTOR3 scattered = ScatterDirection(direction_, template_->scatterConeSize);
        particles_[slot].rotation = RotationDraw();
        FinishEmission(slot, AsPoint(position, emissionTransform_), AsNormal(scattered, emissionTransform_), false);
    }

private:
    D3DXVECTOR3 low_, high_, direction_{1, 0, 0};
};

// Inside an upright cylinder on the first point, as wide as the second point is far in X
// and Y and as tall as it is higher.
class CylinderEmitter : public ParticleEmitterBase {
public:
    using ParticleEmitterBase::ParticleEmitterBase;
    EmitterType GetType() const override { return EmitterType::CylinderEmitter; }
    void SetPoints(const std::vector<D3DXVECTOR3>& points) override
    {
        ParticleEmitterBase::SetPoints(points);
        if (points.size() >= 2) {
            // Only X and Y count towards the radius: points that differ by (3, 4, 10) give a
            // radius of 5 and a height of 10.
            radius_ = std::hypot(points[1].x - points[0].x, points[1].y - points[0].y);
            height_ = points[1].z - points[0].z;
        }
    }
    void EmitParticle(uint32_t slot) override
    {
        if (points_.empty()) return;  // nothing to stand on: emits nothing, like the other shapes
        const D3DXVECTOR3 base = points_[0];
        const float a = RandomAngle();
        // The root spreads particles evenly over the disc: a draw of 0.25 gives half the radius,
        // within which a quarter of the area lies.
        const float r = std::sqrt(RandomUnit()) * radius_;
        const float h = RandomUnit() * height_;
        const D3DXVECTOR3 position{base.x + std::sin(a) * r, base.y + std::cos(a) * r, base.z + h};
        // Uses the same angle as the position, so particles move level and straight out from the
        // axis. The scatter cone is not applied.
        const D3DXVECTOR3 direction{std::sin(a), std::cos(a), 0};
        particles_[slot].rotation = RotationDraw();
        FinishEmission(slot, AsPoint(position, emissionTransform_), AsNormal(direction, emissionTransform_), false);
    }

private:
    float radius_ = 0, height_ = 0;
};

// Across the plane between the near and far edges of the camera's view.
class CameraFrustumPlaneEmitter : public ParticleEmitterBase {
public:
    CameraFrustumPlaneEmitter(Resource::Handle<ParticleEffect> effect, const ParticleTemplate& t, size_t index,
                              const ParticleCamera& camera)
        : ParticleEmitterBase(std::move(effect), t, index), camera_(&camera)
    {
    }
    EmitterType GetType() const override { return EmitterType::CameraFrustumPlaneEmitter; }
    // Uses neither the points nor the emission transform, because the camera's corners are used as
    // positions directly. They are read at each emission and so follow the camera.
    void EmitParticle(uint32_t slot) override
    {
        const auto& c = camera_->Corners();
        const float f = RandomUnit() * 0.2f;
        // Runs from -0.25 to 1.25, so particles also start up to a quarter of the width beyond
        // either edge.
        const float w = RandomUnit() * 1.5f - 0.25f;
        const D3DXVECTOR3 a = c[0] + (c[1] - c[0]) * f;
        const D3DXVECTOR3 b = c[4] + (c[5] - c[4]) * f;
        D3DXVECTOR3 position = a + (b - a) * w;
        position.z -= 20.0f;
        particles_[slot].rotation = RotationDraw();
        // Particles head from the side of corners 4 and 5 towards that of corners 0 and 1.
        FinishEmission(slot, position, Normalised(a - b), false);
    }

private:
    // Borrowed, so the camera must outlive the emitter.
    const ParticleCamera* camera_;
};

std::unique_ptr<ParticleEmitterBase> CreateParticleEmitter(Resource::Handle<ParticleEffect> effect, size_t index,
                                                           const ParticleCamera* camera)
{
    // An index outside the list throws std::out_of_range here.
    const ParticleTemplate& t = effect->Templates().at(index);
    std::unique_ptr<ParticleEmitterBase> made;
    switch (t.emitterType) {
    case EmitterType::PointEmitter: made = std::make_unique<PointEmitter>(effect, t, index); break;
    case EmitterType::LineEmitter: made = std::make_unique<LineEmitter>(effect, t, index); break;
    case EmitterType::SphereEmitter: made = std::make_unique<SphereEmitter>(effect, t, index); break;
    case EmitterType::CircleEmitter: made = std::make_unique<CircleEmitter>(effect, t, index); break;
    case EmitterType::AxisAlignedBoxEmitter: made = std::make_unique<AxisAlignedBoxEmitter>(effect, t, index); break;
    case EmitterType::CylinderEmitter: made = std::make_unique<CylinderEmitter>(effect, t, index); break;
    case EmitterType::CameraFrustumPlaneEmitter:
        // Without a camera nothing is made, and the check below throws, as it does for a type
        // value outside the enum.
        if (camera) made = std::make_unique<CameraFrustumPlaneEmitter>(effect, t, index, *camera);
        break;
    }
    if (!made) throw std::runtime_error("Emitter type not supported");
    made->Reset();
    return made;
}

std::unique_ptr<ParticleEffectInstance> CreateParticleEffectInstance(Resource::Handle<ParticleEffect> effect,
                                                                     const std::vector<D3DXVECTOR3>& points,
                                                                     const ParticleCamera* camera)
{
    auto instance = std::make_unique<ParticleEffectInstance>();
    instance->effect = effect;
    // Emitters follow the order of the templates and share the same points. Their transforms are
    // still the identity until SetParticleEffectTransform is called.
    for (size_t i = 0; i < effect->Templates().size(); ++i) {
        instance->emitters.push_back(CreateParticleEmitter(effect, i, camera));
        instance->emitters.back()->SetPoints(points);
    }
    return instance;
}

void SetParticleEffectTransform(ParticleEffectInstance& instance, const D3DXMATRIX& transform)
{
    for (auto& emitter : instance.emitters) {
        // A locked emitter keeps its particles in object space and moves them when drawing, so
        // they travel with the object. The others place each particle through the transform at its
        // emission and leave it behind as the object moves on.
        if (emitter->Template().isLockedToParent) {
            D3DXVECTOR3 scale, translation;
            Platform::D3DXQUATERNION rotation;
            // A non-zero result means the matrix could not be split up; the length of its first
            // row then stands in for the scale.
            if (Platform::D3DXMatrixDecompose(&scale, &rotation, &translation, &transform) != 0) {
                const D3DXVECTOR3 row{transform.m[0][0], transform.m[0][1], transform.m[0][2]};
                scale.x = Platform::D3DXVec3Length(&row);
            }
            // Only the X scale is used, so an object stretched unevenly still scales its particles
            // alike in all directions.
            emitter->SetParentScale(scale.x);
            emitter->SetDrawWorld(transform);
        } else {
            emitter->SetEmissionTransform(transform);
        }
    }
}

// Points and transform are set before the update, so that particles born in this frame start from
// where the object is now.
void UpdateParticleEffect(ParticleEffectInstance& instance, const std::vector<D3DXVECTOR3>& points,
                          const D3DXMATRIX& transform, float dt)
{
    for (auto& emitter : instance.emitters) emitter->SetPoints(points);
    SetParticleEffectTransform(instance, transform);
    for (auto& emitter : instance.emitters) emitter->Update(dt);
}

bool IsParticleEffectFinished(const ParticleEffectInstance& instance)
{
    // Both tests are needed: an emitter may have no particles yet and still be due to emit, or be
    // done while its last ones are flying. An effect without emitters is finished at once.
    return std::all_of(instance.emitters.begin(), instance.emitters.end(),
                       [](const auto& e) { return e->LiveCount() == 0 && e->DoneEmitting(); });
}

void StopParticleEffect(ParticleEffectInstance& instance)
{
    // Stops the finite emitters of the effect along with the infinite ones; particles already
    // alive live out their time.
    for (auto& emitter : instance.emitters) emitter->Stop();
}

bool HasInfiniteEmitter(const ParticleEffectInstance& instance)
{
    // Asks the templates and not the emitters, so the answer remains the same after
    // StopParticleEffect.
    return std::any_of(instance.effect->Templates().begin(), instance.effect->Templates().end(),
                       [](const ParticleTemplate& t) { return t.isInfinite; });
}

}  // namespace Animation
