// The instance buffer pool: buffers with the device, finding room, and placing
// batches' records.
#include <gtest/gtest.h>

#include "shaders/InstanceBufferPool.h"

namespace Renderer {
namespace {

TEST(InstanceBufferPool, BuffersComeAndGoWithTheDeviceAndUsersStay)
{
    Platform::Device device;
    InstanceBufferPool pool;
    ASSERT_EQ(pool.AddBuffer(), Platform::S_OK);  // no device yet: no buffer
    EXPECT_FALSE(pool.Records().front().buffer);
    ASSERT_EQ(pool.CreateBuffers(device), Platform::S_OK);
    ASSERT_EQ(pool.AddBuffer(), Platform::S_OK);
    for (const InstanceBuffer& record : pool.Records()) {
        ASSERT_TRUE(record.buffer);
        const Platform::D3DBUFFER_DESC& desc = record.buffer->Desc();
        EXPECT_EQ(desc.Size, 16384u);
        EXPECT_EQ(desc.Usage, 0x208u);
        EXPECT_EQ(desc.Pool, Platform::D3DPOOL_DEFAULT);
    }
    InstanceBuffer* record = nullptr;
    EXPECT_EQ(pool.Place(record, 100), 0u);
    pool.ReleaseBuffers();
    EXPECT_EQ(pool.Device(), nullptr);
    EXPECT_FALSE(record->buffer);
    EXPECT_EQ(record->bytesUsed, 0u);
    EXPECT_EQ(record->users, 1u);
    EXPECT_EQ(device.LiveDefaultPoolObjects(), 0u);

    // The first failing creation is the result.
    device.FailNextCreation(Platform::E_OUTOFMEMORY);
    EXPECT_EQ(pool.CreateBuffers(device), Platform::E_OUTOFMEMORY);
}

TEST(InstanceBufferPool, RoomIsFoundBehindTheDataOrInUnusedBuffers)
{
    InstanceBufferPool pool;
    pool.AddBuffer();
    InstanceBuffer& first = const_cast<InstanceBuffer&>(pool.Records().front());
    EXPECT_EQ(pool.FindRoom(16384), &first);  // an empty record holds a whole buffer

    // Batches fill the first record; one more byte appends a second one.
    InstanceBuffer* a = nullptr;
    InstanceBuffer* b = nullptr;
    EXPECT_EQ(pool.Place(a, 10000), 0u);
    EXPECT_EQ(pool.Place(b, 6384), 10000u);
    EXPECT_EQ(b, &first);
    EXPECT_EQ(first.users, 2u);
    InstanceBuffer* c = nullptr;
    EXPECT_EQ(pool.Place(c, 1), 0u);
    EXPECT_NE(c, &first);
    EXPECT_EQ(pool.Records().size(), 2u);

    // a moves to a new record; once b moves too the full first record has no users and
    // is taken again from offset 0, although its old data leaves no room.
    EXPECT_EQ(pool.Place(a, 16384), 0u);
    EXPECT_EQ(pool.Records().size(), 3u);
    EXPECT_EQ(pool.Place(b, 200), 0u);
    EXPECT_EQ(b, &first);
    EXPECT_EQ(first.users, 1u);
    InstanceBuffer* d = nullptr;
    EXPECT_EQ(pool.Place(d, 16000), 200u);
    EXPECT_EQ(d, &first);
    EXPECT_EQ(first.bytesUsed, 16200u);

    // More than a buffer holds finds no room (nothing would fit anywhere).
    InstanceBuffer* e = nullptr;
    EXPECT_EQ(pool.FindRoom(16385), nullptr);
    EXPECT_EQ(pool.Place(e, 16385), ~0u);
    EXPECT_EQ(e, nullptr);
}

}  // namespace
}  // namespace Renderer
