// Instanced batches: drawn with the model's slots and blend mode over the union of the
// boxes, every member's per-instance values written in joining order into the pool,
// a new place for each change of members, and the joins refused.
#include "renderer/InstancedBatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Renderer;
using namespace Platform;

// A draw call with a per-instance placement (48 bytes) and tint (4 bytes), and a plain
// vector that adds nothing to an instance record.
struct Member : DrawCall {
    Member(const FragmentSet& layout, float x, uint32_t tint) : DrawCall(layout)
    {
        D3DXMatrixTranslation(&placement.value, x, 2 * x, 3 * x);
        colour.value = tint;
        box.values = {x, 0, 0, x + 1, 1, 1};
        LinkSlot(placementSlot);
        LinkSlot(colourSlot);
        LinkSlot(plainSlot);
    }
    MatrixParameter placement;
    ColourParameter colour;
    VectorParameter plain;
    ParameterSlot placementSlot{20, SlotInstance::Matrix, &placement};
    ParameterSlot colourSlot{21, SlotInstance::Colour, &colour};
    ParameterSlot plainSlot{22, SlotInstance::Plain, &plain};
};

constexpr uint32_t kRecord = 52;

// The x of a record's placement (the fourth float of its first column) and its tint.
std::pair<float, uint32_t> RecordAt(const InstanceBuffer& buffer, uint32_t offset)
{
    float x = 0;
    uint32_t tint = 0;
    std::memcpy(&x, buffer.buffer->Bytes().data() + offset + 12, 4);
    std::memcpy(&tint, buffer.buffer->Bytes().data() + offset + 48, 4);
    return {x, tint};
}

// A pool of one buffer on a device.
class InstancedBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pool.AddBuffer();
        ASSERT_EQ(pool.CreateBuffers(device), S_OK);
    }
    Device device;
    InstanceBufferPool pool;
    const FragmentSet layout{"Mesh"};
};

TEST_F(InstancedBatchTest, DrawsWithTheModelAndWritesEveryMembersRecord)
{
    Member a(layout, 1, 0xFF000011), b(layout, 5, 0xFF000022), c(layout, 9, 0xFF000033);
    a.SetBlendMode(5);

    auto batch = std::make_unique<InstancedBatch>(a, b, pool);
    EXPECT_TRUE(batch->isBatch);
    EXPECT_EQ(batch->BlendMode(), 5);
    EXPECT_EQ(&batch->VertexLayout(), &layout);
    EXPECT_EQ(batch->box.values, (std::array<float, 6>{1, 0, 0, 6, 1, 1}));
    // Its own instance slot, then the model's slots themselves.
    ASSERT_NE(batch->FirstSlot(), nullptr);
    EXPECT_EQ(batch->FirstSlot()->Id(), INSTANCING_DATA);
    EXPECT_TRUE(batch->FirstSlot()->PerInstance());
    EXPECT_EQ(batch->FirstSlot()->next, a.FirstSlot());
    EXPECT_EQ(batch->RecordSize(), kRecord);

    // Each change of members takes a new place: the first writer at 0, later ones behind.
    const InstanceBuffer& buffer = pool.Records().front();
    const struct Step {
        DrawCall* joining;
        std::vector<float> xs;
        uint32_t offset;
    } steps[] = {
        {nullptr, {1, 5}, 0},
        {&c, {1, 5, 9}, 2 * kRecord},
        {&a, {1, 5, 9, 1}, 5 * kRecord},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.xs.size());
        if (step.joining != nullptr) {
            ASSERT_TRUE(batch->Join(*step.joining));
        }
        const InstanceBufferParameter& instances = batch->Instances();
        EXPECT_EQ(instances.instanceBuffer, &buffer);
        EXPECT_EQ(instances.instanceCount, step.xs.size());
        EXPECT_EQ(instances.byteOffset, step.offset);
        EXPECT_EQ(batch->Bytes(), kRecord * step.xs.size());
        EXPECT_EQ(buffer.users, 1u);
        for (size_t i = 0; i < step.xs.size(); ++i) {
            const auto [x, tint] = RecordAt(buffer, step.offset + uint32_t(i) * kRecord);
            EXPECT_EQ(x, step.xs[i]) << i;
            EXPECT_EQ(tint, static_cast<Member*>(batch->Members()[i])->colour.value) << i;
        }
    }
    EXPECT_EQ(batch->box.values, (std::array<float, 6>{1, 0, 0, 10, 1, 1}));

    // A second batch shares the buffer behind the first; leaving gives the places back.
    auto second = std::make_unique<InstancedBatch>(b, c, pool);
    EXPECT_EQ(second->Instances().byteOffset, 9 * kRecord);
    EXPECT_EQ(buffer.users, 2u);
    batch.reset();
    second.reset();
    EXPECT_EQ(buffer.users, 0u);
}

TEST_F(InstancedBatchTest, JoinsThatCannotFitAreRefused)
{
    Member a(layout, 1, 1), b(layout, 2, 2);
    InstancedBatch batch(a, b, pool);

    // A member whose record differs from the model's.
    DrawCall bare(layout);
    EXPECT_FALSE(batch.Join(bare));
    EXPECT_EQ(batch.Members().size(), 2u);

    // As many 52-byte records as one 16384-byte buffer holds, and no more.
    while (batch.Join(a)) {
    }
    EXPECT_EQ(batch.Members().size(), InstanceBufferPool::kBufferBytes / kRecord);
    EXPECT_EQ(batch.Instances().instanceCount, batch.Members().size());
    EXPECT_EQ(batch.Instances().byteOffset, 0u);   // the only user restarts its buffer

    // Without the pool's buffers nothing is written and nothing is drawn.
    pool.ReleaseBuffers();
    EXPECT_EQ(batch.FillInstanceData(), D3DERR_INVALIDCALL);
    EXPECT_EQ(batch.Instances().instanceCount, 0u);
}

}  // namespace
