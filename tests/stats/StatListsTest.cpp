/*
 * Checks the sorted stat list with its byte format, the hit chance formula and the step of the
 * random number generator. The list is followed from setting values through writing to reading
 * back, with input that is cut short as well. The other two are pure functions, held against
 * tables of exact results and a few samples.
 */
#include "support/MemoryStream.h"
#include "stats/HitChance.h"
#include "stats/SortedStatList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Pairs = std::vector<Stats::SortedStatList::Pair>;

TEST(SortedStatLists, SetKeepsAscendingNonZeroPairs)
{
    Stats::SortedStatList list;
    list.Set(7, 0);
    EXPECT_TRUE(list.Pairs().empty());
    list.Set(7, 3);
    list.Set(7, 0);
    EXPECT_TRUE(list.Pairs().empty());
    // Setting 9 again overwrites 1 with 2, and setting 4 to 0 removes it. The order is by signed
    // id, so -2 comes first.
    for (auto [id, value] : Pairs{{9, 1}, {-2, 5}, {4, 6}, {9, 2}, {0, 8}, {4, 0}, {1000, -1}}) list.Set(id, value);
    EXPECT_EQ(list.Pairs(), (Pairs{{-2, 5}, {0, 8}, {9, 2}, {1000, -1}}));
    EXPECT_EQ(list.GetStat(9), 2);
    EXPECT_EQ(list.GetStat(4), 0);
}

TEST(SortedStatLists, WrittenListReadsBackTheSamePairs)
{
    Stats::SortedStatList list;
    for (auto [id, value] : Pairs{{3, -7}, {600, 2147483647}, {1234, 1}}) list.Set(id, value);
    const auto outStream = TestSupport::WriteStream();
    Network::SocketStream& out = *outStream;
    list.Write(out);
    // A count of 2 bytes, then 6 per pair, 2 for the id and 4 for the value: 2 + 3 x 6 = 20.
    EXPECT_EQ(TestSupport::Written(out).size(), 2u + 3 * 6);
    const auto inStream = TestSupport::StreamOf(TestSupport::Written(out));
    Network::SocketStream& in = *inStream;
    Stats::SortedStatList back;
    back.Set(5, 5);  // replaced by the read
    back.Read(in);
    EXPECT_FALSE(in.Underflow());
    EXPECT_EQ(back.Pairs(), list.Pairs());
}

TEST(SortedStatLists, ShortReadsNeitherAllocateTheCountNorPassTheEnd)
{
    // No count at all: the list is left as it was.
    Stats::SortedStatList list;
    list.Set(1, 1);
    const std::vector<uint8_t> none{0x00};
    const auto emptyStream = TestSupport::StreamOf(none);
    Network::SocketStream& empty = *emptyStream;
    list.Read(empty);
    EXPECT_EQ(list.Pairs(), (Pairs{{1, 1}}));
    // A count of 65535 with one whole pair and a half: the whole pair is kept.
    const std::vector<uint8_t> cut{0xFF, 0xFF, 0x00, 0x02, 0x00, 0x00, 0x00, 0x09, 0x00, 0x03, 0x00};
    // High byte first: FF FF is the count, 00 02 the id 2 and 00 00 00 09 its value 9, while 00 03
    // 00 is the broken pair. The old {1, 1} is gone, since a count was read.
    const auto inStream = TestSupport::StreamOf(cut);
    Network::SocketStream& in = *inStream;
    list.Read(in);
    EXPECT_TRUE(in.Underflow());
    EXPECT_EQ(list.Pairs(), (Pairs{{2, 9}}));
}

TEST(HitChances, GoldenValuesAndClamps)
{
    struct Case {
        int32_t evasion, accuracy;
        bool quartered;
        float expected;
    };
    // Results stay within 0.05 and 0.95. Quartering comes before the limit: evasion 0 with
    // accuracy 300 gives 1 x 0.25 = 0.25, not 0.95 x 0.25. With both ratings 0 it has no effect.
    const Case cases[] = {
        {0, 0, false, 0.95f}, {0, 0, true, 0.95f},  {500, 0, false, 0.05f},
        {0, 300, false, 0.95f}, {0, 300, true, 0.25f}, {1000000, 1, false, 0.05f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stats::HitChance(c.evasion, c.accuracy, c.quartered), c.expected)
            << c.evasion << " " << c.accuracy << " " << c.quartered;
    // e = 100, 100^0.8 = 39.81: 100 / 139.81.
    EXPECT_NEAR(Stats::HitChance(400, 100, false), 0.7153f, 0.0005f);
    EXPECT_NEAR(Stats::HitChance(400, 100, true), 0.7153f * 0.25f, 0.0005f);
    // Ratings are taken unsigned: a negative evasion is a huge one.
    EXPECT_EQ(Stats::HitChance(-1, 100, false), 0.05f);
}

TEST(ParkMillerSteps, GoldenValuesAndNegativeSeeds)
{
    struct Case {
        int32_t x;
        uint32_t expected;
    };
    // The step is x * 16807 modulo 2147483647: 200000 gives 3361400000 - 2147483647 = 1213916353.
    // A negative result is raised by the modulus, so -1 gives 2147483647 - 16807 = 2147466840. A
    // seed of 0 stays 0.
    const Case cases[] = {{1, 16807u}, {2, 33614u}, {200000, 1213916353u}, {127773, 2147480811u},
                          {0, 0u},     {-1, 2147466840u}, {-2147483647 - 1, 2147466840u}};
    for (const Case& c : cases) EXPECT_EQ(Stats::PMStep(c.x), c.expected) << c.x;
    // Sequence ids of 0x8000 and more give negative packed seeds; each step still gives
    // a value below 2^31 and so 0 to 99 after the modulo.
    for (uint32_t seq = 0x8000; seq < 0x10000; seq += 0x101) {
        const int32_t seed = static_cast<int32_t>(seq << 16 | 0x0102);
        ASSERT_LT(seed, 0);
        ASSERT_LT(Stats::PMStep(seed), 2147483647u);
    }
}
