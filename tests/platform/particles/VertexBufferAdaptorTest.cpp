// The fill interface the device builds over a plain vertex buffer.
#include <gtest/gtest.h>

#include "ParticleTestSupport.h"

namespace particles_test {
namespace {

TEST(VertexBufferAdaptor, FillsOnlyInsideTheBuffer)
{
    struct Case {
        int32_t offset;
        int32_t count;
        int32_t result;
    };
    // The buffer holds 2 vertices of 28 bytes, 56 in all. An empty fill at offset 56 is accepted,
    // while 29 + 28 ends at byte 57 and is refused. In the last case the sum does not fit in
    // int32_t, so a range check that simply added the two could wrap negative and let it through.
    const Case cases[] = {
        {0, 56, 0}, {28, 28, 0}, {0, 0, 0},  {56, 0, 0},         {29, 28, 1},
        {0, 57, 1}, {-1, 4, 1},  {4, -1, 1}, {2147483647, 1, 1},
    };
    // Longer than the buffer, so the refused count of 57 still describes readable source bytes.
    const std::vector<uint8_t> source(64, 0xAB);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " + " + std::to_string(c.count));
        RecordingDevice device;
        IVertexBuffer2* buffer = nullptr;
        ASSERT_EQ(device.CreateVertexBuffer2(&buffer, 2, 28, 0, 0), 0);
        EXPECT_EQ(buffer->Fill(source.data(), c.offset, c.count, 0), c.result);
        const std::vector<uint8_t>& data = device.mBuffers.at(0)->mData;
        ASSERT_EQ(data.size(), 56u);
        for (size_t i = 0; i < data.size(); ++i) {
            // The result is tested first on purpose: for the case 2147483647 + 1 the short circuit
            // keeps the signed sum from being evaluated and overflowing.
            const bool filled = c.result == 0 && int32_t(i) >= c.offset && int32_t(i) < c.offset + c.count;
            ASSERT_EQ(data[i], filled ? 0xAB : 0) << "byte " << i;
        }
        delete buffer;
        EXPECT_EQ(device.mAlive.buffers, 0) << "the adaptor deletes its buffer";
    }
}

TEST(VertexBufferAdaptor, PassesFailuresOn)
{
    RecordingDevice device;
    IVertexBuffer2* buffer = nullptr;
    device.mRefuseBuffers = true;
    EXPECT_EQ(device.CreateVertexBuffer2(&buffer, 2, 28, 0, 0), 1);
    EXPECT_EQ(buffer, nullptr);
    device.mRefuseBuffers = false;
    ASSERT_EQ(device.CreateVertexBuffer2(&buffer, 2, 28, 0, 0), 0);
    // The lock's own code, 3, must come back from Fill unchanged, with the first byte still 0.
    device.mBuffers[0]->mLockResult = 3;
    const uint8_t byte = 1;
    EXPECT_EQ(buffer->Fill(&byte, 0, 1, 0), 3);
    EXPECT_EQ(device.mBuffers[0]->mData[0], 0);

    // A null buffer counts as success but records no draw.
    EXPECT_EQ(device.RenderQuads2(nullptr, 0, 1, 0), 0);
    EXPECT_TRUE(device.mRendered.empty());
    delete buffer;

    // Rendering through the adaptor draws from the buffer inside it.
    ASSERT_EQ(device.CreateVertexBuffer2(&buffer, 8, 28, 0, 0), 0);
    // Eight vertices make two quads. Drawing one of them must record 4 * 28 = 112 bytes.
    const std::vector<uint8_t> quads(8 * 28, 0x5C);
    ASSERT_EQ(buffer->Fill(quads.data(), 0, int32_t(quads.size()), 0), 0);
    EXPECT_EQ(device.RenderQuads2(buffer, 1, 1, 0), 0);
    ASSERT_EQ(device.mRendered.size(), 1u);
    EXPECT_EQ(device.mRendered[0].quadCount, 1);
    EXPECT_EQ(device.mRendered[0].bytes, std::vector<uint8_t>(4 * 28, 0x5C));
    delete buffer;
}

}  // namespace
}  // namespace particles_test
