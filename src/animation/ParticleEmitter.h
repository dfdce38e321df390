// Running particle effects: one emitter per template of an effect, each turning a few
// source points into a shape that emits particles into a fixed pool, moved along the
// template's curves every frame.
#pragma once

#include "animation/ParticleEffect.h"
#include "platform/gfx/D3DXMath.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Renderer {
class Frustum;
}

namespace Animation {

using Platform::D3DXMATRIX;
using Platform::D3DXVECTOR3;

// The shared particle buffers hold 1,024 particles; no pool is larger.
constexpr uint32_t kMaxParticles = 1024;

struct Particle {
    D3DXVECTOR3 velocity;
    D3DXVECTOR3 direction;
    D3DXVECTOR3 position;
    float randomFactor = 0;
    float age = 0;
    float rotation = 0;
    float size = 0;
    float stretch = 0;
    uint8_t dead = 1;
    uint32_t colour = 0;
};

// The value of a curve at `time` of a span: linear between its seven points, the last
// point from the end of the span on (and for times that are not numbers).
float EvaluateCurve(const Curve& curve, float time, float span);
// The same per 8-bit channel.
uint32_t EvaluateColourCurve(const ColourCurve& curve, float time, float span);
// The largest rate times the particle life (the emission cycle's when shorter and
// finite), truncated, plus 2; not clamped.
uint64_t ParticleCapacity(const ParticleTemplate& t);

// The camera view whose eight frustum corners a camera-bound emitter emits between.
using ParticleCamera = Renderer::Frustum;

class ParticleEmitter {
public:
    virtual ~ParticleEmitter() = default;
    virtual EmitterType GetType() const = 0;
    virtual void Reset() = 0;
    virtual void Update(float dt) = 0;
    virtual void SetPoints(const std::vector<D3DXVECTOR3>& points) = 0;
    virtual void EmitParticle(uint32_t slot) = 0;
};

struct ParticleDrawState;

class ParticleEmitterBase : public ParticleEmitter {
public:
    // `index` is the emitter's place in its effect (for the capacity warning).
    ParticleEmitterBase(Resource::Handle<ParticleEffect> effect, const ParticleTemplate& t, size_t index);
    ~ParticleEmitterBase() override;

    // Buffers and shader parameters, made with the first draw call (ParticleDraw.h).
    std::unique_ptr<ParticleDrawState> drawState;

    void Reset() override;
    void Update(float dt) override;
    void SetPoints(const std::vector<D3DXVECTOR3>& points) override;

    void StepParticle(uint32_t slot, float dt);
    void StepParticles(float dt);

    const ParticleTemplate& Template() const { return *template_; }
    const ParticleEffect& Effect() const { return *effect_; }
    const std::vector<Particle>& Particles() const { return particles_; }
    std::vector<uint16_t>& Order() { return order_; }
    const std::vector<uint16_t>& Order() const { return order_; }
    uint32_t Capacity() const { return uint32_t(particles_.size()); }
    uint32_t LiveCount() const { return liveCount_; }
    uint32_t NextSlot() const { return nextSlot_; }
    float SpawnTime() const { return spawnTime_; }
    float Age() const { return age_; }
    bool Stopped() const { return stopped_; }
    void Stop() { stopped_ = true; }
    float ParentScale() const { return parentScale_; }
    void SetParentScale(float scale) { parentScale_ = scale; }
    const D3DXMATRIX& EmissionTransform() const { return emissionTransform_; }
    void SetEmissionTransform(const D3DXMATRIX& m) { emissionTransform_ = m; }
    const D3DXMATRIX& DrawWorld() const { return drawWorld_; }
    void SetDrawWorld(const D3DXMATRIX& m) { drawWorld_ = m; }
    const std::vector<D3DXVECTOR3>& Points() const { return points_; }
    // True once a finite cycle has run out, or the emitter is stopped.
    bool DoneEmitting() const;

protected:
    // Fills the slot with a particle at the shape-space position and direction: the shared
    // end of every shape's emission (rotation draw unless rotation-locked, size, random factor).
    void FinishEmission(uint32_t slot, const D3DXVECTOR3& position, const D3DXVECTOR3& direction, bool drawRotation);
    float RotationDraw();

    Resource::Handle<ParticleEffect> effect_;
    const ParticleTemplate* template_;
    size_t index_;
    std::vector<D3DXVECTOR3> points_;
    std::vector<Particle> particles_;
    std::vector<uint16_t> order_;
    float parentScale_ = 1.0f;
    float spawnTime_ = 0;
    float age_ = 0;
    bool stopped_ = false;
    uint32_t liveCount_ = 0;
    uint32_t nextSlot_ = 0;
    D3DXMATRIX emissionTransform_;
    D3DXMATRIX drawWorld_;
    struct StepInputs;
    // The particle curves of the template by span, for the step: at fraction f of span i
    // a curve's value is start + change × f, as the curve evaluation computes it. The
    // seventh row holds the end points with a change of -0, so that f = 0 gives them
    // exactly (x + -0 is x for every x, a zero of either sign included).
    struct CurveSpan {
        // The speed up, the speed along, the scale and the rotation speed.
        alignas(16) std::array<float, 4> motionStart;
        std::array<float, 4> motionChange;
        // The colour curve's blue, green and red as 0..1, and the opacity: the bytes of
        // the particle's colour, lowest first.
        std::array<float, 4> colourStart;
        std::array<float, 4> colourChange;
        float stretchStart;
        float stretchChange;
    };
    std::array<CurveSpan, 7> spans_{};
};

// The random draws of emission, all from the program's one generator.
float RandomUnit();
float RandomAngle();
float RandomSignedUnit();
// Tilts a direction at random inside a cone of the given half-angle (two draws).
D3DXVECTOR3 ScatterDirection(const D3DXVECTOR3& axis, float cone);

class ParticleEffectInstance {
public:
    Resource::Handle<ParticleEffect> effect;
    std::vector<std::unique_ptr<ParticleEmitterBase>> emitters;
};

// One emitter per template with the points set. A camera-bound template without a camera
// raises std::runtime_error "Emitter type not supported".
std::unique_ptr<ParticleEffectInstance> CreateParticleEffectInstance(Resource::Handle<ParticleEffect> effect,
                                                                     const std::vector<D3DXVECTOR3>& points,
                                                                     const ParticleCamera* camera);
std::unique_ptr<ParticleEmitterBase> CreateParticleEmitter(Resource::Handle<ParticleEffect> effect, size_t index,
                                                           const ParticleCamera* camera);
void UpdateParticleEffect(ParticleEffectInstance& instance, const std::vector<D3DXVECTOR3>& points,
                          const D3DXMATRIX& transform, float dt);
void SetParticleEffectTransform(ParticleEffectInstance& instance, const D3DXMATRIX& transform);
bool IsParticleEffectFinished(const ParticleEffectInstance& instance);
void StopParticleEffect(ParticleEffectInstance& instance);
bool HasInfiniteEmitter(const ParticleEffectInstance& instance);

}  // namespace Animation
