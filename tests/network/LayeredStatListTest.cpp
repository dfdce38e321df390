/*
 * Exercises a stat list layered over an optional parent: a lookup takes the list's own value
 * first, then the parent's, and listeners are told which list changed and for which id.
 * FixedLookup serves as an unchanging parent, while Recorder keeps the notifications in order for
 * the assertions. PairList builds the byte form that Read parses, so a test can cut it short or
 * give it extreme ids.
 */
#include "network/LayeredStatList.h"
#include "support/MemoryStream.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<Stats::StatId, int32_t>>;

class Recorder : public Stats::StatChangeListener {
public:
    // Keeps the address of the source, so a test can tell which list announced the change. The
    // pointer is compared but not followed.
    void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override { heard.push_back({&source, statId}); }
    std::vector<std::pair<const Stats::StatLookup*, Stats::StatId>> heard;
};

class FixedLookup : public Stats::StatLookup {
public:
    int32_t GetStat(Stats::StatId statId) const override { return statId == 10 ? 10 : 0; }
};

// The count is written as given, independent of how many pairs follow. Each pair takes 6 bytes: a
// 16-bit id and a 32-bit value.
std::vector<uint8_t> PairList(uint16_t count, const Entries& pairs)
{
    const auto outStream = TestSupport::WriteStream();
    Network::SocketStream& out = *outStream;
    out.WriteU16(count);
    for (auto [id, value] : pairs) {
        out.WriteU16(static_cast<uint16_t>(id));
        out.WriteI32(value);
    }
    return TestSupport::Written(out);
}

}  // namespace

TEST(LayeredStatLists, OwnValuesOverTheParentAndTheirDeltas)
{
    FixedLookup base;
    Network::LayeredStatList list(&base, Network::LayeredStatList::Detached{});
    list.Set(10, 5);
    list.Set(3, 1);
    EXPECT_EQ(list.Entries(), (Entries{{3, 1}, {10, 5}}));
    EXPECT_EQ(list.GetStat(10), 5);
    EXPECT_EQ(list.GetStat(11), 0);
    list.Set(10, 7);
    // The delta is the own value less the parent's: 7 - 10 = -3. Id 11 has no own value and gives
    // 0.
    EXPECT_EQ(list.OwnDelta(10), -3);
    EXPECT_EQ(list.OwnDelta(11), 0);
    list.Set(10, 0);  // 0 is an own value like any other
    EXPECT_EQ(list.GetStat(10), 0);

    Network::LayeredStatList orphan(nullptr, Network::LayeredStatList::Detached{});
    // The smallest int32_t, written as a subtraction because 2147483648 does not fit an int.
    // Without a parent the delta is the value itself.
    orphan.Set(4, -2147483647 - 1);
    EXPECT_EQ(orphan.OwnDelta(4), -2147483647 - 1);
    EXPECT_EQ(orphan.GetStat(5), 0);
}

TEST(LayeredStatLists, ListenersHearEverySetAndParentChangesTheyDoNotOverride)
{
    Network::LayeredStatList parent(nullptr, Network::LayeredStatList::Detached{});
    Recorder heard;
    {
        Network::LayeredStatList skill(&parent);
        skill.AddListener(&heard);
        skill.AddListener(&heard);  // twice: told twice
        skill.Set(8, 1);
        skill.Set(8, 1);  // unchanged, still told
        // Two registrations times two Sets make four calls.
        EXPECT_EQ(heard.heard.size(), 4u);
        heard.heard.clear();
        // Takes away one of the two registrations, which is why the change to 9 below is heard
        // once.
        skill.RemoveListener(&heard);
        parent.Set(8, 5);  // overridden by the skill's own value: nobody
        parent.Set(9, 5);
        ASSERT_EQ(heard.heard.size(), 1u);
        // The source is the skill's list, although the value was set on the parent: the child
        // passes the change on under its own address.
        EXPECT_EQ(heard.heard[0], (std::pair<const Stats::StatLookup*, Stats::StatId>{&skill, 9}));
        EXPECT_EQ(skill.GetStat(9), 5);
    }
    // The skill's list left the parent when it went.
    heard.heard.clear();
    parent.Set(9, 6);
    EXPECT_TRUE(heard.heard.empty());
}

TEST(LayeredStatLists, ReadSetsEachWholePairAndStopsAtTheFirstCutOne)
{
    Network::LayeredStatList list(nullptr, Network::LayeredStatList::Detached{});
    Recorder heard;
    list.AddListener(&heard);
    std::vector<uint8_t> bytes = PairList(2, {{4, 40}, {6, 60}});
    // Leaves the count, the pair 4/40, and the id plus one value byte of the pair 6/60.
    bytes.resize(2 + 6 + 3);  // one and a half pairs
    const auto inStream = TestSupport::StreamOf(bytes);
    Network::SocketStream& in = *inStream;
    list.Read(in);
    EXPECT_EQ(list.Entries(), (Entries{{4, 40}}));
    EXPECT_EQ(heard.heard.size(), 1u);

    // A count of 0 changes nothing and tells nobody; ids are unsigned 16-bit.
    const std::vector<uint8_t> none = PairList(0, {});
    const auto zeroStream = TestSupport::StreamOf(none);
    Network::SocketStream& zero = *zeroStream;
    list.Read(zero);
    EXPECT_EQ(heard.heard.size(), 1u);
    const std::vector<uint8_t> high = PairList(1, {{0xFFFF, 1}});
    const auto wideStream = TestSupport::StreamOf(high);
    Network::SocketStream& wide = *wideStream;
    list.Read(wide);
    // The id must widen to 65535; read as a signed 16-bit number it would become -1.
    EXPECT_EQ(list.GetStat(65535), 1);
}
