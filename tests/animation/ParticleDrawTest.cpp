// The particle vertex fill and draw calls: farthest-first order with dead gaps, the
// shared buffer's write position and lock kinds, both vertex layouts, a failed lock,
// the index buffer and the blend modes.
#include "ParticleTestSupport.h"

#include "animation/GraphicsResources.h"
#include "animation/ParticleDraw.h"
#include "platform/Device.h"
#include "shaders/StaticFragmentSets.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Animation;
using ParticleTest::EmitterText;
using ParticleTest::Identity;

namespace {

// Turns emitters with known contents into vertex bytes, index bytes and draw calls, and compares
// these with values worked out by hand. Living builds an emitter with a chosen number of
// particles, and Buffers takes a ParticleBuffers through the device events that give it something
// to lock. FillParticleStream then writes into that buffer, whose write position carries over from
// one fill to the next. The draw call test goes through CreateDrawCall instead, where the
// emitter's drawState holds the parameters the call points at.
const std::vector<D3DXVECTOR3> kPoints{{0, 0, 0}, {0, 0, 10}};

// An emitter of exactly `count` living particles: one emission per 0.01 s step.
std::unique_ptr<ParticleEffectInstance> Living(uint32_t count, const EmitterText& base = {})
{
    // The rate and the speed replace those of the base text, whatever it says; the speed of 3
    // keeps velocities away from zero, so the layout test has a real velocity to compare.
    EmitterText e = base;
    e.rate = L"is_infinite 0 particles_per_second 100 100 100 100 100 100 100";
    e.along = L"velocity_along 3 3 3 3 3 3 3 velocity_along_variance 0";
    auto instance = CreateParticleEffectInstance(ParticleTest::Effect({e}), kPoints, nullptr);
    for (uint32_t i = 0; i < count; ++i) UpdateParticleEffect(*instance, kPoints, Identity(), 0.01f);
    return instance;
}

template <class T> T At(const uint8_t* bytes, size_t offset)
{
    // Copied out with memcpy because the bytes are no array of T: reading them through a cast
    // pointer would break the aliasing rules.
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// The device is declared before the buffers and so outlives them. Created has to come before
// Reset, and the name picks the layout: 36 bytes a vertex for pvg, 48 for vpvg.
struct Buffers {
    Platform::Device device;
    ParticleBuffers buffers;
    explicit Buffers(const wchar_t* name) : buffers(name, nullptr)
    {
        EXPECT_TRUE(ParticleBuffersDeviceEvent(Resource::DeviceEventKind::Created, &buffers, &device));
        EXPECT_TRUE(ParticleBuffersDeviceEvent(Resource::DeviceEventKind::Reset, &buffers, &device));
    }
};

}  // namespace

TEST(ParticleDraw, SortsLivingParticlesFarthestFirstAroundDeadOnes)
{
    std::vector<Particle> particles(6);
    // Seen from the origin the living slots rank 5, 2, 3, 0 (z 9, 5, 3, 1). They fill the places
    // 0, 2, 3 and 5 of the order, while the dead slots 1 and 4 keep theirs. From z = 10 the
    // distances turn into 9, 5, 7 and 1 for slots 0, 2, 3 and 5, which gives 0, 3, 2, 5.
    const float z[] = {1, 0, 5, 3, 0, 9};
    const bool dead[] = {false, true, false, false, true, false};
    for (size_t i = 0; i < 6; ++i) {
        particles[i].position = {0, 0, z[i]};
        particles[i].dead = dead[i];
    }
    std::vector<uint16_t> order{0, 1, 2, 3, 4, 5};
    SortFarthestFirst(particles, order, {0, 0, 0});
    EXPECT_EQ(order, (std::vector<uint16_t>{5, 1, 2, 3, 4, 0}));
    SortFarthestFirst(particles, order, {0, 0, 10});  // the camera on the other side
    EXPECT_EQ(order, (std::vector<uint16_t>{0, 1, 3, 2, 4, 5}));
}

TEST(ParticleDraw, TheWritePositionWrapsWithADiscardLock)
{
    Buffers b(L"pvg");
    // Positions count particles, not vertices or bytes, and the buffer holds 1024. From 1000, 30
    // more would end at 1030, so the fill starts over at 0 with a discard; 24 more end at exactly
    // 1024 and still fit, at byte 1000 * 4 * 36 = 144000. With nothing alive there is no lock and
    // the position stays.
    const struct {
        uint32_t position, live;
        uint32_t offset, flags, after;
    } cases[] = {
        {0, 24, 0, Platform::D3DLOCK_DISCARD, 24},
        {1000, 30, 0, Platform::D3DLOCK_DISCARD, 30},
        {1000, 24, 1000 * 4 * 36, Platform::D3DLOCK_NOOVERWRITE, 1024},
        {10, 24, 10 * 4 * 36, Platform::D3DLOCK_NOOVERWRITE, 34},
        {10, 0, 0, 0, 10},
    };
    for (const auto& c : cases) {
        auto instance = Living(c.live);
        b.buffers.writePosition = c.position;
        const ParticleFill fill = FillParticleStream(b.buffers, *instance->emitters[0], false, {0, 0, 0});
        EXPECT_EQ(fill.vertexCount, c.live * 4) << c.position << " " << c.live;
        EXPECT_EQ(fill.byteOffset, c.offset) << c.position << " " << c.live;
        EXPECT_EQ(fill.lockFlags, c.flags) << c.position << " " << c.live;
        EXPECT_EQ(b.buffers.writePosition, c.after) << c.position << " " << c.live;
    }
}

TEST(ParticleDraw, BothLayoutsWriteFourCornersPerLivingParticle)
{
    for (const bool locked : {false, true}) {
        EmitterText e;
        if (locked) e.groups = L"rotation_locked 1 stretch 2 2 2 2 2 2 2 stretch_variance 0";
        auto instance = Living(3, e);
        ParticleEmitterBase& emitter = *instance->emitters[0];
        // A draw world that doubles everything shows which fields the fill transforms: the
        // velocity comes out doubled, the position as the particle holds it.
        D3DXMATRIX doubled;
        Platform::D3DXMatrixScaling(&doubled, 2, 2, 2);
        emitter.SetDrawWorld(doubled);
        Buffers b(locked ? L"vpvg" : L"pvg");
        const ParticleFill fill = FillParticleStream(b.buffers, emitter, false, {0, 0, 0});
        ASSERT_EQ(fill.vertexCount, 12u);
        const uint32_t size = locked ? 48 : 36;
        const uint8_t* bytes = b.buffers.VertexBuffer()->Bytes().data();
        const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (uint32_t k = 0; k < 3; ++k) {
            // Without sorting the quads follow the slots, so k names both the particle and its
            // quad.
            const Particle& p = emitter.Particles()[k];
            for (uint32_t v = 0; v < 4; ++v) {
                const size_t at = (k * 4 + v) * size;
                EXPECT_EQ(At<float>(bytes, at + 8), p.position.z);
                EXPECT_EQ(At<float>(bytes, at + 12), corners[v][0]);
                EXPECT_EQ(At<float>(bytes, at + 16), corners[v][1]);
                EXPECT_EQ(At<float>(bytes, at + 20), p.size);
                EXPECT_EQ(At<float>(bytes, at + 28), locked ? 2.0f : 1.0f);
                // The longer layout puts 12 bytes of velocity at offset 32, which moves the colour
                // from 32 to 44.
                EXPECT_EQ(At<uint32_t>(bytes, at + (locked ? 44 : 32)), p.colour);
                if (locked) EXPECT_FLOAT_EQ(At<float>(bytes, at + 40), 2.0f * p.velocity.z);
            }
        }
        EXPECT_EQ(b.buffers.writePosition, 3u);
    }
}

TEST(ParticleDraw, AFailedLockOrNoBufferDrawsNothing)
{
    Buffers b(L"pvg");
    auto instance = Living(5);
    void* held = nullptr;
    // Holding the lock here makes the fill's own lock fail.
    ASSERT_EQ(b.buffers.VertexBuffer()->Lock(0, 0, &held, 0), 0);
    // A position other than 0 tells an untouched one from a reset; a fill that went through would
    // have left 12.
    b.buffers.writePosition = 7;
    EXPECT_EQ(FillParticleStream(b.buffers, *instance->emitters[0], false, {0, 0, 0}).vertexCount, 0u);
    EXPECT_EQ(b.buffers.writePosition, 7u);
    b.buffers.VertexBuffer()->Unlock();
    ParticleBuffersDeviceEvent(Resource::DeviceEventKind::Lost, &b.buffers, &b.device);
    EXPECT_EQ(b.buffers.VertexBuffer(), nullptr);
    EXPECT_EQ(FillParticleStream(b.buffers, *instance->emitters[0], false, {0, 0, 0}).vertexCount, 0u);
}

TEST(ParticleDraw, TheIndexBufferHoldsOneThousandTwentyFourQuads)
{
    Buffers b(L"pvg");
    const auto& bytes = b.buffers.IndexBuffer()->Bytes();
    // 1024 quads of 6 indices of 2 bytes each. The last quad starts at vertex 4092 and ends at
    // 4095, well inside 16 bits.
    ASSERT_EQ(bytes.size(), 12288u);
    for (uint32_t q : {0u, 1u, 1023u}) {
        const uint16_t a = uint16_t(q * 4);
        // Two triangles with the same winding that share the edge between corners 1 and 2.
        const uint16_t expected[6] = {a, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 3),
                                      uint16_t(a + 2)};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(At<uint16_t>(bytes.data(), (q * 6 + i) * 2), expected[i]) << q;
    }
    // 1024 quads of 4 vertices: 4096 * 36 bytes here, 4096 * 48 for the longer layout.
    EXPECT_EQ(b.buffers.VertexBuffer()->Bytes().size(), 147456u);
    EXPECT_EQ(Buffers(L"vpvg").buffers.VertexBuffer()->Bytes().size(), 196608u);
}

TEST(ParticleDraw, DrawCallsFollowTheBlendTypeAndNeedATexture)
{
    const auto& sets = Renderer::GetStaticFragmentSets().particleOrientationSets;
    const struct {
        const wchar_t* blend;
        int mode;
        bool sorted;
    } cases[] = {
        {L"AlphaTest", 3, false},     {L"AlphaBlend", 5, true},  {L"AdditiveBlend", 7, false},
        {L"Multiplicitive", 6, false}, {L"Subtractive", 8, false},
    };
    for (const auto& c : cases) {
        EmitterText e;
        e.groups = std::wstring(L"blend_type ") + c.blend + L" face_type XYLock";
        std::wistringstream in(ParticleTest::FileText({e}));
        auto templates = ReadParticleEffect(in, L"d.pet", [](const std::wstring& p) { return GetTexture(p); });
        Resource::Handle<ParticleEffect> effect(new ParticleEffect(L"d.pet", nullptr, std::move(templates)));
        auto instance = CreateParticleEffectInstance(effect, kPoints, nullptr);
        ParticleEmitterBase& emitter = *instance->emitters[0];
        auto call = CreateDrawCall(emitter, sets);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->BlendMode(), c.mode) << c.blend;
        // Compared by address: the call refers to the entry in the shared table and holds no copy
        // of it.
        EXPECT_EQ(&call->VertexLayout(), &sets[1][0]) << c.blend;
        ASSERT_NE(emitter.drawState, nullptr);
        EXPECT_EQ(emitter.drawState->streamParameter.sortByDepth, c.sorted) << c.blend;
        // The call points into the emitter's drawState, so that state has to stay alive while the
        // call is in use.
        EXPECT_EQ(call->vertexBuffer.parameter, &emitter.drawState->streamParameter);
        EXPECT_EQ(emitter.drawState->buffers->Name(), L"pvg");
        UpdateParticleEffect(*instance, kPoints, Identity(), 0.35f);
        // The update itself refreshes the range of the existing call: three living particles make
        // 3 * 6 indices and 3 * 2 triangles.
        EXPECT_EQ(emitter.drawState->rangeParameter.indexCount, 18u);
        EXPECT_EQ(emitter.drawState->rangeParameter.primitiveCount, 6u);
    }
    EmitterText untextured;
    untextured.texture = L"\"\"";
    auto instance = CreateParticleEffectInstance(ParticleTest::Effect({untextured}), kPoints, nullptr);
    // Null is the regular answer here, so a caller has to test the result before using it.
    EXPECT_EQ(CreateDrawCall(*instance->emitters[0], sets), nullptr);
}
